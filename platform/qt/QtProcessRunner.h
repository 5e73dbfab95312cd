// The Qt side of the process runner.
#pragma once

#include <memory>

#include "platform/ProcessRunner.h"

namespace pendrel {

std::unique_ptr<IProcessRunner> CreateQtProcessRunner();

} // namespace pendrel
