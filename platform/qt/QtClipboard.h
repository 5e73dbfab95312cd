// The system clipboard through Qt: plain text and the editor's private block marker.
#pragma once

#include <memory>

#include "platform/Clipboard.h"

namespace pendrel {

std::unique_ptr<IClipboardService> CreateQtClipboard();

} // namespace pendrel
