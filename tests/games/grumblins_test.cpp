// SPDX-License-Identifier: GPL-3.0-or-later
// GRUMBLINS played as a child plays it: aiming from the round's numbers, listening, looking.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "common/display.h"
#include "games/grumblins/play.h"
#include "games/grumblins/scene.h"
#include "host/bios_keys.h"
#include "platform/keyboard.h"
#include "score/score.h"
#include "shell/startup.h"
#include "support/game_cases.h"
#include "support/listening.h"
#include "support/round_ending.h"
#include "support/screen_text.h"
#include "support/test_machine.h"

namespace {

using grumblins::Round;
using grumblins::Sprite;
using platform::BiosKey;
using platform::Display;
using testing_support::Child;
using testing_support::EndingRun;
using testing_support::GraphicText;
using testing_support::NineOClockUs;
using testing_support::SpeakerSpy;
using testing_support::TestMachine;
using testing_support::Tone;
using testing_support::TonesSince;
namespace Key = testing_support::Key;

using Keys = std::vector<BiosKey>;
using Decide = std::function<Keys()>;

constexpr uint16_t StepHz = 131;

// The play viewport's top-left corner on the screen.
constexpr int ViewLeft = 1;
constexpr int ViewTop = 13;

// Plays GRUMBLINS as its entry would, on the brown background, with a scoring level; returns
// the exit code (0 when play returned).
int Play(TestMachine& pc, uint8_t range_choice, uint8_t speed_level,
         uint8_t score_level = score::NoScoring)
{
    score::ScoreLevel = score_level;
    const int code = pc.Run([&] {
        shell::DetectDisplay();
        common::EnterGraphics(6);
        grumblins::PlayGrumblins(2, range_choice, speed_level);
    });
    score::ScoreLevel = score::NoScoring;
    return code;
}

uint8_t ViewPixel(const TestMachine& pc, int x, int y)
{
    return pc.PixelAt(x + ViewLeft, y + ViewTop);
}

const grumblins::Layout& Scene = Round.layout;

bool Hercules()
{
    return common::GraphDriver == common::HercDriver;
}

int JugColumn()
{
    return Round.jug_x / Scene.column_width - 1;
}

// The column of the number to shoot next; of a live invader with a larger number; of a hit one.
int RightColumn()
{
    for (int i = 1; i <= 5; ++i)
        if (Round.column_values[i - 1] == Round.targets[Round.target_index - 1]) return i;
    return 0;
}
int WrongColumn()
{
    for (int i = 1; i <= 5; ++i)
        if (Round.invaders[i - 1].hit == 0 && i != RightColumn()) return i;
    return 0;
}
int EmptyColumn()
{
    for (int i = 1; i <= 5; ++i)
        if (Round.invaders[i - 1].hit != 0) return i;
    return 0;
}

// Right arrows that bring the jug under column i (from the fifth it comes back at the first).
Keys MoveTo(int i)
{
    return Keys(static_cast<size_t>((i - JugColumn() + 5) % 5), Key::Right);
}

// The keys that fire at the column `pick` names when the child gets there.
Decide FireAt(int (*pick)())
{
    return [pick] {
        Keys keys = MoveTo(pick());
        keys.push_back(Key::Enter);
        return keys;
    };
}

// A look at the game while it waits for a key; no key is typed.
Decide Look(std::function<void()> look)
{
    return [look = std::move(look)] {
        look();
        return Keys{};
    };
}

// Width and height of a captured image.
std::pair<int, int> ImageSides(const platform::Image& image)
{
    const uint8_t* data = image.Data();
    return {data[0] | data[1] << 8, data[2] | data[3] << 8};
}

// True when the screen at (x, y) of the play viewport shows the sprite's pixels XOR-mixed with
// `under`, or copied when `under` is 0; only the rows above `below` are compared.
bool Shows(const TestMachine& pc, Sprite sprite, int k, int x, int y, uint8_t under = 0,
           int below = 1 << 15)
{
    const platform::Image& image = grumblins::SpriteImage(sprite, k);
    if (image.Empty()) return false;
    const auto [w, h] = ImageSides(image);
    const uint8_t* data = image.Data() + 4;
    for (int row = 0; row < h && y + row < below; ++row)
        for (int col = 0; col < w; ++col)
            if (ViewPixel(pc, x + col, y + row) != (data[row * w + col] ^ under)) return false;
    return true;
}

// An invader still in the dark top band, compared there; one that has stepped into the field
// does not count. On Hercules its box reaches a few rows below the band line, where the ground
// was drawn after the capture.
bool ShowsInvader(const TestMachine& pc, int i)
{
    const grumblins::Invader& inv = Round.invaders[i - 1];
    return inv.top < Scene.band_line - Scene.radius &&
           Shows(pc, Sprite::Invader, i, inv.left, inv.top, 0, Scene.band_line);
}

// Number k stacked in the strip: mixed with the strip's Ink2, or on a dark box after the scale.
bool ShowsStacked(const TestMachine& pc, int k, bool lit = false)
{
    return Shows(pc, Sprite::Number, k, Scene.half_column - Scene.radius,
                 (6 - k) * Scene.row - Scene.radius, lit ? 0 : common::Ink2);
}

// True when the jug stands with its centre at (x, y) on the lit field: nearly all of its box
// (on Hercules a tree of the lowest row may reach into it).
bool ShowsJugAt(const TestMachine& pc, int x, int y)
{
    const platform::Image& image = grumblins::SpriteImage(Sprite::Jug);
    const auto [w, h] = ImageSides(image);
    const uint8_t* data = image.Data() + 4;
    int same = 0;
    for (int row = 0; row < h; ++row)
        for (int col = 0; col < w; ++col)
            same += ViewPixel(pc, x - Scene.radius + col, y - Scene.radius + row) ==
                            (data[row * w + col] ^ common::Ink3)
                        ? 1
                        : 0;
    return same * 10 >= w * h * 9;
}

// The stacked numbers from the bottom, as far as they show.
int StackedCount(const TestMachine& pc)
{
    int k = 0;
    while (k < 5 && ShowsStacked(pc, k + 1)) ++k;
    return k;
}

std::vector<Tone> Ticks131(const std::vector<Tone>& tones, std::vector<size_t>* at = nullptr)
{
    std::vector<Tone> steps;
    for (size_t i = 0; i < tones.size(); ++i)
        if (tones[i].hz == StepHz) {
            steps.push_back(tones[i]);
            if (at != nullptr) at->push_back(i);
        }
    return steps;
}

// The tones after the last beep of the shot (784 Hz blips of 10 ms, shorter than any tick).
std::vector<Tone> AfterTheShot(TestMachine& pc, size_t from)
{
    const std::vector<Tone> tones = TonesSince(pc, from);
    size_t last_beep = tones.size();
    for (size_t i = 0; i < tones.size(); ++i)
        if (tones[i].hz == 784 && tones[i].ticks <= 1) last_beep = i;
    if (last_beep + 2 > tones.size()) return {};
    return {tones.begin() + static_cast<long>(last_beep) + 2, tones.end()};
}

// The title strip's texts: scoring shows "Played: n" on the left and the score on the right.
std::string StripLeft(const TestMachine& pc)
{
    return GraphicText(pc, 1, 1, common::MaxX / 3, 11, static_cast<uint8_t>(common::MaxColour));
}
std::string StripRight(const TestMachine& pc)
{
    return GraphicText(pc, 2 * common::MaxX / 3, 1, common::MaxX - 1, 11,
                       static_cast<uint8_t>(common::MaxColour));
}

// Shoots the five invaders smallest first.
void ShootAllFive(Child& child)
{
    for (int hit = 0; hit < 5; ++hit) child.Then(FireAt(RightColumn));
}

class GrumblinsDisplays : public ::testing::TestWithParam<Display> {};
INSTANTIATE_TEST_SUITE_P(Grumblins, GrumblinsDisplays,
                         ::testing::Values(Display::Cga, Display::Hercules),
                         [](const ::testing::TestParamInfo<Display>& info) {
                             return info.param == Display::Cga ? "Cga" : "Hercules";
                         });

// ---- The scene ----------------------------------------------------------------------------

struct SceneCase {
    Display display;
    std::array<int, 6> grid;  // ColumnWidth, half column, UnitSize, SpriteRadius, row, band line
    std::array<std::pair<int, int>, 5> boxes;  // tree, jug, invader, shot, number
};
constexpr std::array<SceneCase, 2> SceneCases = {{
    {Display::Cga, {45, 22, 20, 12, 33, 57}, {{{25, 25}, {25, 25}, {25, 31}, {11, 11}, {25, 19}}}},
    {Display::Hercules,
     {102, 51, 49, 32, 57, 102},
     {{{65, 65}, {65, 65}, {65, 81}, {25, 25}, {65, 47}}}},
}};

// A fresh round: five invaders in their row with the round's numbers, the strip, the ground,
// trees only in the field and the jug under one of the columns.
TEST(Grumblins, AFreshRoundStandsOnItsGrid)
{
    for (const SceneCase& sc : SceneCases) {
        std::set<int> jug_columns;
        for (uint64_t start = 0; start < 6; ++start) {
            SCOPED_TRACE(testing::Message() << "display " << int(sc.display) << " start " << start);
            TestMachine pc(sc.display, {}, NineOClockUs + start * 1700000);
            Child(pc)
                .Then(Look([&] {
                    EXPECT_EQ((std::array<int, 6>{Scene.column_width, Scene.half_column, Scene.unit,
                                                  Scene.radius, Scene.row, Scene.band_line}),
                              sc.grid);
                    const Sprite sprites[] = {Sprite::Tree, Sprite::Jug, Sprite::Invader,
                                              Sprite::Shot, Sprite::Number};
                    for (size_t s = 0; s < 5; ++s)
                        EXPECT_EQ(ImageSides(grumblins::SpriteImage(sprites[s])), sc.boxes[s])
                            << "sprite " << s;
                    std::set<uint16_t> numbers(Round.numbers.begin(), Round.numbers.end());
                    EXPECT_EQ(numbers.size(), 5u);
                    EXPECT_TRUE(std::is_sorted(Round.targets.begin(), Round.targets.end()));
                    for (int i = 1; i <= 5; ++i) {
                        EXPECT_EQ(Round.invaders[i - 1].left, (i + 1) * sc.grid[0] - sc.grid[3]);
                        EXPECT_EQ(Round.invaders[i - 1].top, sc.grid[4] - sc.grid[3]);
                        EXPECT_TRUE(ShowsInvader(pc, i)) << "invader " << i;
                    }
                    // The strip in Ink2 left of its line, the top band dark, the field lit.
                    EXPECT_EQ(ViewPixel(pc, sc.grid[1], common::MaxY / 2), common::Ink2);
                    EXPECT_EQ(ViewPixel(pc, sc.grid[0], 5), Hercules() ? 0 : common::MaxColour);
                    EXPECT_EQ(ViewPixel(pc, common::MaxX / 2, sc.grid[5] / 2 + 20), 0);
                    EXPECT_EQ(ViewPixel(pc, common::MaxX - 3, sc.grid[5] + 2), common::Ink3);
                    EXPECT_EQ(ViewPixel(pc, sc.grid[0] + 2, sc.grid[5]), common::MaxColour);
                    EXPECT_EQ(Round.jug_y, 5 * sc.grid[4]);
                    EXPECT_TRUE(ShowsJugAt(pc, Round.jug_x, Round.jug_y));
                    jug_columns.insert(JugColumn());
                    EXPECT_EQ(StackedCount(pc), 0);
                    EXPECT_EQ(pc.LiveHeapBlocks(), static_cast<int>(grumblins::SpriteCount));
                }))
                .Then(Key::Esc);
            EXPECT_EQ(Play(pc, 5, 1), 0);
            EXPECT_EQ(pc.LiveHeapBlocks(), 0);
        }
        EXPECT_GT(jug_columns.size(), 1u);
        EXPECT_TRUE(std::all_of(jug_columns.begin(), jug_columns.end(),
                                [](int i) { return i >= 1 && i <= 5; }));
    }
}

// ---- The invaders' steps ------------------------------------------------------------------

struct SpeedCase {
    uint8_t speed_level;
    uint64_t step_ticks;
};

class GrumblinsSpeeds : public ::testing::TestWithParam<SpeedCase> {};

// Once the first key is in, an invader steps down MaxY div 24 every StepLimit ticks, each
// step with a one-tick 131 Hz tick.
TEST_P(GrumblinsSpeeds, StepTheInvadersEveryStepLimitTicksWithATick)
{
    const SpeedCase sc = GetParam();
    EXPECT_EQ(grumblins::StepLimit(sc.speed_level), sc.step_ticks);
    TestMachine pc(Display::Cga);
    size_t mark = 0;
    int moved_rows = -1;
    Child(pc)
        .Then(Look([&] { mark = pc.SpeakerLog().size(); }))
        .Then('a')
        .Then("wait:40")
        .Then(Look([&] {
            moved_rows = 0;
            for (const grumblins::Invader& inv : Round.invaders) {
                EXPECT_EQ((inv.top - (Scene.row - Scene.radius)) % (common::MaxY / 24), 0);
                moved_rows += (inv.top - (Scene.row - Scene.radius)) / (common::MaxY / 24);
            }
        }))
        .Then(Key::Esc);
    EXPECT_EQ(Play(pc, 1, sc.speed_level), 0);
    const std::vector<Tone> tones = TonesSince(pc, mark);
    std::vector<size_t> at;
    const std::vector<Tone> steps = Ticks131(tones, &at);
    ASSERT_GE(steps.size(), 4u);
    // The steps that ended before the look: one sprite step each.
    EXPECT_GE(static_cast<int>(steps.size()), moved_rows);
    EXPECT_LE(static_cast<int>(steps.size()), moved_rows + 1);
    for (size_t s = 0; s + 1 < steps.size(); ++s) {
        EXPECT_EQ(steps[s].ticks, 1u) << "step " << s;
        // From one step's start to the next: its tick and the silence after it.
        EXPECT_EQ(tones[at[s]].ticks + tones[at[s] + 1].ticks, sc.step_ticks) << "step " << s;
        EXPECT_EQ(tones[at[s] + 1].hz, 0);
    }
    EXPECT_EQ(pc.LiveHeapBlocks(), 0);
}

INSTANTIATE_TEST_SUITE_P(Grumblins, GrumblinsSpeeds,
                         ::testing::Values(SpeedCase{1, 9}, SpeedCase{2, 6}, SpeedCase{3, 3},
                                           SpeedCase{4, 2}),
                         [](const ::testing::TestParamInfo<SpeedCase>& info) {
                             return "Speed" + std::to_string(info.param.speed_level);
                         });

// Until the first key nothing moves; a key after a long wait brings a step at once.
TEST(Grumblins, ARoundLeftWaitingStartsWithAnImmediateStep)
{
    TestMachine pc(Display::Cga);
    uint64_t typed_at = 0;
    uint64_t typed_at_us = 0;
    size_t silent_until = 0;
    std::vector<int16_t> tops;
    Child(pc)
        .Then("wait:60")
        .Then([&] {
            typed_at = pc.Host().ElapsedTicks();
            typed_at_us = pc.Host().Now();
            silent_until = pc.SpeakerLog().size();
            for (const grumblins::Invader& inv : Round.invaders) tops.push_back(inv.top);
            return *host::CharKey('x');
        })
        .Then(Key::Esc);
    EXPECT_EQ(Play(pc, 2, 1), 0);
    EXPECT_GE(typed_at, 60u);
    EXPECT_EQ(silent_until, 0u) << "no step before the first key";
    for (const int16_t top : tops) EXPECT_EQ(top, Scene.row - Scene.radius);
    const auto& log = pc.SpeakerLog();
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log[0].hz, StepHz);
    const uint64_t tick_us = 65536ull * 1000000 / platform::PitClockHz;
    EXPECT_GE(log[0].micros, typed_at_us);
    EXPECT_LT(log[0].micros - typed_at_us, tick_us) << "the step comes in the tick of the key";
}

// With no shot, the first invader to take 13 steps lands on the 13th: on CGA its top goes from
// 21 by 8 a step to 117 after 12, and the 13th reaches 125, past 4 rows less the radius (120).
// That step is silent, and a new round waits for a key at once.
TEST(Grumblins, AnInvaderStartingAt21LandsOnItsThirteenthStep)
{
    TestMachine pc(Display::Cga);
    std::array<int, 5> steps_of{};
    std::array<int16_t, 5> tops{};
    bool in_first_round = true;
    SpeakerSpy spy(pc, [&](uint16_t hz) {
        if (hz != StepHz || !in_first_round) return;
        for (int i = 0; i < 5; ++i)
            if (Round.invaders[i].top != tops[i]) {
                ++steps_of[i];
                tops[i] = Round.invaders[i].top;
            }
    });
    int16_t first_top = 0;
    int played = -1;
    Child(pc)
        .Then(Look([&] {
            first_top = Round.invaders[0].top;
            tops.fill(first_top);
        }))
        .Then('a')
        .Then("wait:200")
        .Then(Look([&] {
            in_first_round = false;
            played = StackedCount(pc);
            for (int i = 1; i <= 5; ++i) EXPECT_TRUE(ShowsInvader(pc, i)) << "invader " << i;
        }))
        .Then(Key::Esc);
    EXPECT_EQ(Play(pc, 3, 4), 0);
    EXPECT_EQ(first_top, 21);
    EXPECT_EQ(played, 0);
    EXPECT_EQ(*std::max_element(steps_of.begin(), steps_of.end()), 12);
    EXPECT_EQ(*std::max_element(tops.begin(), tops.end()), 117);
    EXPECT_EQ(pc.LiveHeapBlocks(), 0);
}

// ---- Shooting -----------------------------------------------------------------------------

// Shots in order stack the numbers bottom up, each hit with its high tone; the jug stays.
TEST_P(GrumblinsDisplays, ShootingInOrderStacksTheNumbersBottomUp)
{
    TestMachine pc(GetParam());
    // As the hit tone sounds the hit invader is gone and the others still stand.
    std::vector<int> shown_at_tone;
    SpeakerSpy spy(pc, [&](uint16_t hz) {
        if (hz != 1047) return;
        int shown = 0;
        for (int i = 1; i <= 5; ++i) shown += ShowsInvader(pc, i) ? 1 : 0;
        shown_at_tone.push_back(shown);
    });
    Child child(pc);
    std::vector<int> stacked;
    std::vector<std::vector<Tone>> after_shots;
    size_t mark = 0;
    for (int hit = 1; hit <= 4; ++hit) {
        child.Then(Look([&] { mark = pc.SpeakerLog().size(); }));
        child.Then(FireAt(RightColumn)).Then(Look([&, hit] {
            stacked.push_back(StackedCount(pc));
            after_shots.push_back(AfterTheShot(pc, mark));
            EXPECT_EQ(Round.hits, hit);
            EXPECT_EQ(Round.target_index, hit + 1);
            int live = 0;
            for (int i = 1; i <= 5; ++i) {
                const bool hit_one = Round.invaders[i - 1].hit != 0;
                live += hit_one ? 0 : 1;
                EXPECT_EQ(Round.column_values[i - 1] == grumblins::HitValue, hit_one);
            }
            EXPECT_EQ(live, 5 - hit);
            EXPECT_TRUE(ShowsJugAt(pc, Round.jug_x, Round.jug_y));
        }));
    }
    child.Then(Key::Esc);
    EXPECT_EQ(Play(pc, 4, 1), 0);
    EXPECT_EQ(stacked, (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(shown_at_tone, (std::vector<int>{4, 3, 2, 1}));
    for (const std::vector<Tone>& tones : after_shots) {
        ASSERT_GE(tones.size(), 2u);
        EXPECT_EQ(tones[0], (Tone{1047, 2}));
        EXPECT_EQ(tones[1].hz, 0);
    }
    EXPECT_EQ(pc.LiveHeapBlocks(), 0);
}

// A shot flies only while it beeps: the screen after it is the screen before it, but for the
// hit. A shot into an empty column crosses the band, only buzzes, and play goes on.
TEST_P(GrumblinsDisplays, AShotAtAnEmptyColumnOnlyBuzzes)
{
    TestMachine pc(GetParam());
    Child child(pc);
    size_t mark = 0;
    int empty = 0;
    std::vector<uint8_t> page;
    child.Then(FireAt(RightColumn));
    child.Then(Look([&] { empty = EmptyColumn(); })).Then(Decide([&] { return MoveTo(empty); }));
    child.Then(Look([&] {
        mark = pc.SpeakerLog().size();
        page.assign(pc.Pc().video.pixels.begin(), pc.Pc().video.pixels.end());
    }));
    child.Then(Key::Up).Then(Look([&] {
        EXPECT_EQ(Round.hits, 1);
        EXPECT_EQ(Round.wrong_shots, 0);
        EXPECT_EQ(StackedCount(pc), 1);
        const std::vector<Tone> buzz = AfterTheShot(pc, mark);
        ASSERT_GE(buzz.size(), 3u);
        EXPECT_EQ(std::vector<Tone>(buzz.begin(), buzz.begin() + 2),
                  (std::vector<Tone>{{175, 4}, {131, 4}}));
        // Nothing of the shot is left behind; at most an invader has stepped meanwhile.
        const std::vector<Tone> all = TonesSince(pc, mark);
        if (Ticks131(all).size() == 1) {
            EXPECT_TRUE(std::equal(page.begin(), page.end(), pc.Pc().video.pixels.begin()));
        }
        // The shot rose through the whole field: from below the jug to the top row.
        size_t beeps = 0;
        for (const Tone& t : all) beeps += t.hz == 784 ? 1 : 0;
        const int quarter = Scene.unit / 4;
        const int start = Round.jug_y - 2 * (Scene.radius / 3) - quarter;
        EXPECT_EQ(beeps, static_cast<size_t>((start - Scene.row) / (quarter + 1) + 1));
    }));
    child.Then(Key::Esc);
    EXPECT_EQ(Play(pc, 1, 1), 0);
}

// The shot shows only while it beeps, one step higher at each beep: between two beeps the page
// changes only in the shot's two boxes, and after the flight nothing of it is left.
TEST_P(GrumblinsDisplays, TheShotRisesAStepAtEachBeep)
{
    TestMachine pc(GetParam());
    std::vector<std::vector<uint8_t>> pages;
    bool firing = false;
    SpeakerSpy spy(pc, [&](uint16_t hz) {
        const auto& pixels = pc.Pc().video.pixels;
        if (firing && hz == 784) pages.emplace_back(pixels.begin(), pixels.end());
        if (hz == 1047) firing = false;
    });
    int16_t jug_x = 0;
    int16_t jug_y = 0;
    std::vector<uint8_t> after;
    Child(pc)
        .Then(Decide([] { return MoveTo(RightColumn()); }))
        .Then([&] {
            jug_x = Round.jug_x;
            jug_y = Round.jug_y;
            firing = true;
            return Key::Enter;
        })
        .Then(Look([&] { after.assign(pc.Pc().video.pixels.begin(), pc.Pc().video.pixels.end()); }))
        .Then(Key::Esc);
    EXPECT_EQ(Play(pc, 1, 1), 0);
    const int q = Scene.unit / 4;
    const int start = jug_y - 2 * (Scene.radius / 3) - q;
    const int width = pc.Pc().video.width;
    // Screen coordinates of the shot's box at beep k (1, 2 ...).
    auto in_box = [&](int k, int x, int y) {
        const int left = jug_x - q + ViewLeft;
        const int top = start - k * (q + 1) + ViewTop;
        return x >= left && x <= left + 2 * q && y >= top && y <= top + 2 * q;
    };
    ASSERT_GE(pages.size(), 3u);
    for (size_t k = 1; k < pages.size(); ++k) {
        int changed = 0;
        int outside = 0;
        for (size_t p = 0; p < pages[k].size(); ++p) {
            if (pages[k][p] == pages[k - 1][p]) continue;
            const int x = static_cast<int>(p) % width;
            const int y = static_cast<int>(p) / width;
            ++changed;
            outside +=
                in_box(static_cast<int>(k), x, y) || in_box(static_cast<int>(k + 1), x, y) ? 0 : 1;
        }
        EXPECT_GT(changed, 0) << "beep " << k + 1;
        EXPECT_EQ(outside, 0) << "beep " << k + 1;
    }
    // After the flight the page differs from the first beep's only where the shot was then, and
    // where the hit took the invader away and stacked its number.
    int residue = 0;
    for (size_t p = 0; p < after.size(); ++p) {
        const int x = static_cast<int>(p) % width;
        const int y = static_cast<int>(p) / width;
        const bool in_strip = x <= Scene.column_width;
        const bool in_band = y <= Scene.band_line + 2 * Scene.radius + ViewTop;
        if (after[p] != pages[0][p] && !in_box(1, x, y) && !in_strip && !in_band) ++residue;
    }
    EXPECT_EQ(residue, 0);
}

// A live invader whose number is not the smallest left: a buzz, and the round is lost at once,
// without a point: the next round's header counts it played, not won.
TEST(Grumblins, AShotAtALargerNumberBuzzesAndLosesTheRound)
{
    TestMachine pc(Display::Cga);
    Child child(pc);
    size_t mark = 0;
    std::string left;
    std::string right;
    child.Then(FireAt(RightColumn)).Then(Look([&] {
        mark = pc.SpeakerLog().size();
        EXPECT_EQ(StripLeft(pc), "Played: 0");
    }));
    child.Then(FireAt(WrongColumn)).Then(Look([&] {
        left = StripLeft(pc);
        right = StripRight(pc);
        EXPECT_EQ(Round.hits, 0);
        EXPECT_EQ(StackedCount(pc), 0);
        for (int i = 1; i <= 5; ++i) EXPECT_TRUE(ShowsInvader(pc, i));
    }));
    child.Then(Key::Esc);
    EXPECT_EQ(Play(pc, 5, 1, 5), 0);
    EXPECT_EQ(left, "Played: 1");
    EXPECT_EQ(right, "Score: 0[5]");
    const std::vector<Tone> tones = AfterTheShot(pc, mark);
    ASSERT_GE(tones.size(), 2u);
    EXPECT_EQ(std::vector<Tone>(tones.begin(), tones.begin() + 2),
              (std::vector<Tone>{{175, 4}, {131, 4}}));
    EXPECT_EQ(pc.LiveHeapBlocks(), 0);
}

// Space and Right arrow step the jug right, Left arrow left, both wrapping round; Enter and Up
// fire; H, K and M are read as Up, Left and Right; other keys do nothing.
TEST(Grumblins, TheJugMovesAndFiresOnItsKeysAndTheirLetters)
{
    struct Step {
        const char* key;
        int move;    // columns right
        bool fires;  // a shot flies and hits the invader over the jug
    };
    const Step steps[] = {{"space", 1, false}, {"right", 1, false}, {"M", 1, false},
                          {"left", -1, false}, {"K", -1, false},    {"a", 0, false},
                          {"f1", 0, false},    {"h", 0, false},     {"enter", 0, true},
                          {"up", 0, true},     {"H", 0, true}};
    for (const Step& s : steps) {
        SCOPED_TRACE(s.key);
        TestMachine pc(Display::Cga);
        int before = 0;
        int after = 0;
        size_t mark = 0;
        int beeps = 0;
        int hits = 0;
        Child child(pc);
        child.Then('x');
        if (s.fires) child.Then(Decide([] { return MoveTo(RightColumn()); }));
        // Five moves each way visit every column and wrap at both ends.
        for (int n = 0; n < (s.move != 0 ? 5 : 1); ++n)
            child
                .Then(Look([&] {
                    before = JugColumn();
                    mark = pc.SpeakerLog().size();
                }))
                .Then(s.key)
                .Then(Look([&] {
                    after = JugColumn();
                    EXPECT_EQ(after, (before - 1 + s.move + 5) % 5 + 1);
                    EXPECT_TRUE(ShowsJugAt(pc, Round.jug_x, Round.jug_y));
                    beeps = 0;
                    for (const Tone& t : TonesSince(pc, mark)) beeps += t.hz == 784 ? 1 : 0;
                    hits = Round.hits;
                }));
        child.Then(Key::Esc);
        EXPECT_EQ(Play(pc, 1, 1), 0);
        EXPECT_EQ(beeps > 0, s.fires);
        EXPECT_EQ(hits, s.fires ? 1 : 0);
    }
}

// The first key starts the invaders and also acts: Space moves the jug, Enter fires, Esc leaves.
TEST(Grumblins, TheFirstKeyOfARoundAlsoActs)
{
    {
        TestMachine pc(Display::Cga);
        int before = 0;
        int after = 0;
        Child(pc)
            .Then(Look([&] { before = JugColumn(); }))
            .Then(Key::Space)
            .Then(Look([&] { after = JugColumn(); }))
            .Then(Key::Esc);
        EXPECT_EQ(Play(pc, 1, 1), 0);
        EXPECT_EQ(after, before % 5 + 1);
    }
    {
        TestMachine pc(Display::Cga);
        Child(pc).Then(Key::Enter).Then(Key::Esc);
        EXPECT_EQ(Play(pc, 1, 1), 0);
        EXPECT_EQ(pc.SpeakerLog().front().hz, 784) << "the shot before any step";
    }
    {
        TestMachine pc(Display::Cga);
        Child(pc).Then(Key::Esc);
        EXPECT_EQ(Play(pc, 1, 1), 0);
        EXPECT_TRUE(pc.SpeakerLog().empty());
        EXPECT_EQ(pc.LiveHeapBlocks(), 0);
    }
}

// ---- The won round ------------------------------------------------------------------------

// The scale and the flight, as the tables give them with t = 3.
std::vector<Tone> WinTones()
{
    std::vector<Tone> tones = {{1047, 2}, {0, 4}};
    for (const uint16_t hz : {523, 587, 659, 698, 784}) {
        tones.push_back({hz, 10});
        tones.push_back({0, 0});
    }
    tones.back().ticks = 4;
    const std::vector<Tone> steps_1_to_11 = {
        {330, 6}, {392, 6}, {0, 0},   {392, 12}, {349, 6}, {440, 6}, {0, 0},   {440, 12},
        {494, 3}, {0, 0},   {494, 3}, {0, 0},    {494, 6}, {0, 0},   {440, 6}, {494, 6}};
    tones.insert(tones.end(), steps_1_to_11.begin(), steps_1_to_11.end());
    for (const Tone t : std::vector<Tone>{{523, 6}, {587, 6}, {659, 12}}) tones.push_back(t);
    tones.insert(tones.end(), steps_1_to_11.begin(), steps_1_to_11.end());
    for (const Tone t : std::vector<Tone>{{587, 6}, {523, 6}, {0, 0}, {523, 12}})
        tones.push_back(t);
    return tones;
}

// The key after the celebration: Esc leaves without counting the round, Space plays on.
class GrumblinsAfterTheWin : public ::testing::TestWithParam<bool> {};
INSTANTIATE_TEST_SUITE_P(EscOrSpace, GrumblinsAfterTheWin, ::testing::Bool());

TEST_P(GrumblinsAfterTheWin, TheFifthHitRunsTheScaleAndTheFlightThenWaitsForAKey)
{
    const bool esc = GetParam();
    TestMachine pc(Display::Cga);
    Child child(pc);
    size_t mark = 0;
    uint64_t waited_at_us = 0;
    for (int hit = 1; hit < 5; ++hit) child.Then(FireAt(RightColumn));
    child.Then(Look([&] { mark = pc.SpeakerLog().size(); })).Then(FireAt(RightColumn));
    child.Then(Look([&] {
        EXPECT_EQ(Round.hits, 5);
        for (int k = 1; k <= 5; ++k) EXPECT_TRUE(ShowsStacked(pc, k, true)) << "number " << k;
        // The band is dark again, the jug flew off, and the sprites wait to be released.
        for (int x = Scene.column_width + 1; x < common::MaxX - 2; x += 5)
            ASSERT_EQ(ViewPixel(pc, x, Scene.band_line / 2), 0) << "x " << x;
        for (int i = 1; i <= 5; ++i)
            EXPECT_FALSE(ShowsJugAt(pc, grumblins::ColumnX(i), 5 * Scene.row)) << "column " << i;
        EXPECT_EQ(pc.LiveHeapBlocks(), static_cast<int>(grumblins::SpriteCount));
        waited_at_us = pc.Host().Now();
    }));
    std::string left;
    std::string right;
    if (esc) {
        child.Then(Key::Esc);
    } else {
        child.Then(Key::Space).Then(Look([&] {
            left = StripLeft(pc);
            right = StripRight(pc);
            EXPECT_EQ(Round.hits, 0);
            EXPECT_EQ(StackedCount(pc), 0);
        }));
        child.Then(Key::Esc);
    }
    EXPECT_EQ(Play(pc, 2, 1, 10), 0);
    EXPECT_EQ(pc.LiveHeapBlocks(), 0);
    std::vector<Tone> tones = AfterTheShot(pc, mark);
    if (esc) {
        EXPECT_EQ(pc.Host().Now(), waited_at_us);
        ASSERT_FALSE(tones.empty());
        EXPECT_EQ(tones.back().hz, 0);
        tones.pop_back();
        EXPECT_EQ(tones, WinTones());
    } else {
        EXPECT_EQ(left, "Played: 1");
        EXPECT_EQ(right, "Score: 1[10]");
        ASSERT_GT(tones.size(), WinTones().size());
        EXPECT_EQ(std::vector<Tone>(tones.begin(), tones.begin() + WinTones().size()), WinTones());
    }
}

// During the flight the top band is lit and the jug crosses it, dark on the lit band.
TEST(Grumblins, TheCelebrationLightsTheBandWhileTheJugFlies)
{
    TestMachine pc(Display::Cga);
    bool flying = false;
    int looks = 0;
    int band_lit = 0;
    int jug_seen = 0;
    SpeakerSpy spy(pc, [&](uint16_t hz) {
        // The flight's first note; the scale before it has no 330.
        if (Round.hits == 5 && hz == 330) flying = true;
        if (!flying || hz == 0) return;
        ++looks;
        const int band_y = 2 * (Scene.band_line / 3);
        band_lit += ViewPixel(pc, common::MaxX / 2, band_y) == 3 ? 1 : 0;
        int dark = 0;
        for (int y = 2; y < Scene.band_line - 1; ++y)
            for (int x = Scene.column_width + 2; x < common::MaxX - 3; ++x)
                dark += ViewPixel(pc, x, y) == 0 ? 1 : 0;
        jug_seen += dark > 50 ? 1 : 0;
    });
    Child child(pc);
    ShootAllFive(child);
    child.Then(Look([&] { flying = false; })).Then(Key::Esc);
    EXPECT_EQ(Play(pc, 1, 1), 0);
    // Every new note of both passes, 14 each; the jug shows from the first note's step on, and
    // is gone at the second pass's first note, until its step shows it again.
    EXPECT_EQ(looks, 28);
    EXPECT_EQ(band_lit, looks);
    EXPECT_EQ(jug_seen, 26);
}

// ---- Scoring ------------------------------------------------------------------------------

// Five rounds with scoring on: the record follows the fifth, the tune only on full marks.
class GrumblinsFiveRounds : public ::testing::TestWithParam<bool> {};
INSTANTIATE_TEST_SUITE_P(FullMarksOrNot, GrumblinsFiveRounds, ::testing::Bool());

TEST_P(GrumblinsFiveRounds, EndWithTheScoreRecord)
{
    const bool full_marks = GetParam();
    TestMachine pc(Display::Cga);
    Child child(pc);
    std::vector<std::string> headers;
    size_t before_record = 0;
    for (int round = 0; round < 5; ++round) {
        child.Then(Look([&] { headers.push_back(StripLeft(pc) + " / " + StripRight(pc)); }));
        if (round == 2 && !full_marks) {
            child.Then(FireAt(WrongColumn));
            continue;
        }
        ShootAllFive(child);
        if (round == 4) child.Then(Look([&] { before_record = pc.SpeakerLog().size(); }));
        child.Then(Key::Space);
    }
    std::string footer;
    std::string score_line;
    size_t mark = 0;
    child.Then(Look([&] {
        mark = pc.SpeakerLog().size();
        footer = GraphicText(pc, 1, common::MaxY - 11, common::MaxX - 1, common::MaxY - 1, 3);
        const int y = 13 + 4 * (common::MaxY / 6);
        score_line = GraphicText(pc, 1, y - 8, common::MaxX - 1, y + 7, 3);
    }));
    child.Then('c');
    EXPECT_EQ(Play(pc, 1, 1, 5), 0);
    EXPECT_TRUE(pc.Host().ScriptDone());
    const int lost_at = full_marks ? 5 : 2;
    ASSERT_EQ(headers.size(), 5u);
    for (int r = 0; r < 5; ++r)
        EXPECT_EQ(headers[r], "Played: " + std::to_string(r) +
                                  " / Score: " + std::to_string(r > lost_at ? r - 1 : r) + "[5]");
    EXPECT_EQ(footer, "Press C to Continue...");
    EXPECT_EQ(score_line, full_marks ? "Score:  5 out of 5" : "Score:  4 out of 5");
    // The tune plays between the last round's key and the record's wait, or nothing does.
    EXPECT_EQ(pc.Pc().video.cga_background, 0);
    const std::vector<Tone> tune = TonesSince(pc, before_record);
    if (full_marks) {
        ASSERT_EQ(mark - before_record, 83u);
        EXPECT_EQ(tune[0], (Tone{392, 6}));
        EXPECT_EQ(tune[1], (Tone{330, 6}));
        EXPECT_EQ(tune[81], (Tone{523, 12}));
    } else {
        EXPECT_EQ(mark, before_record);
    }
    EXPECT_EQ(pc.LiveHeapBlocks(), 0);
}

// ---- Endings ------------------------------------------------------------------------------

using Ending = testing_support::Ending<std::function<void(Child&)>>;

class GrumblinsEndings : public ::testing::TestWithParam<Ending> {};

// Every way out of a round frees its thirteen images and leaves the speaker silent.
TEST_P(GrumblinsEndings, ReleaseEveryImage)
{
    const Ending& e = GetParam();
    EndingRun run(e.max_ticks);
    TestMachine& pc = run.pc;
    Child& child = run.child;
    e.play(child);
    EXPECT_EQ(Play(pc, 4, 2), e.exit_code);
    EXPECT_EQ(run.live_in_round, static_cast<int>(grumblins::SpriteCount));
    EXPECT_EQ(pc.LiveHeapBlocks(), 0);
    if (e.exit_code == 0) {
        EXPECT_EQ(platform::Pc().speaker.hz, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Grumblins, GrumblinsEndings,
    ::testing::Values(
        Ending{"EscInTheLoop", [](Child& c) { c.Then("space esc"); }, 0, 0},
        // The invaders land; the next round waits for a key, and the script has ended.
        Ending{"LostAndWaiting", [](Child& c) { c.Then("a wait:500"); }, 0, 3},
        Ending{"LostByAShotThenEsc", [](Child& c) { c.Then(FireAt(WrongColumn)).Then(Key::Esc); },
               0, 0},
        Ending{"StoppedWhileSteppingDown", [](Child& c) { c.Then("right wait:100"); }, 60, 4},
        Ending{"StoppedInTheCelebration", [](Child& c) { ShootAllFive(c); }, 150, 4},
        Ending{"EscAfterTheWin",
               [](Child& c) {
                   ShootAllFive(c);
                   c.Then(Key::Esc);
               },
               0, 0}),
    [](const ::testing::TestParamInfo<Ending>& info) { return info.param.name; });

// ---- The numbers --------------------------------------------------------------------------

using testing_support::RangeCase;

class GrumblinsRanges : public ::testing::TestWithParam<RangeCase> {};

TEST_P(GrumblinsRanges, GiveFiveDistinctNumbersOfTheRange)
{
    const RangeCase r = GetParam();
    TestMachine pc(Display::Cga);
    platform::Randomize();
    testing_support::ExpectFiveDistinctCoveringTheRange(r, 400, [&r] {
        grumblins::ChooseFiveNumbers(r.range_choice);
        return Round.numbers;
    });
}

INSTANTIATE_TEST_SUITE_P(Grumblins, GrumblinsRanges,
                         ::testing::Values(RangeCase{1, 1, 5}, RangeCase{2, 0, 4},
                                           RangeCase{3, 5, 9}, RangeCase{4, 0, 9},
                                           RangeCase{5, 0, 99}));

}  // namespace
