// RUMBLEDUM play: until its rounds are written, an empty play area that Esc leaves.
#include "games/rumbledum/play.h"

#include "games/empty_play.h"

namespace rumbledum {

void PlayRumbledum(uint8_t play_type, uint8_t range_choice)
{
    games::PlayEmptyArea("RUMBLEDUM", {play_type, range_choice});
}

}  // namespace rumbledum
