// Workbook dialogs' controls on Qt forms: engine controls on their windows, an owner-drawn grid, captions and list boxes.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "platform/EditorHost.h"
#include "platform/qt/QtEditorHost.h"
#include "spreadsheet/control/sxSSCtrls.h"

class QComboBox;
class QWidget;

namespace pendrel {

// A window that holds one engine control made on it; a control without a tab stop takes no focus.
template <class T>
class TQtControlHost : public TQtEditorHost {
public:
    explicit TQtControlHost(QWidget* Parent, bool TabStop = false) : TQtEditorHost(Parent)
    {
        if (!TabStop)
            setFocusPolicy(Qt::NoFocus);
        FControl = std::make_unique<T>(static_cast<IEditorHost&>(*this));
    }
    ~TQtControlHost() override { FControl.reset(); }
    T& Control() { return *FControl; }

private:
    std::unique_ptr<T> FControl;
};

// An owner-drawn grid of equal cells without scroll bars: the arrow keys and the mouse move
// the selected cell, each cell is painted by OnDrawCell.
class TsxDrawGrid : public IEditorHostClient {
public:
    explicit TsxDrawGrid(IEditorHost& Host) : FHost(Host) { FHost.SetClient(this); }
    ~TsxDrawGrid() override { FHost.SetClient(nullptr); }
    void SetLayout(int ColCount, int RowCount, int ColWidth, int RowHeight);
    int Col() const { return FCol; }
    int Row() const { return FRow; }
    // Selects a cell when OnSelectCell allows it.
    void Select(int Col, int Row);
    TRect CellRect(int Col, int Row) const;
    bool Focused() const { return FHost.Focused(); }
    IEditorHost& Host() const { return FHost; }
    std::function<void(TsxDrawGrid& Sender, TCanvas& Canvas, int Col, int Row, const TRect& R, bool Selected)> OnDrawCell;
    std::function<void(TsxDrawGrid& Sender, int Col, int Row, bool& CanSelect)> OnSelectCell;

    void Paint(TCanvas& Canvas, const TRect& Clip) override;
    void KeyDown(uint16_t& Key, TShiftState Shift) override;
    void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void FocusChanged(bool Focused) override { FHost.InvalidateAll(); }
    bool WantReturns() const override { return false; }

private:
    IEditorHost& FHost;
    int FColCount = 1, FRowCount = 1, FColWidth = 64, FRowHeight = 24;
    int FCol = 0, FRow = 0;
};

// Captions for a form's controls: a bevel takes its caption text, any other control its caption.
using TsxCaptioned = std::variant<QWidget*, TsxLabelBevel*>;
// Each control whose index is also an index of Captions gets that caption; the rest keep theirs.
void SetCaptions(const std::vector<TsxCaptioned>& Controls, const std::vector<std::string>& Captions);
// Appends the items to the box and chooses the first.
void FillComboBox(QComboBox* Combo, const std::vector<std::string>& Items);

} // namespace pendrel
