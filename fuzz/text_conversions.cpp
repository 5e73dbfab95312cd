// Fuzz target for typed text: format strings, numbers, comma text and line text from any bytes.
// links: pendrel_platform
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/Classes.h"
#include "platform/SysUtils.h"

using namespace pendrel;

namespace {

void Check(bool Condition)
{
    if (!Condition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    if (Size == 0)
        return 0;
    const std::string_view text(reinterpret_cast<const char*>(Data) + 1, Size - 1);
    TLocaleScope us(TLocaleSettings::EnglishUS());
    switch (Data[0] % 5) {
    case 0:
        // A hostile format string: an error or a bounded text, never a crash.
        try {
            std::string r = Format(text, {1, -2.5, "s", int64_t{1} << 40, 1e300});
            Check(r.size() <= text.size() * (1 << 17) + 4096);
        } catch (const EConvertError&) {
        }
        break;
    case 1: {
        int v = 0;
        if (TryStrToInt(text, v))
            Check(StrToInt(IntToStr(v)) == v);
        Check(StrToIntDef(text, 7) == (TryStrToInt(text, v) ? v : 7));
        int64_t w = 0;
        if (TryStrToInt64(text, w))
            Check(StrToInt64(IntToStr(w)) == w);
        double d = 0;
        if (TryStrToFloat(text, d))
            Check(std::isfinite(d));
        break;
    }
    case 2: {
        // Whatever the parse gave, writing it and parsing again gives the same items.
        TStringList a;
        a.SetCommaText(text);
        TStringList b;
        b.SetCommaText(a.GetCommaText());
        Check(a.Equals(b));
        break;
    }
    case 3: {
        TStringList a;
        a.SetText(text);
        TStringList b;
        b.SetText(a.GetText());
        Check(a.Equals(b));
        break;
    }
    case 4: {
        if (text.size() < sizeof(double))
            break;
        double d;
        std::memcpy(&d, text.data(), sizeof d);
        std::string s = FloatToStr(d);
        if (!std::isfinite(d))
            break;
        double back = StrToFloat(s);
        Check(back == d || std::fabs(back - d) <= std::fabs(d) * 1e-14 || (d != 0 && std::fabs(d) < 1e-300));
        std::string f = Format("%.3f|%e|%g|%n|%m", {d, d, d, d, d});
        Check(!f.empty());
        break;
    }
    }
    return 0;
}
