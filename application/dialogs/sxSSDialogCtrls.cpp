// Workbook dialogs' controls on Qt forms: engine controls on their windows, an owner-drawn grid, captions and list boxes.
#include "application/dialogs/sxSSDialogCtrls.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QTabWidget>
#include <QWidget>

#include <algorithm>

#include "platform/qt/QtText.h"

namespace pendrel {

void TsxDrawGrid::SetLayout(int ColCount, int RowCount, int ColWidth, int RowHeight)
{
    // Each count and size is kept at 1 or more; MouseDown divides by the cell sizes.
    FColCount = std::max(1, ColCount);
    FRowCount = std::max(1, RowCount);
    FColWidth = std::max(1, ColWidth);
    FRowHeight = std::max(1, RowHeight);
    // The selection is pulled into the new range without asking OnSelectCell. For example, column
    // 5 becomes 1 when ColCount is 2.
    FCol = std::clamp(FCol, 0, FColCount - 1);
    FRow = std::clamp(FRow, 0, FRowCount - 1);
    FHost.InvalidateAll();
}

TRect TsxDrawGrid::CellRect(int Col, int Row) const
{
    // Cells start at the host's origin with no gaps. At 62×21, cell (1,2) is {62,42,124,63}.
    return {Col * FColWidth, Row * FRowHeight, (Col + 1) * FColWidth, (Row + 1) * FRowHeight};
}

void TsxDrawGrid::Select(int Col, int Row)
{
    // Moving past an edge is silently ignored, so arrow keys stop at the border.
    if (Col < 0 || Row < 0 || Col >= FColCount || Row >= FRowCount)
        return;
    bool can = true;
    // Selection is allowed unless the handler sets can to false.
    if (OnSelectCell)
        OnSelectCell(*this, Col, Row, can);
    if (!can)
        return;
    // Only the old and new cells are repainted.
    FHost.Invalidate(CellRect(FCol, FRow), false);
    FCol = Col;
    FRow = Row;
    FHost.Invalidate(CellRect(FCol, FRow), false);
}

void TsxDrawGrid::Paint(TCanvas& Canvas, const TRect&)
{
    // Clears any brush bitmap left over, then fills the whole client area before drawing cells.
    // Every cell is drawn, whatever the clip.
    Canvas.Brush().SetBitmap(nullptr);
    Canvas.Brush().SetStyle(TBrushStyle::bsSolid);
    Canvas.Brush().SetColor(clWindow);
    Canvas.FillRect(FHost.ClientRect());
    for (int c = 0; c < FColCount; ++c)
        for (int r = 0; r < FRowCount; ++r) {
            const TRect R = CellRect(c, r);
            const bool selected = c == FCol && r == FRow;
            if (OnDrawCell)
                OnDrawCell(*this, Canvas, c, r, R, selected);
            // The dotted frame is drawn after OnDrawCell so it stays on top. It appears only while
            // focused; FocusChanged repaints.
            if (selected && Focused()) {
                Canvas.Pen().SetStyle(TPenStyle::psDot);
                Canvas.Pen().SetColor(clBlack);
                Canvas.Brush().SetStyle(TBrushStyle::bsClear);
                Canvas.Rectangle({R.Left + 1, R.Top + 1, R.Right - 1, R.Bottom - 1});
                Canvas.Brush().SetStyle(TBrushStyle::bsSolid);
                Canvas.Pen().SetStyle(TPenStyle::psSolid);
            }
        }
}

void TsxDrawGrid::KeyDown(uint16_t& Key, TShiftState)
{
    // 37 and 39 move one column left and right; 38 and 40 move one row up and down.
    switch (Key) {
    case 37:
        Select(FCol - 1, FRow);
        break;
    case 39:
        Select(FCol + 1, FRow);
        break;
    case 38:
        Select(FCol, FRow - 1);
        break;
    case 40:
        Select(FCol, FRow + 1);
        break;
    default:
        return;
    }
    // Only these four keys are consumed, even when Select refused the move.
    Key = 0;
}

void TsxDrawGrid::MouseDown(TMouseButton, TShiftState, int X, int Y)
{
    // Any click takes focus, even one outside the cells.
    if (FHost.CanFocus())
        FHost.SetFocus();
    // Integer division truncates toward zero, so X = -1 would otherwise hit column 0. Clicks past
    // the last cell give an index that Select rejects; for example, X = 130 at width 62 gives
    // column 2.
    if (X < 0 || Y < 0)
        return;
    Select(X / FColWidth, Y / FRowHeight);
}

namespace {

// Only the first "&" marks the accelerator; later single markers are not drawn ("&&" stays).
std::string FirstMnemonicOnly(const std::string& Caption)
{
    // "&Ou&tl&ine" becomes "&Outline": the first lone "&" is kept and the later ones are dropped.
    std::string out;
    bool marked = false;
    for (size_t i = 0; i < Caption.size(); ++i) {
        if (Caption[i] != '&') {
            out += Caption[i];
            continue;
        }
        // A pair "&&" is copied as is and does not count as the marker. A trailing lone "&" counts
        // as a marker.
        if (i + 1 < Caption.size() && Caption[i + 1] == '&') {
            out += "&&";
            ++i;
        } else if (!marked) {
            out += '&';
            marked = true;
        }
    }
    return out;
}

} // namespace

void SetCaptions(const std::vector<TsxCaptioned>& Controls, const std::vector<std::string>& Captions)
{
    // Stops at the shorter of the two lists.
    for (size_t i = 0; i < Controls.size() && i < Captions.size(); ++i) {
        // A bevel gets the caption unfiltered; a null bevel is skipped.
        if (auto* bevel = std::get_if<TsxLabelBevel*>(&Controls[i])) {
            if (*bevel)
                (*bevel)->SetCaptionText(Captions[i]);
            continue;
        }
        QWidget* w = std::get<QWidget*>(Controls[i]);
        const QString text = ToQString(FirstMnemonicOnly(Captions[i]));
        if (auto* button = qobject_cast<QAbstractButton*>(w))
            button->setText(text);
        else if (auto* label = qobject_cast<QLabel*>(w))
            label->setText(text);
        else if (auto* group = qobject_cast<QGroupBox*>(w))
            group->setTitle(text);
        else if (w && w->parentWidget() && qobject_cast<QTabWidget*>(w->parentWidget()->parentWidget())) {
            auto* tabs = qobject_cast<QTabWidget*>(w->parentWidget()->parentWidget());
            tabs->setTabText(tabs->indexOf(w), text);
        } else if (w)
            w->setWindowTitle(text);
    }
}

void FillComboBox(QComboBox* Combo, const std::vector<std::string>& Items)
{
    // Appends to existing items without clearing them.
    for (const std::string& item : Items)
        Combo->addItem(ToQString(item));
    // Selects index 0 of the whole list, which is an older item if the box was not empty.
    Combo->setCurrentIndex(0);
}

} // namespace pendrel
