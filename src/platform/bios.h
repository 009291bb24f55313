// SPDX-License-Identifier: GPL-3.0-or-later
// The BIOS data the program reads directly, and direct writes to text screen memory.
#pragma once

#include <cstdint>

namespace platform {

// The tick count since midnight at 0040:006C, about 18.2 ticks a second.
uint32_t BiosTicks();
// The tick count `micros` after the PC started, not wrapped at midnight; the
// hosts use it to schedule their waits.
uint64_t TicksAt(uint64_t micros);
// The first moment, in microseconds since the start, at which the count reaches `ticks`.
uint64_t MicrosAtTick(uint64_t ticks);

// The video mode byte at 0040:0049.
uint8_t BiosVideoMode();
// The keyboard flags byte at 0040:0017: bit 0 right Shift, bit 1 left Shift.
uint8_t BiosKeyboardFlags();
// Stores a byte into text screen memory at segment:offset (0xB800 colour, 0xB000 mono).
void PokeScreen(uint16_t segment, uint16_t offset, uint8_t value);

// The time of day the tick count stands for.
struct TimeOfDay {
    uint8_t hours = 0, minutes = 0, seconds = 0, hundredths = 0;
};
TimeOfDay GetTime();

// Turns a tick count into the PIT's rounded frequency divisor and back.
uint16_t PitDivisor(uint16_t hz);
double PitFrequency(uint16_t divisor);

}  // namespace platform
