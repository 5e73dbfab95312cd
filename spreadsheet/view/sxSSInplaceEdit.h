// The in-place cell editor: a memo laid over a cell (or a sheet tab) that grows with its text and hands leaving keys back.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/EditorHost.h"
#include "platform/Graphics.h"
#include "platform/MemoEdit.h"
#include "platform/Types.h"
#include "spreadsheet/data/sxExcelConst.h"

namespace pendrel {

class TsxSSheetViewInfo;

// The control the editor lies on: its key handlers, its key processing and its focus.
class IsxSSInplaceOwner {
public:
    virtual ~IsxSSInplaceOwner() = default;
    // The control's own handlers (the book's OnKeyDown, OnKeyPress, OnKeyUp), seen first.
    virtual void KeyDownHandler(uint16_t& Key, TShiftState Shift) {}
    virtual void KeyPressHandler(char& Key) {}
    virtual void KeyUpHandler(uint16_t& Key, TShiftState Shift) {}
    // The control takes the focus (the editor loses it) and processes a key as its own.
    virtual void TakeFocus() = 0;
    virtual void ControlKeyDown(uint16_t& Key, TShiftState Shift) = 0;
};

class TsxSSInplaceTextEdit : public IMemoEditClient {
public:
    // A hidden memo on the control's window; CellMode False makes the caption editor.
    TsxSSInplaceTextEdit(IsxSSInplaceOwner& Owner, IEditorHost& Host, bool CellMode);
    ~TsxSSInplaceTextEdit() override;
    TsxSSInplaceTextEdit(const TsxSSInplaceTextEdit&) = delete;
    TsxSSInplaceTextEdit& operator=(const TsxSSInplaceTextEdit&) = delete;

    virtual void AutoSize();
    virtual void FinishEdit();
    virtual void InsertLineBreak();
    virtual void SetCaretPos(TPoint Pos);

    void ShowEditor(const std::string& Initial, const std::string& Text);
    // Text in the engine's form (LF between lines); the memo holds CR LF.
    void SetEditText(const std::string& Text);
    std::string GetEditText() const;
    void SetMinWidth(int Value);
    void SetMinHeight(int Value);
    int MinWidth() const { return FMinWidth; }
    int MinHeight() const { return FMinHeight; }
    TSize MeasureText(const TFont& Font, const std::string& Text) const;
    TPoint CharFromPoint(int X, int Y) const;
    int CharIndexFromPos(TPoint Pos) const;

    // Whether editing ended with a text other than the one it started with (False after Escape):
    // a store of an unchanged text would only add an undo step and lose digits.
    bool TextChanged() const;
    bool Cancelled() const { return FCancelled; }
    const std::string& InitialText() const { return FInitialText; }

    // Placement over a cell of a laid-out view (the view hides the cell's text), or where the
    // storage puts the cell when it is not laid out. Returns the bounds given to the memo.
    TRect PlaceOverCell(TsxSSheetViewInfo& View, int Col, int Row, const TFont& Font, TColor Background);

    bool AutoSizing = true;
    bool CaptionMode = false;
    bool CellMode() const { return FCellMode; }
    std::function<void(TsxSSInplaceTextEdit& Sender)> OnDone;
    // The memo's own change notification (the sheet-tab bar shows the typed caption).
    std::function<void(TsxSSInplaceTextEdit& Sender)> OnChange;
    IMemoEdit& Memo() const { return *FMemo; }

    // From the memo.
    void Changed() override;
    void FocusLost() override;
    void KeyDown(uint16_t& Key, TShiftState Shift) override;
    void KeyPress(char& Key) override;
    void KeyUp(uint16_t& Key, TShiftState Shift) override;

private:
    void PassKeyToOwner(uint16_t& Key, TShiftState Shift);
    std::vector<std::string> Lines() const;

    IsxSSInplaceOwner& FOwner;
    std::unique_ptr<IMemoEdit> FMemo;
    bool FUpdating = false;
    bool FCellMode;
    bool FSkipResize = false;
    int FMinWidth = -1, FMinHeight = -1;
    std::string FInitialText;
    bool FDone = true;
    bool FCancelled = false;
};

} // namespace pendrel
