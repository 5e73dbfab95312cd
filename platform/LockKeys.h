// The lock keys: Caps, Num and Scroll Lock as the display's keyboard indicators report them.
#pragma once

namespace pendrel {

enum class TLockState { lsUnknown, lsOff, lsOn };

struct TLockKeys {
    TLockState Caps = TLockState::lsUnknown;
    TLockState Num = TLockState::lsUnknown;
    TLockState Scroll = TLockState::lsUnknown;
};

// Read from the X server's keyboard extension when the program runs on X11 and the X library
// can be loaded; unknown anywhere else (offscreen, Wayland, no display).
TLockKeys QueryLockKeys();

} // namespace pendrel
