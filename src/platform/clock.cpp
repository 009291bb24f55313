// SPDX-License-Identifier: GPL-3.0-or-later
// The BIOS tick count, the time of day it stands for, and the clock-seeded random generator.
#include "platform/bios.h"
#include "platform/machine.h"
#include "platform/system.h"

namespace platform {
namespace {

// One tick is 65536 PIT cycles: about 54.9 ms, 18.2065 ticks a second.
constexpr uint64_t TickNumerator = PitClockHz;
constexpr uint64_t TickDenominatorUs = 65536ull * 1000000;

// x * num / den, rounded down or up, without the product overflowing: the remainder's
// product stays below den * num, which fits in 64 bits for the clock's two ratios.
uint64_t MulDiv(uint64_t x, uint64_t num, uint64_t den, bool round_up)
{
    const uint64_t whole = x / den * num;
    const uint64_t part = x % den * num;
    return whole + (part + (round_up ? den - 1 : 0)) / den;
}

uint32_t TicksNow()
{
    return static_cast<uint32_t>(TicksAt(NowMicros()) % TicksPerDay);
}

uint64_t NextRandom(uint64_t& state)
{
    state += 0x9E3779B97F4A7C15ull;
    uint64_t z = state;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

}  // namespace

uint64_t TicksAt(uint64_t micros)
{
    return MulDiv(Pc().clock.start_time_of_day_us + micros, TickNumerator, TickDenominatorUs,
                  false);
}

uint64_t MicrosAtTick(uint64_t ticks)
{
    return MulDiv(ticks, TickDenominatorUs, TickNumerator, true) - Pc().clock.start_time_of_day_us;
}

uint32_t BiosTicks()
{
    PollHost(Wait::Ticks);
    return TicksNow();
}

TimeOfDay GetTime()
{
    // DOS keeps the time of day as the tick count, so the hundredths move in
    // steps of about 5.5 and stand still between two ticks.
    const uint64_t cs = static_cast<uint64_t>(TicksNow()) * 100 * 65536 / PitClockHz;
    TimeOfDay t;
    t.hours = static_cast<uint8_t>(cs / 360000 % 24);
    t.minutes = static_cast<uint8_t>(cs / 6000 % 60);
    t.seconds = static_cast<uint8_t>(cs / 100 % 60);
    t.hundredths = static_cast<uint8_t>(cs % 100);
    return t;
}

void Randomize()
{
    const TimeOfDay t = GetTime();
    Pc().clock.random_state =
        ((static_cast<uint64_t>(t.hours) * 60 + t.minutes) * 60 + t.seconds) * 100 + t.hundredths;
}

uint16_t Random(uint16_t n)
{
    if (n == 0) return 0;
    // Draws above the largest multiple of n are drawn again, so no value is favoured.
    const uint64_t span = 1ull << 32;
    const uint64_t limit = span - span % n;
    uint64_t& state = Pc().clock.random_state;
    for (;;) {
        const uint64_t r = NextRandom(state) >> 32;
        if (r < limit) return static_cast<uint16_t>(r % n);
    }
}

}  // namespace platform
