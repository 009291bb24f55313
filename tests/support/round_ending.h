// SPDX-License-Identifier: GPL-3.0-or-later
// A round played to one of its endings, to count the heap blocks it holds and leaves behind.
#pragma once

#include <cstdint>
#include <ostream>

#include "support/test_machine.h"

namespace testing_support {

// A CGA machine at nine o'clock whose virtual time stops after max_ticks (0: it never does), and
// a child whose first step, once the round waits for a key, notes the heap blocks it holds.
struct EndingRun {
    explicit EndingRun(uint64_t max_ticks);
    EndingRun(const EndingRun&) = delete;
    EndingRun& operator=(const EndingRun&) = delete;

    TestMachine pc;
    Child child;
    int live_in_round = 0;
};

// One way out of a round: how the child plays to it (`Script`, in the form each game's tests
// script their child), and what the run ends with.
template <typename Script>
struct Ending {
    const char* name;
    Script play;
    uint64_t max_ticks;  // 0: no limit
    int exit_code;
    uint16_t sounding_hz = 0;  // the tone the speaker was left at; 0 when silent
};

template <typename Script>
void PrintTo(const Ending<Script>& e, std::ostream* os)
{
    *os << e.name;
}

}  // namespace testing_support
