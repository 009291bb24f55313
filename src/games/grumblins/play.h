// SPDX-License-Identifier: GPL-3.0-or-later
// GRUMBLINS play: shooting the invaders smallest first, before one of them lands.
#pragma once

#include <array>
#include <cstdint>

namespace grumblins {

// Plays GRUMBLINS rounds with the chosen settings until Esc or, with scoring on, until the
// score record has been shown; called in graphics mode with AspectRatio set, and leaves
// graphics open. Every sprite of a round is released whichever way the round ends.
void PlayGrumblins(uint8_t play_type, uint8_t range_choice, uint8_t speed_level);

// Draws the round's five numbers for a range (1 "1 to 5", 2 "0 to 4", 3 "5 to 9", 4 "0 to 9",
// 5 "0 to 99"), each different from those before it: ranges 1 to 3 give a shuffle of the range.
void ChooseFiveNumbers(uint8_t range_choice);

// Ticks between two invader steps for speeds 1 BEGINNER to 4 EXPERT.
constexpr std::array<uint8_t, 4> StepLimits = {9, 6, 3, 2};
uint8_t StepLimit(uint8_t speed_level);

}  // namespace grumblins
