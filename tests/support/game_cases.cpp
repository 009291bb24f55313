// Names of the shared game cases in test reports.
#include "support/game_cases.h"

namespace testing_support {

void PrintTo(const GameCase& c, std::ostream* os)
{
    *os << (c.display == platform::Display::Hercules ? "Hercules" : "CGA") << " play "
        << int(c.play_type) << " range " << int(c.range_choice);
}

}  // namespace testing_support
