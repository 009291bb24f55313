// RUMBLEDUM play: reversing the front of the train until it is in order.
#pragma once

#include <cstdint>

namespace rumbledum {

// Plays RUMBLEDUM rounds with the chosen settings until Esc; called in graphics mode with
// AspectRatio set, and leaves graphics open.
void PlayRumbledum(uint8_t play_type, uint8_t range_choice);

}  // namespace rumbledum
