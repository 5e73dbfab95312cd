// The workbook document window: opening and saving workbooks, the cell bar and the workbook commands.
#include "AppFixture.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

#include <cstdio>

#include "application/UBarItems.h"
#include "application/UXLSEditorForm.h"
#include "application/dialogs/EasyColorBox.h"
#include "application/dialogs/UCellsModify.h"
#include "spreadsheet/control/sxSSCellObject.h"
#include "spreadsheet/control/sxSpreadSheetBook.h"

namespace pendrel::apptest {
namespace {

// The two-sheet fixture workbook. CopyFixture copies it under Files, so tests never change the
// original.
const std::string TwoSheets = std::string(PENDREL_FIXTURES) + "/xls/two_sheets.xls";

// Reads the leading capital letters as a base-26 number with A as 1, then makes it zero-based.
// "B2" gives 2-1 = 1, and "IV65536" gives 9*26+22 = 256, so 255. Lowercase letters are not read as
// a column.
int ColOf(const std::string& A1)
{
    int c = 0;
    size_t i = 0;
    while (i < A1.size() && A1[i] >= 'A' && A1[i] <= 'Z')
        c = c * 26 + (A1[i++] - 'A' + 1);
    return c - 1;
}
// Skips the leading capital letters and parses the rest as a one-based row, returned zero-based:
// "A65536" gives 65535. std::stoi throws if no digits follow.
int RowOf(const std::string& A1)
{
    size_t i = 0;
    while (i < A1.size() && A1[i] >= 'A' && A1[i] <= 'Z')
        ++i;
    return std::stoi(A1.substr(i)) - 1;
}
// Braces the column and row of From, then the column and row of To. So "B2","D7" gives {1, 1, 3,
// 6}.
TRect Range(const std::string& From, const std::string& To)
{
    return {ColOf(From), RowOf(From), ColOf(To), RowOf(To)};
}

// Collects everything the command writes to standard output, read in blocks of up to 4096 bytes.
// If popen fails the result is empty, and the exit status from pclose is ignored.
std::string RunOutput(const std::string& Command)
{
    std::string out;
    if (FILE* p = ::popen(Command.c_str(), "r")) {
        char buf[4096];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, p)) > 0)
            out.append(buf, n);
        ::pclose(p);
    }
    return out;
}

bool HaveXlrd()
{
    // True only when python3 can import xlrd. All output is discarded, so a missing module just
    // makes the xlrd checks skip.
    return std::system("/usr/bin/python3 -c 'import xlrd' >/dev/null 2>&1") == 0;
}

// Cell helpers take A1 text and always act on the active sheet of the given form.
class XlsWindow : public AppFixture {
protected:
    // The user picks a colour of the box's list.
    static void Pick(TEasyColorBox* Box, TColor Color)
    {
        // The colour is looked up as qint64 item data. Emitting activated runs the handler a
        // user's choice would, which setCurrentIndex alone does not emit.
        const int index = Box->findData(QVariant::fromValue<qint64>(Color));
        // An ASSERT inside a void helper only leaves the helper, so the calling test carries on
        // after a missing colour.
        ASSERT_GE(index, 0);
        Box->setCurrentIndex(index);
        emit Box->activated(index);
    }
    TXLSEditorForm* Book(int Index = 0)
    {
        // Indexes documents in opening order. The cast yields null when that document is not a
        // workbook, which callers check with ASSERT_NE.
        return dynamic_cast<TXLSEditorForm*>(Main->Documents().at(static_cast<size_t>(Index)));
    }
    TXLSEditorForm* NewBook()
    {
        Host().Execute("NewXLSFile");
        // NewXLSFile makes the new book the active document, so it is read back from there.
        return dynamic_cast<TXLSEditorForm*>(Main->ActiveDocumentForm(true));
    }
    TsxSSBookSheet& Sheet(TXLSEditorForm* F) { return *F->Book().ActiveSheet(); }
    void Set(TXLSEditorForm* F, const std::string& Cell, const std::string& Text)
    {
        // Each helper gets a fresh cell object for the cell and uses it within the same statement.
        Sheet(F).GetCellObject(ColOf(Cell), RowOf(Cell))->SetCellText(Text);
    }
    std::string Text(TXLSEditorForm* F, const std::string& Cell)
    {
        return Sheet(F).GetCellObject(ColOf(Cell), RowOf(Cell))->GetText();
    }
    std::string Value(TXLSEditorForm* F, const std::string& Cell)
    {
        return Sheet(F).GetCellObject(ColOf(Cell), RowOf(Cell))->GetValueText();
    }
    TsxSSEdgeLineStyle Edge(TXLSEditorForm* F, const std::string& Cell, int Index)
    {
        // Index is one of eLeft, eTop, eRight or eBottom, and the stored style is read as the
        // border commands wrote it.
        return Sheet(F).GetCellObject(ColOf(Cell), RowOf(Cell))->CellStyle().Borders().Edge(Index).Stored().Style;
    }
    void Select(TXLSEditorForm* F, const std::string& From, const std::string& To)
    {
        // Setting the sheet's selection does not update the form by itself. The tests rely on
        // calling the form's selection handler next for the reference label, status panel and bar
        // state.
        Sheet(F).SetSelection(Range(From, To));
        F->sxSpreadSheetBookSetSelection(Sheet(F));
    }
    std::string CopyFixture()
    {
        // Named two.xls, so the tab caption, the MRU entry and LibreOffice's two.csv all use that
        // name.
        const std::string path = Files + "two.xls";
        WriteAll(path, ReadAll(TwoSheets));
        return path;
    }
};

TEST_F(XlsWindow, OpensTheTwoSheetFixtureWithItsValues)
{
    Start({CopyFixture()});
    TXLSEditorForm* f = Book();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(TabCaptions(), std::vector<std::string>{"two.xls"});
    ASSERT_EQ(f->Book().PageCount(), 2);
    EXPECT_EQ(f->Book().Pages(0).Caption(), "Numbers");
    EXPECT_EQ(f->Book().Pages(1).Caption(), "Notes");
    EXPECT_EQ(Value(f, "A1"), "2");
    EXPECT_EQ(Value(f, "A3"), "5");
    // A freshly opened copy is unmodified and writable, shown in status panels 3 and 4.
    EXPECT_FALSE(f->Modified());
    EXPECT_EQ(Main->StatusText(4), "Writable");
    EXPECT_EQ(Main->StatusText(3), "Not modified");
    EXPECT_EQ(Main->uiBarMRUFiles->Items().Get(0), Files + "two.xls");
    // The form's design values.
    EXPECT_EQ(f->Book().RowHeaderWidth(), 45);
    EXPECT_EQ(f->Book().PainterType(), TsxSSPainterType::ptOfficeXPStyle);
    EXPECT_EQ(f->Book().History().UndoLimit(), 0);
    EXPECT_EQ(f->pnCellText->text().toStdString(), "Cell text =  ");
    EXPECT_EQ(f->SaveDialog.DefaultExt, "xls");
    EXPECT_EQ(f->SaveDialog.Filter, "XLS files (*.xls)|*.xls|All files (*.*)|*.*");
}

TEST_F(XlsWindow, NewWorkbooksCountWithTheOtherDocumentsAndEnableTheWorkbookCommands)
{
    Start();
    // A text document is opened first, so the workbook commands start off. The new book is the
    // second document, so its caption is "New XLS file 2".
    Host().Execute("NewFile");
    EXPECT_FALSE(Host().ActionEnabled("MergeCells"));
    EXPECT_FALSE(Host().ActionEnabled("Border11"));
    TXLSEditorForm* f = NewBook();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->Caption(), "New XLS file 2");
    // Workbook and shared font commands turn on, while text-only commands such as Find and Bullets
    // stay off.
    for (const char* a : {"MergeCells", "SumFunc", "Border0", "InsertSheet", "R1C1ReferenceStyle", "BoldFont",
                          "ChangeFontSize", "ShowFontDialog"})
        EXPECT_TRUE(Host().ActionEnabled(a)) << a;
    EXPECT_FALSE(Host().ActionEnabled("Find"));
    EXPECT_FALSE(Host().ActionEnabled("Bullets"));
    EXPECT_TRUE(Main->uiBarFontNameCombo->isEnabled());
    EXPECT_FALSE(Main->uiBarColorComboFont->UseCustomColor());
    EXPECT_EQ(Host().Action("Border10")->text().toStdString(), "&Border 10");
    EXPECT_EQ(Host().Action("Border11")->text().toStdString(), "B&order 11");
    EXPECT_EQ(Host().Action("Border3")->text().toStdString(), "Border &3");
    // Back on the text: the workbook group is off again.
    Host().SetActiveDocument(Main->Documents()[0]);
    EXPECT_FALSE(Host().ActionEnabled("MergeCells"));
}

TEST_F(XlsWindow, TheReferenceLabelAndStatusPanelShowTheSelection)
{
    Start();
    TXLSEditorForm* f = NewBook();
    // A range shows as "B2 x D7" in both the label and status panel 2, and a single cell shows
    // only its name.
    Select(f, "B2", "D7");
    EXPECT_EQ(f->PanelCellRect->text().toStdString(), "B2 x D7");
    EXPECT_EQ(Main->StatusText(2), "B2 x D7");
    Select(f, "B2", "B2");
    EXPECT_EQ(f->PanelCellRect->text().toStdString(), "B2");
    // R1C1 refreshes the label and panel 2 and leaves the database panel alone.
    Select(f, "C2", "D3");
    // Set before the switch, so the test can see R1C1 leaves panel 1 alone.
    Main->SetStatusText(1, "Connected");
    Host().Execute("R1C1ReferenceStyle");
    // C2 is row 2, column 3, so it reads R2C3, and D3 reads R3C4.
    EXPECT_EQ(f->PanelCellRect->text().toStdString(), "R2C3 x R3C4");
    EXPECT_EQ(Main->StatusText(2), "R2C3 x R3C4");
    EXPECT_EQ(Main->StatusText(1), "Connected");
    EXPECT_TRUE(Host().ActionChecked("R1C1ReferenceStyle"));
}

TEST_F(XlsWindow, SummariesGoBelowTheSelection)
{
    Start();
    TXLSEditorForm* f = NewBook();
    // 2+3+5 = 10. SumFunc writes the formula into A4, the first cell below A1:A3.
    Set(f, "A1", "2");
    Set(f, "A2", "3");
    Set(f, "A3", "5");
    Select(f, "A1", "A3");
    Host().Execute("SumFunc");
    EXPECT_EQ(Text(f, "A4"), "=SUM(A1:A3)");
    EXPECT_EQ(Value(f, "A4"), "10");
    // A one-cell selection gives a one-cell range, and its result goes to C6.
    Set(f, "C5", "4");
    Select(f, "C5", "C5");
    Host().Execute("AverageFunc");
    EXPECT_EQ(Text(f, "C6"), "=AVERAGE(C5)");
    EXPECT_TRUE(f->Modified());
    // In R1C1 style the range is absolute.
    Host().Execute("R1C1ReferenceStyle");
    Select(f, "A1", "A3");
    Host().Execute("MaxFunc");
    // MaxFunc overwrites A4's sum: the maximum of 2, 3 and 5 is 5.
    EXPECT_EQ(Value(f, "A4"), "5");
}

TEST_F(XlsWindow, ASummaryWithNoRowBelowShowsAMessageAndWritesNothing)
{
    Start();
    TXLSEditorForm* f = NewBook();
    // Rows 65535 and 65536 are the last two rows, so no row exists below the selection.
    Set(f, "A65535", "1");
    Set(f, "A65536", "2");
    Select(f, "A65535", "A65536");
    // Counted before the command, to show the refused summary adds no undo step.
    const int steps = f->Book().History().UndoList().Count();
    Dialogs().AnswerShowMessage();
    Host().Execute("SumFunc");
    ASSERT_EQ(Dialogs().LastCall().Kind, TDialogKind::dkShowMessage);
    EXPECT_EQ(Dialogs().LastCall().Text, "There is no row below the selection for the summary");
    EXPECT_EQ(f->Book().History().UndoList().Count(), steps);
}

TEST_F(XlsWindow, BorderKindsWriteTheirEdges)
{
    using L = TsxSSEdgeLineStyle;
    Start();
    TXLSEditorForm* f = NewBook();
    // Border5 on B2:C3 draws the outline and the inner lines. The right side is stored as the left
    // edges of D2 and D3, and the bottom as the tops of B4 and C4.
    Select(f, "B2", "C3");
    Host().Execute("Border5");
    // Around and between all four cells; the right and bottom lines live in the neighbours.
    for (const char* c : {"B2", "B3"})
        EXPECT_EQ(Edge(f, c, eLeft), L::lsThin) << c;
    for (const char* c : {"C2", "C3", "D2", "D3"})
        EXPECT_EQ(Edge(f, c, eLeft), L::lsThin) << c;
    for (const char* c : {"B2", "C2", "B3", "C3", "B4", "C4"})
        EXPECT_EQ(Edge(f, c, eTop), L::lsThin) << c;
    // One command, one undo step.
    EXPECT_EQ(f->Book().History().UndoList().Count(), 1);
    EXPECT_TRUE(f->Modified());

    // Border8 draws only the outline: B2's left, D3's left for the right side and C4's top for the
    // bottom. Inner lines such as C2's left and B3's top stay default.
    TXLSEditorForm* g = NewBook();
    Select(g, "B2", "C3");
    Host().Execute("Border8");
    EXPECT_EQ(Edge(g, "B2", eLeft), L::lsThin);
    EXPECT_EQ(Edge(g, "D3", eLeft), L::lsThin);
    EXPECT_EQ(Edge(g, "C2", eLeft), L::lsDefault);
    EXPECT_EQ(Edge(g, "B3", eTop), L::lsDefault);
    EXPECT_EQ(Edge(g, "C4", eTop), L::lsThin);

    // Border1 writes only a double line under the selection, stored as row 4's top, with no side
    // lines.
    TXLSEditorForm* h = NewBook();
    Select(h, "B2", "C3");
    Host().Execute("Border1");
    EXPECT_EQ(Edge(h, "B4", eTop), L::lsDouble);
    EXPECT_EQ(Edge(h, "C4", eTop), L::lsDouble);
    for (const char* c : {"B2", "C2", "B3", "C3", "D2", "D3"}) {
        EXPECT_EQ(Edge(h, c, eLeft), L::lsDefault) << c;
        EXPECT_EQ(Edge(h, c, eRight), L::lsDefault) << c;
    }
    // Row 3's bottom is the same line as row 4's top; row 2's is untouched.
    EXPECT_EQ(Edge(h, "B2", eBottom), L::lsDefault);
    EXPECT_EQ(Edge(h, "D3", eBottom), L::lsDefault);
    EXPECT_EQ(Edge(h, "B2", eTop), L::lsDefault);
    EXPECT_EQ(Edge(h, "B3", eTop), L::lsDefault);
}

TEST_F(XlsWindow, ThickBordersAtTheSheetEdgeSurviveASave)
{
    using L = TsxSSEdgeLineStyle;
    Start();
    TXLSEditorForm* f = NewBook();
    // IU65535:IV65536 is the sheet's bottom-right 2x2 corner. No column lies past IV and no row
    // below 65536, so the thick lines must sit in the cells' own right and bottom edges.
    Select(f, "IU65535", "IV65536");
    Host().Execute("Border11");
    EXPECT_EQ(Edge(f, "IV65535", eRight), L::lsThick);
    EXPECT_EQ(Edge(f, "IV65536", eRight), L::lsThick);
    EXPECT_EQ(Edge(f, "IU65536", eBottom), L::lsThick);
    EXPECT_EQ(Edge(f, "IV65536", eBottom), L::lsThick);
    const std::string out = Files + "edge.xls";
    // The new book has no name, so Save asks, and the answer is queued first.
    Dialogs().AnswerSaveDialog(out);
    Host().Execute("Save");
    EXPECT_FALSE(f->Modified());
    // Read back by ours.
    Main->OpenFile(out);
    TXLSEditorForm* back = dynamic_cast<TXLSEditorForm*>(Main->ActiveDocumentForm(true));
    ASSERT_NE(back, nullptr);
    ASSERT_NE(back, f);
    EXPECT_EQ(Edge(back, "IV65536", eRight), L::lsThick);
    EXPECT_EQ(Edge(back, "IU65536", eBottom), L::lsThick);
    if (!HaveXlrd()) {
        GTEST_SKIP() << "python3-xlrd is not installed";
    }
    // Read back by xlrd: the XF of IV65536 has thick (5) right and bottom lines.
    const std::string script =
        "import xlrd,sys\n"
        "b=xlrd.open_workbook(sys.argv[1],formatting_info=True)\n"
        "s=b.sheet_by_index(0)\n"
        "x=b.xf_list[s.cell_xf_index(65535,255)].border\n"
        "y=b.xf_list[s.cell_xf_index(65535,254)].border\n"
        "print(x.right_line_style,x.bottom_line_style,y.bottom_line_style)\n";
    // In xlrd's zero-based row, column order, (65535,255) is IV65536 and (65535,254) is IU65536.
    // Standard error is merged into the output, so a Python error shows in the failure message.
    WriteAll(Dir + "/edge.py", script);
    EXPECT_EQ(RunOutput("/usr/bin/python3 " + Dir + "/edge.py " + out + " 2>&1"), "5 5 5\n");
}

TEST_F(XlsWindow, BarColoursMapToThePaletteAndAnOffPaletteColourToWhite)
{
    Start();
    TXLSEditorForm* f = NewBook();
    Select(f, "A1", "A1");
    // clRed on the font box is stored as index 2. clMoneyGreen is off the palette and stored as
    // index 1, which the test name calls white.
    Pick(Main->uiBarColorComboFont, clRed);
    EXPECT_EQ(Sheet(f).GetCellObject(0, 0)->CellStyle().Font().FontColor(), 2);
    Pick(Main->uiBarColorComboFontBack, clMoneyGreen);
    EXPECT_EQ(Sheet(f).GetCellObject(0, 0)->CellStyle().Brush().BackgroundColor(), 1);
    EXPECT_TRUE(f->Modified());
    EXPECT_EQ(XlsIndexOfBoxColor(sxDefaultPalette, RGB(0x80, 0x00, 0x00)), 8);
    // Index 16 gives clWindow, the same colour an unfilled cell shows on the back box below.
    EXPECT_EQ(XlsBoxColorOfIndex(15), clGray);
    EXPECT_EQ(XlsBoxColorOfIndex(16), clWindow);
    // The selection shows the cell's colours by the 16-colour table.
    Select(f, "A1", "A1");
    EXPECT_EQ(Main->uiBarColorComboFont->SelectedColor(), clRed);
    // A1's background index 1 comes back to the bar as clWhite.
    EXPECT_EQ(Main->uiBarColorComboFontBack->SelectedColor(), clWhite);
    Select(f, "B1", "B1");
    EXPECT_EQ(Main->uiBarColorComboFontBack->SelectedColor(), clWindow);
}

TEST_F(XlsWindow, SizeNameStyleAndAlignmentCommandsReachTheSelection)
{
    Start();
    TXLSEditorForm* f = NewBook();
    Select(f, "A1", "B2");
    // The size applies to all of A1:B2 and is checked at B2, which is column 1, row 1.
    Main->uiBarFontSizeCombo->setEditText("14");
    Host().Execute("ChangeFontSize");
    EXPECT_EQ(Sheet(f).GetCellObject(1, 1)->CellStyle().Font().Size(), 14);
    // Text that is not a number does not keep the previous 14: the cell ends up at size 10.
    Main->uiBarFontSizeCombo->setEditText("big");
    Host().Execute("ChangeFontSize");
    EXPECT_EQ(Sheet(f).GetCellObject(1, 1)->CellStyle().Font().Size(), 10);
    Main->uiBarFontNameCombo->setEditText("Courier New");
    Host().Execute("ChangeFont");
    EXPECT_EQ(Sheet(f).GetCellObject(0, 1)->CellStyle().Font().Name(), "Courier New");
    Host().Execute("BoldFont");
    Host().Execute("ItalicFont");
    // The second BoldFont removes bold again, leaving italic only.
    Host().Execute("BoldFont");
    EXPECT_EQ(Sheet(f).GetCellObject(1, 0)->CellStyle().Font().Style(), sxfsItalic);
    Host().Execute("AlignRight");
    EXPECT_EQ(Sheet(f).GetCellObject(0, 0)->CellStyle().HorzTextAlign(), TsxHorzTextAlign::haRIGHT);
    EXPECT_TRUE(Host().ActionChecked("AlignRight"));
    EXPECT_FALSE(Host().ActionChecked("AlignLeft"));
    Host().Execute("WordWrap");
    EXPECT_TRUE(Sheet(f).GetCellObject(1, 1)->CellStyle().WordBreak());
    // The selection handler shows the cell's state on the bar.
    Select(f, "B2", "B2");
    EXPECT_EQ(Main->uiBarFontNameCombo->currentText().toStdString(), "Courier New");
    // The bar shows 10, the size left by the "big" attempt.
    EXPECT_EQ(Main->uiBarFontSizeCombo->currentText().toStdString(), "10");
    EXPECT_TRUE(Host().ActionChecked("ItalicFont"));
    EXPECT_FALSE(Host().ActionChecked("BoldFont"));
    EXPECT_TRUE(Host().ActionChecked("WordWrap"));
    // D4 lies outside the styled range, so the toggles read unchecked.
    Select(f, "D4", "D4");
    EXPECT_FALSE(Host().ActionChecked("ItalicFont"));
    EXPECT_FALSE(Host().ActionChecked("WordWrap"));
}

TEST_F(XlsWindow, TheEditLineShowsRawTextWhileTypingAndParsesOnExit)
{
    Start();
    TXLSEditorForm* f = NewBook();
    Select(f, "B2", "B2");
    f->EditCellText->setFocus();
    // While typing, the cell holds the raw text, so its value is "=1+1". Enter (13) parses it to
    // 2, and the text keeps the formula.
    f->EditCellText->setText("=1+1");
    f->EditCellTextChange();
    EXPECT_EQ(Value(f, "B2"), "=1+1");
    f->EditCellTextKeyPress(13);
    EXPECT_EQ(Value(f, "B2"), "2");
    EXPECT_EQ(Text(f, "B2"), "=1+1");
    EXPECT_TRUE(f->Modified());
    // The typing and its parse undo as one step.
    EXPECT_EQ(f->Book().History().UndoList().Count(), 1);
    Host().Execute("Undo");
    EXPECT_EQ(Text(f, "B2"), "");
    // A formula that does not parse reaches the book's message, no crash.
    Select(f, "C3", "C3");
    f->EditCellText->setText("=1+");
    f->EditCellTextChange();
    // The queued answer must be used by the exit handler. Pending 0 shows the parse error did
    // reach a message.
    Dialogs().AnswerShowMessage();
    f->EditCellTextExit();
    EXPECT_EQ(Dialogs().Pending(), 0u);
}

TEST_F(XlsWindow, DeleteCellsWithEntireRowDeletesTheRows)
{
    Start();
    TXLSEditorForm* f = NewBook();
    Set(f, "A1", "one");
    Set(f, "A2", "two");
    Set(f, "A3", "three");
    Select(f, "B2", "B2");
    // Answers OK, and while the dialog is open the callback checks its defaults and switches to
    // entire row. Deleting row 2 moves "three" up into A2.
    Dialogs().AnswerShowModal(mrOk).WhileAsked([this] {
        auto* form = dynamic_cast<TCellsModify*>(Dialogs().LiveForm());
        ASSERT_NE(form, nullptr);
        EXPECT_EQ(form->windowTitle().toStdString(), "Delete");
        EXPECT_EQ(form->sxLB->Control().CaptionText(), "Delete");
        EXPECT_TRUE(form->rbShiftCol->isChecked());
        EXPECT_EQ(form->rbShiftRw->text().toStdString(), "Shift cells top");
        form->rbRw->setChecked(true);
    });
    Host().Execute("DeleteCells");
    EXPECT_EQ(Text(f, "A2"), "three");
    // Cancel changes nothing.
    Dialogs().AnswerShowModal(mrCancel);
    // The cancelled InsertCells leaves A2 as it was.
    Host().Execute("InsertCells");
    EXPECT_EQ(Text(f, "A2"), "three");
}

TEST_F(XlsWindow, DeleteSheetAsksFirst)
{
    Start();
    TXLSEditorForm* f = NewBook();
    // A second sheet is needed so that a delete leaves one sheet. No keeps both sheets, and Yes
    // removes the active one.
    Host().Execute("InsertSheet");
    ASSERT_EQ(f->Book().PageCount(), 2);
    Dialogs().AnswerMessageDlg(mrNo);
    Host().Execute("DeleteSheet");
    EXPECT_EQ(Dialogs().LastCall().Text, "Delete active sheet ?");
    EXPECT_EQ(Dialogs().LastCall().DlgType, TMsgDlgType::mtConfirmation);
    EXPECT_EQ(f->Book().PageCount(), 2);
    Dialogs().AnswerMessageDlg(mrYes);
    Host().Execute("DeleteSheet");
    EXPECT_EQ(f->Book().PageCount(), 1);
}

TEST_F(XlsWindow, AFileThatIsNoWorkbookOpensNothing)
{
    Start();
    // A text file with an .xls name fails to load. The shown exception is recorded in Errors, no
    // document opens and the MRU list stays empty.
    const std::string csv = File("data.xls", "a,b\n1,2\n");
    Dialogs().AnswerShowException();
    Main->OpenFile(csv);
    EXPECT_EQ(Host().DocumentCount(), 0);
    ASSERT_EQ(Errors().size(), 1u);
    EXPECT_NE(Errors()[0].find("Invalid stream format"), std::string::npos);
    EXPECT_EQ(Main->uiBarMRUFiles->Items().Count(), 0);
    // Save All then writes nothing.
    Host().Execute("SaveAll");
    EXPECT_EQ(ReadAll(csv), "a,b\n1,2\n");
    EXPECT_EQ(Dialogs().Pending(), 0u);
}

TEST_F(XlsWindow, SaveChangesToAnInactiveWorkbookSavesThatWorkbook)
{
    const std::string book = CopyFixture();
    const std::string text = File("t.txt", "keep\n");
    // The book opens first and the text file second, so the text file is active and the book is
    // the inactive document with changes.
    Start({book, text});
    TXLSEditorForm* f = Book(0);
    ASSERT_NE(f, nullptr);
    Set(f, "D1", "new");
    EXPECT_TRUE(f->Modified());
    ASSERT_NE(Main->ActiveDocumentForm(true), f);
    // Only Yes is queued. The first prompt must name the book's full path, and the unmodified text
    // file stays unchanged.
    Dialogs().AnswerMessageDlg(mrYes);
    EXPECT_TRUE(CloseMain());
    EXPECT_EQ(Dialogs().Calls().front().Text, "Save changes to \"" + book + "\"");
    EXPECT_EQ(ReadAll(text), "keep\n");
    // The written workbook holds the change.
    Restart({book});
    EXPECT_EQ(Value(Book(0), "D1"), "new");
    EXPECT_EQ(Value(Book(0), "A3"), "5");
}

TEST_F(XlsWindow, AFailedSaveKeepsTheFileTheFlagAndTheTag)
{
    const std::string book = CopyFixture();
    const std::string before = ReadAll(book);
    ::chmod(book.c_str(), 0444);
    Start({book});
    TXLSEditorForm* f = Book(0);
    EXPECT_EQ(Main->StatusText(4), "Read only");
    // A read-only book refuses changes; make the flag dirty through the form.
    f->SetModified(true);
    Dialogs().AnswerShowException();
    Host().Execute("Save");
    ASSERT_EQ(Errors().size(), 1u);
    // The failed write leaves the file's bytes, the modified flag and the Save action's tag as
    // they were.
    EXPECT_NE(Errors()[0].find("Cannot create file"), std::string::npos);
    EXPECT_EQ(ReadAll(book), before);
    EXPECT_TRUE(f->Modified());
    EXPECT_EQ(Host().ActionTag("Save"), 100);
}

TEST_F(XlsWindow, SaveAsWritesAWorkbookAndKeepsTheDocument)
{
    Start();
    TXLSEditorForm* f = NewBook();
    Set(f, "A1", "7");
    const std::string out = Files + "saved.xls";
    Dialogs().AnswerSaveDialog(out, 2);
    // SaveAs keeps the same form active, renames its caption, stores the path in the dialog and
    // puts it first in the MRU list.
    Host().Execute("SaveAs");
    EXPECT_EQ(Main->ActiveDocumentForm(true), f);
    EXPECT_EQ(f->Caption(), "saved.xls");
    EXPECT_EQ(f->SaveDialog.FileName, out);
    EXPECT_FALSE(f->Modified());
    EXPECT_EQ(ReadAll(out).substr(0, 4), std::string("\xD0\xCF\x11\xE0", 4));
    EXPECT_EQ(Main->uiBarMRUFiles->Items().Get(0), out);
}

TEST_F(XlsWindow, OutsideReadersSeeTheCommandsInTheSavedWorkbook)
{
    // Needs both soffice and xlrd, otherwise the test is skipped.
    if (std::system("command -v soffice >/dev/null 2>&1") != 0 || !HaveXlrd()) {
        GTEST_SKIP() << "soffice or python3-xlrd is not installed";
    }
    Start({CopyFixture()});
    TXLSEditorForm* f = Book();
    ASSERT_NE(f, nullptr);
    Select(f, "A1", "A3");
    // The fixture's A1:A3 hold 2, 3 and 5, so A4 gets 10, which both readers below must see.
    Host().Execute("SumFunc");
    Select(f, "B1", "B1");
    Host().Execute("BoldFont");
    Select(f, "C1", "D2");
    Host().Execute("Border5");
    Select(f, "C1", "C1");
    Pick(Main->uiBarColorComboFontBack, clYellow);
    Host().Execute("Save");
    EXPECT_FALSE(f->Modified());
    const std::string book = Files + "two.xls";
    // LibreOffice shows the displayed values, the sum and the red negative among them.
    const std::string out = Dir + "/csv";
    // A profile folder under Dir keeps the conversion apart from any user profile. The command's
    // output is dropped, and the CSV is read from out/two.csv.
    RunOutput("soffice --headless -env:UserInstallation=file://" + Dir + "/lo --convert-to csv --outdir " + out + " " +
              book + " >/dev/null 2>&1");
    const std::string csv = ReadAll(out + "/two.csv");
    // Compares the CSV up to the row starting with 5, that is, its first two rows.
    EXPECT_EQ(csv.substr(0, csv.find("\n5,")), "2,two\n3,three");
    EXPECT_NE(csv.find("\n5,-7"), std::string::npos) << csv;
    EXPECT_NE(csv.find("\n10"), std::string::npos) << csv;
    // xlrd sees the bold font, the thin box and the yellow fill.
    const std::string script =
        "import xlrd,sys\n"
        "b=xlrd.open_workbook(sys.argv[1],formatting_info=True)\n"
        "s=b.sheet_by_index(0)\n"
        "xf=lambda r,c: b.xf_list[s.cell_xf_index(r,c)]\n"
        "print(b.font_list[xf(0,1).font_index].bold,\n"
        "      xf(0,2).border.left_line_style, xf(0,2).border.top_line_style, xf(1,3).border.left_line_style,\n"
        "      xf(0,4).border.left_line_style, xf(2,2).border.top_line_style,\n"
        "      b.colour_map.get(xf(0,2).background.pattern_colour_index), s.cell_value(3,0))\n";
    WriteAll(Dir + "/fmt.py", script);
    // Expected in order: B1's bold flag, then the thin line style for C1's left and top, D2's left
    // (inner), E1's left (right side) and C3's top (bottom side). Last come C1's fill as yellow
    // and A4 as 10.0.
    EXPECT_EQ(RunOutput("/usr/bin/python3 " + Dir + "/fmt.py " + book + " 2>&1"), "1 1 1 1 1 1 (255, 255, 0) 10.0\n");
}

TEST_F(XlsWindow, TheFontDialogStartsFromTheBarAndReachesTheCells)
{
    Start();
    TXLSEditorForm* f = NewBook();
    Select(f, "A1", "B1");
    // The dialog answer applies to all of A1:B1 and is checked at B1. The dialog itself must open
    // with the bar's size 10 and no bold.
    TFontDialogParams font;
    font.Name = "Courier New";
    font.Size = 16;
    font.Color = clBlue;
    font.Bold = true;
    font.Underline = true;
    Dialogs().AnswerFontDialog(font);
    Host().Execute("ShowFontDialog");
    // Asked with the bar's font.
    EXPECT_EQ(Dialogs().LastCall().Font.Size, 10);
    EXPECT_FALSE(Dialogs().LastCall().Font.Bold);
    std::unique_ptr<TsxSSCellObject> cell = Sheet(f).GetCellObject(1, 0);
    TsxSSFont& got = cell->CellStyle().Font();
    EXPECT_EQ(got.Name(), "Courier New");
    EXPECT_EQ(got.Size(), 16);
    // clBlue is stored as index 4, and the bar then shows the chosen size and bold state.
    EXPECT_EQ(got.FontColor(), 4);
    EXPECT_EQ(got.Style(), sxfsBold | sxfsUnderline);
    EXPECT_EQ(Main->uiBarFontSizeCombo->currentText().toStdString(), "16");
    EXPECT_TRUE(Host().ActionChecked("BoldFont"));
}

} // namespace
} // namespace pendrel::apptest
