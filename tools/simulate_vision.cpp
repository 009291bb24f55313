// SPDX-License-Identifier: GPL-3.0-or-later
// Writes a PNG as a person with a colour vision deficiency would see it, to look at a capture
// through their eyes: simulate_vision IN.png OUT.png protanopia|deuteranopia|tritanopia
#include <png.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "host/colour_vision.h"

// Decodes one PNG to packed RGB, replaces each pixel with what host::SimulateVision returns for it
// and writes the result as a new PNG, exiting with 2 for bad arguments and 1 for a failed read or
// write.
int main(int argc, char** argv)
{
    host::Vision vision = host::Vision::Normal;
    for (host::Vision v : host::AllVisions)
        if (argc == 4 && std::strcmp(argv[3], host::VisionName(v)) == 0) vision = v;
    // Normal doubles as "no deficiency matched", so a misspelt name and a request for normal
    // vision both end here.
    if (argc != 4 || vision == host::Vision::Normal) {
        std::fprintf(stderr,
                     "usage: simulate_vision IN.png OUT.png protanopia|deuteranopia|tritanopia\n");
        return 2;
    }
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_file(&image, argv[1]) == 0) {
        std::fprintf(stderr, "simulate_vision: cannot read %s\n", argv[1]);
        return 1;
    }
    // Set between begin and finish, since the format fixes both the buffer size and the three-byte
    // pixels the loop steps over.
    image.format = PNG_FORMAT_RGB;
    std::vector<png_byte> rgb(PNG_IMAGE_SIZE(image));
    if (png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr) == 0) return 1;
    for (size_t i = 0; i + 2 < rgb.size(); i += 3) {
        const uint32_t seen = host::SimulateVision(
            uint32_t{rgb[i]} << 16 | uint32_t{rgb[i + 1]} << 8 | rgb[i + 2], vision);
        rgb[i] = static_cast<png_byte>(seen >> 16);
        rgb[i + 1] = static_cast<png_byte>(seen >> 8);
        rgb[i + 2] = static_cast<png_byte>(seen);
    }
    if (png_image_write_to_file(&image, argv[2], 0, rgb.data(), 0, nullptr) == 0) {
        std::fprintf(stderr, "simulate_vision: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
