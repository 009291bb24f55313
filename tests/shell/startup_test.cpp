// SPDX-License-Identifier: GPL-3.0-or-later
// The program from start-up to the farewell: display check, command line, program menu, cycle.
#include "shell/startup.h"

#include <gtest/gtest.h>

#include <sstream>

#include "common/display.h"
#include "frame/menus.h"
#include "frame/screen_check.h"
#include "platform/console.h"
#include "platform/graphics.h"
#include "platform/keyboard.h"
#include "score/score.h"
#include "support/test_machine.h"

namespace {

using platform::BiosKey;
using platform::Display;
using screen_check::Ink;
using screen_check::TextScreen;
using testing_support::Child;
using testing_support::TestMachine;
namespace Key = testing_support::Key;

using Keys = std::vector<BiosKey>;

std::vector<std::string> Lines(const std::string& text)
{
    // Empty lines are kept, but a line end after the last line makes no difference to the result,
    // so a caller who cares about it has to look at the text itself.
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) lines.push_back(line);
    return lines;
}

// Runs the whole program on `pc` and returns its exit code and what it printed.
std::pair<int, std::string> RunPrinting(TestMachine& pc)
{
    ::testing::internal::CaptureStdout();
    const int code = pc.Run(shell::RunProgram);
    // Fetching the text also ends the capture. The run has to be complete by then, or its output
    // would be cut short.
    return {code, ::testing::internal::GetCapturedStdout()};
}

// Compared line by line and to the blank, including the empty lines between the sections.
const std::vector<std::string> UsageText = {
    "GLIMP-TORVA-NESK v1.5  (c) The GTN Team",
    "Command format: GTN [ /Palette[Score number] ]",
    "",
    "Palette:",
    "   Select CGA Mode 4 colour palette for a colour monitor",
    "   where Palette = 0  (Background, Green, Red, Yellow)",
    "      or Palette = 1  (Background, Cyan, Magenta, White)",
    "   N.B. The background colour is always set by the program.",
    "        Palette is ignored for a monochrome monitor but must",
    "        be present if scoring is required (Use Palette=0)",
    "",
    "Score Number:",
    "   Invoke scoring for programs GRUMBLINS, FIZZLETOP and DEEPWALLOW",
    "   where Score Number is either V (five) or X (ten)",
    "",
    "DEFAULTS are Palette=0 and no scoring",
    "Examples:",
    "     GTN /1",
    "     will set colour palette 1  (Cyan, Magenta, White)",
    "     GTN /0V",
    "     will set colour palette 0  (Green, Red, Yellow)",
    "     and give a score out of 5  (GRUMBLINS, FIZZLETOP, DEEPWALLOW)",
};

TEST(CommandLine, AnythingButOneWellFormedParameterPrintsTheUsageText)
{
    struct Case {
        Display display;
        std::vector<std::string> params;
    };
    // Each row breaks one rule: palette digit, length, slash, score letter or number of
    // parameters. The 128-character row starts with a good "/0V" and is still refused, since the
    // blanks left after the cut make it too long.
    const Case cases[] = {
        {Display::Vga, {"/2"}},
        {Display::Vga, {"/"}},
        {Display::Vga, {"0V"}},
        {Display::Vga, {"/0VV"}},
        {Display::Vga, {"/0A"}},
        {Display::Vga, {"-0"}},
        {Display::Vga, {"/0V" + std::string(125, ' ')}},  // 128 characters, cut to 127
        {Display::Vga, {"/1", "/0"}},
        {Display::Vga, {"/0V", "x"}},
        {Display::Hercules, {"/2"}},  // the palette digit is checked on Hercules too
    };
    for (const Case& c : cases) {
        const std::string shown = c.params.front() + (c.params.size() > 1 ? " ..." : "");
        TestMachine pc(c.display, c.params);
        const auto [code, out] = RunPrinting(pc);
        EXPECT_EQ(code, 0) << shown;
        // Checked on the raw text because Lines gives the same result with or without a final line
        // end.
        EXPECT_NE(out.back(), '\n') << "the last line has no line end: " << shown;
        const auto lines = Lines(out);
        // The sizes must agree before the loop, which uses one index for both lists.
        ASSERT_EQ(lines.size(), UsageText.size()) << shown;
        for (size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(lines[i], UsageText[i]) << shown;
        EXPECT_FALSE(pc.Pc().video.changed_once) << "the video mode was never set: " << shown;
    }
}

TEST(CommandLine, ADisplayWithoutGraphicsGetsFourLinesAndExitCodeZero)
{
    // The parameter is well formed, so the message can only come from the display. Unlike a
    // failing InitGraph, this ends with exit code 0.
    TestMachine pc(Display::Mda, {"/1"});
    const auto [code, out] = RunPrinting(pc);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(out,
              "ERROR... Graphics  card  not  present  or not\n"
              "         compatible with program requirements\n"
              "         of CGA, MCGA, EGA, VGA (Colour)\n"
              "         or Hercules  (Monochrome)\n");
}

TEST(OpenGraphics, AFailingInitGraphPrintsTheLibrarysMessageAndEndsWithExitCodeOne)
{
    struct Case {
        int16_t driver;
        int16_t mode;
        int16_t result;
    };
    // The first row asks for a driver whose card is not there, the second for a mode the driver
    // does not accept, so both kinds of refusal are seen.
    const Case cases[] = {
        {common::HercDriver, 0, platform::grNotDetected},  // no Hercules card in a VGA machine
        {common::CgaDriver, 2, platform::grInvalidMode},
    };
    for (const Case& c : cases) {
        TestMachine pc(Display::Vga);
        ::testing::internal::CaptureStdout();
        const int code = pc.Run([&] {
            // Set by hand in place of detection, which would have picked a driver that suits the
            // machine and left nothing to fail.
            common::GraphDriver = c.driver;
            common::OpenGraphics(c.mode);
        });
        const std::string out = ::testing::internal::GetCapturedStdout();
        EXPECT_EQ(code, 1) << c.result;
        EXPECT_EQ(out, "Graphics error: " + platform::GraphErrorMsg(c.result) + "\n");
        EXPECT_FALSE(pc.Pc().video.changed_once) << "the message stays at the prompt";
    }
}

// What the title screen runs in, and what a scoring game reads, for one command line.
TEST(CommandLine, AGoodParameterSetsThePaletteAndTheScoreLevel)
{
    // `parameter` is what the program is expected to store: the default "/0" when nothing was
    // given, otherwise the text as typed, with the case of its letter kept.
    struct Case {
        Display display;
        std::vector<std::string> params;
        std::string parameter;
        platform::VideoKind kind;
        uint8_t palette;
        uint8_t score_level;
    };
    using platform::VideoKind;
    const Case cases[] = {
        {Display::Vga, {}, "/0", VideoKind::CgaGraphics, 0, score::NoScoring},
        {Display::Vga, {"/1"}, "/1", VideoKind::CgaGraphics, 1, score::NoScoring},
        {Display::Vga, {"/0v"}, "/0v", VideoKind::CgaGraphics, 0, 5},
        {Display::Ega, {"/0V"}, "/0V", VideoKind::CgaGraphics, 0, 5},
        {Display::Mcga, {"/1x"}, "/1x", VideoKind::CgaGraphics, 1, 10},
        {Display::Ega64, {"/1"}, "/1", VideoKind::CgaGraphics, 1, score::NoScoring},
        {Display::Cga, {"/0X"}, "/0X", VideoKind::CgaGraphics, 0, 10},
        {Display::Hercules, {"/1x"}, "/1x", VideoKind::HercGraphics, 0, 10},
    };
    for (const Case& c : cases) {
        const std::string shown = c.params.empty() ? "(none)" : c.params.front();
        TestMachine pc(c.display, c.params);
        platform::Video title;
        int16_t driver = 0;
        uint8_t score_level = 0;
        // The first step copies the video state while the title waits, then leaves it with Space.
        // '3' starts the game, and the last step reads the level at the game's first wait.
        Child(pc)
            .Then([&] {
                title = pc.Pc().video;
                driver = common::GraphDriver;
                return Keys{Key::Space};
            })
            .Then('3')  // GRUMBLINS reads the score letter
            .Then([&] {
                score_level = score::ScoreLevel;
                return Keys{};
            });
        // 3 is what Run returns when the script is used up and the program waits for another key.
        // It shows here that the game was still running, not that the program ended.
        EXPECT_EQ(pc.Run(shell::RunProgram), 3) << shown;
        EXPECT_EQ(common::CommandParameter, c.parameter) << shown;
        EXPECT_EQ(title.kind, c.kind) << shown;
        // Width, palette and background belong to CGA graphics, so on Hercules just the driver is
        // compared.
        if (c.kind == VideoKind::CgaGraphics) {
            EXPECT_EQ(title.width, 320) << shown;
            EXPECT_EQ(driver, common::CgaDriver)
                << "every colour card is driven as a CGA: " << shown;
            EXPECT_EQ(title.cga_palette, c.palette) << shown;
            EXPECT_EQ(title.cga_background, 1) << "blue behind the title: " << shown;
        } else {
            EXPECT_EQ(driver, common::HercDriver);
        }
        EXPECT_EQ(score_level, c.score_level) << shown;
    }
}

using screen_check::ColourText;
using screen_check::MonoText;
using screen_check::Row;

const std::vector<Row> ProgramMenu = {
    {1, {{Ink::K, "GLIMP-TORVA-NESK "}, {Ink::A, "v1.5"}}},
    {3, {{Ink::A, "PROGRAM MENU"}}},
    {5, {{Ink::K, "1  "}, {Ink::T, "BLIMPOLA"}}},
    {7, {{Ink::K, "2  "}, {Ink::T, "TANGLEWICK"}}},
    {9, {{Ink::K, "3  "}, {Ink::T, "GRUMBLINS"}}},
    {11, {{Ink::K, "4  "}, {Ink::T, "FIZZLETOP"}}},
    {13, {{Ink::K, "5  "}, {Ink::T, "DEEPWALLOW"}}},
    {15, {{Ink::K, "6  "}, {Ink::T, "RUMBLEDUM"}}},
    {17, {{Ink::T, "SELECT PROGRAM ("}, {Ink::K, "1..6"}, {Ink::T, ")"}}},
    {18, {{Ink::T, "Press "}, {Ink::K, "Q "}, {Ink::T, "to Quit"}}},
};
constexpr int EchoColumn = 32;  // one blank after "SELECT PROGRAM (1..6)"
constexpr int EchoRow = 21;

// What differs between the two kinds of display: the attributes expected for each ink, and the
// text mode that the farewell has to bring back.
struct DisplayCase {
    Display display;
    screen_check::Colours colours;
    uint8_t start_mode;
};
const DisplayCase Displays[] = {
    {Display::Vga, ColourText, platform::CO80},
    {Display::Hercules, MonoText, platform::Mono},
};

TEST(ProgramMenu, ShowsEveryRowInItsColoursAndWaitsAtTheEchoPlace)
{
    for (const DisplayCase& d : Displays) {
        TestMachine pc(d.display);
        TextScreen menu;
        // Space leaves the title screen. The snapshot is taken at the menu's own wait, before a
        // key could echo or move the cursor.
        Child(pc).Then(Key::Space).Then([&] {
            menu = screen_check::Snapshot();
            return Keys{};
        });
        EXPECT_EQ(pc.Run(shell::RunProgram), 3);
        // The key attribute 0x0F serves as the mark of the monochrome set, whose menu is expected
        // in 80 columns; the colour menu has 40.
        EXPECT_EQ(menu.columns, d.colours.key == 0x0F ? 80 : 40);
        EXPECT_TRUE(screen_check::FramedMenuIs(menu, 10, 5, ProgramMenu, d.colours, 17));
        EXPECT_EQ(menu.cursor_col, EchoColumn);
        EXPECT_EQ(menu.cursor_row, EchoRow);
    }
}

// Where the program goes after one key in the program menu.
enum class Next : uint8_t { Ignored, TitleScreen, Game };

TEST(ProgramMenu, KeysStartTheirGameOrGoBackToTheTitleAndOthersAreIgnored)
{
    // `echo` is the character shown at the prompt, which may differ from the key typed: 'q' echoes
    // as 'Q'. For ignored keys it is a blank and `game` stays empty.
    struct Case {
        const char* token;
        Next next;
        char echo;
        std::string_view game;  // the title of the opening menu that follows
    };
    // Extended keys count by their second code: Alt+N is 49, the code of '1', Alt+M is 50, that of
    // '2', and PgDn is 81, that of 'Q'. Alt+B with 48 and PgUp with 73 stand for '0' and 'I',
    // which the menu does not take.
    const Case cases[] = {
        {"1", Next::Game, '1', "BLIMPOLA"},     {"2", Next::Game, '2', "TANGLEWICK"},
        {"3", Next::Game, '3', "GRUMBLINS"},    {"4", Next::Game, '4', "FIZZLETOP"},
        {"5", Next::Game, '5', "DEEPWALLOW"},   {"6", Next::Game, '6', "RUMBLEDUM"},
        {"alt+n", Next::Game, '1', "BLIMPOLA"}, {"alt+m", Next::Game, '2', "TANGLEWICK"},
        {"q", Next::TitleScreen, 'Q', ""},      {"Q", Next::TitleScreen, 'Q', ""},
        {"pgdn", Next::TitleScreen, 'Q', ""},   {"0", Next::Ignored, ' ', ""},
        {"7", Next::Ignored, ' ', ""},          {"a", Next::Ignored, ' ', ""},
        {"esc", Next::Ignored, ' ', ""},        {"space", Next::Ignored, ' ', ""},
        {"enter", Next::Ignored, ' ', ""},      {"f1", Next::Ignored, ' ', ""},
        {"alt+b", Next::Ignored, ' ', ""},      {"pgup", Next::Ignored, ' ', ""},
        {"ctrl+q", Next::Ignored, ' ', ""},
    };
    for (const Case& c : cases) {
        TestMachine pc;
        screen_check::TickWatch watch(pc.Host());
        TextScreen after;
        uint64_t typed_at = 0;
        uint64_t waiting_at = 0;
        Child(pc)
            .Then(Key::Space)
            .Then([&] {
                // The time is noted in a step of its own that types nothing, so the count starts
                // at the menu's wait and leaves out the title screen.
                typed_at = pc.Host().ElapsedTicks();
                return Keys{};
            })
            .Then(c.token)
            .Then([&] {
                waiting_at = pc.Host().ElapsedTicks();
                after = screen_check::Snapshot();
                return Keys{};
            });
        EXPECT_EQ(pc.Run(shell::RunProgram), 3) << c.token;
        if (c.next == Next::Ignored) {
            // An ignored key leaves the menu where it was: heading in place, prompt empty and no
            // tick spent. There is no echo to look at, so the case ends here.
            EXPECT_EQ(after.Line(5).substr(9, 16), "GLIMP-TORVA-NESK") << c.token;
            EXPECT_EQ(after.Char(EchoColumn, EchoRow), ' ') << "no echo: " << c.token;
            EXPECT_EQ(waiting_at, typed_at) << "no wait: " << c.token;
            continue;
        }
        if (c.next == Next::TitleScreen)
            EXPECT_FALSE(after.text_mode) << c.token;
        else
            EXPECT_EQ(after.Line(6).substr(9, c.game.size() + 1), std::string(c.game) + " ")
                << c.token;
        // By the time of the next wait for a key the menu is gone, so the echo is looked up in the
        // screen as it was during the pause of 4 ticks after the key.
        const TextScreen& echo = watch.DuringLastWait();
        EXPECT_EQ(echo.Char(EchoColumn, EchoRow), c.echo) << c.token;
        EXPECT_EQ(echo.Attr(EchoColumn, EchoRow), ColourText.key) << c.token;
        // The title screen may look for keys a while before it takes the next.
        if (c.next == Next::Game)
            EXPECT_EQ(waiting_at - typed_at, 4u) << c.token;
        else
            EXPECT_GE(waiting_at - typed_at, 4u) << c.token;
    }
}

TEST(ProgramMenu, TheCodeOfAnExtendedKeyIsNotUpperCased)
{
    TestMachine pc;
    TextScreen after;
    // Upper-casing 113 would give 81, the code of 'Q', and the program would go back to the title
    // as it does for PgDn. A plain 'q' does get that treatment.
    Child(pc).Then(Key::Space).Then(BiosKey{0, 113}).Then([&] {  // Alt+F10: the code of q
        after = screen_check::Snapshot();
        return Keys{};
    });
    EXPECT_EQ(pc.Run(shell::RunProgram), 3);
    EXPECT_TRUE(screen_check::FramedMenuIs(after, 10, 5, ProgramMenu, ColourText, 17));
}

TEST(ProgramMenu, KeysTypedAsAGameEndsAreDroppedBeforeTheMenuComesBack)
{
    TestMachine pc;
    Child(pc).Then("space 1").Then([] {
        // Two keys at once in the opening menu: Q leaves the game, 5 is still waiting.
        platform::PushKey({'q', 16});
        // The second number in both keys is the scan code, 16 for Q and 6 for 5. The 5 stands
        // behind the Q in the buffer when the game ends.
        return Keys{{'5', 6}};
    });
    // The script is used up when the program waits again: in the program menu, not in the game.
    EXPECT_EQ(pc.Run(shell::RunProgram), 3);
    // The screen can still be read after the run. A 5 that got through would have started
    // DEEPWALLOW, and its opening menu would be found here instead.
    EXPECT_TRUE(
        screen_check::FramedMenuIs(screen_check::Snapshot(), 10, 5, ProgramMenu, ColourText, 17));
}

const std::vector<Row> Farewell = {
    {1, {{Ink::T, "Goodbye from"}}},
    {3, {{Ink::KBlink, "GLIMP-TORVA-NESK "}, {Ink::A, "v1.5"}}},
    {5, {{Ink::A, "(c) The GTN Team"}}},
};

TEST(Farewell, ShowsTheBlinkingNameForTwoSecondsThenRestoresTheStartMode)
{
    for (const DisplayCase& d : Displays) {
        TestMachine pc(d.display);
        screen_check::TickWatch watch(pc.Host());
        uint64_t quit_at = 0;
        // Q is typed at the title screen itself, without a visit to the menu. The tick noted just
        // before it is the start of the two seconds.
        Child(pc).Then([&] {
            quit_at = pc.Host().ElapsedTicks();
            return Keys{{'q', 16}};
        });
        // The one run in these tests that ends by the program's own choice, hence 0 and not 3.
        EXPECT_EQ(pc.Run(shell::RunProgram), 0);
        // The farewell is gone once the start mode is back, so it is taken from the screen during
        // the last pause and not after the run.
        EXPECT_TRUE(
            screen_check::FramedMenuIs(watch.DuringLastWait(), 10, 11, Farewell, d.colours));
        // The PC timer ticks about 18.2 times a second, so 36 ticks are just under two seconds.
        EXPECT_EQ(pc.Host().ElapsedTicks() - quit_at, 36u);
        // Both the mode and the text attribute have to be as found, or the prompt would come back
        // in the program's own colours or width.
        EXPECT_EQ(pc.Pc().video.text_mode, d.start_mode);
        EXPECT_EQ(platform::TextAttr(), 0x07) << "the attribute found at start";
    }
}

}  // namespace
