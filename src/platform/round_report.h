// SPDX-License-Identifier: GPL-3.0-or-later
// The rounds' results on their way out to the host: the game being played, each round's end
// and each score record shown. Nothing of it reaches the screen, the speaker or the keys.
#pragma once

#include <cstdint>
#include <string>

namespace platform {

// The game being played and the settings its menus chose. The names are the menus' own
// option texts; empty where the game has no such menu or skipped it.
struct GameReport {
    std::string game;  // the game's title, "BLIMPOLA" .. "RUMBLEDUM"
    uint8_t play_type = 0;
    uint8_t range_choice = 0;
    uint8_t speed_level = 0;
    uint8_t order_type = 0;
    uint8_t score_level = 255;  // 5, 10, or 255: no scoring
    std::string play_name;
    std::string range_name;
    std::string speed_name;
    std::string order_name;
};

enum class RoundResult : uint8_t { Won, Lost, TimeUp, Left };

// One round's end. `mistakes` is what the game counts against the child: wrong shots
// (BLIMPOLA, GRUMBLINS), chances lost (TANGLEWICK, FIZZLETOP), torpedoes spent (DEEPWALLOW),
// reversals used (RUMBLEDUM).
struct RoundReport {
    GameReport game;
    RoundResult result = RoundResult::Left;
    uint16_t mistakes = 0;
    uint64_t play_us = 0;  // from the round's first picture to its result
};

// A score record screen: the rounds of one play call.
struct ScoreReport {
    GameReport game;
    int16_t rounds_won = 0;
    int16_t rounds_played = 0;
};

// A round's result from what its loop ended on: Esc, a win, the clock, or else a loss.
constexpr RoundResult ResultOf(bool left, bool won, bool time_up = false)
{
    return left      ? RoundResult::Left
           : won     ? RoundResult::Won
           : time_up ? RoundResult::TimeUp
                     : RoundResult::Lost;
}

// The frame, as play begins: the game and its settings, for the reports that follow.
void GameBegins(GameReport game);
// A game, as a round's screen is set up: the round's time starts.
void RoundBegins();
// A game, as a round's result is decided.
void RoundEnds(RoundResult result, int mistakes);
// The score record, as it is shown.
void ScoreRecordShown(int16_t rounds_won, int16_t rounds_played);

// Hands the reports made since the last key wait to the host. PollHost calls it when the
// program waits for a key, so a round's report leaves once its picture and sound are done.
void DeliverReports();

// Forgets the game and any report not yet delivered (a new machine).
void ResetReports();

}  // namespace platform
