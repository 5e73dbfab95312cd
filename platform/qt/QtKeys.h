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

} // namespace pendrel
