// SPDX-License-Identifier: GPL-3.0-or-later
// The graphics library's state: drawing colour, styles, viewport, text settings.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace platform {

// Eight rows of a fill pattern, top row first; bit 7 is the leftmost pixel.
using FillPatternType = std::array<uint8_t, 8>;

// A viewport in screen coordinates, corners inclusive.
struct ViewPortType {
    int16_t x1 = 0;
    int16_t y1 = 0;
    int16_t x2 = 0;
    int16_t y2 = 0;
    bool clip = true;
};

// The centre and the two end points of the last arc, in viewport coordinates.
struct ArcCoordsType {
    int16_t x = 0;
    int16_t y = 0;
    int16_t xstart = 0;
    int16_t ystart = 0;
    int16_t xend = 0;
    int16_t yend = 0;
};

// A pixel position in screen coordinates, used by the raster scratch lists.
struct RasterPoint {
    int x = 0;
    int y = 0;
};

// A place where a flood fill goes on, found next to the run it was painting (the parent):
// rows and columns count from the clip box's top-left corner.
struct FillSeed {
    int x = 0;
    int y = 0;
    int parent_y = -2;  // none for the first seed
    int parent_left = 0;
    int parent_right = -1;
};

// A flood fill's working memory: a bit a pixel of the clip box, row by row, 64 pixels a word.
// `open` holds the pixels that are not border (built for a row when the fill first reaches
// it), `reached` those the fill has painted; `seeds` the places still to look at.
struct FillScratch {
    std::vector<uint64_t> open;
    std::vector<uint64_t> reached;
    std::vector<uint8_t> row_built;
    std::vector<FillSeed> seeds;
};

struct BgiState {
    bool open = false;
    int16_t driver = 0;
    int16_t mode = 0;
    int16_t result = 0;
    uint8_t text_mode_before = 3;  // the text mode CloseGraph goes back to

    uint16_t colour = 0;
    uint16_t line_style = 0;
    uint16_t line_pattern = 0xFFFF;  // bit 15 is the first pixel of a line
    uint16_t line_thickness = 1;
    uint16_t fill_style = 1;
    uint16_t fill_colour = 0;
    FillPatternType user_pattern = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    ViewPortType viewport;
    int16_t cp_x = 0;  // the current position, relative to the viewport
    int16_t cp_y = 0;
    ArcCoordsType last_arc;

    uint16_t font = 0;
    uint16_t char_size = 1;
    // SetUserCharSize's ratios; they replace the size of the stroked font until
    // the next SetTextStyle.
    bool user_char_size = false;
    uint16_t mult_x = 1;
    uint16_t div_x = 1;
    uint16_t mult_y = 1;
    uint16_t div_y = 1;
    uint16_t justify_h = 0;
    uint16_t justify_v = 2;

    // Scratch space of the rasteriser, kept so that a fill or an arc does not
    // allocate each time.
    FillScratch fill_scratch;
    std::vector<RasterPoint> arc_quarter;
};

}  // namespace platform
