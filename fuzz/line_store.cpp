// Fuzz target for the line store: any bytes load, save and load again to the same lines.
// links: pendrel_editor
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "editor/buffer/EasyStrings.h"

using namespace pendrel;

namespace {

std::vector<std::string> LinesOf(const TEasyStrings& S)
{
    std::vector<std::string> r;
    r.reserve(static_cast<size_t>(S.Count()));
    for (int i = 0; i < S.Count(); ++i)
        r.emplace_back(S.RawView(i));
    return r;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    std::string bytes(reinterpret_cast<const char*>(Data), Size);
    TEasyStrings first;
    first.SetText(bytes);
    first.LineBreak = static_cast<TEasyLineBreak>(Size ? Data[0] % 3 : 0);

    TMemoryStream saved;
    first.SaveToStream(saved);
    saved.SetPosition(0);
    TEasyStrings second;
    second.LoadFromStream(saved);
    if (LinesOf(first) != LinesOf(second))
        std::abort();

    // Edits on lines that share the loaded block must leave the others intact.
    if (second.Count() > 1) {
        std::vector<std::string> expect = LinesOf(second);
        second.Put(1, "x");
        expect[1] = "x";
        second.Delete(0);
        expect.erase(expect.begin());
        second.Exchange(0, second.Count() - 1);
        std::swap(expect.front(), expect.back());
        if (LinesOf(second) != expect)
            std::abort();
    }
    return 0;
}
