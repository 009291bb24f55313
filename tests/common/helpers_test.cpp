// SPDX-License-Identifier: GPL-3.0-or-later
// The shared helpers: tick waits, the sounds, the graphics strips, the text frame, wrapping, sorts.
#include "common/helpers.h"

#include <gtest/gtest.h>

#include <array>

#include "common/display.h"
#include "platform/console.h"
#include "platform/graphics.h"
#include "shell/startup.h"
#include "support/test_machine.h"

namespace {

using testing_support::Note;
using testing_support::TestMachine;

// Runs the shared helpers on a simulated PC and checks what they leave behind: elapsed ticks,
// speaker notes, pixels and text cells. Each case builds its own TestMachine, passes the helper to
// Run as a lambda and looks at the machine afterwards, so no clock or screen carries over between
// cases. Tests that draw call shell::DetectDisplay inside the run first, because it sets the inks
// and the driver for the display being simulated. Times are in microseconds, with Second as the
// unit.
constexpr uint64_t Second = 1000000;

// A wait that never ends is stopped here instead of hanging the test.
host::HeadlessConfig Bounded()
{
    host::HeadlessConfig config;
    // Well above the longest waits asked for here, 255 and 200 ticks, so the limit does not cut a
    // correct wait short.
    config.max_ticks = 2000;
    return config;
}

TEST(WaitTicks, ZeroReturnsAtOnceAndOtherCountsAreExact)
{
    // 255 is the largest count a uint8_t holds.
    for (uint8_t n : {0, 1, 7, 255}) {
        // Nine in the morning keeps the midnight reset, tested separately below, far away from
        // even the longest wait.
        TestMachine pc(platform::Display::Vga, {}, 9 * 3600 * Second, Bounded());
        ASSERT_EQ(pc.Run([&] { common::WaitTicks(n); }), 0);
        EXPECT_EQ(pc.Host().ElapsedTicks(), n);
    }
}

TEST(WaitTicks, TheMidnightResetEndsAWaitEarly)
{
    const uint64_t start_us = (23 * 3600 + 59 * 60 + 59) * Second;  // 23:59:59
    TestMachine pc(platform::Display::Vga, {}, start_us, Bounded());
    // Multiplies before dividing so that the fraction of a tick is dropped only once, at the end.
    // The timer ticks once per 65536 clock pulses, about 18.2 times a second; the product, near
    // 10^17, fits in 64 bits.
    const uint64_t start_count = start_us * platform::PitClockHz / (65536 * Second);
    const uint64_t to_midnight = platform::TicksPerDay - start_count;
    // The reset has to fall inside the 200-tick wait, or the test would show nothing about
    // midnight.
    ASSERT_LT(to_midnight, 200u);
    ASSERT_EQ(pc.Run([] { common::WaitTicks(200); }), 0);
    EXPECT_EQ(pc.Host().ElapsedTicks(), to_midnight);
}

// Starts each sound on a tick edge, so that tick lengths come out whole.
std::vector<Note> NotesOf(void (*sound)())
{
    TestMachine pc;
    pc.Run([&] {
        common::WaitTicks(1);
        sound();
    });
    // A helper that left its tone on would otherwise sound on after the run, so every sound passed
    // through here is checked for it.
    EXPECT_EQ(pc.Pc().speaker.hz, 0) << "every sound ends with the speaker off";
    return pc.Notes();
}

TEST(Sounds, TickSoundsPlayTheirNotesForWholeTicks)
{
    // The 2 is the length in ticks, and the closing row of zeros is the speaker going off.
    EXPECT_EQ(NotesOf([] { common::ToneTicks(440); }), (std::vector<Note>{{440, 0, 2}, {0, 0, 0}}));
    // The argument is the length of each of the two notes, not of the whole buzz: 3 gives 3 + 3 =
    // 6 ticks.
    EXPECT_EQ(NotesOf([] { common::WrongBuzz(3); }),
              (std::vector<Note>{{175, 0, 3}, {131, 0, 3}, {0, 0, 0}}));
}

TEST(Sounds, BeepsAreTenMillisecondsAtTheirPitch)
{
    struct Case {
        void (*sound)();
        uint16_t hz;
    };
    const Case cases[] = {{common::MidBeep, 523}, {common::HighBeep, 784}};
    for (const Case& c : cases) {
        const auto notes = NotesOf(c.sound);
        // One tone and the silence after it. This is an ASSERT because the lines below index both
        // entries.
        ASSERT_EQ(notes.size(), 2u) << c.hz;
        EXPECT_EQ(notes[0].hz, c.hz);
        EXPECT_EQ(notes[0].micros, 10000u);
        EXPECT_EQ(notes[1].hz, 0);
    }
}

TEST(Sounds, CrackleIsTenRandomMillisecondTonesBetween40And639Hz)
{
    const auto notes = NotesOf(common::CrackleSound);
    // Two different pitches plus the closing silence make three entries; ten equal pitches would
    // not reach that.
    ASSERT_GE(notes.size(), 3u) << "random pitches, not one tone";
    uint64_t sounding_us = 0;
    // Stops before the last entry, which is the silence and would fail the lower bound of 40.
    for (size_t i = 0; i + 1 < notes.size(); ++i) {
        EXPECT_GE(notes[i].hz, 40);
        EXPECT_LE(notes[i].hz, 639);
        EXPECT_EQ(notes[i].micros % 1000, 0u) << "each pitch lasts whole milliseconds";
        sounding_us += notes[i].micros;
    }
    EXPECT_EQ(sounding_us, 10000u);
    EXPECT_EQ(notes.back().hz, 0);
}

// The steps of a paced drawing share its time in whole milliseconds that add up to it exactly,
// so a sweep of 67 rows takes a second however the shares round.
TEST(PaceStep, StepsShareTheTimeAndAddUpToIt)
{
    // 67 and 116 do not divide 1000 ms evenly, 1000 gives one millisecond a step, and 3000 has
    // more steps than milliseconds, so some steps must take no time.
    for (const uint32_t steps : {1u, 67u, 116u, 1000u, 3000u}) {
        TestMachine pc;
        std::vector<uint64_t> after_us;
        pc.Run([&] {
            for (uint32_t done = 1; done <= steps; ++done) {
                common::PaceStep(done, steps, 1000);
                after_us.push_back(pc.Host().Now());
            }
        });
        ASSERT_EQ(after_us.size(), steps);
        EXPECT_EQ(after_us.back(), Second) << steps << " steps";
        // The division drops to whole milliseconds before the last factor turns them into
        // microseconds. With 67 steps, step 1 ends at 14000, step 2 at 29000 and step 67 at
        // exactly 1000000; with 3000, steps 1 and 2 end at 0 and step 3 at 1000.
        for (uint32_t i = 0; i < steps; ++i)
            EXPECT_EQ(after_us[i], uint64_t{i + 1} * 1000 / steps * 1000) << "step " << i + 1;
    }
}

TEST(WrapAdd, WrapsPastEitherBoundAndKeepsALandingOnOne)
{
    struct Case {
        int16_t x, step;
        // The bounds are unsigned but the position is signed. In the case 3 - 5 with low 0, the
        // sum -2 has to count as below low and give 100; read as unsigned it would be 65534, above
        // high, and give 0.
        uint16_t low, high;
        int16_t want;
    };
    const Case cases[] = {
        {10, -5, 10, 100, 100},       // past low: to high
        {100, 5, 10, 100, 10},        // past high: to low
        {15, -5, 10, 100, 10},        // exactly on low
        {95, 5, 10, 100, 100},        // exactly on high
        {50, 5, 10, 100, 55},         // inside
        {3, -5, 0, 100, 100},         // below zero with low 0
        {0, 0, 0, 100, 0},            // zero on the low bound
        {32765, 5, 0, 32767, 32767},  // the 16-bit sum wraps negative: to high
    };
    for (const Case& c : cases) {
        // WrapAdd changes its first argument in place, so it works on a copy and the message can
        // still show the starting value.
        int16_t x = c.x;
        common::WrapAdd(x, c.step, c.low, c.high);
        EXPECT_EQ(x, c.want) << c.x << " + " << c.step << " in " << c.low << ".." << c.high;
    }
}

TEST(Sorts, AscendUnsignedWithRepeatedValues)
{
    // Values above 32767 tell the orders apart: compared as signed 16-bit numbers, 40000 would be
    // -25536 and come first.
    std::array<uint16_t, 5> five = {40000, 3, 40000, 32768, 7};
    common::SortFive(five);
    EXPECT_EQ(five, (std::array<uint16_t, 5>{3, 7, 32768, 40000, 40000}));

    std::array<uint16_t, 10> ten = {9, 65535, 0, 9, 32767, 32768, 1, 0, 500, 65535};
    common::SortTen(ten);
    EXPECT_EQ(ten, (std::array<uint16_t, 10>{0, 0, 1, 9, 9, 500, 32767, 32768, 65535, 65535}));
}

// 65535 and -42 both keep their value, which a 16-bit argument of either sign could not manage.
TEST(IntToStr, PlainDecimal)
{
    EXPECT_EQ(common::IntToStr(0), "0");
    EXPECT_EQ(common::IntToStr(65535), "65535");
    EXPECT_EQ(common::IntToStr(-42), "-42");
}

// The viewport the panels leave, and where their lines lie on the page.
struct PanelCase {
    platform::Display display;
    int16_t title_bottom;   // play viewport bottom after TitlePanel alone
    int16_t footer_bottom;  // after FooterPanel too
};

class Panels : public ::testing::TestWithParam<PanelCase> {};

TEST_P(Panels, LeaveThePlayViewportBetweenTheStrips)
{
    const PanelCase c = GetParam();
    TestMachine pc(c.display);
    platform::ViewPortType after_title;
    platform::ViewPortType after_footer;
    pc.Run([&] {
        shell::DetectDisplay();
        common::EnterGraphics(0);
        common::TitlePanel("TITLE", common::Ink2);
        // Taken between the two panels, because FooterPanel moves the viewport's bottom edge.
        platform::GetViewSettings(after_title);
        common::FooterPanel("FOOT", common::Ink2);
        platform::GetViewSettings(after_footer);
    });
    EXPECT_EQ(after_title.x1, 1);
    EXPECT_EQ(after_title.y1, 13);
    EXPECT_EQ(after_title.x2, common::MaxX - 1);
    // Column 0, column MaxX and the bottom row belong to the screen frame, so the viewport stays
    // one pixel inside them.
    EXPECT_EQ(after_title.y2, c.title_bottom);
    EXPECT_EQ(after_footer.y1, 13);
    EXPECT_EQ(after_footer.y2, c.footer_bottom);
    EXPECT_TRUE(after_footer.clip);

    // Ink2 is 2 on the VGA case and 1 on Hercules, as DetectDisplay set it during the run.
    const uint8_t ink2 = common::Ink2;
    const int mid = common::MaxX / 3;  // clear of the centred texts
    EXPECT_EQ(pc.PixelAt(mid, 0), ink2) << "the top of the screen frame";
    EXPECT_EQ(pc.PixelAt(mid, 12), ink2) << "the line under the title strip";
    EXPECT_EQ(pc.PixelAt(mid, 13), 0) << "the play area starts below it";
    EXPECT_EQ(pc.PixelAt(mid, common::MaxY - 12), ink2) << "the top of the footer strip";
    EXPECT_EQ(pc.PixelAt(mid, common::MaxY), ink2);
    EXPECT_EQ(pc.PixelAt(0, common::MaxY / 2), ink2) << "the screen frame's side";
    // The panels draw in the ink they are given but must leave the full colour in force for
    // whatever is drawn next.
    EXPECT_EQ(platform::GetColor(), common::MaxColour);
}

// The footer takes 12 rows from the play area on both displays: 198 - 186 and 346 - 334.
INSTANTIATE_TEST_SUITE_P(Displays, Panels,
                         ::testing::Values(PanelCase{platform::Display::Vga, 198, 186},
                                           PanelCase{platform::Display::Hercules, 346, 334}));

TEST(DrawTextFrame, TheLastCornerOfA40By25FrameDoesNotScroll)
{
    struct Case {
        platform::Display display;
        uint8_t text_mode;
        int columns;
    };
    // In 80 columns the frame ends halfway across the screen, so its last corner is the screen's
    // last cell only in the 40-column case.
    const Case cases[] = {{platform::Display::Vga, platform::CO40, 40},
                          {platform::Display::Hercules, platform::Mono, 80}};
    for (const Case& c : cases) {
        TestMachine pc(c.display);
        pc.Run([&] {
            shell::DetectDisplay();
            platform::TextMode(c.text_mode);
            common::DrawTextFrame(1, 1, 40, 25, 0x1B);
        });
        const std::string top = "\xC9" + std::string(38, '\xCD') + "\xBB";
        const std::string side = "\xBA" + std::string(38, ' ') + "\xBA";
        const std::string bottom = "\xC8" + std::string(38, '\xCD') + "\xBC";
        // Had the screen scrolled, row 1 would show the side pattern that belongs to row 2.
        EXPECT_EQ(pc.TextRow(1).substr(0, 40), top) << "nothing scrolled up";
        for (int row = 2; row <= 24; ++row) EXPECT_EQ(pc.TextRow(row).substr(0, 40), side) << row;
        EXPECT_EQ(pc.TextRow(25).substr(0, 40), bottom);
        EXPECT_EQ(pc.AttrAt(40, 25), 0x1B);
        EXPECT_EQ(pc.AttrAt(1, 1), 0x1B);
        if (c.columns == 80) {
            // The half of the row to the right of the frame must stay blank.
            EXPECT_EQ(pc.TextRow(25).substr(40), std::string(40, ' '));
        }
    }
}

TEST(DrawTextFrame, ASmallerFrameWritesItsLastCornerThroughTheConsole)
{
    TestMachine pc;
    pc.Run([] {
        shell::DetectDisplay();
        platform::TextMode(platform::CO40);
        platform::Window(5, 5, 20, 20);
        // Coordinates are corners counted from the window at (5, 5), so (2, 3) is screen column 6,
        // row 7 and (6, 5) is column 10, row 9. Rows and columns count from 1 but substr from 0,
        // hence substr(5, 5) for columns 6 to 10.
        common::DrawTextFrame(2, 3, 6, 5, 0x0C);
    });
    EXPECT_EQ(pc.TextRow(7).substr(5, 5), "\xC9\xCD\xCD\xCD\xBB");
    EXPECT_EQ(pc.TextRow(8).substr(5, 5), "\xBA   \xBA");
    EXPECT_EQ(pc.TextRow(9).substr(5, 5), "\xC8\xCD\xCD\xCD\xBC");
    EXPECT_EQ(pc.AttrAt(10, 9), 0x0C);
}

}  // namespace
