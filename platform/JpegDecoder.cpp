// JPEG decoding through libjpeg, with errors turned into exceptions and the picture size capped.
#include "platform/JpegDecoder.h"

#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>

#include "platform/Graphics.h"

namespace pendrel {

namespace {

const char* const InvalidJpeg = "Not a valid JPEG picture";

// libjpeg's default error exit ends the process; ours jumps back to the decoder, which
// then raises. No C++ object with a destructor lives between setjmp and longjmp.
struct TJpegError {
    jpeg_error_mgr Mgr;
    std::jmp_buf Jump;
};

[[noreturn]] void ErrorExit(j_common_ptr Info)
{
    auto* err = reinterpret_cast<TJpegError*>(Info->err);
    std::longjmp(err->Jump, 1);
}

void EmitMessage(j_common_ptr Info, int Level)
{
    // Warnings (level -1) mean corrupt data, among them the premature end of the file.
    if (Level < 0)
        ErrorExit(Info);
}

void OutputMessage(j_common_ptr) {}

struct TDecompressor {
    jpeg_decompress_struct Info{};
    TJpegError Error{};
    ~TDecompressor() { jpeg_destroy_decompress(&Info); }
};

// Runs the libjpeg calls; false on a jump back from an error.
bool DecodeInto(TDecompressor& D, std::string_view Bytes, int MaxSide, int64_t MaxBytes, TDecodedJpeg& Out, bool& TooLarge)
{
    if (setjmp(D.Error.Jump))
        return false;
    jpeg_create_decompress(&D.Info);
    jpeg_mem_src(&D.Info, reinterpret_cast<const unsigned char*>(Bytes.data()), static_cast<unsigned long>(Bytes.size()));
    jpeg_read_header(&D.Info, TRUE);
    const int64_t w = D.Info.image_width;
    const int64_t h = D.Info.image_height;
    if (w < 1 || h < 1 || w > MaxSide || h > MaxSide || w * h * 4 > MaxBytes) {
        TooLarge = true;
        return false;
    }
    D.Info.out_color_space = JCS_RGB;
    jpeg_start_decompress(&D.Info);
    if (D.Info.output_components != 3 || static_cast<int64_t>(D.Info.output_width) != w ||
        static_cast<int64_t>(D.Info.output_height) != h)
        return false;
    Out.Width = static_cast<int>(w);
    Out.Height = static_cast<int>(h);
    Out.Rgb.resize(static_cast<size_t>(w * h * 3));
    while (D.Info.output_scanline < D.Info.output_height) {
        JSAMPROW row = Out.Rgb.data() + static_cast<size_t>(D.Info.output_scanline) * static_cast<size_t>(w) * 3;
        if (jpeg_read_scanlines(&D.Info, &row, 1) != 1)
            return false;
    }
    jpeg_finish_decompress(&D.Info);
    return true;
}

} // namespace

TDecodedJpeg DecodeJpeg(std::string_view Bytes, int MaxSide, int64_t MaxBytes)
{
    if (Bytes.size() < 3 || Bytes.size() > static_cast<size_t>(MaxBytes))
        throw EInvalidGraphic(InvalidJpeg);
    TDecompressor d;
    d.Info.err = jpeg_std_error(&d.Error.Mgr);
    d.Error.Mgr.error_exit = ErrorExit;
    d.Error.Mgr.emit_message = EmitMessage;
    d.Error.Mgr.output_message = OutputMessage;
    TDecodedJpeg out;
    bool tooLarge = false;
    if (!DecodeInto(d, Bytes, MaxSide, MaxBytes, out, tooLarge))
        throw EInvalidGraphic(InvalidJpeg);
    return out;
}

} // namespace pendrel
