// SPDX-License-Identifier: GPL-3.0-or-later
// Graphics text: both fonts' sizes, the stroked font's letters, justification and the current
// position.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "graphics_support.h"
#include "platform/fonts/font8x8.h"
#include "platform/graphics.h"
#include "platform/machine.h"

namespace platform {
namespace {

// Checks text output by drawing on the machine's page and reading the pixels back. A test picks a
// font style, and often a colour or justification, measures with TextWidth and TextHeight, draws
// with OutTextXY or OutText, then looks at single pixels, at the box round the ink or at a copy of
// the whole page. Style and justification stay in force from one call to the next, so tests that
// draw more than one text set them again and clear the page in between where old ink would count.
void OpenCga()
{
    OpenGraphicsOn(Display::Cga, CGA, CGAC0);
}

// Starts inside out, left and top huge and right and bottom at -1, so the first lit pixel sets all
// four sides. A blank page leaves it that way with count 0; right and bottom are inclusive.
struct Ink {
    int left = 1 << 20, top = 1 << 20, right = -1, bottom = -1, count = 0;
};

// Pixels lie row by row, one byte each, and colour 0 counts as background. Each call scans the
// page afresh, so the result holds only until the next drawing.
Ink InkOnPage()
{
    Ink ink;
    const Video& v = Pc().video;
    for (int y = 0; y < v.height; ++y) {
        for (int x = 0; x < v.width; ++x) {
            if (v.pixels[static_cast<size_t>(y * v.width + x)] == 0) continue;
            ink.left = std::min(ink.left, x);
            ink.right = std::max(ink.right, x);
            ink.top = std::min(ink.top, y);
            ink.bottom = std::max(ink.bottom, y);
            ++ink.count;
        }
    }
    return ink;
}

// Takes just the width * height pixels of the current mode, so anything the buffer holds beyond
// them stays out of comparisons.
std::vector<uint8_t> PageCopy()
{
    const Video& v = Pc().video;
    return {v.pixels.begin(), v.pixels.begin() + v.width * v.height};
}

TEST(GraphicsText, DefaultFontIsTheEightByEightCellTimesTheSize)
{
    OpenCga();
    for (uint16_t size = 1; size <= 3; ++size) {
        SetTextStyle(DefaultFont, HorizDir, size);
        EXPECT_EQ(TextHeight("M"), 8 * size);
        EXPECT_EQ(TextWidth("Hello"), 40 * size);
    }
    // Size 0 measures as size 1, so the cell keeps its 8 rows.
    SetTextStyle(DefaultFont, HorizDir, 0);
    EXPECT_EQ(TextHeight("M"), 8);
    SetTextStyle(DefaultFont, HorizDir, 50);
    EXPECT_EQ(TextHeight("M"), 80) << "sizes stop at 10";
}

TEST(GraphicsText, DefaultFontDrawsTheGlyphDotsAsSquares)
{
    OpenCga();
    SetColor(2);
    SetTextStyle(DefaultFont, HorizDir, 2);
    OutTextXY(30, 40, "A");
    const Glyph& glyph = Glyph8x8('A');
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) {
            // At size 2 each font dot covers 2 by 2 pixels, and the high bit is the leftmost dot:
            // x = 5 halves to column 2, mask 0x20.
            const bool dot = (glyph[static_cast<size_t>(y / 2)] & (0x80 >> (x / 2))) != 0;
            ASSERT_EQ(GetPixel(static_cast<int16_t>(30 + x), static_cast<int16_t>(40 + y)),
                      dot ? 2 : 0)
                << x << "," << y;
        }
    }
}

TEST(GraphicsText, TriplexCapitalsAreTwentyFivePixelsTallAtOneToOne)
{
    OpenCga();
    // Size 4 is this font's one-to-one scale; the pixel rows expected below hold only for it.
    SetTextStyle(TriplexFont, HorizDir, 4);
    EXPECT_EQ(TextHeight("x"), 29) << "five rows of room above the capitals";
    // Q is not in the list, since each character here must end exactly on row 79.
    const std::string tall = "ABCDEFGHIJKLMNOPRSTUVWXYZ0123456789";
    for (char c : tall) {
        ClearDevice();
        const std::string text(1, c);
        OutTextXY(100, 50, text);
        const Ink ink = InkOnPage();
        // Text put at y = 50 has its baseline 29 rows down, on row 79. Capitals start 5 rows down,
        // on row 55, so 55 to 79 inclusive makes 25 rows.
        EXPECT_EQ(ink.top, 55) << c;
        EXPECT_EQ(ink.bottom, 79) << c;
        // A stroke may reach one pixel left of the starting point.
        EXPECT_GE(ink.left, 99) << c;
        EXPECT_LT(ink.right, 100 + TextWidth(text)) << c;
    }
    EXPECT_LT(TextWidth("I"), TextWidth("E"));
    EXPECT_LT(TextWidth("E"), TextWidth("W"));
}

TEST(GraphicsText, EveryPrintableTriplexCharacterHasInkNearItsBox)
{
    OpenCga();
    SetTextStyle(TriplexFont, HorizDir, 4);
    // The bounds are looser than for capitals, as brackets, tails and punctuation may leave the
    // box: rows 47 to 86 are allowed, and a few columns either side.
    for (int c = '!'; c <= '~'; ++c) {
        ClearDevice();
        const std::string text(1, static_cast<char>(c));
        OutTextXY(100, 50, text);
        const Ink ink = InkOnPage();
        EXPECT_GT(ink.count, 4) << static_cast<char>(c);
        EXPECT_GE(ink.left, 98) << static_cast<char>(c);
        EXPECT_LE(ink.right, 101 + TextWidth(text)) << static_cast<char>(c);
        EXPECT_GE(ink.top, 50 - 3) << static_cast<char>(c);
        EXPECT_LE(ink.bottom, 50 + 36) << static_cast<char>(c);
    }
    // The space is tested apart: it must leave no ink and still take up width.
    ClearDevice();
    OutTextXY(100, 50, " ");
    EXPECT_EQ(InkOnPage().count, 0);
    EXPECT_GT(TextWidth(" "), 0);
}

TEST(GraphicsText, SmallLettersSitOnTheBaselineAndDescendBelowIt)
{
    OpenCga();
    SetTextStyle(TriplexFont, HorizDir, 4);
    OutTextXY(100, 50, "x");
    EXPECT_EQ(InkOnPage().top, 63);
    EXPECT_EQ(InkOnPage().bottom, 79);
    ClearDevice();
    OutTextXY(100, 50, "p");
    // The tail of p goes 7 rows below the baseline on row 79.
    EXPECT_EQ(InkOnPage().bottom, 86);
}

TEST(GraphicsText, TriplexScalesBySizeAndByUserRatios)
{
    OpenCga();
    SetTextStyle(TriplexFont, HorizDir, 4);
    const int base = TextWidth("GLIMP");
    SetTextStyle(TriplexFont, HorizDir, 8);
    EXPECT_EQ(TextWidth("GLIMP"), 2 * base);
    EXPECT_EQ(TextHeight("x"), 58);
    SetTextStyle(TriplexFont, HorizDir, 4);
    SetUserCharSize(5, 3, 1, 1);
    // The expected width is cut to a whole number by the division, so one pixel of difference is
    // allowed.
    EXPECT_NEAR(TextWidth("GLIMP"), base * 5 / 3, 1);
    EXPECT_EQ(TextHeight("x"), 29);
    SetUserCharSize(2, 3, 2, 3);
    // 29 * 2 / 3 is 19.33, which comes out as 19.
    EXPECT_EQ(TextHeight("x"), 19);
    OutTextXY(10, 10, "TORVA");
    // Capitals reach 24 rows above the baseline, scaled by 2/3 to 16; counting both end rows gives
    // 17.
    EXPECT_EQ(InkOnPage().bottom - InkOnPage().top + 1, 17);
    SetTextStyle(TriplexFont, HorizDir, 4);
    EXPECT_EQ(TextWidth("GLIMP"), base) << "a new style drops the user ratios";
}

TEST(GraphicsText, TheEnlargedTitleWordsFitTheirScreen)
{
    // Each ratio is a multiplier over a divisor, passed to SetUserCharSize in this order: 5, 3
    // widens the letters to 5/3.
    struct Case {
        Display display;
        int16_t driver;
        const char* word;
        uint16_t mult_x, div_x, mult_y, div_y;
    };
    const std::array<Case, 6> cases = {{
        {Display::Cga, CGA, "GLIMP", 5, 3, 1, 1},
        {Display::Cga, CGA, "TORVA", 3, 2, 1, 1},
        {Display::Cga, CGA, "NESK", 7, 2, 1, 1},
        {Display::Hercules, HercMono, "GLIMP", 4, 1, 3, 2},
        {Display::Hercules, HercMono, "TORVA", 3, 1, 3, 2},
        {Display::Hercules, HercMono, "NESK", 7, 1, 3, 2},
    }};
    for (const Case& c : cases) {
        ResetMachine(c.display, nullptr);
        int16_t driver = c.driver;
        int16_t mode = 0;
        InitGraph(driver, mode, "");
        // The style must come before the ratios, because setting a style drops them.
        SetTextStyle(TriplexFont, HorizDir, 4);
        SetUserCharSize(c.mult_x, c.div_x, c.mult_y, c.div_y);
        SetTextJustify(CenterText, CenterText);
        // Centred as the title screen centres it, in the play area inside the frame.
        OutTextXY(static_cast<int16_t>(1 + (GetMaxX() >> 1)), 60, c.word);
        const Ink ink = InkOnPage();
        // The outermost column on each side must stay free. On CGA, with columns 0 to 319, the
        // word is centred on 160 and may cover 1 to 318.
        EXPECT_GE(ink.left, 1) << c.word;
        EXPECT_LE(ink.right, GetMaxX() - 1) << c.word;
        EXPECT_LE(TextWidth(c.word), GetMaxX() - 1) << c.word;
    }
}

TEST(GraphicsText, JustificationShiftsTheTextByItsWidthAndHeight)
{
    struct Case {
        uint16_t horiz, vert;
        int width_halves, height_halves;  // how far left and up the text moves, in halves
    };
    const std::array<Case, 9> cases = {{{LeftText, TopText, 0, 0},
                                        {CenterText, TopText, 1, 0},
                                        {RightText, TopText, 2, 0},
                                        {LeftText, CenterText, 0, 1},
                                        {CenterText, CenterText, 1, 1},
                                        {RightText, CenterText, 2, 1},
                                        {LeftText, BottomText, 0, 2},
                                        {CenterText, BottomText, 1, 2},
                                        {RightText, BottomText, 2, 2}}};
    OpenCga();
    for (uint16_t font : {DefaultFont, TriplexFont}) {
        for (const Case& c : cases) {
            // The style is set before measuring, as the shifts below are worked out from the width
            // and height in this font and size.
            SetTextStyle(font, HorizDir, font == DefaultFont ? 2 : 3);
            const std::string text = "Abc9";
            const int w = TextWidth(text);
            const int h = TextHeight(text);
            ClearDevice();
            SetTextJustify(c.horiz, c.vert);
            OutTextXY(160, 100, text);
            // The justified page is kept, then the same text is drawn from its top left corner at
            // a point worked out by hand; both pages must match pixel for pixel.
            const std::vector<uint8_t> justified = PageCopy();
            ClearDevice();
            SetTextJustify(LeftText, TopText);
            // The default font at size 2 makes four letters 64 wide and 16 high, so centring both
            // ways starts at 160 - 32 = 128 and 100 - 8 = 92. Multiplying before halving keeps an
            // odd width whole for right-justified text.
            OutTextXY(static_cast<int16_t>(160 - w * c.width_halves / 2),
                      static_cast<int16_t>(100 - h * c.height_halves / 2), text);
            EXPECT_EQ(PageCopy(), justified) << "font " << font << " " << c.horiz << "/" << c.vert;
        }
    }
}

TEST(GraphicsText, CentredTextSitsOnItsPoint)
{
    OpenCga();
    SetTextStyle(DefaultFont, HorizDir, 1);
    SetTextJustify(CenterText, CenterText);
    OutTextXY(100, 50, "AA");
    // The two cells span 92..107 across and 46..53 down.
    const Glyph& glyph = Glyph8x8('A');
    // No colour is chosen here, so only lit or unlit is compared. x % 8 folds both cells onto one
    // glyph: x = 11 is column 3 of the second A.
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 16; ++x)
            ASSERT_EQ(GetPixel(static_cast<int16_t>(92 + x), static_cast<int16_t>(46 + y)) != 0,
                      (glyph[static_cast<size_t>(y)] & (0x80 >> (x % 8))) != 0);
}

TEST(GraphicsText, OutTextMovesOnOnlyWhenLeftJustified)
{
    OpenCga();
    SetTextStyle(TriplexFont, HorizDir, 4);
    MoveTo(10, 20);
    OutText("AB");
    // Left-justified text moves the position right by its width and leaves the row alone, so a
    // further OutText would carry on from there.
    EXPECT_EQ(GetX(), 10 + TextWidth("AB"));
    EXPECT_EQ(GetY(), 20);
    const std::vector<uint8_t> first = PageCopy();
    ClearDevice();
    OutTextXY(10, 20, "AB");
    EXPECT_EQ(PageCopy(), first) << "OutText draws at the current position";
    SetTextJustify(CenterText, TopText);
    MoveTo(50, 20);
    OutText("AB");
    // Centred text leaves the position where MoveTo put it.
    EXPECT_EQ(GetX(), 50);
}

TEST(GraphicsText, TextIsDrawnInTheDrawingColour)
{
    OpenCga();
    SetColor(1);
    SetTextStyle(TriplexFont, HorizDir, 4);
    OutTextXY(10, 10, "W");
    SetTextStyle(DefaultFont, HorizDir, 1);
    OutTextXY(60, 10, "A");
    const Video& v = Pc().video;
    // Both texts are drawn in colour 1, so a 2 or 3 anywhere on the page would mean a font ignored
    // SetColor.
    for (int i = 0; i < v.width * v.height; ++i) ASSERT_LE(v.pixels[static_cast<size_t>(i)], 1);
    // A blank page would pass the loop above; this makes sure something was drawn.
    EXPECT_GT(InkOnPage().count, 20);
}

}  // namespace
}  // namespace platform
