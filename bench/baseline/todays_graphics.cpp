// SPDX-License-Identifier: GPL-3.0-or-later
// The drawing routines as they were before they were rebuilt for speed, kept unchanged.
#include "todays_graphics.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/fonts/font8x8.h"
#include "platform/graphics.h"
#include "platform/machine.h"

namespace baseline {
namespace {

using platform::ClipBox;
using platform::FillPaint;
using platform::RasterPoint;
using platform::Surface;

// Draws into pages that hold one byte per pixel, keeping to a clip box whose edges are all
// inclusive. FloodFill and Line work on whatever Surface the caller passes, in page coordinates.
// PutPixel, PutImage and OutTextXY8x8 instead take the PC's own page from Page, shift their
// coordinates by the viewport's corner, and call ScreenChanged once they have drawn. Filled areas,
// flood fill runs and lit glyph pixels go through Box, which does its own clipping.
inline void Plot(const Surface& s, int x, int y, uint8_t colour)
{
    if (s.clip.Contains(x, y)) s.pixels[static_cast<size_t>(y) * s.width + x] = colour;
}

void HorizontalRun(const Surface& s, int y, int xa, int xb, uint8_t colour)
{
    // Both clip steps come before the memset, which has no bounds check and would turn a negative
    // start or length into a huge size_t.
    if (y < s.clip.y1 || y > s.clip.y2) return;
    xa = std::max(xa, s.clip.x1);
    xb = std::min(xb, s.clip.x2);
    if (xa > xb) return;
    std::memset(s.pixels + static_cast<size_t>(y) * s.width + xa, colour,
                static_cast<size_t>(xb - xa + 1));
}

bool Touches(const ClipBox& clip, int x1, int y1, int x2, int y2, int margin)
{
    // This compares bounding boxes only, so a diagonal line can pass here and still miss the clip
    // box; Plot then drops its pixels one by one.
    return std::max(x1, x2) + margin >= clip.x1 && std::min(x1, x2) - margin <= clip.x2 &&
           std::max(y1, y2) + margin >= clip.y1 && std::min(y1, y2) - margin <= clip.y2;
}

void Box(const Surface& s, int x1, int y1, int x2, int y2, const FillPaint& paint)
{
    // The corners may come in any order. Clipping can leave xa greater than xb, which the loop
    // condition catches before the width is cast to size_t.
    const int xa = std::max(std::min(x1, x2), s.clip.x1);
    const int xb = std::min(std::max(x1, x2), s.clip.x2);
    const int ya = std::max(std::min(y1, y2), s.clip.y1);
    const int yb = std::min(std::max(y1, y2), s.clip.y2);
    for (int y = ya; y <= yb && xa <= xb; ++y) {
        // The pattern is indexed by page position, not by the box's corner, so boxes drawn side by
        // side join without a seam: row 13 uses pattern row 5 wherever the box starts.
        const auto& colours = paint.colours[static_cast<size_t>(y & 7)];
        uint8_t* row = s.pixels + static_cast<size_t>(y) * s.width;
        if (paint.solid) {
            std::memset(row + xa, colours[0], static_cast<size_t>(xb - xa + 1));
        } else {
            for (int x = xa; x <= xb; ++x) row[x] = colours[static_cast<size_t>(x & 7)];
        }
    }
}

platform::BgiState& Bgi()
{
    return platform::Pc().bgi;
}

bool Hercules()
{
    return Bgi().driver == platform::HercMono;
}

uint8_t PageColour(uint16_t colour)
{
    // Any colour but 0 lights the pixel on Hercules; otherwise the low two bits count, so colour 5
    // is stored as 1.
    if (Hercules()) return colour != 0 ? 1 : 0;
    return static_cast<uint8_t>(colour & 3);
}

Surface Page()
{
    platform::Video& v = platform::Pc().video;
    const platform::BgiState& g = Bgi();
    Surface s{v.pixels.data(), v.width, v.height, ClipBox{}};
    if (!g.open) return s;
    if (g.viewport.clip) {
        s.clip = {g.viewport.x1, g.viewport.y1, g.viewport.x2, g.viewport.y2};
    } else {
        // Without viewport clipping drawing may reach the whole page, yet ScreenX and ScreenY
        // still add the viewport's corner.
        s.clip = {0, 0, v.width - 1, v.height - 1};
    }
    return s;
}

int ScreenX(int16_t x)
{
    return Bgi().viewport.x1 + x;
}
int ScreenY(int16_t y)
{
    return Bgi().viewport.y1 + y;
}

void DrawBitmapText(const Surface& s, int left, int top, std::string_view text, uint8_t colour)
{
    const int size = std::max<int>(1, Bgi().char_size);
    const int cell = 8 * size;
    const FillPaint paint =
        platform::MakeFillPaint({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, colour);
    for (size_t i = 0; i < text.size(); ++i) {
        const int gx = left + static_cast<int>(i) * cell;
        // Skips characters whose cell lies wholly outside the clip box; a cell that is partly
        // inside goes on, and Box cuts it.
        if (gx > s.clip.x2 || gx + cell <= s.clip.x1 || top > s.clip.y2 || top + cell <= s.clip.y1)
            continue;
        const platform::Glyph& glyph = platform::Glyph8x8(static_cast<uint8_t>(text[i]));
        for (int row = 0; row < 8; ++row) {
            for (int col = 0; col < 8; ++col) {
                // The high bit of a glyph row is its leftmost pixel.
                if ((glyph[static_cast<size_t>(row)] & (0x80 >> col)) == 0) continue;
                const int x = gx + col * size;
                const int y = top + row * size;
                Box(s, x, y, x + size - 1, y + size - 1, paint);
            }
        }
    }
}

}  // namespace

// Fills by runs: a seed popped from the stack is widened into a horizontal run, painted, and the
// rows above and below are searched for new seeds. Only the border colour stops it. The marks
// record what has been reached, since a painted pixel's colour cannot show that it is done.
void FloodFill(const Surface& s, int x, int y, uint8_t border, const FillPaint& paint,
               FillMarks& scratch)
{
    const ClipBox& c = s.clip;
    if (!c.Contains(x, y) || s.pixels[static_cast<size_t>(y) * s.width + x] == border) return;
    const size_t page = static_cast<size_t>(s.width) * s.height;
    // Marks cleared to 0 go with generation 0, which the increment below raises to 1, so no pixel
    // starts out as reached.
    if (scratch.marks.size() < page) {
        scratch.marks.assign(page, 0);
        scratch.generation = 0;
    }
    // A new generation number makes the old marks stale without clearing them. After 255 the byte
    // wraps to 0 and old marks could match again, so they are wiped and counting restarts at 1.
    if (++scratch.generation == 0) {
        std::fill(scratch.marks.begin(), scratch.marks.end(), uint8_t{0});
        scratch.generation = 1;
    }
    const uint8_t reached = scratch.generation;
    auto open = [&](const uint8_t* row, const uint8_t* marks, int px) {
        return row[px] != border && marks[px] != reached;
    };
    auto& seeds = scratch.seeds;
    seeds.clear();
    seeds.push_back({x, y});
    while (!seeds.empty()) {
        const RasterPoint seed = seeds.back();
        seeds.pop_back();
        const size_t row_start = static_cast<size_t>(seed.y) * s.width;
        uint8_t* row = s.pixels + row_start;
        uint8_t* marks = scratch.marks.data() + row_start;
        // Another run may have covered this seed after it was pushed.
        if (!open(row, marks, seed.x)) continue;
        int left = seed.x;
        while (left > c.x1 && open(row, marks, left - 1)) --left;
        int right = seed.x;
        while (right < c.x2 && open(row, marks, right + 1)) ++right;
        std::memset(marks + left, reached, static_cast<size_t>(right - left + 1));
        Box(s, left, seed.y, right, seed.y, paint);
        for (int ny = seed.y - 1; ny <= seed.y + 1; ny += 2) {
            if (ny < c.y1 || ny > c.y2) continue;
            const size_t next_start = static_cast<size_t>(ny) * s.width;
            const uint8_t* next = s.pixels + next_start;
            const uint8_t* next_marks = scratch.marks.data() + next_start;
            // Pushes one seed for each open stretch beside the run. With a run of 10 to 20 and a
            // border pixel at 14 in the next row, the seeds are 10 and 15.
            int px = left;
            while (px <= right) {
                while (px <= right && !open(next, next_marks, px)) ++px;
                if (px > right) break;
                seeds.push_back({px, ny});
                while (px <= right && open(next, next_marks, px)) ++px;
            }
        }
    }
}

void Line(const Surface& s, int x1, int y1, int x2, int y2, uint8_t colour, uint16_t pattern,
          bool thick)
{
    const int margin = thick ? 1 : 0;
    if (s.clip.Empty() || !Touches(s.clip, x1, y1, x2, y2, margin)) return;
    const int dx = std::abs(x2 - x1);
    const int dy = std::abs(y2 - y1);
    const bool x_major = dx >= dy;
    // This runs before the ends are swapped, hence the min and max; a thick line becomes three
    // rows.
    if (pattern == 0xFFFF && y1 == y2) {
        for (int off = -margin; off <= margin; ++off)
            HorizontalRun(s, y1 + off, std::min(x1, x2), std::max(x1, x2), colour);
        return;
    }
    // Makes the major coordinate rise, so the pattern starts at the left or top end whichever way
    // the line was given.
    if (x_major ? x1 > x2 : y1 > y2) {
        std::swap(x1, x2);
        std::swap(y1, y2);
    }
    const int major = x_major ? dx : dy;
    const int minor = x_major ? dy : dx;
    const int minor_step = x_major ? (y2 >= y1 ? 1 : -1) : (x2 >= x1 ? 1 : -1);
    int x = x1;
    int y = y1;
    // The error term decides when to step sideways. From (0,0) to (4,2) it starts at 0 and plots
    // (0,0), (1,0), (2,1), (3,1), (4,2).
    int d = 2 * minor - major;
    for (int i = 0; i <= major; ++i) {
        // The pattern is read from bit 15 down and repeats every 16 pixels; clipped pixels use up
        // their bits too.
        if ((pattern >> (15 - (i & 15)) & 1) != 0) {
            Plot(s, x, y, colour);
            if (thick) {
                if (x_major) {
                    Plot(s, x, y - 1, colour);
                    Plot(s, x, y + 1, colour);
                } else {
                    Plot(s, x - 1, y, colour);
                    Plot(s, x + 1, y, colour);
                }
            }
        }
        if (d > 0) {
            if (x_major)
                y += minor_step;
            else
                x += minor_step;
            d -= 2 * major;
        }
        d += 2 * minor;
        if (x_major)
            ++x;
        else
            ++y;
    }
}

void PutPixel(int16_t x, int16_t y, uint16_t colour)
{
    const Surface s = Page();
    const int sx = ScreenX(x);
    const int sy = ScreenY(y);
    if (!s.clip.Contains(sx, sy)) return;
    s.pixels[static_cast<size_t>(sy) * s.width + sx] = PageColour(colour);
    platform::ScreenChanged();
}

void PutImage(int16_t x, int16_t y, const void* bitmap, uint16_t op)
{
    if (bitmap == nullptr || op > platform::NotPut) {
        Bgi().result = platform::grError;
        return;
    }
    const Surface s = Page();
    const auto* in = static_cast<const uint8_t*>(bitmap);
    uint16_t w = 0;
    uint16_t h = 0;
    // The image starts with its width and height as 16-bit values, copied out because the buffer
    // may not be aligned.
    std::memcpy(&w, in, 2);
    std::memcpy(&h, in + 2, 2);
    in += 4;
    const int left = ScreenX(x);
    const int top = ScreenY(y);
    const int xa = std::max(left, s.clip.x1);
    const int xb = std::min(left + w - 1, s.clip.x2);
    const int ya = std::max(top, s.clip.y1);
    const int yb = std::min(top + h - 1, s.clip.y2);
    const uint8_t mask = static_cast<uint8_t>(platform::GetMaxColor());
    for (int py = ya; py <= yb && xa <= xb; ++py) {
        // Skips the clipped rows and columns: with left at -3 and the clip starting at 0, each row
        // is read from its fourth byte.
        const uint8_t* src = in + static_cast<size_t>(py - top) * w + (xa - left);
        uint8_t* dst = s.pixels + static_cast<size_t>(py) * s.width + xa;
        const int n = xb - xa + 1;
        switch (op) {
            case platform::XORPut:
                for (int i = 0; i < n; ++i) dst[i] = static_cast<uint8_t>((dst[i] ^ src[i]) & mask);
                break;
            case platform::OrPut:
                for (int i = 0; i < n; ++i) dst[i] = static_cast<uint8_t>((dst[i] | src[i]) & mask);
                break;
            case platform::AndPut:
                for (int i = 0; i < n; ++i) dst[i] = static_cast<uint8_t>(dst[i] & src[i] & mask);
                break;
            case platform::NotPut:
                // Inverting sets the high bits as well, so the mask is what keeps the result
                // within the card's colours.
                for (int i = 0; i < n; ++i) dst[i] = static_cast<uint8_t>(~src[i] & mask);
                break;
            default:
                for (int i = 0; i < n; ++i) dst[i] = static_cast<uint8_t>(src[i] & mask);
                break;
        }
    }
    platform::ScreenChanged();
}

void OutTextXY8x8(int16_t x, int16_t y, std::string_view text)
{
    const platform::BgiState& g = Bgi();
    const int w = platform::TextWidth(text);
    const int h = platform::TextHeight(text);
    int left = ScreenX(x);
    int top = ScreenY(y);
    // Centring a text 80 pixels wide moves its start 40 to the left; left and top justification
    // need no shift.
    if (g.justify_h == platform::CenterText) left -= w / 2;
    if (g.justify_h == platform::RightText) left -= w;
    if (g.justify_v == platform::CenterText) top -= h / 2;
    if (g.justify_v == platform::BottomText) top -= h;
    DrawBitmapText(Page(), left, top, text, PageColour(g.colour));
    platform::ScreenChanged();
}

}  // namespace baseline
