// SPDX-License-Identifier: GPL-3.0-or-later
// Reading default-font text off the graphics page, glyph by glyph.
#include "support/screen_text.h"

#include <algorithm>
#include <optional>

#include "platform/fonts/font8x8.h"
#include "platform/machine.h"

namespace testing_support {
namespace {

// Reads one line of text in a single colour by boxing its ink, then trying cell grids around the
// box until every cell matches a glyph of the 8x8 font. No ink, or no grid that fits, gives an
// empty string.
struct InkBox {
    int x1 = 0;
    int y1 = 0;
    int x2 = -1;
    int y2 = -1;
};

// The character whose glyph the cell with its top-left corner at (left, top) shows.
std::optional<char> CellChar(const TestMachine& pc, int left, int top, uint8_t colour, int size)
{
    // Samples only the top-left dot of each size by size block; column 0 sets bit 0x80 and column
    // 7 sets 0x01.
    platform::Glyph seen{};
    for (int row = 0; row < 8; ++row)
        for (int col = 0; col < 8; ++col)
            if (pc.PixelAt(left + col * size, top + row * size) == colour)
                seen[static_cast<size_t>(row)] =
                    static_cast<uint8_t>(seen[static_cast<size_t>(row)] | (0x80 >> col));
    for (int code = 32; code < 127; ++code)
        if (platform::Glyph8x8(static_cast<uint8_t>(code)) == seen) return static_cast<char>(code);
    return std::nullopt;
}

}  // namespace

std::string GraphicText(const TestMachine& pc, int x1, int y1, int x2, int y2, uint8_t colour,
                        int size)
{
    // The limits come from the current machine but the pixels from pc, so both must be the same
    // machine.
    const platform::Video& v = platform::Pc().video;
    x1 = std::max(x1, 0);
    y1 = std::max(y1, 0);
    x2 = std::min(x2, v.width - 1);
    y2 = std::min(y2, v.height - 1);
    // Starts inside out so that the first inked dot sets all four edges; x2 stays -1 when there is
    // none.
    InkBox ink{x2 + 1, y2 + 1, -1, -1};
    for (int y = y1; y <= y2; ++y)
        for (int x = x1; x <= x2; ++x)
            if (pc.PixelAt(x, y) == colour) {
                ink.x1 = std::min(ink.x1, x);
                ink.y1 = std::min(ink.y1, y);
                ink.x2 = std::max(ink.x2, x);
                ink.y2 = std::max(ink.y2, y);
            }
    if (ink.x2 < 0) return "";
    const int cell = 8 * size;
    // The first ink may lie a few dots into its cell, across and down.
    for (int down = 0; down < 8; ++down)
        for (int across = 0; across < 8; ++across) {
            const int top = ink.y1 - down * size;
            const int left = ink.x1 - across * size;
            // The ink must fit one cell's height: at size 1, ink on rows 20 to 26 allows a top of
            // 19 but not 18, whose cell ends at row 25.
            if (top < 0 || left < 0 || ink.y2 >= top + cell) continue;
            // Counts cells up to the last ink, so trailing spaces are dropped: left 10 and ink to
            // 30 at size 1 give 20 / 8 + 1 = 3.
            const int cells = (ink.x2 - left) / cell + 1;
            if (left + cells * cell > v.width || top + cell > v.height) continue;
            std::string text;
            for (int i = 0; i < cells; ++i) {
                const std::optional<char> ch = CellChar(pc, left + i * cell, top, colour, size);
                if (!ch) break;
                text += *ch;
            }
            // An unmatched cell leaves the text short, and the next offset is tried.
            if (static_cast<int>(text.size()) == cells) return text;
        }
    return "";
}

}  // namespace testing_support
