// SPDX-License-Identifier: GPL-3.0-or-later
// FIZZLETOP played as a child plays it: aiming at the star on show, answering, holding Shift.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "common/display.h"
#include "common/helpers.h"
#include "games/fizzletop/play.h"
#include "games/fizzletop/scene.h"
#include "host/bios_keys.h"
#include "platform/graphics.h"
#include "platform/machine.h"
#include "score/score.h"
#include "shell/startup.h"
#include "support/game_cases.h"
#include "support/listening.h"
#include "support/round_ending.h"
#include "support/screen_text.h"
#include "support/test_machine.h"

namespace {

using fizzletop::Round;
using fizzletop::StarColumnX;
using fizzletop::StarCount;
using platform::BiosKey;
using platform::Display;
using testing_support::Child;
using testing_support::EndingRun;
using testing_support::GraphicText;
using testing_support::NineOClockUs;
using testing_support::TestMachine;
using testing_support::Tone;
namespace Key = testing_support::Key;

using Keys = std::vector<BiosKey>;
using Decide = std::function<Keys()>;

constexpr int BlocksInARound = 12;  // ten stars, the shot and the gun

// The play viewport's top-left corner on the screen: under the title strip, from x = 0.
constexpr int ViewTop = 13;

const BiosKey Comma = *host::CharKey(',');
const BiosKey FullStop = *host::CharKey('.');

// Plays FIZZLETOP on the test machine as its entry would, graphics opened with background 0;
// returns the exit code (0 when play returned).
int Play(TestMachine& pc, uint8_t play_type, uint8_t range_choice, uint8_t speed_level)
{
    return pc.Run([&] {
        shell::DetectDisplay();
        common::EnterGraphics(0);
        fizzletop::PlayFizzletop(play_type, range_choice, speed_level);
    });
}

uint8_t ViewPixel(const TestMachine& pc, int x, int y)
{
    return pc.PixelAt(x, y + ViewTop);
}

bool Hercules()
{
    return common::GraphDriver == common::HercDriver;
}
uint8_t HillColour()
{
    return Hercules() ? 1 : 3;
}

const fizzletop::Layout& Scene = Round.layout;

int GunColumn()
{
    return (Round.gun_x / Scene.u - 1) / 2;
}

// The shortest way of the gun to column c: Space and Right step right, Left steps left.
Keys MoveTo(int c)
{
    const int right = (c - GunColumn() + StarCount) % StarCount;
    if (right <= StarCount / 2) return Keys(static_cast<size_t>(right), Key::Right);
    return Keys(static_cast<size_t>(StarCount - right), Key::Left);
}

uint16_t ValueOnShow()
{
    return Round.star_value[Round.current];
}
bool OnShowIsGreater()
{
    return ValueOnShow() > Round.reference_value;
}

// The keys that bring the gun under the star on show and fire the right or the wrong answer.
Decide Answer(bool right)
{
    return [right] {
        Keys keys = MoveTo(Round.current);
        keys.push_back(OnShowIsGreater() == right ? FullStop : Comma);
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

// True when the screen shows star i's captured pixels with its corner at (x, y) of the play
// viewport; `xor_with` is what lies under an XOR put (0 for a plain put).
bool ShowsStar(const TestMachine& pc, int i, int x, int y, uint8_t xor_with = 0, int skip_rows = 0)
{
    const platform::Image& image = Round.stars[static_cast<size_t>(i)].image;
    if (image.Empty()) return false;
    const uint8_t* data = image.Data();
    const int w = data[0] | data[1] << 8;
    const int h = data[2] | data[3] << 8;
    for (int row = skip_rows; row < h; ++row)
        for (int col = 0; col < w; ++col)
            if (ViewPixel(pc, x + col, y + row) != (data[4 + row * w + col] ^ xor_with))
                return false;
    return true;
}

int RankOf(uint16_t value)
{
    return static_cast<int>(std::find(Round.sorted_value.begin(), Round.sorted_value.end(), value) -
                            Round.sorted_value.begin());
}

// Where star i belongs in its zone.
fizzletop::Place SlotOf(int i)
{
    const uint16_t v = Round.star_value[static_cast<size_t>(i)];
    return fizzletop::ZoneSlot(RankOf(v), v > Round.reference_value);
}

bool InItsSlot(const TestMachine& pc, int i)
{
    const fizzletop::Place slot = SlotOf(i);
    const fizzletop::StarRecord& star = Round.stars[static_cast<size_t>(i)];
    return star.done == 1 && star.left == slot.left && star.top == slot.top &&
           ShowsStar(pc, i, slot.left, slot.top);
}

// The centre of chance oval n on the hill, in the play viewport.
struct Point {
    int x;
    int y;
};
Point OvalCentre(int n)
{
    static constexpr std::array<int, 4> Twelfths = {3, 6, 8, 10};
    static constexpr std::array<int, 4> Div = {20, 20, 40, 40};
    static constexpr std::array<int, 4> CgaMul = {16, 15, 35, 33};
    static constexpr std::array<int, 4> HercMul = {15, 14, 32, 30};
    const size_t k = static_cast<size_t>(n);
    return {(common::MaxX / 12) * Twelfths[k],
            (common::MaxY / Div[k]) * (Hercules() ? HercMul[k] : CgaMul[k])};
}
bool OvalShown(const TestMachine& pc, int n)
{
    const Point p = OvalCentre(n);
    return ViewPixel(pc, p.x, p.y) == (Hercules() ? 0 : 2);
}

// Passes everything to the test machine's host, and lets a test watch the polls and the tones.
class Spy : public platform::Host {
   public:
    explicit Spy(TestMachine& pc) : pc_(pc) { pc_.Pc().host = this; }
    ~Spy() override { pc_.Pc().host = &pc_.Host(); }
    Spy(const Spy&) = delete;
    Spy& operator=(const Spy&) = delete;

    std::function<void(platform::Wait)> on_poll = [](platform::Wait) {};
    std::function<void(uint16_t)> on_tone = [](uint16_t) {};

    uint64_t Microseconds() override { return pc_.Host().Microseconds(); }
    void Sleep(uint32_t micros) override { pc_.Host().Sleep(micros); }
    void Poll(platform::Machine& m, platform::Wait why) override
    {
        pc_.Host().Poll(m, why);
        on_poll(why);
    }
    void SpeakerChanged(uint64_t micros, uint16_t hz) override
    {
        pc_.Host().SpeakerChanged(micros, hz);
        on_tone(hz);
    }
    void VideoModeChanged(const platform::Machine& m) override { pc_.Host().VideoModeChanged(m); }

   private:
    TestMachine& pc_;
};

// Shift keys the child holds down until the shot they fire starts to crackle: once the game
// has seen them held, the next sound lets them go, so they fire in one pass.
class ShiftHand {
   public:
    explicit ShiftHand(Spy& spy)
    {
        spy.on_poll = [this](platform::Wait why) {
            seen_ = seen_ || (held_ != 0 && why == platform::Wait::ShiftFlags);
        };
        spy.on_tone = [this](uint16_t) {
            if (!seen_) return;
            platform::Pc().keyboard.shift_flags &= static_cast<uint8_t>(~held_);
            held_ = 0;
            seen_ = false;
        };
    }
    // Holds the keys now, typing `keys` with them.
    Decide Hold(uint8_t bits, Keys keys = {})
    {
        return [this, bits, keys] {
            held_ = bits;
            seen_ = false;
            platform::Pc().keyboard.shift_flags |= bits;
            return keys;
        };
    }

   private:
    uint8_t held_ = 0;
    bool seen_ = false;
};

// The tones from speaker change `from` on, leaving out the crackles of the shots (1 ms steps)
// and the short breaks between two sounds.
std::vector<Tone> HeardSince(TestMachine& pc, size_t from)
{
    const uint64_t tod = pc.Pc().clock.start_time_of_day_us;
    auto tick = [tod](uint64_t us) { return (tod + us) * platform::PitClockHz / 65536 / 1000000; };
    const auto& log = pc.SpeakerLog();
    std::vector<Tone> tones;
    for (size_t i = from; i < log.size(); ++i) {
        const uint64_t end = i + 1 < log.size() ? log[i + 1].micros : pc.Host().Now();
        if (end - log[i].micros < 20000) continue;
        if (!tones.empty() && tones.back().hz == 0 && log[i].hz == 0) continue;
        tones.push_back({log[i].hz, tick(end) - tick(log[i].micros)});
    }
    // The silence the child waited in before looking is no part of it.
    if (!tones.empty() && tones.back().hz == 0) tones.pop_back();
    return tones;
}

Decide MarkTones(TestMachine& pc, size_t& mark)
{
    return Look([&pc, &mark] { mark = pc.SpeakerLog().size(); });
}

const std::vector<Tone> WrongTones = {{175, 3}, {131, 3}};

// The notes of FIZZLETOP's tune, phrase by phrase; a break between two equal notes is too short
// to count.
const std::array<std::vector<Tone>, 14> Phrases = {{
    {{698, 8}, {698, 8}},
    {{1047, 8}, {1047, 8}},
    {{1174, 8}},
    {{1174, 8}},
    {{1047, 16}},
    {{932, 8}, {932, 8}},
    {{880, 8}, {880, 8}},
    {{784, 8}},
    {{784, 8}},
    {{698, 16}},
    {{1047, 8}, {1047, 8}},
    {{932, 8}, {932, 8}},
    {{880, 8}, {880, 8}},
    {{784, 16}},
}};

std::vector<Tone> PhraseTones(int first, int last)
{
    std::vector<Tone> tones;
    for (int p = first; p <= last; ++p)
        tones.insert(tones.end(), Phrases[static_cast<size_t>(p)].begin(),
                     Phrases[static_cast<size_t>(p)].end());
    return tones;
}

// ---- The round played right ----------------------------------------------

using WinCase = testing_support::GameCase;

class FizzletopRightAnswers : public ::testing::TestWithParam<WinCase> {};

// Nine right answers: every star flies to the slot of its rank in its zone, no two share one,
// and the won round lines the stars up in ascending order across the hill.
TEST_P(FizzletopRightAnswers, SortEveryStarIntoItsSlotAndLineThemUp)
{
    const WinCase w = GetParam();
    TestMachine pc(w.display);
    Child child(pc);
    child.Then(Key::Space);
    for (int answer = 1; answer < StarCount - 1; ++answer) {
        child.Then(Answer(true)).Then(Look([&, answer] {
            std::set<std::pair<int, int>> slots;
            for (int i = 0; i < StarCount; ++i) {
                if (i == Round.reference || Round.stars[static_cast<size_t>(i)].done == 0) continue;
                EXPECT_TRUE(InItsSlot(pc, i)) << "star " << i;
                slots.insert({Round.stars[static_cast<size_t>(i)].left,
                              Round.stars[static_cast<size_t>(i)].top});
            }
            EXPECT_EQ(slots.size(), static_cast<size_t>(answer));
            EXPECT_EQ(Round.chances_left, 4);
        }));
    }
    // The ninth answer wins: the stars line up with the tune, and the game waits for a key.
    size_t mark = 0;
    child.Then(MarkTones(pc, mark)).Then(Answer(true));
    child.Then(Look([&] {
        for (int m = 0; m < StarCount; ++m) {
            const int x = StarColumnX(m);
            const int y = Scene.lineup_y;
            const int s = Scene.s;
            const uint16_t value = Round.sorted_value[static_cast<size_t>(m)];
            int j = 0;
            while (Round.star_value[static_cast<size_t>(j)] != value) ++j;
            const fizzletop::StarRecord& star = Round.stars[static_cast<size_t>(j)];
            EXPECT_EQ(star.left, x - s) << "rank " << m;
            EXPECT_EQ(star.top, y - s) << "rank " << m;
            if (j == Round.reference) {
                // Drawn afresh: a solid star on CGA, an outline on Hercules.
                if (Hercules()) {
                    EXPECT_EQ(ViewPixel(pc, x - s - 7, y), 0);
                } else {
                    EXPECT_EQ(ViewPixel(pc, x - s / 2, y), 2);
                }
            } else {
                // Put with XOR over the hill; with Dominoes its label touches its top rows.
                EXPECT_TRUE(ShowsStar(pc, j, x - s, y - s, HillColour(), 3)) << "rank " << m;
            }
            // Dominoes are labelled with their value above the star; numbers are not.
            int dark_above = 0;
            for (int dy = -4; dy <= 2; ++dy)
                for (int dx = -8; dx <= 8; ++dx)
                    dark_above += ViewPixel(pc, x + dx, y - s - 2 + dy) == 0;
            if (w.play_type == 1) {
                EXPECT_GT(dark_above, 0) << "rank " << m;
            } else {
                EXPECT_EQ(dark_above, 0) << "rank " << m;
            }
        }
        // The stars sorted stay in their zones.
        for (int i = 0; i < StarCount; ++i) {
            if (i == Round.reference) continue;
            const fizzletop::Place slot = SlotOf(i);
            EXPECT_TRUE(ShowsStar(pc, i, slot.left, slot.top)) << "star " << i;
        }
    }));
    child.Then(Key::Esc);
    EXPECT_EQ(Play(pc, w.play_type, w.range_choice, 1), 0);
    EXPECT_EQ(pc.LiveHeapBlocks(), 0);
    // The star's tone, the two pauses of the answers display with no star left, then one phrase
    // of the tune for each star of the line-up.
    std::vector<Tone> tones = HeardSince(pc, mark);
    ASSERT_GE(tones.size(), 2u);
    EXPECT_EQ(tones[0], (Tone{1047, 2}));
    EXPECT_GE(tones[1].ticks, 18u);
    EXPECT_EQ(tones[1].hz, 0);
    EXPECT_EQ(std::vector<Tone>(tones.begin() + 2, tones.end()), PhraseTones(0, 9));
}

INSTANTIATE_TEST_SUITE_P(Fizzletop, FizzletopRightAnswers,
                         ::testing::Values(WinCase{Display::Cga, 2, 1}, WinCase{Display::Cga, 1, 1},
                                           WinCase{Display::Cga, 2, 3},
                                           WinCase{Display::Hercules, 1, 1},
                                           WinCase{Display::Hercules, 2, 2}));

// ---- Wrong answers and the chances ---------------------------------------

struct ChanceCase {
    uint8_t speed_level;
    int chances;
};

class FizzletopWrongAnswers : public ::testing::TestWithParam<ChanceCase> {};

// Each wrong answer buzzes and paints out the oval of the highest number; the last chance ends
// the round with the answers display: every star left flies to its slot, the ovals go.
TEST_P(FizzletopWrongAnswers, TakeTheOvalsFromTheHighestDownAndTheLastShowsTheAnswers)
{
    const ChanceCase c = GetParam();
    TestMachine pc(Display::Cga);
    Child child(pc);
    size_t mark = 0;
    int on_show = 0;
    child.Then(Look([&] {
        for (int n = 0; n < 4; ++n) EXPECT_EQ(OvalShown(pc, n), n < c.chances) << "oval " << n;
    }));
    child.Then(Key::Space);
    for (int wrong = 1; wrong < c.chances; ++wrong) {
        child.Then(MarkTones(pc, mark)).Then(Answer(false)).Then(Look([&, wrong] {
            EXPECT_EQ(Round.chances_left, c.chances - wrong);
            for (int n = 0; n < 4; ++n)
                EXPECT_EQ(OvalShown(pc, n), n < c.chances - wrong) << "oval " << n;
            EXPECT_EQ(HeardSince(pc, mark), WrongTones);
            int done = 0;
            for (const fizzletop::StarRecord& star : Round.stars) done += star.done;
            EXPECT_EQ(done, 1) << "only the reference has left the row";
        }));
    }
    child.Then(MarkTones(pc, mark)).Then(Look([&] { on_show = Round.current; }));
    child.Then(Answer(false)).Then(Look([&] {
        EXPECT_EQ(Round.chances_left, 0);
        for (int i = 0; i < StarCount; ++i) {
            if (i == Round.reference) continue;
            EXPECT_TRUE(InItsSlot(pc, i)) << "star " << i;
        }
        for (int n = 0; n < 4; ++n) EXPECT_FALSE(OvalShown(pc, n)) << "oval " << n;
        // The buzz, then nine stars fly, one tone and a pause each; no line-up tune follows.
        std::vector<Tone> answers = WrongTones;
        answers.push_back({0, 9 + 9});
        for (int star = 0; star < StarCount - 1; ++star) {
            if (star > 0) answers.push_back({0, 9});
            answers.push_back({1047, 2});
        }
        std::vector<Tone> tones = HeardSince(pc, mark);
        // The two pauses of 9 ticks, and the end of the pass the buzz came in.
        ASSERT_GT(tones.size(), 2u);
        EXPECT_GE(tones[2].ticks, 18u);
        EXPECT_LE(tones[2].ticks, 19u);
        tones[2].ticks = 18;
        EXPECT_EQ(tones, answers);
        // The gun is gone: the hill shows where it stood.
        EXPECT_EQ(ViewPixel(pc, Round.gun_x - Scene.s + 3, Scene.gun_y), HillColour());
    }));
    child.Then(Key::Esc);
    EXPECT_EQ(Play(pc, 2, 2, c.speed_level), 0);
    EXPECT_EQ(pc.LiveHeapBlocks(), 0);
}

INSTANTIATE_TEST_SUITE_P(Fizzletop, FizzletopWrongAnswers,
                         ::testing::Values(ChanceCase{0, 4}, ChanceCase{1, 4}, ChanceCase{2, 3},
                                           ChanceCase{3, 2}, ChanceCase{4, 1}),
                         [](const ::testing::TestParamInfo<ChanceCase>& info) {
                             return "Speed" + std::to_string(info.param.speed_level);
                         });

TEST(Fizzletop, AShotAtAColumnWithoutTheStarOnShowOnlyBuzzes)
{
    TestMachine pc(Display::Cga);
    Child child(pc);
    size_t mark = 0;
    std::vector<uint8_t> page;
    child.Then(Key::Space);
    child.Then(Decide([] { return MoveTo((Round.current + 1) % StarCount); }));
    child.Then(MarkTones(pc, mark)).Then(Look([&] {
        page.assign(pc.Pc().video.pixels.begin(), pc.Pc().video.pixels.end());
    }));
    child.Then(Comma).Then(Look([&] {
        EXPECT_EQ(Round.chances_left, 4);
        EXPECT_EQ(Round.hit_column, GunColumn());
        EXPECT_TRUE(std::equal(page.begin(), page.end(), pc.Pc().video.pixels.begin()));
        EXPECT_EQ(HeardSince(pc, mark), WrongTones);
    }));
    child.Then(Key::Esc);
    EXPECT_EQ(Play(pc, 2, 1, 0), 0);
}

// ---- The Shift keys ------------------------------------------------------

// Holding both Shift keys fires once and judges GREATER, then LESS, for the same star: one of
// them is right and sorts it, the other costs a chance.
TEST(Fizzletop, BothShiftKeysJudgeGreaterThenLessAndCostOneChance)
{
    for (const uint64_t start : {0ull, 1ull, 2ull, 3ull}) {
        SCOPED_TRACE(testing::Message() << "start " << start);
        TestMachine pc(Display::Cga, {}, NineOClockUs + start * 3100000);
        Spy spy(pc);
        ShiftHand hand(spy);
        Child child(pc);
        size_t mark = 0;
        int star = 0;
        bool greater = false;
        child.Then(Key::Space).Then(Decide([] { return MoveTo(Round.current); }));
        child.Then(MarkTones(pc, mark)).Then(Look([&] {
            star = Round.current;
            greater = OnShowIsGreater();
        }));
        child.Then(hand.Hold(platform::LeftShiftBit | platform::RightShiftBit)).Then("wait:1");
        child.Then(Look([&] {
            EXPECT_EQ(Round.chances_left, 3);
            EXPECT_TRUE(InItsSlot(pc, star));
            EXPECT_FALSE(OvalShown(pc, 3));
            const std::vector<Tone> tones = HeardSince(pc, mark);
            // The star's tone first when GREATER is right, the buzz first when it is wrong.
            const std::vector<Tone> sorted_first = {{1047, 2}, {175, 3}, {131, 3}};
            const std::vector<Tone> buzz_first = {{175, 3}, {131, 3}, {1047, 2}};
            EXPECT_EQ(tones, greater ? sorted_first : buzz_first);
        }));
        child.Then(Key::Esc);
        EXPECT_EQ(Play(pc, 2, 2, 1), 0);
    }
}

// With Shift, the comma and full stop keys type "<" and ">", which fire nothing themselves:
// the Shift key held decides, the left one LESS and the right one GREATER.
TEST(Fizzletop, TheHeldShiftKeyDecidesWhatCommaAndFullStopFire)
{
    struct Case {
        char key;
        bool same_side;  // the Shift key held is the one of the star's side
    };
    for (const Case c : {Case{',', true}, Case{',', false}, Case{'.', true}, Case{'.', false}}) {
        SCOPED_TRACE(testing::Message() << c.key << (c.same_side ? " same side" : " other side"));
        TestMachine pc(Display::Cga);
        Spy spy(pc);
        ShiftHand hand(spy);
        Child child(pc);
        int star = 0;
        child.Then(Key::Space).Then(Decide([] { return MoveTo(Round.current); }));
        child.Then(Decide([&] {
            star = Round.current;
            const bool right_shift = OnShowIsGreater() == c.same_side;
            const BiosKey typed = *host::CharKey(c.key, {true, false, false});
            EXPECT_EQ(typed.ch, c.key == ',' ? '<' : '>');
            return hand.Hold(right_shift ? platform::RightShiftBit : platform::LeftShiftBit,
                             {typed})();
        }));
        child.Then("wait:1").Then(Look([&] {
            EXPECT_EQ(Round.chances_left, c.same_side ? 4 : 3);
            EXPECT_EQ(Round.stars[static_cast<size_t>(star)].done, c.same_side ? 1 : 0);
            if (c.same_side) {
                EXPECT_TRUE(InItsSlot(pc, star));
            }
        }));
        child.Then(Key::Esc);
        EXPECT_EQ(Play(pc, 2, 1, 1), 0);
    }
}

// A Shift key held at the start starts the countdown and fires in the first pass.
TEST(Fizzletop, AShiftKeyHeldAtTheStartFiresAtOnce)
{
    TestMachine pc(Display::Cga);
    Spy spy(pc);
    ShiftHand hand(spy);
    Child child(pc);
    int star = 0;
    child.Then(Decide([] { return MoveTo(Round.current); }));
    child.Then(Decide([&] {
        star = Round.current;
        return hand.Hold(OnShowIsGreater() ? platform::RightShiftBit : platform::LeftShiftBit,
                         {Key::Space})();
    }));
    child.Then("wait:1").Then(Look([&] {
        EXPECT_EQ(Round.stars[static_cast<size_t>(star)].done, 1);
        EXPECT_EQ(Round.chances_left, 4);
    }));
    child.Then(Key::Esc);
    EXPECT_EQ(Play(pc, 2, 1, 1), 0);
}

// At EXPERT's one chance, a pass that judges twice ends the round all the same. With both Shift
// keys the star is sorted by one answer and the chance lost by the other: the answers display
// leaves that star in its slot. A comma typed before the left Shift went down is judged with
// it: two wrong answers, and the count of chances stays at 0 instead of wrapping round.
TEST(Fizzletop, TheLastChanceEndsTheRoundWhateverElseThePassJudges)
{
    for (const bool comma_too : {false, true}) {
        SCOPED_TRACE(comma_too ? "comma and left Shift" : "both Shift keys");
        TestMachine pc(Display::Cga);
        Spy spy(pc);
        ShiftHand hand(spy);
        Child child(pc);
        int star = 0;
        bool greater = false;
        // 'a' starts the countdown, so that the Shift keys go down in the play loop.
        child.Then(Key::Space).Then('a').Then(Decide([] { return MoveTo(Round.current); }));
        child.Then(Decide([&] {
            star = Round.current;
            greater = OnShowIsGreater();
            if (!comma_too) return hand.Hold(platform::LeftShiftBit | platform::RightShiftBit)();
            // Both wrong when the star is greater; otherwise the right Shift, wrong, and the
            // full stop, wrong too.
            return greater ? hand.Hold(platform::LeftShiftBit, {Comma})()
                           : hand.Hold(platform::RightShiftBit, {FullStop})();
        }));
        child.Then("wait:1").Then(Look([&] {
            EXPECT_EQ(Round.chances_left, 0);
            for (int i = 0; i < StarCount; ++i) {
                if (i == Round.reference) continue;
                EXPECT_TRUE(InItsSlot(pc, i)) << "star " << i << (i == star ? ", on show" : "");
            }
        }));
        child.Then(Key::Esc);
        EXPECT_EQ(Play(pc, 2, 2, 4), 0);
        EXPECT_EQ(pc.LiveHeapBlocks(), 0);
    }
}

// ---- The gun -------------------------------------------------------------

bool GunShownAt(const TestMachine& pc, int column)
{
    // The gun's block over the hill, XORed: Ink2 on Ink3 gives colour 1.
    return ViewPixel(pc, StarColumnX(column) - Scene.s + 3, Scene.gun_y) == 1;
}

TEST(Fizzletop, TheGunStepsAColumnEitherWayAndWrapsRound)
{
    struct Step {
        BiosKey key;
        int delta;
    };
    const Step kinds[] = {
        {Key::Space, 1},           {Key::Right, 1},          {*host::CharKey('m'), 1},
        {*host::CharKey('M'), 1},  {Key::Left, -1},          {*host::CharKey('k'), -1},
        {*host::CharKey('K'), -1}, {*host::CharKey('a'), 0}, {Key::Up, 0}};
    // Eleven steps right and eleven left of every kind: the gun passes from the last column to
    // the first and back.
    std::vector<Step> steps;
    for (const Step& kind : kinds)
        for (int k = 0; k < (kind.delta == 0 ? 1 : 11); ++k) steps.push_back(kind);
    TestMachine pc(Display::Cga);
    Child child(pc);
    int column = 0;
    bool wrapped_right = false;
    bool wrapped_left = false;
    child.Then(Look([&] { column = GunColumn(); })).Then(Key::Space);
    for (const Step& step : steps) {
        child.Then(step.key).Then(Look([&, step] {
            const int next = (column + step.delta + StarCount) % StarCount;
            wrapped_right = wrapped_right || (column == 9 && next == 0);
            wrapped_left = wrapped_left || (column == 0 && next == 9);
            column = next;
            EXPECT_EQ(GunColumn(), column);
            for (int c = 0; c < StarCount; ++c) EXPECT_EQ(GunShownAt(pc, c), c == column) << c;
        }));
    }
    child.Then(Key::Esc);
    EXPECT_EQ(Play(pc, 2, 1, 0), 0);
    EXPECT_TRUE(wrapped_right);
    EXPECT_TRUE(wrapped_left);
}

// ---- The countdown -------------------------------------------------------

struct CountdownCase {
    uint8_t speed_level;
    uint32_t step_ticks;
};

class FizzletopCountdown : public ::testing::TestWithParam<CountdownCase> {};

// Left alone the countdown steps every StepTicks ticks from 90; the steps to 9 .. 0 buzz, and
// their buzz delays the next step as a shot would. At 0 the next round starts at once.
TEST_P(FizzletopCountdown, StepsEveryStepTicksBuzzesAtTheEndAndStartsTheNextRound)
{
    const CountdownCase c = GetParam();
    TestMachine pc(Display::Cga);
    Spy spy(pc);
    Child child(pc);
    std::vector<std::pair<uint64_t, int>> steps;  // elapsed tick, the number after the step
    spy.on_poll = [&](platform::Wait) {
        const int number = Round.countdown;
        if (steps.empty() || steps.back().second != number)
            steps.push_back({pc.Host().ElapsedTicks(), number});
    };
    size_t mark = 0;
    uint64_t zero_at = 0;
    child.Then(Key::Space).Then(MarkTones(pc, mark)).Then(*host::CharKey('a'));
    child.Then("wait:" + std::to_string(95 * c.step_ticks + 40));
    child.Then(Look([&] {
        // The second round waits for its start: its countdown is full again, its ovals back.
        EXPECT_EQ(Round.countdown, 90);
        EXPECT_EQ(Round.chances_left, c.speed_level == 4 ? 1 : 5 - c.speed_level);
        EXPECT_EQ(pc.LiveHeapBlocks(), BlocksInARound);
    }));
    child.Then(Key::Esc);
    EXPECT_EQ(Play(pc, 2, 2, c.speed_level), 0);

    // 90 at the start, then 89 .. 0, then 90 again for the second round.
    ASSERT_EQ(steps.size(), 92u);
    for (size_t k = 1; k < 91; ++k) {
        ASSERT_EQ(steps[k].second, 90 - static_cast<int>(k));
        if (k == 1) continue;
        const uint64_t gap = steps[k].first - steps[k - 1].first;
        const uint64_t buzz = steps[k - 1].second < 10 ? 2 : 0;
        EXPECT_EQ(gap, c.step_ticks + buzz) << "step to " << steps[k].second;
        if (steps[k].second == 0) zero_at = steps[k].first;
    }
    // The buzzes of the last ten steps, then straight on to the next round's reference tone
    // after its 20 ticks of blinking: no answers display.
    std::vector<Tone> tones = HeardSince(pc, mark);
    std::vector<Tone> expected;
    for (int step = 9; step >= 0; --step) {
        expected.push_back({175, 1});
        expected.push_back({131, 1});
        if (step > 0) expected.push_back({0, c.step_ticks});
    }
    expected.push_back({1047, 2});
    // The pause holds the rest of the last pass and the 20 ticks of the blink.
    ASSERT_EQ(tones.size(), 31u);
    EXPECT_GE(tones[29].ticks, 20u);
    EXPECT_LE(tones[29].ticks, 21u);
    tones.erase(tones.begin() + 29);
    EXPECT_EQ(tones, expected);
    EXPECT_LE(steps[91].first, zero_at + 3) << "the next round is set up at once";
}

INSTANTIATE_TEST_SUITE_P(Fizzletop, FizzletopCountdown,
                         ::testing::Values(CountdownCase{1, 9}, CountdownCase{2, 6},
                                           CountdownCase{3, 3}, CountdownCase{4, 2}),
                         [](const ::testing::TestParamInfo<CountdownCase>& info) {
                             return "Speed" + std::to_string(info.param.speed_level);
                         });

// The countdown strip at the bottom shows the speed's name and "COUNTDOWN" with the number
// between them; at NO TIME LIMIT the hill reaches down to the frame and nothing counts down.
TEST(Fizzletop, NoTimeLimitDrawsNoStripAndNeverCountsDown)
{
    for (const uint8_t speed : {0, 1}) {
        SCOPED_TRACE(testing::Message() << "speed " << int(speed));
        TestMachine pc(Display::Cga);
        Child child(pc);
        child.Then(Key::Space).Then(*host::CharKey('a')).Then("wait:300").Then(Look([&] {
            const int strip_top = common::MaxY - 12;
            int hill = 0;
            int strip_frame = 0;
            for (int x = 1; x < common::MaxX; ++x) {
                hill += pc.PixelAt(x, common::MaxY - 1) == 3;
                strip_frame += pc.PixelAt(x, strip_top) == 2;
            }
            if (speed == 0) {
                EXPECT_EQ(hill, common::MaxX - 1);
                EXPECT_EQ(strip_frame, 0);
                EXPECT_EQ(Round.countdown, 90);
            } else {
                EXPECT_EQ(hill, 0);
                EXPECT_EQ(strip_frame, common::MaxX - 1);
                EXPECT_LT(Round.countdown, 90);
                // Texts at both ends and the number in the middle, in colour 3.
                for (const int x : {5, common::MaxX / 2 - 8, common::MaxX - 5 - 72}) {
                    int lit = 0;
                    for (int dx = 0; dx < 16; ++dx)
                        for (int y = strip_top + 2; y < strip_top + 10; ++y)
                            lit += pc.PixelAt(x + dx, y) == 3;
                    EXPECT_GT(lit, 10) << "x " << x;
                }
            }
        }));
        child.Then(Key::Esc);
        EXPECT_EQ(Play(pc, 2, 1, speed), 0);
    }
}

// An arrow key that starts the round is read as its 0; its code goes with the pending keys,
// so it neither moves the gun nor starts the countdown, which waits for the next key.
TEST(Fizzletop, StartingWithAnArrowKeyDiscardsItsCode)
{
    TestMachine pc(Display::Cga);
    Child child(pc);
    int column = 0;
    child.Then(Look([&] { column = GunColumn(); })).Then(Key::Right).Then("wait:40");
    child.Then(Look([&] {
        EXPECT_EQ(GunColumn(), column);
        EXPECT_EQ(Round.countdown, 90);
    }));
    child.Then(Key::Right).Then("wait:20").Then(Look([&] {
        EXPECT_EQ(GunColumn(), (column + 1) % StarCount);
        EXPECT_EQ(Round.countdown, 90 - 20 / 9);
    }));
    child.Then(Key::Esc);
    EXPECT_EQ(Play(pc, 2, 1, 1), 0);
}

// ---- Every way out of a round --------------------------------------------

using Ending = testing_support::Ending<std::function<void(Child&)>>;

class FizzletopEndings : public ::testing::TestWithParam<Ending> {};

// At EXPERT (one chance) in "0 to 999".
TEST_P(FizzletopEndings, ReleaseEveryImage)
{
    const Ending& e = GetParam();
    EndingRun run(e.max_ticks);
    TestMachine& pc = run.pc;
    Child& child = run.child;
    e.play(child);
    EXPECT_EQ(Play(pc, 2, 3, 4), e.exit_code);
    EXPECT_EQ(run.live_in_round, BlocksInARound);
    EXPECT_EQ(pc.LiveHeapBlocks(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Fizzletop, FizzletopEndings,
    ::testing::Values(Ending{"EscAtTheStart", [](Child& c) { c.Then(Key::Esc); }, 0, 0},
                      Ending{"EscInPlay", [](Child& c) { c.Then("space right esc"); }, 0, 0},
                      Ending{"EscAfterTheAnswers",
                             [](Child& c) {
                                 c.Then(Key::Space).Then(Answer(false)).Then(Look([] {
                                     EXPECT_EQ(Round.chances_left, 0);
                                     for (const fizzletop::StarRecord& star : Round.stars)
                                         EXPECT_EQ(star.done, 1);
                                 }));
                                 c.Then(Key::Esc);
                             },
                             0, 0},
                      Ending{"TimeUpThenEscAtTheNextStart",
                             [](Child& c) { c.Then("space a wait:250 esc"); }, 0, 0},
                      // Virtual time runs out while the second round's reference blinks.
                      Ending{"StoppedInTheBlink", [](Child& c) { c.Then("space a wait:250"); }, 235,
                             4},
                      Ending{"StoppedWaitingForAKey", [](Child& c) { c.Then(Key::Space); }, 0, 3}),
    [](const ::testing::TestParamInfo<Ending>& info) { return info.param.name; });

// ---- The scene -----------------------------------------------------------

struct Size {
    int w;
    int h;
    bool operator==(const Size&) const = default;
};

Size SizeOf(const platform::Image& image)
{
    const uint8_t* data = image.Data();
    return {data[0] | data[1] << 8, data[2] | data[3] << 8};
}

struct SceneCase {
    Display display;
    std::array<int, 6> grid;  // u, S, star row, gun row, line-up row, zone line
    Size star;
    Size shot;
    Size gun;
    Point in_disc;     // from a star's centre: on its disc
    Point past_disc;   // from a star's centre: between two points, off the disc
    uint8_t lit;       // Ink2 and Ink3: the disc, the zone lines and the middle zone
    uint8_t item;      // the colour of the numbers on the stars
    int sparkle_drop;  // how far below a star's corner its sparkles begin
};
constexpr std::array<SceneCase, 2> SceneCases = {{
    {Display::Cga,
     {16, 14, 104, 165, 152, 85},
     {29, 29},
     {7, 7},
     {29, 22},
     {7, 5},
     {10, 9},
     2,
     1,
     0},
    {Display::Hercules,
     {36, 26, 182, 301, 266, 157},
     {53, 53},
     {13, 13},
     {53, 40},
     {13, 8},
     {16, 12},
     1,
     0,
     5},
}};

// The stars, the zones, the hill and the sprites stand where the layout puts them, with the
// Hercules star shrunk by the aspect, its disc smaller against its points and its items dark.
TEST(Fizzletop, TheSceneStandsOnItsGridOnBothDisplays)
{
    for (const SceneCase& sc : SceneCases) {
        SCOPED_TRACE(testing::Message() << "display " << int(sc.display));
        TestMachine pc(sc.display);
        Child child(pc);
        child
            .Then(Look([&] {
                const std::array<int, 6> grid = {Scene.u,     Scene.s,        Scene.row_y,
                                                 Scene.gun_y, Scene.lineup_y, Scene.zone_line};
                EXPECT_EQ(grid, sc.grid);
                EXPECT_EQ(SizeOf(Round.stars[0].image), sc.star);
                EXPECT_EQ(SizeOf(Round.shot), sc.shot);
                EXPECT_EQ(SizeOf(Round.gun), sc.gun);
                const int s = Scene.s;
                const int w = common::MaxX + 1;
                for (int i = 0; i < StarCount; ++i) {
                    if (i == Round.reference) continue;
                    const int x = StarColumnX(i);
                    const int y = Scene.row_y;
                    EXPECT_EQ(ViewPixel(pc, x + sc.in_disc.x, y + sc.in_disc.y), sc.lit) << i;
                    EXPECT_EQ(ViewPixel(pc, x + sc.past_disc.x, y + sc.past_disc.y), 0) << i;
                    EXPECT_EQ(ViewPixel(pc, x - s, y), HillColour()) << "a point's tip " << i;
                    int item = 0;
                    for (int dy = -3; dy <= 3; ++dy)
                        for (int dx = -4; dx <= 4; ++dx)
                            item += ViewPixel(pc, x + dx, y + dy) == sc.item;
                    EXPECT_GT(item, 3) << i;
                }
                // The zone lines and the solid middle zone; the LESS zone is empty.
                EXPECT_EQ(ViewPixel(pc, 3, Scene.zone_line), sc.lit);
                EXPECT_EQ(ViewPixel(pc, (4 * w) / 10, Scene.zone_line - 3), sc.lit);
                EXPECT_EQ(ViewPixel(pc, (4 * w) / 10 + 2, Scene.zone_line - 2), HillColour());
                EXPECT_EQ(ViewPixel(pc, w / 10, 5 * s), 0);
                EXPECT_EQ(ViewPixel(pc, w / 20, 2 * s - 1), sc.lit) << "the LESS label's box";
                // The hill below the ovals.
                EXPECT_EQ(ViewPixel(pc, w / 2, (common::MaxY / 10) * 8 + 20), HillColour());
                // The sparkles where the reference left the row: on Hercules they start 5
                // rows lower and reach 5 rows past the star's box.
                const fizzletop::StarRecord& ref = Round.stars[Round.reference];
                int top_rows = 0;
                int past_box = 0;
                for (int dx = 0; dx < 2 * s; ++dx) {
                    for (int dy = 0; dy < 5; ++dy)
                        if (ref.top + dy != Scene.zone_line)  // it crosses the Hercules row
                            top_rows += ViewPixel(pc, ref.left + dx, ref.top + dy) != 0;
                    for (int dy = 2 * s; dy < 2 * s + 3; ++dy)
                        past_box += ViewPixel(pc, ref.left + dx, ref.top + dy) != 0;
                }
                EXPECT_EQ(top_rows > 0, sc.sparkle_drop == 0);
                EXPECT_EQ(past_box > 0, sc.sparkle_drop > 0);
            }))
            .Then(Key::Esc);
        EXPECT_EQ(Play(pc, 2, 2, 1), 0);
    }
}

// The reference's item blinks ten times, a tick hidden and a tick shown, before the reference
// leaves the row; on CGA its hiding colour is black, on Hercules the disc's own.
TEST(Fizzletop, TheReferenceBlinksTenTimesThenLeavesTheRow)
{
    for (const Display display : {Display::Cga, Display::Hercules}) {
        for (const uint8_t play_type : {1, 2}) {
            SCOPED_TRACE(testing::Message()
                         << "display " << int(display) << " play " << int(play_type));
            TestMachine pc(display);
            Spy spy(pc);
            Child child(pc);
            std::vector<char> states;  // 'N' shown, 'H' hidden, 'G' gone from the row
            spy.on_poll = [&](platform::Wait why) {
                if (why != platform::Wait::Ticks || !common::OnHercules() != !Hercules()) return;
                if (pc.Pc().video.kind == platform::VideoKind::Text) return;
                const int x = StarColumnX(Round.reference);
                const int y = Scene.row_y;
                const uint8_t disc = Hercules() ? 1 : 2;
                char state = 'G';
                if (Scene.s != 0 && ViewPixel(pc, x + Scene.s / 2, y) == disc) {
                    int dark = 0;
                    for (int dy = -Scene.s / 4; dy <= Scene.s / 4; ++dy)
                        for (int dx = -Scene.s / 4; dx <= Scene.s / 4; ++dx)
                            dark += ViewPixel(pc, x + dx, y + dy) == 0;
                    state = (dark > 0) == Hercules() ? 'N' : 'H';
                }
                if (states.empty() || states.back() != state) states.push_back(state);
            };
            child.Then(Key::Esc);
            EXPECT_EQ(Play(pc, play_type, 1, 0), 0);
            std::string seen(states.begin(), states.end());
            const size_t first = seen.find_first_not_of('G');
            ASSERT_NE(first, std::string::npos);
            EXPECT_EQ(seen.substr(first), "HNHNHNHNHNHNHNHNHNHNG");
        }
    }
}

// ---- The values ----------------------------------------------------------

struct RangeCase {
    uint8_t play_type;
    uint8_t range_choice;
    uint16_t size;  // values 0 .. size - 1
};

void PrintTo(const RangeCase& r, std::ostream* os)
{
    *os << "play " << int(r.play_type) << " range " << int(r.range_choice);
}

class FizzletopRanges : public ::testing::TestWithParam<RangeCase> {};

TEST_P(FizzletopRanges, GiveTenDistinctValuesOfTheRange)
{
    const RangeCase r = GetParam();
    TestMachine pc(Display::Cga);
    platform::Randomize();
    std::set<uint16_t> seen;
    for (int draw = 0; draw < 300; ++draw) {
        fizzletop::PickTenValues(r.play_type, r.range_choice);
        const std::set<uint16_t> values(Round.star_value.begin(), Round.star_value.end());
        ASSERT_EQ(values.size(), 10u) << "draw " << draw;
        EXPECT_LT(*values.rbegin(), r.size);
        seen.insert(values.begin(), values.end());
    }
    if (r.size == 10) {
        EXPECT_EQ(seen.size(), 10u);
    } else {
        EXPECT_GT(*seen.rbegin(), r.size - r.size / 10) << "the top of the range comes up";
    }
}

INSTANTIATE_TEST_SUITE_P(Fizzletop, FizzletopRanges,
                         ::testing::Values(RangeCase{1, 1, 10}, RangeCase{2, 1, 10},
                                           RangeCase{2, 2, 100}, RangeCase{2, 3, 1000}));

// Over many rounds the reference is never the smallest or the largest value, so both zones get
// a star; with the digits it is one of 1 .. 8, and each of them comes up.
TEST(Fizzletop, TheReferenceIsNeverTheSmallestOrTheLargest)
{
    for (const uint8_t range : {1, 3}) {
        std::set<uint16_t> references;
        for (uint64_t start = 0; start < 40; ++start) {
            TestMachine pc(Display::Cga, {}, NineOClockUs + start * 1300000);
            Child child(pc);
            child
                .Then(Look([&] {
                    EXPECT_NE(Round.reference_value, Round.sorted_value[0]);
                    EXPECT_NE(Round.reference_value, Round.sorted_value[9]);
                    EXPECT_EQ(Round.star_value[Round.reference], Round.reference_value);
                    EXPECT_TRUE(
                        std::is_sorted(Round.sorted_value.begin(), Round.sorted_value.end()));
                    references.insert(Round.reference_value);
                }))
                .Then(Key::Esc);
            EXPECT_EQ(Play(pc, 2, range, 0), 0);
        }
        if (range == 1) {
            EXPECT_EQ(references, (std::set<uint16_t>{1, 2, 3, 4, 5, 6, 7, 8}));
        } else {
            EXPECT_GT(references.size(), 30u);
        }
    }
}

// ---- Scoring -------------------------------------------------------------

// The header of every round counts the rounds played and won; after the last round the score
// record sums them up, with the tune when every round was won, and waits for C.
TEST(Fizzletop, AScoredGameEndsWithTheScoreRecord)
{
    for (const bool lose_one : {false, true}) {
        SCOPED_TRACE(lose_one ? "four of five" : "full marks");
        TestMachine pc(Display::Cga, {"/0V"});
        score::ScoreLevel = 5;
        Child child(pc);
        size_t mark = 0;
        int won = 0;
        for (int round = 0; round < 5; ++round) {
            child.Then(Look([&, round] {
                const int max_x = common::MaxX;
                const uint8_t side = static_cast<uint8_t>(common::MaxColour);
                EXPECT_EQ(GraphicText(pc, 1, 2, max_x / 2 - 40, 9, side),
                          "Played: " + std::to_string(round));
                EXPECT_EQ(GraphicText(pc, max_x / 2 + 40, 2, max_x - 1, 9, side),
                          "Score: " + std::to_string(won) + "[5]");
                EXPECT_EQ(GraphicText(pc, max_x / 2 - 40, 2, max_x / 2 + 40, 9, common::Ink1),
                          "FIZZLETOP");
            }));
            child.Then(Key::Space);
            const bool lose = lose_one && round == 2;
            for (int answer = 0; answer < (lose ? 4 : 9); ++answer) child.Then(Answer(!lose));
            if (!lose) child.Then(Look([&] { ++won; }));
            if (round == 4) child.Then(MarkTones(pc, mark));
            child.Then(Key::Space);
        }
        child.Then(Look([&] {
            const int max_x = common::MaxX;
            const int row = common::MaxY / 6;
            // A blank at the end of a line cannot be seen: "NUMBERS " reads as "NUMBERS".
            const std::array<std::string, 4> lines = {
                "Speed:  BEGINNER", "Play :  NUMBERS", "Range:  0 to 99",
                std::string("Score:  ") + (lose_one ? "4" : "5") + " out of 5"};
            for (size_t k = 0; k < lines.size(); ++k) {
                const int y = ViewTop + static_cast<int>(k + 1) * row;
                EXPECT_EQ(GraphicText(pc, 1, y - 4, max_x - 1, y + 4, common::Ink3), lines[k]);
            }
            EXPECT_EQ(GraphicText(pc, 1, 2, max_x - 1, 9, common::Ink3),
                      "FIZZLETOP - Score Record");
            EXPECT_EQ(
                GraphicText(pc, 1, common::MaxY - 10, max_x - 1, common::MaxY - 2, common::Ink3),
                "Press C to Continue...");
            EXPECT_EQ(pc.Pc().video.cga_background, 0);
            const std::vector<Tone> tones = HeardSince(pc, mark);
            if (lose_one) {
                EXPECT_TRUE(tones.empty());
            } else {
                std::vector<Tone> tune = PhraseTones(0, 9);
                for (int twice = 0; twice < 2; ++twice) {
                    const std::vector<Tone> chorus = PhraseTones(10, 13);
                    tune.insert(tune.end(), chorus.begin(), chorus.end());
                }
                const std::vector<Tone> again = PhraseTones(0, 9);
                tune.insert(tune.end(), again.begin(), again.end());
                EXPECT_EQ(tones, tune);
            }
        }));
        child.Then("x c");
        EXPECT_EQ(Play(pc, 2, 2, 1), 0);
        EXPECT_EQ(pc.LiveHeapBlocks(), 0);
        score::ScoreLevel = score::NoScoring;
    }
}

// ---- As the screen showed it ---------------------------------------------

// True when the frame shows star i's sprite with its corner at (x, y) of the play viewport.
bool FrameShowsStar(const TestMachine& pc, const testing_support::Frame& frame, int i, int x, int y)
{
    const uint8_t* data = Round.stars[static_cast<size_t>(i)].image.Data();
    const int w = data[0] | data[1] << 8;
    const int h = data[2] | data[3] << 8;
    for (int row = 0; row < h; ++row)
        for (int col = 0; col < w; ++col)
            if (frame.At(x + col, y + row + ViewTop) != pc.ColourOf(data[4 + row * w + col]))
                return false;
    return true;
}

// Frame by frame: the shot rises from the gun to the row, and the star answered right stands
// in the row through its tone, then in its slot, never in both places nor in neither.
TEST(Fizzletop, TheShotRisesAndTheStarLeavesTheRowForItsSlotFromOneFrameToTheNext)
{
    TestMachine pc(Display::Cga);
    Child child(pc);
    int star = 0;
    fizzletop::Place slot;
    fizzletop::Place row_place;
    size_t first_frame = 0;
    child.Then(Key::Space).Then(Decide([] { return MoveTo(Round.current); }));
    child.Then(Decide([&] {
        star = Round.current;
        slot = SlotOf(star);
        row_place = {Round.stars[static_cast<size_t>(star)].left,
                     Round.stars[static_cast<size_t>(star)].top};
        pc.RecordFrames();
        first_frame = pc.Frames().size();
        return Keys{OnShowIsGreater() ? FullStop : Comma};
    }));
    // Looked at while the round, and with it the star's sprite, is still there.
    child.Then(Look([&] {
        const std::vector<testing_support::Frame>& frames = pc.Frames();
        ASSERT_GT(frames.size(), first_frame + 3);
        // The shot's top, frame by frame, in the band between the row's stars and the gun,
        // where the page ends as it began.
        const platform::Video& page = pc.Pc().video;
        const int q = Scene.s >> 2;
        std::vector<int> shot_tops;
        size_t last_shot = first_frame;
        for (size_t f = first_frame; f < frames.size(); ++f) {
            int top = -1;
            for (int y = Scene.row_y + Scene.s + 1; y < Scene.gun_y - Scene.s && top < 0; ++y)
                for (int x = Round.gun_x - q; x <= Round.gun_x + q; ++x) {
                    const uint8_t index =
                        page.pixels[static_cast<size_t>((y + ViewTop) * page.width + x)];
                    if (frames[f].At(x, y + ViewTop) != pc.ColourOf(index)) top = y;
                }
            if (top < 0) continue;
            shot_tops.push_back(top);
            last_shot = f;
        }
        EXPECT_GT(shot_tops.size(), 3u);
        EXPECT_TRUE(std::is_sorted(shot_tops.rbegin(), shot_tops.rend())) << "the shot only rises";
        // Then, once the shot has crossed the star (no clean view of either place), the star
        // stays in the row through its tone, and from one frame to the next it stands in its
        // slot: R for the row, Z for the zone, ? for neither or both.
        std::string places;
        for (size_t f = last_shot + 1; f < frames.size(); ++f) {
            const bool row = FrameShowsStar(pc, frames[f], star, row_place.left, row_place.top);
            const bool zone = FrameShowsStar(pc, frames[f], star, slot.left, slot.top);
            places += row && !zone ? 'R' : !row && zone ? 'Z' : '?';
        }
        const size_t crossed = places.find_first_not_of('?');
        ASSERT_NE(crossed, std::string::npos) << places;
        const size_t landed = places.find_first_not_of('R', crossed);
        ASSERT_NE(landed, std::string::npos) << places;
        EXPECT_GT(landed, crossed) << places;
        EXPECT_EQ(places.find_first_not_of('Z', landed), std::string::npos) << places;
        EXPECT_LE(crossed, 3u) << places;
    }));
    child.Then(Key::Esc);
    EXPECT_EQ(Play(pc, 2, 2, 0), 0);
}

}  // namespace
