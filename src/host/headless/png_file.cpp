// SPDX-License-Identifier: GPL-3.0-or-later
// Writes a screen image as a PNG file with libpng: a palette picture when it has few colours.
#include "host/headless/png_file.h"

#include <png.h>

#include <array>
#include <cstdio>
#include <vector>

namespace host {
namespace {

// The picture as palette indices, when it has at most 256 colours.
struct PalettePicture {
    std::vector<uint32_t> colours;
    std::vector<uint8_t> indices;
    int bit_depth = 8;
};

bool ToPalette(const ScreenImage& image, PalettePicture& out)
{
    out.indices.resize(image.pixels.size());
    // Colours seen so far, by a hash of the colour: a slot holds a colour and its index + 1.
    constexpr int HashBits = 8;
    std::array<uint32_t, 1 << HashBits> slot_colour{};
    std::array<uint16_t, 1 << HashBits> slot_index{};
    for (size_t i = 0; i < image.pixels.size(); ++i) {
        const uint32_t p = image.pixels[i];
        const size_t h = (p * 0x9E3779B1u) >> (32 - HashBits);
        if (slot_index[h] == 0 || slot_colour[h] != p) {
            size_t k = 0;
            while (k < out.colours.size() && out.colours[k] != p) ++k;
            if (k == out.colours.size()) {
                if (k == 256) return false;
                out.colours.push_back(p);
            }
            slot_colour[h] = p;
            slot_index[h] = static_cast<uint16_t>(k + 1);
        }
        out.indices[i] = static_cast<uint8_t>(slot_index[h] - 1);
    }
    const size_t n = out.colours.size();
    out.bit_depth = n <= 2 ? 1 : n <= 4 ? 2 : n <= 16 ? 4 : 8;
    return true;
}

// Packs a row of indices into bytes of Depth bits a pixel, the leftmost pixel in the high bits.
template <int Depth>
void PackRow(const uint8_t* indices, int width, png_byte* out)
{
    constexpr int PerByte = 8 / Depth;
    const int whole = width / PerByte;
    for (int b = 0; b < whole; ++b, indices += PerByte) {
        unsigned byte = 0;
        for (int k = 0; k < PerByte; ++k) byte = byte << Depth | indices[k];
        out[b] = static_cast<png_byte>(byte);
    }
    const int rest = width % PerByte;
    if (rest == 0) return;
    unsigned byte = 0;
    for (int k = 0; k < rest; ++k) byte = byte << Depth | indices[k];
    out[whole] = static_cast<png_byte>(byte << (Depth * (PerByte - rest)));
}

// The PNG of the picture, on a write struct libpng may leave by longjmp; `palette` is null for
// an RGB or RGBA picture.
void Encode(png_structp png, png_infop info, const ScreenImage& image,
            const PalettePicture* palette)
{
    const bool indexed = palette != nullptr;
    const int colour_type = indexed       ? PNG_COLOR_TYPE_PALETTE
                            : image.alpha ? PNG_COLOR_TYPE_RGB_ALPHA
                                          : PNG_COLOR_TYPE_RGB;
    png_set_IHDR(png, info, static_cast<png_uint_32>(image.width),
                 static_cast<png_uint_32>(image.height), indexed ? palette->bit_depth : 8,
                 colour_type, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    std::array<png_color, 256> entries{};
    if (indexed) {
        for (size_t k = 0; k < palette->colours.size(); ++k) {
            const uint32_t c = palette->colours[k];
            entries[k] = {static_cast<png_byte>(c >> 16), static_cast<png_byte>(c >> 8),
                          static_cast<png_byte>(c)};
        }
        png_set_PLTE(png, info, entries.data(), static_cast<int>(palette->colours.size()));
        // Rows of indices compress best as they are; filters would only cost time.
        png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
    }
    png_write_info(png, info);
    const size_t channels = image.alpha ? 4 : 3;
    std::vector<png_byte> row(static_cast<size_t>(image.width) * channels);
    for (int y = 0; y < image.height; ++y) {
        const size_t first = static_cast<size_t>(y) * static_cast<size_t>(image.width);
        if (indexed) {
            const uint8_t* indices = palette->indices.data() + first;
            switch (palette->bit_depth) {
                case 1:
                    PackRow<1>(indices, image.width, row.data());
                    break;
                case 2:
                    PackRow<2>(indices, image.width, row.data());
                    break;
                case 4:
                    PackRow<4>(indices, image.width, row.data());
                    break;
                default:
                    PackRow<8>(indices, image.width, row.data());
                    break;
            }
            png_write_row(png, row.data());
            continue;
        }
        for (int x = 0; x < image.width; ++x) {
            const uint32_t p = image.pixels[first + static_cast<size_t>(x)];
            png_byte* out = &row[static_cast<size_t>(x) * channels];
            out[0] = static_cast<png_byte>(p >> 16);
            out[1] = static_cast<png_byte>(p >> 8);
            out[2] = static_cast<png_byte>(p);
            if (image.alpha) out[3] = static_cast<png_byte>(p >> 24);
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
}

// Writes the PNG to an open file; false when libpng fails.
bool WriteTo(FILE* file, const ScreenImage& image, const PalettePicture* palette)
{
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    volatile bool ok = false;  // set after setjmp: kept in memory across a longjmp
    if (info != nullptr && setjmp(png_jmpbuf(png)) == 0) {
        png_init_io(png, file);
        Encode(png, info, image, palette);
        ok = true;
    }
    png_destroy_write_struct(&png, &info);
    return ok;
}

}  // namespace

bool WritePng(const ScreenImage& image, const std::string& path)
{
    PalettePicture palette;
    const bool indexed = !image.alpha && ToPalette(image, palette);
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) return false;
    const bool ok = WriteTo(file, image, indexed ? &palette : nullptr);
    return std::fclose(file) == 0 && ok;
}

}  // namespace host
