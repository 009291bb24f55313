// SPDX-License-Identifier: GPL-3.0-or-later
// BLIMPOLA played as a child plays it: aiming from the round's values, listening, looking.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "common/display.h"
#include "games/blimpola/play.h"
#include "games/blimpola/scene.h"
#include "host/bios_keys.h"
#include "host/screen_image.h"
#include "host/window/sdl_host.h"
#include "platform/bios.h"
#include "platform/keyboard.h"
#include "shell/startup.h"
#include "support/game_cases.h"
#include "support/looking.h"
#include "support/play_watch.h"
#include "support/round_ending.h"
#include "support/test_machine.h"

namespace {

using blimpola::Round;
using blimpola::Sprite;
using platform::BiosKey;
using platform::Display;
using testing_support::Child;
using testing_support::Decide;
using testing_support::EndingRun;
using testing_support::Keys;
using testing_support::Look;
using testing_support::MarkTones;
using testing_support::NineOClockUs;
using testing_support::TestMachine;
using testing_support::Tone;
using testing_support::TonesAfterBlips;
using testing_support::ViewPixel;
namespace Key = testing_support::Key;

// The play viewport's top-left corner on the screen.
constexpr int ViewLeft = testing_support::PlayViewLeft;
constexpr int ViewTop = testing_support::PlayViewTop;

// Plays BLIMPOLA on the test machine as its entry would, graphics opened with background 0;
// returns the exit code (0 when play returned).
int Play(TestMachine& pc, uint8_t play_type, uint8_t range_choice)
{
    return pc.Run([&] {
        shell::DetectDisplay();
        common::EnterGraphics(0);
        blimpola::PlayBlimpola(play_type, range_choice);
    });
}

// The scene's places and sizes for the display in use.
const blimpola::Layout& Scene = Round.layout;

int GunColumn()
{
    return Round.gun_x / Scene.c;
}

int ColumnWith(uint16_t value)
{
    for (int k = 1; k <= 5; ++k)
        if (Round.v[k - 1] == value) return k;
    return 0;
}
int RightColumn()
{
    return ColumnWith(Round.current);
}
int CreatureColumn()
{
    return ColumnWith(blimpola::HitValue);
}
int WrongColumn()
{
    for (int k = 1; k <= 5; ++k)
        if (Round.v[k - 1] != Round.current && Round.v[k - 1] != blimpola::HitValue) return k;
    return 0;
}

// Spaces that bring the gun under column k (it steps right, and from the fifth to the first).
Keys MoveTo(int k)
{
    return Keys(static_cast<size_t>((k - GunColumn() + 5) % 5), Key::Space);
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

// True when the screen at (x, y) of the play viewport shows the sprite's captured pixels.
bool Shows(const TestMachine& pc, Sprite sprite, int k, int x, int y)
{
    return testing_support::ShowsImage(pc, blimpola::SpriteImage(sprite, k), x + ViewLeft,
                                       y + ViewTop);
}
bool ShowsTarget(const TestMachine& pc, int k)
{
    return Shows(pc, Sprite::Target, k, k * Scene.c - Scene.u, Scene.ty - Scene.u);
}
bool ShowsCreature(const TestMachine& pc, Sprite face, int k)
{
    return Shows(pc, face, 1, k * Scene.c - Scene.s, Scene.ty - Scene.s);
}

bool Hercules()
{
    return common::GraphDriver == common::HercDriver;
}
uint8_t BallFill()
{
    return Hercules() ? 1 : 2;
}
uint8_t Ground()
{
    return Hercules() ? 1 : 3;
}
// The gun's block over the ground, where no item covers it.
uint8_t GunOverGround()
{
    return Ground() ^ (Hercules() ? 1 : 2);
}

// Which pixels of the item box centred on (x, y) differ from the colour around the item.
std::vector<bool> ItemMask(const TestMachine& pc, int x, int y, uint8_t around)
{
    const int w = (2 * Scene.u) / 3;
    const int h = Scene.u / 2 - 1;
    std::vector<bool> mask;
    for (int dy = -h; dy <= h; ++dy)
        for (int dx = -w; dx <= w; ++dx) mask.push_back(ViewPixel(pc, x + dx, y + dy) != around);
    return mask;
}
std::vector<bool> TargetItem(const TestMachine& pc, int k)
{
    return ItemMask(pc, k * Scene.c, Scene.ty, BallFill());
}
std::vector<bool> GunItem(const TestMachine& pc)
{
    return ItemMask(pc, Round.gun_x, Scene.gy, GunOverGround());
}
bool Empty(const std::vector<bool>& mask)
{
    return std::none_of(mask.begin(), mask.end(), [](bool b) { return b; });
}

// Passes everything to the test machine's host, and tells `on_tone` each tone as it starts,
// so a test can look at the screen in the middle of an animation.
class ToneSpy : public platform::Host {
   public:
    ToneSpy(TestMachine& pc, std::function<void(uint16_t)> on_tone)
        : pc_(pc), on_tone_(std::move(on_tone))
    {
        pc_.Pc().host = this;
    }
    ~ToneSpy() override { pc_.Pc().host = &pc_.Host(); }
    ToneSpy(const ToneSpy&) = delete;
    ToneSpy& operator=(const ToneSpy&) = delete;

    uint64_t Microseconds() override { return pc_.Host().Microseconds(); }
    void Sleep(uint32_t micros) override { pc_.Host().Sleep(micros); }
    void Poll(platform::Machine& m, platform::Wait why) override { pc_.Host().Poll(m, why); }
    void SpeakerChanged(uint64_t micros, uint16_t hz) override
    {
        pc_.Host().SpeakerChanged(micros, hz);
        on_tone_(hz);
    }
    void VideoModeChanged(const platform::Machine& m) override { pc_.Host().VideoModeChanged(m); }

   private:
    TestMachine& pc_;
    std::function<void(uint16_t)> on_tone_;
};

class Shooting : public ::testing::TestWithParam<Display> {};
INSTANTIATE_TEST_SUITE_P(Blimpola, Shooting, ::testing::Values(Display::Cga, Display::Hercules),
                         [](const ::testing::TestParamInfo<Display>& info) {
                             return info.param == Display::Cga ? "Cga" : "Hercules";
                         });

TEST_P(Shooting, AHitTurnsTheTargetIntoASmilingCreatureAndChangesTheItem)
{
    TestMachine pc(GetParam());
    Child child(pc);
    size_t mark = 0;
    int hit = 0;
    uint16_t value = 0;
    child.Then(MarkTones(pc, mark)).Then(Look([&] {
        hit = RightColumn();
        value = Round.current;
    }));
    child.Then(FireAt(RightColumn)).Then(Look([&] {
        EXPECT_EQ(Round.hits, 1);
        EXPECT_EQ(Round.column_hit, hit);
        EXPECT_TRUE(ShowsCreature(pc, Sprite::Smile, hit));
        EXPECT_EQ(Round.v[hit - 1], blimpola::HitValue);
        EXPECT_NE(Round.current, value);
        EXPECT_EQ(Round.current, Round.v[Round.a - 1]);
        EXPECT_EQ(GunItem(pc), TargetItem(pc, RightColumn()));
        for (int k = 1; k <= 5; ++k)
            if (k != hit) {
                EXPECT_TRUE(ShowsTarget(pc, k)) << "column " << k;
            }
        // Around the creature the ball is gone; the sparks of the burst, in the colour of the
        // stars and the ground, stay.
        int sparks = 0;
        int others = 0;
        for (int dy = -Scene.u; dy <= Scene.u; ++dy)
            for (int dx = -Scene.u; dx <= Scene.u; ++dx) {
                if (std::abs(dx) <= Scene.s && std::abs(dy) <= Scene.s) continue;
                const uint8_t colour = ViewPixel(pc, hit * Scene.c + dx, Scene.ty + dy);
                sparks += colour == Ground() ? 1 : 0;
                others += colour != Ground() && colour != 0 ? 1 : 0;
            }
        EXPECT_EQ(others, 0);
        EXPECT_GT(sparks, 0);
    }));
    child.Then(Key::Esc);
    EXPECT_EQ(Play(pc, 3, 1), 0);
    const std::vector<Tone> burst = {{784, 4}, {880, 4}, {698, 4}, {262, 4}, {523, 8}, {0, 0}};
    EXPECT_EQ(TonesAfterBlips(pc, mark), burst);
    EXPECT_EQ(pc.LiveHeapBlocks(), 0);
}

TEST_P(Shooting, AWrongTargetBuzzesAndKeepsTheItem)
{
    TestMachine pc(GetParam());
    Child child(pc);
    size_t mark = 0;
    uint16_t a = 0;
    int wrong = 0;
    child.Then(MarkTones(pc, mark)).Then(Look([&] {
        a = Round.a;
        wrong = WrongColumn();
    }));
    child.Then(FireAt(WrongColumn)).Then(Look([&] {
        EXPECT_EQ(Round.hits, 0);
        EXPECT_EQ(Round.a, a);
        EXPECT_TRUE(ShowsTarget(pc, wrong));
        EXPECT_EQ(GunItem(pc), TargetItem(pc, RightColumn()));
    }));
    child.Then(Key::Esc);
    EXPECT_EQ(Play(pc, 2, 2), 0);
    const std::vector<Tone> buzz = {{175, 4}, {131, 4}, {0, 0}};
    EXPECT_EQ(TonesAfterBlips(pc, mark), buzz);
}

TEST_P(Shooting, ACreatureShotAtFrownsAndSmilesAgainToTheLowBuzz)
{
    TestMachine pc(GetParam());
    Child child(pc);
    bool watching = false;
    bool frowned_at_131 = false;
    int creature = 0;
    ToneSpy spy(pc, [&](uint16_t hz) {
        // The crackle of the shot may sound 131 Hz too; the buzz's comes last.
        if (watching && hz == 131) frowned_at_131 = ShowsCreature(pc, Sprite::Frown, creature);
    });
    size_t mark = 0;
    uint16_t a = 0;
    child.Then(FireAt(RightColumn)).Then(MarkTones(pc, mark)).Then(Look([&] {
        creature = CreatureColumn();
        a = Round.a;
        watching = true;
    }));
    child.Then(FireAt(CreatureColumn)).Then(Look([&] {
        EXPECT_TRUE(ShowsCreature(pc, Sprite::Smile, creature));
        EXPECT_EQ(Round.hits, 1);
        EXPECT_EQ(Round.a, a);
    }));
    child.Then(Key::Esc);
    EXPECT_EQ(Play(pc, 1, 1), 0);
    EXPECT_TRUE(frowned_at_131);
    const std::vector<Tone> buzz = {{175, 4}, {131, 4}, {0, 0}};
    EXPECT_EQ(TonesAfterBlips(pc, mark), buzz);
}

// The key that follows the celebration: Esc leaves, any other key starts a new round.
class AfterTheCelebration : public ::testing::TestWithParam<bool> {};
INSTANTIATE_TEST_SUITE_P(EscOrSpace, AfterTheCelebration, ::testing::Bool());

TEST_P(AfterTheCelebration, FiveHitsBlinkTheCreaturesThenWaitForAKey)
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
        for (int k = 1; k <= 5; ++k)
            EXPECT_TRUE(ShowsCreature(pc, Sprite::Smile, k)) << "column " << k;
        // The gun is gone: the ground shows where it stood.
        EXPECT_EQ(ViewPixel(pc, Round.gun_x - Scene.u + 3, Scene.gy), Ground());
        EXPECT_EQ(pc.LiveHeapBlocks(), static_cast<int>(blimpola::SpriteCount));
        waited_at_us = pc.Host().Now();
    }));
    if (esc) {
        child.Then(Key::Esc);
    } else {
        child.Then(Key::Space).Then(Look([&] {
            EXPECT_EQ(Round.hits, 0);
            for (int k = 1; k <= 5; ++k) EXPECT_TRUE(ShowsTarget(pc, k)) << "column " << k;
            EXPECT_EQ(pc.LiveHeapBlocks(), static_cast<int>(blimpola::SpriteCount));
        }));
        child.Then(Key::Esc);
    }
    EXPECT_EQ(Play(pc, 3, 4), 0);
    EXPECT_EQ(pc.LiveHeapBlocks(), 0);
    if (esc) {
        EXPECT_EQ(pc.Host().Now(), waited_at_us);
    }

    std::vector<Tone> tones = TonesAfterBlips(pc, mark);
    const std::vector<Tone> burst = {{784, 4}, {880, 4}, {698, 4}, {262, 4}, {523, 8}, {0, 3}};
    ASSERT_GE(tones.size(), burst.size() + 60);
    EXPECT_EQ(std::vector<Tone>(tones.begin(), tones.begin() + 6), burst);
    for (size_t i = 0; i < 30; ++i) {
        const Tone& blink = tones[6 + 2 * i];
        EXPECT_GE(blink.hz, 130) << "blink " << i;
        EXPECT_LE(blink.hz, 1129) << "blink " << i;
        EXPECT_EQ(blink.ticks, 3u) << "blink " << i;
        EXPECT_EQ(tones[7 + 2 * i].hz, 0) << "blink " << i;
    }
    if (esc) {
        EXPECT_EQ(tones.size(), burst.size() + 60);
    }
}

// Every way out of a round, and the nineteen images of the round freed on each of them.
using Ending = testing_support::Ending<Decide>;

class Endings : public ::testing::TestWithParam<Ending> {};

TEST_P(Endings, ReleaseEveryImage)
{
    const Ending& e = GetParam();
    EndingRun run(e.max_ticks);
    TestMachine& pc = run.pc;
    Child& child = run.child;
    child.Then(e.play);
    EXPECT_EQ(Play(pc, 4, 2), e.exit_code);
    EXPECT_EQ(run.live_in_round, static_cast<int>(blimpola::SpriteCount));
    EXPECT_EQ(pc.LiveHeapBlocks(), 0);
    const auto& log = pc.SpeakerLog();
    EXPECT_EQ(log.empty() ? 0 : log.back().hz, e.sounding_hz);
}

INSTANTIATE_TEST_SUITE_P(
    Blimpola, Endings,
    ::testing::Values(Ending{"EscInTheKeyLoop",
                             [] {
                                 return Keys{Key::Space, Key::Esc};
                             },
                             0, 0, 0},
                      // The key script ends while the game waits for a key: the run stops there.
                      Ending{"StoppedWaitingForAKey", [] { return Keys{Key::Space}; }, 0, 3, 0},
                      // Virtual time runs out while the shrinking ball sounds its second tone.
                      Ending{"StoppedInTheBurst", FireAt(RightColumn), 8, 4, 880}),
    [](const ::testing::TestParamInfo<Ending>& info) { return info.param.name; });

TEST(Blimpola, EscInTheKeyLoopReturnsAtOnce)
{
    TestMachine pc(Display::Cga);
    Child child(pc);
    uint64_t esc_at_us = 0;
    size_t tones_at_esc = 0;
    child.Then(Key::Space).Then([&] {
        esc_at_us = pc.Host().Now();
        tones_at_esc = pc.SpeakerLog().size();
        return Key::Esc;
    });
    EXPECT_EQ(Play(pc, 3, 1), 0);
    EXPECT_EQ(pc.Host().Now(), esc_at_us);
    EXPECT_EQ(pc.SpeakerLog().size(), tones_at_esc);
}

TEST(Blimpola, SpaceStepsTheGunRightAndFromTheFifthColumnToTheFirst)
{
    TestMachine pc(Display::Cga);
    Child child(pc);
    std::vector<int> columns;
    auto gun_shown_at = [&](int k) {
        return ViewPixel(pc, k * Scene.c - Scene.u + 3, Scene.gy) == GunOverGround();
    };
    auto note_column = Look([&] {
        columns.push_back(GunColumn());
        for (int k = 1; k <= 5; ++k) EXPECT_EQ(gun_shown_at(k), k == GunColumn()) << "column " << k;
    });
    child.Then(note_column);
    for (int step = 0; step < 5; ++step) child.Then(Key::Space).Then(note_column);
    child.Then(Key::Esc);
    EXPECT_EQ(Play(pc, 1, 1), 0);
    ASSERT_EQ(columns.size(), 6u);
    for (size_t i = 1; i < columns.size(); ++i)
        EXPECT_EQ(columns[i], columns[i - 1] % 5 + 1) << "after Space " << i;
    EXPECT_NE(std::find(columns.begin(), columns.end(), 5), columns.end());
}

// Keys other than Space, Enter and Esc change nothing; an extended key counts as its code,
// so Alt+D, whose code is Space's, moves the gun.
TEST(Blimpola, OtherKeysDoNothingAndAnExtendedKeyCountsAsItsCode)
{
    TestMachine pc(Display::Cga);
    Child child(pc);
    std::vector<uint8_t> page;
    size_t tones = 0;
    int column = 0;
    auto remember = Look([&] {
        page.assign(pc.Pc().video.pixels.begin(), pc.Pc().video.pixels.end());
        tones = pc.SpeakerLog().size();
        column = GunColumn();
    });
    auto unchanged = [&](const char* key) {
        return Look([&, key] {
            EXPECT_TRUE(std::equal(page.begin(), page.end(), pc.Pc().video.pixels.begin())) << key;
            EXPECT_EQ(pc.SpeakerLog().size(), tones) << key;
        });
    };
    child.Then(remember);
    child.Then('a').Then(unchanged("a"));
    child.Then('H').Then(unchanged("H"));
    child.Then(Key::Left).Then(unchanged("Left"));
    child.Then(Key::F1).Then(unchanged("F1"));
    child.Then(Key::Tab).Then(unchanged("Tab"));
    child.Then(*host::CharKey('d', {false, false, true})).Then(Look([&] {
        EXPECT_EQ(GunColumn(), column % 5 + 1);
    }));
    child.Then(Key::Esc);
    EXPECT_EQ(Play(pc, 3, 3), 0);
}

TEST(Blimpola, SpaceTypedWhileTheShotFliesDoesNotMoveTheGun)
{
    TestMachine pc(Display::Cga);
    Child child(pc);
    int column = 0;
    child.Then(Decide([] { return MoveTo(RightColumn()); }));
    child.Then([&] {
        column = GunColumn();
        return Key::Enter;
    });
    // Typed 20 ms after Enter, with the shot a third of its way up, though the game looks for
    // no keys then.
    child.Then("after:20:space");
    child.Then(Look([&] {
        EXPECT_EQ(GunColumn(), column);
        EXPECT_EQ(Round.hits, 1);
    }));
    child.Then(Key::Esc);
    EXPECT_EQ(Play(pc, 3, 1), 0);
}

TEST(Blimpola, KeysTypedWhileAHitBurstsAreLost)
{
    TestMachine pc(Display::Cga);
    Child child(pc);
    bool armed = false;
    uint16_t last_hz = 0;
    // Two Spaces typed as the burst's last tone stops, before the game reads again.
    ToneSpy spy(pc, [&](uint16_t hz) {
        if (armed && hz == 0 && last_hz == 523) {
            platform::PushKey(Key::Space);
            platform::PushKey(Key::Space);
            armed = false;
        }
        last_hz = hz;
    });
    int column = 0;
    child.Then(Decide([] { return MoveTo(RightColumn()); }));
    child.Then([&] {
        column = GunColumn();
        armed = true;
        return Key::Enter;
    });
    child.Then(Look([&] {
        EXPECT_FALSE(armed);
        EXPECT_EQ(Round.hits, 1);
        EXPECT_EQ(GunColumn(), column);
    }));
    child.Then(Key::Esc);
    EXPECT_EQ(Play(pc, 3, 1), 0);
}

// What each range gives, drawn many times over.
using testing_support::RangeCase;

class Ranges : public ::testing::TestWithParam<RangeCase> {};

TEST_P(Ranges, GiveFiveDistinctValuesOfTheRange)
{
    const RangeCase r = GetParam();
    TestMachine pc(Display::Cga);
    platform::Randomize();
    // Over many draws every value of the range comes up, also the digits range 4 leaves out.
    testing_support::ExpectFiveDistinctCoveringTheRange(r, 200, [&r] {
        blimpola::ChooseTargetValues(r.range_choice);
        return Round.v;
    });
}

INSTANTIATE_TEST_SUITE_P(Blimpola, Ranges,
                         ::testing::Values(RangeCase{1, 1, 5}, RangeCase{2, 0, 4},
                                           RangeCase{3, 5, 9}, RangeCase{4, 0, 9}));

// The pip places of a face with spacing U div 3 around a target's centre.
int PipsShown(const TestMachine& pc, int k)
{
    const int spacing = Scene.u / 3;
    const uint8_t pip = Hercules() ? 0 : 1;
    int pips = 0;
    for (int row = -1; row <= 1; ++row)
        for (int col = -1; col <= 1; ++col)
            pips +=
                ViewPixel(pc, k * Scene.c + col * spacing, Scene.ty + row * spacing) == pip ? 1 : 0;
    return pips;
}

using DominoCase = testing_support::GameCase;

class Dominoes : public ::testing::TestWithParam<DominoCase> {};

// Each ball shows as many pips as its value, 0 an empty ball; the child then hits until the
// gun carries 0, if the range has it, and the gun's place is empty.
TEST_P(Dominoes, ShowTheirValueInPips)
{
    const DominoCase d = GetParam();
    TestMachine pc(d.display);
    Child child(pc);
    bool zero_in_play = false;
    child.Then(Look([&] {
        for (int k = 1; k <= 5; ++k) EXPECT_EQ(PipsShown(pc, k), Round.v[k - 1]) << "column " << k;
        zero_in_play = ColumnWith(0) != 0;
    }));
    for (int hit = 0; hit < 4; ++hit)
        child.Then(Decide([] { return Round.current == 0 ? Keys{} : FireAt(RightColumn)(); }));
    child.Then(Look([&] {
        if (!zero_in_play) return;
        EXPECT_EQ(Round.current, 0);
        if (d.play_type == 2) {
            EXPECT_TRUE(Empty(GunItem(pc)));
        }
    }));
    child.Then(Key::Esc);
    EXPECT_EQ(Play(pc, d.play_type, d.range_choice), 0);
}

INSTANTIATE_TEST_SUITE_P(Blimpola, Dominoes,
                         ::testing::Values(DominoCase{Display::Cga, 2, 2},
                                           DominoCase{Display::Cga, 4, 4},
                                           DominoCase{Display::Hercules, 2, 2},
                                           DominoCase{Display::Hercules, 4, 3}));

// The gun carries the item of one of the targets, drawn the same way; the five items differ.
TEST(Blimpola, TheGunCarriesTheItemOfATarget)
{
    for (const Display display : {Display::Cga, Display::Hercules}) {
        std::vector<bool> number_on_gun;
        for (const uint8_t play_type : {1, 2, 3, 4}) {
            SCOPED_TRACE(testing::Message()
                         << "display " << int(display) << " play " << int(play_type));
            TestMachine pc(display);
            Child child(pc);
            child
                .Then(Look([&] {
                    std::set<std::vector<bool>> items;
                    for (int k = 1; k <= 5; ++k) items.insert(TargetItem(pc, k));
                    EXPECT_EQ(items.size(), 5u);
                    if (play_type == 4) {
                        // Pips on the balls, the number on the gun, as in a round of Numbers.
                        EXPECT_EQ(GunItem(pc), number_on_gun);
                        EXPECT_EQ(PipsShown(pc, RightColumn()), Round.current);
                    } else {
                        EXPECT_EQ(GunItem(pc), TargetItem(pc, RightColumn()));
                    }
                    if (play_type == 3) number_on_gun = GunItem(pc);
                }))
                .Then(Key::Esc);
            // The same start time gives every type of play the same values and gun.
            EXPECT_EQ(Play(pc, play_type, 1), 0);
        }
    }
}

// The shapes of values 1 to 5 are a circle, a half circle, a triangle, a square and a
// rectangle: told apart by their areas (rectangle, circle, square, half circle, triangle from
// the largest) and by the half circle's bare lower half.
TEST(Blimpola, ShapesAreTheFiveShapesByValue)
{
    for (const Display display : {Display::Cga, Display::Hercules}) {
        SCOPED_TRACE(testing::Message() << "display " << int(display));
        TestMachine pc(display);
        Child child(pc);
        child
            .Then(Look([&] {
                std::array<long, 6> area{};
                for (int k = 1; k <= 5; ++k) {
                    const std::vector<bool> mask = TargetItem(pc, k);
                    area[Round.v[k - 1]] = std::count(mask.begin(), mask.end(), true);
                }
                EXPECT_GT(area[5], area[1]);
                EXPECT_GT(area[1], area[4]);
                EXPECT_GT(area[4], area[2]);
                EXPECT_GT(area[2], area[3]);
                const std::vector<bool> half = TargetItem(pc, ColumnWith(2));
                const size_t width = 2 * ((2 * Scene.u) / 3) + 1;
                const size_t flat_side_row = static_cast<size_t>(Scene.u / 2 - 1);
                EXPECT_TRUE(std::none_of(half.begin() + (flat_side_row + 2) * width, half.end(),
                                         [](bool b) { return b; }));
            }))
            .Then(Key::Esc);
        EXPECT_EQ(Play(pc, 1, 1), 0);
    }
}

// The grid of the scene and the boxes its sprites are captured in, as each display has them.
struct Box {
    Sprite sprite;
    int w;
    int h;
};
struct SceneCase {
    Display display;
    std::array<int, 7> grid;           // C, U, TY, GY, S, PX, PY
    std::array<int, 5> shrink_radius;  // of the shrinking balls 1 to 5
    std::array<Box, 6> boxes;
};
constexpr std::array<SceneCase, 2> SceneCases = {{
    {Display::Cga,
     {53, 24, 33, 165, 16, 106, 156},
     {20, 16, 12, 8, 4},
     {{{Sprite::Shrink, 49, 49},
       {Sprite::Smile, 33, 33},
       {Sprite::Target, 49, 49},
       {Sprite::Shot, 13, 13},
       {Sprite::Gun, 49, 37},
       {Sprite::Item, 33, 23}}}},
    {Display::Hercules,
     {119, 57, 57, 285, 38, 238, 276},
     {48, 39, 30, 21, 12},
     {{{Sprite::Shrink, 115, 115},
       {Sprite::Smile, 77, 77},
       {Sprite::Target, 115, 115},
       {Sprite::Shot, 29, 29},
       {Sprite::Gun, 115, 86},
       {Sprite::Item, 77, 55}}}},
}};

// The balls stand on the column grid with their rims U from their centres, the gun's barrel
// rises to U above the gun row, and every sprite has its box and every shrinking ball its radius.
TEST(Blimpola, TheSceneStandsOnItsGridOnBothDisplays)
{
    for (const SceneCase& sc : SceneCases) {
        SCOPED_TRACE(testing::Message() << "display " << int(sc.display));
        TestMachine pc(sc.display);
        Child child(pc);
        child
            .Then(Look([&] {
                const std::array<int, 7> grid = {Scene.c, Scene.u,  Scene.ty, Scene.gy,
                                                 Scene.s, Scene.px, Scene.py};
                EXPECT_EQ(grid, sc.grid);
                const int c = sc.grid[0];
                const int u = sc.grid[1];
                const int ty = sc.grid[2];
                const uint8_t rim = Hercules() ? 1 : 3;
                for (int k = 1; k <= 5; ++k) {
                    EXPECT_EQ(ViewPixel(pc, k * c - u, ty), rim) << "column " << k;
                    EXPECT_EQ(ViewPixel(pc, k * c + u, ty), rim) << "column " << k;
                }
                // The barrel's top edge, dark on the ground, with the ground just above it.
                EXPECT_EQ(ViewPixel(pc, Round.gun_x, sc.grid[3] - u), 0);
                EXPECT_EQ(ViewPixel(pc, Round.gun_x, sc.grid[3] - u - 1), Ground());
                for (const Box& box : sc.boxes) {
                    const uint8_t* data = blimpola::SpriteImage(box.sprite).Data();
                    EXPECT_EQ(data[0] | data[1] << 8, box.w) << int(box.sprite);
                    EXPECT_EQ(data[2] | data[3] << 8, box.h) << int(box.sprite);
                }
                for (int k = 1; k <= 5; ++k) {
                    // The first lit pixel of the middle row is where the ball's rim starts.
                    const uint8_t* row = blimpola::SpriteImage(Sprite::Shrink, k).Data() + 4 +
                                         static_cast<size_t>(u) * (2 * u + 1);
                    const int rim_x = static_cast<int>(
                        std::find_if(row, row + 2 * u + 1, [](uint8_t p) { return p; }) - row);
                    EXPECT_EQ(u - rim_x, sc.shrink_radius[k - 1]) << "shrinking ball " << k;
                }
            }))
            .Then(Key::Esc);
        EXPECT_EQ(Play(pc, 3, 1), 0);
    }
}

// The craters' centres and widths on the two displays.
struct CraterPlace {
    int x;
    int y;
    int xr;
};
constexpr std::array<CraterPlace, 4> CgaCraters = {
    {{78, 114, 48}, {156, 95, 24}, {208, 114, 36}, {260, 90, 18}}};
constexpr std::array<CraterPlace, 4> HercCraters = {
    {{177, 187, 114}, {354, 160, 57}, {472, 187, 84}, {590, 160, 42}}};

// A fresh round as a child sees it, on both displays and from several start times.
TEST(Blimpola, AFreshRoundShowsCleanBallsOverTheGroundAndTheGunUnderAColumn)
{
    for (const Display display : {Display::Cga, Display::Hercules}) {
        std::set<int> gun_columns;
        for (uint64_t start = 0; start < 8; ++start) {
            SCOPED_TRACE(testing::Message() << "display " << int(display) << " start " << start);
            TestMachine pc(display, {}, NineOClockUs + start * 1700000);
            Child child(pc);
            child
                .Then(Look([&] {
                    const int u = Scene.u;
                    const int vr = u * common::Xasp / common::Yasp;  // the ball's vertical radius
                    const int iw = (2 * u) / 3;
                    const int ih = u / 2 - 1;
                    for (int k = 1; k <= 5; ++k) {
                        EXPECT_EQ(ViewPixel(pc, k * Scene.c - u + 5, Scene.ty), BallFill())
                            << "column " << k;
                        int stars = 0;
                        for (int dy = -vr + 2; dy <= vr - 2; ++dy)
                            for (int dx = -u + 2; dx <= u - 2; ++dx) {
                                const double ex = dx / double(u - 2);
                                const double ey = dy / double(vr - 2);
                                if (ex * ex + ey * ey > 1.0 ||
                                    (std::abs(dx) <= iw && std::abs(dy) <= ih))
                                    continue;
                                stars +=
                                    ViewPixel(pc, k * Scene.c + dx, Scene.ty + dy) != BallFill()
                                        ? 1
                                        : 0;
                            }
                        EXPECT_EQ(stars, 0) << "column " << k;
                    }
                    // Stars in the sky left of the targets, whose clean copies wiped their squares.
                    int sky_stars = 0;
                    for (int y = 0; y < Scene.ty; ++y)
                        for (int x = 0; x < Scene.c - u; ++x) sky_stars += ViewPixel(pc, x, y) != 0;
                    EXPECT_GT(sky_stars, 10);
                    // Dark holes in the lit ground on Hercules, red ones rimmed in green on CGA.
                    for (const CraterPlace& crater : Hercules() ? HercCraters : CgaCraters) {
                        EXPECT_EQ(ViewPixel(pc, crater.x, crater.y), Hercules() ? 0 : 2)
                            << crater.x;
                        EXPECT_EQ(ViewPixel(pc, crater.x + crater.xr + 2, crater.y), Ground())
                            << crater.x;
                    }
                    // The ground below the gun, stars and all, in its one colour.
                    for (int x = 0; x < common::MaxX - 1; x += 3)
                        ASSERT_EQ(ViewPixel(pc, x, common::MaxY - 16), Ground()) << "x " << x;
                    int shown = 0;
                    for (int k = 1; k <= 5; ++k)
                        if (ViewPixel(pc, k * Scene.c - u + 3, Scene.gy) == GunOverGround())
                            shown = k;
                    EXPECT_EQ(shown, GunColumn());
                    gun_columns.insert(shown);
                }))
                .Then(Key::Esc);
            EXPECT_EQ(Play(pc, 2, 4), 0);
        }
        // It starts under different columns, never the fifth.
        EXPECT_GT(gun_columns.size(), 1u);
        EXPECT_EQ(gun_columns.count(5), 0u);
        EXPECT_EQ(gun_columns.count(0), 0u);
    }
}

}  // namespace

namespace {

using testing_support::Frame;

constexpr double TickUs = 65536.0 * 1e6 / platform::PitClockHz;
constexpr int SparkCount = 50;  // the stars a burst scatters

// The rectangle of pixels where two pictures differ.
struct Changed {
    int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
    bool Empty() const { return right < 0; }
};

Changed Difference(const host::ScreenImage& a, const host::ScreenImage& b)
{
    Changed box;
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x) {
            const size_t at = static_cast<size_t>(y * a.width + x);
            if (a.pixels[at] == b.pixels[at]) continue;
            box.left = std::min(box.left, x);
            box.top = std::min(box.top, y);
            box.right = std::max(box.right, x);
            box.bottom = std::max(box.bottom, y);
        }
    return box;
}

host::ScreenImage ScreenNow()
{
    host::ScreenImage image;
    host::RenderScreen(platform::Pc(), host::Phosphor::White, true, true, image);
    return image;
}

// A sprite's captured image, copied while the round holds it: its width, height and pixels.
struct SpriteCopy {
    int w = 0;
    int h = 0;
    std::vector<uint8_t> pixels;
};

SpriteCopy CopySprite(Sprite sprite, int k)
{
    const uint8_t* data = blimpola::SpriteImage(sprite, k).Data();
    SpriteCopy copy{data[0] | data[1] << 8, data[2] | data[3] << 8, {}};
    copy.pixels.assign(data + 4, data + 4 + copy.w * copy.h);
    return copy;
}

// How many pixels of a frame, at (x, y) of the play viewport, differ from the sprite's.
int Mismatches(const TestMachine& pc, const Frame& frame, const SpriteCopy& sprite, int x, int y)
{
    const int w = sprite.w;
    const int h = sprite.h;
    int wrong = 0;
    for (int row = 0; row < h; ++row)
        for (int col = 0; col < w; ++col)
            wrong += frame.At(ViewLeft + x + col, ViewTop + y + row) !=
                     pc.ColourOf(sprite.pixels[static_cast<size_t>(row * w + col)]);
    return wrong;
}

// A hit as a viewer sees it: the screen the moment Enter is typed, and every frame after.
struct WatchedHit {
    host::ScreenImage before;
    std::vector<Frame> after;
    int column = 0;
    int16_t shot_x = 0;  // the shot's left edge, in the viewport
    SpriteCopy shot;
    std::vector<SpriteCopy> balls;  // the burst's five balls, the largest first
};

// What the child does before the fire: the gun goes under the right ball and is seen there.
Keys AimAtTheRightBall()
{
    return MoveTo(RightColumn());
}
constexpr uint32_t SeenAimingTicks = 2;

// Notes what the screen and the round hold the moment the child fires.
void NoteTheFire(WatchedHit& hit)
{
    hit.before = ScreenNow();
    hit.column = RightColumn();
    hit.shot_x = static_cast<int16_t>(Round.gun_x - (Scene.u >> 2));
    hit.shot = CopySprite(Sprite::Shot, 1);
    for (int k = 1; k <= 5; ++k) hit.balls.push_back(CopySprite(Sprite::Shrink, k));
}

WatchedHit WatchAHit(TestMachine& pc)
{
    WatchedHit hit;
    size_t from = 0;
    pc.RecordFrames();
    Child child(pc);
    child.Then(Decide(AimAtTheRightBall)).Then("wait:" + std::to_string(SeenAimingTicks));
    child.Then(Look([&] {
        NoteTheFire(hit);
        from = pc.Frames().size();
    }));
    // The round after the hit is seen too before the child leaves.
    child.Then(Key::Enter).Then("wait:" + std::to_string(SeenAimingTicks)).Then(Key::Esc);
    EXPECT_EQ(Play(pc, 3, 1), 0);
    hit.after.assign(pc.Frames().begin() + static_cast<long>(from), pc.Frames().end());
    return hit;
}

// The frames that show the shot on its way: those after the fire that differ from the
// screen before it only where the shot is.
size_t ShotFrames(const WatchedHit& hit, std::vector<int>* tops = nullptr)
{
    size_t n = 0;
    for (; n < hit.after.size(); ++n) {
        const Changed box = Difference(hit.after[n].picture, hit.before);
        if (box.Empty() || box.left < ViewLeft + hit.shot_x ||
            box.right >= ViewLeft + hit.shot_x + hit.shot.w || box.bottom - box.top >= hit.shot.h)
            break;
        if (tops != nullptr) tops->push_back(box.top);
    }
    return n;
}

// The shot's flight takes 10 ms a step, a refresh comes every 16.7 ms: the viewer sees the
// shot at one step or the next but one, always higher, from the gun up to the balls.
TEST(BlimpolaFrames, TheShotIsSeenRisingFromTheGunToTheBalls)
{
    TestMachine pc(Display::Cga);
    const WatchedHit hit = WatchAHit(pc);
    std::vector<int> tops;
    ShotFrames(hit, &tops);
    const int step = (Scene.u >> 2) + 1;
    int steps = 0;
    for (int y = Scene.gy - Scene.u - (Scene.u >> 2); y > Scene.ty; y -= step) ++steps;
    ASSERT_GE(steps, 8);
    // A refresh falls in about six steps of ten.
    EXPECT_GE(static_cast<int>(tops.size()), steps * 6 / 10 - 1);
    EXPECT_LE(static_cast<int>(tops.size()), steps * 6 / 10 + 1);
    for (size_t i = 1; i < tops.size(); ++i) {
        const int rise = tops[i - 1] - tops[i];
        EXPECT_TRUE(rise == step || rise == 2 * step) << "frame " << i << " rose " << rise;
    }
    ASSERT_FALSE(tops.empty());
    EXPECT_GE(tops.front() - tops.back(), (steps - 4) * step);
}

// After the shot the ball bursts: the four smaller balls in turn, a tone of 4 ticks each.
TEST(BlimpolaFrames, TheBurstShowsItsShrinkingBallsInTurn)
{
    TestMachine pc(Display::Cga);
    const WatchedHit hit = WatchAHit(pc);
    const int x = hit.column * Scene.c - Scene.u;
    const int y = Scene.ty - Scene.u;
    std::vector<int> balls;
    std::vector<uint64_t> times;
    for (size_t i = ShotFrames(hit); i < hit.after.size(); ++i) {
        for (int ball = 2; ball <= 5; ++ball) {
            // The stars of the burst fall on the balls too.
            const SpriteCopy& sprite = hit.balls[static_cast<size_t>(ball - 1)];
            if (Mismatches(pc, hit.after[i], sprite, x, y) > SparkCount) continue;
            balls.push_back(ball);
            times.push_back(hit.after[i].micros);
        }
    }
    EXPECT_EQ(balls, (std::vector<int>{2, 3, 4, 5}));
    for (size_t i = 1; i < times.size(); ++i)
        EXPECT_NEAR(static_cast<double>(times[i] - times[i - 1]), 4 * TickUs, 1e6 / 60);
}

// The five creatures of a won round blink one at a time, every 3 ticks.
TEST(BlimpolaFrames, TheCelebrationBlinksOneCreatureAtATime)
{
    TestMachine pc(Display::Cga);
    Child child(pc);
    SpriteCopy smile;
    for (int hit = 1; hit < 5; ++hit) child.Then(FireAt(RightColumn));
    child.Then(Look([&] {
        pc.RecordFrames();
        smile = CopySprite(Sprite::Smile, 1);
    }));
    child.Then(FireAt(RightColumn)).Then(Key::Esc);
    EXPECT_EQ(Play(pc, 3, 4), 0);
    // Which creatures each frame shows; a frame where one is neither shown nor gone is
    // not of the celebration.
    std::vector<std::array<bool, 5>> shown;
    std::vector<uint64_t> times;
    for (const Frame& frame : pc.Frames()) {
        std::array<bool, 5> seen{};
        bool whole = true;
        for (int k = 1; k <= 5; ++k) {
            const int x = k * Scene.c - Scene.s;
            const int y = Scene.ty - Scene.s;
            int dark = 0;
            for (int row = 0; row < smile.h; ++row)
                for (int col = 0; col < smile.w; ++col)
                    dark += frame.At(ViewLeft + x + col, ViewTop + y + row) == pc.ColourOf(0);
            seen[static_cast<size_t>(k - 1)] = Mismatches(pc, frame, smile, x, y) == 0;
            whole = whole && (seen[static_cast<size_t>(k - 1)] || dark == smile.w * smile.h);
        }
        if (!whole) continue;
        shown.push_back(seen);
        times.push_back(frame.micros);
    }
    int blinks = 0;
    for (size_t i = 1; i < shown.size(); ++i) {
        int changed = 0;
        for (size_t k = 0; k < 5; ++k) changed += shown[i][k] != shown[i - 1][k];
        if (changed != 1) continue;
        ++blinks;
        EXPECT_NEAR(static_cast<double>(times[i] - times[i - 1]), 3 * TickUs, 1e6 / 60);
    }
    EXPECT_GE(blinks, 30);
}

// The SDL host with a child at its keyboard: at each wait for a key with the buffer empty,
// the next key of the step goes into the BIOS buffer, once the step's ticks have passed. The PC's
// clock stands still until the child first types, then runs from a tick of the window's
// clock, so the round's values and ticks are those of a headless run from the same time.
class SdlChild : public platform::Host {
   public:
    struct Step {
        uint32_t wait_ticks = 0;
        Decide keys;
    };
    SdlChild(host::SdlHost& sdl, std::vector<Step> steps) : sdl_(sdl), steps_(std::move(steps)) {}

    uint64_t Microseconds() override
    {
        const uint64_t now = sdl_.Microseconds();
        return started_ && now > start_us_ ? now - start_us_ : 0;
    }
    void Sleep(uint32_t micros) override { sdl_.Sleep(micros); }
    void Poll(platform::Machine& m, platform::Wait why) override
    {
        if (why == platform::Wait::ReadKey && platform::KeyBufferEmpty(m) && typing_.empty() &&
            next_ < steps_.size()) {
            if (!started_) {
                started_ = true;
                start_us_ = platform::MicrosAtTick(platform::TicksAt(sdl_.Microseconds()) + 1);
            }
            const uint64_t tick = platform::TicksAt(Microseconds());
            if (!waiting_) wait_from_tick_ = tick;
            waiting_ = true;
            if (typing_.empty() && tick >= wait_from_tick_ + steps_[next_].wait_ticks) {
                waiting_ = false;
                for (const BiosKey key : steps_[next_++].keys()) typing_.push_back(key);
            }
        }
        if (why == platform::Wait::ReadKey && platform::KeyBufferEmpty(m) && !typing_.empty()) {
            platform::PushKey(typing_.front());
            typing_.erase(typing_.begin());
        }
        sdl_.Poll(m, why);
    }
    void SpeakerChanged(uint64_t micros, uint16_t hz) override { sdl_.SpeakerChanged(micros, hz); }
    void VideoModeChanged(const platform::Machine& m) override { sdl_.VideoModeChanged(m); }

   private:
    host::SdlHost& sdl_;
    std::vector<Step> steps_;
    size_t next_ = 0;
    Keys typing_;  // the keys of the step still to come
    bool started_ = false;
    uint64_t start_us_ = 0;
    bool waiting_ = false;
    uint64_t wait_from_tick_ = 0;
};

// The same hit in a window, under SDL's offscreen video driver: the window shows the shot
// rising and then exactly the pictures the headless host shows.
TEST(BlimpolaFrames, BothHostsShowTheSameShot)
{
    // 9:00, moved on to the start of a tick, so both runs count ticks from the same moment.
    constexpr uint64_t TickStartUs =
        (589891ull * 65536 * 1000000 + platform::PitClockHz - 1) / platform::PitClockHz;
    WatchedHit headless;
    {
        TestMachine pc(Display::Cga, {}, TickStartUs);
        headless = WatchAHit(pc);
    }

    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    host::Options options;
    options.scale = 1;
    options.mute = true;
    const std::unique_ptr<host::SdlHost> sdl = host::CreateSdlHost(options);
    WatchedHit window;
    std::vector<Frame> frames;
    size_t from = 0;
    sdl->OnFrame([&frames](uint64_t micros, const host::ScreenImage& picture) {
        frames.push_back({micros, picture});
    });
    SdlChild child(*sdl, {{0, AimAtTheRightBall},
                          {SeenAimingTicks, Look([&] {
                               NoteTheFire(window);
                               from = frames.size();
                           })},
                          {0, [] { return Keys{Key::Enter}; }},
                          {SeenAimingTicks, [] { return Keys{Key::Esc}; }}});
    platform::ResetMachine(Display::Cga, &child);
    platform::Pc().clock.start_time_of_day_us = TickStartUs;
    int code = -1;
    try {
        shell::DetectDisplay();
        common::EnterGraphics(0);
        blimpola::PlayBlimpola(3, 1);
        code = 0;
    } catch (const platform::ProgramExit& e) {
        code = e.code;
    }
    platform::ResetMachine(Display::Vga, nullptr);
    EXPECT_EQ(code, 0);
    window.after.assign(frames.begin() + static_cast<long>(from), frames.end());

    ASSERT_EQ(window.column, headless.column) << "the same round";
    EXPECT_TRUE(window.before.pixels == headless.before.pixels);
    // The window's refreshes fall on other steps of the flight than the headless ones, but
    // it too shows the shot rising, and a step both show is the same picture.
    std::vector<int> window_tops;
    std::vector<int> headless_tops;
    const size_t window_shots = ShotFrames(window, &window_tops);
    const size_t headless_shots = ShotFrames(headless, &headless_tops);
    EXPECT_GE(window_shots, 3u);
    const int step = (Scene.u >> 2) + 1;
    for (size_t i = 1; i < window_tops.size(); ++i) {
        const int rise = window_tops[i - 1] - window_tops[i];
        EXPECT_TRUE(rise > 0 && rise % step == 0) << "frame " << i << " rose " << rise;
    }
    int common_steps = 0;
    for (size_t i = 0; i < window_shots; ++i)
        for (size_t j = 0; j < headless_shots; ++j) {
            if (window_tops[i] != headless_tops[j]) continue;
            ++common_steps;
            EXPECT_TRUE(window.after[i].picture.pixels == headless.after[j].picture.pixels);
        }
    EXPECT_GT(common_steps, 0);
    // From the end of the flight on, every picture lasts ticks: both show the same ones.
    ASSERT_EQ(window.after.size() - window_shots, headless.after.size() - headless_shots);
    for (size_t i = 0; i + window_shots < window.after.size(); ++i)
        EXPECT_TRUE(window.after[window_shots + i].picture.pixels ==
                    headless.after[headless_shots + i].picture.pixels)
            << "picture " << i << " after the flight";
}

}  // namespace
