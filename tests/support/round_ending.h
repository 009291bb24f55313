// A round played to one of its endings, to count the heap blocks it holds and leaves behind.
#pragma once

#include <cstdint>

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

}  // namespace testing_support
