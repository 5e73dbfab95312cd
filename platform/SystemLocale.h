// The user's regional settings read again when they change: the reader the toolkit installs.
#pragma once

#include <functional>

#include "platform/SysUtils.h"

namespace pendrel {

// How the user's settings are read (installed by the program's toolkit; none without one).
void SetSystemLocaleReader(std::function<TLocaleSettings()> Reader);
// The user changed the regional settings: the currency symbol and forms in force are read again.
// Without a reader nothing changes.
void RereadSystemCurrency();

} // namespace pendrel
