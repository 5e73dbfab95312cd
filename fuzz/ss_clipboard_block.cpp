// Fuzz target: bytes offered as the workbook's private clipboard block and pasted into a headless book.
// links: pendrel_spreadsheet pendrel_platform
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "platform/Clipboard.h"
#include "platform/EditorHost.h"
#include "platform/Services.h"
#include "spreadsheet/control/sxSSCellObject.h"
#include "spreadsheet/control/sxSSClipboard.h"
#include "spreadsheet/control/sxSpreadSheetBook.h"
#include "spreadsheet/data/sxSSErrors.h"

using namespace pendrel;

namespace {

std::string State(TsxSSBookSheet& Sheet)
{
    std::string R;
    TsxSSDataStorage& S = Sheet.Storage();
    S.ForEachRecord([&](int C, int Row, const TsxSSCellRec&) {
        R += std::to_string(C) + "," + std::to_string(Row) + "=" + S.GetCellEditText(C, Row) + ";";
    });
    for (const TRect& M : S.MergedCells().List())
        R += "m" + std::to_string(M.Left) + "," + std::to_string(M.Top) + ";";
    return R;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    static bool Installed = [] {
        SetClipboardService(std::make_unique<THeadlessClipboard>());
        return true;
    }();
    (void)Installed;
    // One book serves many inputs (made again now and then, so fonts and styles from earlier inputs do not
    // pile up); each input starts from the same cells. The last book stays for the process's life: the
    // drawing helpers it releases are themselves statics.
    static THeadlessHost* Host = new THeadlessHost(400, 300);
    static TsxSpreadSheetBook* Owned = nullptr;
    static int Uses = 0;
    if (!Owned || ++Uses % 500 == 0) {
        delete Owned;
        Owned = new TsxSpreadSheetBook(*Host);
        Owned->SetPageCount(2);
    }
    TsxSpreadSheetBook& Book = *Owned;
    TsxSSBookSheet& Sheet = Book.Pages(0);
    // As a paste from the keyboard does: the view is laid out once when the update ends, not once per cell.
    Book.BeginUpdate();
    Sheet.GetCellObject(1, 1)->SetCellText("x");
    Sheet.GetCellObject(2, 1)->SetCellText("=B2&\"y\"");
    Sheet.SetMergedState({5, 5, 6, 6}, true);
    Book.History().Clear();
    const std::string Bytes(reinterpret_cast<const char*>(Data), Size);
    Clipboard().SetTextAndFormats(std::string(), {{SSClipboardMimeType, Bytes}});
    const std::string Before = State(Sheet);
    TRect Pasted;
    bool Used = false;
    try {
        Used = Book.PasteOwnFormat(Sheet, 3, 2, Pasted);
    } catch (const ESpreadSheetError&) {
        Used = false;
    }
    if (!Used && State(Sheet) != Before)
        std::abort();
    // Recalculates every formula (pasted ones included) and lays the view out.
    Book.EndUpdate();
    // Back to an empty sheet, so an input leaves next to nothing allocated behind it (else every input
    // would look like a leak to the fuzzer, which then checks the whole heap).
    Sheet.Storage().Clear();
    Sheet.Storage().MergedCells().Clear();
    Book.History().Clear();
    Clipboard().SetTextAndFormats(std::string(), {});
    return 0;
}
