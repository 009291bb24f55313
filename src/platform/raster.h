// SPDX-License-Identifier: GPL-3.0-or-later
// The rasteriser under the graphics library: lines, ellipses, arcs, boxes and flood fill on a page.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "platform/bgi_state.h"

namespace platform {

// The pixels a drawing may touch, in screen coordinates, corners inclusive.
// Empty when x1 > x2 or y1 > y2.
struct ClipBox {
    int x1 = 0;
    int y1 = 0;
    int x2 = -1;
    int y2 = -1;
    bool Contains(int x, int y) const { return x >= x1 && x <= x2 && y >= y1 && y <= y2; }
    bool Empty() const { return x1 > x2 || y1 > y2; }
};

// A page of colour indices, one byte a pixel, row by row, and where drawing may go.
struct Surface {
    uint8_t* pixels = nullptr;
    int width = 0;
    int height = 0;
    ClipBox clip;
};

// What a fill paints: the colour of every pixel of the 8x8 pattern cell,
// tiled from the screen's top-left corner so that neighbouring fills meet.
struct FillPaint {
    std::array<std::array<uint8_t, 8>, 8> colours{};
    bool solid = false;  // every cell pixel has colours[0][0]
};

// Builds the paint of a pattern: set bits take `colour`, clear bits colour 0.
FillPaint MakeFillPaint(const std::array<uint8_t, 8>& pattern, uint8_t colour);

// A straight line with both end points. `pattern` masks its pixels from the
// left end on, or the top end of a steep line (bit 15 first, repeating every
// 16 pixels); a thick line is three pixels wide across its main direction. The
// same pixels come out whichever end is given first.
void RasterLine(const Surface& s, int x1, int y1, int x2, int y2, uint8_t colour, uint16_t pattern,
                bool thick);

// The closed outline of an axis-aligned ellipse: 8-connected, so a flood fill
// cannot leak through it, reaching exactly cx +- rx and cy +- ry. A thick
// outline is drawn with a plus-shaped pen.
void RasterEllipse(const Surface& s, int cx, int cy, int rx, int ry, uint8_t colour, bool thick);

// The end points of a drawn arc, in screen coordinates.
struct ArcEnds {
    RasterPoint start;
    RasterPoint end;
};

// Part of an ellipse outline, counter-clockwise from `start_deg` to `end_deg`
// (degrees from three o'clock, any integers; an end below the start goes on
// through 0, and equal ends mean a single point unless they differ by 360).
// The end points are the outline pixels nearest the two angles, so they are
// always drawn. `quarter` is scratch space.
ArcEnds RasterEllipseArc(const Surface& s, int cx, int cy, int rx, int ry, int start_deg,
                         int end_deg, uint8_t colour, bool thick,
                         std::vector<RasterPoint>& quarter);

// Paints the box (x1, y1)-(x2, y2), corners in any order, clipped.
void RasterBox(const Surface& s, int x1, int y1, int x2, int y2, const FillPaint& paint);

// Paints the 4-connected area around (x, y) that holds no pixel of colour
// `border`, inside the clip box. Nothing when the seed is outside the clip box
// or on a border pixel. What has been painted never decides where the fill
// goes on, so it ends whatever the paint's colours are.
void RasterFloodFill(const Surface& s, int x, int y, uint8_t border, const FillPaint& paint,
                     FillScratch& scratch);

}  // namespace platform
