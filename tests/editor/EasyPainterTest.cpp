// Line painter: metrics, records, token runs and their splitting, pixels per cell, position conversions.
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "EasyViewFake.h"
#include "editor/buffer/EasyEditSource.h"
#include "editor/render/EasyFontManager.h"
#include "editor/render/EasyPainter.h"
#include "editor/syntax/EasyParser.h"

using namespace pendrel;
using pendrel::testing::TFakeEditorView;

namespace {

// Equal to INT_MAX; the painter returns it when a coordinate saturates.
constexpr int MaxInt = 2147483647;

// A parser with a fixed table of token styles (colour -1 = not given).
class TStubParser : public TCustomEasyParser {
public:
    // One row per token number: foreground, background and font style. A colour of -1 means the
    // parser gives none.
    struct TRow {
        TColor Fore;
        TColor Back;
        TFontStyles Style;
    };
    std::vector<TRow> Rows;
    int GetTokenCount() override { return static_cast<int>(Rows.size()); }
    // A token outside the table answers colour -1 and an empty style, as for an unknown token. The
    // painter must then fall back to its own colours.
    void GetTokenStyle(int Token, TColor& FontColor, TFontStyles& FontStyle) override
    {
        if (Token < 0 || Token >= GetTokenCount()) {
            FontColor = -1;
            FontStyle = {};
            return;
        }
        FontColor = Rows[static_cast<size_t>(Token)].Fore;
        FontStyle = Rows[static_cast<size_t>(Token)].Style;
    }
    TColor GetTokenBackColor(int Token) override
    {
        return Token >= 0 && Token < GetTokenCount() ? Rows[static_cast<size_t>(Token)].Back : -1;
    }
};

// Compares the red, green and blue bytes separately after ColorToRGB, so antialiased glyph edges
// still match. For example, 0x008000 and 0x108010 differ by 16 in two channels and pass a
// tolerance of 40.
bool Near(TColor A, TColor B, int Tolerance)
{
    A = ColorToRGB(A);
    B = ColorToRGB(B);
    for (int shift = 0; shift < 24; shift += 8)
        if (std::abs(((A >> shift) & 0xFF) - ((B >> shift) & 0xFF)) > Tolerance)
            return false;
    return true;
}

class PainterFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Every pixel check assumes this fixed-width face, so the whole fixture is skipped without
        // it. Cw and Lh are read once here, before any test changes the font.
        if (View.Font().FamilyName() != "Liberation Mono")
            GTEST_SKIP() << "fonts-liberation2 is not installed";
        Cw = Painter.GetCharWidth();
        Lh = Painter.GetLineHeight();
    }

    // Paints lines 0.. into a bitmap of Columns x Rows cells.
    void Paint(int Columns = 40, int Rows = 4)
    {
        // The bitmap is sized in whole cells. Reset makes the painter read the metrics again. One
        // record covers the full bitmap at origin 0,0. Each PaintLine moves r.Top down by the
        // height it painted, so the lines stack.
        Bitmap = std::make_unique<TBitmap>(Columns * Cw, Rows * Lh);
        Painter.Reset();
        Painter.SetCanvas(&Bitmap->Canvas());
        Painter.ClearRecords();
        Painter.AddRecord({0, 0, Columns * Cw, Rows * Lh}, {0, 0});
        Painter.LiveSpell = View.LiveSpell;
        Painter.HighlightUrls = View.Urls;
        TRect r{0, 0, Columns * Cw, Rows * Lh};
        for (int line = 0; line < View.LineCount() && line < Rows; ++line)
            Painter.PaintLine(line, r);
    }

    TColor Px(int X, int Y) const { return Bitmap->Pixel(X, Y); }
    // The background of a cell: its top-left pixel.
    TColor CellBack(int Col, int Row) const { return Px(Col * Cw, Row * Lh); }
    // A pixel of the cell (within rows Y0..Y1 of it) near Color.
    bool CellHas(int Col, int Row, TColor Color, int Tolerance = 40, int Y0 = 0, int Y1 = -1) const
    {
        // A negative Y1 means the full cell height. Y0 and Y1 let callers look only at the
        // underline band from the ascent down.
        if (Y1 < 0)
            Y1 = Lh;
        for (int y = Row * Lh + Y0; y < Row * Lh + Y1; ++y)
            for (int x = Col * Cw; x < (Col + 1) * Cw; ++x)
                if (Near(Px(x, y), Color, Tolerance))
                    return true;
        return false;
    }
    // Ink is any pixel that differs by more than 60 from the cell's own top-left pixel. A
    // selection or match background on its own therefore counts as blank.
    bool CellHasInk(int Col, int Row) const
    {
        const TColor back = CellBack(Col, Row);
        for (int y = Row * Lh; y < (Row + 1) * Lh; ++y)
            for (int x = Col * Cw; x < (Col + 1) * Cw; ++x)
                if (!Near(Px(x, y), back, 60))
                    return true;
        return false;
    }

    TFakeEditorView View;
    // Declared after View, so View is already built when the painter is given it; members are
    // constructed in declaration order.
    TEasyPainter Painter{View};
    std::unique_ptr<TBitmap> Bitmap;
    int Cw = 0, Lh = 0;
};

} // namespace

// ---- metrics and the fixed operations --------------------------------------------------

TEST_F(PainterFixture, MetricsComeFromTheFontAndAreCached)
{
    // Character width and line height come from the font manager's average-width and height
    // metrics. With a single style, row height, column width and display line height all equal
    // them.
    const TEasyFontRecord& info = FontManager().FontInfo(View.Font());
    EXPECT_EQ(Cw, info.Metrics[fmAveCharWidth]);
    EXPECT_EQ(Lh, info.Metrics[fmHeight]);
    EXPECT_EQ(Painter.GetRowHeight(), Lh);
    EXPECT_EQ(Painter.GetRowHeightAt(3, 1), Lh);
    EXPECT_EQ(Painter.GetColumnWidth(7, 2), Cw);
    EXPECT_EQ(Painter.GetDisplayLineHeight(), Lh);

    // The larger size is not seen until Reset, because the painter keeps the metrics it read
    // before.
    View.EditorFont.SetSize(20);
    EXPECT_EQ(Painter.GetCharWidth(), Cw) << "cached until Reset";
    Painter.Reset();
    EXPECT_GT(Painter.GetCharWidth(), Cw);
    EXPECT_GT(Painter.GetLineHeight(), Lh);
}

TEST_F(PainterFixture, FixedOperations)
{
    TSize size;
    // An empty rect gives -1 by -1. Partial cells are dropped: 10*Cw+3 is 10 columns. A negative
    // height gives -1 rows while the width still counts.
    Painter.GetVisibleSize({0, 0, 0, 0}, size);
    EXPECT_EQ(size, (TSize{-1, -1}));
    Painter.GetVisibleSize({10, 10, 10 + 10 * Cw + 3, 10 + 4 * Lh + 1}, size);
    EXPECT_EQ(size, (TSize{10, 4}));
    Painter.GetVisibleSize({0, 0, 5 * Cw, -3}, size);
    EXPECT_EQ(size, (TSize{5, -1}));

    EXPECT_EQ(Painter.ColumnToPixel(3), 3 * Cw);
    EXPECT_EQ(Painter.ColumnToPixel(MaxInt), MaxInt);
    // MaxInt-1 columns times Cw would overflow int, so the result is clamped to MaxInt.
    EXPECT_EQ(Painter.ColumnToPixel(MaxInt - 1), MaxInt) << "saturates";

    // A width below one cell still yields one column. 20 cells plus Cw-1 pixels yields 20.
    // CharsInRow returns that column count whatever the text is.
    Painter.SetWidth(Cw - 1);
    EXPECT_EQ(Painter.Columns(), 1);
    Painter.SetWidth(20 * Cw + Cw - 1);
    EXPECT_EQ(Painter.Columns(), 20);
    EXPECT_EQ(Painter.CharsInRow(0, "short", 0), 20);
    EXPECT_EQ(Painter.TextWidth(View.Font(), "abcd"), 4 * Cw);

    // The caret is 2 pixels wide unless overwrite mode and eoOverwriteCaret are both on. Only then
    // is it a full cell wide. Its height is always Lh.
    struct {
        bool overwrite, option;
        int width;
    } caretRows[] = {{false, false, 2}, {true, false, 2}, {false, true, 2}, {true, true, Cw}};
    for (const auto& row : caretRows) {
        View.OverwriteMode = row.overwrite;
        View.Opts = row.option ? View.Opts + TEasyEditorOptions{TEasyEditorOption::eoOverwriteCaret}
                               : View.Opts - TEasyEditorOptions{TEasyEditorOption::eoOverwriteCaret};
        Painter.GetCaretSize(size);
        EXPECT_EQ(size, (TSize{row.width, Lh})) << row.overwrite << row.option;
    }
}

TEST_F(PainterFixture, SpacingBufferGrowsAndResets)
{
    // The per-character spacing buffer starts at 512 entries and grows on a larger request. Each
    // entry holds Cw. Smaller requests keep it large, and only Reset returns it to 512.
    EXPECT_EQ(Painter.CharWidthsLength(), 512);
    const int* widths = Painter.GetCharWidths(700);
    ASSERT_GE(Painter.CharWidthsLength(), 700);
    for (int i = 0; i < 700; ++i)
        ASSERT_EQ(widths[i], Cw);
    Painter.GetCharWidths(10);
    EXPECT_GE(Painter.CharWidthsLength(), 700) << "never shrinks while painting";
    Painter.Reset();
    EXPECT_EQ(Painter.CharWidthsLength(), 512);
}

TEST_F(PainterFixture, RecordsTakeTheirVisibleColumnsAndRows)
{
    View.Top = 10;
    // The rect is measured from the origin x = 32. A left edge at 2*Cw+1 floors to column 2. The
    // right edge at 12*Cw gives LastColumn 13. Rows 3*Lh to 7*Lh+2 give rows 3 to 8. TopPos.Y is
    // View.Top 10 plus FirstRow 3, which is 13.
    TCustomPainterRecord& r = Painter.AddRecord({32 + 2 * Cw + 1, 3 * Lh, 32 + 12 * Cw, 7 * Lh + 2}, {32, 0});
    EXPECT_NE(dynamic_cast<TSimplePainterRecord*>(&r), nullptr);
    EXPECT_EQ(r.FirstColumn, 2);
    EXPECT_EQ(r.LastColumn, 13);
    EXPECT_EQ(r.FirstRow, 3);
    EXPECT_EQ(r.LastRow, 8);
    EXPECT_EQ(r.TopPos, (TPoint{0, 13}));
    EXPECT_EQ(Painter.CurrentRecord(), &r);
    EXPECT_EQ(Painter.RecordCount(), 1);
}

// ---- runs and their splitting ------------------------------------------------------------

TEST_F(PainterFixture, RunsSplitEvery512Characters)
{
    // A run of 1000 characters is sent out as 512 and 488, the initial spacing-buffer length. This
    // happens with live spelling and with plain text alike.
    View.Lines = {std::string(1000, 'x')};
    View.Tokens[0] = std::vector<uint16_t>(1000, 3);
    View.LiveSpell = true;
    Paint(1100, 1);
    EXPECT_EQ(Painter.OutputLengths, (std::vector<int>{512, 488}));
    View.LiveSpell = false;  // plain text: one run, split the same way
    Paint(1100, 1);
    EXPECT_EQ(Painter.OutputLengths, (std::vector<int>{512, 488}));
    const int* widths = Painter.GetCharWidths(512);
    for (int i = 0; i < 512; ++i)
        ASSERT_EQ(widths[i], Cw);
}

TEST_F(PainterFixture, RunsSplitAtSelectionMatchMarksAndTokens)
{
    struct {
        const char* name;
        std::function<void(TFakeEditorView&)> script;
        std::vector<int> pieces;
    } rows[] = {
        {"plain", [](TFakeEditorView&) {}, {10}},
        {"selection",
         [](TFakeEditorView& v) {
             v.Mode = TEasyBlockMode::bmStream;
             v.SelStart = {2, 0};
             v.SelEnd = {5, 0};
         },
         {2, 3, 5}},
        {"selection hidden",
         [](TFakeEditorView& v) {
             v.Mode = TEasyBlockMode::bmStream;
             v.SelStart = {2, 0};
             v.SelEnd = {5, 0};
             v.HasFocus = false;
             v.HideSel = true;
         },
         {10}},
        {"search match",
         [](TFakeEditorView& v) {
             v.MatchEmpty = false;
             v.MatchStart = {6, 0};
             v.MatchEnd = {8, 0};
         },
         {6, 2, 2}},
        {"empty search match", [](TFakeEditorView& v) { v.MatchStart = {6, 0}; v.MatchEnd = {8, 0}; }, {10}},
        {"formatting marks",
         [](TFakeEditorView& v) { v.Opts += TEasyEditorOptions{TEasyEditorOption::eoPaintFormattingMarks}; },
         {3, 1, 6}},
        {"tokens",
         [](TFakeEditorView& v) {
             v.Urls = true;
             v.Tokens[0] = {1, 1, 1, 2, 2, 2, 2, 2, 2, 2};
         },
         {3, 7}},
        {"bracket",
         [](TFakeEditorView& v) {
             v.Urls = true;
             v.Tokens[0] = std::vector<uint16_t>(10, 1);
             v.Opts += TEasyEditorOptions{TEasyEditorOption::eoHighlightBrackets};
             v.HasBrackets = true;
             v.BracketA = {4, 0};
             v.BracketB = {9, 3};
         },
         {4, 1, 5}},
    };
    // A new view and painter per row, so that options and records from one row don't reach the
    // next.
    for (const auto& row : rows) {
        TFakeEditorView view;
        view.Lines = {"abc defghi"};
        row.script(view);
        TEasyPainter painter(view);
        TBitmap bmp(200, 40);
        painter.SetCanvas(&bmp.Canvas());
        painter.AddRecord({0, 0, 200, 40}, {0, 0});
        painter.HighlightUrls = view.Urls;
        TRect r{0, 0, 200, 40};
        painter.PaintLine(0, r);
        EXPECT_EQ(painter.OutputLengths, row.pieces) << row.name;
    }
}

// ---- colours per cell --------------------------------------------------------------------

TEST_F(PainterFixture, UrlWithoutSchemeColourTakesHyperStringColour)
{
    // A scheme without a URL style: the URL characters carry the source's own URL token and the
    // parser answers -1 for it.
    TStubParser parser;
    parser.Rows = {{clBlack, -1, {}}};
    View.ParserObj = &parser;
    View.Urls = true;
    View.Lines = {"see www.example.org"};
    std::vector<uint16_t> tokens(19, 0);
    for (int i = 4; i < 19; ++i)
        tokens[static_cast<size_t>(i)] = EasyDefaultUrlToken;
    View.Tokens[0] = tokens;
    Paint(30, 1);
    const TColor hyper = View.ColorsObj.HyperStringColor();
    const TColor window = ColorToRGB(clWindow);
    for (int col = 0; col < 19; ++col)
        EXPECT_EQ(CellBack(col, 0), window) << col;
    EXPECT_FALSE(CellHas(1, 0, hyper, 60));
    EXPECT_TRUE(CellHas(1, 0, clBlack, 60));
    const int ascent = Painter.Ascent();
    for (int col = 4; col < 19; ++col) {
        EXPECT_TRUE(CellHas(col, 0, hyper, 60)) << col;
        // The underline runs under every character, dots included.
        EXPECT_TRUE(CellHas(col, 0, hyper, 30, ascent, Lh)) << col;
    }
    // Column 25 is past the 19 characters of text, so nothing may be drawn there.
    EXPECT_FALSE(CellHasInk(25, 0));
}

TEST_F(PainterFixture, MisspeltWordSelectedKeepsTheWave)
{
    // Token 1 is green. The word "wrod" at columns 2–5 carries 1 + EasyMisspelledOffset, so it is
    // both token 1 and flagged as misspelt.
    const TColor green = 0x008000;
    TStubParser parser;
    parser.Rows = {{clBlack, -1, {}}, {green, -1, {}}};
    View.ParserObj = &parser;
    View.LiveSpell = true;
    View.Lines = {"a wrod b"};
    constexpr uint16_t misspelt = 1 + EasyMisspelledOffset;
    View.Tokens[0] = {0, 0, misspelt, misspelt, misspelt, misspelt, 0, 0};
    View.Mode = TEasyBlockMode::bmStream;
    View.SelStart = {0, 0};
    View.SelEnd = {8, 0};
    const TColor spell = View.ColorsObj.LiveSpellColor();
    const TColor selBack = ColorToRGB(View.ColorsObj.SelBackColor());
    const int ascent = Painter.Ascent();
    // The whole line is selected. With or without eoColorSelection the background is the selection
    // colour and the spelling wave stays. The green syntax ink appears only with eoColorSelection.
    for (bool colorSelection : {false, true}) {
        View.Opts = colorSelection ? View.Opts + TEasyEditorOptions{TEasyEditorOption::eoColorSelection}
                                   : View.Opts - TEasyEditorOptions{TEasyEditorOption::eoColorSelection};
        Paint(12, 1);
        for (int col = 2; col < 6; ++col) {
            EXPECT_EQ(CellBack(col, 0), selBack) << col;
            EXPECT_TRUE(CellHas(col, 0, spell, 70, ascent, Lh)) << "wave under " << col << " " << colorSelection;
            EXPECT_EQ(CellHas(col, 0, green, 70), colorSelection) << "syntax ink at " << col;
        }
        EXPECT_FALSE(CellHas(0, 0, spell, 70)) << "no wave outside the word";
    }
    // Not selected: syntax colour on the editor background.
    View.Mode = TEasyBlockMode::bmNone;
    Paint(12, 1);
    EXPECT_EQ(CellBack(3, 0), ColorToRGB(clWindow));
    EXPECT_TRUE(CellHas(3, 0, green, 70));
    EXPECT_TRUE(CellHas(3, 0, spell, 70, ascent, Lh));
}

// Once the parser uses a bold style, the line height becomes the larger of the regular and bold
// heights. Reset makes the painter measure again.
TEST_F(PainterFixture, BoldStyleSetsTheLineHeight)
{
    TFont bold;
    bold.Assign(&View.Font());
    bold.SetStyle(TFontStyles{fsBold});
    const int regular = FontManager().FontInfo(View.Font()).Metrics[fmHeight];
    const int boldHeight = FontManager().FontInfo(bold).Metrics[fmHeight];
    TStubParser parser;
    parser.Rows = {{clBlack, -1, {}}, {clNavy, -1, TFontStyles{fsBold}}};
    View.ParserObj = &parser;
    Painter.Reset();
    EXPECT_EQ(Painter.GetLineHeight(), std::max(regular, boldHeight));

    // A face taller than the regular one: the largest height wins.
    TFont big;
    big.Assign(&View.Font());
    // At size 8 the expected height is the largest over the regular, bold and italic faces the
    // parser now uses, each measured through the font manager.
    View.EditorFont.SetSize(8);
    parser.Rows = {{clBlack, -1, {}}, {clNavy, -1, TFontStyles{fsBold}}, {clNavy, -1, TFontStyles{fsItalic}}};
    Painter.Reset();
    TFont small;
    small.Assign(&View.Font());
    int expected = FontManager().FontInfo(small).Metrics[fmHeight];
    for (TFontStyles s : {TFontStyles{fsBold}, TFontStyles{fsItalic}}) {
        small.SetStyle(s);
        expected = std::max(expected, FontManager().FontInfo(small).Metrics[fmHeight]);
    }
    EXPECT_EQ(Painter.GetLineHeight(), expected);
}

TEST_F(PainterFixture, BeyondTheLineEnd)
{
    View.Lines = {"abcd", "efgh", "ijkl"};
    View.Mode = TEasyBlockMode::bmStream;
    View.SelStart = {2, 0};
    View.SelEnd = {3, 1};
    const TColor selBack = ColorToRGB(View.ColorsObj.SelBackColor());
    const TColor window = ColorToRGB(clWindow);
    ASSERT_TRUE(View.Opts.Contains(TEasyEditorOption::eoSelectBeyondEol));
    Paint(12, 3);
    EXPECT_EQ(CellBack(1, 0), window);
    EXPECT_EQ(CellBack(2, 0), selBack);
    EXPECT_EQ(CellBack(8, 0), selBack) << "selection continues past the end of line 0";
    EXPECT_EQ(CellBack(2, 1), selBack);
    EXPECT_EQ(CellBack(3, 1), window);
    EXPECT_EQ(CellBack(8, 1), window);

    View.Opts -= TEasyEditorOptions{TEasyEditorOption::eoSelectBeyondEol};
    Paint(12, 3);
    EXPECT_EQ(CellBack(3, 0), selBack);
    EXPECT_EQ(CellBack(8, 0), window);

    // Line style colours beyond the end.
    View.LineStyleColors[2] = {clWhite, clMaroon};
    View.Opts += TEasyEditorOptions{TEasyEditorOption::eoLineStyleBeyondEol};
    Paint(12, 3);
    EXPECT_EQ(CellBack(1, 2), ColorToRGB(clMaroon));
    EXPECT_EQ(CellBack(9, 2), ColorToRGB(clMaroon));
    View.Opts -= TEasyEditorOptions{TEasyEditorOption::eoLineStyleBeyondEol};
    Paint(12, 3);
    EXPECT_EQ(CellBack(1, 2), ColorToRGB(clMaroon));
    EXPECT_EQ(CellBack(9, 2), window);
}

TEST_F(PainterFixture, CurrentLineHighlightAndSeparators)
{
    View.Lines = {"abcd", "efgh", "ijkl"};
    View.UseDivider = true;
    View.DividerObj.SetOptions(TEasyLineDividerOptions{TEasyLineDividerOption::ldHighlightCurrentLine});
    View.DividerObj.Brush().SetColor(clYellow);
    View.DividerObj.Pen().SetColor(clRed);
    View.Caret = {0, 1};
    Paint(12, 3);
    const TColor yellow = ColorToRGB(clYellow), window = ColorToRGB(clWindow), red = ColorToRGB(clRed);
    EXPECT_EQ(Px(9 * Cw, Lh + Lh / 2), yellow) << "beyond the text";
    EXPECT_EQ(Px(Cw / 2, Lh + 1), yellow) << "behind the text";
    EXPECT_EQ(Px(9 * Cw, Lh), red) << "framed at the top";
    EXPECT_EQ(Px(9 * Cw, 2 * Lh - 1), red) << "and the bottom";
    EXPECT_EQ(Px(9 * Cw, Lh / 2), window);
    EXPECT_EQ(Px(9 * Cw, 2 * Lh + Lh / 2), window);

    View.HasFocus = false;
    Paint(12, 3);
    EXPECT_EQ(Px(9 * Cw, Lh + Lh / 2), window) << "only while focused";

    // ldSeparateLines alone draws a red line on the last pixel row of each row, with no fill.
    View.DividerObj.SetOptions(TEasyLineDividerOptions{TEasyLineDividerOption::ldSeparateLines});
    Paint(12, 3);
    EXPECT_EQ(Px(9 * Cw, Lh - 1), red);
    EXPECT_EQ(Px(9 * Cw, 2 * Lh - 1), red);
    EXPECT_EQ(Px(9 * Cw, Lh - 2), window);
}

TEST_F(PainterFixture, NothingBelowTheRegion)
{
    View.Lines = {"abcd"};
    Bitmap = std::make_unique<TBitmap>(100, 100);
    Painter.SetCanvas(&Bitmap->Canvas());
    // The record covers only the first row. A target rect that starts at Lh is below it, so
    // PaintLine returns 0 and leaves r.Top unchanged. From 0 it paints one row and moves r.Top to
    // Lh.
    Painter.AddRecord({0, 0, 100, Lh}, {0, 0});
    TRect r{0, Lh, 100, 100};
    EXPECT_EQ(Painter.PaintLine(0, r), 0);
    EXPECT_EQ(r.Top, Lh);
    r.Top = 0;
    EXPECT_EQ(Painter.PaintLine(0, r), Lh);
    EXPECT_EQ(r.Top, Lh);
}

// ---- positions and pixels --------------------------------------------------------------------

TEST_F(PainterFixture, PositionsWithoutWrap)
{
    View.SetLines(100);
    TPoint p;
    Painter.PosToPoint({3, 12}, {0, 10}, p);
    EXPECT_EQ(p, (TPoint{3 * Cw, 2 * Lh}));
    Painter.PosToPoint({MaxInt, MaxInt}, {0, 10}, p);
    EXPECT_EQ(p, (TPoint{MaxInt, MaxInt}));
    Painter.PointToPos({3 * Cw + 1, 2 * Lh + 1}, {0, 10}, p);
    EXPECT_EQ(p, (TPoint{3, 12}));
    Painter.PointToPos({3 * Cw, 3 * Lh - 1}, {0, 10}, p, 3 * Lh - 2);
    EXPECT_EQ(p.Y, 11) << "a row passing MaxY goes one up";

    // Hidden lines 11 and 12.
    View.Hidden = {11, 12};
    Painter.PosToPoint({0, 14}, {0, 10}, p);
    EXPECT_EQ(p.Y, 2 * Lh);
    Painter.PointToPos({0, 2 * Lh}, {0, 10}, p);
    EXPECT_EQ(p.Y, 14);
}

TEST_F(PainterFixture, LinesInRect)
{
    View.SetLines(100);
    struct {
        int start;
        int height;
        int expect;
    } rows[] = {
        {0, 5 * Lh + Lh / 2, 5}, {0, 5 * Lh, 5}, {0, Lh / 2, 1}, {0, 1, 1}, {97, 10 * Lh, 3}, {99, Lh / 2, 1},
    };
    for (const auto& row : rows) {
        TPoint start{0, row.start};
        int endChar = 0;
        EXPECT_EQ(Painter.CalcLinesInRect(start, {0, 0, 100, row.height}, endChar), row.expect)
            << row.start << " " << row.height;
        EXPECT_EQ(endChar, MaxInt);
    }
    EXPECT_EQ(Painter.Measuring, 0);
}

TEST_F(PainterFixture, PositionsThroughTheWrapMap)
{
    // Line 0 in three pieces of 10, line 1 whole, line 2 in two pieces.
    TEasyWrapList wrap;
    wrap.Add({0, 10, 0});
    wrap.Add({0, 20, 10});
    wrap.Add({0, 25, 20});
    wrap.Add({1, 5, 0});
    wrap.Add({2, 10, 0});
    wrap.Add({2, 14, 10});
    View.Lines = {std::string(25, 'a'), "bbbbb", std::string(14, 'c')};
    View.Wrap = true;
    View.Wraps = &wrap;

    TPoint p;
    Painter.PosToPoint({12, 0}, {0, 0}, p);
    EXPECT_EQ(p, (TPoint{2 * Cw, Lh}));
    Painter.PosToPoint({3, 2}, {0, 0}, p);
    EXPECT_EQ(p, (TPoint{3 * Cw, 4 * Lh}));
    Painter.PointToPos({2 * Cw, Lh}, {0, 0}, p);
    EXPECT_EQ(p, (TPoint{12, 0}));
    Painter.PointToPos({7 * Cw, 5 * Lh}, {0, 0}, p);
    EXPECT_EQ(p, (TPoint{14, 2})) << "limited to the last piece's end";
    Painter.PointToPos({15 * Cw, 0}, {0, 0}, p);
    EXPECT_EQ(p, (TPoint{9, 0})) << "limited to the piece's last character";
    ++Painter.Measuring;
    Painter.PointToPos({15 * Cw, 0}, {0, 0}, p);
    --Painter.Measuring;
    EXPECT_EQ(p, (TPoint{15, 0})) << "measuring keeps the excess";

    TPoint start{0, 0};
    int endChar = 0;
    EXPECT_EQ(Painter.CalcLinesInRect(start, {0, 0, 100, 2 * Lh}, endChar), 1);
    EXPECT_EQ(endChar, 19);

    // Painting: every piece is a display line of its own.
    Bitmap = std::make_unique<TBitmap>(12 * Cw, 8 * Lh);
    Painter.SetCanvas(&Bitmap->Canvas());
    Painter.AddRecord({0, 0, 12 * Cw, 8 * Lh}, {0, 0});
    TRect r{0, 0, 12 * Cw, 8 * Lh};
    EXPECT_EQ(Painter.PaintLine(0, r), 3 * Lh);
    EXPECT_EQ(Painter.OutputLengths, (std::vector<int>{10, 10, 5}));
    EXPECT_EQ(Painter.PaintLine(1, r), Lh);
    EXPECT_EQ(r.Top, 4 * Lh);
    EXPECT_TRUE(CellHasInk(4, 2));
    EXPECT_FALSE(CellHasInk(6, 2));
}

// ---- a whole screen --------------------------------------------------------------------------

namespace {

std::string ReadText(const std::string& Path)
{
    // A missing file reads as an empty string, which the caller uses to skip the test.
    std::ifstream f(Path, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

// Token values of every character of Lines, as the token cache keeps them.
void Tokenize(TCustomEasyParser& Parser, const std::vector<std::string>& Lines,
              std::map<int, std::vector<uint16_t>>& Tokens)
{
    // The parser state carries from one line to the next, as for multi-line comments. Positions
    // are 1-based. GetToken moves pos past the token it returns. If it does not move, pos is
    // forced one character on so that the loop ends. Characters start..pos-1 get the token, and a
    // negative token is stored as EasyNoToken.
    int state = 0;
    for (size_t l = 0; l < Lines.size(); ++l) {
        const std::string& line = Lines[l];
        std::vector<uint16_t> t(line.size(), EasyNoToken);
        int pos = 1;
        while (pos <= static_cast<int>(line.size())) {
            const int start = pos;
            const int token = Parser.GetToken(state, line, pos);
            if (pos <= start)
                pos = start + 1;
            for (int i = start; i < pos && i <= static_cast<int>(line.size()); ++i)
                t[static_cast<size_t>(i - 1)] = static_cast<uint16_t>(token < 0 ? EasyNoToken : token);
        }
        Tokens[static_cast<int>(l)] = std::move(t);
    }
}

} // namespace

TEST_F(PainterFixture, ScreenOfHighlightedCpp)
{
    // The scheme is read from the source tree. An empty result means it is missing, and the test
    // is skipped.
    const std::string scheme = ReadText(std::string(PENDREL_SOURCE_DIR) + "/resources/Syntax Schemes/CPP.xs");
    if (scheme.empty())
        GTEST_SKIP() << "CPP.xs is missing";
    TEasyEditorParser parser;
    parser.SetRulesText(scheme);
    View.ParserObj = &parser;
    View.LiveSpell = true;
    View.Urls = true;
    View.Lines = {
        "#include <string>",
        "// see www.example.org for the speling rules",
        "int main(int argc, char** argv)",
        "{",
        "    std::string text = \"hello\";",
        "    for (int i = 0; i < argc; ++i)",
        "        text += argv[i];",
        "    return 0;",
        "}",
    };
    Tokenize(parser, View.Lines, View.Tokens);
    // The URL and the misspelt word, as the source marks them.
    std::vector<uint16_t>& comment = View.Tokens[1];
    for (int i = 7; i < 22; ++i)
        comment[static_cast<size_t>(i)] = EasyDefaultUrlToken;
    for (int i = 31; i < 38; ++i)
        comment[static_cast<size_t>(i)] = static_cast<uint16_t>(comment[static_cast<size_t>(i)] + EasyMisspelledOffset);
    View.Mode = TEasyBlockMode::bmStream;
    View.SelStart = {4, 4};
    View.SelEnd = {15, 5};
    View.MatchEmpty = false;
    View.MatchStart = {8, 6};
    View.MatchEnd = {12, 6};
    Paint(48, 10);

    // The painted screen is saved as a PNG under the build directory, so it can be looked at.
    const std::filesystem::path out = std::filesystem::path(PENDREL_BINARY_DIR) / "test-output";
    std::filesystem::create_directories(out);
    Bitmap->SaveToFile((out / "painter_screen.png").string());

    const TColor window = ColorToRGB(clWindow);
    const TColor selBack = ColorToRGB(View.ColorsObj.SelBackColor());
    const TColor matchBack = ColorToRGB(View.ColorsObj.SearchMatchBackColor());
    EXPECT_EQ(CellBack(0, 0), window);
    EXPECT_TRUE(CellHasInk(0, 0));
    EXPECT_TRUE(CellHas(8, 1, View.ColorsObj.HyperStringColor(), 60)) << "URL";
    EXPECT_TRUE(CellHas(33, 1, View.ColorsObj.LiveSpellColor(), 70, Painter.Ascent(), Lh)) << "wave";
    EXPECT_EQ(CellBack(3, 4), window);
    EXPECT_EQ(CellBack(4, 4), selBack);
    EXPECT_EQ(CellBack(40, 4), selBack) << "selected beyond the end";
    EXPECT_EQ(CellBack(14, 5), selBack);
    EXPECT_EQ(CellBack(15, 5), window);
    EXPECT_EQ(CellBack(8, 6), matchBack);
    EXPECT_EQ(CellBack(11, 6), matchBack);
    EXPECT_EQ(CellBack(12, 6), window);
    // Every glyph stays in its cell: blanks show no ink.
    for (int row = 0; row < static_cast<int>(View.Lines.size()); ++row) {
        const std::string& line = View.Lines[static_cast<size_t>(row)];
        for (int col = 0; col < static_cast<int>(line.size()); ++col) {
            if (line[static_cast<size_t>(col)] == ' ' && !(row == 1 && col >= 31 && col < 38))
                EXPECT_FALSE(CellHasInk(col, row)) << row << ":" << col;
        }
    }
}

TEST_F(PainterFixture, TokenColoursWithoutParser)
{
    const TColor hyper = View.ColorsObj.HyperStringColor();
    // Without a parser the background is always clWindow. Token 8 is drawn as a hyperlink only
    // while HighlightUrls is set, and the default URL token always is. A hyperlink gets the
    // hyperlink colour and underline; other tokens get the font colour and no underline.
    struct {
        int token;
        bool urls;
        bool hyperlink;
    } rows[] = {{8, true, true}, {8, false, false}, {EasyDefaultUrlToken, false, true}, {3, true, false},
                {EasyNoToken, true, false}};
    for (const auto& row : rows) {
        Painter.HighlightUrls = row.urls;
        TColor back = 0, fore = 0;
        TFontStyles style;
        Painter.GetTokenColors(row.token, back, style, fore);
        EXPECT_EQ(back, clWindow) << row.token;
        EXPECT_EQ(fore, row.hyperlink ? hyper : View.Font().Color()) << row.token;
        EXPECT_EQ(style.Contains(fsUnderline), row.hyperlink) << row.token;
    }
    // A read-only view with eoUseReadOnlyColor takes the read-only background instead of clWindow.
    View.IsReadOnly = true;
    View.Opts += TEasyEditorOptions{TEasyEditorOption::eoUseReadOnlyColor};
    TColor back = 0, fore = 0;
    TFontStyles style;
    Painter.GetTokenColors(3, back, style, fore);
    EXPECT_EQ(back, View.ColorsObj.ReadOnlyColor());
}

TEST_F(PainterFixture, OddTokensAndRegionsAreSafe)
{
    View.Lines = {"abcdefgh", ""};
    View.LiveSpell = true;
    // The token row is shorter than the line and holds values no parser defines. Painting must
    // still draw every character, from the first to the last.
    View.Tokens[0] = {65000, 32766, 32767, 65534};  // shorter than the line, values beyond any parser
    Paint(20, 2);
    EXPECT_TRUE(CellHasInk(0, 0));
    EXPECT_TRUE(CellHasInk(7, 0));

    // Regions far left, far right and with saturated origins paint nothing and don't overflow.
    for (TPoint origin : {TPoint{INT_MIN, 0}, TPoint{INT_MAX, 0}, TPoint{0, INT_MIN}, TPoint{-2000000000, 0}}) {
        Bitmap = std::make_unique<TBitmap>(50, 50);
        Painter.SetCanvas(&Bitmap->Canvas());
        Painter.AddRecord({0, 0, 50, 50}, origin);
        TRect r{0, 0, 50, 50};
        Painter.PaintLine(0, r);
        Painter.PaintLine(1, r);
        TPoint p;
        Painter.PosToPoint({MaxInt - 1, MaxInt - 1}, {0, -5}, p);
        EXPECT_EQ(p.X, MaxInt);
        Painter.PointToPos({-2000000000, 2000000000}, {0, MaxInt - 3}, p);
        EXPECT_EQ(p.X, 0);
    }
}
