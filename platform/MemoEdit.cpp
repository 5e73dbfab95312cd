// The in-place memo: line helpers and the headless memo that tests drive key by key.
#include "platform/MemoEdit.h"

#include <algorithm>

#include "platform/EditorHost.h"
#include "platform/Guard.h"

namespace pendrel {

using namespace vk;

// CR LF between lines and none after the last; SplitMemoText undoes it, and splitting "" gives one
// empty line, so a split never yields zero lines.
std::string JoinMemoLines(const std::vector<std::string>& Lines)
{
    std::string r;
    for (size_t i = 0; i < Lines.size(); ++i) {
        if (i)
            r += "\r\n";
        r += Lines[i];
    }
    return r;
}

std::vector<std::string> SplitMemoText(const std::string& Text)
{
    std::vector<std::string> lines;
    size_t from = 0;
    for (;;) {
        // Only CR LF separates lines; a lone CR or LF stays in the line text.
        const size_t at = Text.find("\r\n", from);
        if (at == std::string::npos) {
            lines.push_back(Text.substr(from));
            return lines;
        }
        lines.push_back(Text.substr(from, at - from));
        from = at + 2;
    }
}

THeadlessMemo::THeadlessMemo(THeadlessHost& Host) : FHost(Host) { FHost.Memos.push_back(this); }

THeadlessMemo::~THeadlessMemo()
{
    auto& m = FHost.Memos;
    // The memo leaves the host's list when destroyed, so the host keeps no pointer to it.
    m.erase(std::remove(m.begin(), m.end(), this), m.end());
}

bool THeadlessMemo::HandleAllocated() const { return FHost.HandleAllocated(); }

std::string THeadlessMemo::Line(int Index) const
{
    if (Index < 0 || Index >= LineCount())
        return {};
    return FLines[static_cast<size_t>(Index)];
}

void THeadlessMemo::Changed()
{
    if (FClient)
        FClient->Changed();
}

void THeadlessMemo::SetLine(int Index, const std::string& Text)
{
    if (Index < 0 || Index >= LineCount())
        return;
    // Text holding CR LF replaces the one line with several.
    std::vector<std::string> parts = SplitMemoText(Text);
    FLines.erase(FLines.begin() + Index);
    FLines.insert(FLines.begin() + Index, parts.begin(), parts.end());
    Changed();
}

void THeadlessMemo::InsertLine(int Index, const std::string& Text)
{
    // An index past the end appends; a negative one inserts at the top.
    Index = std::clamp(Index, 0, LineCount());
    std::vector<std::string> parts = SplitMemoText(Text);
    FLines.insert(FLines.begin() + Index, parts.begin(), parts.end());
    Changed();
}

void THeadlessMemo::SetText(const std::string& Text)
{
    FLines = SplitMemoText(Text);
    FSelStart = FSelLength = 0;
    Changed();
}

TPoint THeadlessMemo::CaretPos() const
{
    int rest = FSelStart + FSelLength;
    for (int i = 0; i < LineCount(); ++i) {
        const int len = static_cast<int>(FLines[static_cast<size_t>(i)].size());
        if (rest <= len || i == LineCount() - 1)
            return {std::min(rest, len), i};
        rest -= len + 2;
    }
    return {0, 0};
}

void THeadlessMemo::SetSelStart(int Value)
{
    FSelStart = std::clamp(Value, 0, static_cast<int>(Text().size()));
    FSelLength = 0;
}

void THeadlessMemo::SetSelLength(int Value)
{
    FSelLength = std::clamp(Value, 0, static_cast<int>(Text().size()) - FSelStart);
}

void THeadlessMemo::Hide()
{
    FVisible = false;
    if (FFocused)
        LoseFocus();
}

void THeadlessMemo::SetFocus()
{
    // A hidden memo cannot take focus; taking it clears the host's own focus first.
    if (FFocused || !FVisible)
        return;
    if (FHost.Focused())
        FHost.SetFocused(false);
    FFocused = true;
}

void THeadlessMemo::LoseFocus()
{
    if (!FFocused)
        return;
    FFocused = false;
    if (FClient)
        FClient->FocusLost();
}

void THeadlessMemo::Replace(const std::string& Insert)
{
    std::string t = Text();
    // The start is clamped to the text; the selection is replaced and the caret ends after the
    // inserted text with nothing selected.
    const size_t at = static_cast<size_t>(std::min<int>(FSelStart, static_cast<int>(t.size())));
    t.replace(at, static_cast<size_t>(FSelLength), Insert);
    FLines = SplitMemoText(t);
    FSelStart = static_cast<int>(at + Insert.size());
    FSelLength = 0;
    Changed();
}

void THeadlessMemo::Paste(const std::string& Text) { Replace(Text); }

void THeadlessMemo::KeyDown(uint16_t Key, TShiftState Shift)
{
    if (FClient)
        FClient->KeyDown(Key, Shift);
    if (Key == 0)
        return;
    const std::string t = Text();
    const int n = static_cast<int>(t.size());
    // Moves start from the selection's end and collapse the selection at the new caret.
    int pos = FSelStart + FSelLength;
    const TPoint c = CaretPos();
    auto lineStart = [&](int Line) {
        int p = 0;
        for (int i = 0; i < Line; ++i)
            p += static_cast<int>(FLines[static_cast<size_t>(i)].size()) + 2;
        return p;
    };
    switch (Key) {
    case VK_LEFT:
        // Left and Right step over a CR LF pair as one character.
        pos = pos >= 2 && t.compare(static_cast<size_t>(pos - 2), 2, "\r\n") == 0 ? pos - 2 : std::max(pos - 1, 0);
        break;
    case VK_RIGHT: pos = pos + 2 <= n && t.compare(static_cast<size_t>(pos), 2, "\r\n") == 0 ? pos + 2 : std::min(pos + 1, n); break;
    case VK_HOME: pos = lineStart(c.Y); break;
    case VK_END: pos = lineStart(c.Y) + static_cast<int>(FLines[static_cast<size_t>(c.Y)].size()); break;
    case VK_UP:
    case VK_DOWN: {
        // Up and Down keep the column, cut to the target line's length, and stop at the first and
        // last lines.
        const int line = std::clamp(c.Y + (Key == VK_UP ? -1 : 1), 0, LineCount() - 1);
        pos = lineStart(line) + std::min(c.X, static_cast<int>(FLines[static_cast<size_t>(line)].size()));
        break;
    }
    case VK_DELETE:
        // With no selection Delete removes the character after the caret, or the whole line break.
        if (FSelLength == 0 && pos < n)
            FSelLength = t.compare(static_cast<size_t>(pos), 2, "\r\n") == 0 ? 2 : 1;
        Replace("");
        return;
    default: return;
    }
    FSelStart = pos;
    FSelLength = 0;
}

void THeadlessMemo::KeyPress(char Key)
{
    if (FClient)
        FClient->KeyPress(Key);
    if (Key == 0)
        return;
    if (Key == 8) {
        // With no selection Backspace selects the character before the caret, or both bytes of a
        // line break, and deletes it; a selection is deleted as it is.
        if (FSelLength == 0 && FSelStart > 0) {
            const std::string t = Text();
            const int back = FSelStart >= 2 && t.compare(static_cast<size_t>(FSelStart - 2), 2, "\r\n") == 0 ? 2 : 1;
            FSelStart -= back;
            FSelLength = back;
        }
        Replace("");
        return;
    }
    if (Key == '\r') {
        Replace("\r\n");
        return;
    }
    // Other control characters except tab insert nothing.
    if (static_cast<uint8_t>(Key) < 32 && Key != '\t')
        return;
    Replace(std::string(1, Key));
}

void THeadlessMemo::KeyUp(uint16_t Key, TShiftState Shift)
{
    if (FClient)
        FClient->KeyUp(Key, Shift);
    // Only non-zero keys are counted.
    if (Key != 0)
        ++KeyUpsDelivered;
}

void THeadlessMemo::Type(const std::string& Text)
{
    // Each character goes through KeyPress, so a set client is told of each one and '\r' splits
    // lines.
    for (char c : Text)
        KeyPress(c);
}

} // namespace pendrel
