// The user's locale: number, currency and date conventions taken from Qt's locale data.
#pragma once

#include <QLocale>

#include "platform/SysUtils.h"

namespace pendrel {

// The settings of a Qt locale. Names and symbols that Windows-1252 cannot hold keep the
// English defaults; two-digit years in the short date become four digits.
TLocaleSettings LocaleSettingsFromQt(const QLocale& Source);

// Makes the user's locale (QLocale::system()) the one in force; a regional-settings change reads it again.
void UseSystemLocale();

} // namespace pendrel
