// Fuzz target: number-format texts from files and the display of arbitrary numbers under every format.
// links: pendrel_spreadsheet pendrel_platform
#include <cstdint>
#include <cstring>
#include <string>

#include "spreadsheet/data/sxSSUtils.h"

using namespace pendrel;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    if (Size < 10)
        return 0;
    const int Choice = Data[0];
    const int Precision = static_cast<int8_t>(Data[1]);
    double Value;
    std::memcpy(&Value, Data + 2, sizeof Value);
    const std::string Text(reinterpret_cast<const char*>(Data + 10), Size - 10);

    int Index = Choice % 60;
    ClassifyFormat(Text, Index);
    if (Index != 0 && !IsValidFormatIndex(Index) && Index != 49)
        __builtin_trap();
    TsxSSColor Color = 0;
    TsxSSUtils::ValueToText(Index, Precision, Value, Color);
    const int Format = Choice < 166 ? Choice : 164 + (Choice & 1);
    TsxSSUtils::ValueToText(Format, Precision, Value, Color);
    // The text as a picture and as typed input.
    if (Text.size() < 4096) {
        FormatFloatPicture(Text, Value);
        FormatDateTimePicture(Text, Value);
    }
    double D;
    int64_t A;
    int I;
    TextToNumber(Text, D);
    TextToCurrency(Text, A);
    TextToDateTime(Text, D);
    TextToInt(Text, I);
    TsxSSUtils::ColumnIndexByName(Text);
    return 0;
}
