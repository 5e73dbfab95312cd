// Keyboard: the US-layout key of a character.
#pragma once

#include <cstdint>

namespace pendrel {

// The key that types Ch on a US keyboard: low byte the virtual key, high byte the shift keys
// it needs (1 Shift, 2 Ctrl, 4 Alt); 0xFFFF when no key types it.
uint16_t VkKeyScan(char Ch);

} // namespace pendrel
