// Fonts of the workbook engine on the platform: one shared face per font description, with its per-byte advances.
#include "spreadsheet/view/sxSSFontService.h"

namespace pendrel {

// Bold becomes weight 700 and anything else 400, while Find treats a weight of 600 or more as
// bold, so a font converted here and back keeps its boldness; Height is the negated pixel size.
TsxSSLogFont LogFontOf(const TFont& Font)
{
    TsxSSLogFont L;
    L.Height = -Font.PixelSize();
    L.Weight = Font.Style().Contains(fsBold) ? 700 : 400;
    L.Italic = Font.Style().Contains(fsItalic);
    L.Underline = Font.Style().Contains(fsUnderline);
    L.StrikeOut = Font.Style().Contains(fsStrikeOut);
    L.Charset = Font.Charset();
    L.FaceName = Font.Name();
    return L;
}

// Handles are 1-based indexes into FFonts: handle 3 is FFonts[2], and 0 or any value past the size
// gives null.
TsxSSFontService::TEntry* TsxSSFontService::Entry(uintptr_t Handle) const
{
    if (Handle == 0 || Handle > FFonts.size())
        return nullptr;
    return FFonts[Handle - 1].get();
}

uintptr_t TsxSSFontService::CreateFont(const TsxSSLogFont& Font)
{
    // Find always returns a valid handle, either a match or a newly pushed entry, so indexing h -
    // 1 is in range.
    const uintptr_t h = Find(Font);
    ++FFonts[h - 1]->Uses;
    return h;
}

// The search compares the whole log font, so a change in any field, such as the charset, makes a
// new entry; a new entry starts with zero uses, which is why HandleOf's handles are not counted.
uintptr_t TsxSSFontService::Find(const TsxSSLogFont& Font)
{
    for (size_t i = 0; i < FFonts.size(); ++i)
        if (FFonts[i]->Log == Font)
            return i + 1;
    auto e = std::make_unique<TEntry>();
    e->Log = Font;
    if (!Font.FaceName.empty())
        e->Font.SetName(Font.FaceName);
    // Pixel heights in either sign, as the log font gives them; 0 asks for the default.
    const int px = Font.Height == 0 ? 13 : (Font.Height < 0 ? -Font.Height : Font.Height);
    e->Font.SetHeight(-px);
    TFontStyles st;
    if (Font.Weight >= 600)
        st.Include(fsBold);
    if (Font.Italic)
        st.Include(fsItalic);
    if (Font.Underline)
        st.Include(fsUnderline);
    if (Font.StrikeOut)
        st.Include(fsStrikeOut);
    e->Font.SetStyle(st);
    e->Font.SetCharset(Font.Charset);
    // Advances and height are measured once here and cached, so TextExtent and CharWidths never
    // measure again.
    const TFontMetrics m = e->Font.Measure();
    e->Widths = m.Widths;
    e->Height = m.Height;
    FFonts.push_back(std::move(e));
    return FFonts.size();
}

void TsxSSFontService::DeleteFont(uintptr_t Handle)
{
    // Entries are never removed and the count stops at zero, so a handle stays usable after its
    // last DeleteFont.
    if (TEntry* e = Entry(Handle); e && e->Uses > 0)
        --e->Uses;
}

int TsxSSFontService::UseCount(uintptr_t Handle) const
{
    const TEntry* e = Entry(Handle);
    return e ? e->Uses : 0;
}

TSize TsxSSFontService::TextExtent(uintptr_t Handle, const std::string& Text)
{
    const TEntry* e = Entry(Handle);
    if (!e)
        return {0, 0};
    // Summed in 64 bits and clamped to INT32_MAX so a long text cannot overflow; each byte indexes
    // through uint8_t so characters above 127 do not give a negative index.
    int64_t w = 0;
    for (char c : Text)
        w += e->Widths[static_cast<uint8_t>(c)];
    return {static_cast<int>(std::min<int64_t>(w, INT32_MAX)), e->Height};
}

void TsxSSFontService::CharWidths(uintptr_t Handle, std::array<int, 256>& Widths, int& Height)
{
    const TEntry* e = Entry(Handle);
    // An unknown handle gives all-zero advances and zero height.
    if (!e) {
        Widths.fill(0);
        Height = 0;
        return;
    }
    Widths = e->Widths;
    Height = e->Height;
}

const TFont* TsxSSFontService::PlatformFont(uintptr_t Handle)
{
    const TEntry* e = Entry(Handle);
    return e ? &e->Font : nullptr;
}

uintptr_t TsxSSFontService::HandleOf(const TFont& Font) { return Find(LogFontOf(Font)); }

} // namespace pendrel
