// The screen as the display card shows it, turned into RGB pixels: shared by both hosts.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/machine.h"

namespace host {

enum class Phosphor : uint8_t { White, Amber, Green };

// One image pixel per graphics pixel, or per dot of an 8x8 text cell:
// 320x200 for CGA graphics and 40x25 text, 640x200 for 80x25 text, 720x348 for Hercules.
struct ScreenImage {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;  // 0x00RRGGBB, row by row
    bool alpha = false;            // pixels carry an alpha byte on top: 0xAARRGGBB
};

// The 16 RGBI colours of the CGA (brown is #AA5500).
uint32_t RgbiColour(uint8_t index);

// What the screen shows now. `blink_visible` is the phase of blinking
// attributes, `cursor_visible` the phase of the text cursor.
void RenderScreen(const platform::Machine& m, Phosphor phosphor, bool blink_visible,
                  bool cursor_visible, ScreenImage& out);

// Writes an image as an 8-bit RGB PNG (RGBA when the image has alpha); false when the file cannot be written.
bool WritePng(const ScreenImage& image, const std::string& path);

}  // namespace host
