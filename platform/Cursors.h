// Numbered cursors of our own: 32 x 32 one-bit images with a mask and a hot spot, registered once per process.
#pragma once

#include <array>
#include <cstdint>

#include "platform/EditorHost.h"

namespace pendrel {

// One row per 32-bit word, the leftmost pixel in the highest bit. A pixel with its mask bit clear is
// transparent; with it set, an image bit 1 draws black and 0 white.
struct TCursorImage {
    std::array<uint32_t, 32> Image{};
    std::array<uint32_t, 32> Mask{};
    int HotX = 0;
    int HotY = 0;
};

// Registers Image under Number unless a cursor is there already (True when it was added). A hot spot
// outside 0-31 is clamped onto the image.
bool RegisterCursor(TCursor Number, const TCursorImage& Image);
// The cursor registered under Number, or nullptr.
const TCursorImage* FindCursor(TCursor Number);

} // namespace pendrel
