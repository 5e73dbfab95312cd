// Workbook file tool: dumps an XLS file as the engine reads it, reads and saves it again, or edits it
// (sort, copy to the system clipboard) on the way.
#include <QByteArray>
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QTimer>

#include <cctype>
#include <cstdio>
#include <functional>
#include <iostream>
#include <sstream>
#include <string>

#include "platform/Classes.h"
#include "platform/Clipboard.h"
#include "platform/Cp1252.h"
#include "spreadsheet/data/sxSSUtils.h"
#include "platform/EditorHost.h"
#include "spreadsheet/control/sxSSClipboard.h"
#include "spreadsheet/control/sxSpreadSheetBook.h"
#include "spreadsheet/data/sxSSErrors.h"

using namespace pendrel;

namespace {

// Turns a 0-based column and row into an A1-style name, printing the row 1-based, so row index 2
// appears as 3.
std::string Cell(int Col, int Row) { return TsxSSUtils::ColumnNameByIndex(Col, false) + std::to_string(Row + 1); }

// Cell text is held as Windows-1252 and converted so the console output is UTF-8.
std::string Utf8(const std::string& S) { return Cp1252ToUtf8(S); }

// Only ESpreadSheetError is turned into a message and false; any other exception passes to the
// caller.
bool Load(TsxSpreadSheetBook& Book, const std::string& File)
{
    try {
        Book.LoadFromFile(File);
    } catch (const ESpreadSheetError& E) {
        std::cerr << E.Message() << "\n";
        return false;
    }
    return true;
}

// Enum fields print as numbers, the font part is left out when the style has no font, and a null
// style prints "default".
std::string StyleText(const TsxSSStyleRecord* S)
{
    if (!S)
        return "default";
    std::ostringstream O;
    if (S->Font)
        O << "font=" << Utf8(S->Font->Name) << "/" << S->Font->Size << "/" << int(S->Font->Style) << "/"
          << S->Font->Color << " ";
    O << "format=" << S->Format << " align=" << int(S->HorzAlign) << "," << int(S->VertAlign) << ","
      << int(S->WordWrap) << " fill=" << int(S->FillStyle) << "/" << S->Foreground << "/" << S->Background
      << " edges=";
    for (const TsxSSEdgeRec& E : S->Edges)
        O << int(E.Style) << "/" << E.Color << " ";
    return O.str();
}

// For each sheet, prints its flags, then only the column and row sizes that are hidden or
// non-default, then the merges, then every stored cell with its value and style. The names not
// marked deleted come last.
void Dump(TsxSpreadSheetBook& Book)
{
    for (int p = 0; p < Book.PageCount(); ++p) {
        TsxSSBookSheet& Sheet = Book.Pages(p);
        TsxSSDataStorage& S = Sheet.Storage();
        std::cout << "sheet " << p << " \"" << Utf8(Sheet.Caption()) << "\""
                  << (Sheet.Protected ? " protected" : "") << (Sheet.ShowGrid() ? "" : " nogrid")
                  << "\n";
        // Kind 0 is the column header and 1 the row header. Columns print by letter and rows by
        // 1-based number.
        for (int Kind = 0; Kind < 2; ++Kind) {
            const TsxSSHeader& H = S.Header(Kind);
            std::cout << (Kind ? "  rows" : "  columns") << " default " << H.DefaultSize() << "\n";
            for (int i = 0; i < H.Count(); ++i) {
                const TsxSSHeaderEntry E = H.GetEntry(i);
                if ((E.Flags & hfHidden) || !(E.Flags & hfDefaultSize))
                    std::cout << "    " << (Kind ? std::to_string(i + 1) : TsxSSUtils::ColumnNameByIndex(i, false))
                              << " " << E.Size << ((E.Flags & hfHidden) ? " hidden" : "") << "\n";
            }
        }
        for (const TRect& R : S.MergedCells().List())
            std::cout << "  merge " << Cell(R.Left, R.Top) << ":" << Cell(R.Right, R.Bottom) << "\n";
        S.ForEachRecord([&](int Col, int Row, const TsxSSCellRec& Rec) {
            std::cout << "  " << Cell(Col, Row) << " ";
            // A formula shows both its text and the value the formula cache displays for it.
            if (Rec.ValueType == vtFormula)
                std::cout << "formula " << Utf8(Book.FormulasCache().FormulaText(Rec.FormulaHandle())) << " = "
                          << Utf8(Book.FormulasCache().DisplayText(Rec.FormulaHandle(), false));
            else if (Rec.ValueType == vtNumber) {
                char Buf[40];
                // %.17g prints enough digits for the double to read back exactly, so 0.1 shows as
                // 0.10000000000000001 and any rounding across load and save shows up.
                std::snprintf(Buf, sizeof Buf, "%.17g", Rec.Value);
                std::cout << "number " << Buf;
            } else
                std::cout << "text \"" << Utf8(Rec.Text) << "\"";
            std::cout << " | " << StyleText(Rec.Style) << "\n";
        });
    }
    for (const TsxSSNameRec& N : Book.FormulasCache().NameList())
        if (!N.Deleted)
            std::cout << "name " << Utf8(N.Name) << " " << N.Page << "!" << Cell(N.Left, N.Top) << ":"
                      << Cell(N.Right, N.Bottom) << "\n";
}

// Returns 2 so callers can finish with return Usage().
int Usage()
{
    std::cerr << "usage: xls_tool dump FILE | resave IN OUT | edit IN OUT [--sort RANGE] [--copy RANGE]\n";
    return 2;
}

// "A2:D200" (or one cell) as a rectangle on the sheet; False when it is not one.
bool ParseRange(const std::string& Text, TRect& R)
{
    // Reads up to three letters of either case and up to six digits; the column must be at most
    // 256, the row 1 to 65536, and nothing may follow. "AA10" gives C = 27, so Col 26 and Row 9.
    auto Cell = [](const std::string& T, int& Col, int& Row) {
        size_t i = 0;
        long C = 0, N = 0;
        while (i < T.size() && std::isalpha(static_cast<unsigned char>(T[i])) && i < 3)
            C = C * 26 + (std::toupper(static_cast<unsigned char>(T[i++])) - 'A' + 1);
        const size_t Digits = i;
        while (i < T.size() && std::isdigit(static_cast<unsigned char>(T[i])) && i - Digits < 6)
            N = N * 10 + (T[i++] - '0');
        if (Digits == 0 || i == Digits || i != T.size() || C > 256 || N < 1 || N > 65536)
            return false;
        Col = int(C - 1);
        Row = int(N - 1);
        return true;
    };
    const size_t Colon = Text.find(':');
    const std::string First = Text.substr(0, Colon);
    // Without a colon, both corners come from the same cell.
    const std::string Last = Colon == std::string::npos ? First : Text.substr(Colon + 1);
    if (!Cell(First, R.Left, R.Top) || !Cell(Last, R.Right, R.Bottom))
        return false;
    // A reversed range such as "D6:B3" returns false rather than being swapped.
    return R.Left <= R.Right && R.Top <= R.Bottom;
}

// The copied cells offered on the system clipboard; notes when another program has read the text.
class TOfferedCells : public QMimeData {
public:
    // Left empty, reads of the text go unnoticed.
    std::function<void()> OnTextRead;

protected:
    // Runs when another program requests a format. Only a text/plain request schedules OnTextRead,
    // 500 ms later, so the data returned here goes out before the callback runs.
    QVariant retrieveData(const QString& MimeType, QMetaType Type) const override
    {
        const QVariant Data = QMimeData::retrieveData(MimeType, Type);
        if (OnTextRead && (MimeType == QLatin1String("text/plain") || MimeType.startsWith("text/plain;")))
            QTimer::singleShot(500, OnTextRead);
        return Data;
    }
};

// Loads IN, sorts a range on its first column (ascending), saves OUT, then copies a range and keeps the
// process (and so the clipboard) alive until another program has read the text, the clipboard changed
// owner, or a minute passed.
int Edit(int argc, char** argv)
{
    // argv[2] and argv[3] exist because main calls Edit only when argc is at least 4.
    const std::string In = argv[2], Out = argv[3];
    std::string SortText, CopyText;
    // Options come in pairs after OUT. An option without a value, or an unknown one, prints the
    // usage and returns 2, and a repeated option keeps its last value.
    for (int i = 4; i < argc; i += 2) {
        const std::string Option = argv[i];
        if (i + 1 >= argc)
            return Usage();
        if (Option == "--sort")
            SortText = argv[i + 1];
        else if (Option == "--copy")
            CopyText = argv[i + 1];
        else
            return Usage();
    }
    TRect SortRect{}, CopyRect{};
    // Both ranges are checked before the file is loaded, so a bad range never produces OUT.
    if ((!SortText.empty() && !ParseRange(SortText, SortRect)) || (!CopyText.empty() && !ParseRange(CopyText, CopyRect))) {
        std::cerr << "invalid range\n";
        return 2;
    }
    THeadlessHost Host(800, 600);
    TsxSpreadSheetBook Book(Host);
    if (!Load(Book, In))
        return 1;
    // Sort and copy both act on the active page.
    TsxSSBookSheet& Sheet = Book.Pages(Book.ActivePage());
    if (!SortText.empty())
        Sheet.Sort(SortRect, {TsxSSSortDirection::sdAscending});
    // OUT is saved before the copy, so it holds the sorted sheet whether or not --copy is given.
    Book.SaveToFile(Out);
    if (CopyText.empty())
        return 0;

    // The book writes to an in-memory clipboard; its text and block then go to the system one.
    auto Saved = SetClipboardService(std::make_unique<THeadlessClipboard>());
    Sheet.Copy(CopyRect, false);
    const std::string Text = Clipboard().GetText();
    const std::string Block = Clipboard().GetFormat(SSClipboardMimeType);
    SetClipboardService(std::move(Saved));

    // Qt sees only the program name, so IN, OUT and the options are never taken as Qt arguments.
    // Argc stays alive for as long as App does.
    int Argc = 1;
    QGuiApplication App(Argc, argv);
    auto* Data = new TOfferedCells;
    Data->setText(QString::fromStdString(Cp1252ToUtf8(Text)));
    Data->setData(SSClipboardMimeType, QByteArray(Block.data(), qsizetype(Block.size())));
    Data->OnTextRead = [] { QGuiApplication::quit(); };
    QClipboard* System = QGuiApplication::clipboard();
    // The Qt clipboard takes ownership of Data.
    System->setMimeData(Data, QClipboard::Clipboard);
    // Ends the program once another program takes over the clipboard.
    QObject::connect(System, &QClipboard::changed, [System](QClipboard::Mode Mode) {
        if (Mode == QClipboard::Clipboard && !System->ownsClipboard())
            QGuiApplication::quit();
    });
    // A fallback, so the process waits at most a minute when nothing reads the text.
    QTimer::singleShot(60000, [] { QGuiApplication::quit(); });
    App.exec();
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    // Each command needs at least a file. dump wants exactly one, resave exactly two and edit at
    // least two; any other shape falls through to Usage at the end.
    if (argc < 3)
        return Usage();
    const std::string Command = argv[1];
    try {
        // Edit builds its own host and book, so it is dispatched before these are made.
        if (Command == "edit" && argc >= 4)
            return Edit(argc, argv);
        THeadlessHost Host(800, 600);
        TsxSpreadSheetBook Book(Host);
        if (Command == "dump" && argc == 3) {
            if (!Load(Book, argv[2]))
                return 1;
            Dump(Book);
            return 0;
        }
        if (Command == "resave" && argc == 4) {
            if (!Load(Book, argv[2]))
                return 1;
            Book.SaveToFile(argv[3]);
            return 0;
        }
    } catch (const Exception& E) {
        // Errors of type Exception give exit code 1; exceptions of other types are not caught
        // here.
        std::cerr << E.Message() << "\n";
        return 1;
    }
    return Usage();
}
