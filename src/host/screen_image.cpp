// SPDX-License-Identifier: GPL-3.0-or-later
// Turns the emulated screen into RGB pixels.
#include "host/screen_image.h"

#include <array>

#include "platform/fonts/font8x14.h"
#include "platform/fonts/font8x16.h"
#include "platform/fonts/font8x8.h"

namespace host {
namespace {

using ColourTable = std::array<uint32_t, 16>;

constexpr ColourTable Rgbi = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
};

// The colour-safe view, found by tools/choose_safe_colours.cpp: brown (GRUMBLINS's background),
// light green and light cyan moved, light red nudged, everything else as the card made it.
constexpr ColourTable SafeRgbi = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0x883900, 0xAAAAAA,
    0x555555, 0x5555FF, 0x7AECC0, 0x41B49F, 0xFF5857, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
};

const ColourTable& Colours(ColourView view)
{
    return view == ColourView::Safe ? SafeRgbi : Rgbi;
}

// Full brightness of each phosphor; normal text is drawn at two thirds of it.
constexpr std::array<uint32_t, 3> PhosphorBright = {0xFFFFFF, 0xFFB000, 0x33FF33};

uint32_t Scale(uint32_t rgb, int num, int den)
{
    const uint32_t r = ((rgb >> 16) & 0xFF) * num / den;
    const uint32_t g = ((rgb >> 8) & 0xFF) * num / den;
    const uint32_t b = (rgb & 0xFF) * num / den;
    return (r << 16) | (g << 8) | b;
}

struct CellColours {
    uint32_t fg = 0;
    uint32_t bg = 0;
};

// Colour text: foreground bits 0-3, background 4-6, blink bit 7.
CellColours ColourCell(uint8_t attr, bool blink_visible, const ColourTable& rgbi)
{
    CellColours c{rgbi[attr & 0x0F], rgbi[(attr >> 4) & 0x07]};
    if ((attr & 0x80) != 0 && !blink_visible) c.fg = c.bg;
    return c;
}

// Monochrome text: 0x70 is reverse video, foreground 0 on background 0 is
// invisible, bit 3 is bright, bit 7 blinks.
CellColours MonoCell(uint8_t attr, uint32_t bright, bool blink_visible)
{
    const uint32_t normal = Scale(bright, 2, 3);
    CellColours c{};
    const uint8_t fg = attr & 0x07;
    const uint8_t bg = (attr >> 4) & 0x07;
    if (bg == 0x07 && fg == 0) {
        c.fg = 0;
        c.bg = normal;
    } else if (fg == 0) {
        c.fg = 0;
    } else {
        c.fg = (attr & 0x08) != 0 ? bright : normal;
    }
    if ((attr & 0x80) != 0 && !blink_visible) c.fg = c.bg;
    return c;
}

// A text cell as the display card draws it: dots across and lines down, and the
// lines of the underline cursor.
struct Cell {
    int width = 8;
    int height = 8;
    int cursor_top = 6;
};

Cell CellOf(platform::Display display)
{
    switch (display) {
        case platform::Display::Cga:
            return {8, 8, 6};
        case platform::Display::Ega:
        case platform::Display::Ega64:
            return {8, 14, 11};
        case platform::Display::Mcga:
            return {8, 16, 13};
        case platform::Display::Vga:
            return {9, 16, 13};
        case platform::Display::Hercules:
        case platform::Display::Mda:
            return {9, 14, 11};
    }
    return {};
}

// One line of a glyph in the cell's font; bit 7 is the leftmost dot.
uint8_t GlyphLine(int cell_height, uint8_t ch, int y)
{
    const auto line = static_cast<size_t>(y);
    if (cell_height == 14) return platform::Glyph8x14(ch)[line];
    if (cell_height == 16) return platform::Glyph8x16(ch)[line];
    return platform::Glyph8x8(ch)[line];
}

// Nine-dot cells repeat the eighth dot in the ninth for the line-drawing
// characters, so that their lines join; other characters leave it blank.
bool RepeatsEighthDot(uint8_t ch)
{
    return ch >= 192 && ch <= 223;
}

void RenderText(const platform::Machine& m, uint32_t bright, const ColourTable& rgbi,
                bool blink_visible, bool cursor_visible, ScreenImage& out)
{
    const platform::Video& v = m.video;
    const int cols = v.text_mode <= 1 ? 40 : 80;
    const bool mono = v.text_mode == 7;
    const Cell cell = CellOf(m.display);
    out.width = cols * cell.width;
    out.height = 25 * cell.height;
    out.pixels.assign(static_cast<size_t>(out.width) * out.height, 0);
    for (int row = 0; row < 25; ++row) {
        for (int col = 0; col < cols; ++col) {
            const size_t at = static_cast<size_t>(row * cols + col) * 2;
            const uint8_t ch = v.text_memory[at];
            const uint8_t attr = v.text_memory[at + 1];
            const CellColours c =
                mono ? MonoCell(attr, bright, blink_visible) : ColourCell(attr, blink_visible, rgbi);
            const bool cursor_here = cursor_visible && row == v.cursor_row && col == v.cursor_col;
            for (int y = 0; y < cell.height; ++y) {
                const uint8_t bits = GlyphLine(cell.height, ch, y);
                // An underline cursor, as the BIOS sets it: the two lines above the cell's last.
                const bool cursor_line =
                    cursor_here && y >= cell.cursor_top && y < cell.cursor_top + 2;
                uint32_t* dst = &out.pixels[static_cast<size_t>(
                    (row * cell.height + y) * out.width + col * cell.width)];
                for (int x = 0; x < 8; ++x)
                    dst[x] = cursor_line || (bits & (0x80 >> x)) != 0 ? c.fg : c.bg;
                if (cell.width == 9)
                    dst[8] = cursor_line || (RepeatsEighthDot(ch) && (bits & 1) != 0) ? c.fg : c.bg;
            }
        }
    }
}

}  // namespace

uint32_t RgbiColour(uint8_t index, ColourView view)
{
    return Colours(view)[index & 0x0F];
}

uint32_t GraphicsColour(const platform::Video& v, Phosphor phosphor, uint8_t index,
                        ColourView colours)
{
    index &= 0x03;
    const ColourTable& rgbi = Colours(colours);
    if (v.kind == platform::VideoKind::CgaGraphics) {
        if (index == 0) return rgbi[v.cga_background & 0x0F];
        const uint8_t first = v.cga_palette == 0 ? 10 : 11;  // light green or light cyan
        return rgbi[first + 2u * (index - 1u)];
    }
    return index == 0 ? 0 : PhosphorBright[static_cast<size_t>(phosphor)];
}

void RenderScreen(const platform::Machine& m, Phosphor phosphor, bool blink_visible,
                  bool cursor_visible, ScreenImage& out, ColourView colours)
{
    const uint32_t bright = PhosphorBright[static_cast<size_t>(phosphor)];
    const platform::Video& v = m.video;
    if (v.kind == platform::VideoKind::Text) {
        RenderText(m, bright, Colours(colours), blink_visible, cursor_visible, out);
        return;
    }
    std::array<uint32_t, 4> inks{};
    for (uint8_t i = 0; i < inks.size(); ++i) inks[i] = GraphicsColour(v, phosphor, i, colours);
    out.width = v.width;
    out.height = v.height;
    const size_t count = static_cast<size_t>(v.width) * v.height;
    out.pixels.resize(count);
    for (size_t i = 0; i < count; ++i) out.pixels[i] = inks[v.pixels[i] & 0x03];
}

}  // namespace host
