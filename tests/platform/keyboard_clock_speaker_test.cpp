// SPDX-License-Identifier: GPL-3.0-or-later
// Keys, the tick count, random numbers and the speaker, as the program sees them.
#include <gtest/gtest.h>

#include <array>
#include <set>

#include "platform/bios.h"
#include "platform/console.h"
#include "platform/keyboard.h"
#include "platform/system.h"
#include "support/test_machine.h"

namespace {

using namespace platform;
namespace Key = testing_support::Key;
using testing_support::TestMachine;

// Exercises the keyboard, clock, random numbers, speaker and process calls against a TestMachine.
// The calls take no machine argument, so a test builds its machine first and the calls act on it.
// Time moves on by Sleep or Delay, which lets the tests demand exact tick counts and exact gaps in
// the speaker log. Random numbers hang on the same clock, because Randomize takes its seed from
// the tick count.
TEST(Keyboard, TheBufferHoldsFifteenKeysAndDropsTheSixteenth)
{
    TestMachine pc;
    for (uint8_t i = 0; i < 15; ++i) EXPECT_TRUE(PushKey({static_cast<uint8_t>('a' + i), 30}));
    EXPECT_FALSE(PushKey({'z', 44}));
    std::string typed;
    while (KeyPressed()) typed += static_cast<char>(ReadKey());
    EXPECT_EQ(typed, "abcdefghijklmno");
}

TEST(Keyboard, AnExtendedKeyReadsAsZeroThenItsScanCode)
{
    TestMachine pc;
    // An extended key takes two reads, 0 and then its scan code, before the next key's character
    // comes through.
    PushKey(Key::PgDn);
    PushKey({'x', 45});
    EXPECT_EQ(ReadKey(), 0);
    EXPECT_TRUE(KeyPressed()) << "the scan code still waits";
    EXPECT_EQ(ReadKey(), 81);
    EXPECT_EQ(ReadKey(), 'x');
    EXPECT_FALSE(KeyPressed());
}

TEST(Keyboard, UpCaseChangesOnlyLowerCaseLetters)
{
    for (int c = 0; c < 256; ++c) {
        const auto ch = static_cast<uint8_t>(c);
        // Upper and lower case lie 32 apart: 'a' is 97 and 'A' is 65. Bytes above 127 must come
        // back unchanged.
        const uint8_t want = (c >= 'a' && c <= 'z') ? static_cast<uint8_t>(c - 32) : ch;
        EXPECT_EQ(UpCase(ch), want) << c;
    }
}

TEST(Clock, TicksRunAtThePitRateAndWrapAtMidnight)
{
    TestMachine pc;
    const uint32_t start = BiosTicks();
    // 09:00:00 is 9 * 3600 * 1193182 / 65536 ticks after midnight.
    EXPECT_EQ(start, 589891u);
    pc.Host().Sleep(10 * 1000 * 1000);
    // Ten seconds are 182.07 ticks, and only whole ticks count.
    EXPECT_EQ(BiosTicks() - start, 182u) << "18.2065 ticks a second";

    // This machine starts at 23:59:59, one second before midnight, and BiosTicks now reads its
    // clock although the first machine still exists.
    TestMachine late(Display::Vga, {}, (23ull * 3600 + 59 * 60 + 59) * 1000000);
    const uint32_t before = BiosTicks();
    EXPECT_EQ(before, 1573024u);
    late.Host().Sleep(2 * 1000 * 1000);
    // 86401 s after midnight is 1573060 ticks: the BIOS day ends at 0x1800B0 = 1573040.
    EXPECT_EQ(BiosTicks(), 20u) << "the count starts again at midnight";
}

TEST(Clock, TickConversionsAgreeWithExactArithmeticAtAnyCount)
{
    // 128 bits hold the products that overflow 64. The __extension__ mark keeps pedantic builds
    // quiet about the non-standard type.
    __extension__ typedef unsigned __int128 Wide;
    constexpr Wide Num = PitClockHz;
    constexpr Wide DenUs = Wide{65536} * 1000000;
    TestMachine pc(Display::Vga, {}, 0);  // midnight, so times and ticks count from 0
    const uint64_t max = ~uint64_t{0};
    // 0, the first midnight, the count past which ticks * 65536e6 left 64 bits, and the
    // largest tick count whose microseconds a 64-bit clock still holds.
    const uint64_t largest_tick = static_cast<uint64_t>(Wide{max} * Num / DenUs);
    for (uint64_t ticks : {uint64_t{0}, uint64_t{1}, uint64_t{0x1800B0}, uint64_t{280885085},
                           uint64_t{280885086}, largest_tick - 1, largest_tick}) {
        // Adding Num - 1 rounds up to the first whole microsecond inside the tick. Tick 1 starts
        // at 54925.49 us, so the answer is 54926; at 54925 the count would still be 0.
        const Wide exact_us = (Wide{ticks} * DenUs + Num - 1) / Num;
        EXPECT_EQ(MicrosAtTick(ticks), static_cast<uint64_t>(exact_us)) << ticks;
        EXPECT_EQ(TicksAt(MicrosAtTick(ticks)), ticks) << "a tick begins where it is said to";
        // Tick 0 has no microsecond before it, and subtracting 1 would wrap the unsigned value.
        if (ticks > 0) {
            EXPECT_EQ(TicksAt(MicrosAtTick(ticks) - 1), ticks - 1) << ticks;
        }
    }
    EXPECT_EQ(TicksAt(max), static_cast<uint64_t>(Wide{max} * Num / DenUs));
}

TEST(Clock, RandomizeFollowsTheTickCount)
{
    TestMachine pc;
    Randomize();
    const uint16_t a = Random(1000);
    pc.Host().Sleep(1000);  // within the same tick
    Randomize();
    EXPECT_EQ(Random(1000), a);
    pc.Host().Sleep(60 * 1000);  // the next tick
    std::set<uint16_t> seen;
    for (int i = 0; i < 20; ++i) {
        // A tick lasts about 54.9 ms, so each 55 ms sleep reaches a new one.
        pc.Host().Sleep(55 * 1000);
        Randomize();
        seen.insert(Random(1000));
    }
    // Different seeds may still give the same number out of 1000, so a few repeats are allowed.
    EXPECT_GT(seen.size(), 15u) << "a new tick gives a new seed";
    const TimeOfDay t = GetTime();
    EXPECT_EQ(t.hours, 9);
    EXPECT_EQ(t.minutes, 0);
    // The sleeps add up to 1 + 60 + 20 * 55 = 1161 ms after 09:00:00.
    EXPECT_EQ(t.seconds, 1);
}

TEST(Clock, RandomIsUniformOverItsRange)
{
    TestMachine pc;
    Randomize();
    std::array<int, 6> counts{};
    for (int i = 0; i < 60000; ++i) ++counts[Random(6)];
    // The spread expected by chance is about 91, so 400 leaves more than four times that.
    for (int c : counts) EXPECT_NEAR(c, 10000, 400);
    EXPECT_EQ(Random(0), 0);
    EXPECT_EQ(Random(1), 0);
    // 40000 does not fit a signed 16-bit number, so the range has to be handled as unsigned.
    for (int i = 0; i < 1000; ++i) EXPECT_LT(Random(40000), 40000);
}

TEST(Speaker, TonesAreRoundedToThePitAndLoggedWithTheirTimes)
{
    TestMachine pc;
    // 1193182 / 440 is 2711.78, and the divisor drops the fraction; turned back, 2711 gives 440.13
    // Hz.
    EXPECT_EQ(PitDivisor(440), 2711);
    EXPECT_NEAR(PitFrequency(PitDivisor(440)), 440.13, 0.01);
    EXPECT_EQ(PitDivisor(131), 9108);
    Sound(175);
    EXPECT_EQ(pc.Pc().speaker.divisor, 6818);
    Delay(1);
    Sound(175);  // the same tone again changes nothing
    Sound(131);
    Delay(3);
    NoSound();
    NoSound();
    const auto& log = pc.SpeakerLog();
    // Only changes are logged: 175, 131 and silence. The repeated Sound(175) and the second
    // NoSound add no entry.
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[0].hz, 175);
    EXPECT_EQ(log[1].hz, 131);
    EXPECT_EQ(log[1].micros - log[0].micros, 1000u);
    EXPECT_EQ(log[2].hz, 0);
    EXPECT_EQ(log[2].micros - log[1].micros, 3000u);
    Sound(0);
    EXPECT_EQ(pc.SpeakerLog().size(), 3u) << "Sound(0) is silence, not a division by zero";
}

TEST(Process, ParametersHaltAndHeapBlocks)
{
    TestMachine pc(Display::Vga, {"/1V"});
    EXPECT_EQ(ParamCount(), 1);
    EXPECT_EQ(ParamStr(1), "/1V");
    EXPECT_EQ(ParamStr(2), "");
    EXPECT_EQ(pc.Run([] { Halt(1); }), 1);
    {
        Image a(100);
        Image b(4);
        EXPECT_EQ(LiveHeapBlocks(), 2);
        // The move hands a's block to c, so the count stays at 2 and the block is freed once, when
        // c goes out of scope.
        Image c = std::move(a);
        EXPECT_EQ(LiveHeapBlocks(), 2);
        b.Release();
        EXPECT_EQ(LiveHeapBlocks(), 1);
    }
    EXPECT_EQ(LiveHeapBlocks(), 0);
    // Run returns the code given to Halt, and the image still held at that moment must be freed on
    // the way out.
    EXPECT_EQ(pc.Run([] {
        Image held(10);
        Halt(0);
    }),
              0);
    EXPECT_EQ(LiveHeapBlocks(), 0) << "Halt unwinds and frees what was held";
}

}  // namespace
