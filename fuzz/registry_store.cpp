// Fuzz target for the registry store file: any bytes parse; what is written parses back clean to the same tree.
// links: pendrel_platform
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/Registry.h"

using namespace pendrel;

namespace {
// Compares two parsed trees entry by entry in iteration order; because the sizes are checked
// first, walking b alongside a never runs past the end of B.
bool Same(const TRegistryStore::TTree& A, const TRegistryStore::TTree& B)
{
    if (A.size() != B.size())
        return false;
    for (auto a = A.begin(), b = B.begin(); a != A.end(); ++a, ++b) {
        if (a->first != b->first || a->second.Path != b->second.Path || a->second.Values.size() != b->second.Values.size())
            return false;
        for (auto va = a->second.Values.begin(), vb = b->second.Values.begin(); va != a->second.Values.end(); ++va, ++vb) {
            const auto& x = va->second;
            const auto& y = vb->second;
            // NaN never equals itself, so two NaN floats count as the same value here; any other
            // pair must compare equal.
            bool floatsSame = x.Float == y.Float || (x.Float != x.Float && y.Float != y.Float);
            if (va->first != vb->first || x.Name != y.Name || x.Type != y.Type || x.Data != y.Data || x.Int != y.Int ||
                !floatsSame)
                return false;
        }
    }
    return true;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    std::string text(reinterpret_cast<const char*>(Data), Size);
    TRegistryStore::TTree tree;
    // The result is ignored: arbitrary bytes may be rejected, and whatever tree was filled in is
    // still formatted below.
    TRegistryStore::ParseStore(text, tree);
    std::string written = TRegistryStore::FormatStore(tree);
    TRegistryStore::TTree again;
    if (!TRegistryStore::ParseStore(written, again))
        std::abort();  // our own output must be clean
    if (!Same(tree, again))
        std::abort();
    // Formatting the reparsed tree must give byte-identical output, so FormatStore reaches a fixed
    // point after one round.
    if (TRegistryStore::FormatStore(again) != written)
        std::abort();
    return 0;
}
