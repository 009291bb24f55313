// SPDX-License-Identifier: GPL-3.0-or-later
// Tests of the 8x14 and 8x16 code page 437 fonts: the same characters as the 8x8 one, on one
// baseline, with box lines that join the neighbouring cells.
#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <vector>

#include "platform/fonts/font8x14.h"
#include "platform/fonts/font8x16.h"
#include "platform/fonts/font8x8.h"

namespace {

// One font's glyphs as lines of bits, whatever its height.
struct TallFont {
    int height;
    int cap_top;   // the first line of the capitals
    int baseline;  // the last line of the capitals
    std::vector<uint8_t> (*glyph)(uint8_t code);
};

std::vector<uint8_t> Lines14(uint8_t code)
{
    const auto& g = platform::Glyph8x14(code);
    return {g.begin(), g.end()};
}

std::vector<uint8_t> Lines16(uint8_t code)
{
    const auto& g = platform::Glyph8x16(code);
    return {g.begin(), g.end()};
}

bool Blank(const std::vector<uint8_t>& lines)
{
    for (uint8_t line : lines)
        if (line != 0) return false;
    return true;
}

class TallFonts : public ::testing::TestWithParam<TallFont> {};

TEST_P(TallFonts, EveryCodeTheEightLineFontDrawsIsDrawnAndOnlyThose)
{
    for (int code = 0; code < 256; ++code) {
        const auto& small = platform::Glyph8x8(static_cast<uint8_t>(code));
        bool small_blank = true;
        for (uint8_t line : small) small_blank = small_blank && line == 0;
        EXPECT_EQ(Blank(GetParam().glyph(static_cast<uint8_t>(code))), small_blank)
            << "code " << code;
    }
}

TEST_P(TallFonts, LettersStandOnOneBaselineAndLeaveTheLastColumnForSpacing)
{
    const TallFont& f = GetParam();
    for (int code = 33; code <= 126; ++code)
        for (uint8_t line : f.glyph(static_cast<uint8_t>(code)))
            EXPECT_EQ(line & 1, 0) << "code " << code;
    for (char c = 'A'; c <= 'Z'; ++c) {
        const auto g = f.glyph(static_cast<uint8_t>(c));
        for (int y = 0; y < f.height; ++y)
            EXPECT_EQ(g[static_cast<size_t>(y)] != 0, y >= f.cap_top && y <= f.baseline)
                << c << " line " << y;
    }
    const std::set<char> descenders{'g', 'j', 'p', 'q', 'y'};
    for (char c = 'a'; c <= 'z'; ++c) {
        const auto g = f.glyph(static_cast<uint8_t>(c));
        EXPECT_NE(g[static_cast<size_t>(f.baseline)], 0) << c;
        EXPECT_EQ(g[static_cast<size_t>(f.baseline + 1)] != 0, descenders.count(c) == 1) << c;
        EXPECT_EQ(g[static_cast<size_t>(f.height - 1)], 0) << c;
    }
}

// The box-drawing characters and blocks meet their neighbours: their top and bottom lines are
// those of the 8x8 drawing, and their left and right columns are lit on the same lines as in a
// straight line across.
TEST_P(TallFonts, BoxLinesRunToTheCellEdges)
{
    const TallFont& f = GetParam();
    const auto across = f.glyph(0xC4);   // a single line across
    const auto double_ = f.glyph(0xCD);  // a double line across
    for (int code = 179; code <= 223; ++code) {
        const auto& small = platform::Glyph8x8(static_cast<uint8_t>(code));
        const auto g = f.glyph(static_cast<uint8_t>(code));
        EXPECT_EQ(g.front(), small[0]) << "code " << code;
        EXPECT_EQ(g.back(), small[7]) << "code " << code;
        for (const int shift : {7, 0}) {  // the left column, then the right
            std::vector<uint8_t> side;
            for (uint8_t line : g) side.push_back((line >> shift) & 1);
            bool lit = false;
            for (uint8_t dot : side) lit = lit || dot != 0;
            if (!lit || code >= 219) continue;  // nothing leaves this side; blocks fill theirs
            std::vector<uint8_t> single_side, double_side;
            for (uint8_t line : across) single_side.push_back((line >> shift) & 1);
            for (uint8_t line : double_) double_side.push_back((line >> shift) & 1);
            bool all_down = true;
            for (uint8_t dot : side) all_down = all_down && dot != 0;
            EXPECT_TRUE(side == single_side || side == double_side || all_down)
                << "code " << code << " side " << (shift == 7 ? "left" : "right");
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Fonts, TallFonts,
                         ::testing::Values(TallFont{14, 1, 10, &Lines14},
                                           TallFont{16, 2, 12, &Lines16}));

}  // namespace
