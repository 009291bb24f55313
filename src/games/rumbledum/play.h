// SPDX-License-Identifier: GPL-3.0-or-later
// RUMBLEDUM play: reversing the front of the train until it is in order.
#pragma once

#include <cstdint>

namespace rumbledum {

// Plays RUMBLEDUM rounds with the chosen settings until Esc; called in graphics mode with
// AspectRatio set, and leaves graphics open. The ten sprites of a round are released
// whichever way the round ends.
void PlayRumbledum(uint8_t play_type, uint8_t range_choice);

// Draws the round's ten different values: 0 to 9 with Dominoes (play type 1) and with range 1,
// 0 to 99 with range 2 and 0 to 999 with range 3.
void ChooseTrainValues(uint8_t play_type, uint8_t range_choice);

// Reverses the first n vehicles (1..10), on the screen and in the values: they rise above the
// rails from the left, and drop back in reversed order, the outermost pair first.
void ReverseFront(uint8_t n);

// The win tune, while the train leaves to the left one slot a phrase until the rails are
// empty. Tempo is the length of its longer notes in ticks; above 8 it is taken as 6.
void DepartureTune(uint8_t tempo);

}  // namespace rumbledum
