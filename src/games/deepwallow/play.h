// SPDX-License-Identifier: GPL-3.0-or-later
// DEEPWALLOW play: finding the secret ship with less and greater clues.
#pragma once

#include <cstdint>

namespace deepwallow {

// Plays DEEPWALLOW rounds with the chosen settings until Esc; called in graphics mode with
// AspectRatio set, and leaves graphics open. Every image of a round is released whichever
// way the round ends.
void PlayDeepwallow(uint8_t play_type, uint8_t range_choice, uint8_t order_type);

// Draws the round's ten numbers, each different from those before it: dominoes, and numbers
// of range 1 ("0 to 9"), give a shuffle of 0..9; range 2 draws from 0..99, range 3 0..999.
void ChooseTenNumbers(uint8_t play_type, uint8_t range_choice);

}  // namespace deepwallow
