// SPDX-License-Identifier: GPL-3.0-or-later
// Text screens in each display card's own character cells, as the window and the shots show them.
#include "host/screen_image.h"

#include <gtest/gtest.h>

#include "platform/console.h"
#include "platform/fonts/font8x14.h"
#include "platform/fonts/font8x16.h"
#include "platform/fonts/font8x8.h"
#include "support/test_machine.h"

namespace {

using platform::Display;
using testing_support::TestMachine;

struct CellCase {
    Display display;
    uint8_t mode;
    int width;   // of the image
    int height;  // of the image
    int cell_w;
    int cell_h;
    int cursor_top;  // the first of the cursor's two lines
};

class TextCells : public ::testing::TestWithParam<CellCase> {
   protected:
    // What the screen shows: blink and cursor in their visible phase.
    host::ScreenImage Render(bool cursor)
    {
        host::ScreenImage image;
        host::RenderScreen(pc.Pc(), host::Phosphor::White, true, cursor, image);
        return image;
    }
    bool Lit(const host::ScreenImage& image, int x, int y)
    {
        return image.pixels[static_cast<size_t>(y * image.width + x)] != 0;
    }
    // The dots of the glyph of `ch` in the display's font, as the cell shows them.
    bool FontDot(uint8_t ch, int x, int y)
    {
        const int h = GetParam().cell_h;
        const auto line = static_cast<size_t>(y);
        const uint8_t bits = h == 8    ? platform::Glyph8x8(ch)[line]
                             : h == 14 ? platform::Glyph8x14(ch)[line]
                                       : platform::Glyph8x16(ch)[line];
        return (bits & (0x80 >> x)) != 0;
    }
    TestMachine pc{GetParam().display};
};

TEST_P(TextCells, TheScreenIsTwentyFiveRowsOfTheCardsCellsEachDrawnInItsFont)
{
    const CellCase& c = GetParam();
    platform::TextMode(c.mode);
    platform::SetTextAttr(0x0F);
    platform::GotoXY(3, 2);
    platform::Write("Ag\xC4\xB3");  // a capital, a descender, a line across and a line down
    const host::ScreenImage image = Render(false);
    ASSERT_EQ(image.width, c.width);
    ASSERT_EQ(image.height, c.height);
    const int top = c.cell_h;  // row 2
    for (int i = 0; i < 4; ++i) {
        const uint8_t ch = static_cast<uint8_t>("Ag\xC4\xB3"[i]);
        const int left = (2 + i) * c.cell_w;
        for (int y = 0; y < c.cell_h; ++y)
            for (int x = 0; x < 8; ++x)
                ASSERT_EQ(Lit(image, left + x, top + y), FontDot(ch, x, y))
                    << "char " << int{ch} << " dot " << x << "," << y;
        if (c.cell_w == 9) {
            // The ninth column repeats the eighth for the line-drawing characters only.
            for (int y = 0; y < c.cell_h; ++y)
                EXPECT_EQ(Lit(image, left + 8, top + y), ch == 0xC4 && FontDot(ch, 7, y))
                    << "char " << int{ch} << " line " << y;
        }
    }
    // The line across joins its neighbour to the right; the line down reaches both cell edges.
    const int across = 4 * c.cell_w;
    bool joins = false;
    for (int y = 0; y < c.cell_h; ++y)
        joins = joins || (Lit(image, across + c.cell_w - 1, top + y) && FontDot(0xC4, 0, y));
    EXPECT_TRUE(joins);
    const int down = 5 * c.cell_w;
    bool at_top = false, at_bottom = false;
    for (int x = 0; x < 8; ++x) {
        at_top = at_top || Lit(image, down + x, top);
        at_bottom = at_bottom || Lit(image, down + x, top + c.cell_h - 1);
    }
    EXPECT_TRUE(at_top && at_bottom);
}

TEST_P(TextCells, TheCursorIsTwoLinesNearTheCellsFootAcrossTheWholeCell)
{
    const CellCase& c = GetParam();
    platform::TextMode(c.mode);
    platform::SetTextAttr(0x07);
    platform::GotoXY(1, 1);
    const host::ScreenImage image = Render(true);
    for (int y = 0; y < c.cell_h; ++y) {
        const bool underline = y == c.cursor_top || y == c.cursor_top + 1;
        for (int x = 0; x < c.cell_w; ++x)
            ASSERT_EQ(Lit(image, x, y), underline) << "dot " << x << "," << y;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Displays, TextCells,
    ::testing::Values(CellCase{Display::Cga, platform::CO80, 640, 200, 8, 8, 6},
                      CellCase{Display::Cga, platform::CO40, 320, 200, 8, 8, 6},
                      CellCase{Display::Ega, platform::CO80, 640, 350, 8, 14, 11},
                      CellCase{Display::Ega64, platform::CO40, 320, 350, 8, 14, 11},
                      CellCase{Display::Mcga, platform::CO80, 640, 400, 8, 16, 13},
                      CellCase{Display::Vga, platform::CO80, 720, 400, 9, 16, 13},
                      CellCase{Display::Vga, platform::CO40, 360, 400, 9, 16, 13},
                      CellCase{Display::Hercules, platform::Mono, 720, 350, 9, 14, 11},
                      CellCase{Display::Mda, platform::Mono, 720, 350, 9, 14, 11}));

}  // namespace
