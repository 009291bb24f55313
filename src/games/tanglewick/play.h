// SPDX-License-Identifier: GPL-3.0-or-later
// TANGLEWICK play: darts at five targets in ascending order.
#pragma once

#include <cstdint>

namespace tanglewick {

// Plays TANGLEWICK rounds with the chosen settings until Esc; called in graphics mode with
// AspectRatio set, and leaves graphics open. Every sprite of a round is released whichever
// way the round ends.
void PlayTanglewick(uint8_t play_type, uint8_t range_choice);

// Fills the round's five target values for a range (1 "1 to 5", 2 "0 to 4", 3 "5 to 9",
// 4 "0 to 9", 5 "0 to 99", 6 the polygons' side counts: 3 to 7, or 3 to 9 on Hercules), each
// different from those before it.
void PickFiveValues(uint8_t range_choice);

}  // namespace tanglewick
