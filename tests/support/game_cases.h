// SPDX-License-Identifier: GPL-3.0-or-later
// Cases the game tests share: a display with a play type and range, and a range's values.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <ostream>

#include "platform/machine.h"

namespace testing_support {

// A round on a display, with the settings the menus passed.
struct GameCase {
    platform::Display display;
    uint8_t play_type;
    uint8_t range_choice;
};

void PrintTo(const GameCase& c, std::ostream* os);

// A range of the menus and the lowest and highest value it gives.
struct RangeCase {
    uint8_t range_choice;
    uint16_t low;
    uint16_t high;
};

void PrintTo(const RangeCase& r, std::ostream* os);

// Draws a round's five values `draws` times: each time they all differ and lie in the range,
// and over all the draws every value of the range comes up.
void ExpectFiveDistinctCoveringTheRange(const RangeCase& r, int draws,
                                        const std::function<std::array<uint16_t, 5>()>& draw);

}  // namespace testing_support
