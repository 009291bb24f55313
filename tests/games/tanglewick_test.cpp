// SPDX-License-Identifier: GPL-3.0-or-later
// TANGLEWICK played as a child plays it: aiming from the round's values, listening, looking.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "common/display.h"
#include "games/tanglewick/play.h"
#include "games/tanglewick/scene.h"
#include "host/bios_keys.h"
#include "host/screen_image.h"
#include "platform/keyboard.h"
#include "shell/startup.h"
#include "support/game_cases.h"
#include "support/play_watch.h"
#include "support/round_ending.h"
#include "support/test_machine.h"

namespace {

using platform::BiosKey;
using platform::Display;
using tanglewick::Round;
using tanglewick::Sprite;
using testing_support::Child;
using testing_support::Decide;
using testing_support::EndingRun;
using testing_support::HostSpy;
using testing_support::ImageHeight;
using testing_support::ImagePixel;
using testing_support::ImageShownAt;
using testing_support::ImageWidth;
using testing_support::Keys;
using testing_support::Look;
using testing_support::MarkTones;
using testing_support::NineOClockUs;
using testing_support::PlayViewLeft;
using testing_support::PlayViewTop;
using testing_support::TestMachine;
using testing_support::Tone;
using testing_support::TonesAfterBlips;
using testing_support::ViewPixel;
namespace Key = testing_support::Key;

// Plays TANGLEWICK on the test machine as its entry would, on the blue background; returns the
// exit code (0 when play returned).
int Play(TestMachine& pc, uint8_t play_type, uint8_t range_choice)
{
    return pc.Run([&] {
        shell::DetectDisplay();
        common::EnterGraphics(1);
        tanglewick::PlayTanglewick(play_type, range_choice);
    });
}

// The scene's places and sizes for the display in use.
const tanglewick::Layout& Scene = Round.layout;

bool Hercules()
{
    return common::GraphDriver == common::HercDriver;
}
// The colours of the scene's parts as the screen holds them.
uint8_t StripColour()
{
    return Hercules() ? 1 : 2;
}
uint8_t GroundColour()
{
    return Hercules() ? 0 : 1;
}
uint8_t SparkColour()
{
    return Hercules() ? 1 : 3;
}

int CentreX(int k)
{
    return (k + 1) * Scene.c;
}
int DartColumn()
{
    return Round.dart_x / Scene.c - 1;
}
int ColumnWith(uint16_t value)
{
    for (int k = 1; k <= 5; ++k)
        if (Round.target_value[k - 1] == value) return k;
    return 0;
}
uint16_t Wanted()
{
    return Round.ordered_value[Round.next_index - 1];
}
int RightColumn()
{
    return ColumnWith(Wanted());
}
int SolvedColumn()
{
    return ColumnWith(tanglewick::SolvedValue);
}
int WrongColumn()
{
    for (int k = 1; k <= 5; ++k) {
        const uint16_t v = Round.target_value[k - 1];
        if (v != Wanted() && v != tanglewick::SolvedValue) return k;
    }
    return 0;
}

// Spaces that bring the dart under column k (it steps right, and from the fifth to the first).
Keys MoveTo(int k)
{
    return Keys(static_cast<size_t>((k - DartColumn() + 5) % 5), Key::Space);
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

// True when the play viewport at (x, y) shows the sprite's pixels, put with XOR over a background
// of colour `under`.
bool Shows(const TestMachine& pc, Sprite sprite, int k, int x, int y, uint8_t under = 0)
{
    return ImageShownAt(pc, tanglewick::SpriteImage(sprite, k), x, y, under);
}
// The top of the chance markers, which the lowest rows of the Hercules targets' boxes reach.
int MarkerTop()
{
    return (common::MaxY / 10) * 4 - (common::MaxY / 20) / 2;
}
// Target k stands in its column: its sprite's pixels above the markers.
bool ShowsTarget(const TestMachine& pc, int k)
{
    const platform::Image& image = tanglewick::SpriteImage(Sprite::Target, k);
    const int x = CentreX(k) - Scene.s;
    const int y = Scene.r - Scene.s;
    for (int row = 0; row < ImageHeight(image) && y + row < MarkerTop(); ++row)
        for (int col = 0; col < ImageWidth(image); ++col)
            if (ViewPixel(pc, x + col, y + row) != ImagePixel(image, col, row)) return false;
    return true;
}
bool ShowsDart(const TestMachine& pc)
{
    return Shows(pc, Sprite::Dart, 1, Round.dart_x - Scene.s, Round.dart_y - Scene.s,
                 GroundColour());
}
int StackLeft()
{
    return common::MaxX / 14 - Scene.item;
}
int StackTop(int m)
{
    return (6 - m) * Scene.r - Scene.item;
}
// Item m lies on the strip where the m-th solved item goes.
bool StackShows(const TestMachine& pc, int m)
{
    return Shows(pc, Sprite::Item, m, StackLeft(), StackTop(m), StripColour());
}

// A figure hangs in column k where the target was, among the sparks of its sparkle: each pixel
// of its box is the figure's, or the figure's over one of the fifty sparks.
bool FigureHangsIn(const TestMachine& pc, int k)
{
    const platform::Image& figure = tanglewick::SpriteImage(Sprite::Figure);
    const int x = CentreX(k) - Scene.item;
    const int y = Scene.r - Scene.item;
    int sparked = 0;
    for (int row = 0; row < ImageHeight(figure); ++row)
        for (int col = 0; col < ImageWidth(figure); ++col) {
            const uint8_t p = ImagePixel(figure, col, row);
            const uint8_t seen = ViewPixel(pc, x + col, y + row);
            if (seen == p) continue;
            if (seen != (p ^ SparkColour())) return false;
            ++sparked;
        }
    return sparked <= 50;
}

// The hill's measures, as the markers stand on them.
struct HillPlace {
    int l, w, u, t, h;
};
HillPlace Hill()
{
    const int w = common::MaxX - Scene.c;
    return {Scene.c, w, w >> 4, (common::MaxY / 10) * 4, common::MaxY / 20};
}
// The point inside chance marker n where its fill starts.
bool MarkerShown(const TestMachine& pc, int n)
{
    const HillPlace m = Hill();
    const int g = n == 1 ? 3 : 9;
    const uint8_t lit = Hercules() ? 1 : 3;
    return ViewPixel(pc, m.l + m.u * g + (m.w >> 5), m.t + (m.h >> 1)) == lit &&
           ViewPixel(pc, m.l + m.u * g + (m.w >> 5), m.t) == lit;
}

// Lit pixels of the text row where "Ouch!" is written under column k.
int OuchPixels(const TestMachine& pc, int k)
{
    int lit = 0;
    const int top = Scene.r + Scene.s + 1;
    for (int y = top; y < top + 8; ++y)
        for (int x = CentreX(k) - 20; x <= CentreX(k) + 20; ++x)
            lit += ViewPixel(pc, x, y) == common::MaxColour ? 1 : 0;
    return lit;
}

// ---- The scene -------------------------------------------------------------

struct Box {
    Sprite sprite;
    int w;
    int h;
};
struct SceneCase {
    Display display;
    std::array<int, 5> grid;  // C, R, S, r, the dart's step
    std::array<Box, 4> boxes;
};
constexpr std::array<SceneCase, 2> SceneCases = {{
    {Display::Cga,
     {45, 33, 20, 12, 6},
     {{{Sprite::Figure, 25, 31},
       {Sprite::Target, 41, 51},
       {Sprite::Dart, 41, 41},
       {Sprite::Item, 25, 19}}}},
    {Display::Hercules,
     {102, 57, 49, 32, 13},
     {{{Sprite::Figure, 65, 81},
       {Sprite::Target, 99, 122},
       {Sprite::Dart, 97, 97},
       {Sprite::Item, 65, 47}}}},
}};

// The grid, the sprites' boxes, the strip, the hill with its ground and markers, and the
// targets: a disc with a hatched box under it, or for Shapes the polygon alone.
TEST(Tanglewick, TheSceneStandsOnItsGridOnBothDisplays)
{
    for (const SceneCase& sc : SceneCases)
        for (const uint8_t play_type : {1, 2}) {
            SCOPED_TRACE(testing::Message()
                         << "display " << int(sc.display) << " play " << int(play_type));
            TestMachine pc(sc.display);
            Child child(pc);
            child
                .Then(Look([&] {
                    const std::array<int, 5> grid = {Scene.c, Scene.r, Scene.s, Scene.item,
                                                     Scene.step};
                    EXPECT_EQ(grid, sc.grid);
                    for (const Box& box : sc.boxes) {
                        const platform::Image& image = tanglewick::SpriteImage(box.sprite);
                        EXPECT_EQ(ImageWidth(image), box.w) << int(box.sprite);
                        EXPECT_EQ(ImageHeight(image), box.h) << int(box.sprite);
                    }
                    EXPECT_EQ(pc.LiveHeapBlocks(), static_cast<int>(tanglewick::SpriteCount));

                    const int max_x = common::MaxX;
                    const int max_y = common::MaxY;
                    const uint8_t lit = Hercules() ? 1 : 3;
                    EXPECT_EQ(ViewPixel(pc, max_x / 14, max_y / 2), StripColour());
                    EXPECT_EQ(ViewPixel(pc, 0, 5), StripColour());
                    EXPECT_EQ(ViewPixel(pc, Scene.c, 5), lit);
                    EXPECT_EQ(ViewPixel(pc, Scene.c + 1, 5), 0);
                    // Below the hill the ground is filled on CGA only.
                    EXPECT_EQ(ViewPixel(pc, max_x / 2, (max_y / 10) * 8), GroundColour());
                    const HillPlace m = Hill();
                    EXPECT_EQ(ViewPixel(pc, m.l + (m.w / 12) * 5, m.t + m.h), lit) << "a peak";
                    EXPECT_EQ(ViewPixel(pc, m.l + (m.w / 12) * 5, m.t + m.h - 3), 0);
                    for (const int n : {1, 2}) {
                        EXPECT_TRUE(MarkerShown(pc, n)) << "marker " << n;
                        const int base_x = m.l + m.u * (n == 1 ? 3 : 9) + 2;
                        // The flat stretch under the marker, and the marker's base on it: dark
                        // on Hercules, so that the marker stands apart from the line.
                        EXPECT_EQ(ViewPixel(pc, base_x, m.t + m.h + 1), lit);
                        EXPECT_EQ(ViewPixel(pc, base_x, m.t + m.h), Hercules() ? 0 : 3);
                    }

                    // The disc's lowest rows; below them only a target's box has pixels.
                    const int vr = Scene.s * common::Xasp / common::Yasp;
                    for (int k = 1; k <= 5; ++k) {
                        const platform::Image& target = tanglewick::SpriteImage(Sprite::Target, k);
                        std::set<uint8_t> below;
                        for (int row = Scene.s + vr + 2; row < ImageHeight(target); ++row)
                            for (int col = 0; col < ImageWidth(target); ++col)
                                below.insert(ImagePixel(target, col, row));
                        if (play_type == 1) {
                            EXPECT_EQ(below, std::set<uint8_t>{0}) << "column " << k;
                        } else {
                            // The hatch, lit over the empty background, in the box's outline.
                            const std::set<uint8_t> hatch =
                                Hercules() ? std::set<uint8_t>{0, 1} : std::set<uint8_t>{0, 2, 3};
                            EXPECT_EQ(below, hatch) << "column " << k;
                            EXPECT_EQ(ViewPixel(pc, CentreX(k) - Scene.s + 3, Scene.r),
                                      Hercules() ? 1 : 2)
                                << "column " << k;
                        }
                        EXPECT_TRUE(ShowsTarget(pc, k)) << "column " << k;
                    }
                    EXPECT_TRUE(ShowsDart(pc));

                    // Marker 3, which the third miss asks for, draws nothing; a row of figures
                    // put twice leaves the screen as it was.
                    const std::vector<uint8_t> page(pc.Pc().video.pixels.begin(),
                                                    pc.Pc().video.pixels.end());
                    const auto unchanged = [&] {
                        return std::equal(page.begin(), page.end(), pc.Pc().video.pixels.begin());
                    };
                    tanglewick::DrawChanceMarker(3, false);
                    EXPECT_TRUE(unchanged());
                    tanglewick::DrawFigureRow(40);
                    EXPECT_FALSE(unchanged());
                    tanglewick::DrawFigureRow(40);
                    EXPECT_TRUE(unchanged());
                }))
                .Then(Key::Esc);
            EXPECT_EQ(Play(pc, play_type, play_type == 1 ? 6 : 1), 0);
            EXPECT_EQ(pc.LiveHeapBlocks(), 0);
        }
}

// The pip places of a face with spacing S div 3 around target k's centre.
int PipsShown(const TestMachine& pc, int k)
{
    const int spacing = Scene.s / 3;
    const uint8_t pip = Hercules() ? 0 : 1;
    int pips = 0;
    for (int row = -1; row <= 1; ++row)
        for (int col = -1; col <= 1; ++col)
            pips += ViewPixel(pc, CentreX(k) + col * spacing, Scene.r + row * spacing) == pip;
    return pips;
}

// Each target shows as many pips as its value; 0 shows none and is the first to hit.
TEST(Tanglewick, DominoesShowTheirValueInPipsAndZeroIsTheFirstToHit)
{
    for (const Display display : {Display::Cga, Display::Hercules}) {
        SCOPED_TRACE(testing::Message() << "display " << int(display));
        TestMachine pc(display);
        Child child(pc);
        int zero = 0;
        child.Then(Look([&] {
            for (int k = 1; k <= 5; ++k)
                EXPECT_EQ(PipsShown(pc, k), Round.target_value[k - 1]) << "column " << k;
            zero = ColumnWith(0);
            ASSERT_NE(zero, 0) << "range B always has 0";
            EXPECT_EQ(Wanted(), 0);
            const platform::Image& empty_face = tanglewick::SpriteImage(Sprite::Item, 1);
            for (int row = 0; row < ImageHeight(empty_face); ++row)
                for (int col = 0; col < ImageWidth(empty_face); ++col)
                    ASSERT_EQ(ImagePixel(empty_face, col, row), 0);
        }));
        child.Then(FireAt(RightColumn)).Then(Look([&] {
            EXPECT_EQ(Round.hits, 1);
            EXPECT_EQ(Round.target_value[zero - 1], tanglewick::SolvedValue);
            EXPECT_TRUE(FigureHangsIn(pc, zero));
            // The empty face joins the stack: the strip shows through it.
            for (int y = StackTop(1); y < StackTop(1) + 2 * (Scene.s / 2 - 1) + 1; ++y)
                for (int x = StackLeft(); x <= StackLeft() + 2 * Scene.item; ++x)
                    ASSERT_EQ(ViewPixel(pc, x, y), StripColour()) << x << "," << y;
        }));
        child.Then(Key::Esc);
        EXPECT_EQ(Play(pc, 2, 2), 0);
    }
}

// ---- Shooting --------------------------------------------------------------

using PlayCase = testing_support::GameCase;

class InOrder : public ::testing::TestWithParam<PlayCase> {};

// Each right target vanishes in sparks with a high tone, a figure hangs where it was and its
// item joins the stack, the first at the bottom; the others stay; the dart rests in its column.
TEST_P(InOrder, HittingTheTargetsInOrderStacksTheirItemsAndHangsAFigureInEach)
{
    const PlayCase c = GetParam();
    TestMachine pc(c.display);
    Child child(pc);
    std::vector<int> solved;
    std::vector<uint16_t> values;
    for (int hit = 1; hit <= 5; ++hit) {
        auto mark = std::make_shared<size_t>(0);
        child.Then(Look([&pc, &solved, &values, mark] {
            *mark = pc.SpeakerLog().size();
            solved.push_back(RightColumn());
            values.push_back(Round.target_value[RightColumn() - 1]);
        }));
        child.Then(FireAt(RightColumn));
        if (hit == 5) break;
        child.Then(Look([&pc, &solved, hit, mark] {
            EXPECT_EQ(Round.hits, hit);
            EXPECT_EQ(Round.next_index, hit + 1);
            EXPECT_EQ(Round.misses, 0);
            EXPECT_EQ(DartColumn(), solved.back());
            EXPECT_TRUE(ShowsDart(pc));
            for (int m = 1; m <= 5; ++m) EXPECT_EQ(StackShows(pc, m), m <= hit) << "item " << m;
            for (int k = 1; k <= 5; ++k) {
                const bool is_solved = std::count(solved.begin(), solved.end(), k) > 0;
                EXPECT_EQ(ShowsTarget(pc, k), !is_solved) << "column " << k;
                EXPECT_EQ(FigureHangsIn(pc, k), is_solved) << "column " << k;
            }
            // The sparks of the last one, around its figure.
            int sparks = 0;
            const int k = solved.back();
            for (int dy = -Scene.s; dy < Scene.s; ++dy)
                for (int dx = -Scene.s; dx < Scene.s; ++dx)
                    if (dy < -Scene.item || dx < -Scene.item || dx > Scene.item)
                        sparks += ViewPixel(pc, CentreX(k) + dx, Scene.r + dy) == SparkColour();
            EXPECT_GT(sparks, 5);
            const std::vector<Tone> tone = {{1047, 2}, {0, 0}};
            EXPECT_EQ(TonesAfterBlips(pc, *mark), tone);
        }));
    }
    child.Then(Look([&] { EXPECT_EQ(Round.hits, 5); })).Then(Key::Esc);
    EXPECT_EQ(Play(pc, c.play_type, c.range_choice), 0);
    EXPECT_EQ(pc.LiveHeapBlocks(), 0);
    // Every column once, their values from the smallest up.
    EXPECT_EQ(std::set<int>(solved.begin(), solved.end()).size(), 5u);
    EXPECT_TRUE(std::is_sorted(values.begin(), values.end()));
    EXPECT_EQ(std::set<uint16_t>(values.begin(), values.end()).size(), 5u);
}

INSTANTIATE_TEST_SUITE_P(Tanglewick, InOrder,
                         ::testing::Values(PlayCase{Display::Cga, 3, 5},
                                           PlayCase{Display::Cga, 1, 6},
                                           PlayCase{Display::Hercules, 2, 4},
                                           PlayCase{Display::Hercules, 1, 6}));

// The stack's items are the values in ascending order, bottom up: the digits of the m-th item
// are those on the target of the m-th smallest value.
TEST(Tanglewick, TheStackShowsTheTargetsNumbersBottomUp)
{
    TestMachine pc(Display::Cga);
    Child child(pc);
    child
        .Then(Look([&] {
            for (int m = 1; m <= 5; ++m) {
                const platform::Image& item = tanglewick::SpriteImage(Sprite::Item, m);
                const int k = ColumnWith(Round.ordered_value[m - 1]);
                int digit_pixels = 0;
                for (int row = 0; row < ImageHeight(item); ++row)
                    for (int col = 0; col < ImageWidth(item); ++col) {
                        const bool on_item = ImagePixel(item, col, row) == 3;
                        const bool on_target = ViewPixel(pc, CentreX(k) - Scene.item + col,
                                                         Scene.r - (Scene.s / 2 - 1) + row) == 3;
                        EXPECT_EQ(on_item, on_target) << "item " << m;
                        digit_pixels += on_item;
                    }
                EXPECT_GT(digit_pixels, 10) << "item " << m;
            }
            EXPECT_TRUE(std::is_sorted(Round.ordered_value.begin(), Round.ordered_value.end()));
        }))
        .Then(Key::Esc);
    EXPECT_EQ(Play(pc, 3, 5), 0);
}

// A solved column only says "Ouch!" for 12 ticks after the buzz, and costs nothing.
TEST(Tanglewick, ASolvedColumnSaysOuchAndCostsNothing)
{
    for (const Display display : {Display::Cga, Display::Hercules}) {
        SCOPED_TRACE(testing::Message() << "display " << int(display));
        TestMachine pc(display);
        Child child(pc);
        HostSpy spy(pc);
        int solved = 0;
        bool watching = false;
        bool buzz_over = false;
        bool ouch_in_buzz = false;
        std::set<uint64_t> ouch_ticks;
        spy.on_tone = [&](uint16_t hz) {
            if (watching && hz == 0) buzz_over = true;
        };
        spy.on_poll = [&](platform::Wait why) {
            if (!watching || why != platform::Wait::Ticks) return;
            const bool shown = OuchPixels(pc, solved) > 20;
            if (!buzz_over) ouch_in_buzz = ouch_in_buzz || shown;
            if (buzz_over && shown) ouch_ticks.insert(pc.Host().ElapsedTicks());
        };
        size_t mark = 0;
        child.Then(FireAt(RightColumn)).Then(MarkTones(pc, mark)).Then(Look([&] {
            solved = SolvedColumn();
            watching = true;
        }));
        child.Then(FireAt(SolvedColumn)).Then(Look([&] {
            watching = false;
            EXPECT_EQ(OuchPixels(pc, solved), 0);
            EXPECT_TRUE(FigureHangsIn(pc, solved));
            EXPECT_EQ(Round.hits, 1);
            EXPECT_EQ(Round.next_index, 2);
            EXPECT_EQ(Round.misses, 0);
            EXPECT_TRUE(MarkerShown(pc, 1));
            EXPECT_TRUE(MarkerShown(pc, 2));
            EXPECT_TRUE(ShowsDart(pc));
        }));
        child.Then(Key::Esc);
        EXPECT_EQ(Play(pc, 3, 1), 0);
        EXPECT_FALSE(ouch_in_buzz);
        EXPECT_EQ(ouch_ticks.size(), 12u);
        const std::vector<Tone> buzz = {{175, 4}, {131, 4}, {0, 12}};
        EXPECT_EQ(TonesAfterBlips(pc, mark), buzz);
    }
}

// The first and second wrong shots buzz and hide the left and then the right marker; the third
// starts a new round at once, with new values, both markers back and no message.
TEST(Tanglewick, ThreeWrongShotsStartTheRoundAgain)
{
    for (const Display display : {Display::Cga, Display::Hercules}) {
        SCOPED_TRACE(testing::Message() << "display " << int(display));
        TestMachine pc(display);
        Child child(pc);
        size_t mark = 0;
        std::array<uint16_t, 5> first_values{};
        child.Then(Look([&] { first_values = Round.target_value; }));
        child.Then(FireAt(RightColumn)).Then(MarkTones(pc, mark));
        child.Then(FireAt(WrongColumn)).Then(Look([&] {
            const std::vector<Tone> buzz = {{175, 4}, {131, 4}, {0, 0}};
            EXPECT_EQ(TonesAfterBlips(pc, mark), buzz);
            EXPECT_EQ(Round.misses, 1);
            EXPECT_FALSE(MarkerShown(pc, 1));
            EXPECT_TRUE(MarkerShown(pc, 2));
            EXPECT_EQ(Round.hits, 1);
            EXPECT_TRUE(ShowsTarget(pc, WrongColumn()));
            EXPECT_TRUE(ShowsDart(pc));
        }));
        child.Then(FireAt(WrongColumn)).Then(Look([&] {
            EXPECT_EQ(Round.misses, 2);
            EXPECT_FALSE(MarkerShown(pc, 1));
            EXPECT_FALSE(MarkerShown(pc, 2));
            EXPECT_EQ(Round.next_index, 2);
        }));
        child.Then(FireAt(WrongColumn));
        child.Then(Look([&] {
            EXPECT_EQ(Round.misses, 0);
            EXPECT_EQ(Round.hits, 0);
            EXPECT_EQ(Round.next_index, 1);
            EXPECT_NE(Round.target_value, first_values);
            EXPECT_TRUE(MarkerShown(pc, 1));
            EXPECT_TRUE(MarkerShown(pc, 2));
            for (int k = 1; k <= 5; ++k) EXPECT_TRUE(ShowsTarget(pc, k)) << "column " << k;
            for (int m = 1; m <= 5; ++m) EXPECT_FALSE(StackShows(pc, m)) << "item " << m;
            // Nothing written in the sky: outside the targets it is empty down to the markers.
            int written = 0;
            for (int y = 0; y < MarkerTop(); ++y)
                for (int x = Scene.c + 1; x <= common::MaxX - 2; ++x) {
                    const int k = (x + Scene.c / 2) / Scene.c - 1;
                    const bool in_target = k >= 1 && k <= 5 && x >= CentreX(k) - Scene.s &&
                                           x <= CentreX(k) + Scene.s &&
                                           y <= Scene.r + (Scene.s / 2) * 3;
                    written += !in_target && ViewPixel(pc, x, y) != 0;
                }
            EXPECT_EQ(written, 0);
            EXPECT_EQ(pc.LiveHeapBlocks(), static_cast<int>(tanglewick::SpriteCount));
        }));
        child.Then(Key::Esc);
        EXPECT_EQ(Play(pc, 3, 5), 0);
        EXPECT_EQ(pc.LiveHeapBlocks(), 0);
    }
}

// ---- The won round ---------------------------------------------------------

// The key that follows the win: Esc leaves, any other key starts a new round.
class AfterTheWin : public ::testing::TestWithParam<bool> {};
INSTANTIATE_TEST_SUITE_P(EscOrSpace, AfterTheWin, ::testing::Bool());

TEST_P(AfterTheWin, FiveRightShotsPlayTheStackTheSinkingFiguresAndTheWipe)
{
    const bool esc = GetParam();
    TestMachine pc(Display::Cga);
    Child child(pc);
    size_t mark = 0;
    uint64_t waited_at_us = 0;
    for (int hit = 1; hit < 5; ++hit) child.Then(FireAt(RightColumn));
    child.Then(MarkTones(pc, mark)).Then(FireAt(RightColumn));
    child.Then(Look([&] {
        EXPECT_EQ(Round.hits, 5);
        EXPECT_EQ(pc.LiveHeapBlocks(), static_cast<int>(tanglewick::SpriteCount));
        waited_at_us = pc.Host().Now();
    }));
    if (esc) {
        child.Then(Key::Esc);
    } else {
        child.Then(Key::Space).Then(Look([&] {
            EXPECT_EQ(Round.hits, 0);
            for (int k = 1; k <= 5; ++k) EXPECT_TRUE(ShowsTarget(pc, k)) << "column " << k;
        }));
        child.Then(Key::Esc);
    }
    EXPECT_EQ(Play(pc, 1, 6), 0);
    EXPECT_EQ(pc.LiveHeapBlocks(), 0);
    if (esc) {
        EXPECT_EQ(pc.Host().Now(), waited_at_us);
    }

    std::vector<Tone> tones = TonesAfterBlips(pc, mark);
    const std::vector<Tone> win = {
        {1047, 2}, {0, 4},                                                // the hit, the pause
        {523, 10}, {0, 0},   {587, 10}, {0, 0},    {659, 10}, {0, 0},     // the stack
        {698, 10}, {0, 0},   {784, 10}, {0, 4},                           // and a pause
        {440, 10}, {523, 5}, {494, 15}, {440, 10}, {523, 5},  {494, 15},  // the sinking figures
        {440, 10}, {494, 5}, {523, 5},  {494, 5},  {440, 5},  {494, 10}, {523, 5}, {440, 15},
    };
    ASSERT_GT(tones.size(), win.size());
    EXPECT_EQ(std::vector<Tone>(tones.begin(), tones.begin() + win.size()), win);
    // Then silence through the wipe, about a second, and the wait for the key.
    EXPECT_EQ(tones[win.size()].hz, 0);
    if (esc) {
        EXPECT_EQ(tones.size(), win.size() + 1);
        EXPECT_EQ(tones.back().ticks, 18u);
    }
}

// After the win the stack stands plainly in the strip, labelled with its values unless they are
// numbers; the figures stand low on the ground, and the wipe has cleared the upper play area.
TEST(Tanglewick, TheWonRoundLeavesTheLabelledStackAndTheFiguresOnTheGround)
{
    for (const Display display : {Display::Cga, Display::Hercules})
        for (const uint8_t play_type : {1, 2, 3}) {
            SCOPED_TRACE(testing::Message()
                         << "display " << int(display) << " play " << int(play_type));
            TestMachine pc(display);
            Child child(pc);
            for (int hit = 1; hit <= 5; ++hit) child.Then(FireAt(RightColumn));
            child
                .Then(Look([&] {
                    for (int m = 1; m <= 5; ++m) {
                        EXPECT_TRUE(Shows(pc, Sprite::Item, m, StackLeft(), StackTop(m)))
                            << "item " << m;
                        // The label's digit, dark on the strip.
                        const int lx = Hercules() ? StackLeft() - 10 : StackLeft();
                        const int ly = Hercules() ? StackTop(m) : StackTop(m) - Scene.item / 2;
                        int dark = 0;
                        for (int y = ly - 4; y < ly + 4; ++y)
                            for (int x = lx - 4; x < lx + 4; ++x)
                                dark += ViewPixel(pc, x, y) == 0 && (Hercules() || y < StackTop(m));
                        if (play_type == 3) {
                            EXPECT_EQ(dark, 0) << "item " << m;
                        } else {
                            EXPECT_GT(dark, 4) << "item " << m;
                        }
                    }
                    const int low = Scene.r - Scene.item + 7 * (common::MaxY / 12);
                    const platform::Image& figure = tanglewick::SpriteImage(Sprite::Figure);
                    for (int k = 1; k <= 5; ++k) {
                        // Over the sky or the ground, the figure's pixels XOR what lay there.
                        int differs = 0;
                        for (int row = 0; row < ImageHeight(figure); ++row)
                            for (int col = 0; col < ImageWidth(figure); ++col)
                                differs += ImagePixel(figure, col, row) != 0 &&
                                           ViewPixel(pc, CentreX(k) - Scene.item + col,
                                                     low + row) != GroundColour();
                        EXPECT_GT(differs, 20) << "column " << k;
                    }
                    for (int y = 0; y <= common::MaxY / 3; ++y)
                        for (int x = Scene.c + 1; x <= common::MaxX - 2; ++x)
                            ASSERT_EQ(ViewPixel(pc, x, y), 0) << x << "," << y;
                    EXPECT_EQ(ViewPixel(pc, Scene.c, 5), Hercules() ? 1 : 3) << "the strip's line";
                }))
                .Then(Key::Esc);
            EXPECT_EQ(Play(pc, play_type, play_type == 1 ? 6 : 3), 0);
        }
}

// The wipe clears the upper play area one row at a time over a second of the PC's time: at each
// pause the rows above are clear and the rows below untouched.
TEST(Tanglewick, TheWipeSweepsDownRowByRowInASecond)
{
    for (const Display display : {Display::Cga, Display::Hercules}) {
        SCOPED_TRACE(testing::Message() << "display " << int(display));
        TestMachine pc(display);
        Child child(pc);
        HostSpy spy(pc);
        bool wiping = false;
        uint64_t start_us = 0;
        // Set when the game has drawn its scene.
        int rows = 0;
        int left = 0;
        int right = 0;
        // The upper play area as the figures left it, and at each pause the rows of it that are
        // clear and the rows that are as they were.
        std::vector<uint8_t> before;
        std::vector<bool> cleared;    // rows 0 to i are clear
        std::vector<bool> untouched;  // the rows below are as they were
        std::vector<uint64_t> at_us;
        const auto area = [&] {
            std::vector<uint8_t> pixels;
            for (int y = 0; y < rows; ++y)
                for (int x = left; x <= right; ++x) pixels.push_back(ViewPixel(pc, x, y));
            return pixels;
        };
        // The wipe starts when the sinking figures' last note stops.
        spy.on_tone = [&](uint16_t hz) {
            const auto& log = pc.SpeakerLog();
            if (Round.hits == 5 && hz == 0 && !wiping && log.size() >= 2 &&
                log[log.size() - 2].hz == 440) {
                wiping = true;
                start_us = pc.Host().Now();
                rows = common::MaxY / 3 + 1;
                left = Scene.c + 1;
                right = common::MaxX - 2;
                before = area();
            }
        };
        spy.on_sleep = [&](uint32_t) {
            if (!wiping) return;
            // Pause i follows row i.
            const size_t i = at_us.size();
            const std::vector<uint8_t> now = area();
            const auto row_end = now.begin() + static_cast<long>((i + 1) * (right - left + 1));
            cleared.push_back(std::all_of(now.begin(), row_end, [](uint8_t p) { return p == 0; }));
            untouched.push_back(
                std::equal(row_end, now.end(), before.begin() + (row_end - now.begin())));
            at_us.push_back(pc.Host().Now() - start_us);
        };
        uint64_t waited_us = 0;
        for (int hit = 1; hit <= 5; ++hit) child.Then(FireAt(RightColumn));
        child.Then(Look([&] {
            wiping = false;
            waited_us = pc.Host().Now() - start_us;
        }));
        child.Then(Key::Esc);
        EXPECT_EQ(Play(pc, 3, 2), 0);

        // Some figure stood in the area to be wiped.
        EXPECT_TRUE(std::any_of(before.begin(), before.end(), [](uint8_t p) { return p != 0; }));
        ASSERT_EQ(cleared.size(), static_cast<size_t>(rows));
        for (int i = 0; i < rows; ++i) {
            EXPECT_TRUE(cleared[i]) << "pause " << i;
            EXPECT_TRUE(untouched[i]) << "pause " << i;
            EXPECT_EQ(at_us[i] / 1000, static_cast<uint64_t>(i) * 1000 / rows) << "pause " << i;
        }
        // The last row's pause ends a second after the start, and the game waits for a key.
        EXPECT_EQ(waited_us, 1000000u);
    }
}

// The dart rises from its column to the targets' row one step at a time, shown at each step for
// the ten 1 ms blips of MidBeep and gone before the next; the screen is otherwise untouched.
TEST(Tanglewick, TheDartRisesStepByStepWithABlipAtEachStep)
{
    for (const Display display : {Display::Cga, Display::Hercules}) {
        SCOPED_TRACE(testing::Message() << "display " << int(display));
        TestMachine pc(display);
        Child child(pc);
        HostSpy spy(pc);
        bool flying = false;
        std::vector<uint8_t> base;  // the screen without the dart
        int width = 0;
        std::vector<int> tops;  // where the dart's box stood at each blip
        bool elsewhere = false;
        bool silent = false;
        spy.on_sleep = [&](uint32_t) {
            if (!flying) return;
            silent = silent || pc.Pc().speaker.hz != 523;
            const platform::Image& dart = tanglewick::SpriteImage(Sprite::Dart);
            const auto& now_page = pc.Pc().video.pixels;
            const int left = Round.dart_x - Scene.s + PlayViewLeft;
            // The dart's box is where the screen first differs from the one without it.
            int top = -1;
            for (size_t i = 0; i < base.size() && top < 0; ++i)
                if (now_page[i] != base[i]) top = static_cast<int>(i) / width;
            int first_row = 0;
            while (first_row < ImageHeight(dart)) {
                bool lit = false;
                for (int col = 0; col < ImageWidth(dart); ++col)
                    lit = lit || ImagePixel(dart, col, first_row) != 0;
                if (lit) break;
                ++first_row;
            }
            top -= first_row;
            tops.push_back(top - PlayViewTop);
            // Only the dart's pixels differ.
            std::vector<uint8_t> seen(now_page.begin(), now_page.begin() + base.size());
            for (int row = 0; row < ImageHeight(dart); ++row)
                for (int col = 0; col < ImageWidth(dart); ++col)
                    seen[static_cast<size_t>((top + row) * width + left + col)] ^=
                        ImagePixel(dart, col, row);
            elsewhere = elsewhere || seen != base;
        };
        child.Then(Look([&] {
            width = pc.Pc().video.width;
            base.assign(pc.Pc().video.pixels.begin(),
                        pc.Pc().video.pixels.begin() + width * pc.Pc().video.height);
            // Take the resting dart off the copy.
            const platform::Image& dart = tanglewick::SpriteImage(Sprite::Dart);
            const int left = Round.dart_x - Scene.s + PlayViewLeft;
            const int top = Round.dart_y - Scene.s + PlayViewTop;
            for (int row = 0; row < ImageHeight(dart); ++row)
                for (int col = 0; col < ImageWidth(dart); ++col)
                    base[static_cast<size_t>((top + row) * width + left + col)] ^=
                        ImagePixel(dart, col, row);
            flying = true;
        }));
        child.Then(Key::Enter).Then(Look([&] { flying = false; })).Then(Key::Esc);
        EXPECT_EQ(Play(pc, 3, 1), 0);

        std::vector<int> expected;
        int top = 5 * Scene.r - Scene.s;
        do {
            top -= Scene.step;
            for (int blip = 0; blip < 10; ++blip) expected.push_back(top);
        } while (top > Scene.r);
        EXPECT_EQ(tops, expected);
        EXPECT_FALSE(elsewhere);
        EXPECT_FALSE(silent);
    }
}

// ---- As a viewer sees it ------------------------------------------------------

// The presented frames of the fifth shot and the won round: the dart seen rising through its
// column, higher in each frame, and later the wipe seen sweeping down the upper play area, more
// of it clear in each frame and the rest as the figures left it.
TEST(TanglewickFrames, TheDartsFlightAndTheWipeAreSeenAsTheyHappen)
{
    for (const Display display : {Display::Cga, Display::Hercules}) {
        SCOPED_TRACE(testing::Message() << "display " << int(display));
        TestMachine pc(display);
        Child child(pc);
        size_t log_from = 0;
        host::ScreenImage before_shot;
        int strip_left = 0;  // the dart's column on the screen
        int strip_right = 0;
        int rest_top = 0;  // the top of the resting dart's box
        int lit_row = 0;   // the first row of the dart's box that has a lit pixel
        for (int hit = 1; hit < 5; ++hit) child.Then(FireAt(RightColumn));
        child.Then(Look([&] {
            pc.RecordFrames();
            log_from = pc.SpeakerLog().size();
            host::RenderScreen(pc.Pc(), host::Phosphor::White, true, true, before_shot);
            rest_top = PlayViewTop + Round.dart_y - Scene.s;
            const platform::Image& dart = tanglewick::SpriteImage(Sprite::Dart);
            while (lit_row < ImageHeight(dart) &&
                   std::all_of(dart.Data() + 4 + lit_row * ImageWidth(dart),
                               dart.Data() + 4 + (lit_row + 1) * ImageWidth(dart),
                               [](uint8_t p) { return p == 0; }))
                ++lit_row;
        }));
        child.Then(FireAt(RightColumn));
        child.Then(Look([] {})).Then(Key::Esc);
        EXPECT_EQ(Play(pc, 2, 4), 0);
        // The column the dart was fired from, which the round keeps.
        strip_left = PlayViewLeft + Round.dart_x - Scene.s;
        strip_right = strip_left + 2 * Scene.s;

        // When the flight ran (its blips up to the high tone of the hit) and the wipe (from the
        // sinking figures' last note on).
        const auto& log = pc.SpeakerLog();
        uint64_t flight_from_us = 0;
        uint64_t flight_to_us = 0;
        uint64_t wipe_from_us = 0;
        for (size_t i = log_from; i < log.size(); ++i) {
            if (log[i].hz == 523 && flight_from_us == 0) flight_from_us = log[i].micros;
            if (log[i].hz == 1047 && flight_to_us == 0) flight_to_us = log[i].micros;
            if (log[i].hz == 0 && i > 0 && log[i - 1].hz == 440) wipe_from_us = log[i].micros;
        }
        ASSERT_LT(flight_from_us, flight_to_us);
        ASSERT_LT(flight_to_us, wipe_from_us);

        // The flight: the top of what changed in the column above the resting dart is its tip.
        std::vector<int> tops;
        const testing_support::Frame* before_wipe = nullptr;
        for (const testing_support::Frame& frame : pc.Frames()) {
            if (frame.micros < wipe_from_us) before_wipe = &frame;
            if (frame.micros < flight_from_us || frame.micros >= flight_to_us) continue;
            for (int y = 0; y < rest_top; ++y) {
                bool changed = false;
                for (int x = strip_left; x <= strip_right && !changed; ++x)
                    changed = frame.At(x, y) !=
                              before_shot.pixels[static_cast<size_t>(y * before_shot.width + x)];
                if (changed) {
                    tops.push_back(y - lit_row);
                    break;
                }
            }
        }
        ASSERT_GE(tops.size(), 5u) << "frames that show the dart above its place";
        for (size_t i = 0; i < tops.size(); ++i) {
            EXPECT_EQ((rest_top - tops[i]) % Scene.step, 0) << "frame " << i << " between steps";
            if (i > 0) {
                EXPECT_LT(tops[i], tops[i - 1]) << "frame " << i;
            }
        }
        EXPECT_LT(tops.back(), PlayViewTop + 2 * Scene.r) << "seen high up";

        // The wipe: each frame clear down to some row and untouched below it, clear further
        // down in each, until all is clear.
        ASSERT_NE(before_wipe, nullptr);
        const int top = PlayViewTop;
        const int bottom = PlayViewTop + common::MaxY / 3;
        const int left = PlayViewLeft + Scene.c + 1;
        const int right = PlayViewLeft + common::MaxX - 2;
        const uint32_t clear = pc.ColourOf(0);
        int last_reach = 0;
        int partial_frames = 0;
        bool all_clear = false;
        for (const testing_support::Frame& frame : pc.Frames()) {
            if (frame.micros < wipe_from_us) continue;
            // The lowest row that differs from the picture before the wipe.
            int reach = 0;
            bool swept = true;
            for (int y = bottom; y >= top && reach == 0; --y)
                for (int x = left; x <= right; ++x)
                    if (frame.At(x, y) != before_wipe->At(x, y)) {
                        reach = y - top + 1;
                        break;
                    }
            for (int y = top; y < top + reach; ++y)
                for (int x = left; x <= right; ++x) swept = swept && frame.At(x, y) == clear;
            EXPECT_TRUE(swept) << "at " << frame.micros - wipe_from_us << " us";
            EXPECT_GE(reach, last_reach);
            if (reach > last_reach && reach < bottom - top + 1 && !all_clear) ++partial_frames;
            last_reach = reach;
            all_clear = true;
            for (int y = top; y <= bottom; ++y)
                for (int x = left; x <= right; ++x)
                    all_clear = all_clear && frame.At(x, y) == clear;
        }
        EXPECT_GE(partial_frames, 10) << "frames that show the wipe part way down";
        EXPECT_TRUE(all_clear);
    }
}

// ---- Keys and ways out -------------------------------------------------------

// Space steps the dart one column right, from the fifth to the first; an extended key counts as
// its code (Alt+D as Space); other keys change nothing.
TEST(Tanglewick, SpaceStepsTheDartRightAndRoundAndOtherKeysDoNothing)
{
    TestMachine pc(Display::Cga);
    Child child(pc);
    std::vector<int> columns;
    std::vector<uint8_t> page;
    size_t tones = 0;
    auto note_column = Look([&] {
        columns.push_back(DartColumn());
        EXPECT_TRUE(ShowsDart(pc));
        page.assign(pc.Pc().video.pixels.begin(), pc.Pc().video.pixels.end());
        tones = pc.SpeakerLog().size();
    });
    auto unchanged = [&](const char* key) {
        return Look([&, key] {
            EXPECT_TRUE(std::equal(page.begin(), page.end(), pc.Pc().video.pixels.begin())) << key;
            EXPECT_EQ(pc.SpeakerLog().size(), tones) << key;
        });
    };
    child.Then(note_column);
    for (int step = 0; step < 5; ++step) child.Then(Key::Space).Then(note_column);
    child.Then('a').Then(unchanged("a"));
    child.Then(Key::Left).Then(unchanged("Left"));
    child.Then(Key::F1).Then(unchanged("F1"));
    child.Then(*host::CharKey('d', {false, false, true})).Then(note_column);
    child.Then(Key::Esc);
    EXPECT_EQ(Play(pc, 3, 1), 0);
    ASSERT_EQ(columns.size(), 7u);
    for (size_t i = 1; i < columns.size(); ++i)
        EXPECT_EQ(columns[i], columns[i - 1] % 5 + 1) << "after Space " << i;
}

// The dart starts each round in a random column, any of the five.
TEST(Tanglewick, TheDartStartsInARandomColumn)
{
    std::set<int> columns;
    for (uint64_t start = 0; start < 12; ++start) {
        TestMachine pc(Display::Cga, {}, NineOClockUs + start * 1700000);
        Child child(pc);
        child.Then(Look([&] { columns.insert(DartColumn()); })).Then(Key::Esc);
        EXPECT_EQ(Play(pc, 2, 4), 0);
    }
    EXPECT_GT(columns.size(), 2u);
    EXPECT_EQ(columns.count(0), 0u);
    EXPECT_EQ(columns.count(6), 0u);
}

TEST(Tanglewick, EscInTheKeyLoopReturnsAtOnce)
{
    TestMachine pc(Display::Cga);
    Child child(pc);
    uint64_t esc_at_us = 0;
    size_t tones_at_esc = 0;
    child.Then(FireAt(RightColumn)).Then([&] {
        esc_at_us = pc.Host().Now();
        tones_at_esc = pc.SpeakerLog().size();
        return Key::Esc;
    });
    EXPECT_EQ(Play(pc, 3, 1), 0);
    EXPECT_EQ(pc.Host().Now(), esc_at_us);
    EXPECT_EQ(pc.SpeakerLog().size(), tones_at_esc);
    EXPECT_EQ(pc.LiveHeapBlocks(), 0);
}

// Every way out of a round, and the twelve images of the round freed on each of them.
using Ending = testing_support::Ending<std::vector<Decide>>;

class TanglewickEndings : public ::testing::TestWithParam<Ending> {};

TEST_P(TanglewickEndings, ReleaseEveryImage)
{
    const Ending& e = GetParam();
    EndingRun run(e.max_ticks);
    TestMachine& pc = run.pc;
    Child& child = run.child;
    for (const Decide& step : e.play) child.Then(step);
    EXPECT_EQ(Play(pc, 2, 4), e.exit_code);
    EXPECT_EQ(run.live_in_round, static_cast<int>(tanglewick::SpriteCount));
    EXPECT_EQ(pc.LiveHeapBlocks(), 0);
    const auto& log = pc.SpeakerLog();
    EXPECT_EQ(log.empty() ? 0 : log.back().hz, e.sounding_hz);
}

Decide Press(BiosKey key)
{
    return [key] { return Keys{key}; };
}

INSTANTIATE_TEST_SUITE_P(
    Tanglewick, TanglewickEndings,
    ::testing::Values(Ending{"EscInTheKeyLoop", {Press(Key::Space), Press(Key::Esc)}, 0, 0, 0},
                      Ending{"EscAfterTheWin",
                             {FireAt(RightColumn), FireAt(RightColumn), FireAt(RightColumn),
                              FireAt(RightColumn), FireAt(RightColumn), Press(Key::Esc)},
                             0,
                             0,
                             0},
                      Ending{"EscAfterTheThirdMiss",
                             {FireAt(WrongColumn), FireAt(WrongColumn), FireAt(WrongColumn),
                              Press(Key::Esc)},
                             0,
                             0,
                             0},
                      // The key script ends while the game waits for a key: the run stops there.
                      Ending{"StoppedWaitingForAKey", {Press(Key::Space)}, 0, 3, 0},
                      // Virtual time runs out while the figures sink, at a 494 Hz note.
                      Ending{"StoppedWhileTheFiguresSink",
                             {FireAt(RightColumn), FireAt(RightColumn), FireAt(RightColumn),
                              FireAt(RightColumn), FireAt(RightColumn)},
                             100,
                             4,
                             494}),
    [](const ::testing::TestParamInfo<Ending>& info) { return info.param.name; });

// ---- Values ------------------------------------------------------------------

struct RangeCase {
    Display display;
    uint8_t range_choice;
    uint16_t low;
    uint16_t high;
};

void PrintTo(const RangeCase& r, std::ostream* os)
{
    *os << (r.display == Display::Hercules ? "Hercules" : "CGA") << " range "
        << int(r.range_choice);
}

class TanglewickRanges : public ::testing::TestWithParam<RangeCase> {};

// Five distinct values of the range; where the range has only five, all of them.
TEST_P(TanglewickRanges, GiveFiveDistinctValuesOfTheRange)
{
    const RangeCase r = GetParam();
    TestMachine pc(r.display);
    pc.Run([] {
        shell::DetectDisplay();
        common::EnterGraphics(1);
    });
    platform::Randomize();
    std::set<uint16_t> seen;
    for (int draw = 0; draw < 300; ++draw) {
        tanglewick::PickFiveValues(r.range_choice);
        const std::set<uint16_t> values(Round.target_value.begin(), Round.target_value.end());
        ASSERT_EQ(values.size(), 5u) << "draw " << draw;
        EXPECT_GE(*values.begin(), r.low);
        EXPECT_LE(*values.rbegin(), r.high);
        seen.insert(values.begin(), values.end());
    }
    const size_t range_size = static_cast<size_t>(r.high - r.low + 1);
    if (r.high != 99) {
        EXPECT_EQ(seen.size(), range_size);
    } else {
        EXPECT_GT(seen.size(), 90u);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Tanglewick, TanglewickRanges,
    ::testing::Values(RangeCase{Display::Cga, 1, 1, 5}, RangeCase{Display::Cga, 2, 0, 4},
                      RangeCase{Display::Cga, 3, 5, 9}, RangeCase{Display::Cga, 4, 0, 9},
                      RangeCase{Display::Cga, 5, 0, 99}, RangeCase{Display::Cga, 6, 3, 7},
                      RangeCase{Display::Hercules, 6, 3, 9}));

}  // namespace
