// SPDX-License-Identifier: GPL-3.0-or-later
// The score record of the scoring games: how many rounds they play and how many were won.
//
// How a play operation uses it (GRUMBLINS shown; FIZZLETOP and DEEPWALLOW alike):
//
//     score::Counters counters;  // RoundsPlayed -1, RoundsWon 0, for this call only
//     const score::Settings settings = {play_type, range_choice, speed_level, 0};
//     while (!score::RoundBookkeeping(score::Game::Grumblins, counters, settings)) {
//         platform::ClearDevice();
//         score::ScoreHeader(score::Game::Grumblins, counters);
//         ... play the round; Esc returns at once, uncounted ...
//         counters.RoundWon = won ? 1 : 0;
//     }
//
// RoundBookkeeping shows the score record screen (with the tune on full marks, and the wait
// for C) when the last round is over and then returns true: the play operation returns.
// FIZZLETOP and DEEPWALLOW also play single phrases of their tunes with PlayPhrase.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace score {

// Rounds of a scoring game: 5 (score letter V), 10 (X), or NoScoring. Set from the command
// line when GRUMBLINS, FIZZLETOP or DEEPWALLOW is entered; their play operations read it.
constexpr uint8_t NoScoring = 255;
extern uint8_t ScoreLevel;

// The names of the speed levels 0 to 4, as the score record and FIZZLETOP's strip show them.
constexpr std::array<std::string_view, 5> SpeedNames = {"NO TIME LIMIT", "BEGINNER", "APPRENTICE",
                                                        "QUALIFIED", "EXPERT"};

// The three games that keep a score; each has its own texts, summary lines and tune.
enum class Game : uint8_t { Grumblins, Fizzletop, Deepwallow };

// The counters of one call of a play operation.
struct Counters {
    int16_t RoundsPlayed = -1;  // rounds finished; raised to 0 before the first round
    int16_t RoundsWon = 0;
    uint8_t RoundWon = 0;  // the round just finished was won; the game's rules set it
};

// The settings whose names the score record shows (the entry's GameSettings).
struct Settings {
    uint8_t play_type = 0;
    uint8_t range_choice = 0;
    uint8_t speed_level = 0;
    uint8_t order_type = 0;
};

// The header's centre text, the game's own name.
std::string_view GameName(Game game);

// At the top of the round loop, before every round and once after the last: counts the round
// just finished (won when RoundWon is set, which is then cleared), and when RoundsPlayed has
// reached ScoreLevel shows the score record screen and returns true.
bool RoundBookkeeping(Game game, Counters& counters, const Settings& settings);

// The title strip of a round: with scoring on the game's name between "Played: n" and
// "Score: w[level]", otherwise TitlePanel with the name. Leaves the play viewport.
void ScoreHeader(Game game, const Counters& counters);

// TitlePanel's strip with three texts: left and right in MaxColour, the centre in Ink1.
void ScoreTitlePanel(std::string_view left, std::string_view centre, std::string_view right,
                     uint8_t frame_colour);

// The texts of the score record's four lines: three settings by name, then
// "Score:  w out of n".
std::array<std::string, 4> SummaryTexts(Game game, const Counters& counters,
                                        const Settings& settings);
// Draws the four lines in Ink3, a quarter of the width in, at 1 to 4 sixths of the height,
// in the viewport TitlePanel leaves; on Hercules at text size 2.
void ScoreSummaryLines(Game game, const Counters& counters, const Settings& settings);

// The score record screen on a black background: the summary, the game's tune when every
// round was won, then "Press C to Continue..." until C or c is typed.
void ScoreRecordScreen(Game game, const Counters& counters, const Settings& settings);

// The game's reward tune, ending with the speaker silent.
void FullMarksTune(Game game);

// GRUMBLINS's tune at tempo unit t ticks (the score record plays it at 3).
void GrumblinsTune(uint8_t t);

// One phrase (0..13) of FIZZLETOP's or DEEPWALLOW's tune; other numbers, and GRUMBLINS, play
// nothing. A phrase may leave its last note sounding.
void PlayPhrase(Game game, uint8_t phrase);

// GRUMBLINS's note table, in Hz; its celebration flight plays on it too.
constexpr std::array<uint16_t, 10> GrumblinsNotesHz = {262, 294, 330, 349, 392,
                                                       440, 494, 523, 587, 659};

}  // namespace score
