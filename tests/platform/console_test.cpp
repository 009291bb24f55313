// SPDX-License-Identifier: GPL-3.0-or-later
// The text console: windows, the cursor, wrapping and scrolling, direct screen writes.
#include "platform/console.h"

#include <gtest/gtest.h>

#include "platform/bios.h"
#include "support/test_machine.h"

namespace {

using namespace platform;
using testing_support::TestMachine;

// Each test gets a new machine in 40-column colour text. The mode change matters: until one is
// made, Write goes to standard output and the screen stays blank.
class Console40 : public ::testing::Test {
   protected:
    void SetUp() override
    {
        TextMode(CO40);
        SetTextAttr(0x1E);
    }
    TestMachine pc;
};

TEST_F(Console40, WritesWrapAtTheWindowsRightEdge)
{
    // Five columns wide, 10 to 14. Console columns and rows count from 1 but string positions from
    // 0, so column 10 is at index 9.
    Window(10, 5, 14, 8);
    Write("ABCDEFG");
    EXPECT_EQ(pc.TextRow(5).substr(9, 5), "ABCDE");
    EXPECT_EQ(pc.TextRow(6).substr(9, 2), "FG");
    EXPECT_EQ(pc.TextRow(5)[14], ' ') << "nothing is written past the window";
    // Five letters fill the first row and two the second, leaving the cursor at column 3 of row 2,
    // counted from the window's corner.
    EXPECT_EQ(WhereX(), 3);
    EXPECT_EQ(WhereY(), 2);
    EXPECT_EQ(pc.AttrAt(10, 5), 0x1E);
}

TEST_F(Console40, ScrollsOnlyInsideTheWindow)
{
    Write("outside");  // row 1, outside the window set below
    // Two rows only. The line end after "two" lifts it to row 3, and the one after "three" lifts
    // that over it, leaving row 4 blank.
    Window(5, 3, 12, 4);
    WriteLn("one");
    WriteLn("two");
    WriteLn("three");
    EXPECT_EQ(pc.TextRow(1).substr(0, 7), "outside");
    EXPECT_EQ(pc.TextRow(3).substr(4, 8), "three   ");
    EXPECT_EQ(pc.TextRow(4).substr(4, 8), "        ");
    EXPECT_EQ(pc.AttrAt(5, 4), 0x1E) << "the new line is blank in TextAttr";
    EXPECT_EQ(pc.TextRow(5).substr(4, 5), "     ");
}

TEST_F(Console40, BackspaceCarriageReturnAndLineFeed)
{
    Window(3, 2, 20, 10);
    Write("AB");
    // Steps back on to the B, so the C takes its place.
    WriteChar(8);
    Write("C");
    EXPECT_EQ(pc.TextRow(2).substr(2, 2), "AC");
    GotoXY(1, 1);
    WriteChar(8);  // already at the left edge: stays
    EXPECT_EQ(WhereX(), 1);
    Write("xyz\r");
    EXPECT_EQ(WhereX(), 1);
    Write("\n");
    EXPECT_EQ(WhereY(), 2);
    EXPECT_EQ(WhereX(), 1);
}

TEST_F(Console40, GotoXYIsRelativeToTheWindowAndIgnoredOutsideIt)
{
    Window(10, 5, 39, 23);
    // Row 17 of a window starting at row 5 is screen row 21. The video state counts from 0, hence
    // column 9 and row 20 below.
    GotoXY(1, 17);
    EXPECT_EQ(pc.Pc().video.cursor_col, 9);
    EXPECT_EQ(pc.Pc().video.cursor_row, 20);
    GotoXY(31, 1);  // one past the right edge
    // The move is dropped whole, not clamped: the row stays 17 although row 1 was in range.
    EXPECT_EQ(WhereX(), 1);
    EXPECT_EQ(WhereY(), 17);
    Write("Q");
    EXPECT_EQ(pc.CharAt(10, 21), 'Q');
}

TEST_F(Console40, ClrScrBlanksTheWindowInTextAttr)
{
    // Fills rows 1 to 3, so that the clearing of columns 2 to 5 shows against what is left around
    // it.
    Write(std::string(40 * 3, 'x'));
    Window(2, 2, 5, 3);
    SetTextAttr(0x4F);
    ClrScr();
    EXPECT_EQ(pc.TextRow(2), "x    " + std::string(35, 'x'));
    EXPECT_EQ(pc.AttrAt(2, 2), 0x4F);
    EXPECT_EQ(pc.AttrAt(6, 2), 0x1E);
    EXPECT_EQ(pc.AttrAt(1, 1), 0x1E);
    EXPECT_EQ(WhereX(), 1);
    EXPECT_EQ(WhereY(), 1);
}

TEST_F(Console40, WritingTheLastCellScrollsButTheDirectWriteDoesNot)
{
    GotoXY(1, 1);
    Write("top");
    GotoXY(40, 25);
    // Filling the last cell moves the cursor past the end of the window, which scrolls at once and
    // loses "top".
    Write("!");
    EXPECT_EQ(pc.TextRow(1).substr(0, 3), "   ") << "the console scrolled the screen";

    TextMode(CO40);
    GotoXY(1, 1);
    Write("top");
    // A cell is two bytes, the character and then its attribute. Column 40 of row 25 is cell 24 *
    // 40 + 39 = 999, so its bytes are 1998 and 1999.
    PokeScreen(0xB800, 1998, 188);
    PokeScreen(0xB800, 1999, 0x0B);
    EXPECT_EQ(pc.TextRow(1).substr(0, 3), "top");
    EXPECT_EQ(pc.CharAt(40, 25), 188);
    EXPECT_EQ(pc.AttrAt(40, 25), 0x0B);
    PokeScreen(0xB000, 0, 'M');     // no monochrome memory on a colour card
    PokeScreen(0xB800, 2000, 'M');  // past the 40-column page
    EXPECT_EQ(pc.CharAt(1, 1), 't');
}

TEST(Console, TextModeResetsTheWindowAndTextColorKeepsTheBackground)
{
    TestMachine pc(Display::Hercules);
    TextMode(Mono);
    Window(10, 5, 20, 6);
    // Had the small window stayed, the move to 80, 25 would be outside it and ignored.
    TextMode(Mono);
    GotoXY(80, 25);
    EXPECT_EQ(WhereX(), 80);
    EXPECT_EQ(WhereY(), 25);
    // The same cell sum with 80 columns: (24 * 80 + 39) * 2 = 3918.
    PokeScreen(0xB000, 3918, 188);
    EXPECT_EQ(pc.CharAt(40, 25), 188);

    SetTextAttr(0x1E);
    TextColor(11);
    EXPECT_EQ(TextAttr(), 0x1B);
    // The 16 asks for blinking, which is bit 7 of the attribute: 0x1B becomes 0x9B, with the blue
    // background kept.
    TextColor(11 + 16);
    EXPECT_EQ(TextAttr(), 0x9B);
    NormVideo();
    EXPECT_EQ(TextAttr(), 0x07);
}

TEST(Console, AWindowSetOnTheHerculesPageDoesNotOutliveIt)
{
    TestMachine pc(Display::Hercules);
    SetVideoHardware(VideoKind::HercGraphics, Mono);
    Window(1, 1, 90, 43);  // the page holds 90 x 43 cells
    SetVideoHardware(VideoKind::Text, Mono);
    GotoXY(80, 25);
    // The A lands in the last cell and the scroll lifts it to row 24; the B then starts row 25. In
    // a window still 90 wide neither would happen.
    Write("AB");
    EXPECT_EQ(pc.CharAt(80, 24), 'A') << "the whole 80 x 25 screen scrolled";
    EXPECT_EQ(pc.CharAt(1, 25), 'B');
}

TEST(Console, BeforeAnyModeChangeTextGoesToStandardOutput)
{
    TestMachine pc;
    ::testing::internal::CaptureStdout();
    WriteLn("usage line");
    Write("last");
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "usage line\nlast");
    // The text went to one place only: the screen's first row is still blank.
    EXPECT_EQ(pc.TextRow(1), std::string(80, ' '));
}

TEST(Console, StartsInTheDisplaysTextMode)
{
    struct Case {
        Display display;
        uint8_t mode;
    };
    // 3 and 7 are the BIOS numbers of the 80-column colour and monochrome text modes.
    for (const Case& c : {Case{Display::Vga, 3}, Case{Display::Cga, 3}, Case{Display::Hercules, 7},
                          Case{Display::Mda, 7}}) {
        TestMachine pc(c.display);
        EXPECT_EQ(BiosVideoMode(), c.mode);
    }
}

}  // namespace

namespace {

TEST(Console, InGraphicsModeWritesDrawGlyphsAtTheCursor)
{
    TestMachine pc(Display::Cga);
    SetVideoHardware(VideoKind::CgaGraphics, 0);
    SetTextAttr(0x0E);  // colour 2 of the four, as the BIOS takes the low bits
    GotoXY(3, 2);
    WriteChar(219);  // the full block
    // Column 3, row 2 in cells of 8 pixels starts at x = 16, y = 8. The pixels just left and right
    // of it must stay 0.
    for (int y = 8; y < 16; ++y)
        for (int x = 16; x < 24; ++x) EXPECT_EQ(pc.PixelAt(x, y), 2) << x << ',' << y;
    EXPECT_EQ(pc.PixelAt(15, 8), 0);
    EXPECT_EQ(pc.PixelAt(24, 8), 0);
    EXPECT_EQ(WhereX(), 4);
}

}  // namespace
