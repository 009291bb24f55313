// SPDX-License-Identifier: GPL-3.0-or-later
// The 8x16 bitmap font of code page 437, used by the text modes of cards with 16-line cells.
#pragma once

#include <array>
#include <cstdint>

namespace platform {

// 16 rows of one glyph, top row first; bit 7 is the leftmost dot.
using Glyph16 = std::array<uint8_t, 16>;

const Glyph16& Glyph8x16(uint8_t code);

}  // namespace platform
