// The score record's state.
#include "score/score.h"

namespace score {

uint8_t ScoreLevel = NoScoring;

}  // namespace score
