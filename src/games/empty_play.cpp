// The stand-in play: the game's title strip, an empty play area, and Esc to leave.
#include "games/empty_play.h"

#include "common/display.h"
#include "common/helpers.h"
#include "platform/console.h"

namespace games {

PlayCall LastPlayCall;

void PlayEmptyArea(std::string_view game, std::initializer_list<uint8_t> args)
{
    LastPlayCall = PlayCall{game, {}, 0};
    for (uint8_t arg : args) LastPlayCall.args.at(LastPlayCall.arg_count++) = arg;
    common::TitlePanel(game, common::Ink2);
    constexpr uint8_t EscKey = 27;
    while (platform::ReadKey() != EscKey) {
    }
}

}  // namespace games
