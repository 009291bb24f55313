// SPDX-License-Identifier: GPL-3.0-or-later
// BLIMPOLA play: rounds of matching the gun's item to the item on a ball, until Esc.
#pragma once

#include <cstdint>

namespace blimpola {

// Plays BLIMPOLA rounds with the chosen settings until Esc; called in graphics mode with
// AspectRatio set, and leaves graphics open. Every sprite of a round is released whichever
// way the round ends.
void PlayBlimpola(uint8_t play_type, uint8_t range_choice);

// Draws the round's five values for a range (1 "1 to 5", 2 "0 to 4", 3 "5 to 9", 4 "0 to 9"),
// each different from those before it: ranges 1 to 3 give a shuffle of the whole range.
void ChooseTargetValues(uint8_t range_choice);

}  // namespace blimpola
