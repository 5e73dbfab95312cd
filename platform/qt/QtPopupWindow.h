// The Qt list host and popup window, installed as the platform's popup window factory.
#pragma once

#include "platform/PopupWindow.h"

namespace pendrel {

// Makes Qt list hosts and popup windows from now on.
void InstallQtPopupWindows();

} // namespace pendrel
