// SPDX-License-Identifier: GPL-3.0-or-later
// The 8x8 bitmap font of code page 437, used by the text modes and the graphics default font.
#pragma once

#include <array>
#include <cstdint>

namespace platform {

// Eight rows of one glyph, top row first; bit 7 is the leftmost dot.
using Glyph = std::array<uint8_t, 8>;

const Glyph& Glyph8x8(uint8_t code);

}  // namespace platform
