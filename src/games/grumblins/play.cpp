// GRUMBLINS play: until its rounds are written, an empty play area that Esc leaves.
#include "games/grumblins/play.h"

#include "games/empty_play.h"

namespace grumblins {

void PlayGrumblins(uint8_t play_type, uint8_t range_choice, uint8_t speed_level)
{
    games::PlayEmptyArea("GRUMBLINS", {play_type, range_choice, speed_level});
}

}  // namespace grumblins
