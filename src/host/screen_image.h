// SPDX-License-Identifier: GPL-3.0-or-later
// The screen as the display card shows it, turned into RGB pixels: shared by both hosts.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/machine.h"

namespace host {

enum class Phosphor : uint8_t { White, Amber, Green };

// How the colour card's colours are shown: as the card made them, or moved so that children
// with a colour vision deficiency still tell apart every pair the games put on each other.
enum class ColourView : uint8_t { Normal, Safe };

// One image pixel per graphics pixel, or per dot of a text cell in the display card's cells:
// 320x200 for CGA graphics, 720x348 for Hercules graphics; 80x25 text is 640x200 on the CGA
// (8x8), 640x350 on the EGA (8x14), 640x400 on the MCGA (8x16), 720x400 on the VGA (9x16)
// and 720x350 on the MDA and Hercules (9x14); 40x25 text is half as wide.
struct ScreenImage {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;  // 0x00RRGGBB, row by row
    bool alpha = false;            // pixels carry an alpha byte on top: 0xAARRGGBB
};

// The 16 RGBI colours of the CGA (brown is #AA5500), or their colour-safe stand-ins.
uint32_t RgbiColour(uint8_t index, ColourView view = ColourView::Normal);

// The RGB a colour index of the graphics page shows as, on the card's palette now.
uint32_t GraphicsColour(const platform::Video& v, Phosphor phosphor, uint8_t index,
                        ColourView colours = ColourView::Normal);

// What the screen shows now. `blink_visible` is the phase of blinking
// attributes, `cursor_visible` the phase of the text cursor.
void RenderScreen(const platform::Machine& m, Phosphor phosphor, bool blink_visible,
                  bool cursor_visible, ScreenImage& out, ColourView colours = ColourView::Normal);

}  // namespace host
