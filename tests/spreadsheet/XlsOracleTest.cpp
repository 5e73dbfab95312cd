// Our XLS files read by outside programs (olefile, xlrd, npm cfb and xlsx, gnumeric, LibreOffice), and theirs by us; skipped when missing.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/Cp1252.h"
#include "tests/spreadsheet/SSBookFixture.h"
#include "tests/spreadsheet/XlsTestUtil.h"

using namespace pendrel;
using namespace pendrel::test;

namespace {

namespace fs = std::filesystem;

// The directory holding the oracle scripts and their node_modules.
const fs::path OracleDir = fs::path(PENDREL_SOURCE_DIR) / "tests" / "oracle";

// Runs Command through the shell with stderr merged into stdout and collects everything into Out.
// It returns the pclose status, which is 0 only when the command exited 0, or -1 if popen failed.
int Shell(const std::string& Command, std::string& Out)
{
    Out.clear();
    FILE* P = popen((Command + " 2>&1").c_str(), "r");
    if (!P)
        return -1;
    char Buf[4096];
    size_t N;
    while ((N = fread(Buf, 1, sizeof Buf, P)) > 0)
        Out.append(Buf, N);
    return pclose(P);
}

bool HavePython(const char* Module)
{
    std::string Out;
    // A module counts as present only if importing it exits with status 0.
    return Shell(std::string("/usr/bin/python3 -c 'import ") + Module + "'", Out) == 0;
}

bool HaveNode(const char* Package)
{
    std::string Out;
    // Needs both the package folder under OracleDir and a node that runs.
    return fs::exists(OracleDir / "node_modules" / Package) && Shell("node --version", Out) == 0;
}

fs::path TempDir()
{
    // The process id in the name keeps concurrent runs apart; create_directories leaves an
    // existing directory as it is.
    fs::path D = fs::temp_directory_path() / ("pendrel-xls-oracle-" + std::to_string(::getpid()));
    fs::create_directories(D);
    return D;
}

void WriteFile(const fs::path& P, const std::string& Data)
{
    std::ofstream(P, std::ios::binary).write(Data.data(), static_cast<std::streamsize>(Data.size()));
}

std::string ReadFile(const fs::path& P)
{
    // A file that cannot be opened yields an empty string.
    std::ifstream In(P, std::ios::binary);
    std::stringstream S;
    S << In.rdbuf();
    return S.str();
}

// Texts of the engine are in the ANSI code page; this file is UTF-8.
std::string Ansi(const char* Utf8) { return Utf8ToCp1252(Utf8); }

// Single quotes keep paths with spaces whole for the shell.
std::string Quote(const fs::path& P) { return "'" + P.string() + "'"; }

TEST(XlsOracle, ContainersReadByOthers)
{
    // Each outside reader is used when it is present, and the test skips only when both are
    // missing.
    const bool Ole = HavePython("olefile"), Cfb = HaveNode("cfb");
    if (!Ole && !Cfb)
        GTEST_SKIP() << "neither python3-olefile nor npm cfb installed (./test.sh installs them)";
    const fs::path Dir = TempDir();
    // The sizes cover the mini stream (100, 4095), the regular sectors from 4096 up, a size past
    // the 46225-sector point where index sectors appear, and a large stream.
    for (size_t Size : {100ul, 4095ul, 4096ul, 60000ul, 46225ul * 512 - 7, 60000ul * 512}) {
        SCOPED_TRACE(Size);
        const std::vector<uint8_t> Data = PatternBytes(Size);
        const std::string Want(Data.begin(), Data.end());
        const fs::path File = Dir / "c.xls", Out = Dir / "c.out";
        WriteFile(File, WrapInContainer(Data));
        std::string Log;
        if (Ole) {
            // The script's "ole" mode writes the stream it found to Out. A non-zero exit stops the
            // test with the log.
            ASSERT_EQ(Shell("/usr/bin/python3 " + Quote(OracleDir / "xls_oracle.py") + " ole " + Quote(File) + " " +
                              Quote(Out),
                          Log),
                      0)
                << Log;
            // Comparing as a bool keeps a failure from printing the whole stream.
            EXPECT_TRUE(ReadFile(Out) == Want) << "olefile";
        }
        if (Cfb) {
            // The script is named by a relative path, so the command first changes into OracleDir.
            ASSERT_EQ(Shell("cd " + Quote(OracleDir) + " && node xls_oracle.js cfb " + Quote(File) + " " + Quote(Out), Log),
                      0)
                << Log;
            EXPECT_TRUE(ReadFile(Out) == Want) << "cfb";
        }
    }
    fs::remove_all(Dir);
}

TEST(XlsOracle, OtherContainersReadByUs)
{
    if (!HaveNode("cfb"))
        GTEST_SKIP() << "npm cfb not installed (./test.sh installs it)";
    const fs::path Dir = TempDir();
    for (size_t Size : {3000ul, 20000ul}) {
        SCOPED_TRACE(Size);
        std::string Log;
        // The node script builds its own container with a Size-byte stream. The check compares it
        // with PatternBytes(Size), so the script must fill the stream with the same bytes.
        ASSERT_EQ(Shell("cd " + Quote(OracleDir) + " && node xls_oracle.js make-cfb " + Quote(Dir / "m.xls") + " " +
                          std::to_string(Size),
                      Log),
                  0)
            << Log;
        EXPECT_EQ(ReadContainer(ReadFile(Dir / "m.xls")), PatternBytes(Size));
    }
    fs::remove_all(Dir);
}

// The workbook control on a headless window: the files of these tests are saved and loaded through it.
struct RealBook : BookFixture {
    // Saves the book to File through the control and answers the file's bytes.
    std::string SaveAs(const fs::path& File)
    {
        // Recalculates before saving, so formula cells are written with their current results.
        Book.Recalc();
        Book.SaveToFile(File.string());
        return ReadFile(File);
    }
};

// A book with the cases the outside readers got wrong before: formula results, texts that look like numbers.
TsxSpreadSheetBook& SampleBook(TsxSpreadSheetBook& Book)
{
    Book.Pages(0).SetCaption("Data");
    // The sheet name is converted from this UTF-8 source into the engine's code page.
    Book.AddSheet(Ansi("Größe"));
    TsxSSDataStorage& S = Book.Pages(0).Storage();
    // 0.1 + 0.2 is not exactly 0.3, so the readers must show the stored double at full precision.
    S.SetCellValue(0, 0, 0.1 + 0.2);
    S.SetCellText(1, 0, "=1+2");
    S.SetCellText(2, 0, "=\"x\"&\"y\"");
    S.SetCellText(3, 0, "=A1>0");
    // "01234" must come back as text in every reader, while "12.5" is expected as a number.
    S.SetCellText(0, 1, "01234", false);
    S.SetCellText(1, 1, "12.5", false);
    // A reference to the second sheet: its A1 holds 21, so the result is 42.
    S.SetCellText(2, 1, Ansi("=Größe!A1*2"));
    Book.Pages(1).Storage().SetCellValue(0, 0, 21);
    {
        // A style on cell A3 (column 0, row 2), with its changes collected between BeginUpdate and
        // EndUpdate. xlrd shows stored format 10 as "0.00%".
        TsxSSCellStyle St(Book.Styles(), 0, 2, &S);
        St.BeginUpdate();
        St.Font().SetFont("Arial", 14, 2, sxfsBold, 1);
        St.Brush().SetBrush(TsxSSFillStyle::fsSolid, 5, 56);
        St.Borders().Left().SetEdge(TsxSSEdgeLineStyle::lsThin, 57);
        St.SetHorzTextAlign(TsxHorzTextAlign::haCENTER);
        St.SetStoredFormat(10);
        St.EndUpdate();
    }
    S.SetCellValue(0, 2, 0.5);
    // Columns 0 to 2 and rows 4 to 5 make A5:C6, which xlrd lists as "merge 4 6 0 3".
    S.SetMergedState(Rect(0, 4, 2, 5), true);
    // Header(0) holds the columns and Header(1) the rows.
    S.Header(0).SetSize(1, 100);
    S.Header(0).SetVisible(3, false);
    S.Header(1).SetSize(2, 40);
    S.Header(1).SetVisible(6, false);
    Book.FormulasCache().AddName("Total", 0, Rect(0, 0, 1, 1), true);
    return Book;
}

// Line must be followed by a newline, so "col 1 3660 0" cannot match the start of a longer line.
bool Has(const std::string& Out, const std::string& Line) { return Out.find(Line + "\n") != std::string::npos; }

TEST(XlsOracle, WorkbookReadByXlrd)
{
    if (!HavePython("xlrd"))
        GTEST_SKIP() << "python3-xlrd not installed (./test.sh installs it)";
    RealBook B;
    const fs::path Dir = TempDir();
    SampleBook(B.Book);
    B.SaveAs(Dir / "w.xls");
    std::string Out;
    ASSERT_EQ(Shell("/usr/bin/python3 " + Quote(OracleDir / "xls_oracle.py") + " xlrd " + Quote(Dir / "w.xls"), Out), 0)
        << Out;
    const char* Lines[] = {
        "sheet Data",
        "sheet Größe",
        "name Total Data 0 2 0 2",
        "merge 4 6 0 3",
        "col 1 3660 0",
        "col 3 3111 1",  // hidden at the book's default width of 85 pixels
        "row 2 604 0",
        "row 6 302 1",  // and the default height of 20
    };
    for (const char* L : Lines)
        EXPECT_TRUE(Has(Out, L)) << L << "\n" << Out;
    // Each prefix must start a line and end with a space. Only the styled A3 line also pins its
    // style fields.
    const char* Starts[] = {
        "cell 0 0 2 0.30000000000000004 ",
        "cell 0 1 2 3.0 ",
        "cell 0 2 1 xy ",
        "cell 0 3 4 1 ",
        "cell 1 0 1 01234 ",
        "cell 1 1 2 12.5 ",
        "cell 1 2 2 42.0 ",
        "cell 2 0 2 0.5 | font Arial 280 1 0 10 | fmt 0.00% | fill 1 13 64 | align 2 1 0 | border 1 0 0 0",
    };
    for (const char* L : Starts)
        EXPECT_NE(Out.find(std::string("\n") + L), std::string::npos) << L << "\n" << Out;
    fs::remove_all(Dir);
}

TEST(XlsOracle, WorkbookReadBySheetJS)
{
    if (!HaveNode("xlsx"))
        GTEST_SKIP() << "npm xlsx not installed (./test.sh installs it)";
    RealBook B;
    const fs::path Dir = TempDir();
    SampleBook(B.Book);
    B.SaveAs(Dir / "w.xls");
    std::string Out;
    ASSERT_EQ(Shell("cd " + Quote(OracleDir) + " && node xls_oracle.js sheet " + Quote(Dir / "w.xls"), Out), 0) << Out;
    // SheetJS names cells in A1 form and prints formulas without the leading "=".
    const char* Lines[] = {
        "sheet Data",
        "cell A1 n 0.30000000000000004",
        "cell B1 n 3 f=1+2",
        "cell C1 s \"xy\" f=\"x\"&\"y\"",
        "cell A2 s \"01234\"",
        "cell B2 n 12.5",
        "cell C2 n 42 f='Größe'!A1*2",
        "merge A5:C6",
    };
    for (const char* L : Lines)
        EXPECT_TRUE(Has(Out, L)) << L << "\n" << Out;
    fs::remove_all(Dir);
}

// Field limits: many sheets, merges and long texts, and a wide name, read by xlrd.
TEST(XlsOracle, LargeWorkbookReadByXlrd)
{
    if (!HavePython("xlrd"))
        GTEST_SKIP() << "python3-xlrd not installed (./test.sh installs it)";
    RealBook B;
    TsxSpreadSheetBook& Book = B.Book;
    // Keeps the bulk edits below inside one update.
    Book.BeginUpdate();
    Book.Pages(0).SetCaption("S0");
    for (int i = 1; i < 300; ++i)
        Book.AddSheet("S" + std::to_string(i));
    // Each merge is one column wide and two rows tall: columns 0, 2, …, 198 and row pairs from 0
    // up to 39.
    for (int i = 0; i < 2000; ++i)
        Book.Pages(0).Storage().SetMergedState(Rect(i % 100 * 2, i / 100 * 2, i % 100 * 2, i / 100 * 2 + 1), true);
    // Rows fill sheet 1 (65536 rows) and then sheet 2. The last text, i = 69999, lands on sheet 2
    // at row 69999 - 65536 = 4463 with the letter 'a' + 69999 % 26 = 'h', so it ends in "h69999".
    for (int i = 0; i < 70000; ++i)
        Book.Pages(1 + i / 65536).Storage().SetCellText(0, i % 65536, std::string(251, 'a' + i % 26) + std::to_string(i),
                                                        false);
    // The name is converted into the code page and points at the last sheet, 299; xlrd prints it
    // back in UTF-8.
    Book.FormulasCache().AddName(Ansi("Größe€"), 299, Rect(0, 0, 1, 1), true);
    Book.EndUpdate();
    const fs::path Dir = TempDir();
    B.SaveAs(Dir / "big.xls");
    const std::string Script =
        "import sys, xlrd\n"
        "b = xlrd.open_workbook(sys.argv[1], formatting_info=True)\n"
        "print(b.nsheets, len(b.sheet_by_index(0).merged_cells), b.sheet_by_index(1).nrows,\n"
        "      b.sheet_by_index(2).cell_value(4463, 0)[-6:], b.name_obj_list[0].name)\n";
    WriteFile(Dir / "big.py", Script);
    std::string Out;
    ASSERT_EQ(Shell("/usr/bin/python3 " + Quote(Dir / "big.py") + " " + Quote(Dir / "big.xls"), Out), 0) << Out;
    EXPECT_EQ(Out, "300 2000 65536 h69999 Größe€\n");
    fs::remove_all(Dir);
}

TEST(XlsOracle, GnumericConvertsWithoutWarning)
{
    std::string Out;
    if (Shell("ssconvert --version", Out) != 0)
        GTEST_SKIP() << "ssconvert not installed (gnumeric; ./test.sh installs it)";
    RealBook B;
    const fs::path Dir = TempDir();
    SampleBook(B.Book);
    B.SaveAs(Dir / "w.xls");
    ASSERT_EQ(Shell("ssconvert " + Quote(Dir / "w.xls") + " " + Quote(Dir / "w.csv"), Out), 0) << Out;
    // Shell merges stderr, so any warning from ssconvert makes Out non-empty.
    EXPECT_EQ(Out, "");
    const std::string Csv = ReadFile(Dir / "w.csv");
    // The CSV rows read B1 to D1 of the first sheet and then A2 to C2 with an empty D2.
    EXPECT_NE(Csv.find(",3,xy,TRUE\n01234,12.5,42,\n"), std::string::npos) << Csv;
    fs::remove_all(Dir);
}

// The lines of one file in the LibreOffice dump (after its "file NAME" line, up to the next file).
std::string FileBlock(const std::string& Out, const std::string& Name)
{
    // The newline in Head keeps "sample" from matching the start of a longer name. A missing file
    // returns "missing NAME", so the comparisons that follow fail visibly.
    const std::string Head = "file " + Name + "\n";
    size_t At = Out.find(Head);
    if (At == std::string::npos)
        return "missing " + Name;
    At += Head.size();
    const size_t End = Out.find("\nfile ", At);
    // End + 1 keeps the newline that ends the block's last line.
    return Out.substr(At, End == std::string::npos ? std::string::npos : End + 1 - At);
}

// The dump without the font of each cell line.
std::string WithoutFont(const std::string& Block)
{
    std::string R;
    std::istringstream In(Block);
    for (std::string L; std::getline(In, L);) {
        const size_t At = L.find(" | font");
        // Cuts from " | font" up to " | fill", so any line with a font field is expected to carry
        // a fill field after it. Lines without a font field are kept whole.
        R += At == std::string::npos ? L : L.substr(0, At) + L.substr(L.find(" | fill", At));
        R += "\n";
    }
    return R;
}

// One LibreOffice run reads every file: our sample book with its values, formulas and styles; a book with a
// protected sheet (only that sheet protected, never the book); each fixture resaved by us reads exactly
// as its original does (values, formulas and styles).
TEST(XlsOracle, LibreOfficeReadsOurFiles)
{
    std::string Out;
    if (Shell("command -v soffice", Out) != 0)
        GTEST_SKIP() << "LibreOffice (soffice) not installed";
    const fs::path Dir = TempDir();
    std::vector<fs::path> Files;
    {
        RealBook B;
        Files.push_back(Dir / "sample.xls");
        SampleBook(B.Book);
        B.SaveAs(Files.back());
    }
    {
        RealBook B;
        SampleBook(B.Book);
        // Only sheet 1 is protected, so the dump must show that sheet protected and neither the
        // book nor sheet Data.
        B.Book.Pages(1).SetProtected(true);
        Files.push_back(Dir / "protected.xls");
        B.SaveAs(Files.back());
    }
    const char* Fixtures[] = {"xlwt_basic", "libreoffice_basic", "sheetjs_basic"};
    // Each fixture must load without throwing. Its original is copied next to a resaved_ copy
    // written by us, so both go through the same run.
    for (const char* Name : Fixtures) {
        const fs::path Original = fs::path(PENDREL_SOURCE_DIR) / "tests/fixtures/xls" / (std::string(Name) + ".xls");
        RealBook B;
        ASSERT_NO_THROW(B.Book.LoadFromFile(Original.string())) << Name;
        Files.push_back(Dir / (std::string(Name) + ".xls"));
        WriteFile(Files.back(), ReadFile(Original));
        Files.push_back(Dir / (std::string("resaved_") + Name + ".xls"));
        B.SaveAs(Files.back());
    }
    // One Python run gets an output directory and then every file.
    std::string Command = "/usr/bin/python3 " + Quote(OracleDir / "xls_lo_oracle.py") + " " + Quote(Dir / "lo");
    for (const fs::path& F : Files)
        Command += " " + Quote(F);
    ASSERT_EQ(Shell(Command, Out), 0) << Out;

    const std::string Sample = FileBlock(Out, "sample");
    // The lines are matched as substrings; the " |" after the formula keeps a value such as 3 from
    // matching 30.
    const char* Lines[] = {
        "structure-protected false",
        "sheet Data protected false",
        "sheet Größe protected false",
        "cell Data!A1 float 0.3  | font Arial 10pt normal normal | fill transparent | align - | left none | fmt -",
        "cell Data!B1 float 3 of:=1+2 |",
        "cell Data!C1 string xy of:=\"x\"&\"y\" |",
        "cell Data!D1 float 1 of:=[.A1]>0 |",
        "cell Data!A2 string 01234  |",
        "cell Data!B2 float 12.5  |",
        "cell Data!C2 float 42 of:=[$Größe.A1]*2 |",
        "cell Data!A3 percentage 0.5  | font Arial 14pt bold normal | fill #ffff00 | align center | left 0.74pt solid #000000 | fmt percentage-style/2",
        "cell Größe!A1 float 21  |",
    };
    for (const char* L : Lines)
        EXPECT_NE(Sample.find(std::string(L)), std::string::npos) << L << "\n" << Sample;

    const std::string Protected = FileBlock(Out, "protected");
    EXPECT_NE(Protected.find("structure-protected false\nsheet Data protected false\n"), std::string::npos) << Protected;
    EXPECT_NE(Protected.find("sheet Größe protected true\n"), std::string::npos) << Protected;

    for (const char* Name : Fixtures) {
        const std::string Original = FileBlock(Out, Name);
        // The original block must hold at least one cell line, so an empty dump cannot make the
        // equality below pass.
        EXPECT_NE(Original.find("\ncell "), std::string::npos) << Name << "\n" << Out;
        const std::string Resaved = FileBlock(Out, std::string("resaved_") + Name);
        // LibreOffice passes over the one FONT record of the SheetJS file (Arial 12pt, as xlrd and we read
        // it) and shows its own default font; every other style field must match.
        if (std::string(Name) == "sheetjs_basic")
            EXPECT_EQ(WithoutFont(Resaved), WithoutFont(Original)) << Name;
        else
            EXPECT_EQ(Resaved, Original) << Name;
    }
    fs::remove_all(Dir);
}

} // namespace
