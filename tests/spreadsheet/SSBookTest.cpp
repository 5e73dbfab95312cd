// Workbook control: cell objects and the listener, the sheet list, the update lock, load and save, range operations and guards.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "SSBookFixture.h"
#include "platform/Classes.h"
#include "platform/Clipboard.h"
#include "spreadsheet/data/sxSSErrors.h"

namespace pendrel {
namespace {

using namespace test;
using namespace vk;

// Joins gtest's base with BookFixture, so each test gets a fresh book.
class SSCellObject : public ::testing::Test, public BookFixture {};

TEST_F(SSCellObject, DatesTimesAndAmountsSetTheirFormats)
{
    struct Case {
        const char* Text;
        int Format;   // the stored format afterwards
        const char* Value;
    } Cases[] = {
        {"3/15/2023", 14, "45000"},
        {"10:30", 21, "0.4375"},
        {"3/15/2023 18:00", 22, "45000.75"},
        {"$1,234.50", 8, "1234.5"},
        {"12", 0, "12"},
    };
    for (const Case& C : Cases) {
        auto Cell = Obj("B2");
        // The format is reset to 0 before each case, so whatever format is found afterwards comes
        // from the typed text alone.
        Cell->CellStyle().SetStoredFormat(0);
        Cell->SetCellText(C.Text);
        EXPECT_EQ(Cell->CellStyle().StoredFormat(), C.Format) << C.Text;
        EXPECT_EQ(Cell->GetValueText(), C.Value) << C.Text;
    }
    // On a text cell the amount stays text.
    auto Cell = Obj("C2");
    // With stored format 49, the amount keeps ValueType vtText and its typed text as value.
    Cell->CellStyle().SetStoredFormat(49);
    Cell->SetCellText("$1,234.50");
    EXPECT_EQ(Sheet().Storage().GetCellRec(2, 1).ValueType, vtText);
    EXPECT_EQ(Cell->GetValueText(), "$1,234.50");
}

TEST_F(SSCellObject, NestedObjectsMakeOneUndoStep)
{
    {
        // The inner object is made while the outer still exists. Both edits become one undo step
        // captioned "Change cells", and undoing it clears both cells.
        auto Outer = Obj("A1");
        Outer->SetCellText("1");
        auto Inner = Obj("A2");
        Inner->SetCellText("2");
    }
    ASSERT_EQ(Book.History().UndoList().Count(), 1);
    EXPECT_EQ(Book.History().UndoList().First()->GetCaption(), "Change cells");
    Book.History().Undo(1);
    EXPECT_EQ(Text("A1"), "");
    EXPECT_EQ(Text("A2"), "");
}

TEST_F(SSCellObject, HasStyleOnlyOnceAsked)
{
    auto Cell = Obj("D4");
    EXPECT_FALSE(Cell->HasStyle());
    // HasStyle turns true only after Style() has been asked for.
    Cell->Style();
    EXPECT_TRUE(Cell->HasStyle());
}

TEST_F(SSCellObject, TextsValuesAndAlignment)
{
    Set("A1", "2.5");
    Set("A2", "=A1*2");
    Set("A3", "TRUE");
    Set("A4", "abc");
    Book.Recalc();
    EXPECT_EQ(Value("A2"), "5");
    EXPECT_EQ(Obj("A2")->GetText(), "=A1*2");
    // Number, boolean and text cells get the alignments 2, 1 and 0 in that order.
    EXPECT_EQ(Obj("A1")->DisplayAlignment(), 2);
    EXPECT_EQ(Obj("A3")->DisplayAlignment(), 1);
    EXPECT_EQ(Obj("A4")->DisplayAlignment(), 0);
    Obj("A1")->CellStyle().SetStoredFormat(2);  // 0.00
    EXPECT_EQ(Obj("A1")->GetFormattedText(), "2.50");
    // Plain text is stored as it is; a formula it replaces is gone.
    Obj("A2")->SetText("=A1", false);
    EXPECT_EQ(Sheet().Storage().GetCellRec(0, 1).ValueType, vtText);
    EXPECT_EQ(Book.FormulasCache().FormulaCount(), 0);
}

TEST_F(SSCellObject, LockedCellsIgnoreWrites)
{
    Set("A1", "old");
    // A locked cell keeps its text even on an unprotected sheet. Once the sheet is Protected, a
    // write to B1, which was never locked here, is refused too.
    Obj("A1")->CellStyle().SetLocked(true);
    Set("A1", "new");
    EXPECT_EQ(Text("A1"), "old");
    Sheet().Protected = true;
    Set("B1", "x");
    EXPECT_EQ(Text("B1"), "");
}

TEST_F(SSCellObject, WordBrokenTextSetsTheRowHeight)
{
    auto Cell = Obj("A3");
    Cell->CellStyle().SetWordBreak(true);
    Cell->SetCellText("one");
    const int One = Sheet().Rows().Size(2);
    // One short word keeps the row at its default height.
    EXPECT_EQ(One, Sheet().Rows().DefaultSize());
    // Two words that cannot share the column's width.
    const std::string Long(30, 'w');
    Cell->SetCellText(Long + " " + Long);
    const TsxSSCellRec Rec = Sheet().Storage().GetCellRec(0, 2);
    ASSERT_TRUE(Rec.Style && Rec.Style->Font);
    Book.CanvasWrapper().SelectFont(Rec.Style->Font->Handle);
    // Each line is the font's text height plus 2. Wrapping with the same font at column A's width
    // less 4 must give the row height as lines × line height.
    const int Line = Book.CanvasWrapper().TextHeight("Wg") + 2;
    std::vector<TsxTextLine> Lines;
    Book.CanvasWrapper().WrapText(Long + " " + Long, {0, 0, Sheet().Cols().Size(0) - 4, 0x3FFFFFFF}, Lines,
                                  TsxVertTextAlign::vaTOP, TsxHorzTextAlign::haGENERAL);
    EXPECT_GE(Lines.size(), 2u);
    EXPECT_EQ(Sheet().Rows().Size(2), static_cast<int>(Lines.size()) * Line);
}

TEST_F(SSCellObject, LockedListenerPassesOnlyFive)
{
    std::vector<std::string> Seen;
    auto Note = [&](const char* N) { Seen.push_back(N); };
    Book.OnActiveCellChanging = [&](TsxSSBookSheet&, const TPoint&, bool&) { Note("ActiveCellChanging"); };
    Book.OnActiveSheetChanging = [&](TsxCustomSpreadSheetBook&, int, bool&) { Note("ActiveSheetChanging"); };
    Book.OnCellChange = [&](TsxSSBookSheet&, int, int) { Note("CellChange"); };
    Book.OnSetSelection = [&](TsxCustomSpreadSheetBook&, TsxSSBookSheet&) { Note("SetSelection"); };
    Book.OnChangeSheetCaption = [&](TsxSSBookSheet&, std::string&) { Note("ChangeSheetCaption"); };
    Book.OnResizeCol = [&](TsxSSBookSheet&, int, uint16_t&) { Note("ResizeCol"); };
    Book.OnChangeColVisible = [&](TsxCustomSpreadSheetBook&, TsxSSBookSheet&, int, bool, bool) { Note("ColVisible"); };
    Book.OnClearCells = [&](TsxSSBookSheet&, const TRect&, bool&, bool&) { Note("ClearCells"); };
    Book.OnEditing = [&](TsxSSBookSheet&, int, int, bool&) { Note("Editing"); };
    Book.OnHistoryChanged = [&](TsxCustomSpreadSheetBook&) { Note("HistoryChanged"); };
    Book.OnMergeCells = [&](TsxSSBookSheet&, const TRect&, bool, bool&) { Note("MergeCells"); };
    Book.OnProgress = [&](TsxCustomSpreadSheetBook&, uint8_t) { Note("Progress"); };
    Book.OnSheetPopupMenu = [&](TsxSSBookSheet&, int, int) { Note("SheetPopup"); };
    Book.OnTopLeftChanging = [&](TsxSSBookSheet&, TPoint&) { Note("TopLeftChanging"); };
    Book.OnCaptionPopupMenu = [&](TsxSSBookSheet&, int, int) { Note("CaptionPopup"); };
    TsxSSListener& L = Book.BookListener();
    TsxSSDataStorage& S = Sheet().Storage();
    // Fire calls each listener method once, in the order the handlers were set, so Seen's order
    // shows which calls passed.
    auto Fire = [&] {
        bool B = true, U = true;
        uint16_t Size = 10;
        std::string Cap = "x";
        TPoint P{1, 1};
        L.ActiveCellChanging(S, P, B);
        L.ActiveSheetChanging(Book, 0, B);
        L.CellChanged(S, 0, 0);
        L.SelectionChanged(S);
        L.CaptionChanging(Sheet(), Cap);
        L.Resizing(S, 0, 1, Size);
        L.VisibilityChanged(S, false, 1, true, false);
        L.ClearingCells(S, {0, 0, 0, 0}, U, B);
        L.Editing(Sheet(), 0, 0, B);
        L.HistoryChanged();
        L.MergingCells(S, {0, 0, 1, 1}, true, B);
        L.Progress(50);
        L.SheetPopup(Sheet(), {5, 5});
        L.TopLeftChanging(Sheet(), P);
        L.CaptionPopup(Sheet(), {5, 5});
    };
    Fire();
    EXPECT_EQ(Seen.size(), 15u);
    Seen.clear();
    // Inside BeginUpdate and EndUpdate only the five listed calls reach their handlers.
    Book.BeginUpdate();
    Fire();
    Book.EndUpdate();
    EXPECT_EQ(Seen, (std::vector<std::string>{"ClearCells", "Progress", "SheetPopup", "TopLeftChanging",
                                              "CaptionPopup"}));
}

// ---- sheet list ---------------------------------------------------------------------------------

class SSBook : public ::testing::Test, public BookFixture {
protected:
    std::vector<std::string> Captions()
    {
        std::vector<std::string> R;
        for (int i = 0; i < Book.PageCount(); ++i)
            R.push_back(Book.Pages(i).Caption());
        return R;
    }
};

TEST_F(SSBook, NewBookAndSheetNames)
{
    EXPECT_EQ(Captions(), std::vector<std::string>{"Sheet1"});
    EXPECT_TRUE(Book.HasActiveSheet());
    Book.SetPageCount(3);
    EXPECT_EQ(Captions(), (std::vector<std::string>{"Sheet1", "Sheet2", "Sheet3"}));
    Book.DeleteSheet(1);
    // The new sheet is named Sheet3, the same caption as the one that remains.
    Book.AddSheet("");
    EXPECT_EQ(Captions(), (std::vector<std::string>{"Sheet1", "Sheet3", "Sheet3"}));
    // Page indexes outside 0..2 throw ESpreadSheetError.
    EXPECT_THROW(Book.Pages(4), ESpreadSheetError);
    try {
        Book.Pages(-1);
    } catch (const ESpreadSheetError& E) {
        EXPECT_EQ(E.Message(), "Invalid page number");
    }
}

TEST_F(SSBook, ShrinkingShowsTheFirstSheet)
{
    Book.SetPageCount(3);
    Book.SetActivePage(2);
    ASSERT_EQ(Book.ActivePage(), 2);
    // Shrinking past the active page makes page 0 active and shown.
    Book.SetPageCount(1);
    EXPECT_EQ(Book.PageCount(), 1);
    EXPECT_EQ(Book.ActivePage(), 0);
    EXPECT_TRUE(Book.HasActiveSheet());
    EXPECT_TRUE(Book.Pages(0).Visible());
}

TEST_F(SSBook, DeletingTheActiveSheetShowsTheNext)
{
    Book.SetPageCount(3);
    TsxSSBookSheet* Third = &Book.Pages(2);
    Book.SetActivePage(1);
    // Deleting active page 1 shows the former third sheet, which is now at index 1.
    Book.DeleteSheet(1);
    EXPECT_EQ(Book.ActivePage(), 1);
    EXPECT_EQ(Book.ActiveSheet(), Third);
    EXPECT_TRUE(Third->Visible());
    // The last sheet is never deleted.
    Book.SetPageCount(1);
    Book.DeleteSheet(0);
    EXPECT_EQ(Book.PageCount(), 1);
}

TEST_F(SSBook, ExchangeKeepsTheActiveSheetShown)
{
    Book.SetPageCount(3);
    for (int Active : {0, 2}) {
        // For active 0 and 2 alike, the swap moves the shown sheet to index 2 - Active and keeps
        // it shown. The second swap restores the order for the next round.
        Book.SetActivePage(Active);
        TsxSSBookSheet* Shown = Book.ActiveSheet();
        Book.ExchangeSheets(0, 2);
        EXPECT_EQ(Book.ActiveSheet(), Shown) << Active;
        EXPECT_TRUE(Book.ActiveSheet()->Visible());
        EXPECT_EQ(Book.ActivePage(), 2 - Active);
        Book.ExchangeSheets(0, 2);
    }
    bool Asked = false;
    Book.OnExchangeSheets = [&](int, int, bool& Can) {
        Asked = true;
        Can = false;
    };
    // The handler is asked even under the update lock, and its veto leaves page 0 where it was.
    Book.BeginUpdate();
    TsxSSBookSheet* First = &Book.Pages(0);
    Book.ExchangeSheets(0, 1);
    Book.EndUpdate();
    EXPECT_TRUE(Asked);
    EXPECT_EQ(&Book.Pages(0), First);
}

TEST_F(SSBook, VetoedSwitchCancelsTheDelete)
{
    Book.SetPageCount(3);
    Book.OnActiveSheetChanging = [](TsxCustomSpreadSheetBook&, int, bool& Can) { Can = false; };
    TsxSSBookSheet* First = &Book.Pages(0);
    // Deleting the active page needs a switch of sheet; refusing that switch keeps all three
    // pages.
    Book.DeleteSheet(0);
    EXPECT_EQ(Book.PageCount(), 3);
    EXPECT_EQ(Book.ActivePage(), 0);
    EXPECT_EQ(&Book.Pages(0), First);
    Book.OnActiveSheetChanging = nullptr;
    // Deleting a sheet takes its formulas along; others' references move down.
    Set("A1", "7", 2);
    Set("B1", "=A1", 1);
    Set("B1", "=Sheet3!A1", 0);
    Book.DeleteSheet(1);
    Book.Recalc();
    EXPECT_EQ(Book.FormulasCache().FormulaCount(), 1);
    EXPECT_EQ(Sheet(0).Storage().GetCellRec(0, 0).ValueType, vtText);
    EXPECT_EQ(Value("B1"), "7");
    EXPECT_EQ(Obj("B1")->GetText(), "=Sheet3!A1");
}

TEST_F(SSBook, DefaultSizesOfZeroAreIgnored)
{
    // Zeros are ignored, so 85 and 20 remain. A nonzero width reaches the sheet's column header.
    Book.SetDefaultColWidth(0);
    Book.SetDefaultRowHeight(0);
    EXPECT_EQ(Book.DefaultColWidth(), 85);
    EXPECT_EQ(Book.DefaultRowHeight(), 20);
    Book.SetDefaultColWidth(40);
    EXPECT_EQ(Sheet().Cols().DefaultSize(), 40);
}

// A derived book hands its sheets its own headers: both of a sheet added later are of its class.
TEST_F(SSBook, HeaderClassOfADerivedBook)
{
    struct TWideHeader : TsxSSHeader {
        using TsxSSHeader::TsxSSHeader;
    };
    struct TWideBook : TsxSpreadSheetBook {
        using TsxSpreadSheetBook::TsxSpreadSheetBook;
        int Made = 0;
        std::unique_ptr<TsxSSHeader> GetHeaderClass(TsxSSDataStorage& Sheet, int DefaultSize, int Kind) override
        {
            ++Made;
            // Each header gets twice the default size it is asked for.
            return std::make_unique<TWideHeader>(&Sheet, DefaultSize * 2, Kind);
        }
    };
    TWideBook Wide(Host);
    Wide.SetPageCount(2);
    // Virtual calls made from the base constructor do not reach the override, so only the second
    // page's two headers are counted.
    EXPECT_EQ(Wide.Made, 2);
    TsxSSDataStorage& S = Wide.Pages(1).Storage();
    EXPECT_NE(dynamic_cast<TWideHeader*>(&S.Header(0)), nullptr);
    EXPECT_NE(dynamic_cast<TWideHeader*>(&S.Header(1)), nullptr);
    EXPECT_EQ(S.Header(0).DefaultSize(), 2 * Wide.DefaultColWidth());
    EXPECT_EQ(dynamic_cast<TWideHeader*>(&Wide.Pages(0).Storage().Header(0)), nullptr);  // made in the base's constructor
}

TEST_F(SSBook, Captions)
{
    Book.SetPageCount(2);
    Sheet(1).SetCaption("Sheet2");
    try {
        Sheet(1).SetCaption("Sheet1");
        ADD_FAILURE() << "a duplicate caption was taken";
    } catch (const ESpreadSheetError& E) {
        EXPECT_EQ(E.Message(), "Sheet caption invalid or already exist");
    }
    EXPECT_EQ(Sheet(1).Caption(), "Sheet2");
    // SHEET1 is taken while Sheet1 exists, so the duplicate check is case-sensitive.
    Sheet(1).SetCaption("SHEET1");
    EXPECT_EQ(Sheet(1).Caption(), "SHEET1");
    // The handler may change the caption before it is stored.
    Book.OnChangeSheetCaption = [](TsxSSBookSheet&, std::string& C) { C += "!"; };
    Sheet(1).SetCaption("Data");
    EXPECT_EQ(Sheet(1).Caption(), "Data!");
}

TEST_F(SSBook, UpdateLockBatchesAndRestores)
{
    Set("A1", "1");
    Set("A2", "=A1+1");
    Book.BeginUpdate();
    // While locked, AutoRecalc reads false. EndUpdate restores it and recalculates, so A2 shows 5
    // + 1 = 6.
    EXPECT_FALSE(Book.AutoRecalc());
    Set("A1", "5");
    Book.EndUpdate();
    EXPECT_TRUE(Book.AutoRecalc());
    EXPECT_EQ(Value("A2"), "6");
    Book.SetAutoRecalc(false);
    Set("A1", "9");
    // Turning AutoRecalc back on recalculates as well: 9 + 1 = 10.
    Book.SetAutoRecalc(true);
    EXPECT_EQ(Value("A2"), "10");
}

// ---- load and save ------------------------------------------------------------------------------

class SSBookFile : public ::testing::Test, public BookFixture {
protected:
    // A directory per process and per test name, so runs don't share files. The destructor removes
    // it.
    std::filesystem::path Dir = std::filesystem::temp_directory_path() /
                                ("ssbook_" + std::to_string(::getpid()) + "_" +
                                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
    SSBookFile() { std::filesystem::create_directories(Dir); }
    ~SSBookFile() override { std::filesystem::remove_all(Dir); }
    std::string Path(const std::string& Name) { return (Dir / Name).string(); }
    std::string Saved()
    {
        TMemoryStream M;
        Book.SaveToStream(M);
        // Only the bytes up to Position(), the end of what SaveToStream wrote, are kept.
        return M.DataString().substr(0, static_cast<size_t>(M.Position()));
    }
    void Load(const std::string& Bytes)
    {
        TMemoryStream M;
        M.WriteString(Bytes);
        // Rewound so that LoadFromStream reads from the start.
        M.SetPosition(0);
        Book.LoadFromStream(M);
    }
    // The book's sheets and stored cells as one text.
    std::string Shape()
    {
        std::string R;
        for (int p = 0; p < Book.PageCount(); ++p) {
            R += "[" + Book.Pages(p).Caption() + "]";
            // Each stored cell adds col,row=edit text, so the comparison covers both positions and
            // texts.
            Book.Pages(p).Storage().ForEachRecord([&](int C, int Row, const TsxSSCellRec&) {
                R += " " + std::to_string(C) + "," + std::to_string(Row) + "=" +
                     Book.Pages(p).Storage().GetCellEditText(C, Row);
            });
        }
        return R;
    }
};

TEST_F(SSBookFile, RoundTripThroughFiles)
{
    Book.SetPageCount(2);
    Set("A1", "hello");
    Set("B2", "12.5");
    Set("C3", "=B2*2");
    Set("A1", "other", 1);
    Sheet(1).SetCaption("Data");
    Sheet(1).Protected = true;
    Obj("B2")->CellStyle().Font().SetStyle(sxfsBold);
    Book.SaveToFile(Path("book.xls"));
    // Loading replaces these changes with the file's two sheets and leaves the history empty and
    // the loading flag clear.
    Book.SetPageCount(1);
    Set("A1", "changed");
    Book.LoadFromFile(Path("book.xls"));
    // C3's edit text =B2*2 follows the '=' of the shape text, hence the doubled sign.
    EXPECT_EQ(Shape(), "[Sheet1] 0,0=hello 1,1=12.5 2,2==B2*2[Data] 0,0=other");
    EXPECT_EQ(Value("C3"), "25");
    EXPECT_TRUE(Sheet(1).Protected);
    EXPECT_EQ(Obj("B2")->CellStyle().Font().Style() & sxfsBold, sxfsBold);
    EXPECT_EQ(Book.History().UndoList().Count(), 0);
    EXPECT_TRUE(Book.AutoRecalc());
    EXPECT_FALSE(Book.IsLoading());
}

TEST_F(SSBookFile, MissingOrForeignFilesLeaveTheBook)
{
    Set("A1", "keep");
    const std::string Before = Shape();
    try {
        // A name containing %s is refused with its path in the message, and the book is left as it
        // was.
        Book.LoadFromFile(Path("none %s.xls"));
        ADD_FAILURE();
    } catch (const ESpreadSheetError& E) {
        EXPECT_EQ(E.Message(), "Invalid file " + Path("none %s.xls") + " name");
    }
    EXPECT_EQ(Shape(), Before);
    // An HTML file named .xls is refused as an invalid stream format.
    std::ofstream(Path("page.xls")) << "<html><body>not a workbook</body></html>";
    try {
        Book.LoadFromFile(Path("page.xls"));
        ADD_FAILURE();
    } catch (const ESpreadSheetError& E) {
        EXPECT_EQ(E.Message(), "Invalid stream format");
    }
    EXPECT_EQ(Shape(), Before);
    EXPECT_TRUE(Book.AutoRecalc());
}

TEST_F(SSBookFile, DamagedWorkbookLeavesOneEmptySheet)
{
    Set("A1", "text");
    Set("A2", "=1+2");
    std::string Bytes = Saved();
    // The record after the workbook's BOF claims far more than the stream holds.
    const size_t Bof = Bytes.find(std::string("\x09\x08\x10\x00", 4));
    ASSERT_NE(Bof, std::string::npos);
    Bytes[Bof + 20 + 2] = '\xFF';
    Bytes[Bof + 20 + 3] = '\x7F';
    // Two BeginUpdate calls and one EndUpdate leave one level of update open across the failing
    // load.
    Book.BeginUpdate();
    Book.BeginUpdate();
    Book.EndUpdate();
    EXPECT_THROW(Load(Bytes), ESpreadSheetError);
    // An outer update still holds.
    EXPECT_TRUE(Book.Locked());
    EXPECT_FALSE(Book.AutoRecalc());
    Book.EndUpdate();
    EXPECT_TRUE(Book.AutoRecalc());
    // The failed load leaves one empty sheet rather than the old contents.
    EXPECT_EQ(Shape(), "[Sheet1]");
}

// A book whose workbook cannot be built.
class FailingBook : public TsxSpreadSheetBook {
public:
    using TsxSpreadSheetBook::TsxSpreadSheetBook;
    void SaveToStream(TStream& Stream) override
    {
        // Writes a few bytes and then throws, as if the build failed part way.
        Stream.WriteString("partial");
        throw ESpreadSheetError("Error store workbook stream");
    }
};

TEST_F(SSBookFile, FailingSaveKeepsTheOldFile)
{
    std::ofstream(Path("old.xls")) << "old content";
    FailingBook Failing(Host);
    // When the build fails, old.xls keeps its content and no other file is left in Dir.
    EXPECT_THROW(Failing.SaveToFile(Path("old.xls")), ESpreadSheetError);
    std::ifstream In(Path("old.xls"));
    std::string Content((std::istreambuf_iterator<char>(In)), std::istreambuf_iterator<char>());
    EXPECT_EQ(Content, "old content");
    int Files = 0;
    for (const auto& E : std::filesystem::directory_iterator(Dir))
        Files += E.is_regular_file();
    EXPECT_EQ(Files, 1);
}

TEST_F(SSBookFile, ProgressIsReportedWhileLocked)
{
    Set("A1", "x");
    const std::string Bytes = Saved();
    std::vector<int> Seen;
    Book.OnProgress = [&](TsxCustomSpreadSheetBook&, uint8_t P) { Seen.push_back(P); };
    // Progress reaches the handler during the load and ends at 100.
    Load(Bytes);
    ASSERT_FALSE(Seen.empty());
    EXPECT_EQ(Seen.back(), 100);
}

} // namespace
} // namespace pendrel
