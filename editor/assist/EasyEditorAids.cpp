// Editor aids: code templates by Ctrl+J, the completion list, auto-correct and the scroll hint of the editor control.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "editor/base/EasyUtils.h"
#include "editor/render/EasyCodeTemplates.h"
#include "editor/view/EasyEditor.h"
#include "editor/view/EasyEditorAids.h"
#include "editor/view/EasyEditorScopes.h"
#include "platform/Keys.h"
#include "platform/Services.h"
#include "platform/SysUtils.h"

namespace pendrel {

namespace {

// A function-local static, built on first use. EasyAidsFactory reads it and SetEasyAidsFactory
// replaces it, so both see the same instance.
TEasyAidsFactory& Factory()
{
    static TEasyAidsFactory factory;
    return factory;
}

// The auto-complete pause.
constexpr int AutoCompleteTimerId = 12;

// Change bracket kinds of the aids.
constexpr uint8_t opTyping = 1;
// The bracket kind InsertCodeTemplate passes to TSourceEditScope. A whole template insertion is
// one bracket of this kind.
constexpr uint8_t opTemplate = 5;
// The bracket kind AutoCorrectWord uses around replacing a misspelt word.
constexpr uint8_t opCorrection = 8;

// Folds only 'a' to 'z'; every other byte comes back unchanged. Matching in PlainItemText users
// and auto-correct is therefore case-insensitive only for ASCII letters.
char UpperAscii(char C)
{
    return (C >= 'a' && C <= 'z') ? static_cast<char>(C - 'a' + 'A') : C;
}

std::string UpperText(std::string_view S)
{
    std::string out(S);
    for (char& c : out)
        c = UpperAscii(c);
    return out;
}

// The text of a list item as the user reads it: rich-text control words, groups and
// escapes left out, the column separator as a blank.
std::string PlainItemText(std::string_view S)
{
    // Example: "{\b Foo}" gives "Foo". The braces are dropped, "\b" and the one blank after it are
    // eaten, and "Foo" is copied.
    std::string out;
    for (size_t i = 0; i < S.size(); ++i) {
        const char c = S[i];
        if (c == '{' || c == '}')
            continue;
        if (c == '\\') {
            // An escaped backslash or brace is copied as the character itself, and i moves past it
            // so it is not read again.
            if (i + 1 < S.size() && (S[i + 1] == '\\' || S[i + 1] == '{' || S[i + 1] == '}')) {
                out += S[++i];
                continue;
            }
            // A control word runs over lower-case letters, digits and '-'. Upper-case letters end
            // it.
            ++i;
            while (i < S.size() && ((S[i] >= 'a' && S[i] <= 'z') || (S[i] >= '0' && S[i] <= '9') || S[i] == '-'))
                ++i;
            // A blank right after a control word belongs to the word and is dropped. Any other
            // stop character is stepped back to, so the loop's ++i lands on it and it is kept.
            if (i < S.size() && S[i] != ' ')
                --i;
            continue;
        }
        out += c;
    }
    return out;
}

} // namespace

const TEasyAidsFactory& EasyAidsFactory()
{
    return Factory();
}

// Returns the factory that was in place, so a caller can put it back. Popup lists and hint windows
// already made by the old factory stay in use.
TEasyAidsFactory SetEasyAidsFactory(TEasyAidsFactory Value)
{
    // The old factory is moved out before the new one goes in; otherwise the move would overwrite
    // it.
    TEasyAidsFactory old = std::move(Factory());
    Factory() = std::move(Value);
    return old;
}

IEasyPopupList* TCustomEasyEdit::PopupList()
{
    // Made on the first call and kept. If the factory has no creator, this returns null, and each
    // later call tries again.
    if (!FPopupList && EasyAidsFactory().CreatePopupList)
        FPopupList = EasyAidsFactory().CreatePopupList(*this);
    return FPopupList.get();
}

IEasyHintWindow* TCustomEasyEdit::HintWindow()
{
    if (!FHintWindow && EasyAidsFactory().CreateHintWindow)
        FHintWindow = EasyAidsFactory().CreateHintWindow(*this);
    return FHintWindow.get();
}

// ---- code templates ----------------------------------------------------------------------------------
void TCustomEasyEdit::ShowCodeTemplates(uint8_t)
{
    TEasyCodeTemplates& templates = CodeTemplates();
    // With no templates, or in a read-only editor, Ctrl+J does nothing.
    if (templates.Count() == 0 || ReadOnly())
        return;
    TCustomEasyEditSource& source = EditSource();
    // 1. The word the caret stands at the start or end of becomes the block.
    Unselect();
    // With persistent blocks no word is picked up here, and the prefix below comes from whatever
    // block is left.
    if (!HasOption(TEasyEditorOption::eoPersistentBlocks)) {
        const TPoint c = GetCaretPos();
        if (c.Y >= 0 && c.Y < source.LineCount()) {
            const std::string_view line = source.Strings().RawView(c.Y);
            const int len = static_cast<int>(line.size());
            auto wordChar = [&](int I) { return I >= 0 && I < len && !source.WordDelimiters.Contains(line[static_cast<size_t>(I)]); };
            const bool before = wordChar(c.X - 1);
            const bool at = wordChar(c.X);
            // The caret must sit on exactly one edge of a word. In "foo bar" with the caret at
            // X=3, the character before it is 'o' and the one at it is a blank, so "foo" (columns
            // 0 to 3) is selected. Inside a word, or between delimiters, nothing is selected.
            if (before != at) {
                int start = c.X, end = c.X;
                while (wordChar(start - 1))
                    --start;
                while (wordChar(end))
                    ++end;
                SelectBlock({start, c.Y, end, c.Y}, TEasyBlockMode::bmStream);
                // Selecting moves the caret, so it goes back to its old column and the block is
                // kept.
                source.SetCaret(c.X, c.Y);
            }
        }
    }
    // 2.-3. The templates matching the selected name.
    FTemplatePopup = 1;
    std::string prefix = IsBlockEmpty() ? std::string() : SelText();
    // Trailing line breaks of a selected line are dropped before the lookup.
    while (!prefix.empty() && (prefix.back() == '\n' || prefix.back() == '\r'))
        prefix.pop_back();
    std::vector<TEasyCodeTemplate*> found;
    bool exact = false;
    templates.FindTemplates(prefix, found, exact);
    // 4. A real match goes in at once; anything else is listed, even one template.
    if (exact || (found.size() == 1 && !prefix.empty() && found.size() < static_cast<size_t>(templates.Count()))) {
        InsertCodeTemplate(*found.front());
        FTemplatePopup = 0;
        return;
    }
    TStringList items;
    for (TEasyCodeTemplate* t : found)
        items.AddObject(CodeTemplateItemText(*t), reinterpret_cast<TObject*>(static_cast<intptr_t>(t->Index())));
    // RecordAnchor false: the anchor from the last auto-complete list is left as it was.
    ShowPopupList(items, false);
}

void TCustomEasyEdit::InsertCodeTemplate(const TEasyCodeTemplate& Template)
{
    TCustomEasyEditSource& source = EditSource();
    if (source.IsReadOnly())
        return;
    // SelectLock is counted while the template goes in. The whole insertion is one opTemplate
    // bracket.
    TCountScope lock(SelectLock);
    TSourceEditScope scope(source, opTemplate);
    // 1. The code as lines, through OnBeforeInsertPopup.
    TStringList lines;
    lines.Assign(&Template.Code());
    if (OnBeforeInsertPopup) {
        std::string text = lines.GetText();
        // One trailing line end ("\r\n", or a single '\n' or '\r') is cut before the handler sees
        // the text.
        if (text.size() >= 2 && text.compare(text.size() - 2, 2, "\r\n") == 0)
            text.resize(text.size() - 2);
        else if (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
            text.pop_back();
        DoBeforeInsertPopup(text);
        lines.SetText(text);
    }
    // 2. The selected name goes; C is where the template starts.
    if (!IsBlockEmpty())
        ClearSelection();
    Unselect();
    const TPoint c = GetCaretPos();
    // An empty template still removes the selected name; nothing is inserted.
    if (lines.Count() == 0)
        return;
    // 3. Room below: the rest of the line moves under the template.
    for (int i = 0; i < lines.Count(); ++i)
        source.BreakLine();
    source.SetCaret(c.X, c.Y);
    // 4. The template as a column block at C.
    InsertBlockLines(lines, 2);
    // 5. The caret where the first "|" was, and the "|" gone.
    for (int i = 0; i < lines.Count(); ++i) {
        const std::string line = lines.Get(i);
        const size_t bar = line.find('|');
        if (bar == std::string::npos)
            continue;
        // The column is counted from C.X on row C.Y + i. Only the first '|' in the template is
        // handled, then the method returns.
        source.SetCaret(c.X + static_cast<int>(bar) + 1, c.Y + i);
        Unselect();
        DeleteText(2);
        return;
    }
    Unselect();
}

// ---- the popup list ----------------------------------------------------------------------------------
void TCustomEasyEdit::ShowPopupList(const TStrings& Items, bool RecordAnchor)
{
    IEasyPopupList* list = PopupList();
    // 1. A shown list closes without choosing.
    if (list && list->Visible())
        list->ClosePopup();
    // Only auto-complete lists (RecordAnchor true) move the anchor that typing and choosing later
    // measure from.
    if (RecordAnchor)
        FPopupAnchor = GetCaretPos();
    // 2. The popup window keeps the items.
    TEasyPopupWindow& popup = PopupWindow();
    // AutoCompleteTimer passes PopupWindow().Strings() itself, so copying is skipped when the list
    // is its own source.
    if (&popup.Strings() != &Items)
        popup.Strings().Assign(&Items);
    if (!list || Items.Count() == 0)
        return;
    // 3. The list filled and sized.
    list->SetItems(Items, popup.Width(), popup.Height(), popup.AdjustSize());
    FPopupListForwards = RecordAnchor;
    // 4. Below the caret row, or above it at the work area's bottom; left of the caret at its
    // right edge.
    const TSize size = list->ListSize();
    TPoint p = TextToClient(GetCaretPos());
    if (FHost)
        p = FHost->ClientToScreen(p);
    const int lineHeight = PainterLineHeight();
    const TRect work = Shell().WorkAreaAt(p);
    // Example: caret row at screen y 700, line height 16, list 200 high, work-area bottom 768.
    // Since 700+16+200 > 768, the list goes to y 500 and ends at the caret row's top; otherwise it
    // would start at 716.
    p.Y = p.Y + lineHeight + size.cy > work.Bottom ? p.Y - size.cy : p.Y + lineHeight;
    // Past the right edge, the list moves left by its full width, so it ends at the caret.
    if (p.X + size.cx > work.Right)
        p.X -= size.cx;
    list->Popup(p, RecordAnchor);
}

void TCustomEasyEdit::PopupListSelect(int Index)
{
    // TEnd resets FTemplatePopup on every return path. The next list is a word list unless
    // ShowCodeTemplates sets the flag again.
    struct TEnd {
        uint8_t& Flag;
        ~TEnd() { Flag = 0; }
    } end{FTemplatePopup};
    TEasyPopupWindow& popup = PopupWindow();
    if (Index < 0 || Index >= popup.Strings().Count())
        return;
    if (FTemplatePopup) {
        const auto t = reinterpret_cast<intptr_t>(popup.Strings().GetObject(Index));
        // An index that is not a current template is ignored.
        if (t >= 0 && t < CodeTemplates().Count())
            InsertCodeTemplate(*CodeTemplates().Items(static_cast<int>(t)));
        return;
    }
    TCustomEasyEditSource& source = EditSource();
    if (source.IsReadOnly())
        return;
    TCountScope lock(SelectLock);
    TSourceUpdateScope scope(source, opTyping, true);
    std::string s = popup.Strings().Get(Index);
    // The handler may change the item text before it goes in. The raw item text is inserted, not
    // PlainItemText.
    DoBeforeInsertPopup(s);
    const TPoint caret = GetCaretPos();
    const TPoint anchor = FPopupAnchor;
    Unselect();
    // The text typed since the anchor is replaced. With anchor X=4 and caret X=7 on the same row,
    // 3 characters go, the item is inserted at 4, and the caret ends at 4 plus its length.
    if (caret.Y == anchor.Y && caret.X > anchor.X) {
        source.SetCaret(anchor.X, anchor.Y);
        source.DeleteText(caret.X - anchor.X);
    }
    source.SetCaret(anchor.X, anchor.Y);
    source.InsertText(s);
    source.SetCaret(anchor.X + static_cast<int>(s.size()), anchor.Y);
    Unselect();
}

bool TCustomEasyEdit::PopupListKeyDown(uint16_t Key, TShiftState Shift)
{
    IEasyPopupList* list = PopupList();
    if (!list)
        return false;
    // These keys return true without reaching the editor. Every other path returns false.
    switch (Key) {
    case vk::VK_RETURN:
    case vk::VK_ESCAPE:
    case vk::VK_PRIOR:
    case vk::VK_NEXT:
    case vk::VK_UP:
    case vk::VK_DOWN:
        return true;
    case vk::VK_SPACE:
        // Plain Space takes the current item; its index is read before the list closes. Ctrl+Space
        // goes on to the editor like other keys.
        if (!Shift.Contains(ssCtrl)) {
            const int index = list->ItemIndex();
            list->ClosePopup();
            PopupListSelect(index);
            return false;
        }
        break;
    case vk::VK_LEFT:
    // Left and Right close the list first, then move the caret in the editor.
    case vk::VK_RIGHT: {
        list->ClosePopup();
        uint16_t key = Key;
        KeyDown(key, Shift);
        return false;
    }
    default: break;
    }
    uint16_t key = Key;
    KeyDown(key, Shift);
    const TPoint c = GetCaretPos();
    // After the editor handles the key, the list closes once the caret leaves the anchor row or
    // goes left of the anchor, for example after Backspace past it.
    if (list->Visible() && (c.Y != FPopupAnchor.Y || c.X < FPopupAnchor.X))
        list->ClosePopup();
    return false;
}

void TCustomEasyEdit::PopupListKeyPress(char Key)
{
    IEasyPopupList* list = PopupList();
    if (!list)
        return;
    // '.' accepts the current item, then is typed after it.
    if (Key == '.') {
        const int index = list->ItemIndex();
        list->ClosePopup();
        PopupListSelect(index);
        char k = Key;
        KeyPress(k);
        return;
    }
    char k = Key;
    KeyPress(k);
    const TPoint c = GetCaretPos();
    if (c.Y != FPopupAnchor.Y || c.X < FPopupAnchor.X) {
        list->ClosePopup();
        return;
    }
    // The best match for the text typed since the anchor.
    const std::string line = EditSource().Strings().Get(c.Y);
    // Both ends are clamped to the line length. With anchor 10 on an 8-character line, from is 8.
    const size_t from = static_cast<size_t>(std::min<int>(FPopupAnchor.X, static_cast<int>(line.size())));
    const size_t to = static_cast<size_t>(std::min<int>(c.X, static_cast<int>(line.size())));
    const std::string typed = UpperText(line.substr(from, to - from));
    const TStrings& items = PopupWindow().Strings();
    int best = -1;
    size_t bestAt = std::string::npos;
    // The first item starting with the typed text wins. An empty typed text matches the first
    // item.
    for (int i = 0; i < items.Count() && best < 0; ++i)
        if (UpperText(PlainItemText(items.Get(i))).rfind(typed, 0) == 0)
            best = i;
    // Otherwise, the item where the text occurs earliest wins, with ties going to the earlier
    // item. Typed "ALU" against "GetValue" and "Value" finds them at 4 and 1, so "Value" wins.
    // With no match, -1 goes to SetItemIndex.
    if (best < 0)
        for (int i = 0; i < items.Count(); ++i) {
            const size_t at = UpperText(PlainItemText(items.Get(i))).find(typed);
            if (at != std::string::npos && at < bestAt) {
                bestAt = at;
                best = i;
            }
        }
    list->SetItemIndex(best);
}

// ---- the auto-complete pause -------------------------------------------------------------------------
void TCustomEasyEdit::AutoCompleteTimer()
{
    // The timer is killed first, so each pause fires this once.
    if (FHost)
        FHost->KillTimer(AutoCompleteTimerId);
    const TPoint c = GetCaretPos();
    // Nothing appears if the caret has left the anchor row during the pause.
    if (c.Y != FPopupAnchor.Y)
        return;
    bool shown = false;
    if (OnAutoComplete) {
        TStringList& items = PopupWindow().Strings();
        // The handler fills a cleared list. It must also set allow, or nothing is shown.
        items.Clear();
        bool allow = false;
        OnAutoComplete(this, items, FPopupKey, allow);
        if (allow && items.Count() > 0) {
            ShowPopupList(items, true);
            // Counted as shown only when a list object exists; otherwise the hint path is tried.
            shown = PopupList() != nullptr;
        }
    }
    if (!shown && OnDisplayHint) {
        std::string s;
        bool allow = false;
        OnDisplayHint(this, s, FPopupKey, allow);
        // A hint needs allow set and text that is not empty. It appears one line below the caret.
        IEasyHintWindow* hint = allow && !s.empty() ? HintWindow() : nullptr;
        if (hint) {
            TPoint p = TextToClient(c);
            if (FHost)
                p = FHost->ClientToScreen(p);
            p.Y += PainterLineHeight();
            hint->ActivateHint(p, s);
        }
    }
}

// ---- auto-correct ------------------------------------------------------------------------------------
void TCustomEasyEdit::AutoCorrectWord()
{
    const char typed = FLastTypedChar;
    TCustomEasyEditSource& source = EditSource();
    if (typed == 0 || !source.HasOption(TEasySourceOption::srAutoCorrect))
        return;
    // With auto-correct on, a typed character is looked at once.
    FLastTypedChar = 0;
    if (!OnWordAutoCorrect)
        return;
    // Only delimiters listed in FAutoCorrectDelims trigger a check, compared case-insensitively.
    if (UpperText(FAutoCorrectDelims).find(UpperAscii(typed)) == std::string::npos)
        return;
    // The word ending just before the typed character, delimiters widened for the search.
    const TPoint c = GetCaretPos();
    if (c.Y < 0 || c.Y >= source.LineCount() || c.X < 1)
        return;
    const std::string line = source.Strings().Get(c.Y);
    const TCharSet delims = source.WordDelimiters + DelimiterChars + TCharSet(std::string_view(" \t"));
    // c.X-1 is the delimiter just typed, so the word ends before it. On "teh " with the caret at
    // 4, end is 3, start walks back to 0, and the word is "teh".
    int end = std::min<int>(c.X - 1, static_cast<int>(line.size()));
    int start = end;
    while (start > 0 && !delims.Contains(line[static_cast<size_t>(start - 1)]))
        --start;
    if (start == end)
        return;
    const std::string word = line.substr(static_cast<size_t>(start), static_cast<size_t>(end - start));
    // A correctly spelt word never reaches the handler.
    if (source.CheckWordSpelling(word))
        return;
    std::string correct;
    bool has = false;
    OnWordAutoCorrect(this, word, correct, has);
    if (!has || source.IsReadOnly())
        return;
    TCountScope lock(SelectLock);
    TSourceUpdateScope scope(source, opCorrection, true);
    Unselect();
    source.SetCaret(start, c.Y);
    source.DeleteText(end - start);
    source.InsertText(correct);
    // The caret lands after the correction plus one, past the typed delimiter. "teh " becomes "the
    // " with the caret at 0+3+1=4.
    source.SetCaret(start + static_cast<int>(correct.size()) + 1, c.Y);
}

// ---- the scroll hint ---------------------------------------------------------------------------------
void TCustomEasyEdit::ShowScrollHint(int ScrollCode)
{
    if (!HasOption(TEasyEditorOption::eoShowScrollHint))
        return;
    // The end of a scroll only hides a hint that was already made.
    if (ScrollCode == static_cast<int>(TScrollCode::scEndScroll)) {
        if (FHintWindow)
            FHintWindow->HideHint();
        return;
    }
    if (ScrollCode != static_cast<int>(TScrollCode::scTrack) || !FHost)
        return;
    // With thumb tracking, the editor's own top row is used; otherwise the scroll bar's track
    // position.
    const int row = HasOption(TEasyEditorOption::eoThumbTracking) ? TopRow()
                                                                  : FHost->GetScrollTrackPos(TScrollBarKind::sbVertical);
    std::string s;
    int page = 0;
    int line = row;
    if (PageLayout()) {
        // The position is a pixel row: the line at the window's top for it, found with TopRow
        // there for the lookup (kept there when the window follows the thumb).
        const int saved = FTopRow;
        // FTopRow is set for the lookup, so ClientToTextPos at the client origin gives the line at
        // the top.
        FTopRow = std::max(row, 0);
        TPoint p;
        ClientToTextPos({0, 0}, 0, p);
        line = std::max(p.Y, 0);
        if (!HasOption(TEasyEditorOption::eoThumbTracking))
            FTopRow = saved;
    }
    if (PagesUsed() && FPages->Count() > 0) {
        // Page numbers are shown from 1, and a negative page is clamped to 0.
        page = std::max(FPages->FindPage({0, row}, PageLayout() ? false : true), 0);
        s = Format("\\rtf\\b Page : \\b0 %d, \\b Line : \\b0 %d ", {page + 1, line + 1});
    } else {
        s = Format("\\rtf\\b Line : \\b0 %d ", {line + 1});
    }
    // DoScrollHint gets the 0-based line and page and may change the text shown.
    DoScrollHint(line, page, s);
    IEasyHintWindow* hint = HintWindow();
    if (!hint)
        return;
    // At the control's right edge, level with the mouse, within the control's height.
    const TPoint mouse = FHost->ScreenToClient(FHost->CursorPos());
    // With client height 400 and line height 16, y is kept in 0 to 384, so the hint stays level
    // with the mouse inside the control.
    const int y = std::clamp(mouse.Y, 0, std::max(ClientHeight() - PainterLineHeight(), 0));
    hint->ActivateHint(FHost->ClientToScreen({ClientWidth(), y}), s);
}

} // namespace pendrel
