// Qt keys to virtual keys, and typed text to Windows-1252 characters.
#include "platform/qt/QtKeys.h"

#include "platform/Cp1252.h"

namespace pendrel {

// Only Shift, Ctrl and Alt are carried over. Meta is dropped, and the keypad flag is read by
// QtKeyToVirtualKey itself.
TShiftState ShiftStateOf(Qt::KeyboardModifiers Modifiers)
{
    TShiftState s;
    if (Modifiers & Qt::ShiftModifier)
        s.Include(ssShift);
    if (Modifiers & Qt::ControlModifier)
        s.Include(ssCtrl);
    if (Modifiers & Qt::AltModifier)
        s.Include(ssAlt);
    return s;
}

namespace {

// Maps keys that carry the keypad modifier. Digits go to VK_NUMPAD0 onward, so Qt::Key_7 gives
// VK_NUMPAD0 + 7. Period and comma both give VK_DECIMAL. A key not listed gives 0, which sends the
// caller on to the main-keyboard lookup.
uint16_t KeypadKey(int K)
{
    if (K >= Qt::Key_0 && K <= Qt::Key_9)
        return static_cast<uint16_t>(vk::VK_NUMPAD0 + (K - Qt::Key_0));
    switch (K) {
    case Qt::Key_Asterisk: return vk::VK_MULTIPLY;
    case Qt::Key_Plus: return vk::VK_ADD;
    case Qt::Key_Minus: return vk::VK_SUBTRACT;
    case Qt::Key_Period:
    case Qt::Key_Comma: return vk::VK_DECIMAL;
    case Qt::Key_Slash: return vk::VK_DIVIDE;
    case Qt::Key_Enter:
    case Qt::Key_Return: return vk::VK_RETURN;
    // Keypad navigation with Num Lock off.
    case Qt::Key_Home: return vk::VK_HOME;
    case Qt::Key_End: return vk::VK_END;
    case Qt::Key_Left: return vk::VK_LEFT;
    case Qt::Key_Right: return vk::VK_RIGHT;
    case Qt::Key_Up: return vk::VK_UP;
    case Qt::Key_Down: return vk::VK_DOWN;
    case Qt::Key_PageUp: return vk::VK_PRIOR;
    case Qt::Key_PageDown: return vk::VK_NEXT;
    case Qt::Key_Insert: return vk::VK_INSERT;
    case Qt::Key_Delete: return vk::VK_DELETE;
    case Qt::Key_Clear: return vk::VK_CLEAR;
    default: return 0;
    }
}

// Keys without a character of their own.
uint16_t PlainKey(int K)
{
    // F1 to F24 run in order in both Qt and the virtual keys, so Key_F5 gives VK_F1 + 4.
    if (K >= Qt::Key_F1 && K <= Qt::Key_F24)
        return static_cast<uint16_t>(vk::VK_F1 + (K - Qt::Key_F1));
    switch (K) {
    case Qt::Key_Backspace: return vk::VK_BACK;
    case Qt::Key_Tab:
    case Qt::Key_Backtab: return vk::VK_TAB;
    case Qt::Key_Return:
    case Qt::Key_Enter: return vk::VK_RETURN;
    case Qt::Key_Escape: return vk::VK_ESCAPE;
    case Qt::Key_Shift: return vk::VK_SHIFT;
    case Qt::Key_Control: return vk::VK_CONTROL;
    case Qt::Key_Alt: return vk::VK_MENU;
    case Qt::Key_Pause: return vk::VK_PAUSE;
    case Qt::Key_CapsLock: return vk::VK_CAPITAL;
    case Qt::Key_Space: return vk::VK_SPACE;
    case Qt::Key_PageUp: return vk::VK_PRIOR;
    case Qt::Key_PageDown: return vk::VK_NEXT;
    case Qt::Key_End: return vk::VK_END;
    case Qt::Key_Home: return vk::VK_HOME;
    case Qt::Key_Left: return vk::VK_LEFT;
    case Qt::Key_Up: return vk::VK_UP;
    case Qt::Key_Right: return vk::VK_RIGHT;
    case Qt::Key_Down: return vk::VK_DOWN;
    case Qt::Key_Print: return vk::VK_SNAPSHOT;
    case Qt::Key_Insert: return vk::VK_INSERT;
    case Qt::Key_Delete: return vk::VK_DELETE;
    case Qt::Key_Menu: return vk::VK_APPS;
    case Qt::Key_NumLock: return vk::VK_NUMLOCK;
    case Qt::Key_ScrollLock: return vk::VK_SCROLL;
    case Qt::Key_Clear: return vk::VK_CLEAR;
    default: return 0;
    }
}

// One US-layout punctuation key: the Qt key it types without Shift, the one it types with Shift,
// and the virtual key both share.
struct TPunct {
    int Plain;
    int Shifted;
    uint16_t Key;
};
constexpr TPunct Punctuation[] = {
    {Qt::Key_Semicolon, Qt::Key_Colon, vk::VK_OEM_1},     {Qt::Key_Equal, Qt::Key_Plus, vk::VK_OEM_PLUS},
    {Qt::Key_Comma, Qt::Key_Less, vk::VK_OEM_COMMA},      {Qt::Key_Minus, Qt::Key_Underscore, vk::VK_OEM_MINUS},
    {Qt::Key_Period, Qt::Key_Greater, vk::VK_OEM_PERIOD}, {Qt::Key_Slash, Qt::Key_Question, vk::VK_OEM_2},
    {Qt::Key_QuoteLeft, Qt::Key_AsciiTilde, vk::VK_OEM_3}, {Qt::Key_BracketLeft, Qt::Key_BraceLeft, vk::VK_OEM_4},
    {Qt::Key_Backslash, Qt::Key_Bar, vk::VK_OEM_5},       {Qt::Key_BracketRight, Qt::Key_BraceRight, vk::VK_OEM_6},
    {Qt::Key_Apostrophe, Qt::Key_QuoteDbl, vk::VK_OEM_7},
};
// The shifted digits of a US keyboard, from 0 to 9.
constexpr int ShiftedDigits[] = {Qt::Key_ParenRight, Qt::Key_Exclam, Qt::Key_At, Qt::Key_NumberSign, Qt::Key_Dollar,
                                 Qt::Key_Percent, Qt::Key_AsciiCircum, Qt::Key_Ampersand, Qt::Key_Asterisk,
                                 Qt::Key_ParenLeft};

} // namespace

TVirtualKey QtKeyToVirtualKey(int QtKey, Qt::KeyboardModifiers Modifiers)
{
    TVirtualKey r;
    r.Shift = ShiftStateOf(Modifiers);
    // The keypad table goes first so that keypad digits and operators keep their own virtual keys;
    // a keypad key it doesn't list falls through to the ordinary lookup.
    if (Modifiers & Qt::KeypadModifier) {
        r.Key = KeypadKey(QtKey);
        if (r.Key)
            return r;
    }
    // Letters and digits use their ASCII codes as virtual keys, so Key_C gives 'C' with or without
    // Shift.
    if (QtKey >= Qt::Key_A && QtKey <= Qt::Key_Z) {
        r.Key = static_cast<uint16_t>('A' + (QtKey - Qt::Key_A));
        return r;
    }
    if (QtKey >= Qt::Key_0 && QtKey <= Qt::Key_9) {
        r.Key = static_cast<uint16_t>('0' + (QtKey - Qt::Key_0));
        return r;
    }
    if ((r.Key = PlainKey(QtKey)) != 0)
        return r;
    // Each entry checks the plain key before the shifted one. A shifted symbol reports the key it
    // sits on with Shift added, so Key_Colon gives VK_OEM_1 plus Shift even when the modifiers
    // lacked Shift.
    for (const TPunct& p : Punctuation) {
        if (QtKey == p.Plain) {
            r.Key = p.Key;
            return r;
        }
        if (QtKey == p.Shifted) {
            r.Key = p.Key;
            r.Shift.Include(ssShift);
            return r;
        }
    }
    // The index is the digit: Key_At sits at index 2 and gives '2' plus Shift. Key_Asterisk
    // reaches this loop only without the keypad modifier, since KeypadKey claims it first.
    for (int d = 0; d < 10; ++d)
        if (QtKey == ShiftedDigits[d]) {
            r.Key = static_cast<uint16_t>('0' + d);
            r.Shift.Include(ssShift);
            return r;
        }
    r.Key = 0;
    return r;
}

std::optional<uint8_t> KeyPressChar(int QtKey, Qt::KeyboardModifiers Modifiers, const QString& Text)
{
    // These four keys give their control codes whatever the modifiers and text are.
    switch (QtKey) {
    case Qt::Key_Backspace: return uint8_t{8};
    case Qt::Key_Tab: return uint8_t{9};
    case Qt::Key_Return:
    case Qt::Key_Enter: return uint8_t{13};
    case Qt::Key_Escape: return uint8_t{27};
    default: break;
    }
    const bool ctrl = Modifiers & Qt::ControlModifier;
    const bool alt = Modifiers & Qt::AltModifier;
    // Ctrl with a letter and no Alt gives the control code 1-26 (Ctrl+A 1, Ctrl+Z 26) and ignores
    // the event's text; with Ctrl+Alt the text decides instead.
    if (ctrl && !alt && QtKey >= Qt::Key_A && QtKey <= Qt::Key_Z)
        return static_cast<uint8_t>(1 + (QtKey - Qt::Key_A));
    // Exactly one character is accepted: one UTF-16 unit, or a high surrogate plus one more unit
    // for a character beyond the BMP. Empty text or several characters give nothing.
    if (Text.size() != 1 && !(Text.size() == 2 && Text.at(0).isHighSurrogate()))
        return std::nullopt;
    const char32_t cp = Text.toUcs4().value(0);
    // Control characters and DEL in the text type nothing; only the four keys above give control
    // codes.
    if (cp < 32 || cp == 127)
        return std::nullopt;
    const uint8_t b = UnicodeToCp1252(cp);
    // A character the table can't hold is dropped (the table answers "?" for it).
    if (b == '?' && cp != U'?')
        return std::nullopt;
    return b;
}

std::optional<uint8_t> KeyPressChar(const QKeyEvent& Event)
{
    return KeyPressChar(Event.key(), Event.modifiers(), Event.text());
}

TVirtualKey KeyEventToVirtualKey(int QtKey, Qt::KeyboardModifiers Modifiers, quint32 NativeScanCode)
{
    TVirtualKey r = QtKeyToVirtualKey(QtKey, Modifiers);
    // The fallback applies only to keys no table knows, and never to keypad keys. Keycodes 10-18
    // give '1'-'9' and 19 gives '0', so an unknown key at keycode 11 gives '2'.
    if (r.Key == 0 && !(Modifiers & Qt::KeypadModifier) && NativeScanCode >= 10 && NativeScanCode <= 19)
        r.Key = static_cast<uint16_t>(NativeScanCode == 19 ? '0' : '1' + (NativeScanCode - 10));
    return r;
}

TVirtualKey KeyEventToVirtualKey(const QKeyEvent& Event)
{
    return KeyEventToVirtualKey(Event.key(), Event.modifiers(), Event.nativeScanCode());
}

std::optional<uint8_t> CommittedChar(char32_t Ch)
{
    // Rejects C0 controls, DEL, the C1 range 0x80-0x9F, values beyond Unicode and surrogate
    // halves. Any other code point goes to the table, which answers '?' when it has no byte for
    // it.
    if (Ch < 32 || Ch == 127 || (Ch >= 0x80 && Ch < 0xA0) || Ch > 0x10FFFF || (Ch >= 0xD800 && Ch <= 0xDFFF))
        return std::nullopt;
    return UnicodeToCp1252(Ch);
}

std::optional<uint8_t> TypedChar(int QtKey, Qt::KeyboardModifiers Modifiers, const QString& Text)
{
    // Alt without Ctrl types nothing at all, not even Backspace or Enter; Ctrl+Alt goes on below.
    if ((Modifiers & Qt::AltModifier) && !(Modifiers & Qt::ControlModifier))
        return std::nullopt;
    // KeyPressChar answers first. When it declines a single character, CommittedChar maps it
    // instead, giving '?' for one outside the code page but still nothing for controls.
    if (const auto c = KeyPressChar(QtKey, Modifiers, Text))
        return c;
    // A single character the code page can't hold.
    if (Text.size() == 1 || (Text.size() == 2 && Text.at(0).isHighSurrogate()))
        return CommittedChar(Text.toUcs4().value(0));
    return std::nullopt;
}

std::optional<uint8_t> TypedChar(const QKeyEvent& Event)
{
    return TypedChar(Event.key(), Event.modifiers(), Event.text());
}

} // namespace pendrel
