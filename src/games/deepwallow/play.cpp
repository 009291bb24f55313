// DEEPWALLOW play: until its rounds are written, an empty play area that Esc leaves.
#include "games/deepwallow/play.h"

#include "games/empty_play.h"

namespace deepwallow {

void PlayDeepwallow(uint8_t play_type, uint8_t range_choice, uint8_t order_type)
{
    games::PlayEmptyArea("DEEPWALLOW", {play_type, range_choice, order_type});
}

}  // namespace deepwallow
