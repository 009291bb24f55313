// SPDX-License-Identifier: GPL-3.0-or-later
// A round played to one of its endings.
#include "support/round_ending.h"

#include "support/looking.h"

namespace testing_support {
namespace {

host::HeadlessConfig StoppingAfter(uint64_t max_ticks)
{
    host::HeadlessConfig config;
    config.max_ticks = max_ticks;
    return config;
}

}  // namespace

EndingRun::EndingRun(uint64_t max_ticks)
    : pc(platform::Display::Cga, {}, NineOClockUs, StoppingAfter(max_ticks)), child(pc)
{
    child.Then(Look([this] { live_in_round = pc.LiveHeapBlocks(); }));
}

}  // namespace testing_support
