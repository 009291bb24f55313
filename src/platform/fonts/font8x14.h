// SPDX-License-Identifier: GPL-3.0-or-later
// The 8x14 bitmap font of code page 437, used by the text modes of cards with 14-line cells.
#pragma once

#include <array>
#include <cstdint>

namespace platform {

// 14 rows of one glyph, top row first; bit 7 is the leftmost dot.
using Glyph14 = std::array<uint8_t, 14>;

const Glyph14& Glyph8x14(uint8_t code);

}  // namespace platform
