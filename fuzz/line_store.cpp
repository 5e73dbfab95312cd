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
        // Lines taken out whole (loaded texts are copied, owned ones move) come back as they
        // were, and leave their lines empty.
        const int from = second.Count() / 3;
        const int count = (second.Count() + 1) / 2;
        TEasyTakenLines taken;
        second.TakeLines(from, count, taken);
        if (taken.Lengths.size() != static_cast<size_t>(count) || taken.Texts.size() != taken.Lengths.size())
            std::abort();
        for (int i = 0; i < count; ++i) {
            const size_t k = static_cast<size_t>(i);
            const std::string_view text(taken.Texts[k].get(), taken.Lengths[k]);
            if (text != expect[static_cast<size_t>(from + i)] || !second.RawView(from + i).empty())
                std::abort();
            expect[static_cast<size_t>(from + i)].clear();
        }
        if (LinesOf(second) != expect)
            std::abort();
    }
    return 0;
}
