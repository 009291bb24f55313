// GRUMBLINS play: shooting the invaders smallest first.
#pragma once

#include <cstdint>

namespace grumblins {

// Plays GRUMBLINS rounds with the chosen settings until Esc; called in graphics mode with
// AspectRatio set, and leaves graphics open.
void PlayGrumblins(uint8_t play_type, uint8_t range_choice, uint8_t speed_level);

}  // namespace grumblins
