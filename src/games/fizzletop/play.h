// SPDX-License-Identifier: GPL-3.0-or-later
// FIZZLETOP play: sorting stars as less or greater than the reference.
#pragma once

#include <cstdint>

namespace fizzletop {

// Plays FIZZLETOP rounds with the chosen settings until Esc or, when scoring, until the score
// record has been shown; called in graphics mode with AspectRatio set, and leaves graphics open.
// Every sprite of a round is released whichever way the round ends.
void PlayFizzletop(uint8_t play_type, uint8_t range_choice, uint8_t speed_level);

// Fills the round's ten star values, pairwise different: Dominoes and range 1 draw from 0..9,
// range 2 from 0..99, range 3 from 0..999.
void PickTenValues(uint8_t play_type, uint8_t range_choice);

// Whether the left or the right Shift key is held now, from the BIOS keyboard flags.
bool LeftShiftDown();
bool RightShiftDown();

}  // namespace fizzletop
