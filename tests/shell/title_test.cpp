// SPDX-License-Identifier: GPL-3.0-or-later
// The title screen as a child sees it: the train, parachutes, balls, the moving word, and its keys.
#include "shell/title.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/display.h"
#include "drawing/items.h"
#include "platform/bios.h"
#include "platform/graphics.h"
#include "platform/keyboard.h"
#include "shell/startup.h"
#include "support/test_machine.h"

namespace shell {
namespace {

using testing_support::Child;
using testing_support::TestMachine;

// Opens graphics for the title as the program does: the display and its colour roles found
// at start, then graphics on the blue background.
void OpenTitleGraphics()
{
    DetectDisplay();
    common::EnterGraphics(1);
}

bool Herc()
{
    return common::GraphDriver == common::HercDriver;
}

using Page = std::vector<uint8_t>;

Page CopyPage()
{
    return {platform::Pc().video.pixels.begin(), platform::Pc().video.pixels.end()};
}

uint8_t At(const Page& page, int x, int y)
{
    return page[static_cast<size_t>(y * platform::Pc().video.width + x)];
}

// The play viewport the title is drawn in: (1, 13) to (MaxX - 1, MaxY - 13).
constexpr int Left = 1;
constexpr int Top = 13;

// The number a person reads centred on screen point (x, y): the value whose digits, drawn
// alone in the default font at `size`, cover exactly the pixels of `colour` around there.
// -1 when none does.
int ReadNumber(const Page& page, int x, int y, uint16_t size, uint8_t colour)
{
    platform::SetViewPort(0, 0, static_cast<int16_t>(common::MaxX),
                          static_cast<int16_t>(common::MaxY), platform::ClipOn);
    for (uint16_t value = 0; value <= 99; ++value) {
        platform::ClearDevice();
        drawing::DrawNumber(static_cast<int16_t>(x), static_cast<int16_t>(y), value, 1, size);
        const Page digits = CopyPage();
        const int half_w = (value > 9 ? 2 : 1) * 4 * size + 1;
        const int half_h = 4 * size + 1;
        bool same = true;
        for (int py = y - half_h; py <= y + half_h && same; ++py)
            for (int px = x - half_w; px <= x + half_w && same; ++px)
                same = (At(page, px, py) == colour) == (At(digits, px, py) == 1);
        if (same) return value;
    }
    return -1;
}

// The title drawn and left with Space, as it stood when the child pressed it.
Page RunTitleOnce(TestMachine& pc)
{
    Child(pc).Then(testing_support::Key::Space);
    EXPECT_EQ(RunTitleScreen(), ' ');
    return CopyPage();
}

struct Layout {
    int train_y = 0;
    int wagon_w = 0;
    int wagon_s = 0;
    int parachute_s = 0;
    int parachute_y = 0;
    std::array<int, 4> parachute_x{};
    int ball_r = 0;
};

// Where the title puts its pictures, in screen coordinates.
Layout TitleLayout()
{
    Layout l;
    l.wagon_w = (common::MaxX + 1) / 20;
    l.train_y = Top + ((3 * common::MaxY) >> 2);
    l.wagon_s = ((common::MaxX + 1) / 10 - 4) >> 1;
    const int t = (2 * ((common::MaxX / 7 - 4) >> 1)) / 3;
    l.parachute_s = t;
    l.parachute_y = Top + (2 * common::MaxY) / 5;
    l.parachute_x = {Left + t + 2, Left + (t >> 2) + 4 * t + 2,
                     Left + common::MaxX - 4 * t - (t >> 2) - 2,
                     Left + common::MaxX - t - (t >> 2) - 2};
    l.ball_r = (common::MaxX / 6 - 4) >> 1;
    return l;
}

enum class Wagon { Engine, Carriage, Van, Unknown };

// Tells the vehicles apart by their roofs: the van's is flat and tall, the engine has a
// chimney on the left, the carriage a lower roof with bevelled corners.
Wagon WagonAt(const Page& page, int x, int y, int s)
{
    const uint8_t outline = common::Ink3;
    const int q = s >> 2;
    if (At(page, x, y - s + 2) == outline) return Wagon::Van;
    if (At(page, x - 3 * s / 8, y - s + 2) == outline) return Wagon::Engine;
    if (At(page, x, y - 3 * q) == outline) return Wagon::Carriage;
    return Wagon::Unknown;
}

struct TitleCase {
    const char* name;
    platform::Display display;
    uint64_t start_time_us;
};

constexpr uint64_t Hour = 3600ull * 1000000;

const std::array<TitleCase, 4> TitleCases = {{
    {"cga_at_nine", platform::Display::Cga, 9 * Hour},
    {"cga_at_noon_and_a_bit", platform::Display::Cga, 12 * Hour + 2345678},
    {"hercules_at_nine", platform::Display::Hercules, 9 * Hour},
    {"hercules_in_the_evening", platform::Display::Hercules, 19 * Hour + 59 * 60000000ull + 420000},
}};

class TitlePictures : public ::testing::TestWithParam<TitleCase> {};

TEST_P(TitlePictures, TheTrainIsJumbledByDecadesWithTheEngineEighthAndTheVanThird)
{
    TestMachine pc(GetParam().display, {}, GetParam().start_time_us);
    OpenTitleGraphics();
    const Page page = RunTitleOnce(pc);
    const Layout l = TitleLayout();
    constexpr std::array<int, 10> decades = {80, 10, 90, 40, 20, 70, 30, 0, 60, 50};
    for (int i = 0; i < 10; ++i) {
        SCOPED_TRACE("wagon " + std::to_string(i + 1));
        const int x = Left + (2 * i + 1) * l.wagon_w - 2;
        const int value = ReadNumber(page, x, l.train_y, Herc() ? 2 : 1, common::Ink1);
        EXPECT_GE(value, decades[i]);
        EXPECT_LE(value, decades[i] + 9);
        const Wagon expected = i == 7 ? Wagon::Engine : i == 2 ? Wagon::Van : Wagon::Carriage;
        EXPECT_EQ(WagonAt(page, x, l.train_y, l.wagon_s), expected);
    }
}

TEST_P(TitlePictures, TheParachutesCarryFourRisingValues)
{
    TestMachine pc(GetParam().display, {}, GetParam().start_time_us);
    OpenTitleGraphics();
    const Page page = RunTitleOnce(pc);
    const Layout l = TitleLayout();
    std::array<int, 4> values{};
    for (size_t i = 0; i < values.size(); ++i) {
        values[i] = ReadNumber(page, l.parachute_x[i], l.parachute_y - l.parachute_s / 3,
                               Herc() ? 2 : 1, Herc() ? common::Ink0 : common::Ink1);
    }
    EXPECT_GE(values[0], 0);
    EXPECT_LE(values[0], 6);
    for (size_t i = 1; i < values.size(); ++i)
        EXPECT_EQ(values[i], values[0] + static_cast<int>(i));
}

TEST_P(TitlePictures, BothBallsShowTheSameNumberOfPips)
{
    TestMachine pc(GetParam().display, {}, GetParam().start_time_us);
    OpenTitleGraphics();
    const Page page = RunTitleOnce(pc);
    const Layout l = TitleLayout();
    const int c = l.ball_r / 3;
    const uint8_t pip_colour = Herc() ? common::Ink0 : common::Ink1;
    std::array<int, 2> counts{};
    const std::array<int, 2> ball_x = {Left + (common::MaxX >> 3),
                                       Left + ((common::MaxX * 7) >> 3)};
    for (size_t b = 0; b < ball_x.size(); ++b) {
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                counts[b] +=
                    At(page, ball_x[b] + dx * c, Top + (common::MaxY >> 3) + dy * c) == pip_colour;
    }
    EXPECT_GE(counts[0], 3);
    EXPECT_LE(counts[0], 6);
    EXPECT_EQ(counts[1], counts[0]);
}

// The footer strip reads exactly the prompt: the prompt drawn alone where the strip puts its
// text lights the same pixels inside the strip's frame.
TEST_P(TitlePictures, TheFooterTellsWhichKeysToPress)
{
    TestMachine pc(GetParam().display, {}, GetParam().start_time_us);
    OpenTitleGraphics();
    const Page page = RunTitleOnce(pc);
    platform::SetViewPort(0, 0, static_cast<int16_t>(common::MaxX),
                          static_cast<int16_t>(common::MaxY), platform::ClipOn);
    platform::ClearDevice();
    platform::SetTextStyle(platform::DefaultFont, platform::HorizDir, 1);
    platform::SetTextJustify(platform::CenterText, platform::TopText);
    platform::SetColor(static_cast<uint8_t>(common::MaxColour));
    platform::OutTextXY(static_cast<int16_t>(common::MaxX / 2),
                        static_cast<int16_t>(common::MaxY - 10),
                        "Press SPACEBAR to start or Q to quit..");
    const Page prompt = CopyPage();
    int lit = 0;
    int wrong = 0;
    for (int y = common::MaxY - 11; y < common::MaxY; ++y) {
        for (int x = 1; x < common::MaxX; ++x) {
            lit += At(prompt, x, y) != 0;
            wrong += (At(page, x, y) == common::MaxColour) != (At(prompt, x, y) != 0);
        }
    }
    EXPECT_GT(lit, 100);
    EXPECT_EQ(wrong, 0);
}

INSTANTIATE_TEST_SUITE_P(Runs, TitlePictures, ::testing::ValuesIn(TitleCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The three words, and their sizes when enlarged on each display.
struct WordRow {
    const char* text;
    uint8_t (*colour)();
    std::array<uint16_t, 4> cga;
    std::array<uint16_t, 4> herc;
};

const std::array<WordRow, 3> Words = {{
    {"GLIMP", [] { return common::Ink3; }, {5, 3, 1, 1}, {4, 1, 3, 2}},
    {"TORVA", [] { return common::Ink1; }, {3, 2, 1, 1}, {3, 1, 3, 2}},
    {"NESK", [] { return common::Ink2; }, {7, 2, 1, 1}, {7, 1, 3, 2}},
}};

constexpr std::array<uint16_t, 4> NormalSize = {2, 3, 2, 3};

// The word drawn alone at its place, at a size, on a blank page.
Page WordAlone(size_t word, const std::array<uint16_t, 4>& size)
{
    platform::ClearDevice();
    platform::SetViewPort(Left, Top, static_cast<int16_t>(common::MaxX - 1),
                          static_cast<int16_t>(common::MaxY - 13), platform::ClipOn);
    platform::SetTextStyle(platform::TriplexFont, platform::HorizDir, 4);
    platform::SetTextJustify(platform::CenterText, platform::CenterText);
    platform::SetUserCharSize(size[0], size[1], size[2], size[3]);
    platform::SetColor(Words[word].colour());
    const int half = platform::TextHeight("x") >> 1;
    const std::array<int, 3> y = {common::MaxY / 6 - half, common::MaxY / 3,
                                  (common::MaxY >> 1) + half};
    platform::OutTextXY(static_cast<int16_t>(common::MaxX >> 1), static_cast<int16_t>(y[word]),
                        Words[word].text);
    return CopyPage();
}

struct Snapshot {
    int steps = 0;
    Page page;
};

class TitleWords : public ::testing::TestWithParam<platform::Display> {};

// Each step moves the enlargement GLIMP, TORVA, NESK, GLIMP...: every word stands at its
// size, in its colour, with nothing else touching it.
TEST_P(TitleWords, EachStepEnlargesTheNextWordAndNothingTouchesTheWords)
{
    TestMachine pc(GetParam());
    OpenTitleGraphics();
    std::vector<Snapshot> snapshots;
    Child child(pc);
    // Halfway between steps.
    const std::array<std::pair<int, uint32_t>, 5> plan = {
        {{0, 18}, {1, 37}, {2, 37}, {3, 37}, {4, 37}}};
    for (const auto& [steps, wait_ticks] : plan) {
        child.Then("wait:" + std::to_string(wait_ticks));
        child.Then(std::function<platform::BiosKey()>([&snapshots, steps = steps] {
            snapshots.push_back({steps, CopyPage()});
            return platform::BiosKey{'x', 0x2D};
        }));
    }
    child.Then(testing_support::Key::Space);
    EXPECT_EQ(RunTitleScreen(), ' ');
    ASSERT_EQ(snapshots.size(), plan.size());

    const int width = pc.Pc().video.width;
    const int height = pc.Pc().video.height;
    for (const Snapshot& shot : snapshots) {
        const size_t enlarged = static_cast<size_t>(shot.steps % 3);
        for (size_t word = 0; word < Words.size(); ++word) {
            SCOPED_TRACE(std::string(Words[word].text) + " after " + std::to_string(shot.steps) +
                         " steps");
            const auto& size =
                word == enlarged ? (Herc() ? Words[word].herc : Words[word].cga) : NormalSize;
            const Page alone = WordAlone(word, size);
            // The word's strokes are as the word alone has them, and every pixel next to
            // them is background: nothing touches the word.
            int strokes = 0;
            int wrong_strokes = 0;
            int touching = 0;
            for (int y = 1; y + 1 < height; ++y) {
                for (int x = 1; x + 1 < width; ++x) {
                    if (At(alone, x, y) != 0) {
                        ++strokes;
                        wrong_strokes += At(shot.page, x, y) != At(alone, x, y);
                        continue;
                    }
                    bool near = false;
                    for (int dy = -1; dy <= 1 && !near; ++dy)
                        for (int dx = -1; dx <= 1 && !near; ++dx)
                            near = At(alone, x + dx, y + dy) != 0;
                    touching += near && At(shot.page, x, y) != 0;
                }
            }
            EXPECT_GT(strokes, 100);
            EXPECT_EQ(wrong_strokes, 0);
            EXPECT_EQ(touching, 0) << "pixels of something else touching the word";
        }
    }
    // Three steps bring the screen back as it was: erasing a word takes nothing else away.
    for (size_t i = 0; i + 3 < 5; ++i) {
        SCOPED_TRACE("after " + std::to_string(i) + " and " + std::to_string(i + 3) + " steps");
        EXPECT_TRUE(snapshots[i].page == snapshots[i + 3].page);
    }
}

INSTANTIATE_TEST_SUITE_P(Displays, TitleWords,
                         ::testing::Values(platform::Display::Cga, platform::Display::Hercules),
                         [](const auto& info) {
                             return std::string(info.param == platform::Display::Cga ? "cga"
                                                                                     : "hercules");
                         });

// As a viewer sees it: the whole title, then at every step one new picture in which the
// next word stands enlarged, in its colour.
TEST(TitleFrames, ShowTheEnlargedWordMovingOnAtEachStep)
{
    TestMachine pc(platform::Display::Cga);
    OpenTitleGraphics();
    pc.RecordFrames();
    Child(pc).Then("wait:120 space");
    EXPECT_EQ(RunTitleScreen(), ' ');
    const std::vector<testing_support::Frame> frames = pc.Frames();
    // The title, and three steps in 120 ticks.
    ASSERT_EQ(frames.size(), 4u);
    constexpr double TickUs = 65536.0 * 1e6 / platform::PitClockHz;
    for (size_t i = 2; i < frames.size(); ++i)
        EXPECT_NEAR(static_cast<double>(frames[i].micros - frames[i - 1].micros), 37 * TickUs,
                    1e6 / 60)
            << "frame " << i;
    for (size_t steps = 0; steps < frames.size(); ++steps) {
        const testing_support::Frame& frame = frames[steps];
        for (size_t word = 0; word < Words.size(); ++word) {
            SCOPED_TRACE(std::string(Words[word].text) + " after " + std::to_string(steps) +
                         " steps");
            const Page alone = WordAlone(word, word == steps % 3 ? Words[word].cga : NormalSize);
            const uint32_t ink = pc.ColourOf(Words[word].colour());
            int strokes = 0;
            int wrong = 0;
            for (int y = 0; y < frame.picture.height; ++y)
                for (int x = 0; x < frame.picture.width; ++x) {
                    if (At(alone, x, y) == 0) continue;
                    ++strokes;
                    wrong += frame.At(x, y) != ink;
                }
            EXPECT_GT(strokes, 100);
            EXPECT_EQ(wrong, 0);
        }
    }
}

TEST(TitleSteps, ComeEveryThirtySevenTicks)
{
    TestMachine pc(platform::Display::Cga);
    OpenTitleGraphics();
    // At every tick for a while: the screen, and the tick count of the last step.
    std::vector<std::pair<Page, uint32_t>> ticks;
    Child child(pc);
    for (int i = 0; i < 90; ++i) {
        child.Then("wait:1");
        child.Then(std::function<std::vector<platform::BiosKey>()>([&] {
            ticks.emplace_back(CopyPage(), Title.last_step_ticks);
            return std::vector<platform::BiosKey>{};
        }));
    }
    child.Then(testing_support::Key::Space);
    const uint32_t drawn = platform::BiosTicks();
    EXPECT_EQ(RunTitleScreen(), ' ');
    std::vector<uint32_t> steps;
    size_t page_changes = 0;
    for (size_t i = 1; i < ticks.size(); ++i) {
        page_changes += ticks[i].first != ticks[i - 1].first;
        if (ticks[i].second != ticks[i - 1].second) steps.push_back(ticks[i].second);
    }
    ASSERT_EQ(steps.size(), 2u);
    EXPECT_EQ(page_changes, 2u) << "the screen changes only at the steps";
    EXPECT_EQ(steps[0] - ticks.front().second, 37u);
    EXPECT_EQ(steps[1] - steps[0], 37u);
    EXPECT_LE(ticks.front().second - drawn, 1u) << "the count starts when the screen is drawn";
}

struct EndCase {
    const char* keys;
    uint8_t returned;
};

TEST(TitleKeys, OnlySpaceAndQEndTheScreenAndTheirCodesInExtendedKeysToo)
{
    // PgDn reads as 0 and 81, the code of "Q"; Alt+D as 0 and 32, the code of a blank.
    constexpr std::array<EndCase, 7> cases = {{
        {"q", 'Q'},
        {"Q", 'Q'},
        {"space", ' '},
        {"pgdn", 'Q'},
        {"alt+d", ' '},
        {"a enter esc left f1 alt+q 1 z space", ' '},
        {"x wait:100 home Q", 'Q'},
    }};
    for (const EndCase& end : cases) {
        SCOPED_TRACE(end.keys);
        TestMachine pc(platform::Display::Cga);
        OpenTitleGraphics();
        Child(pc).Then(end.keys);
        EXPECT_EQ(RunTitleScreen(), end.returned);
        EXPECT_TRUE(pc.Host().ScriptDone());
    }
}

TEST(TitleKeys, KeysTypedBeforeTheScreenIsCompleteAreDiscarded)
{
    TestMachine pc(platform::Display::Cga);
    OpenTitleGraphics();
    ASSERT_TRUE(platform::PushKey({'q', 0x10}));
    ASSERT_TRUE(platform::PushKey({' ', 0x39}));
    Child(pc).Then("a space");
    EXPECT_EQ(RunTitleScreen(), ' ');
    EXPECT_TRUE(pc.Host().ScriptDone());
}

}  // namespace
}  // namespace shell
