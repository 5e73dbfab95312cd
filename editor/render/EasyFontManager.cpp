// Font manager: every font measured once (256 byte widths and nine metrics), for text widths and fitting.
#include "editor/render/EasyFontManager.h"

#include <algorithm>

#include "platform/MulDiv.h"

namespace pendrel {

// Binary search over the records, which are kept sorted by key. For example, with keys "A" and
// "C", Find("B") goes lo 0 to 1 and hi 1 to 0, then returns -2, which encodes the insertion point
// 1.
int TEasyFontList::Find(std::string_view Key) const
{
    int lo = 0, hi = Count() - 1;
    while (lo <= hi) {
        // Written this way so that lo + hi cannot overflow.
        const int mid = lo + (hi - lo) / 2;
        const int c = std::string_view(FItems[static_cast<size_t>(mid)]->Font).compare(Key);
        if (c == 0)
            return mid;
        if (c < 0)
            lo = mid + 1;
        else
            hi = mid - 1;
    }
    // A miss is always negative, even for insertion point 0 (which gives -1), so Lookup can test
    // for a miss with index < 0.
    return -lo - 1;
}

int TEasyFontList::Insert(int Index, std::unique_ptr<TEasyFontRecord> Record)
{
    // Index must lie in 0..Count; it is not checked here, and callers pass the point that Find
    // decoded.
    FItems.insert(FItems.begin() + Index, std::move(Record));
    return Index;
}

const TEasyFontRecord& TEasyFontManager::Lookup(const TFont& Font)
{
    const std::string& key = Font.Description();
    // The cached index is checked against both the count and the key, so repeated lookups of one
    // font skip the search.
    if (FLastIndex >= 0 && FLastIndex < FList.Count() && FList.Items(FLastIndex).Font == key)
        return FList.Items(FLastIndex);
    int index = FList.Find(key);
    if (index < 0) {
        const TFontMetrics m = Font.Measure();
        ++FMeasureCount;
        auto r = std::make_unique<TEasyFontRecord>();
        r->Font = key;
        r->Metrics[fmOverhang] = m.Overhang;
        r->Metrics[fmAscent] = m.Ascent;
        r->Metrics[fmDescent] = m.Descent;
        r->Metrics[fmAveCharWidth] = m.AveCharWidth;
        r->Metrics[fmHeight] = m.Height;
        r->Metrics[fmMaxCharWidth] = m.MaxCharWidth;
        // No outline script metrics: the fallback values.
        r->Metrics[fmSubscriptSize] = m.SubscriptSize ? m.SubscriptSize : MulDiv(m.Height, 2, 3);
        r->Metrics[fmSubscriptOffset] = m.SubscriptOffset ? m.SubscriptOffset : m.Height / 8;
        r->Metrics[fmSuperscriptOffset] = m.SuperscriptOffset ? m.SuperscriptOffset : m.Ascent / 2;
        r->Widths = m.Widths;
        // Decodes Find's result back to the insertion point, which keeps the list in key order.
        index = FList.Insert(-index - 1, std::move(r));
    }
    FLastIndex = index;
    return FList.Items(index);
}

const TEasyFontRecord& TEasyFontManager::FontInfo(const TFont& Font) { return Lookup(Font); }

int TEasyFontManager::TextWidth(const TFont& Font, const char* Text, int Length, const TEasyFontRecord*& Info)
{
    const TEasyFontRecord& r = Lookup(Font);
    Info = &r;
    // Summed in 64 bits and clamped to INT32_MAX, so that a long text cannot overflow the int
    // result.
    int64_t w = 0;
    for (int i = 0; i < Length; ++i)
        w += r.Widths[static_cast<uint8_t>(Text[i])];
    return static_cast<int>(std::min<int64_t>(w, INT32_MAX));
}

int TEasyFontManager::TextWidth(const TFont& Font, const char* Text, int Length)
{
    const TEasyFontRecord* info = nullptr;
    return TextWidth(Font, Text, Length, info);
}

int TEasyFontManager::TextWidth(const TFont& Font, std::string_view Text)
{
    return TextWidth(Font, Text.data(), static_cast<int>(std::min<size_t>(Text.size(), INT32_MAX)));
}

int TEasyFontManager::TextFit(const TFont& Font, const char* Text, int Length, int& Width, bool Exact, int MaxWidth)
{
    const TEasyFontRecord& r = Lookup(Font);
    int64_t sum = 0;
    for (int i = 0; i < Length; ++i) {
        const int w = r.Widths[static_cast<uint8_t>(Text[i])];
        if (sum + w > MaxWidth) {
            // For example, with MaxWidth 20 and widths 8, 8, 7, the third byte overflows at 23,
            // but 4 > 3, so 3 is returned with Width 23, which is above MaxWidth.
            if (!Exact && MaxWidth - sum > w / 2) {
                Width = static_cast<int>(sum + w);
                return i + 1;
            }
            Width = static_cast<int>(sum);
            return i;
        }
        sum += w;
    }
    // A Length of zero or below skips the loop and gives 0 bytes with width 0.
    Width = Length > 0 ? static_cast<int>(sum) : 0;
    return std::max(Length, 0);
}

TEasyFontManager& FontManager()
{
    // Created on the first call and shared by every caller afterwards.
    static TEasyFontManager manager;
    return manager;
}

} // namespace pendrel
