// Spreadsheet constants: built-in number formats, error codes, truth texts and the default palette.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "platform/Types.h"

namespace pendrel {

// The grid of a sheet, as the file format holds it.
constexpr int sxMaxCols = 256;
constexpr int sxMaxRows = 65536;

// The BIFF number-format index of a style.
using TxlsDataFormat = uint16_t;

// The two program-defined date formats.
constexpr TxlsDataFormat sxFormatShortDate = 164;
constexpr TxlsDataFormat sxFormatLongDate = 165;
constexpr std::string_view sxFormatShortDateText = "dd/mm/yy";
constexpr std::string_view sxFormatLongDateText = "dd\\.mmmm\\.yy";

// The built-in formats 0-49, as the writer stores them.
constexpr std::array<std::string_view, 50> xlsBuiltInFormats = {
    "Default", "0", "0.00", "#,##0", "#,##0.00",
    "_($#,##0_);($#,##0)", "_($#,##0_);[Red]($#,##0)", "_($#,##0.00_);($#,##0.00)",
    "_($#,##0.00_);[Red]($#,##0.00)", "0%", "0.00%", "0.00E+00", "# ?/?", "# ?\?/??",
    "m/d/yy", "d-mmm-y", "d-mmm", "mmmm-yy", "h:mm AM/PM", "h:mm:ss AM/PM", "h:mm", "h:mm:SS", "m/d/yy h:mm",
    "", "", "", "", "", "", "", "", "", "", "", "", "", "",
    "(#,##0_);(#,##0)", "(#,##0_);[Red](#,##0)", "(#,##0.00_);(#,##0.00)", "(#,##0.00_);[Red](#,##0.00)",
    "_(* #,##0_);_(* (#,##0);_(* \"-\"_);_(@_)",
    "_($* #,##0_);_($* (#,##0);_($* \"-\"_);_(@_)",
    "_(* #,##0.00_);_(* (#,##0.00);_(* \"-\"??_);_(@_)",
    "_($* #,##0.00_);_($* (#,##0.00);_($* \"-\"??_);_(@_)",
    "mm:ss", "[h]:mm:ss", "mm:ss.0", "# #0.0E+0", "@"};

// The text of a format index: the built-in table, the two own date formats, else empty.
constexpr std::string_view xlsFormatText(int Index)
{
    if (Index >= 0 && Index < static_cast<int>(xlsBuiltInFormats.size()))
        return xlsBuiltInFormats[static_cast<size_t>(Index)];
    if (Index == sxFormatShortDate)
        return sxFormatShortDateText;
    if (Index == sxFormatLongDate)
        return sxFormatLongDateText;
    return {};
}

// Cell error values (the file's codes) and their texts.
constexpr uint8_t xlsErrNull = 0, xlsErrDiv0 = 7, xlsErrValue = 15, xlsErrRef = 23, xlsErrName = 29,
                  xlsErrNum = 36, xlsErrNA = 42;

// Truth texts (string resources of a translated build would replace these).
constexpr std::string_view sxTrueText = "TRUE";
constexpr std::string_view sxFalseText = "FALSE";

// Palette indices: 0-55 the book's palette, 56 automatic fill, 57 automatic line and font.
using TsxSSColor = uint16_t;
constexpr TsxSSColor sxColorAutoFill = 56;
constexpr TsxSSColor sxColorAuto = 57;
// The palette entry of red, used for negative numbers in the red currency formats.
constexpr TsxSSColor sxColorRed = 2;

using TsxSSPalette = std::array<TColor, 56>;

// The file format's default palette (its indices 8-63).
constexpr TsxSSPalette sxDefaultPalette = {
    RGB(0x00, 0x00, 0x00), RGB(0xFF, 0xFF, 0xFF), RGB(0xFF, 0x00, 0x00), RGB(0x00, 0xFF, 0x00),
    RGB(0x00, 0x00, 0xFF), RGB(0xFF, 0xFF, 0x00), RGB(0xFF, 0x00, 0xFF), RGB(0x00, 0xFF, 0xFF),
    RGB(0x80, 0x00, 0x00), RGB(0x00, 0x80, 0x00), RGB(0x00, 0x00, 0x80), RGB(0x80, 0x80, 0x00),
    RGB(0x80, 0x00, 0x80), RGB(0x00, 0x80, 0x80), RGB(0xC0, 0xC0, 0xC0), RGB(0x80, 0x80, 0x80),
    RGB(0x99, 0x99, 0xFF), RGB(0x99, 0x33, 0x66), RGB(0xFF, 0xFF, 0xCC), RGB(0xCC, 0xFF, 0xFF),
    RGB(0x66, 0x00, 0x66), RGB(0xFF, 0x80, 0x80), RGB(0x00, 0x66, 0xCC), RGB(0xCC, 0xCC, 0xFF),
    RGB(0x00, 0x00, 0x80), RGB(0xFF, 0x00, 0xFF), RGB(0xFF, 0xFF, 0x00), RGB(0x00, 0xFF, 0xFF),
    RGB(0x80, 0x00, 0x80), RGB(0x80, 0x00, 0x00), RGB(0x00, 0x80, 0x80), RGB(0x00, 0x00, 0xFF),
    RGB(0x00, 0xCC, 0xFF), RGB(0xCC, 0xFF, 0xFF), RGB(0xCC, 0xFF, 0xCC), RGB(0xFF, 0xFF, 0x99),
    RGB(0x99, 0xCC, 0xFF), RGB(0xFF, 0x99, 0xCC), RGB(0xCC, 0x99, 0xFF), RGB(0xFF, 0xCC, 0x99),
    RGB(0x33, 0x66, 0xFF), RGB(0x33, 0xCC, 0xCC), RGB(0x99, 0xCC, 0x00), RGB(0xFF, 0xCC, 0x00),
    RGB(0xFF, 0x99, 0x00), RGB(0xFF, 0x66, 0x00), RGB(0x66, 0x66, 0x99), RGB(0x96, 0x96, 0x96),
    RGB(0x00, 0x33, 0x66), RGB(0x33, 0x99, 0x66), RGB(0x00, 0x33, 0x00), RGB(0x33, 0x33, 0x00),
    RGB(0x99, 0x33, 0x00), RGB(0x99, 0x33, 0x66), RGB(0x33, 0x33, 0x99), RGB(0x33, 0x33, 0x33)};

} // namespace pendrel
