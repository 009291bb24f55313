// TANGLEWICK play: until its rounds are written, an empty play area that Esc leaves.
#include "games/tanglewick/play.h"

#include "games/empty_play.h"

namespace tanglewick {

void PlayTanglewick(uint8_t play_type, uint8_t range_choice)
{
    games::PlayEmptyArea("TANGLEWICK", {play_type, range_choice});
}

}  // namespace tanglewick
