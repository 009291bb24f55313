// SPDX-License-Identifier: GPL-3.0-or-later
// Text read back off the graphics page, as a child reads the strips and the score record.
#pragma once

#include <cstdint>
#include <string>

#include "support/test_machine.h"

namespace testing_support {

// The default-font text drawn in `colour` inside the box (screen coordinates, inclusive), at
// text size `size`, with the blanks between its words; empty when the box holds no pixel of
// that colour or they spell nothing. Blanks after the last letter cannot be seen.
std::string GraphicText(const TestMachine& pc, int x1, int y1, int x2, int y2, uint8_t colour,
                        int size = 1);

}  // namespace testing_support
