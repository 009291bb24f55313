// SPDX-License-Identifier: GPL-3.0-or-later
// Tests of the 8x8 code page 437 font: what is drawn, spacing, and box lines that join.
#include "platform/fonts/font8x8.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <set>
#include <vector>

namespace {

using platform::Glyph;
using platform::Glyph8x8;

// A row is one byte with its leftmost dot in the highest bit, so column 0 is bit 7 and column 7 is
// bit 0. Row and column must be 0 to 7.
bool Dot(const Glyph& g, int row, int col)
{
    return (g[row] >> (7 - col)) & 1;
}

bool IsBlank(const Glyph& g)
{
    for (uint8_t row : g)
        if (row != 0) return false;
    return true;
}

enum class Edge { Top, Bottom, Left, Right };

// The dots on one edge of a cell, as a bit set of the rows (left, right) or columns (top, bottom).
uint8_t EdgeDots(const Glyph& g, Edge edge)
{
    // The top and bottom rows are already bit sets of their columns. The sides are gathered into
    // the same form below, with row 0 in the highest bit, so any edge can be compared with another
    // of its kind by ==.
    if (edge == Edge::Top) return g[0];
    if (edge == Edge::Bottom) return g[7];
    const int col = edge == Edge::Left ? 0 : 7;
    uint8_t dots = 0;
    for (int r = 0; r < 8; ++r)
        if (Dot(g, r, col)) dots = static_cast<uint8_t>(dots | (0x80 >> r));
    return dots;
}

// Groups of dots that touch, sides or corners.
std::vector<std::vector<std::array<int, 2>>> Strokes(const Glyph& g)
{
    std::vector<std::vector<std::array<int, 2>>> strokes;
    std::array<std::array<bool, 8>, 8> seen{};
    for (int r = 0; r < 8; ++r)
        for (int c = 0; c < 8; ++c) {
            // A dot not yet seen starts a new stroke; the loops below then collect all that it
            // touches, so each dot ends up in exactly one stroke.
            if (!Dot(g, r, c) || seen[r][c]) continue;
            std::vector<std::array<int, 2>> stroke{{r, c}};
            seen[r][c] = true;
            // The stroke is its own work list: dots added at the end are visited later by the same
            // loop. That is why the size is read again on each pass, and why an index is used,
            // since push_back can move the elements and make an iterator invalid.
            for (std::size_t i = 0; i < stroke.size(); ++i)
                for (int dr = -1; dr <= 1; ++dr)
                    for (int dc = -1; dc <= 1; ++dc) {
                        const int nr = stroke[i][0] + dr;
                        const int nc = stroke[i][1] + dc;
                        // Must come before the Dot call, which would index outside the glyph. The
                        // dot itself, at dr = dc = 0, is dropped by the seen test on the next
                        // line.
                        if (nr < 0 || nr > 7 || nc < 0 || nc > 7) continue;
                        if (!Dot(g, nr, nc) || seen[nr][nc]) continue;
                        // Marked when added, not when visited, or a dot with two neighbours in the
                        // stroke could be added twice.
                        seen[nr][nc] = true;
                        stroke.push_back({nr, nc});
                    }
            strokes.push_back(stroke);
        }
    return strokes;
}

constexpr uint8_t NulCode = 0, SpaceCode = 32, NoBreakSpaceCode = 255;
constexpr uint8_t UpArrow = 24, DownArrow = 25, RightArrow = 26, LeftArrow = 27;
// Corners are named after the way their two arms leave the cell, not after their place in a frame:
// DownRight is the top left corner.
constexpr uint8_t Vertical = 186, DownLeft = 187, UpLeft = 188, UpRight = 200, DownRight = 201,
                  Horizontal = 205;
constexpr uint8_t LightVertical = 179, LightHorizontal = 196;

TEST(Font8x8, PrintableAsciiArrowsAndFrameGlyphsAreDrawn)
{
    // 33 to 126 is printable ASCII without the space, which has to be blank and is tested on its
    // own.
    for (int code = 33; code <= 126; ++code)
        EXPECT_FALSE(IsBlank(Glyph8x8(static_cast<uint8_t>(code)))) << "code " << code;
    for (uint8_t code : {Vertical, DownLeft, UpLeft, UpRight, DownRight, Horizontal, UpArrow,
                         DownArrow, RightArrow, LeftArrow})
        EXPECT_FALSE(IsBlank(Glyph8x8(code))) << "code " << int{code};
}

TEST(Font8x8, NulSpaceAndNoBreakSpaceAreBlank)
{
    EXPECT_TRUE(IsBlank(Glyph8x8(NulCode)));
    EXPECT_TRUE(IsBlank(Glyph8x8(SpaceCode)));
    EXPECT_TRUE(IsBlank(Glyph8x8(NoBreakSpaceCode)));
}

TEST(Font8x8, PrintableAsciiLeavesTheLastColumnForSpacing)
{
    for (int code = 33; code <= 126; ++code)
        EXPECT_EQ(EdgeDots(Glyph8x8(static_cast<uint8_t>(code)), Edge::Right), 0)
            << "code " << code;
}

TEST(Font8x8, CapitalsFillSevenRowsAndOnlyDescendersReachTheBottomRow)
{
    // Seven rows are 0 to 6: the first and the last must have dots and row 7 none, which leaves a
    // gap to the line of text below.
    for (char c = 'A'; c <= 'Z'; ++c) {
        const Glyph& g = Glyph8x8(static_cast<uint8_t>(c));
        EXPECT_NE(g[0], 0) << c;
        EXPECT_NE(g[6], 0) << c;
        EXPECT_EQ(g[7], 0) << c;
    }
    const std::set<char> descenders{'g', 'j', 'p', 'q', 'y'};
    // Checked both ways: a descender must have dots in row 7, and the other letters must have none
    // there.
    for (char c = 'a'; c <= 'z'; ++c)
        EXPECT_EQ(Glyph8x8(static_cast<uint8_t>(c))[7] != 0, descenders.count(c) == 1) << c;
}

TEST(Font8x8, PrintableAsciiGlyphsAreAllDifferent)
{
    // Starting b one past a compares each pair once and never a glyph with itself.
    for (int a = 33; a <= 126; ++a)
        for (int b = a + 1; b <= 126; ++b)
            EXPECT_NE(Glyph8x8(static_cast<uint8_t>(a)), Glyph8x8(static_cast<uint8_t>(b)))
                << static_cast<char>(a) << " and " << static_cast<char>(b);
}

TEST(Font8x8, DoubleFrameLinesMeetAtTheSameRowsAndColumns)
{
    // The two straight pieces set the measure: the rows where a double line crosses a side edge,
    // and the columns where it crosses the top or bottom. The corners are held to the same two
    // values.
    const uint8_t rows = EdgeDots(Glyph8x8(Horizontal), Edge::Left);
    const uint8_t cols = EdgeDots(Glyph8x8(Vertical), Edge::Top);
    // Two lines apart, not one thick one.
    EXPECT_EQ(std::popcount(rows), 2);
    EXPECT_EQ(std::popcount(cols), 2);
    // Shifting by one lays each dot over its neighbour, so lines side by side leave a bit: 0x18 &
    // 0x0C is 0x08. With a gap, as in 0x24 & 0x12, the result is 0.
    EXPECT_EQ(rows & (rows >> 1), 0);
    EXPECT_EQ(cols & (cols >> 1), 0);

    EXPECT_EQ(EdgeDots(Glyph8x8(Horizontal), Edge::Right), rows);
    EXPECT_EQ(EdgeDots(Glyph8x8(Vertical), Edge::Bottom), cols);

    struct Corner {
        uint8_t code;
        Edge across, down;
    };
    // A corner is checked only on the two edges its arms leave by.
    for (const Corner& corner :
         {Corner{DownRight, Edge::Right, Edge::Bottom}, Corner{DownLeft, Edge::Left, Edge::Bottom},
          Corner{UpRight, Edge::Right, Edge::Top}, Corner{UpLeft, Edge::Left, Edge::Top}}) {
        const Glyph& g = Glyph8x8(corner.code);
        EXPECT_EQ(EdgeDots(g, corner.across), rows) << int{corner.code};
        EXPECT_EQ(EdgeDots(g, corner.down), cols) << int{corner.code};
    }
}

TEST(Font8x8, EveryFrameStrokeRunsFromOneOpenEdgeToTheOther)
{
    struct Piece {
        uint8_t code;
        Edge from, to;
    };
    for (const Piece& piece :
         {Piece{Horizontal, Edge::Left, Edge::Right}, Piece{Vertical, Edge::Top, Edge::Bottom},
          Piece{DownRight, Edge::Right, Edge::Bottom}, Piece{DownLeft, Edge::Left, Edge::Bottom},
          Piece{UpRight, Edge::Right, Edge::Top}, Piece{UpLeft, Edge::Left, Edge::Top}}) {
        // A double line is two strokes that never touch, even at a corner. If the outer and inner
        // line met by so much as a diagonal, they would count as one; a break in either would give
        // a third.
        const auto strokes = Strokes(Glyph8x8(piece.code));
        EXPECT_EQ(strokes.size(), 2u) << int{piece.code};
        for (const auto& stroke : strokes) {
            auto touches = [&](Edge edge) {
                for (const auto& [r, c] : stroke)
                    if ((edge == Edge::Top && r == 0) || (edge == Edge::Bottom && r == 7) ||
                        (edge == Edge::Left && c == 0) || (edge == Edge::Right && c == 7))
                        return true;
                return false;
            };
            // The count alone would accept a line that stops short of the edge, so each of the two
            // strokes must reach both.
            EXPECT_TRUE(touches(piece.from) && touches(piece.to)) << int{piece.code};
        }
    }
}

// Every box-drawing glyph shows on each edge exactly the line that leaves the cell there, so any
// two neighbours that share a line join without a step.
TEST(Font8x8, BoxDrawingGlyphsJoinTheirNeighbours)
{
    // The values are used as indexes into columns and rows below, so None, Single and Double must
    // stay 0, 1 and 2.
    enum Line { None, Single, Double };
    struct Box {
        uint8_t code;
        Line up, down, left, right;
    };
    // Codes 179 to 218, each with the line that leaves it on the four sides. 181, for one, has a
    // single line up and down, a double one to the left and nothing to the right.
    constexpr std::array<Box, 40> Boxes{{
        {179, Single, Single, None, None},     {180, Single, Single, Single, None},
        {181, Single, Single, Double, None},   {182, Double, Double, Single, None},
        {183, None, Double, Single, None},     {184, None, Single, Double, None},
        {185, Double, Double, Double, None},   {186, Double, Double, None, None},
        {187, None, Double, Double, None},     {188, Double, None, Double, None},
        {189, Double, None, Single, None},     {190, Single, None, Double, None},
        {191, None, Single, Single, None},     {192, Single, None, None, Single},
        {193, Single, None, Single, Single},   {194, None, Single, Single, Single},
        {195, Single, Single, None, Single},   {196, None, None, Single, Single},
        {197, Single, Single, Single, Single}, {198, Single, Single, None, Double},
        {199, Double, Double, None, Single},   {200, Double, None, None, Double},
        {201, None, Double, None, Double},     {202, Double, None, Double, Double},
        {203, None, Double, Double, Double},   {204, Double, Double, None, Double},
        {205, None, None, Double, Double},     {206, Double, Double, Double, Double},
        {207, Single, None, Double, Double},   {208, Double, None, Single, Single},
        {209, None, Single, Double, Double},   {210, None, Double, Single, Single},
        {211, Double, None, None, Single},     {212, Single, None, None, Double},
        {213, None, Single, None, Double},     {214, None, Double, None, Single},
        {215, Double, Double, Single, Single}, {216, Single, Single, Double, Double},
        {217, Single, None, Single, None},     {218, None, Single, None, Single},
    }};
    // The expected dots come from the font's own straight pieces, so the lines could be moved
    // within the cell without a change here. Entry 0 demands that an edge no line leaves is empty.
    const std::array<uint8_t, 3> columns{0, EdgeDots(Glyph8x8(LightVertical), Edge::Top),
                                         EdgeDots(Glyph8x8(Vertical), Edge::Top)};
    const std::array<uint8_t, 3> rows{0, EdgeDots(Glyph8x8(LightHorizontal), Edge::Left),
                                      EdgeDots(Glyph8x8(Horizontal), Edge::Left)};
    // A single line is one dot thick. The double ones are measured in the test of the double
    // frame.
    EXPECT_EQ(std::popcount(columns[Single]), 1);
    EXPECT_EQ(std::popcount(rows[Single]), 1);
    // For 181 the top and bottom must equal those of 179, the left edge that of 205, and the right
    // edge must be 0.
    for (const Box& box : Boxes) {
        const Glyph& g = Glyph8x8(box.code);
        EXPECT_EQ(EdgeDots(g, Edge::Top), columns[box.up]) << int{box.code};
        EXPECT_EQ(EdgeDots(g, Edge::Bottom), columns[box.down]) << int{box.code};
        EXPECT_EQ(EdgeDots(g, Edge::Left), rows[box.left]) << int{box.code};
        EXPECT_EQ(EdgeDots(g, Edge::Right), rows[box.right]) << int{box.code};
    }
}

TEST(Font8x8, BlocksFillTheirPartOfTheCellToTheEdges)
{
    struct Block {
        uint8_t code;
        Glyph dots;
    };
    // The halves split the cell at its middle: rows 0 to 3 and 4 to 7, or columns 0 to 3 (0xF0)
    // and 4 to 7 (0x0F). Two opposite halves thus make up the full block with neither a gap nor an
    // overlap.
    for (const Block& block : {Block{219, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
                               Block{220, {0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}},
                               Block{221, {0xF0, 0xF0, 0xF0, 0xF0, 0xF0, 0xF0, 0xF0, 0xF0}},
                               Block{222, {0x0F, 0x0F, 0x0F, 0x0F, 0x0F, 0x0F, 0x0F, 0x0F}},
                               Block{223, {0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0}}})
        EXPECT_EQ(Glyph8x8(block.code), block.dots) << int{block.code};
}

}  // namespace
