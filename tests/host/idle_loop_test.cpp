// SPDX-License-Identifier: GPL-3.0-or-later
// When a waiting program's host sleeps: once a round of its polling loop with nothing new.
#include "host/idle_loop.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using platform::Wait;

TEST(IdleLoop, ALoopOfSeveralLooksSleepsOnceARound)
{
    host::IdleLoop idle;
    const auto machine = std::make_unique<platform::Machine>();  // 250 KB: not on the stack
    platform::Machine& pc = *machine;
    // FIZZLETOP's pass: the ticks, a key, both Shift keys. Each pass sleeps once, at its
    // second Shift look, the first look that comes again with nothing new.
    const std::vector<Wait> pass = {Wait::Ticks, Wait::KeyPressed, Wait::ShiftFlags,
                                    Wait::ShiftFlags};
    std::vector<bool> slept;
    for (int round = 0; round < 3; ++round)
        for (Wait w : pass) slept.push_back(idle.ShouldSleep(w, false, pc));
    EXPECT_EQ(slept, (std::vector<bool>{false, false, false, true, false, false, false, true, false,
                                        false, false, true}));
}

TEST(IdleLoop, NewsStartsTheRoundAgainAndAReadKeySleepsAtItsSecondLook)
{
    host::IdleLoop idle;
    const auto machine = std::make_unique<platform::Machine>();  // 250 KB: not on the stack
    platform::Machine& pc = *machine;
    EXPECT_FALSE(idle.ShouldSleep(Wait::Ticks, false, pc));
    EXPECT_FALSE(idle.ShouldSleep(Wait::Ticks, true, pc)) << "a key came: no sleep";
    EXPECT_TRUE(idle.ShouldSleep(Wait::Ticks, false, pc));
    ++pc.video.serial;
    EXPECT_FALSE(idle.ShouldSleep(Wait::Ticks, false, pc)) << "the program drew: no sleep";
    EXPECT_TRUE(idle.ShouldSleep(Wait::Ticks, false, pc));
    EXPECT_FALSE(idle.ShouldSleep(Wait::ReadKey, false, pc));
    EXPECT_TRUE(idle.ShouldSleep(Wait::ReadKey, false, pc));
    EXPECT_FALSE(idle.ShouldSleep(Wait::ReadKey, false, pc)) << "the look after a sleep goes on";
    EXPECT_TRUE(idle.ShouldSleep(Wait::ReadKey, false, pc));
}

}  // namespace
