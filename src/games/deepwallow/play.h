// DEEPWALLOW play: finding the secret ship with less and greater clues.
#pragma once

#include <cstdint>

namespace deepwallow {

// Plays DEEPWALLOW rounds with the chosen settings until Esc; called in graphics mode with
// AspectRatio set, and leaves graphics open.
void PlayDeepwallow(uint8_t play_type, uint8_t range_choice, uint8_t order_type);

}  // namespace deepwallow
