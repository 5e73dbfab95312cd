// The Qt tip window and the desktop's hint settings, installed as the platform's tip window factory.
#pragma once

#include "platform/HintWindow.h"

namespace pendrel {

// Makes Qt tip windows and reads the hint look and timing from the desktop from now on.
void InstallQtTipWindows();

} // namespace pendrel
