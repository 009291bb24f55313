// TANGLEWICK play: darts at five targets in ascending order.
#pragma once

#include <cstdint>

namespace tanglewick {

// Plays TANGLEWICK rounds with the chosen settings until Esc; called in graphics mode with
// AspectRatio set, and leaves graphics open.
void PlayTanglewick(uint8_t play_type, uint8_t range_choice);

}  // namespace tanglewick
