// SPDX-License-Identifier: GPL-3.0-or-later
// Small operations the shell and every game share: waits, sounds, panels, frames, sorts.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace common {

// Reads and drops every key that waits in the keyboard buffer.
void FlushKeys();

// Waits until the BIOS tick count has moved n ticks (one tick is about 55 ms) from where it
// stood. The distance is taken either way, so the count's reset at midnight ends a wait early.
void WaitTicks(uint8_t n);

// A two-tick tone; the speaker is silent afterwards.
void ToneTicks(uint16_t hz);
// The falling buzz of a wrong answer: 175 Hz then 131 Hz, n ticks each.
void WrongBuzz(uint8_t n);
// Ten random tones of 1 ms each between 40 and 639 Hz.
void CrackleSound();
// A 10 ms blip at 523 Hz.
void MidBeep();
// A 10 ms blip at 784 Hz.
void HighBeep();

// Spreads a drawing of `steps` equal steps over about total_ms of the PC's time, so that it is
// seen as it grows: called after each step, `done` counting the steps drawn (1..steps), it
// delays that step's share. The shares add up to total_ms exactly.
void PaceStep(uint32_t done, uint32_t steps, uint32_t total_ms);

// The decimal digits of value, with a minus sign when it is negative.
std::string IntToStr(int32_t value);

// Writes text at the cursor in the given attribute; the attribute stays in TextAttr.
void WriteIn(uint8_t attr, std::string_view text);
// Ends a menu's prompt: two blanks in KeyColour and a backspace, so the cursor
// waits one blank after the prompt, where the choice is echoed.
void EndPrompt();

// How far apart two tick counts are, either way round: a reset of the count
// at midnight ends a wait early instead of hanging it.
uint32_t TickDistance(uint32_t a, uint32_t b);

// SetColor(MaxColour).
void ResetColour();
// The whole screen as the viewport.
void FullViewport();
// Draws the current viewport's own border in colour.
void FrameViewport(uint8_t colour);
// The framed title strip across the top; leaves the play viewport (1, 13)-(MaxX-1, MaxY-1).
void TitlePanel(std::string_view text, uint8_t colour);
// The framed footer strip across the bottom; after TitlePanel it leaves the play viewport
// (1, 13)-(MaxX-1, MaxY-13).
void FooterPanel(std::string_view text, uint8_t colour);

// The games compute in int and narrow once, where a value reaches the graphics calls or a 16-bit
// field. The few places whose arithmetic really is 16-bit say so with these:
// a sum that wraps round in 16 bits, as the PC's integer arithmetic did (32767 + 1 is -32768);
constexpr int16_t Wrap16(int value)
{
    return static_cast<int16_t>(value);
}
// a signed 16-bit count compared as an unsigned one (-1 reads as 65535).
constexpr uint16_t AsUnsigned16(int16_t value)
{
    return static_cast<uint16_t>(value);
}

// x := x + step, wrapping round: past low (or below 0) to high, past high to low. The sum wraps
// in 16 bits.
void WrapAdd(int16_t& x, int16_t step, uint16_t low, uint16_t high);

// A double-line box in text mode, in attr, in the current window's coordinates. The corner
// at (40, 25) is stored straight into screen memory so that the screen does not scroll.
void DrawTextFrame(uint8_t left, uint8_t top, uint8_t right, uint8_t bottom, uint8_t attr);

// The codes the games' keys read as. Up, Left and Right are the second codes of the arrow keys,
// which the capital letters H, K and M share.
constexpr uint8_t EnterKey = 13;
constexpr uint8_t EscKey = 27;
constexpr uint8_t SpaceKey = 32;
constexpr uint8_t UpKey = 72;
constexpr uint8_t LeftKey = 75;
constexpr uint8_t RightKey = 77;

// A key as the arcade games read it: an extended key counts as its second code, so the capital
// letters H, K and M read like Up, Left and Right.
uint8_t ReadGameKey();

// The values of a number range of the menus: Random(count) + first.
struct ValueRange {
    uint16_t count = 5;
    uint16_t first = 1;
};
// A random value of the range chosen with letter A (1), B (2) ...; the menus pass only the
// letters of the table, anything else draws from the first range.
uint16_t DrawInRange(std::span<const ValueRange> ranges, uint8_t range_choice);

// Fills values in order with draw(); a value equal to one before its place is drawn again, so
// the values all differ.
template <size_t N, typename Draw>
void DrawDistinct(std::array<uint16_t, N>& values, Draw draw)
{
    for (size_t i = 0; i < N; ++i) {
        uint16_t value = 0;
        bool repeat = false;
        do {
            value = draw();
            repeat = false;
            for (size_t j = 0; j < i; ++j) repeat = repeat || values[j] == value;
        } while (repeat);
        values[i] = value;
    }
}
// The same, for a round that keeps the values as drawn in a work array too.
template <size_t N, typename Draw>
void DrawDistinct(std::array<uint16_t, N>& values, std::array<uint16_t, N>& work, Draw draw)
{
    DrawDistinct(values, draw);
    work = values;
}

// Ascending sorts that swap on "less than", so equal values keep their places.
void SortFive(std::array<uint16_t, 5>& a);
void SortTen(std::array<uint16_t, 10>& a);

}  // namespace common
