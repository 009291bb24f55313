// SPDX-License-Identifier: GPL-3.0-or-later
// A look without a key, and a captured image on the screen.
#include "support/looking.h"

namespace testing_support {

// Makes a child's step out of a plain look, and compares a captured image with the screen,
// stopping at the first pixel that differs. The image data holds width and height as two
// low-byte-first words, then one byte per pixel, row by row.
std::function<std::vector<platform::BiosKey>()> Look(std::function<void()> look)
{
    return [look = std::move(look)] {
        look();
        return std::vector<platform::BiosKey>{};
    };
}

bool ShowsImage(const TestMachine& pc, const platform::Image& image, int x, int y,
                const EmptyColour& empty)
{
    if (image.Empty()) return false;
    const uint8_t* data = image.Data();
    const int w = data[0] | data[1] << 8;
    const int h = data[2] | data[3] << 8;
    for (int row = 0; row < h; ++row)
        for (int col = 0; col < w; ++col) {
            uint8_t expected = data[4 + row * w + col];
            // Without a callback, a 0 pixel needs 0 on the screen.
            if (expected == 0 && empty) expected = empty(x + col, y + row);
            if (pc.PixelAt(x + col, y + row) != expected) return false;
        }
    return true;
}

}  // namespace testing_support
