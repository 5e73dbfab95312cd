// Fuzz target: a small sheet made from bytes (texts, values, formats, raw styles, sizes, merges, selection) laid out, hit and painted.
// links: pendrel_spreadsheet pendrel_platform
#include <cstdint>
#include <cstring>
#include <string>

#include "platform/Graphics.h"
#include "spreadsheet/view/sxSSPainter.h"
#include "tests/spreadsheet/SSViewFakes.h"

using namespace pendrel;

namespace {

// Cursor over the input: P is the next byte and N the count left; once N is 0 every read returns
// 0, so the script never reads past the buffer.
struct Reader {
    const uint8_t* P;
    size_t N;
    bool More() const { return N > 0; }
    uint8_t Byte()
    {
        if (!N)
            return 0;
        --N;
        return *P++;
    }
    // Two Byte() reads packed into 16 bits; once the input is exhausted it yields 0.
    uint16_t Word() { return static_cast<uint16_t>(Byte() | (Byte() << 8)); }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    Reader in{Data, Size};
    test::ViewFixture f;
    // Bits 0 to 4 switch grid, headers, formulas, R1C1 and buffering; bit 5 picks the painter and
    // bit 6 hides the selection at the end.
    const uint8_t flags = in.Byte();
    f.Sheet.Grid = flags & 1;
    f.Sheet.Headers = flags & 2;
    f.Sheet.Formulas = flags & 4;
    f.Sheet.UseR1C1 = flags & 8;
    f.Sheet.Buffered = flags & 16;
    f.Sheet.Bounds = {0, 0, 200, 150};
    // Braced initialisation reads left to right, so the column comes from one byte (0..255) and
    // the row from the following word (0..65535).
    const TPoint tl{in.Byte(), in.Word()};
    // Cells land in a 12 by 16 block from tl, e.g. bytes 13 and 20 give tl.X+1, tl.Y+4.
    auto cell = [&](int& C, int& R) {
        C = tl.X + in.Byte() % 12;
        R = tl.Y + in.Byte() % 16;
    };
    int ops = 0;
    // Runs at most 199 operations, and stops early when the input runs out.
    while (in.More() && ++ops < 200) {
        int c = 0, r = 0;
        switch (in.Byte() % 11) {
        case 0: {
            cell(c, r);
            // A length byte, then up to that many characters; the text ends early if the input
            // does.
            const size_t len = in.Byte();
            std::string t;
            for (size_t i = 0; i < len && in.More(); ++i)
                t += static_cast<char>(in.Byte());
            f.S.SetCellText(c, r, t);
            break;
        }
        case 1: {
            cell(c, r);
            double v = 0;
            uint8_t b[8];
            for (uint8_t& x : b)
                x = in.Byte();
            // The raw bits become the double, so NaN, infinities and denormals can reach the cell.
            std::memcpy(&v, b, 8);
            f.S.SetCellValue(c, r, v);
            break;
        }
        case 2:
            cell(c, r);
            f.Style(c, r)->SetStoredFormat(in.Word());
            break;
        case 3: {
            // A raw record, as a hostile block could carry it: styles and colours out of range.
            cell(c, r);
            // Starts from the first cached record so that every field not overwritten keeps its
            // value; FindOrAdd returns the index the cell then refers to.
            TsxSSStyleRecord rec = *f.Book.Cache->Record0();
            rec.FillStyle = static_cast<TsxSSFillStyle>(in.Byte());
            rec.Background = in.Byte();
            rec.Foreground = in.Byte();
            rec.HorzAlign = static_cast<TsxHorzTextAlign>(in.Byte() % 8);
            rec.VertAlign = static_cast<TsxVertTextAlign>(in.Byte() % 6);
            rec.WordWrap = in.Byte() & 1;
            rec.Format = in.Word();
            for (auto& e : rec.Edges) {
                e.Style = static_cast<TsxSSEdgeLineStyle>(in.Byte() % 20);
                e.Color = in.Byte();
            }
            rec.Flags = 0;
            f.S.SetCellStyle(c, r, f.Book.Cache->FindOrAdd(rec));
            break;
        }
        case 4: f.S.Header(0).SetSize(in.Byte(), in.Word()); break;
        case 5: f.S.Header(1).SetSize(in.Word(), in.Word()); break;
        case 6: {
            const bool row = in.Byte() & 1;
            // Rows take a 16-bit index and columns an 8-bit one.
            f.S.Header(row ? 1 : 0).SetVisible(row ? in.Word() : in.Byte(), false);
            break;
        }
        case 7: {
            cell(c, r);
            // The merge spans up to 4 extra columns and 4 extra rows from the chosen cell.
            TRect m{c, r, c + in.Byte() % 5, r + in.Byte() % 5};
            f.S.SetMergedState(m, true);
            break;
        }
        case 8: {
            cell(c, r);
            f.S.SetSelection({c, r, c + in.Byte() % 8, r + in.Byte() % 8});
            f.View.UpdateSelection();
            break;
        }
        case 9: {
            cell(c, r);
            // A formula that is just a number, e.g. byte 7 gives "=7".
            f.S.SetCellText(c, r, "=" + std::to_string(in.Byte()));
            break;
        }
        default: f.View.SetTopLeft({tl.X + in.Byte() % 4, tl.Y + in.Byte() % 4}); break;
        }
    }
    // Restores the first top-left so that layout, hit tests and painting start from the same
    // origin, whatever the default case set.
    f.View.SetTopLeft(tl);
    f.View.Calculate();
    for (int i = 0; i < 8; ++i) {
        int c = 0, r = 0;
        // A signed byte times 3 gives points from -384 to 381, so hits also land left of and above
        // the sheet bounds.
        f.View.HitTest(static_cast<int8_t>(in.Byte()) * 3, static_cast<int8_t>(in.Byte()) * 3, c, r);
    }
    f.S.SetSelection({tl.X, tl.Y, tl.X + 3, tl.Y + 3});
    f.View.UpdateSelection();
    TBitmap bmp(200, 150);
    f.Sheet.Wr.SetCanvas(&bmp.Canvas());
    std::unique_ptr<TsxSheetPainter> painter = GetPainterClass(
        (flags & 32) ? TsxSSPainterType::ptOfficeXPStyle : TsxSSPainterType::ptOffice97Style, nullptr)();
    painter->HideSelection = flags & 64;
    painter->Paint(f.Sheet.Wr, f.View.Data());
    // Called while bmp still lives; bmp is destroyed before f when the function returns.
    f.Sheet.Wr.Reset();
    return 0;
}
