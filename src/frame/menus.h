// SPDX-License-Identifier: GPL-3.0-or-later
// The six game entries: each game's opening and settings menus, and the way into play and back.
#pragma once

#include <cstdint>
#include <string_view>

namespace frame {

// The choices a pass through a game's settings menus hands to its play operation.
struct GameSettingsRecord {
    uint8_t PlayType = 0;     // 1..4, meaning per game; GRUMBLINS always 2
    uint8_t RangeChoice = 0;  // A = 1 .. E = 5; 1 (TANGLEWICK 6) when the range menu is skipped
    uint8_t SpeedLevel = 0;   // GRUMBLINS and FIZZLETOP: 0 no time limit .. 4 expert
    uint8_t OrderType = 0;    // DEEPWALLOW: 1 number order, 2 random order
};

extern GameSettingsRecord GameSettings;

// The game entries the program menu calls, keys 1 to 6. Each returns when the child
// presses Q in the game's opening menu.
void BlimpolaGame();
void TanglewickGame();
void GrumblinsGame();
void FizzletopGame();
void DeepwallowGame();
void RumbledumGame();

// The scoring level the command line asks for (5, 10 or score::NoScoring): its only parameter,
// upper-cased, must begin with "/" and have V or X as its third character.
uint8_t ReadScoreLevel();

// Reads keys until one is in `accepted` (compared after upper-casing) and returns it. The
// 0 of an extended key is dropped; with `raw_extended` the code byte after it is taken
// unchanged, otherwise it is upper-cased and tested like a typed key.
uint8_t ReadChoice(std::string_view accepted, bool raw_extended);

}  // namespace frame
