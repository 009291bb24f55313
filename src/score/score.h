// The score record of the scoring games: how many rounds they play and how many were won.
#pragma once

#include <cstdint>

namespace score {

// Rounds of a scoring game: 5 (score letter V), 10 (X), or NoScoring. Set from the command
// line when GRUMBLINS, FIZZLETOP or DEEPWALLOW is entered; their play operations read it.
constexpr uint8_t NoScoring = 255;
extern uint8_t ScoreLevel;

}  // namespace score
