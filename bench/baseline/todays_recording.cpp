// SPDX-License-Identifier: GPL-3.0-or-later
// The recording routines as they were before they were rebuilt for speed, kept unchanged.
#include "todays_recording.h"

#include <png.h>

#include <cstdio>

namespace baseline {

// Writes a picture as a PNG through libpng, one unpacked row at a time, and turns float samples
// into 16-bit little-endian bytes appended to a vector. The two functions share no state.
bool WritePngRgb(const host::ScreenImage& image, const std::string& path)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    bool ok = false;
    // libpng reports an error by jumping back here with a nonzero value, which skips the writing
    // and leaves ok false for the clean-up below.
    if (info != nullptr && setjmp(png_jmpbuf(png)) == 0) {
        png_init_io(png, file);
        png_set_IHDR(png, info, static_cast<png_uint_32>(image.width),
                     static_cast<png_uint_32>(image.height), 8,
                     image.alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB,
                     PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png, info);
        const size_t channels = image.alpha ? 4 : 3;
        std::vector<png_byte> row(static_cast<size_t>(image.width) * channels);
        for (int y = 0; y < image.height; ++y) {
            for (int x = 0; x < image.width; ++x) {
                const uint32_t p = image.pixels[static_cast<size_t>(y * image.width + x)];
                png_byte* out = &row[static_cast<size_t>(x) * channels];
                // A pixel is packed as alpha, red, green, blue from the high byte down.
                out[0] = static_cast<png_byte>(p >> 16);
                out[1] = static_cast<png_byte>(p >> 8);
                out[2] = static_cast<png_byte>(p);
                if (image.alpha) out[3] = static_cast<png_byte>(p >> 24);
            }
            png_write_row(png, row.data());
        }
        png_write_end(png, nullptr);
        ok = true;
    }
    png_destroy_write_struct(&png, &info);
    // fclose is called first so the file is closed even after an error, and a failed final flush
    // also returns false.
    return std::fclose(file) == 0 && ok;
}

void ConvertSamples(const float* samples, size_t count, std::vector<uint8_t>& out)
{
    for (size_t i = 0; i < count; ++i) {
        const float s = samples[i];
        const float clamped = s < -1.0f ? -1.0f : (s > 1.0f ? 1.0f : s);
        // The conversion truncates towards zero, and the unsigned cast keeps the bit pattern: 0.5
        // gives 16383, stored as FF 3F, and -1 gives -32767, stored as 01 80.
        const auto v = static_cast<uint16_t>(static_cast<int16_t>(clamped * 32767.0f));
        out.push_back(static_cast<uint8_t>(v & 0xFF));
        out.push_back(static_cast<uint8_t>(v >> 8));
    }
}

}  // namespace baseline
