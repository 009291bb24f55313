// SPDX-License-Identifier: GPL-3.0-or-later
// Waits, sounds, graphics strips, the text frame, the wrapping step and the small sorts.
#include "common/helpers.h"

#include "common/display.h"
#include "platform/bios.h"
#include "platform/console.h"
#include "platform/graphics.h"
#include "platform/system.h"

namespace common {
namespace {

// Ten 1 ms steps of the speaker, each at the frequency `next` gives.
template <typename NextHz>
void TenMillisecondSound(NextHz next)
{
    // `next` is called afresh for every step, so a constant gives a steady tone and a random value
    // a crackle.
    for (int i = 0; i < 10; ++i) {
        platform::Sound(next());
        platform::Delay(1);
    }
    platform::NoSound();
}

// Text rows of the default font at size 1 are 8 pixels high.
uint16_t StripTextHeight()
{
    return platform::TextHeight("M");
}

void StripText()
{
    // With this justification, callers pass the middle of the text as x and its top edge as y.
    platform::SetTextStyle(platform::DefaultFont, platform::HorizDir, 1);
    platform::SetTextJustify(platform::CenterText, platform::TopText);
}

// Selection sort over the whole array, swapping only on a strictly smaller value.
template <size_t N>
void SwapSort(std::array<uint16_t, N>& a)
{
    // For {3, 1, 2}, the first pass gives {1, 3, 2} and the second {1, 2, 3}.
    for (size_t i = 0; i + 1 < N; ++i)
        for (size_t j = i + 1; j < N; ++j)
            if (a[j] < a[i]) std::swap(a[i], a[j]);
}

// Text-screen byte offset of row 25, column 40: 40-column colour or 80-column mono screen.
constexpr uint16_t LastCornerOffsetColour = (24 * 40 + 39) * 2;
// A cell takes two bytes, so this is 1959 * 2 = 3918, against 999 * 2 = 1998 on the colour screen.
constexpr uint16_t LastCornerOffsetMono = (24 * 80 + 39) * 2;

// Double-line frame characters of code page 437.
constexpr uint8_t BoxTopLeft = 201;
constexpr uint8_t BoxTopRight = 187;
constexpr uint8_t BoxBottomLeft = 200;
constexpr uint8_t BoxBottomRight = 188;
constexpr uint8_t BoxHorizontal = 205;
constexpr uint8_t BoxVertical = 186;

void PutAt(uint8_t x, uint8_t y, uint8_t ch)
{
    platform::GotoXY(x, y);
    platform::WriteChar(ch);
}

}  // namespace

uint32_t TickDistance(uint32_t a, uint32_t b)
{
    // Taking the smaller from the larger keeps the unsigned result from wrapping when the counter
    // has gone backwards.
    return a > b ? a - b : b - a;
}

void FlushKeys()
{
    platform::DiscardKeys();
}

void WaitTicks(uint8_t n)
{
    // The first tick may be nearly over already, so n = 2 waits between one and two full ticks; n
    // = 0 returns at once. If the counter restarts at midnight, the distance becomes large and the
    // wait ends early instead of hanging.
    const uint32_t start = platform::BiosTicks();
    uint32_t now = start;
    while (TickDistance(now, start) < n) now = platform::BiosTicks();
}

void ToneTicks(uint16_t hz)
{
    platform::Sound(hz);
    WaitTicks(2);
    platform::NoSound();
}

void WrongBuzz(uint8_t n)
{
    // Each of the two tones lasts n ticks, so the caller is held for about 2n.
    platform::Sound(175);
    WaitTicks(n);
    platform::Sound(131);
    WaitTicks(n);
    platform::NoSound();
}

void CrackleSound()
{
    // Random(600) gives 0 to 599, so the steps range from 40 to 639 Hz.
    TenMillisecondSound([]() -> uint16_t { return 40 + platform::Random(600); });
}

void MidBeep()
{
    TenMillisecondSound([] { return uint16_t{523}; });
}

void HighBeep()
{
    TenMillisecondSound([] { return uint16_t{784}; });
}

void PaceStep(uint32_t done, uint32_t steps, uint32_t total_ms)
{
    // `done` counts from 1. This also keeps the divisions below from dividing by zero.
    if (steps == 0 || done == 0 || done > steps) return;
    const uint64_t until_ms = uint64_t{done} * total_ms / steps;
    // Subtracting rounded running totals keeps rounding errors from adding up: 10 ms over 3 steps
    // has totals 3, 6 and 10, so the delays are 3, 3 and 4. The 64-bit product cannot overflow.
    const uint64_t before_ms = uint64_t{done - 1} * total_ms / steps;
    platform::Delay(until_ms - before_ms);
}

std::string IntToStr(int32_t value)
{
    return std::to_string(value);
}

void WriteIn(uint8_t attr, std::string_view text)
{
    platform::SetTextAttr(attr);
    platform::Write(text);
}

void EndPrompt()
{
    // The blanks clear two cells, and the backspace leaves the cursor on the second. KeyColour
    // stays set for whatever is written next.
    WriteIn(KeyColour, "  ");
    platform::WriteChar(8);  // backspace
}

void ResetColour()
{
    platform::SetColor(MaxColour);
}

void FullViewport()
{
    platform::SetViewPort(0, 0, MaxX, MaxY, platform::ClipOn);
}

void FrameViewport(uint8_t colour)
{
    platform::SetColor(colour);
    platform::SetLineStyle(platform::SolidLn, 0, platform::NormWidth);
    platform::ViewPortType view;
    platform::GetViewSettings(view);
    // Drawing coordinates are relative to the viewport, so its far corner is the difference of its
    // edges.
    platform::Rectangle(0, 0, view.x2 - view.x1, view.y2 - view.y1);
    ResetColour();
}

void TitlePanel(std::string_view text, uint8_t colour)
{
    ResetColour();
    StripText();
    // FrameViewport outlines the current viewport, so the full screen must be set before the outer
    // frame is drawn.
    FullViewport();
    FrameViewport(colour);
    platform::OutTextXY(MaxX / 2, 2, text);
    const uint16_t th = StripTextHeight();
    platform::SetViewPort(0, th + 4, MaxX, MaxY, platform::ClipOn);
    FrameViewport(colour);
    // Leaves the viewport one pixel inside the lower frame, so later drawing cannot overwrite it.
    // On CGA with 8-pixel text, the frame starts at y = 12 and the inside runs from 13 to 198.
    platform::SetViewPort(1, th + 5, MaxX - 1, MaxY - 1, platform::ClipOn);
    ResetColour();
}

void FooterPanel(std::string_view text, uint8_t colour)
{
    FullViewport();
    ResetColour();
    StripText();
    platform::SetLineStyle(platform::SolidLn, 0, platform::NormWidth);
    const uint16_t th = StripTextHeight();
    // On CGA with 8-pixel text this is 199 - 8 - 4 = 187, and the text goes at 189.
    const int top = MaxY - th - 4;
    platform::SetFillStyle(platform::EmptyFill, 0);
    platform::Bar(0, top, MaxX, MaxY);
    platform::SetColor(colour);
    platform::Rectangle(0, top, MaxX, MaxY);
    ResetColour();
    platform::OutTextXY(MaxX / 2, MaxY - th - 2, text);
    // Starts where TitlePanel's inner viewport does and stops one pixel above the strip, at y =
    // 186 on CGA.
    platform::SetViewPort(1, th + 5, MaxX - 1, MaxY - th - 5, platform::ClipOn);
}

uint8_t ReadGameKey()
{
    const uint8_t key = platform::ReadKey();
    // Extended keys arrive as 0 followed by a second code. Both are consumed here, so the caller
    // cannot tell that code from an ordinary key of the same value.
    return key == 0 ? platform::ReadKey() : key;
}

uint16_t DrawInRange(std::span<const ValueRange> ranges, uint8_t range_choice)
{
    // Choices count from 1, and one out of range falls back to the first row, so `ranges` must not
    // be empty. A row with first 10 and count 5 yields 10 to 14.
    const size_t row = range_choice >= 1 && range_choice <= ranges.size() ? range_choice - 1u : 0;
    return platform::Random(ranges[row].count) + ranges[row].first;
}

void WrapAdd(int16_t& x, int16_t step, uint16_t low, uint16_t high)
{
    // An overshoot is dropped, not carried over: with limits 0 and 319, 318 + 4 lands on 0 and 1 -
    // 3 on 319.
    x = Wrap16(x + step);
    // low is unsigned, so a negative x is below it too; once x is not negative, its signed and
    // unsigned values are the same.
    if (x < low) x = high;
    if (x >= 0 && x > high) x = low;
}

void DrawTextFrame(uint8_t left, uint8_t top, uint8_t right, uint8_t bottom, uint8_t attr)
{
    platform::SetTextAttr(attr);
    PutAt(left, top, BoxTopLeft);
    // The loops leave out the corners, which have their own characters.
    for (uint8_t x = left + 1; x < right; ++x) PutAt(x, top, BoxHorizontal);
    PutAt(right, top, BoxTopRight);
    for (uint8_t y = top + 1; y < bottom; ++y) {
        PutAt(left, y, BoxVertical);
        PutAt(right, y, BoxVertical);
    }
    PutAt(left, bottom, BoxBottomLeft);
    for (uint8_t x = left + 1; x < right; ++x) PutAt(x, bottom, BoxHorizontal);
    if (right == 40 && bottom == 25) {
        // Writing the screen's last cell through the console would scroll the screen.
        const uint16_t at = VideoSegment == 0xB800 ? LastCornerOffsetColour : LastCornerOffsetMono;
        // The character byte comes first and its attribute in the next byte. Poking them leaves
        // the cursor where it was.
        platform::PokeScreen(VideoSegment, at, BoxBottomRight);
        platform::PokeScreen(VideoSegment, at + 1, attr);
    } else {
        PutAt(right, bottom, BoxBottomRight);
    }
}

void SortFive(std::array<uint16_t, 5>& a)
{
    // Sorts ascending in place; duplicates are kept.
    SwapSort(a);
}

void SortTen(std::array<uint16_t, 10>& a)
{
    SwapSort(a);
}

}  // namespace common
