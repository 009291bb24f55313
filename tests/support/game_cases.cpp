// SPDX-License-Identifier: GPL-3.0-or-later
// Names of the shared game cases in test reports.
#include "support/game_cases.h"

#include <gtest/gtest.h>

#include <set>

namespace testing_support {

// Prints the case structs as short words, so that a test report names its case, and checks
// repeated draws against a range. GoogleTest finds the printers by argument type, so they stay in
// the structs' namespace.
void PrintTo(const GameCase& c, std::ostream* os)
{
    *os << (c.display == platform::Display::Hercules ? "Hercules" : "CGA") << " play "
        << int(c.play_type) << " range " << int(c.range_choice);
}

void PrintTo(const RangeCase& r, std::ostream* os)
{
    *os << "range " << int(r.range_choice);
}

void ExpectFiveDistinctCoveringTheRange(const RangeCase& r, int draws,
                                        const std::function<std::array<uint16_t, 5>()>& draw)
{
    std::set<uint16_t> seen;
    for (int d = 0; d < draws; ++d) {
        const std::array<uint16_t, 5> drawn = draw();
        const std::set<uint16_t> values(drawn.begin(), drawn.end());
        // One repeat among the five leaves a set of 4; the ASSERT then ends this function, not the
        // calling test.
        ASSERT_EQ(values.size(), 5u) << "draw " << d;
        EXPECT_GE(*values.begin(), r.low);
        EXPECT_LE(*values.rbegin(), r.high);
        seen.insert(values.begin(), values.end());
    }
    EXPECT_EQ(seen.size(), static_cast<size_t>(r.high - r.low + 1));
}

}  // namespace testing_support
