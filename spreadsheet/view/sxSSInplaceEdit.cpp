// The in-place cell editor: a memo laid over a cell (or a sheet tab) that grows with its text and hands leaving keys back.
#include "spreadsheet/view/sxSSInplaceEdit.h"

#include <algorithm>

#include "spreadsheet/data/sxSSErrors.h"
#include "spreadsheet/view/sxSSViewInfo.h"

namespace pendrel {

using namespace vk;

// Throws if the host gives no memo; the memo starts hidden and reports its events back to this
// object through SetClient.
TsxSSInplaceTextEdit::TsxSSInplaceTextEdit(IsxSSInplaceOwner& Owner, IEditorHost& Host, bool CellMode)
    : FOwner(Owner), FMemo(Host.CreateMemoEdit()), FCellMode(CellMode)
{
    if (!FMemo)
        throw ESpreadSheetError("The window makes no text editor");
    FMemo->Hide();
    FMemo->SetClient(this);
}

TsxSSInplaceTextEdit::~TsxSSInplaceTextEdit()
{
    // Detaching the client keeps the memo from calling back into a destroyed editor.
    if (FMemo)
        FMemo->SetClient(nullptr);
}

std::vector<std::string> TsxSSInplaceTextEdit::Lines() const
{
    std::vector<std::string> l;
    for (int i = 0; i < FMemo->LineCount(); ++i)
        l.push_back(FMemo->Line(i));
    return l;
}

// ---- text ----------------------------------------------------------------------------------
void TsxSSInplaceTextEdit::SetEditText(const std::string& Text)
{
    // The memo separates lines with "\r\n": "a\nb" becomes "a\r\nb", and the reserve allows one
    // extra byte for every eighth character; GetEditText undoes this by removing every '\r'.
    std::string t;
    t.reserve(Text.size() + Text.size() / 8);
    for (char c : Text) {
        if (c == '\n')
            t += '\r';
        t += c;
    }
    FMemo->SetText(t);
}

std::string TsxSSInplaceTextEdit::GetEditText() const
{
    std::string t = FMemo->Text();
    t.erase(std::remove(t.begin(), t.end(), '\r'), t.end());
    return t;
}

// A cancelled edit never counts as changed; otherwise the stripped memo text is compared with the
// Initial text given to ShowEditor, which may differ from the text first shown.
bool TsxSSInplaceTextEdit::TextChanged() const { return !FCancelled && GetEditText() != FInitialText; }

void TsxSSInplaceTextEdit::ShowEditor(const std::string& Initial, const std::string& Text)
{
    // FUpdating makes AutoSize return early while the text is set and the memo is shown, so sizing
    // happens once, at the end; clearing FDone lets FinishEdit run again for this edit.
    FUpdating = true;
    FInitialText = Initial;
    FDone = false;
    FCancelled = false;
    SetEditText(Text);
    FMemo->Show();
    FMemo->Lower();
    FUpdating = false;
    AutoSize();
}

// ---- size ----------------------------------------------------------------------------------
TSize TsxSSInplaceTextEdit::MeasureText(const TFont& Font, const std::string& Text) const
{
    // Width is the widest line plus half the advance of 'W'. With W = 10 and a and b both 6, "ab"
    // gives 17. A later line replaces it only if its raw run exceeds the padded width, so a
    // 14-pixel line keeps 17. Only a "\r\n" pair adds a line, so "a\r\nb" has two lines. An empty
    // text is mw / 2 wide. Both sizes are raised to the minimums.
    const TFontMetrics m = Font.Measure();
    const int mw = m.Widths[static_cast<uint8_t>('W')];
    int64_t width = 0, run = 0;
    int lines = 1;
    for (size_t i = 0; i < Text.size(); ++i) {
        const char c = Text[i];
        if (c == '\r' || c == '\n') {
            if (run > width)
                width = run + mw / 2;
            run = 0;
            if (c == '\r' && i + 1 < Text.size() && Text[i + 1] == '\n')
                ++lines;
            continue;
        }
        run += m.Widths[static_cast<uint8_t>(c)];
    }
    if (run > width)
        width = run + mw / 2;
    if (width == 0)
        width = mw / 2;
    TSize s{static_cast<int>(std::min<int64_t>(width, INT32_MAX / 2)), m.Height * lines};
    s.cx = std::max(s.cx, FMinWidth);
    s.cy = std::max(s.cy, FMinHeight);
    return s;
}

void TsxSSInplaceTextEdit::AutoSize()
{
    // One-shot: the first AutoSize after InsertLineBreak splits a line only clears the flag and
    // leaves the bounds alone.
    if (FSkipResize) {
        FSkipResize = false;
        return;
    }
    if (FUpdating || !AutoSizing)
        return;
    const TSize s = MeasureText(FMemo->Font(), FMemo->Text());
    const TRect b = FMemo->Bounds();
    // The top-left corner stays fixed, and the width gets 2 extra pixels.
    FMemo->SetBounds({b.Left, b.Top, b.Left + s.cx + 2, b.Top + s.cy});
}

void TsxSSInplaceTextEdit::SetMinWidth(int Value)
{
    // Resizes only when the minimum really changes.
    if (Value == FMinWidth)
        return;
    FMinWidth = Value;
    AutoSize();
}

void TsxSSInplaceTextEdit::SetMinHeight(int Value)
{
    if (Value == FMinHeight)
        return;
    FMinHeight = Value;
    AutoSize();
}

// ---- positions -----------------------------------------------------------------------------
TPoint TsxSSInplaceTextEdit::CharFromPoint(int X, int Y) const
{
    if (X <= 0)
        return {0, 0};
    const TFontMetrics m = FMemo->Font().Measure();
    const int count = std::max(FMemo->LineCount(), 1);
    const int line = std::clamp(m.Height > 0 ? Y / m.Height : 0, 0, count - 1);
    const std::string s = FMemo->Line(line);
    int64_t w = 0;
    for (size_t n = 0; n < s.size(); ++n) {
        w += m.Widths[static_cast<uint8_t>(s[n])];
        if (w >= X - 2)
            return {static_cast<int>(n) + 1, line};
    }
    return {static_cast<int>(s.size()), line};
}

int TsxSSInplaceTextEdit::CharIndexFromPos(TPoint Pos) const
{
    // Each earlier line adds its length plus 2 for its "\r\n". With lines "ab" and "cde", {1, 1}
    // gives 2 + 2 + 1 = 5.
    int index = 2 * Pos.Y + Pos.X;
    for (int i = 0; i < Pos.Y && i < FMemo->LineCount(); ++i)
        index += static_cast<int>(FMemo->Line(i).size());
    return index;
}

void TsxSSInplaceTextEdit::SetCaretPos(TPoint Pos)
{
    // The selection is set only once the memo has a window handle.
    if (FMemo->HandleAllocated())
        FMemo->SetSelStart(CharIndexFromPos(Pos));
}

// ---- keys ----------------------------------------------------------------------------------
void TsxSSInplaceTextEdit::PassKeyToOwner(uint16_t& Key, TShiftState Shift)
{
    // Taking the focus finishes the edit, so the text is stored before the key acts.
    FOwner.TakeFocus();
    // The owner gets a copy, so nothing it does to the key flows back; zeroing Key stops the memo
    // from also acting on it.
    uint16_t k = Key;
    FOwner.ControlKeyDown(k, Shift);
    Key = 0;
}

void TsxSSInplaceTextEdit::KeyDown(uint16_t& Key, TShiftState Shift)
{
    // The owner's handler can consume the key by setting it to 0.
    FOwner.KeyDownHandler(Key, Shift);
    if (Key == 0)
        return;
    const TPoint caret = FMemo->CaretPos();
    const bool nothingSelected = FMemo->SelLength() == 0;
    switch (Key) {
    // Ctrl+Tab stays with the memo; in caption mode Tab only ends the edit. FinishEdit's FDone
    // guard covers the case where taking the focus has already finished it.
    case VK_TAB:
        if (Shift.Contains(ssCtrl))
            return;
        if (!CaptionMode)
            PassKeyToOwner(Key, Shift);
        Key = 0;
        FinishEdit();
        return;
    // Outside cell mode Return ends the edit; in a cell, Alt+Return breaks the line and plain
    // Return goes to the owner.
    case VK_RETURN:
        if (!FCellMode) {
            Key = 0;
            FinishEdit();
        } else if (Shift.Contains(ssAlt)) {
            Key = 0;
            InsertLineBreak();
        } else {
            PassKeyToOwner(Key, Shift);
        }
        return;
    case VK_ESCAPE:
        // The text is restored and the edit marked cancelled before the owner takes the focus, so
        // the finish that the focus loss causes sees TextChanged as false.
        SetEditText(FInitialText);
        FCancelled = true;
        PassKeyToOwner(Key, Shift);
        return;
    // The arrow keys leave the cell only from an edge: Up from the first line, Down from the last
    // line, and Left or Right from the start or end of the line, the last two only with nothing
    // selected.
    case VK_UP:
        if (FCellMode && caret.Y == 0)
            PassKeyToOwner(Key, Shift);
        return;
    case VK_DOWN:
        if (FCellMode && caret.Y >= FMemo->LineCount() - 1)
            PassKeyToOwner(Key, Shift);
        return;
    case VK_LEFT:
        if (FCellMode && caret.X == 0 && nothingSelected)
            PassKeyToOwner(Key, Shift);
        return;
    case VK_RIGHT:
        if (FCellMode && caret.X == static_cast<int>(FMemo->Line(caret.Y).size()) && nothingSelected)
            PassKeyToOwner(Key, Shift);
        return;
    case VK_NEXT:
    case VK_HOME:
        if (FCellMode)
            PassKeyToOwner(Key, Shift);
        return;
    default: return;
    }
}

void TsxSSInplaceTextEdit::KeyPress(char& Key)
{
    FOwner.KeyPressHandler(Key);
    // Typing never enters a line break or a tab.
    if (Key == '\t' || Key == '\n' || Key == '\r')
        Key = 0;
}

void TsxSSInplaceTextEdit::KeyUp(uint16_t& Key, TShiftState Shift)
{
    // Matches KeyDown, where Alt+Return inserts a line break.
    FOwner.KeyUpHandler(Key, Shift);
    if (Key == VK_RETURN && Shift.Contains(ssAlt))
        Key = 0;
}

void TsxSSInplaceTextEdit::InsertLineBreak()
{
    // Three cases. At column 0, or past the last line, an empty line is inserted before the caret
    // line. Inside a line, the line is split with "\r\n". At the line end, an empty line is
    // inserted after it. The caret then goes to the start of the next line.
    const TPoint caret = FMemo->CaretPos();
    const std::string s = FMemo->Line(caret.Y);
    if (caret.Y >= FMemo->LineCount() || caret.X == 0) {
        FMemo->InsertLine(caret.Y, "");
    } else if (caret.X < static_cast<int>(s.size())) {
        FSkipResize = true;
        FMemo->SetLine(caret.Y, s.substr(0, static_cast<size_t>(caret.X)) + "\r\n" + s.substr(static_cast<size_t>(caret.X)));
    } else {
        FMemo->InsertLine(caret.Y + 1, "");
    }
    SetCaretPos({0, caret.Y + 1});
}

// ---- ending --------------------------------------------------------------------------------
void TsxSSInplaceTextEdit::FinishEdit()
{
    // Once per ShowEditor: the focus loss that storing causes, or a second key, finds it done.
    if (FDone)
        return;
    FDone = true;
    // The guard's destructor hides the memo after OnDone returns or throws, so every finish past
    // the FDone check leaves the memo hidden.
    struct HideAfter {
        IMemoEdit& M;
        ~HideAfter()
        {
            if (M.Visible())
                M.Hide();
        }
    } hide{*FMemo};
    if (OnDone)
        OnDone(*this);
}

void TsxSSInplaceTextEdit::FocusLost() { FinishEdit(); }

void TsxSSInplaceTextEdit::Changed()
{
    // The memo is resized before OnChange runs, so handlers see the new bounds.
    AutoSize();
    if (OnChange)
        OnChange(*this);
}

// ---- placement -----------------------------------------------------------------------------
TRect TsxSSInplaceTextEdit::PlaceOverCell(TsxSSheetViewInfo& View, int Col, int Row, const TFont& Font, TColor Background)
{
    FMemo->SetFont(Font);
    FMemo->SetColor(Background);
    const TsxSSViewData& d = View.Data();
    int ci = -1, ri = -1;
    // Column 0 and row 0 of the view data are headers. The first visible column at or past Col is
    // found, then the first such row, and rows are searched only if a column was found.
    for (int c = 1; c < d.ColCount && ci < 0; ++c)
        if (d.Cell(c, 0).Col >= Col)
            ci = c;
    for (int r = 1; r < d.RowCount && ci >= 0 && ri < 0; ++r)
        if (d.Cell(0, r).Row >= Row)
            ri = r;
    TRect R;
    AutoSizing = true;
    if (ci >= 0 && ri >= 0) {
        const TsxSSViewCell& cell = d.Cell(ci, ri);
        // A merged range uses its pixel rectangle moved by 1 and inset 3 across and 2 down, and
        // that rectangle is also the minimum size.
        if (cell.Merged && cell.MergedIndex >= 0) {
            const TRect p = d.Merged[static_cast<size_t>(cell.MergedIndex)].PixelRect;
            R = {p.Left + 1 + 3, p.Top + 1 + 2, p.Right + 1 - 3, p.Bottom + 1 - 2};
            FMinWidth = R.Width();
            FMinHeight = R.Height();
        } else {
            // The cell's drawn text is hidden under the editor; the minimum is the larger of the
            // text and cell rectangles, less 5.
            View.HideCellText(ci, ri);
            FMinWidth = std::max(cell.TextRect.Width(), cell.CellRect.Width()) - 5;
            FMinHeight = std::max(cell.TextRect.Height(), cell.CellRect.Height()) - 5;
            R = {cell.TextRect.Left + 3, cell.CellRect.Top + 2, cell.TextRect.Right, cell.CellRect.Bottom + 2 - 2};
        }
        R.Bottom -= 1;
        // The editor never starts over the row or column headers.
        R.Left = std::max(R.Left, View.RowHeaderWidth());
        R.Top = std::max(R.Top, View.ColHeaderHeight());
    } else {
        // A cell outside the view data takes its rectangle from storage.
        R = View.Sheet().Storage().GetCellRect(Col, Row, true);
    }
    // The rectangle moves 2 pixels left and keeps its size.
    const TRect bounds{R.Left - 2, R.Top, R.Left - 2 + R.Width(), R.Top + R.Height()};
    FMemo->SetBounds(bounds);
    return bounds;
}

} // namespace pendrel
