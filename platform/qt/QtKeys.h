// Qt keys to virtual keys, and typed text to Windows-1252 characters.
#pragma once

#include <QKeyEvent>
#include <QString>

#include <cstdint>
#include <optional>

#include "platform/Types.h"

namespace pendrel {

struct TVirtualKey {
    uint16_t Key = 0;  // 0: no virtual key
    TShiftState Shift;
};

// The virtual key of a Qt key with its modifiers: punctuation at its US-layout key, shifted
// symbols as their US key plus Shift, keypad keys by the keypad modifier; anything else 0.
TVirtualKey QtKeyToVirtualKey(int QtKey, Qt::KeyboardModifiers Modifiers);
TShiftState ShiftStateOf(Qt::KeyboardModifiers Modifiers);

// The character a key press types: Ctrl+letter gives 1-26; Backspace, Tab, Enter and Esc
// give 8, 9, 13 and 27; text goes through the Windows-1252 table. No character otherwise
// (and for characters outside it).
std::optional<uint8_t> KeyPressChar(int QtKey, Qt::KeyboardModifiers Modifiers, const QString& Text);
std::optional<uint8_t> KeyPressChar(const QKeyEvent& Event);

// The virtual key of a key event: as QtKeyToVirtualKey, and for a key it does not know, the
// digit row by its X11 keycode (10-19 give 1-9, 0), so that shifted digits of any layout work.
TVirtualKey KeyEventToVirtualKey(const QKeyEvent& Event);
TVirtualKey KeyEventToVirtualKey(int QtKey, Qt::KeyboardModifiers Modifiers, quint32 NativeScanCode);

// The character a key event types into the text: text with Alt and without Ctrl is a system
// key and types nothing; a printable character outside Windows-1252 types "?".
std::optional<uint8_t> TypedChar(int QtKey, Qt::KeyboardModifiers Modifiers, const QString& Text);
std::optional<uint8_t> TypedChar(const QKeyEvent& Event);
// One committed character of an input method: "?" outside Windows-1252; nothing for controls.
std::optional<uint8_t> CommittedChar(char32_t Ch);

} // namespace pendrel
