// JPEG decoding through libjpeg, with errors turned into exceptions and the picture size capped.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace pendrel {

struct TDecodedJpeg {
    int Width = 0;
    int Height = 0;
    std::vector<uint8_t> Rgb;  // Width * Height * 3 bytes, rows top to bottom
};

// Raises EInvalidGraphic "Not a valid JPEG picture" for anything libjpeg rejects or warns
// of a premature end, and for sides above MaxSide or more than MaxBytes decoded (RGBA).
TDecodedJpeg DecodeJpeg(std::string_view Bytes, int MaxSide, int64_t MaxBytes);

} // namespace pendrel
