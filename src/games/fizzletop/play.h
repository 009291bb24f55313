// FIZZLETOP play: sorting stars as less or greater than the reference.
#pragma once

#include <cstdint>

namespace fizzletop {

// Plays FIZZLETOP rounds with the chosen settings until Esc; called in graphics mode with
// AspectRatio set, and leaves graphics open.
void PlayFizzletop(uint8_t play_type, uint8_t range_choice, uint8_t speed_level);

}  // namespace fizzletop
