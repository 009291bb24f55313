// The stand-in play of a game whose rounds are not written yet: an empty play area until Esc.
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <string_view>

namespace games {

// The game and the arguments the last stand-in play was called with, in call order.
struct PlayCall {
    std::string_view game;
    std::array<uint8_t, 3> args{};
    uint8_t arg_count = 0;
};

extern PlayCall LastPlayCall;

// Records the call, draws the game's title strip over an empty play area on the screen the
// entry opened (its background already set) and returns when Esc is pressed.
void PlayEmptyArea(std::string_view game, std::initializer_list<uint8_t> args);

}  // namespace games
