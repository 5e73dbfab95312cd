// Tests of the rich painter: measured rows, alignment, justification, pictures, scripts, positions and painting.
#include "editor/rich/EasyRichEdit.h"

#include <gtest/gtest.h>

#include "editor/render/EasyFontManager.h"
#include "editor/render/EasyPages.h"
#include "editor/syntax/EasyParser.h"
#include "platform/EditorHost.h"

using namespace pendrel;

namespace {

using BM = TEasyBlockMode;
// The largest 32-bit int. A wrap row whose EndChar equals it is the last row of its line, and
// RelayoutLines takes it as an open end.
constexpr int MaxInt = 2147483647;

// Each test gets a new editor attached to a 640x480 headless host. TearDown frees the editor while
// the host it points to still exists.
class RichPainterFixture : public ::testing::Test {
public:
    void SetUp() override
    {
        Edit = std::make_unique<TEasyRichEdit>();
        Edit->SetHost(&Host);
    }
    void TearDown() override { Edit.reset(); }

    TCustomEasyRichEditSource& Source() { return Edit->RichSource(); }
    // Clearing the undo list after loading means later edits and undos start from the loaded text.
    // The caret is put back at the start.
    void Load(const std::vector<std::string>& Lines)
    {
        TStringList list;
        for (const std::string& s : Lines)
            list.Add(s);
        Edit->SetLines(list);
        Source().UndoList().Clear();
        Edit->SetCaretPos({0, 0});
    }
    // The selection is in stream mode and its end column is exclusive: Select(6, 0, 9, 0) on
    // "plain BIG plain" covers "BIG".
    void Select(int X1, int Y1, int X2, int Y2) { Edit->SelectBlock({X1, Y1, X2, Y2}, BM::bmStream); }
    // The wrap list holds rows of many lines, so rows are requested up to Line and only the
    // entries of that line are kept.
    std::vector<TEasyWrapRow> Rows(int Line)
    {
        std::vector<TEasyWrapRow> r;
        TEasyWrapList& w = *Edit->WrapList();
        w.RequestRows(Line, false);
        for (int i = 0; i < w.Count(); ++i)
            if (w.Items(i).Line == Line)
                r.push_back(w.Items(i));
        return r;
    }
    // On a null layout the EXPECT records the failure, and a shared empty row is returned so the
    // caller never dereferences null.
    const TEasyRichRow& Layout(const TEasyWrapRow& R)
    {
        const TEasyRichRow* l = TEasyWrapInfoList::RowLayout(R);
        EXPECT_NE(l, nullptr);
        static TEasyRichRow none;
        return l ? *l : none;
    }
    // Paragraph settings act on the paragraph under the caret, so the caret is moved to the line
    // first.
    void SetAlignment(int Line, uint8_t Alignment)
    {
        Edit->SetCaretPos({0, Line});
        Edit->GetCurrentParagraph().SetAlignment(Alignment);
    }
    TPoint Point(TPoint Pos)
    {
        TPoint p;
        Edit->Painter().PosToPoint(Pos, {0, 0}, p);
        return p;
    }
    std::unique_ptr<TBitmap> PaintAll()
    {
        const TRect c = Host.ClientRect();
        auto bmp = std::make_unique<TBitmap>(c.Width(), c.Height());
        Edit->Paint(bmp->Canvas(), c);
        return bmp;
    }
    int Width() { return Edit->Painter().Width(); }

    THeadlessHost Host{640, 480};
    std::unique_ptr<TEasyRichEdit> Edit;
};

// Words cycles three words, each followed by a blank, so the result ends in a blank: Words(4) is
// "lorem ipsum dolorem lorem ".
std::string Words(int N)
{
    std::string s;
    for (int i = 0; i < N; ++i)
        s += (i % 3 == 0 ? "lorem " : i % 3 == 1 ? "ipsum " : "dolorem ");
    return s;
}

} // namespace

TEST_F(RichPainterFixture, RowsAreMeasuredInTheirFonts)
{
    Load({"plain BIG plain"});
    Select(6, 0, 9, 0);
    Edit->GetCurrentAttributes().SetSize(24);
    const auto rows = Rows(0);
    ASSERT_EQ(rows.size(), 1u);
    const TEasyRichRow& r = Layout(rows[0]);
    // The size change splits the line into the runs "plain ", "BIG" and " plain".
    ASSERT_EQ(r.Runs.size(), 3u);
    const TFont& big = Edit->StyleFont(Source().StyleAt(6, 0));
    EXPECT_EQ(r.Runs[1].Advance, FontManager().TextWidth(big, "BIG"));
    EXPECT_EQ(r.Runs[0].Advance, FontManager().TextWidth(Edit->Font(), "plain "));
    // The row is as tall as its tallest run, and its ascent comes from the 24-point font, so the
    // smaller runs stand lower on the shared baseline.
    EXPECT_EQ(r.Height, std::max(FontManager().FontInfo(big).Metrics[fmHeight], r.Runs[0].Height));
    EXPECT_EQ(r.Ascent, FontManager().FontInfo(big).Metrics[fmAscent]);
    // The caret after the big word is as high as it and stands on the baseline.
    Edit->SetCaretPos({8, 0});
    TSize caret;
    Edit->Painter().GetCaretSize(caret);
    EXPECT_EQ(caret.cy, r.Runs[1].Height);
    Edit->SetCaretPos({2, 0});
    // At column 2, inside "plain ", the baseline offset is the row's ascent less that run's
    // ascent, the gap above the small text.
    EXPECT_EQ(Edit->RichPainter()->BaselineOffset({2, 0}), r.Ascent - r.Runs[0].Ascent);
}

TEST_F(RichPainterFixture, CentredAndRightRowsStartWhereTheRuleSays)
{
    Load({"centre me", "right me"});
    SetAlignment(0, paCenter);
    SetAlignment(1, paRight);
    const TEasyRichRow& c = Layout(Rows(0)[0]);
    // With no indents this is (width - row width) / 2; the tolerance of 1 allows for rounding.
    EXPECT_NEAR(c.Left, (Width() - 0 - c.Width + 0) / 2, 1);
    const TEasyRichRow& r = Layout(Rows(1)[0]);
    EXPECT_EQ(r.Left, Width() - r.Width);
    // Indents take part: (painter width - RightIndent - row width + LeftIndent) / 2.
    Edit->SetCaretPos({0, 0});
    Edit->GetCurrentParagraph().SetLeftIndent(40);
    Edit->SetCaretPos({0, 0});
    Edit->GetCurrentParagraph().SetRightIndent(100);
    const TEasyRichRow& c2 = Layout(Rows(0)[0]);
    // For example, a width of 600 and a row of 80 give (600 - 100 - 80 + 40) / 2 = 230.
    EXPECT_NEAR(c2.Left, (Width() - 100 - c2.Width + 40) / 2, 1);
}

TEST_F(RichPainterFixture, JustifiedRowsFillTheWidthButNotTheLast)
{
    Load({Words(60)});
    SetAlignment(0, paJustify);
    const auto rows = Rows(0);
    ASSERT_GE(rows.size(), 3u);
    // Every row but the last ends exactly at the painter's width once its run advances are added
    // to its start.
    for (size_t i = 0; i + 1 < rows.size(); ++i) {
        const TEasyRichRow& r = Layout(rows[i]);
        int sum = 0;
        for (const TEasyRichRun& run : r.Runs)
            sum += run.Advance;
        EXPECT_EQ(r.Left + sum, Width()) << i;
    }
    const TEasyRichRow& last = Layout(rows.back());
    int sum = 0;
    for (const TEasyRichRun& run : last.Runs)
        sum += run.Advance;
    // The last row keeps its natural width and starts at 0, as in left alignment.
    EXPECT_LT(last.Left + sum, Width());
    EXPECT_EQ(last.Left, 0);
}

TEST_F(RichPainterFixture, RowsBreakAtBlanksAndAnOverWideWordAtTheLastCharacterThatFits)
{
    Load({Words(40), std::string(400, 'm')});
    for (const TEasyWrapRow& r : Rows(0)) {
        // A row may exceed the width by one blank, since the blank it breaks after stays in the
        // row. Any row that is not the last ends just after a blank.
        EXPECT_LE(Layout(r).Width - FontManager().TextWidth(Edit->Font(), " "), Width());
        if (r.EndChar != MaxInt)
            EXPECT_EQ(Source().GetRawText(0)[static_cast<size_t>(r.EndChar - 1)], ' ');
    }
    const auto rows = Rows(1);
    ASSERT_GE(rows.size(), 2u);
    const int mw = FontManager().TextWidth(Edit->Font(), "m");
    // A word of 400 "m" characters has no blank to break at, so the first row takes as many as
    // fit: with a width of 600 and an "m" of 10 pixels, EndChar is 60.
    EXPECT_EQ(rows[0].EndChar, Width() / mw);
}

TEST_F(RichPainterFixture, PictureStandsOnTheBaselineAndSuperscriptIsRaised)
{
    Load({"ab cd"});
    Edit->SetCaretPos({2, 0});
    TBitmap pic(20, 60);
    Edit->InsertGraphic(pic, "pic");
    const TEasyRichRow& r = Layout(Rows(0)[0]);
    ASSERT_EQ(r.Runs.size(), 3u);
    // The 60-pixel picture is taller than the text, so it sets the row's height.
    EXPECT_EQ(r.Height, 60);
    const TEasyRichRun& text = r.Runs[0];
    const TEasyRichRun& p = r.Runs[1];
    ASSERT_NE(p.Object, nullptr);
    // The picture's bottom is the text's bottom: the row's bottom.
    EXPECT_EQ(r.Ascent - p.Ascent + p.Height, r.Height);
    // The text's descent below the baseline ends at the same bottom.
    EXPECT_EQ(r.Ascent + (text.Height - text.Ascent), r.Height);

    Load({"x2 x2"});
    // Column 4 is the second "2", so the row splits into "x2 x" and a superscript "2".
    Select(4, 0, 5, 0);
    Edit->GetCurrentAttributes().SetSubSuperScript(ssSuperscript);
    const TEasyRichRow& s = Layout(Rows(0)[0]);
    ASSERT_EQ(s.Runs.size(), 2u);
    const int offset = FontManager().FontInfo(Edit->Font()).Metrics[fmSuperscriptOffset];
    const int ascent = FontManager().FontInfo(Edit->StyleFont(Source().StyleAt(4, 0))).Metrics[fmAscent];
    // The raised run's ascent is its own font's ascent plus the editor font's superscript offset.
    EXPECT_EQ(s.Runs[1].Ascent, ascent + offset);
    // Drawn higher: its top is above the normal text's top by more than the size difference.
    const int top0 = s.Ascent - s.Runs[0].Ascent, top1 = s.Ascent - s.Runs[1].Ascent;
    // Tops are measured from the row's top; a smaller top value means higher on the screen.
    EXPECT_LT(top1 + ascent, top0 + s.Runs[0].Ascent);
}

TEST_F(RichPainterFixture, ATallerPictureMovesTheLinesBelow)
{
    Load({"a", "next"});
    Edit->SetCaretPos({1, 0});
    TBitmap pic(16, 16);
    TEasyGraphicObject* obj = Edit->InsertGraphic(pic, "pic");
    ASSERT_NE(obj, nullptr);
    const int before = Point({0, 1}).Y;
    const int row0 = Layout(Rows(0)[0]).Height;
    obj->SetHeight(100);
    EXPECT_EQ(Layout(Rows(0)[0]).Height, 100);
    EXPECT_EQ(Point({0, 1}).Y - before, 100 - row0);
}

TEST_F(RichPainterFixture, PointToPosInvertsPosToPoint)
{
    std::string s;
    for (int i = 0; i < 30; ++i)
        s += "w" + std::to_string(i) + (i % 4 == 0 ? "   " : " ");
    Load({s, "", s});
    // Mixed sizes, bold, italic and a picture.
    Select(3, 0, 20, 0);
    Edit->GetCurrentAttributes().SetSize(18);
    Select(25, 0, 60, 0);
    Edit->GetCurrentAttributes().SetStyle({fsBold, fsItalic});
    Edit->SetCaretPos({30, 2});
    TBitmap pic(30, 40);
    Edit->InsertGraphic(pic, "p");
    TEasyWrapList& w = *Edit->WrapList();
    w.RequestRows(2, false);
    for (int y = 0; y < 3; ++y) {
        const int len = static_cast<int>(Source().GetRawText(y).size());
        for (int x = 0; x < len; ++x) {
            // A row's first character is reached from the start of its row.
            TPoint p = Point({x, y});
            // Pointing one pixel right of and below a character's top-left corner must give back
            // the same position; an empty line has no column to test.
            TPoint back;
            Edit->Painter().PointToPos({p.X + 1, p.Y + 1}, {0, 0}, back);
            EXPECT_EQ(back, (TPoint{x, y})) << x << "," << y;
        }
    }
}

TEST_F(RichPainterFixture, PaintShowsColoursBackgroundsAndPictures)
{
    Load({"plain red plain", "", "line"});
    Select(6, 0, 9, 0);
    Edit->GetCurrentAttributes().SetColor(clRed);
    Select(0, 2, 4, 2);
    Edit->GetCurrentAttributes().SetBackColor(clLime);
    Edit->SetCaretPos({0, 1});
    TBitmap pic(24, 24);
    pic.Canvas().Brush().SetColor(clBlue);
    pic.Canvas().FillRect({0, 0, 24, 24});
    Edit->InsertGraphic(pic, "blue");
    Edit->SetCaretPos({0, 0});
    auto bmp = PaintAll();
    int red = 0, blue = 0, lime = 0;
    int redLeft = MaxInt;
    // A pixel counts as red when its red channel is high and the others are low, which also takes
    // in anti-aliased edges. TColor holds red in its low byte.
    for (int y = 0; y < 120; ++y)
        for (int x = 0; x < 300; ++x) {
            const TColor c = bmp->Pixel(x, y);
            const int r = c & 0xFF, g = (c >> 8) & 0xFF, b = (c >> 16) & 0xFF;
            if (r > 150 && g < 90 && b < 90) {
                ++red;
                redLeft = std::min(redLeft, x);
            }
            // Blue and lime are counted by exact value: the 24x24 picture must account for exactly
            // 576 blue pixels.
            blue += c == clBlue;
            lime += c == clLime;
        }
    EXPECT_GT(red, 10);
    EXPECT_EQ(blue, 24 * 24);
    EXPECT_GT(lime, 50);
    // The leftmost red pixel lies no further left than the width of "plain ", so only the selected
    // word took the colour.
    EXPECT_GE(redLeft, FontManager().TextWidth(Edit->Font(), "plain "));
}

// An RTF text without \cf carries the automatic colour (-1): it draws in the editor's text colour.
TEST_F(RichPainterFixture, AutomaticColourDrawsInTheTextColour)
{
    Load({"auto text"});
    Select(0, 0, 4, 0);
    Edit->GetCurrentAttributes().SetColor(-1);
    // Unselecting keeps the selection highlight from covering the text being checked.
    Edit->Unselect();
    ASSERT_EQ(Edit->FontEntry(Source().StyleAt(0, 0))->Color(), -1);
    auto bmp = PaintAll();
    const int right = FontManager().TextWidth(Edit->Font(), "auto");
    int dark = 0;
    // The scan covers the top 30 pixel rows and the width of "auto", counting pixels whose three
    // channels are all below 100.
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < right; ++x) {
            const TColor c = ColorToRGB(bmp->Pixel(x, y));
            dark += (c & 0xFF) < 100 && ((c >> 8) & 0xFF) < 100 && ((c >> 16) & 0xFF) < 100;
        }
    EXPECT_GT(dark, 10);
}

TEST_F(RichPainterFixture, EveryPageHoldsARowEvenATallerOne)
{
    // Each page type is tried in turn; the type is reset to normal at the end of each pass.
    for (TEasyPageType type : {TEasyPageType::ptPageBreaks, TEasyPageType::ptPageLayout}) {
        Load({"before", "x", "after"});
        Edit->SetCaretPos({1, 1});
        TBitmap pic(40, 40);
        TEasyGraphicObject* obj = Edit->InsertGraphic(pic, "tall");
        ASSERT_NE(obj, nullptr);
        // A 3000-pixel row; at most 6 pages overall shows the tall row does not multiply the
        // pages.
        obj->SetHeight(3000);
        Edit->SetPageType(type);
        // Ctrl+End reaches the last line and the window paints it.
        Edit->SetCaretPos({0, 2});
        // The paint lets the pages be laid out through the last line before they are searched.
        PaintAll();
        TEasyPages& pages = *Edit->Pages();
        const int page = pages.FindPage({0, 2}, true);
        ASSERT_GE(page, 0) << static_cast<int>(type);
        EXPECT_LE(pages.Page(page).StartLine, 2);
        EXPECT_LE(pages.Count(), 6) << static_cast<int>(type);
        // The tall row's page holds that row alone.
        const int tall = pages.FindPage({0, 1}, true);
        ASSERT_GE(tall, 0);
        EXPECT_EQ(pages.Page(tall).StartLine, 1);
        Edit->SetPageType(TEasyPageType::ptNormal);
    }
}

TEST_F(RichPainterFixture, AParserBuildsTheFontTableFromItsStyles)
{
    // PENDREL_SOURCE_DIR gives the source root; without the scheme file the test is skipped
    // instead of failed.
    FILE* f = std::fopen((std::string(PENDREL_SOURCE_DIR) + "/resources/Syntax Schemes/CPP.xs").c_str(), "rb");
    if (!f)
        GTEST_SKIP() << "CPP.xs is missing";
    std::string scheme;
    char buf[4096];
    // The file is read in 4096-byte chunks until fread returns 0.
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;)
        scheme.append(buf, n);
    std::fclose(f);
    TEasyEditorParser parser;
    parser.SetRulesText(scheme);
    Load({"int main() { return 0; } // note"});
    Edit->SetParser(&parser);
    ASSERT_GT(parser.GetTokenCount(), 1);
    // The font table has one entry per token style, capped at MaxFormatEntries.
    ASSERT_EQ(Source().Fonts().Count(), std::min(parser.GetTokenCount(), MaxFormatEntries));
    for (int i = 0; i < Source().Fonts().Count(); ++i) {
        TColor color = -1;
        TFontStyles style;
        parser.GetTokenStyle(i, color, style);
        const TEasyEditorAttributes& e = *Source().Fonts().Items(i);
        // A token colour of -1 means none, so the entry takes the editor font's colour. The style
        // comes from the parser and the name from the editor font.
        EXPECT_EQ(e.Color(), color == -1 ? Edit->Font().Color() : color) << i;
        EXPECT_EQ(e.Style(), style) << i;
        EXPECT_EQ(e.Name(), Edit->Font().Name()) << i;
    }
    // The rows are laid out and painted with the token formats.
    PaintAll();
    EXPECT_FALSE(Rows(0).empty());
    // Detaching the parser before the local object is destroyed leaves the editor no pointer to
    // it.
    Edit->SetParser(nullptr);
}

TEST_F(RichPainterFixture, PageDownMovesByTheRowsThatFitInPixels)
{
    std::vector<std::string> lines;
    for (int i = 0; i < 200; ++i)
        lines.push_back("line " + std::to_string(i));
    Load(lines);
    // Every row three times the editor's line height: a page holds a third of the rows the
    // plain line height would give.
    Edit->SelectAll();
    // With every line at size 30, each row is much taller than the editor's plain line height, as
    // the next assertion checks.
    Edit->GetCurrentAttributes().SetSize(30);
    Edit->SetCaretPos({0, 0});
    const int rowH = Edit->Painter().GetRowHeightAt(-1, 0);
    ASSERT_GT(rowH, 2 * Edit->PainterLineHeight());
    // The number of whole rows that fit below the top offset: a height of 480 with rows of 40
    // gives 12.
    const int fit = (Edit->ClientHeight() - Edit->TopOffset()) / rowH;
    Host.KeyDown(vk::VK_NEXT, {});
    // Page Down makes the last row that fitted the new top row: 11 when 12 fit.
    EXPECT_EQ(Edit->TopRow(), fit - 1);
    // The caret stays on screen, a page further down.
    EXPECT_GE(Edit->GetCaretPos().Y, fit - 1);
    // The caret lands on the new page, below row fit - 1 and above 2 * fit.
    EXPECT_LT(Edit->GetCaretPos().Y, 2 * fit);
    Host.KeyDown(vk::VK_PRIOR, {});
    EXPECT_EQ(Edit->TopRow(), 0);
    EXPECT_EQ(Edit->GetCaretPos().Y, 0);
}

TEST_F(RichPainterFixture, LineNumbersStandBesideTallRows)
{
    Load({"small", "BIG", "small"});
    Select(0, 1, 3, 1);
    Edit->GetCurrentAttributes().SetSize(40);
    Edit->Unselect();
    Edit->LineNumbers()->SetVisible(true);
    Edit->UpdateLineNumberWidth();
    const int h0 = Edit->Painter().GetRowHeightAt(-1, 0), h1 = Edit->Painter().GetRowHeightAt(-1, 1);
    ASSERT_GT(h1, 2 * h0);
    auto bmp = PaintAll();
    // Ink in the number column: the third number starts below the tall second row.
    const int numberRight = Edit->GutterWidth();
    // A pixel row has ink when a pixel in the number column differs from the line number
    // background, the gutter background and the editor colour.
    std::vector<int> inkRows;
    for (int y = 0; y < Host.ClientRect().Height(); ++y) {
        bool ink = false;
        for (int x = 0; x < numberRight && !ink; ++x)
            ink = bmp->Pixel(x, y) != ColorToRGB(Edit->LineNumbers()->BackColor()) &&
                  bmp->Pixel(x, y) != ColorToRGB(Edit->Gutter()->BackColor()) &&
                  bmp->Pixel(x, y) != ColorToRGB(Edit->Color());
        if (ink)
            inkRows.push_back(y);
    }
    ASSERT_FALSE(inkRows.empty());
    // The last inked row is the third number's, which lies below the first two rows and within the
    // third.
    EXPECT_GE(inkRows.back(), h0 + h1);
    EXPECT_LT(inkRows.back(), h0 + h1 + h0);
}

TEST_F(RichPainterFixture, MisspeltWordsAreFlaggedAndUnderlined)
{
    Load({"the teh cat"});
    // "teh" bold in its middle: still one word.
    Select(5, 0, 6, 0);
    Edit->GetCurrentAttributes().SetStyle({fsBold});
    Edit->Unselect();
    // The callback marks only "teh" as wrong.
    Source().OnWordSpell = [](TObject*, const std::string& S, bool& Correct) { Correct = S != "teh"; };
    Source().SetOptions(Source().Options() + TEasySourceOptions{TEasySourceOption::srLiveSpell});
    // All lines are laid out again so the live-spell option takes effect.
    Edit->RelayoutLines(0, MaxInt, true);
    const auto rows = Rows(0);
    ASSERT_EQ(rows.size(), 1u);
    const TEasyRichRow& r = Layout(rows[0]);
    std::string bad, good;
    const std::string text = "the teh cat";
    // Run texts are joined into two strings; the blanks on either side of "teh" fall into separate
    // runs, giving "the  cat" with two blanks.
    for (const TEasyRichRun& run : r.Runs)
        (run.Misspelt ? bad : good) += text.substr(static_cast<size_t>(run.Start), static_cast<size_t>(run.End - run.Start));
    EXPECT_EQ(bad, "teh");
    EXPECT_EQ(good, "the  cat");
    // The wavy line in the live-spell colour lies under "teh" only.
    Edit->Colors()->SetLiveSpellColor(clRed);
    auto bmp = PaintAll();
    // Columns 4 and 7 bound "teh" on screen; any red pixel outside them counts against the test.
    const int tehLeft = Point({4, 0}).X, tehRight = Point({7, 0}).X;
    int inside = 0, outside = 0;
    for (int y = 0; y < r.Height + 2; ++y)
        for (int x = 0; x < 200; ++x)
            if (bmp->Pixel(x, y) == ColorToRGB(clRed))
                ++(x >= tehLeft && x < tehRight ? inside : outside);
    EXPECT_GT(inside, 5);
    EXPECT_EQ(outside, 0);
}

// With kept tabs a tab reaches the next stop (8 average characters of the editor's font, counted from the
// left indent); positions are display columns, and the tab shows no glyph.
TEST_F(RichPainterFixture, KeptTabsReachTheNextTabStop)
{
    // Tabs are kept in the text, with a stop every 8 average characters.
    Source().SetOptions(Source().Options() + TEasySourceOptions{TEasySourceOption::srUseTab});
    Source().SetTabStops("8");
    Load({"a\tbc\td", "\tx", std::string(60, '\t') + "end"});
    const int unit = FontManager().FontInfo(Edit->Font()).Metrics[fmAveCharWidth];
    ASSERT_GT(unit, 0);
    const auto rows = Rows(0);
    ASSERT_EQ(rows.size(), 1u);
    const TEasyRichRow& r = Layout(rows[0]);
    std::vector<std::string> runs;
    for (const TEasyRichRun& run : r.Runs)
        runs.push_back(std::string("a\tbc\td").substr(static_cast<size_t>(run.Start), static_cast<size_t>(run.End - run.Start)));
    // Each tab forms its own run between its neighbours.
    EXPECT_EQ(runs, (std::vector<std::string>{"a", "\t", "bc", "\t", "d"}));
    const int left = Point({0, 0}).X;
    struct TCase {
        TPoint Pos;  // display column
        int Stop;    // tab stop in average characters
    };
    for (const TCase& c : {TCase{{8, 0}, 8}, TCase{{16, 0}, 16}, TCase{{8, 1}, 8}})
        EXPECT_EQ(Point(c.Pos).X - left, c.Stop * unit) << c.Pos.X << "," << c.Pos.Y;
    // A click maps back to display columns: the tab's near half to its start, the far half past it.
    TPoint pos;
    const int aRight = Point({1, 0}).X;
    // One pixel right of "a" lies in the tab's near half, so the position is column 1, the tab's
    // start.
    Edit->Painter().PointToPos({aRight + 1, 1}, {0, 0}, pos);
    EXPECT_EQ(pos, (TPoint{1, 0}));
    // One pixel short of the stop lies in the far half, so the position is past the tab, at column
    // 8.
    Edit->Painter().PointToPos({left + 8 * unit - 1, 1}, {0, 0}, pos);
    EXPECT_EQ(pos, (TPoint{8, 0}));
    Edit->Painter().PointToPos({left + 8 * unit + 1, 1}, {0, 0}, pos);
    EXPECT_EQ(pos, (TPoint{8, 0}));
    // The tab paints only its background: no ink between "a" and "b".
    auto bmp = PaintAll();
    // The scan runs from just right of "a" to just before the stop and counts pixels that differ
    // from the editor's background.
    int ink = 0;
    for (int y = 0; y < r.Height; ++y)
        for (int x = aRight + 1; x < left + 8 * unit - 1; ++x)
            ink += bmp->Pixel(x, y) != ColorToRGB(Edit->Color());
    EXPECT_EQ(ink, 0);
    // Sixty tabs wrap into rows that each fit the width, every row a whole number of stops.
    const auto wide = Rows(2);
    // Sixty tabs cannot fit one row, so the line wraps into several rows.
    ASSERT_GT(wide.size(), 1u);
    for (const TEasyWrapRow& w : wide) {
        const TEasyRichRow& l = Layout(w);
        EXPECT_LE(l.Width, Width());
        // Each row but the last is a whole number of tab stops wide.
        if (w.EndChar != MaxInt) {
            EXPECT_EQ(l.Width % (8 * unit), 0);
        }
    }
}
