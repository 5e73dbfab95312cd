// Failures of the spreadsheet engine: its base exception and the style error.
#pragma once

#include "platform/SysUtils.h"

namespace pendrel {

class ESpreadSheetError : public Exception {
public:
    using Exception::Exception;
};

class EStyleError : public ESpreadSheetError {
public:
    using ESpreadSheetError::ESpreadSheetError;
};

} // namespace pendrel
