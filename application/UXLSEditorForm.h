// The workbook document window: a workbook under a bar showing the selected cell's reference and its text.
#pragma once

#include <QPointer>

#include <memory>
#include <string>
#include <vector>

#include "application/UDocumentForm.h"
#include "platform/Types.h"
#include "spreadsheet/data/sxExcelConst.h"
#include "spreadsheet/data/sxSSStyle.h"

class QLabel;
class QLineEdit;

namespace pendrel {

class TQtEditorHost;
class TsxSpreadSheetBook;
class TsxSSBookSheet;
class TsxSSCellObject;

// What SetCellsStyle may change.
enum class TCellsStyleMember {
    csFontName, csFontSize, csBold, csItalic, csUnderline, csStrikeout, csFontColor, csBackColor, csWordBreak,
    csHorzAlign, csVertAlign
};
using TCellsStyleMembers = TSet<TCellsStyleMember>;

// The values SetCellsStyle writes (only those named in What are used).
struct TCellsStyleValues {
    TsxVertTextAlign VertAlign = TsxVertTextAlign::vaCENTER;
    TsxHorzTextAlign HorzAlign = TsxHorzTextAlign::haGENERAL;
    bool WordBreak = false;
    TsxSSColor FontColor = 0;
    TsxSSColor BackColor = 0;
    uint8_t FontStyle = 0;  // sxfsBold, sxfsItalic, sxfsUnderline, sxfsStrikeOut
    std::string FontName;
    int FontSize = 10;
};

// The 16 palette colours the bar's colour boxes show; any other index shows the window colour.
TColor XlsBoxColorOfIndex(TsxSSColor Index);
// A box colour as a palette index: the first equal entry of Palette, else 1.
TsxSSColor XlsIndexOfBoxColor(const TsxSSPalette& Palette, TColor Color);
// The size box's text as a font size: 10 when it is not an integer.
int XlsFontSizeOfText(const std::string& Text);

class TXLSEditorForm : public TDocumentForm {
public:
    static constexpr const char* NoRowBelowMessage = "There is no row below the selection for the summary";

    TXLSEditorForm(TMain& Main, QWidget* Parent = nullptr);
    ~TXLSEditorForm() override;

    // The components of the form.
    TQtEditorHost* sxSpreadSheetBookHost = nullptr;
    TsxSpreadSheetBook* sxSpreadSheetBook = nullptr;
    QWidget* pnCell = nullptr;
    QWidget* PanelCells = nullptr;
    QLabel* PanelCellRect = nullptr;
    QLabel* pnCellText = nullptr;
    QLineEdit* EditCellText = nullptr;

    TsxSpreadSheetBook& Book() const { return *sxSpreadSheetBook; }
    TCustomEasyEdit* MainEditor() const override { return nullptr; }
    std::vector<TCustomEasyEdit*> Views() const override { return {}; }
    QWidget& MainHost() const override;
    bool Updating() const { return FUpdating; }

    // The reference text of a cell rectangle ("B2", "B2 x D7").
    static std::string GetCellText(const TRect& Rect, bool R1C1);
    // Applies the members of What to every cell of the selection, as one undo step.
    void SetCellsStyle(const TCellsStyleMembers& What, const TCellsStyleValues& Values);
    // Border kinds 0 to 11 over the selection, as one undo step.
    void SetBorders(int Kind);
    // "=FunctionName(range)" into the cell below the selection's bottom-right cell.
    void CalculateSummary(const std::string& FunctionName);
    // Asks how to shift, then inserts or deletes the selection's cells.
    void ModifyCells(bool IsInsert);

    // Events.
    void FormCreate();
    void FormActivate() override;
    void sxSpreadSheetBookSetSelection(TsxSSBookSheet& Sheet);
    void EditCellTextChange();
    void EditCellTextExit();
    void EditCellTextKeyPress(char Key);

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    void BindBookEvents();
    void ShowReference();
    // The accessor the edit line holds from its first change to its exit.
    std::unique_ptr<TsxSSCellObject> FEditCell;
    std::unique_ptr<TsxSpreadSheetBook> FBook;
    bool FUpdating = false;
    bool FEditChanged = false;
};

} // namespace pendrel
