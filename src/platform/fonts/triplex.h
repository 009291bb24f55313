// SPDX-License-Identifier: GPL-3.0-or-later
// The Triplex stroked font: every printable ASCII character as lines in font units.
#pragma once

#include <cstdint>
#include <vector>

namespace platform {

// Font units: x to the right from the glyph's left edge, y downwards from the
// top of the capitals. At 1:1 one unit is one pixel.
constexpr int TriplexAscent = 5;      // room above the capitals inside the text height
constexpr int TriplexCapHeight = 24;  // capital top to baseline
constexpr int TriplexXHeight = 16;    // small letters rise this far above the baseline
constexpr int TriplexDescent = 7;     // g, j, p, q, y reach this far below it

struct StrokePoint {
    float x = 0;
    float y = 0;
};

// A pen stroke: its points joined by straight lines (one point is a dot).
using Stroke = std::vector<StrokePoint>;

struct StrokeGlyph {
    uint8_t advance = 0;  // how far the next glyph starts to the right
    std::vector<Stroke> strokes;
};

// The glyph of a character; codes outside 32..126 give an empty glyph as wide as a space.
const StrokeGlyph& TriplexGlyph(uint8_t code);

}  // namespace platform
