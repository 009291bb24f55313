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
    uint32_t last_colour = 0;
    uint8_t last_index = 0;
    bool any = false;
    for (size_t i = 0; i < image.pixels.size(); ++i) {
        const uint32_t p = image.pixels[i];
        if (!any || p != last_colour) {
            // Neighbouring pixels mostly share a colour; a new one is looked up in the few so far.
            size_t k = 0;
            while (k < out.colours.size() && out.colours[k] != p) ++k;
            if (k == out.colours.size()) {
                if (k == 256) return false;
                out.colours.push_back(p);
            }
            last_colour = p;
            last_index = static_cast<uint8_t>(k);
            any = true;
        }
        out.indices[i] = last_index;
    }
    const size_t n = out.colours.size();
    out.bit_depth = n <= 2 ? 1 : n <= 4 ? 2 : n <= 16 ? 4 : 8;
    return true;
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
            // Indices packed into bytes, the leftmost pixel in the high bits.
            const int depth = palette->bit_depth;
            const int per_byte = 8 / depth;
            std::fill(row.begin(), row.end(), png_byte{0});
            for (int x = 0; x < image.width; ++x) {
                const int shift = 8 - depth * (x % per_byte + 1);
                row[static_cast<size_t>(x / per_byte)] = static_cast<png_byte>(
                    row[static_cast<size_t>(x / per_byte)] |
                    palette->indices[first + static_cast<size_t>(x)] << shift);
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
