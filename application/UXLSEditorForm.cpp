// The workbook document window: a workbook under a bar showing the selected cell's reference and its text.
#include "application/UXLSEditorForm.h"

#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QVBoxLayout>

#include "application/UMain.h"
#include "application/dialogs/EasyColorBox.h"
#include "application/dialogs/UCellsModify.h"
#include "platform/Guard.h"
#include "platform/Services.h"
#include "platform/SysUtils.h"
#include "platform/qt/QtEditorHost.h"
#include "platform/qt/QtGuard.h"
#include "platform/qt/QtMainWindowHost.h"
#include "platform/qt/QtText.h"
#include "spreadsheet/control/sxSSCellObject.h"
#include "spreadsheet/control/sxSpreadSheetBook.h"
#include "spreadsheet/data/sxSSUtils.h"

namespace pendrel {

namespace {

// The order fixes the index-to-colour mapping used by XlsBoxColorOfIndex, so index 2 shows clRed
// and index 15 shows clGray.
constexpr TColor BoxColors[16] = {clBlack, clWhite, clRed,    clLime,   clBlue, clYellow, clFuchsia, clAqua,
                                  clMaroon, clGreen, clNavy, clOlive, clPurple, clTeal, clSilver, clGray};

// These are the highest valid column and row indices. SetBorders and CalculateSummary test against
// them to tell when the selection touches the sheet's edge.
constexpr int LastCol = sxMaxCols - 1;
constexpr int LastRow = sxMaxRows - 1;

// One undo step for a whole command: the cell accessors inside join it.
class TFormatGroup {
public:
    // If the book has no history link, or BeginComplexAction refuses, FOpened stays false. The
    // destructor then ends nothing.
    TFormatGroup(TsxSpreadSheetBook& Book, const std::string& Caption) : FLink(Book.HistoryLink())
    {
        FOpened = FLink && FLink->BeginComplexAction(Caption);
    }
    ~TFormatGroup()
    {
        if (FOpened)
            FLink->EndComplexAction();
    }
    // Copying is forbidden, so EndComplexAction cannot run twice for one BeginComplexAction.
    TFormatGroup(const TFormatGroup&) = delete;
    TFormatGroup& operator=(const TFormatGroup&) = delete;

private:
    IsxSSHistoryLink* FLink;
    bool FOpened = false;
};

// The book's update lock for the life of the scope.
class TBookUpdate {
public:
    // Callers declare this after their TFormatGroup, so EndUpdate runs before EndComplexAction
    // when the scope closes.
    explicit TBookUpdate(TsxSpreadSheetBook& Book) : FBook(Book) { FBook.BeginUpdate(); }
    ~TBookUpdate() { FBook.EndUpdate(); }
    TBookUpdate(const TBookUpdate&) = delete;
    TBookUpdate& operator=(const TBookUpdate&) = delete;

private:
    TsxSpreadSheetBook& FBook;
};

// A1 style writes the column name followed by the row name. R1C1 style writes "R" and the row
// name, then "C" and the column name asked for with the flag set.
std::string CellName(int Col, int Row, bool R1C1)
{
    if (R1C1)
        return "R" + TsxSSUtils::RowNameByIndex(Row) + "C" + TsxSSUtils::ColumnNameByIndex(Col, true);
    return TsxSSUtils::ColumnNameByIndex(Col, false) + TsxSSUtils::RowNameByIndex(Row);
}

} // namespace

TColor XlsBoxColorOfIndex(TsxSSColor Index)
{
    // Any index of 16 or more falls back to clWindow.
    return Index < 16 ? BoxColors[Index] : clWindow;
}

TsxSSColor XlsIndexOfBoxColor(const TsxSSPalette& Palette, TColor Color)
{
    // First match wins, so a colour that appears twice in Palette maps to its lowest index. A
    // colour not found gives 1.
    for (size_t i = 0; i < Palette.size(); ++i)
        if (Palette[i] == Color)
            return static_cast<TsxSSColor>(i);
    return 1;
}

int XlsFontSizeOfText(const std::string& Text)
{
    int size = 0;
    // The text is trimmed first, so " 12 " gives 12. Empty text or "12.5" fails TryStrToInt and
    // gives 10.
    return TryStrToInt(Trim(Text), size) ? size : 10;
}

TXLSEditorForm::TXLSEditorForm(TMain& Main, QWidget* Parent)
    : TDocumentForm(Main, "TXLSEditorForm", "XLSEditorForm", Parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    // The bar above the book is 21 pixels high. It holds a 143-pixel panel, made of the 84-pixel
    // reference label plus the "Cell text =" label, and the edit line takes the remaining width.
    pnCell = new QWidget(this);
    pnCell->setObjectName("pnCell");
    pnCell->setFixedHeight(21);
    auto* bar = new QHBoxLayout(pnCell);
    bar->setContentsMargins(0, 0, 0, 0);
    bar->setSpacing(0);
    PanelCells = new QWidget(pnCell);
    PanelCells->setObjectName("PanelCells");
    PanelCells->setFixedWidth(143);
    auto* cells = new QHBoxLayout(PanelCells);
    cells->setContentsMargins(0, 0, 0, 0);
    cells->setSpacing(0);
    PanelCellRect = new QLabel("A1", PanelCells);
    PanelCellRect->setObjectName("PanelCellRect");
    PanelCellRect->setFixedWidth(84);
    PanelCellRect->setAlignment(Qt::AlignCenter);
    PanelCellRect->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    pnCellText = new QLabel("Cell text =  ", PanelCells);
    pnCellText->setObjectName("pnCellText");
    pnCellText->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    cells->addWidget(PanelCellRect);
    cells->addWidget(pnCellText, 1);
    EditCellText = new QLineEdit(pnCell);
    EditCellText->setObjectName("EditCellText");
    // No tab stop: a click reaches it, Tab does not.
    EditCellText->setFocusPolicy(Qt::ClickFocus);
    // This filter routes the line's FocusOut and Enter key to eventFilter, which commits the edit.
    EditCellText->installEventFilter(this);
    bar->addWidget(PanelCells);
    bar->addWidget(EditCellText, 1);
    layout->addWidget(pnCell);

    sxSpreadSheetBookHost = new TQtEditorHost(this);
    sxSpreadSheetBookHost->setObjectName("sxSpreadSheetBook");
    // This filter lets eventFilter catch Shift+left-click on the book before the book handles it.
    sxSpreadSheetBookHost->installEventFilter(this);
    layout->addWidget(sxSpreadSheetBookHost, 1);
    // FBook owns the book. sxSpreadSheetBook is a non-owning alias that the destructor clears once
    // the book is gone.
    FBook = std::make_unique<TsxSpreadSheetBook>(*sxSpreadSheetBookHost);
    sxSpreadSheetBook = FBook.get();
    TsxSpreadSheetBook& b = *sxSpreadSheetBook;
    {
        TsxSSFont& font = b.DefaultStyle().Font();
        font.SetName("Microsoft Sans Serif");
        b.DefaultStyle().SetHorzTextAlign(TsxHorzTextAlign::haLEFT);
    }
    b.SetPainterType(TsxSSPainterType::ptOfficeXPStyle);
    b.SetRowHeaderWidth(45);
    // The handlers are assigned before Loaded is called, so anything Loaded triggers already
    // reaches them.
    BindBookEvents();
    // The book takes over its window: painting, input and scroll bars.
    b.Loaded();

    SaveDialog.DefaultExt = "xls";
    SaveDialog.Filter = "XLS files (*.xls)|*.xls|All files (*.*)|*.*";
    SaveDialog.FilterIndex = 1;
    SaveDialog.OverwritePrompt = true;
    SaveDialog.PathMustExist = true;
    SaveDialog.FileMustExist = false;

    // textEdited fires only for user edits, not for setText, so filling the line in
    // sxSpreadSheetBookSetSelection does not write back into the cell.
    GuardedConnect(EditCellText, &QLineEdit::textEdited, this, [this] { EditCellTextChange(); });
    FRoot->Loaded();
}

TXLSEditorForm::~TXLSEditorForm()
{
    // FDestroying is set first, so book events and focus events raised while tearing down return
    // early.
    FDestroying = true;
    // The edit accessor is released before the book it came from. The alias is then cleared so
    // OnHistoryChanged sees no book.
    FEditCell.reset();
    FBook.reset();
    sxSpreadSheetBook = nullptr;
    FRoot.reset();
}

QWidget& TXLSEditorForm::MainHost() const
{
    return *sxSpreadSheetBookHost;
}

void TXLSEditorForm::BindBookEvents()
{
    TsxSpreadSheetBook& b = *sxSpreadSheetBook;
    b.OnSetSelection = [this](TsxCustomSpreadSheetBook&, TsxSSBookSheet& Sheet) {
        sxSpreadSheetBookSetSelection(Sheet);
    };
    // An index outside 0 to PageCount()-1 is ignored. The cancel flag is left as it came, so the
    // change always proceeds.
    b.OnActiveSheetChanging = [this](TsxCustomSpreadSheetBook& Book, int ActiveSheet, bool&) {
        if (ActiveSheet >= 0 && ActiveSheet < Book.PageCount())
            sxSpreadSheetBookSetSelection(Book.Pages(ActiveSheet));
    };
    b.OnSheetPopupMenu = [this](TsxSSBookSheet&, int X, int Y) {
        // X and Y are in the host's coordinates and are mapped to the screen. If the main window
        // has no such menu, nothing pops up.
        if (QMenu* m = FMain.Host().Menu("uiBarPopupMenu"))
            m->popup(sxSpreadSheetBookHost->mapToGlobal(QPoint(X, Y)));
    };
    b.OnCaptionPopupMenu = [this](TsxSSBookSheet&, int X, int Y) {
        if (QMenu* m = FMain.Host().Menu("uiBarPopupMenuSheets"))
            m->popup(sxSpreadSheetBookHost->mapToGlobal(QPoint(X, Y)));
    };
    // Every change marks the document modified; the permissions stay as they are.
    auto modified = [this] {
        // Changes made while the book loads a file, or while the form is being destroyed, do not
        // mark the document modified.
        if (!FDestroying && !sxSpreadSheetBook->IsLoading())
            SetModified(true);
    };
    b.OnCellChange = [modified](TsxSSBookSheet&, int, int) { modified(); };
    b.OnClearCells = [modified](TsxSSBookSheet&, const TRect&, bool&, bool&) { modified(); };
    b.OnDeleteSheet = [modified](int, bool&) { modified(); };
    b.OnExchangeSheets = [modified](int, int, bool&) { modified(); };
    b.OnChangeSheetCaption = [modified](TsxSSBookSheet&, std::string&) { modified(); };
    b.OnFormatCells = [modified](TsxCustomSpreadSheetBook&, TRect&, bool&, TsxSSFormatDialogClass&) { modified(); };
    b.OnMergeCells = [modified](TsxSSBookSheet&, const TRect&, bool, bool&) { modified(); };
    b.OnHistoryChanged = [this, modified](TsxCustomSpreadSheetBook&) {
        // A history emptied by a load or a save is no change.
        if (sxSpreadSheetBook && (sxSpreadSheetBook->History().UndoList().Count() > 0 ||
                                   sxSpreadSheetBook->History().RedoList().Count() > 0))
            modified();
    };
    b.OnResizeCol = [modified](TsxSSBookSheet&, int, uint16_t&) { modified(); };
    b.OnResizeRow = [modified](TsxSSBookSheet&, int, uint16_t&) { modified(); };
}

bool TXLSEditorForm::eventFilter(QObject* Watched, QEvent* Event)
{
    if (!FDestroying) {
        // Only a left press with Shift held is taken over. Any other press reaches the book
        // unchanged.
        if (Watched == sxSpreadSheetBookHost && Event->type() == QEvent::MouseButtonPress) {
            // With Shift the book starts dragging itself at once (towards the Clip Text tree).
            auto* mouse = static_cast<QMouseEvent*>(Event);
            if (mouse->button() == Qt::LeftButton && (mouse->modifiers() & Qt::ShiftModifier)) {
                sxSpreadSheetBookHost->BeginDrag(true);
                // The press started the drag and ended with it: the selection stays as it was.
                return true;
            }
        } else if (Watched == EditCellText && Event->type() == QEvent::FocusOut) {
            // Leaving the line commits its text. Guard keeps an exception in the commit from
            // escaping the event filter.
            Guard([this] { EditCellTextExit(); });
        } else if (Watched == EditCellText && Event->type() == QEvent::KeyPress) {
            auto* key = static_cast<QKeyEvent*>(Event);
            // Return and the keypad Enter both map to key 13. Returning true keeps the key from
            // the line edit.
            if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
                Guard([this] { EditCellTextKeyPress(13); });
                return true;
            }
        }
    }
    // Events not consumed above continue to the base filter.
    return QWidget::eventFilter(Watched, Event);
}

std::string TXLSEditorForm::GetCellText(const TRect& Rect, bool R1C1)
{
    std::string s = CellName(Rect.Left, Rect.Top, R1C1);
    // A single cell gives one name. A larger rectangle joins its top-left and bottom-right names
    // with " x ".
    if (Rect.Right != Rect.Left || Rect.Bottom != Rect.Top)
        s += " x " + CellName(Rect.Right, Rect.Bottom, R1C1);
    return s;
}

void TXLSEditorForm::ShowReference()
{
    TsxSSBookSheet* sheet = sxSpreadSheetBook->ActiveSheet();
    // Without an active sheet, the label and status panel keep their old text.
    if (!sheet)
        return;
    const std::string text = GetCellText(sheet->SelectionRect(), sxSpreadSheetBook->R1C1ReferenceStyle());
    PanelCellRect->setText(ToQString(text));
    FMain.SetStatusText(2, text);
}

void TXLSEditorForm::sxSpreadSheetBookSetSelection(TsxSSBookSheet& Sheet)
{
    if (FDestroying)
        return;
    // A pending edit of the line belongs to the cell it started on.
    FEditCell.reset();
    FEditChanged = false;
    {
        const TRect sel = Sheet.SelectionRect();
        std::unique_ptr<TsxSSCellObject> cell = Sheet.GetCellObject(sel.Left, sel.Top);
        // FUpdating is raised while the bar is filled, so EditCellTextChange, EditCellTextExit and
        // ModifyCells return at once. TClear lowers it on every exit from the block, including an
        // exception.
        FUpdating = true;
        struct TClear {
            bool& F;
            ~TClear() { F = false; }
        } clear{FUpdating};
        // The line shows the top-left cell of the selection, not the whole range.
        EditCellText->setText(ToQString(cell->GetText()));
        TsxSSCellStyle& style = cell->CellStyle();
        TMainWindowHost& h = FMain.Host();
        const TsxSSFont& font = style.Font();
        // The palette indices of the font and background colours are turned into box colours.
        // Indices 16 and above therefore show the window colour.
        FMain.ShowBarFont(font.Name(), font.Size(), XlsBoxColorOfIndex(font.FontColor()),
                          XlsBoxColorOfIndex(style.Brush().BackgroundColor()));
        // Each font style bit sets its own toolbar check, so a bold italic cell checks both
        // BoldFont and ItalicFont.
        const uint8_t fs = font.Style();
        h.SetActionChecked("BoldFont", (fs & sxfsBold) != 0);
        h.SetActionChecked("ItalicFont", (fs & sxfsItalic) != 0);
        h.SetActionChecked("UnderlineFont", (fs & sxfsUnderline) != 0);
        h.SetActionChecked("StrikeoutFont", (fs & sxfsStrikeOut) != 0);
        const TsxHorzTextAlign a = style.HorzTextAlign();
        h.SetActionChecked("AlignLeft", a == TsxHorzTextAlign::haLEFT);
        h.SetActionChecked("AlignCenter", a == TsxHorzTextAlign::haCENTER);
        h.SetActionChecked("AlignRight", a == TsxHorzTextAlign::haRIGHT);
        h.SetActionChecked("AlignJustify", a == TsxHorzTextAlign::haJUSTIFY);
        h.SetActionChecked("WordWrap", style.WordBreak());
    }
    const std::string text = GetCellText(Sheet.SelectionRect(), sxSpreadSheetBook->R1C1ReferenceStyle());
    PanelCellRect->setText(ToQString(text));
    FMain.SetStatusText(2, text);
}

void TXLSEditorForm::EditCellTextChange()
{
    if (FUpdating || FDestroying)
        return;
    // Each edit writes the whole line text into the cell right away, and UpdateControl repaints
    // it.
    TsxSSBookSheet* sheet = sxSpreadSheetBook->ActiveSheet();
    if (!sheet)
        return;
    const TRect sel = sheet->SelectionRect();
    // One accessor from the first change to the exit: the typing undoes as one step.
    if (!FEditCell)
        FEditCell = sheet->GetCellObject(sel.Left, sel.Top);
    FEditChanged = true;
    FEditCell->SetText(FromQString(EditCellText->text()), false);
    sxSpreadSheetBook->UpdateControl();
}

// If nothing was typed, this only releases the accessor, gives focus back to the book and
// refreshes the reference.
void TXLSEditorForm::EditCellTextExit()
{
    if (FUpdating || FDestroying)
        return;
    TsxSSBookSheet* sheet = sxSpreadSheetBook->ActiveSheet();
    if (!sheet)
        return;
    if (FEditChanged) {
        if (!FEditCell) {
            const TRect sel = sheet->SelectionRect();
            FEditCell = sheet->GetCellObject(sel.Left, sel.Top);
        }
        // The accessor is moved out before the write, so FEditCell is already empty even if
        // SetCellText throws.
        std::unique_ptr<TsxSSCellObject> cell = std::move(FEditCell);
        FEditChanged = false;
        // The text typed so far is submitted once more through SetCellText, using the same
        // accessor that took the keystrokes.
        cell->SetCellText(cell->GetText());
    }
    FEditCell.reset();
    sxSpreadSheetBook->UpdateControl();
    if (sxSpreadSheetBookHost->isVisible())
        sxSpreadSheetBookHost->setFocus();
    ShowReference();
}

void TXLSEditorForm::EditCellTextKeyPress(char Key)
{
    if (Key != 13)
        return;
    // Moving the focus can fire FocusOut, which already runs EditCellTextExit. If it did, the call
    // below finds FEditChanged false and only refocuses and refreshes.
    if (sxSpreadSheetBookHost->isVisible())
        sxSpreadSheetBookHost->setFocus();
    EditCellTextExit();
}

void TXLSEditorForm::SetCellsStyle(const TCellsStyleMembers& What, const TCellsStyleValues& V)
{
    using M = TCellsStyleMember;
    TsxSSBookSheet* sheet = sxSpreadSheetBook->ActiveSheet();
    if (!sheet)
        return;
    const TRect sel = sheet->SelectionRect();
    {
        TFormatGroup group(*sxSpreadSheetBook, "Format cells");
        TBookUpdate update(*sxSpreadSheetBook);
        // Every cell of the selection gets its own accessor, and all writes fall inside one update
        // lock and one undo group.
        for (int row = sel.Top; row <= sel.Bottom; ++row)
            for (int col = sel.Left; col <= sel.Right; ++col) {
                std::unique_ptr<TsxSSCellObject> cell = sheet->GetCellObject(col, row);
                TsxSSCellStyle& style = cell->CellStyle();
                style.BeginUpdate();
                TsxSSFont& font = style.Font();
                if (What.Contains(M::csFontName))
                    font.SetName(V.FontName);
                if (What.Contains(M::csFontSize))
                    font.SetSize(V.FontSize);
                // The style is read per cell and only the named bits change. With What = {csBold}
                // and V.FontStyle containing bold, each cell gains bold and keeps its own italic,
                // underline and strikeout.
                uint8_t fs = font.Style();
                const std::pair<M, uint8_t> styles[] = {{M::csBold, sxfsBold},
                                                        {M::csItalic, sxfsItalic},
                                                        {M::csUnderline, sxfsUnderline},
                                                        {M::csStrikeout, sxfsStrikeOut}};
                bool styleChanged = false;
                for (const auto& [member, bit] : styles)
                    if (What.Contains(member)) {
                        fs = (V.FontStyle & bit) ? (fs | bit) : (fs & ~bit);
                        styleChanged = true;
                    }
                // SetStyle is skipped when no style member was named, so the font style is not
                // written needlessly.
                if (styleChanged)
                    font.SetStyle(fs);
                if (What.Contains(M::csFontColor))
                    font.SetFontColor(V.FontColor);
                if (What.Contains(M::csBackColor))
                    style.Brush().SetBackgroundColor(V.BackColor);
                if (What.Contains(M::csWordBreak))
                    style.SetWordBreak(V.WordBreak);
                if (What.Contains(M::csHorzAlign))
                    style.SetHorzTextAlign(V.HorzAlign);
                if (What.Contains(M::csVertAlign))
                    style.SetVertTextAlign(V.VertAlign);
                style.EndUpdate();
            }
    }
    // The braces close first, so EndUpdate and EndComplexAction both run before the repaint.
    sxSpreadSheetBook->UpdateControl();
}

void TXLSEditorForm::SetBorders(int Kind)
{
    using L = TsxSSEdgeLineStyle;
    // Each row holds left, top, right, bottom and inner styles. lsNone leaves that edge untouched,
    // while lsDefault writes the default style. For example, kind 5 puts thin lines everywhere,
    // and kind 0 resets every edge to default.
    constexpr L No = L::lsNone, Df = L::lsDefault, Th = L::lsThin, Tk = L::lsThick, Db = L::lsDouble;
    // Left, top, right, bottom, inner lines.
    static constexpr L Table[12][5] = {
        {Df, Df, Df, Df, Df}, {No, No, No, Db, Df}, {No, Th, No, Tk, Df}, {No, No, No, Th, Df},
        {No, No, No, Tk, Df}, {Th, Th, Th, Th, Th}, {Th, No, No, No, Df}, {No, Th, No, Th, Df},
        {Th, Th, Th, Th, Df}, {No, No, Th, No, Df}, {No, Th, No, Db, Df}, {Tk, Tk, Tk, Tk, Df},
    };
    // Kinds outside 0 to 11 do nothing.
    if (Kind < 0 || Kind > 11)
        return;
    TsxSSBookSheet* sheet = sxSpreadSheetBook->ActiveSheet();
    if (!sheet)
        return;
    const L* k = Table[Kind];
    const TRect sel = sheet->SelectionRect();
    auto edge = [&](int Col, int Row, int Edge, L Style) {
        if (Style == L::lsNone)
            return;
        std::unique_ptr<TsxSSCellObject> cell = sheet->GetCellObject(Col, Row);
        cell->CellStyle().Borders().Edge(Edge).SetStyle(Style);
    };
    {
        TFormatGroup group(*sxSpreadSheetBook, "Format cells");
        TBookUpdate update(*sxSpreadSheetBook);
        for (int row = sel.Top; row <= sel.Bottom; ++row)
            edge(sel.Left, row, eLeft, k[0]);
        for (int col = sel.Left; col <= sel.Right; ++col)
            edge(col, sel.Top, eTop, k[1]);
        // A cell's right and bottom lines are drawn from its neighbours' left and top edges; at the
        // sheet's last column or row there is no neighbour, so the selection's own edges take them.
        for (int row = sel.Top; row <= sel.Bottom; ++row) {
            // For example, a selection ending left of the last column sets the right line on the
            // left edge of the next column's cells. A selection ending at LastCol sets its own
            // cells' right edge instead.
            if (sel.Right < LastCol)
                edge(sel.Right + 1, row, eLeft, k[2]);
            else
                edge(sel.Right, row, eRight, k[2]);
        }
        for (int col = sel.Left; col <= sel.Right; ++col) {
            if (sel.Bottom < LastRow)
                edge(col, sel.Bottom + 1, eTop, k[3]);
            else
                edge(col, sel.Bottom, eBottom, k[3]);
        }
        // The inner horizontal lines are the top edges of every selected row below the first. The
        // inner vertical lines below are the left edges of every column after the first.
        for (int row = sel.Top + 1; row <= sel.Bottom; ++row)
            for (int col = sel.Left; col <= sel.Right; ++col)
                edge(col, row, eTop, k[4]);
        for (int col = sel.Left + 1; col <= sel.Right; ++col)
            for (int row = sel.Top; row <= sel.Bottom; ++row)
                edge(col, row, eLeft, k[4]);
    }
    sxSpreadSheetBook->UpdateControl();
}

void TXLSEditorForm::CalculateSummary(const std::string& FunctionName)
{
    TsxSSBookSheet* sheet = sxSpreadSheetBook->ActiveSheet();
    if (!sheet)
        return;
    const TRect sel = sheet->SelectionRect();
    if (sel.Bottom >= LastRow) {
        // Nothing below the selection: a formula there would never be saved.
        sxSpreadSheetBook->UpdateControl();
        ShowMessage(NoRowBelowMessage);
        return;
    }
    const bool r1c1 = sxSpreadSheetBook->R1C1ReferenceStyle();
    // For example, a selection from B2 to B5 puts "=SUM(B2:B5)" into B6 when FunctionName is
    // "SUM". A single cell uses just its own name, and the range uses ":" rather than
    // GetCellText's " x ".
    std::string range = CellName(sel.Left, sel.Top, r1c1);
    if (sel.Right != sel.Left || sel.Bottom != sel.Top)
        range += ":" + CellName(sel.Right, sel.Bottom, r1c1);
    {
        // The formula goes under the bottom-right cell, so a multi-column selection gets one
        // formula below its last column only.
        std::unique_ptr<TsxSSCellObject> cell = sheet->GetCellObject(sel.Right, sel.Bottom + 1);
        cell->SetCellText("=" + FunctionName + "(" + range + ")");
    }
    sxSpreadSheetBook->UpdateControl();
}

void TXLSEditorForm::ModifyCells(bool IsInsert)
{
    // While the bar is being filled, no dialog is shown.
    if (FUpdating)
        return;
    TsxSSBookSheet* sheet = sxSpreadSheetBook->ActiveSheet();
    if (!sheet)
        return;
    TCellsModify dialog(this);
    // Half of the form's right and bottom screen coordinates.
    const QPoint at = mapToGlobal(QPoint(0, 0));
    dialog.move((at.x() + width()) / 2, (at.y() + height()) / 2);
    // A cancelled dialog leaves the sheet untouched. Otherwise, the chosen shift mode is passed on
    // unchanged.
    if (!dialog.Execute(IsInsert))
        return;
    const TRect sel = sheet->SelectionRect();
    if (IsInsert)
        sheet->InsertCells(sel, dialog.Mode);
    else
        sheet->DeleteCells(sel, dialog.Mode);
}

void TXLSEditorForm::FormCreate()
{
    sxSpreadSheetBook->History().SetUndoLimit(0);
}

void TXLSEditorForm::FormActivate()
{
    if (FDestroying)
        return;
    TMainWindowHost& h = FMain.Host();
    h.SetActionChecked("FormattingMarks", false);
    // Activating this form brings the main window's status panels, toolbar and check marks in line
    // with this workbook.
    FMain.SetColorBoxesCustom(false);
    FMain.SetStatusText(3, FModified ? "Modified" : "Not modified");
    FMain.SetStatusText(4, sxSpreadSheetBook->ReadOnly() ? "Read only" : "Writable");
    FMain.SetStatusText(0, StatusReady);
    FMain.ApplyToolbarState(TDocumentKind::dkWorkbook);
    TsxSpreadSheetBook& b = *sxSpreadSheetBook;
    h.SetActionChecked("AutomaticCalculation", b.AutoRecalc());
    h.SetActionChecked("ShowCaptions", b.ShowCaptionBar());
    h.SetActionChecked("ShowFormulas", b.ShowFormulas());
    h.SetActionChecked("ShowGrid", b.ShowGrid());
    h.SetActionChecked("ShowHeaders", b.ShowHeaders());
    h.SetActionChecked("R1C1ReferenceStyle", b.R1C1ReferenceStyle());
    // The font bar, toolbar checks and cell line are refreshed from the active sheet's current
    // selection.
    if (TsxSSBookSheet* sheet = b.ActiveSheet())
        sxSpreadSheetBookSetSelection(*sheet);
}

} // namespace pendrel
