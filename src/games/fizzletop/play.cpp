// FIZZLETOP play: until its rounds are written, an empty play area that Esc leaves.
#include "games/fizzletop/play.h"

#include "games/empty_play.h"

namespace fizzletop {

void PlayFizzletop(uint8_t play_type, uint8_t range_choice, uint8_t speed_level)
{
    games::PlayEmptyArea("FIZZLETOP", {play_type, range_choice, speed_level});
}

}  // namespace fizzletop
