// SPDX-License-Identifier: GPL-3.0-or-later
// Prints each PNG's size and a digest of its decoded pixels, to compare pictures however encoded.
#include <png.h>

#include <cstdint>
#include <cstdio>
#include <vector>

int main(int argc, char** argv)
{
    int failed = 0;
    for (int i = 1; i < argc; ++i) {
        png_image image{};
        image.version = PNG_IMAGE_VERSION;
        std::vector<png_byte> rgba;
        if (png_image_begin_read_from_file(&image, argv[i]) != 0) {
            image.format = PNG_FORMAT_RGBA;
            rgba.resize(PNG_IMAGE_SIZE(image));
            if (png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr) == 0) rgba.clear();
        }
        if (rgba.empty()) {
            std::fprintf(stderr, "png_digest: cannot read %s: %s\n", argv[i], image.message);
            png_image_free(&image);
            failed = 1;
            continue;
        }
        // FNV-1a over the RGBA bytes: equal digests mean equal pictures, whatever the encoding.
        uint64_t digest = 0xcbf29ce484222325ull;
        for (png_byte b : rgba) digest = (digest ^ b) * 0x100000001b3ull;
        std::printf("%s %ux%u %016llx\n", argv[i], image.width, image.height,
                    static_cast<unsigned long long>(digest));
    }
    return failed;
}
