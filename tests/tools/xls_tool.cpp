// Workbook file tool: dumps an XLS file as the engine reads it, or reads and saves it again.
#include <cstdio>
#include <iostream>
#include <sstream>
#include <string>

#include "platform/Classes.h"
#include "platform/Cp1252.h"
#include "spreadsheet/data/sxSSUtils.h"
#include "platform/EditorHost.h"
#include "spreadsheet/control/sxSpreadSheetBook.h"
#include "spreadsheet/data/sxSSErrors.h"

using namespace pendrel;

namespace {

std::string Cell(int Col, int Row) { return TsxSSUtils::ColumnNameByIndex(Col, false) + std::to_string(Row + 1); }

std::string Utf8(const std::string& S) { return Cp1252ToUtf8(S); }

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

void Dump(TsxSpreadSheetBook& Book)
{
    for (int p = 0; p < Book.PageCount(); ++p) {
        TsxSSBookSheet& Sheet = Book.Pages(p);
        TsxSSDataStorage& S = Sheet.Storage();
        std::cout << "sheet " << p << " \"" << Utf8(Sheet.Caption()) << "\""
                  << (Sheet.Protected ? " protected" : "") << (Sheet.ShowGrid() ? "" : " nogrid")
                  << "\n";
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
            if (Rec.ValueType == vtFormula)
                std::cout << "formula " << Utf8(Book.FormulasCache().FormulaText(Rec.FormulaHandle())) << " = "
                          << Utf8(Book.FormulasCache().DisplayText(Rec.FormulaHandle(), false));
            else if (Rec.ValueType == vtNumber) {
                char Buf[40];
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

int Usage()
{
    std::cerr << "usage: xls_tool dump FILE | resave IN OUT\n";
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3)
        return Usage();
    const std::string Command = argv[1];
    try {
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
        std::cerr << E.Message() << "\n";
        return 1;
    }
    return Usage();
}
