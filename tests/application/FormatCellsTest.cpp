// The Format cells dialog on a book: reading the selection, the change mask, writing styles and the border page.
#include <gtest/gtest.h>

#include <QApplication>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QTabWidget>
#include <QImage>
#include <QKeyEvent>
#include <QPushButton>
#include <QRadioButton>

#include "../spreadsheet/SSBookFixture.h"
#include "application/dialogs/sxSSStyleDesigner.h"
#include "platform/ScriptedDialogs.h"
#include "spreadsheet/data/sxSSUtils.h"

using namespace pendrel;
using namespace pendrel::test;

namespace {

using LS = TsxSSEdgeLineStyle;

// Fixture for the Format cells tests. Each test gets its own book and scripted dialogs.
// `FormatCells` on the sheet builds a `TsxSSStyleDesigner` through the factory swapped in by
// `SetUp`. Members are destroyed in reverse order, so the held cell objects in `Objects` go before
// the book `B` they were taken from.
class FormatDialog : public ::testing::Test {
protected:
    // The factory is swapped before any test body runs, so every `FormatCells` call in the test
    // opens the designer under test. The previous factory is kept in `Old` for `TearDown`.
    void SetUp() override
    {
        // The lambda's return type is the base dialog pointer, which is what the factory slot
        // expects, even though it always builds the designer.
        Old = SetDefaultFormatDialogClass([]() -> std::unique_ptr<TsxSSFormatDialog> {
            return std::make_unique<TsxSSStyleDesigner>();
        });
    }
    // Putting the saved factory back keeps later tests from inheriting this fixture's designer.
    void TearDown() override { SetDefaultFormatDialogClass(std::move(Old)); }

    // Only meaningful while a modal is being shown, that is, inside the `WhileAsked` callback,
    // when the scripted dialogs hold the live form.
    TsxSSStyleDesigner& Live() { return *dynamic_cast<TsxSSStyleDesigner*>(Scope->LiveForm()); }
    // Opens Format cells on the range through the sheet, runs Fn on the live dialog and answers Result.
    void Format(const TRect& R, std::function<void(TsxSSStyleDesigner&)> Fn, int Result = mrOk)
    {
        // The scripted answer has to be registered before `FormatCells` opens the dialog. `Fn`
        // runs against the shown dialog, and then `ShowModal` returns `Result`, so `mrCancel`
        // tests check the dialog without anything being written.
        Scope->AnswerShowModal(Result).WhileAsked([this, Fn] { Fn(Live()); });
        B.Sheet().FormatCells(R);
    }
    // The cell object is kept in `Objects` so the returned reference stays valid after the call.
    // Every call adds one more entry until a test clears the list.
    TsxSSCellStyle& Style(const std::string& Cell)
    {
        Objects.push_back(B.Obj(Cell));
        return Objects.back()->CellStyle();
    }
    // Reads the stored edge record of one border index, so tests compare what was written rather
    // than what is drawn.
    TsxSSEdgeRec Edge(const std::string& Cell, int Index) { return Style(Cell).Borders().Edge(Index).Stored(); }
    // Tests compare this count before and after a command to see whether exactly one undo step, or
    // none, was recorded.
    int UndoSteps() { return B.Book.History().UndoList().Count(); }
    // Chooses a line style in the grid by its cell.
    static void ChooseLine(TsxSSStyleDesigner& D, int Col, int Row) { D.LineStyleGrid().Select(Col, Row); }

    // Initialised before the book, so the scripted dialogs are in place for everything the fixture
    // builds.
    TScriptedDialogsScope Scope = TScriptedDialogs::Install();
    BookFixture B;
    // Holds the factory that was active before `SetUp`, until `TearDown` restores it.
    TsxSSFormatDialogClass Old;
    std::vector<std::unique_ptr<TsxSSCellObject>> Objects;
};

} // namespace

// `{0, 0, 1, 1}` is A1:B2. Pressing OK without touching anything must leave a zero change mask, no
// new undo step, and every existing style as it was.
TEST_F(FormatDialog, OkUntouchedWritesNothingAndLeavesNoUndoStep)
{
    B.Set("A1", "12");
    // B2 carries a gray pattern that a write of unchanged settings would overwrite.
    Style("B2").Brush().SetBrush(TsxSSFillStyle::fsGray25, 10, 12);
    Objects.clear();
    const int steps = UndoSteps();
    // Starts at 1 rather than 0, so the check after the dialog proves the callback really read a
    // mask of 0.
    uint16_t mask = 1;
    Format({0, 0, 1, 1}, [&](TsxSSStyleDesigner& D) {
        mask = D.ChangeMask();
        EXPECT_EQ(D.windowTitle().toStdString(), "Format cells");
        EXPECT_EQ(D.PageControl->count(), 4);
    });
    EXPECT_EQ(mask, 0);
    EXPECT_EQ(UndoSteps(), steps);
    EXPECT_EQ(Style("B2").Brush().Style(), TsxSSFillStyle::fsGray25);
    EXPECT_EQ(Style("A1").StoredFormat(), 0);
}

// `{0, 0, 1, 0}` is A1:B1. With only the pattern changed, the write must touch the background and
// nothing else in either cell.
TEST_F(FormatDialog, PatternAloneKeepsOtherSettingsOfEveryCell)
{
    Style("B1").Font().SetStyle(sxfsBold);
    Style("B1").SetStoredFormat(2);
    Style("B1").SetHorzTextAlign(TsxHorzTextAlign::haRIGHT);
    Objects.clear();
    const int steps = UndoSteps();
    Format({0, 0, 1, 0}, [](TsxSSStyleDesigner& D) {
        D.PatColor().SetSelectedColor(10);  // as a click in the colour panel does
        // Only bit 13 is set in the mask, so B1's bold font, format 2 and right alignment must
        // come through unchanged.
        EXPECT_EQ(D.ChangeMask(), 1u << 13);
    });
    EXPECT_EQ(UndoSteps(), steps + 1);
    for (const char* cell : {"A1", "B1"})
        EXPECT_EQ(Style(cell).Brush().BackgroundColor(), 10) << cell;
    EXPECT_EQ(Style("B1").Font().Style(), sxfsBold);
    EXPECT_EQ(Style("B1").StoredFormat(), 2);
    EXPECT_EQ(Style("B1").HorzTextAlign(), TsxHorzTextAlign::haRIGHT);
    EXPECT_EQ(Style("A1").StoredFormat(), 0);
}

// Each radio button maps to a stored format: General to 0, Text to 49, Number to 1. Each case
// first resets A1 to 165, so the write is visible.
TEST_F(FormatDialog, StyleTypesSetTheirFormats)
{
    struct Case {
        const char* Button;
        int Format;
    };
    for (const Case& c : {Case{"General", 0}, Case{"Text", 49}, Case{"Number", 1}}) {
        Style("A1").SetStoredFormat(165);
        Objects.clear();
        Format({0, 0, 0, 0}, [&](TsxSSStyleDesigner& D) {
            const std::string name = c.Button;
            QRadioButton* b = name == "General" ? D.rbGeneral : name == "Text" ? D.rbText : D.rbNumber;
            b->click();
            // The format list is shown only for Number. The other two types choose their format
            // without it.
            EXPECT_EQ(D.ChosenFormat(), c.Format) << c.Button;
            EXPECT_EQ(D.StyleList().List().Visible(), name == "Number") << c.Button;
        });
        EXPECT_EQ(Style("A1").StoredFormat(), c.Format) << c.Button;
    }
}

// The dialog must open with the radio button for the class of the stored format already checked,
// and without marking any change.
TEST_F(FormatDialog, OpensOnTheClassOfTheFormat)
{
    int unclassified = -1;
    // Looks for the first valid index in 1..199 that is not 49 and belongs to no currency,
    // date/time or number class. Such an index is expected to open as Text. If none exists, that
    // case is left out.
    for (int f = 1; f < 200 && unclassified < 0; ++f)
        if (IsValidFormatIndex(f) && f != 49 && !IsCurrencyFormatIndex(f) && !IsDateTimeFormatIndex(f) &&
            !IsNumberFormatIndex(f))
            unclassified = f;
    struct Case {
        int Format;
        const char* Button;
        int Item;
    };
    std::vector<Case> cases = {{164, "Date/Time", 1}, {49, "Text", -1}, {7, "Currency", 2}, {10, "Number", 5},
                               {0, "General", -1}};
    if (unclassified > 0)
        cases.push_back({unclassified, "Text", -1});
    for (const Case& c : cases) {
        Style("A1").SetStoredFormat(c.Format);
        Objects.clear();
        Format(
            {0, 0, 0, 0},
            [&](TsxSSStyleDesigner& D) {
                QRadioButton* checked = nullptr;
                for (QRadioButton* b : {D.rbGeneral, D.rbNumber, D.rbCurrency, D.rbDateTime, D.rbText})
                    if (b->isChecked())
                        checked = b;
                ASSERT_NE(checked, nullptr);
                // Accelerator ampersands are stripped, so "&Text" compares equal to "Text".
                EXPECT_EQ(checked->text().remove('&').toStdString(), c.Button) << c.Format;
                if (c.Item >= 0) {
                    EXPECT_EQ(D.StyleList().List().ItemIndex(), c.Item) << c.Format;
                    if (c.Format == 164)
                        EXPECT_EQ(D.StyleList().Entries()[1].FormatText, "dd/mm/yy");
                }
                // Only reading the selection into the controls must leave the mask at 0. The
                // dialog is cancelled in any case.
                EXPECT_EQ(D.ChangeMask(), 0) << c.Format;
            },
            mrCancel);
    }
}

// Clicking word wrap must repaint the font sample at once. The sample is grabbed before and after
// the click, and the two images must differ.
TEST_F(FormatDialog, FontSampleFollowsWordWrapAtOnce)
{
    Format(
        {0, 0, 0, 0},
        [](TsxSSStyleDesigner& D) {
            D.PageControl->setCurrentWidget(D.tbsAlign);
            D.show();
            QCoreApplication::processEvents();
            const QImage before = D.ppFontPaint->grab().toImage();
            D.chxWordWrap->click();
            QCoreApplication::processEvents();
            const QImage after = D.ppFontPaint->grab().toImage();
            EXPECT_NE(before, after);
            // Bit 2 alone marks the word-wrap change. The cancel then leaves A1 without word
            // break.
            EXPECT_EQ(D.ChangeMask(), 1u << 2);
            D.hide();
        },
        mrCancel);
    EXPECT_FALSE(Style("A1").WordBreak());
}

// Here the dialog is built directly and run through `Execute`. A pattern colour is chosen and then
// Escape is sent, so `Execute` must return false and A1 must keep its automatic fill.
TEST_F(FormatDialog, EscapeCancels)
{
    TsxSSStyleDesigner dialog;
    Scope->AnswerShowModal(mrCancel).WhileAsked([&] {
        dialog.PatColor().SetSelectedColor(12);
        QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(&dialog, &esc);
        EXPECT_EQ(dialog.ModalResult(), mrCancel);
    });
    EXPECT_FALSE(dialog.Execute({0, 0, 0, 0}, B.Sheet()));
    EXPECT_EQ(Style("A1").Brush().BackgroundColor(), sxColorAutoFill);
}

// `{1, 1, 1, 1}` is B2 alone. The diagram has one row and one column, with the horizontal lines at
// y 20 and 104 and the vertical lines at x 20 and 130. The middle and inner buttons stay disabled
// because there are no inner lines.
TEST_F(FormatDialog, BorderDiagramOfOneCellAndOutline)
{
    Format({1, 1, 1, 1}, [](TsxSSStyleDesigner& D) {
        EXPECT_EQ(D.DiagramRows(), 1);
        EXPECT_EQ(D.DiagramCols(), 1);
        EXPECT_EQ(D.HRect(0).Top, 20);
        EXPECT_EQ(D.HRect(1).Top, 104);
        EXPECT_EQ(D.VRect(0).Left, 20);
        EXPECT_EQ(D.VRect(1).Left, 130);
        EXPECT_FALSE(D.btnVMiddle->isEnabled());
        EXPECT_FALSE(D.btnMiddle->isEnabled());
        EXPECT_FALSE(D.btnInner->isEnabled());
        ChooseLine(D, 0, 6);  // lsThin
        D.btnOuter->click();
    });
    // Outline writes all four edges of B2 as thin. The diagonal neighbour C3 keeps its default
    // left and top.
    for (int e : {eLeft, eTop, eRight, eBottom})
        EXPECT_EQ(Edge("B2", e).Style, LS::lsThin) << e;
    EXPECT_EQ(Edge("C3", eLeft).Style, LS::lsDefault);
    EXPECT_EQ(Edge("C3", eTop).Style, LS::lsDefault);
}

// With two by two cells the inner lines sit halfway between the outer ones: (20 + 104) / 2 = 62
// and (20 + 130) / 2 = 75.
TEST_F(FormatDialog, TwoByTwoDiagramLines)
{
    Format(
        {0, 0, 1, 1},
        [](TsxSSStyleDesigner& D) {
            EXPECT_EQ(D.HRect(1).Top, 62);
            EXPECT_EQ(D.HRect(2).Top, 104);
            EXPECT_EQ(D.VRect(1).Left, 75);
            EXPECT_EQ(D.VRect(2).Left, 130);
            EXPECT_TRUE(D.btnInner->isEnabled());
        },
        mrCancel);
}

// 300 rows are still shown as a 2 x 2 diagram, but Inside must reach every inner edge of the
// range, down to C300.
TEST_F(FormatDialog, InsideWritesEveryInnerEdgeOfATallSelection)
{
    // Three columns by 300 rows, shown as a 2 x 2 diagram.
    Format({0, 0, 2, 299}, [](TsxSSStyleDesigner& D) {
        EXPECT_EQ(D.DiagramRows(), 2);
        EXPECT_EQ(D.DiagramCols(), 2);
        ChooseLine(D, 1, 4);  // lsMedium
        D.btnInner->click();
    });
    EXPECT_EQ(Edge("B5", eLeft).Style, LS::lsMedium);
    EXPECT_EQ(Edge("C300", eLeft).Style, LS::lsMedium);
    EXPECT_EQ(Edge("A2", eTop).Style, LS::lsMedium);
    EXPECT_EQ(Edge("C300", eTop).Style, LS::lsMedium);
    // The outer edges stay at default: A1's left and top, D5's left just right of the range, and
    // A301's top just below it.
    EXPECT_EQ(Edge("A1", eLeft).Style, LS::lsDefault);
    EXPECT_EQ(Edge("A1", eTop).Style, LS::lsDefault);
    EXPECT_EQ(Edge("D5", eLeft).Style, LS::lsDefault);
    EXPECT_EQ(Edge("A301", eTop).Style, LS::lsDefault);
}

// The clicks are at x 60 on the top line, which is at y 20. A click 2 pixels off it still hits it,
// and each hit toggles between the chosen line and none.
TEST_F(FormatDialog, ClicksToggleLines)
{
    Format(
        {0, 0, 0, 0},
        [](TsxSSStyleDesigner& D) {
            // With the grid's first cell ("None") a click gives the grid-coloured default line.
            D.ppPaintBordersMouseDown(60, 20);
            EXPECT_EQ(D.H(0), (TsxSSDiagramEdge{LS::lsDefault, 56}));
            ChooseLine(D, 0, 6);
            D.BorderColor().SetSelectedColor(2);
            const uint16_t C = D.BorderColor().SelectedColor();
            D.ppPaintBordersMouseDown(60, 20);
            EXPECT_EQ(D.H(0), (TsxSSDiagramEdge{LS::lsThin, C}));
            D.ppPaintBordersMouseDown(60, 22);
            EXPECT_EQ(D.H(0), (TsxSSDiagramEdge{LS::lsNone, C}));
            D.ppPaintBordersMouseDown(60, 18);
            EXPECT_EQ(D.H(0), (TsxSSDiagramEdge{LS::lsThin, C}));
            // Only the top line has changed so far, which gives mask bit 7. The corner click adds
            // bit 10 for the left line.
            EXPECT_EQ(D.ChangeMask(), 1u << 7);
            // Near the corner one click toggles the top and the left line.
            D.ppPaintBordersMouseDown(21, 21);
            EXPECT_EQ(D.ChangeMask(), (1u << 7) | (1u << 10));
        },
        mrCancel);
}

// A1 starts with thick left and top edges. None must write `lsNone` with colour 56 to all four
// edges, including the two that had no stored line.
TEST_F(FormatDialog, NoneWritesNoLineToEveryEdge)
{
    Style("A1").Borders().Edge(eLeft).SetEdge(LS::lsThick, 3);
    Style("A1").Borders().Edge(eTop).SetEdge(LS::lsThick, 3);
    Objects.clear();
    Format({0, 0, 0, 0}, [](TsxSSStyleDesigner& D) {
        // A stored lsNone or style reads as the default line; a thick one as it is.
        EXPECT_EQ(D.H(0).Style, LS::lsThick);
        D.btnNone->click();
        for (int i = 0; i < 2; ++i) {
            EXPECT_EQ(D.H(i), (TsxSSDiagramEdge{LS::lsNone, 56}));
            EXPECT_EQ(D.V(i), (TsxSSDiagramEdge{LS::lsNone, 56}));
        }
    });
    for (int e : {eLeft, eTop, eRight, eBottom}) {
        EXPECT_EQ(Edge("A1", e).Style, LS::lsNone) << e;
        EXPECT_EQ(Edge("A1", e).Color, 56) << e;
    }
}

// Choosing a line style or colour without applying it to a line leaves the mask at 0. OK then
// records no undo step and writes no edge.
TEST_F(FormatDialog, LineStyleOrColourAloneWritesNothing)
{
    const int steps = UndoSteps();
    Format({0, 0, 1, 1}, [](TsxSSStyleDesigner& D) {
        ChooseLine(D, 1, 5);
        D.BorderColor().SetSelectedColor(5);
        EXPECT_EQ(D.ChosenLineStyle(), LS::lsThick);
        EXPECT_EQ(D.ChangeMask(), 0);
    });
    EXPECT_EQ(UndoSteps(), steps);
    EXPECT_EQ(Edge("A1", eLeft).Style, LS::lsDefault);
}

// `{1, 1, 2, 2}` is B2:C3. The outline also sets the facing edge of the neighbour: C2's right and
// D3's left, and B4's top under B3. The diagonal cell D4 and the inner edge C3 left stay at
// default.
TEST_F(FormatDialog, OutlineLeavesTheCornerCellAlone)
{
    Format({1, 1, 2, 2}, [](TsxSSStyleDesigner& D) {
        ChooseLine(D, 1, 5);  // lsThick
        D.btnOuter->click();
    });
    EXPECT_EQ(Edge("C2", eRight).Style, LS::lsThick);
    EXPECT_EQ(Edge("D3", eLeft).Style, LS::lsThick);
    EXPECT_EQ(Edge("B4", eTop).Style, LS::lsThick);
    EXPECT_EQ(Edge("D4", eLeft).Style, LS::lsDefault);
    EXPECT_EQ(Edge("D4", eTop).Style, LS::lsDefault);
    EXPECT_EQ(Edge("B3", eLeft).Style, LS::lsThick);
    EXPECT_EQ(Edge("C3", eLeft).Style, LS::lsDefault);
}

// A pattern, a number format and an outline given in one dialog are recorded as a single undo
// step. Undoing that step takes all three back and leaves B2's value "5" in place.
TEST_F(FormatDialog, OneUndoStepTakesTheWholeCommandBack)
{
    B.Set("B2", "5");
    const int steps = UndoSteps();
    Format({1, 1, 2, 2}, [](TsxSSStyleDesigner& D) {
        D.PatColor().SetSelectedColor(10);
        D.rbNumber->click();
        ChooseLine(D, 1, 5);
        D.btnOuter->click();
    });
    EXPECT_EQ(UndoSteps(), steps + 1);
    EXPECT_EQ(Style("C3").Brush().BackgroundColor(), 10);
    EXPECT_EQ(Edge("D3", eLeft).Style, LS::lsThick);
    Objects.clear();
    B.Book.History().Undo(1);
    EXPECT_EQ(Style("C3").Brush().BackgroundColor(), sxColorAutoFill);
    EXPECT_EQ(Style("B2").StoredFormat(), 0);
    EXPECT_EQ(Edge("D3", eLeft).Style, LS::lsDefault);
    EXPECT_EQ(Edge("B2", eTop).Style, LS::lsDefault);
    EXPECT_EQ(B.Text("B2"), "5");
}

// `{254, 65534, 255, 65535}` is the last two columns and rows. With no cell beyond them, the right
// and bottom lines must be written onto the range's own right and bottom edges.
TEST_F(FormatDialog, OutlineAtTheSheetEdgeUsesTheSelectionsOwnEdges)
{
    // IU65535:IV65536: the right and bottom lines have no column or row beyond them.
    Format({254, 65534, 255, 65535}, [](TsxSSStyleDesigner& D) {
        ChooseLine(D, 1, 5);
        D.btnOuter->click();
    });
    for (const char* cell : {"IV65535", "IV65536"})
        EXPECT_EQ(Edge(cell, eRight).Style, LS::lsThick) << cell;
    for (const char* cell : {"IU65536", "IV65536"})
        EXPECT_EQ(Edge(cell, eBottom).Style, LS::lsThick) << cell;
    EXPECT_EQ(Edge("IU65535", eLeft).Style, LS::lsThick);
    EXPECT_EQ(Edge("IU65535", eTop).Style, LS::lsThick);
}

TEST_F(FormatDialog, SheetEdgeLinesSurviveSavingAndReading)
{
    Format({254, 65534, 255, 65535}, [](TsxSSStyleDesigner& D) {
        ChooseLine(D, 1, 5);
        D.btnOuter->click();
    });
    // `mkdtemp` replaces the X's to make a unique directory, which is removed at the end of the
    // test.
    char tmpl[] = "/tmp/pendrel-fmt-XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    const std::string dir = tmpl, file = dir + "/edge.xls";
    B.Book.SaveToFile(file);
    {
        THeadlessHost host(800, 600);
        TsxSpreadSheetBook again(host);
        again.LoadFromFile(file);
        auto corner = again.Pages(0).GetCellObject(255, 65535);
        EXPECT_EQ(corner->CellStyle().Borders().Right().Style(), LS::lsThick);
        EXPECT_EQ(corner->CellStyle().Borders().Bottom().Style(), LS::lsThick);
        auto left = again.Pages(0).GetCellObject(254, 65535);
        EXPECT_EQ(left->CellStyle().Borders().Bottom().Style(), LS::lsThick);
    }
    // The outside reader sees the same lines (left, right, top, bottom line styles; 5 is thick).
    std::string out;
    // The shell command exits nonzero when either python3 or its xlrd module is absent, and then
    // the outside check is skipped.
    if (std::system("/usr/bin/python3 -c 'import xlrd' 2>/dev/null") != 0) {
        std::cout << "python3-xlrd is missing (./test.sh installs it): the outside check is skipped\n";
    } else {
        // Only the three cells: a whole-sheet dump of a book reaching row 65536 takes long.
        const std::string cmd =
            "/usr/bin/python3 -c 'import sys, xlrd\n"
            "b = xlrd.open_workbook(sys.argv[1], formatting_info=True)\n"
            "s = b.sheet_by_index(0)\n"
            "for r, c in ((65535, 255), (65534, 255), (65535, 254)):\n"
            "    x = b.xf_list[s.cell_xf_index(r, c)].border\n"
            "    print(\"cell %d %d | border %d %d %d %d\" % (r, c, x.left_line_style, x.right_line_style, "
            "x.top_line_style, x.bottom_line_style))' " +
            file + " 2>&1";
        // xlrd counts rows and columns from 0, so row 65535, column 255 is IV65536. Each cell
        // prints one line of the form "cell r c | border left right top bottom".
        FILE* p = popen(cmd.c_str(), "r");
        ASSERT_NE(p, nullptr);
        char buf[4096];
        size_t n;
        // Reads the pipe until end of file. `pclose` then gives the script's exit status, which
        // must be 0.
        while ((n = fread(buf, 1, sizeof buf, p)) > 0)
            out.append(buf, n);
        EXPECT_EQ(pclose(p), 0) << out;
        auto borders = [&](const std::string& Cell) {
            const size_t at = out.find("cell " + Cell + " ");
            if (at == std::string::npos)
                return std::string("missing");
            const size_t b = out.find("| border ", at);
            // 9 is the length of "| border ". The substring runs from there to the end of that
            // cell's line.
            return out.substr(b + 9, out.find('\n', b) - b - 9);
        };
        // The corner IV65536 has thick right and bottom lines (5), IV65535 has thick right and
        // top, and IU65536 has thick left and bottom.
        EXPECT_EQ(borders("65535 255"), "0 5 0 5") << out;
        EXPECT_EQ(borders("65534 255"), "0 5 5 0") << out;
        EXPECT_EQ(borders("65535 254"), "5 0 0 5") << out;
    }
    std::filesystem::remove_all(dir);
}

// Checks the fixed parts of a freshly built dialog: its title, the four tab captions, the combo
// sizes, a default pattern colour of 64, and OK as the default button.
TEST_F(FormatDialog, CaptionsAndControls)
{
    TsxSSStyleDesigner d;
    EXPECT_EQ(d.windowTitle().toStdString(), "Format cells");
    const char* tabs[] = {"Cell style", "&Alignment", "&Border", "&Patterns"};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(d.PageControl->tabText(i).toStdString(), tabs[i]);
    EXPECT_EQ(d.lbOuter->text().toStdString(), "&Outline");
    EXPECT_EQ(d.cbxHorzAlign->count(), 6);
    EXPECT_EQ(d.cbxVertAlign->count(), 4);
    EXPECT_EQ(d.PatColor().SelectedColor(), 64);
    EXPECT_TRUE(d.btnOk->isDefault());
    EXPECT_NE(std::string(StyleDescriptions[4]).find("cell.  The cell"), std::string::npos);
}

// A1 gets a gray pattern so the patterns page shows a shaded cell. Each of the four pages must
// grab at 392 by 343 pixels, and the first page is also saved as format_cells.png.
TEST_F(FormatDialog, ScreenshotShowsTheFourPages)
{
    // The dialog as the user sees it, on its patterns page over a shaded cell, saved for review.
    Style("A1").Brush().SetBrush(TsxSSFillStyle::fsGray25, 41, 12);
    Objects.clear();
    const std::string dir = std::string(PENDREL_BINARY_DIR) + "/screenshots";
    std::filesystem::create_directories(dir);
    Format(
        {0, 0, 1, 1},
        [&](TsxSSStyleDesigner& D) {
            D.show();
            QCoreApplication::processEvents();
            const char* names[] = {"cellstyle", "align", "border", "patterns"};
            for (int i = 0; i < 4; ++i) {
                D.PageControl->setCurrentIndex(i);
                QCoreApplication::processEvents();
                const QImage shot = D.grab().toImage();
                EXPECT_EQ(shot.width(), 392);
                EXPECT_EQ(shot.height(), 343);
                shot.save(QString::fromStdString(dir + "/format_cells_" + names[i] + ".png"));
                if (i == 0)
                    shot.save(QString::fromStdString(dir + "/format_cells.png"));
            }
            D.hide();
        },
        mrCancel);
}
