// A window with one workbook, generated with each painted feature in known cells or read from a file.
#include <QApplication>
#include <QPixmap>
#include <QTimer>

#include <cstdio>
#include <algorithm>
#include <exception>
#include <memory>
#include <stdexcept>
#include <string>

#include "platform/SysUtils.h"
#include "platform/qt/QtEditorHost.h"
#include "spreadsheet/control/sxSSCellObject.h"
#include "spreadsheet/control/sxSSClipboard.h"
#include "spreadsheet/control/sxSpreadSheetBook.h"

using namespace pendrel;

namespace {

// Printed to stdout for --help, and to stderr after the error text when an argument is bad.
const char* const Usage =
    "usage: workbook_demo [options] [file.xls]\n"
    "  --rows N               N filler rows below the generated features\n"
    "  --size WxH             window size (default 1000x700)\n"
    "  --select B3:D6         select a range\n"
    "  --top ROW              scroll so that ROW (1-based) is the top row\n"
    "  --painter classic|xp   header style (default xp)\n"
    "  --buffered             paint through the paint bitmap\n"
    "  --no-grid              hide the grid lines\n"
    "  --no-headers           hide the row and column headers\n"
    "  --grab FILE            save the painted window as a PNG\n"
    "  --quit-after MS        close after MS milliseconds\n";

// Parsed command-line settings, with the defaults used when an option is absent. An empty File
// means the workbook is generated. A QuitAfter of -1 means the window stays open until it is
// closed.
struct TOptions {
    std::string File, Select, Grab;
    int Rows = 0, Top = 0, Width = 1000, Height = 700, QuitAfter = -1;
    bool Classic = false, Buffered = false, NoGrid = false, NoHeaders = false;
};

// Reads the uppercase letters starting at i as a base-26 column number with no zero digit, leaves
// i on the first non-letter and returns the column 0-based. "B3" gives 2 - 1 = 1 with i at 1, "AA"
// gives 26 + 1 - 1 = 26, and text with no leading letter gives -1.
int ColOf(const std::string& A1, size_t& i)
{
    int c = 0;
    while (i < A1.size() && A1[i] >= 'A' && A1[i] <= 'Z')
        c = c * 26 + (A1[i++] - 'A' + 1);
    return c - 1;
}

// "B3" as (column, row), 0-based; False when it is not a cell name.
bool ParseCell(const std::string& A1, TPoint& P)
{
    size_t i = 0;
    const int c = ColOf(A1, i);
    // Rejects a missing column (i == 0), a missing row, and more than five characters after the
    // letters (i + 5 < size). Lowercase letters are not read, so "b3" fails here.
    if (c < 0 || c > sxMaxCols - 1 || i == 0 || i >= A1.size() || i + 5 < A1.size())
        return false;
    for (size_t j = i; j < A1.size(); ++j)
        if (A1[j] < '0' || A1[j] > '9')
            return false;
    // The digits are checked first, so stoi never meets a sign or trailing text, and five digits
    // at most keep it far from int overflow. Row "0" becomes -1 and is rejected below.
    const int r = std::stoi(A1.substr(i)) - 1;
    if (r < 0 || r > sxMaxRows - 1)
        return false;
    P = {c, r};
    return true;
}

// A single cell gives a one-cell rectangle. The corners are ordered, so "D6:B3" yields the same
// rectangle as "B3:D6".
bool ParseRange(const std::string& S, TRect& R)
{
    const size_t colon = S.find(':');
    TPoint a, b;
    // With no colon, substr(0, npos) takes the whole string as the first cell.
    if (!ParseCell(S.substr(0, colon), a))
        return false;
    b = a;
    if (colon != std::string::npos && !ParseCell(S.substr(colon + 1), b))
        return false;
    R = {std::min(a.X, b.X), std::min(a.Y, b.Y), std::max(a.X, b.X), std::max(a.Y, b.Y)};
    return true;
}

// Returns false only for --help or -h. Every bad value throws std::runtime_error, and std::stoi
// throws its own std::exception on non-numeric text; main reports all of these with exit code 2.
bool ParseArgs(int Argc, char** Argv, TOptions& O)
{
    // Any argument that does not start with '-' is taken as the file, and a later one replaces an
    // earlier one. A lone "-" counts as an unknown option.
    for (int i = 1; i < Argc; ++i) {
        const std::string a = Argv[i];
        // Consumes the next argument as the option's value by advancing i, so the loop does not
        // see it again.
        auto value = [&]() -> std::string {
            if (i + 1 >= Argc)
                throw std::runtime_error(a + " needs a value");
            return Argv[++i];
        };
        // The clamp keeps the filler rows, which start at row index 17, inside the sheet, and
        // turns a negative count into 0.
        if (a == "--rows")
            O.Rows = std::clamp(std::stoi(value()), 0, sxMaxRows - 41);
        else if (a == "--size") {
            // sscanf must fill both numbers, so "800" alone fails. A width or height under 50
            // pixels is refused.
            if (std::sscanf(value().c_str(), "%dx%d", &O.Width, &O.Height) != 2 || O.Width < 50 || O.Height < 50)
                throw std::runtime_error("--size wants WxH");
        } else if (a == "--select")
            O.Select = value();
        else if (a == "--top")
            O.Top = std::max(std::stoi(value()), 1);
        else if (a == "--painter") {
            const std::string p = value();
            if (p != "classic" && p != "xp")
                throw std::runtime_error("--painter wants classic or xp");
            O.Classic = p == "classic";
        } else if (a == "--buffered")
            O.Buffered = true;
        else if (a == "--no-grid")
            O.NoGrid = true;
        else if (a == "--no-headers")
            O.NoHeaders = true;
        else if (a == "--grab")
            O.Grab = value();
        else if (a == "--quit-after")
            O.QuitAfter = std::stoi(value());
        else if (a == "--help" || a == "-h")
            return false;
        else if (!a.empty() && a[0] == '-')
            throw std::runtime_error("unknown option " + a);
        else
            O.File = a;
    }
    return true;
}

// Palette entries of the default palette.
constexpr TsxSSColor Yellow = 5, Blue = 4, Grey = 22;

// Fills the first sheet at fixed 0-based (column, row) addresses, so each styled feature sits at a
// known cell, then appends FillerRows plain rows.
void Generate(TsxSpreadSheetBook& Book, int FillerRows)
{
    TsxSSBookSheet& S = Book.Pages(0);
    auto cell = [&](int C, int R) { return S.GetCellObject(C, R); };
    auto text = [&](int C, int R, const std::string& T) { cell(C, R)->SetCellText(T); };
    auto number = [&](int C, int R, double V, int Format) {
        auto o = cell(C, R);
        o->SetValue(V);
        o->CellStyle().SetStoredFormat(Format);
    };
    auto box = [&](int C, int R, TsxSSEdgeLineStyle L) {
        auto o = cell(C, R);
        // Sets edges 0 through 3 to the same line style, all in the automatic colour.
        for (int e = 0; e < 4; ++e)
            o->CellStyle().Borders().Edge(e).SetEdge(L, sxColorAuto);
    };
    // A1:F1: a merged bold title on yellow with a thick bottom border.
    text(0, 0, "Quarterly figures");
    {
        auto o = cell(0, 0);
        o->CellStyle().Font().SetStyle(sxfsBold);
        o->CellStyle().Font().SetSize(14);
        o->CellStyle().SetHorzTextAlign(TsxHorzTextAlign::haCENTER);
    }
    // The fill and the bottom border go on every cell of the merge range, not only on A1.
    for (int c = 0; c <= 5; ++c) {
        auto o = cell(c, 0);
        o->CellStyle().Brush().SetBrush(TsxSSFillStyle::fsSolid, Yellow, Yellow);
        o->CellStyle().Borders().Bottom().SetEdge(TsxSSEdgeLineStyle::lsThick, sxColorAuto);
    }
    // The rectangle is {Left, Top, Right, Bottom}, here columns 0 to 5 of row 0. Row 0 is then
    // given a size of 28 for the 14-point title.
    S.SetMergedState({0, 0, 5, 0}, true);
    S.Rows().SetSize(0, 28);
    // B3:F3: patterned header cells with thin borders.
    const char* const Heads[] = {"Item", "Q1", "Q2", "Change", "Total"};
    for (int c = 1; c <= 5; ++c) {
        // Heads is indexed c - 1 because the header cells start at column 1 (B).
        text(c, 2, Heads[c - 1]);
        cell(c, 2)->CellStyle().Brush().SetBrush(TsxSSFillStyle::fsGray25, sxColorAuto, Grey);
        box(c, 2, TsxSSEdgeLineStyle::lsThin);
    }
    // B4:F7: "#,##0.00" numbers, "(#,##0_);[Red](#,##0)" changes (red when negative) and =SUM totals.
    const char* const Items[] = {"Paper", "Ink", "Toner", "Staples"};
    const double Q1[] = {1234.5, 88.25, 15000, 3.5}, Q2[] = {1500, 70.75, 16250.5, 4};
    const double Change[] = {265.5, -17.5, 1250.5, -1200};
    // Row index 3 + r is sheet row 4 + r. So r = 0 writes "=SUM(C4:D4)" into F4, and each total
    // refers to its own row.
    for (int r = 0; r < 4; ++r) {
        text(1, 3 + r, Items[r]);
        number(2, 3 + r, Q1[r], 4);
        number(3, 3 + r, Q2[r], 4);
        number(4, 3 + r, Change[r], 38);
        text(5, 3 + r, "=SUM(C" + std::to_string(4 + r) + ":D" + std::to_string(4 + r) + ")");
        cell(5, 3 + r)->CellStyle().SetStoredFormat(4);
    }
    // Row index 7 is sheet row 8, directly under the four item rows, whose columns C and D it
    // totals.
    text(1, 7, "Sum");
    text(2, 7, "=SUM(C4:C7)");
    text(3, 7, "=SUM(D4:D7)");
    for (int c = 2; c <= 3; ++c)
        cell(c, 7)->CellStyle().SetStoredFormat(4);
    // Dates and percentages.
    text(1, 9, "Date");
    number(2, 9, 46022, 14);  // 31 Dec 2025
    number(3, 9, 46023.5, 16);
    text(1, 10, "Share");
    number(2, 10, 0.125, 9);
    number(3, 10, 0.0375, 10);
    // An overflowing text with empty neighbours.
    text(1, 12, "This text is longer than its cell and runs on over the empty cells beside it");
    // A wrapped, justified cell and a double-line box.
    {
        // Row 15 (index 14) is given a size of 64 so the broken lines of the justified text have
        // room, aligned to the top.
        text(1, 14, "A justified cell breaks its words onto lines and stretches every line to both edges.");
        auto o = cell(1, 14);
        o->CellStyle().SetWordBreak(true);
        o->CellStyle().SetHorzTextAlign(TsxHorzTextAlign::haJUSTIFY);
        o->CellStyle().SetVertTextAlign(TsxVertTextAlign::vaTOP);
        S.Rows().SetSize(14, 64);
        text(3, 14, "Boxed");
        box(3, 14, TsxSSEdgeLineStyle::lsDouble);
        cell(3, 14)->CellStyle().Brush().SetBrush(TsxSSFillStyle::fsSolid, Blue, Blue);
        cell(3, 14)->CellStyle().Font().SetFontColor(1);
    }
    // Filler rows.
    for (int r = 0; r < FillerRows; ++r) {
        // The filler starts at index 17, leaving two empty rows after the boxed cell. The label
        // uses the 1-based number, so r = 0 writes "Row 18".
        const int Row = 17 + r;
        text(1, Row, "Row " + std::to_string(Row + 1));
        // The value cycles through (r % 7 - 3) * 101.5, from -304.5 at r = 0 up to 304.5 at r = 6,
        // so negatives and zero (r = 3) recur. Odd rows take the change column's format and even
        // rows the amounts' format.
        number(2, Row, (r % 7 - 3) * 101.5, r % 2 ? 38 : 4);
        // Every tenth filler row, starting with the first, gets a solid fill in column D.
        if (r % 10 == 0)
            cell(3, Row)->CellStyle().Brush().SetBrush(TsxSSFillStyle::fsSolid, 19, 19);
    }
}

} // namespace

int main(int argc, char** argv)
{
    // The QApplication is made before parsing, so Qt's own command-line options, which it removes
    // from argc and argv, never reach ParseArgs.
    QApplication app(argc, argv);
    TOptions o;
    try {
        if (!ParseArgs(argc, argv, o)) {
            std::fputs(Usage, stdout);
            return 0;
        }
    } catch (const std::exception& e) {
        // Exit code 2 means a bad command line, 1 means a failure after parsing, and 0 follows
        // --help.
        std::fprintf(stderr, "workbook_demo: %s\n%s", e.what(), Usage);
        return 2;
    }
    try {
        // Dates and numbers read and show as in the tests, whatever the machine's locale.
        TLocaleScope locale(TLocaleSettings::EnglishUS());
        SSProgramStart();
        TQtEditorHost host;
        host.setWindowTitle(QString::fromStdString("workbook_demo " + o.File));
        host.resize(o.Width, o.Height);
        TsxSpreadSheetBook book(host);
        book.SetPainterType(o.Classic ? TsxSSPainterType::ptOffice97Style : TsxSSPainterType::ptOfficeXPStyle);
        if (o.File.empty())
            Generate(book, o.Rows);
        else
            book.LoadFromFile(o.File);
        // These are applied after loading, so a file's own grid and header settings are overridden
        // only when the matching option is given.
        book.SetBufferedPaint(o.Buffered);
        if (o.NoGrid)
            book.SetShowGrid(false);
        if (o.NoHeaders)
            book.SetShowHeaders(false);
        // Loaded() is called once the content and display settings are in place, and before the
        // selection and scroll position are set.
        book.Loaded();
        TsxSSBookSheet* sheet = book.ActiveSheet();
        TRect r;
        // ActiveSheet may be null; then --select and --top are ignored, and a malformed range is
        // not reported.
        if (sheet && !o.Select.empty()) {
            if (!ParseRange(o.Select, r))
                throw std::runtime_error("--select wants a range like B3:D6");
            sheet->SetSelection(r);
        }
        // --top is 1-based and capped at the last row. Its default of 1 leaves the view
        // unscrolled.
        if (sheet && o.Top > 1)
            sheet->View().SetTopRow(std::min(o.Top - 1, sxMaxRows - 1));
        host.show();
        host.SetFocus();
        if (!o.Grab.empty()) {
            // Lets the shown window paint before grab() reads it. A failed save is only reported,
            // and the window keeps running.
            QCoreApplication::processEvents();
            if (!host.grab().save(QString::fromStdString(o.Grab)))
                std::fprintf(stderr, "workbook_demo: can't write %s\n", o.Grab.c_str());
        }
        // A value of 0 quits as soon as the loop starts; the default of -1 sets no timer.
        if (o.QuitAfter >= 0)
            QTimer::singleShot(o.QuitAfter, &app, &QApplication::quit);
        return app.exec();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "workbook_demo: %s\n", e.what());
        return 1;
    }
}
