// SPDX-License-Identifier: GPL-3.0-or-later
// The drawing routines as they were before they were rebuilt for speed: the baseline the
// benchmarks time the new ones against and the differential tests check them against.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/raster.h"

namespace baseline {

// The flood fill's working memory as it was: a mark byte a pixel.
struct FillMarks {
    std::vector<uint8_t> marks;
    uint8_t generation = 0;
    std::vector<platform::RasterPoint> seeds;
};

// The flood fill pixel by pixel: widening each run one pixel at a time.
void FloodFill(const platform::Surface& s, int x, int y, uint8_t border,
               const platform::FillPaint& paint, FillMarks& scratch);

// The line one clipped Plot a pixel.
void Line(const platform::Surface& s, int x1, int y1, int x2, int y2, uint8_t colour,
          uint16_t pattern, bool thick);

// The graphics library's calls as they were, on the PC's page and drawing state.
void PutPixel(int16_t x, int16_t y, uint16_t colour);
void PutImage(int16_t x, int16_t y, const void* bitmap, uint16_t op);
// OutTextXY with DefaultFont: each lit glyph pixel a clipped box of its own.
void OutTextXY8x8(int16_t x, int16_t y, std::string_view text);

}  // namespace baseline
