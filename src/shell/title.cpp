// SPDX-License-Identifier: GPL-3.0-or-later
// The title screen: the three words among balls, parachutes and a jumbled train, the emphasis
// moving.
#include "shell/title.h"

#include <array>
#include <string_view>

#include "common/display.h"
#include "common/helpers.h"
#include "drawing/figures.h"
#include "drawing/items.h"
#include "platform/bios.h"
#include "platform/console.h"
#include "platform/graphics.h"
#include "platform/system.h"
#include "platform/wanted_keys.h"

namespace shell {
namespace {

// The tens digit of each wagon, left to right: the engine (0) is eighth, the van (9) third.
constexpr std::array<uint8_t, 10> TitleDigitTable = {8, 1, 9, 4, 2, 7, 3, 0, 6, 5};

// SetUserCharSize arguments on the stroked font at size 4.
struct CharSize {
    uint16_t mult_x = 1;
    uint16_t div_x = 1;
    uint16_t mult_y = 1;
    uint16_t div_y = 1;
};

constexpr CharSize NormalWordSize = {2, 3, 2, 3};

// A word of the product name. Its centre is (MaxX shr 1, MaxY div y_divisor), moved by
// half its height at the size it is drawn in: up (-1), not at all (0) or down (+1).
struct TitleWord {
    std::string_view text;
    uint8_t ink = 0;  // which of common::Ink0..Ink3
    uint16_t y_divisor = 1;
    int8_t half_height_shift = 0;
    CharSize enlarged_cga;
    CharSize enlarged_herc;
};

constexpr std::array<TitleWord, 3> TitleWords = {{
    {"GLIMP", 3, 6, -1, {5, 3, 1, 1}, {4, 1, 3, 2}},
    {"TORVA", 1, 3, 0, {3, 2, 1, 1}, {3, 1, 3, 2}},
    {"NESK", 2, 2, 1, {7, 2, 1, 1}, {7, 1, 3, 2}},
}};

// An animation step every 37 ticks, about two seconds.
constexpr uint32_t StepTicks = 37;

uint8_t InkOf(uint8_t role)
{
    const std::array<uint8_t, 4> inks = {common::Ink0, common::Ink1, common::Ink2, common::Ink3};
    return inks[role];
}

const TitleWord& WordOf(uint8_t word)
{
    return TitleWords[word - 1u];
}

const CharSize& EnlargedSize(uint8_t word)
{
    return common::OnHercules() ? WordOf(word).enlarged_herc : WordOf(word).enlarged_cga;
}

void SetWordSize(const CharSize& size)
{
    platform::SetUserCharSize(size.mult_x, size.div_x, size.mult_y, size.div_y);
}

// Draws a word at its centre in the size and colour in force; the centre's height offset
// comes from the text height of that size.
void DrawWord(uint8_t word)
{
    const TitleWord& w = WordOf(word);
    const int half_height = platform::TextHeight("x") >> 1;
    const int y = common::MaxY / w.y_divisor + w.half_height_shift * half_height;
    platform::OutTextXY(common::MaxX >> 1, y, w.text);
}

void DrawWordIn(uint8_t word, const CharSize& size, uint8_t colour)
{
    SetWordSize(size);
    platform::SetColor(colour);
    DrawWord(word);
}

// The ball's body is the filled disc the games draw too.
void TitleDisc(int x, int y, int r, uint8_t outline, uint8_t fill)
{
    drawing::DrawDisc(x, y, r, outline, fill);
}

void TitleBall(int x, int y, int r, uint8_t pips)
{
    platform::Randomize();
    if (common::OnHercules()) {
        // A white ball with dark pips.
        TitleDisc(x, y, r, common::Ink1, common::Ink1);
        drawing::DrawPips(x, y, r / 3, r / 7, pips, common::Ink0, common::Ink0);
    } else {
        TitleDisc(x, y, r, common::Ink3, common::Ink2);
        drawing::DrawPips(x, y, r / 3, r / 7, pips, common::Ink3, common::Ink1);
    }
    common::ResetColour();
}

void TitleParachute(int x, int y, int s, uint16_t value, uint8_t canopy_outline,
                    uint8_t canopy_fill, uint8_t cup_colour)
{
    const int d = drawing::HerculesHeight(s);
    drawing::DrawCanopy(x, y, s, canopy_outline, canopy_fill);
    drawing::DrawCup(x, y + d, s / 2, cup_colour);
    const int number_y = y - s / 3;
    if (common::OnHercules()) {
        drawing::DrawNumber(x, number_y, value, common::Ink0, 2);
    } else {
        drawing::DrawNumber(x, number_y, value, common::Ink1, 1);
    }
    common::ResetColour();
}

// The wagon's number: its tens digit from the table, its units from the clock. Re-seeding
// just before each draw means wagons drawn within one clock tick share their last digit.
uint16_t TitleNumber(uint8_t position)
{
    platform::Randomize();
    return platform::Random(10) + 10 * TitleDigitTable[position];
}

void TitleWagon(int x, int y, int s, uint8_t position)
{
    const uint16_t value = TitleNumber(position);
    const uint8_t fill = common::OnHercules() ? common::Ink0 : common::Ink2;
    if (value <= 9) {
        drawing::DrawEngine(x, y, s, common::Ink3, fill);
    } else if (value <= 89) {
        drawing::DrawCarriage(x, y, s, common::Ink3, fill);
    } else {
        drawing::DrawVan(x, y, s, common::Ink3, fill);
    }
    drawing::DrawNumber(x, y, value, common::Ink1, common::OnHercules() ? 2 : 1);
    common::ResetColour();
}

void DrawTitleScreen()
{
    common::TitlePanel(common::MakerNotice, common::Ink2);
    common::FooterPanel("Press SPACEBAR to start or Q to quit..", common::Ink2);

    platform::SetTextStyle(platform::TriplexFont, platform::HorizDir, 4);
    platform::SetTextJustify(platform::CenterText, platform::CenterText);
    DrawWordIn(1, EnlargedSize(1), InkOf(WordOf(1).ink));
    DrawWordIn(2, NormalWordSize, InkOf(WordOf(2).ink));
    DrawWordIn(3, NormalWordSize, InkOf(WordOf(3).ink));

    const int ball_r = (common::MaxX / 6 - 4) >> 1;
    platform::Randomize();
    const uint8_t pips = platform::Random(4) + 3;
    TitleBall(common::MaxX >> 3, common::MaxY >> 3, ball_r, pips);
    TitleBall((common::MaxX * 7) >> 3, common::MaxY >> 3, ball_r, pips);

    const int t = (2 * ((common::MaxX / 7 - 4) >> 1)) / 3;
    const uint16_t v = platform::Random(7);
    const int parachute_y = (2 * common::MaxY) / 5;
    const std::array<int, 4> parachute_x = {t + 2, (t >> 2) + 4 * t + 2,
                                            common::MaxX - 4 * t - (t >> 2) - 2,
                                            common::MaxX - t - (t >> 2) - 2};
    for (uint16_t i = 0; i < parachute_x.size(); ++i) {
        TitleParachute(parachute_x[i], parachute_y, t, v + i, common::Ink3, common::Ink2,
                       common::Ink1);
    }

    const int w = (common::MaxX + 1) / 20;
    const int train_y = (3 * common::MaxY) >> 2;
    const int wagon_s = ((common::MaxX + 1) / 10 - 4) >> 1;
    for (uint8_t i = 0; i < TitleDigitTable.size(); ++i)
        TitleWagon((2 * i + 1) * w - 2, train_y, wagon_s, i);

    platform::SetTextJustify(platform::CenterText, platform::CenterText);
    platform::SetTextStyle(platform::TriplexFont, platform::HorizDir, 4);
}

// Returns the enlarged word to normal size and enlarges the next one. Each word is erased
// by drawing it again, in the same size, in the background colour.
void AnimationStep()
{
    const uint8_t shrink = Title.shrink_word;
    const uint8_t grow = Title.grow_word;
    DrawWordIn(shrink, EnlargedSize(shrink), common::Ink0);
    DrawWordIn(shrink, NormalWordSize, InkOf(WordOf(shrink).ink));
    DrawWordIn(grow, NormalWordSize, common::Ink0);
    DrawWordIn(grow, EnlargedSize(grow), InkOf(WordOf(grow).ink));
    Title.shrink_word = shrink % 3 + 1;
    Title.grow_word = grow % 3 + 1;
}

// The title screen's keys, for a host that shows them as buttons.
constexpr std::array<platform::WantedKey, 2> TitleKeys = {{
    {"space", "Space", "start"},
    {"q", "Q", "quit"},
}};

}  // namespace

TitleState Title;

uint8_t RunTitleScreen()
{
    DrawTitleScreen();
    Title = TitleState{};
    Title.last_step_ticks = platform::BiosTicks();
    // Keys typed while the screen was being drawn do not count.
    common::FlushKeys();
    platform::WantKeys(TitleKeys);
    do {
        // An extended key reads as two keys, 0 and its code, so PgDn (81, "Q") quits.
        if (platform::KeyPressed()) Title.title_key = platform::UpCase(platform::ReadKey());
        if (common::TickDistance(platform::BiosTicks(), Title.last_step_ticks) >= StepTicks) {
            AnimationStep();
            Title.last_step_ticks = platform::BiosTicks();
        }
    } while (Title.title_key != ' ' && Title.title_key != 'Q');
    return Title.title_key;
}

}  // namespace shell
