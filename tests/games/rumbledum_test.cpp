// SPDX-License-Identifier: GPL-3.0-or-later
// RUMBLEDUM played as a child plays it: reading the train, turning its front round, listening.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "common/display.h"
#include "games/rumbledum/play.h"
#include "games/rumbledum/scene.h"
#include "platform/keyboard.h"
#include "shell/startup.h"
#include "support/listening.h"
#include "support/round_ending.h"
#include "support/test_machine.h"

namespace {

using platform::BiosKey;
using platform::Display;
using rumbledum::Round;
using rumbledum::TrainLength;
using testing_support::Child;
using testing_support::EndingRun;
using testing_support::NineOClockUs;
using testing_support::TestMachine;
using testing_support::Tone;
using testing_support::TonesSince;
namespace Key = testing_support::Key;

using Keys = std::vector<BiosKey>;
using Decide = std::function<Keys()>;
using Values = std::array<uint16_t, TrainLength>;

constexpr uint16_t MoveHz = 1047;

// The play viewport starts one row down the screen.
constexpr int ViewTop = 1;

// Plays RUMBLEDUM on the test machine as its entry would, graphics opened with background 0;
// returns the exit code (0 when play returned).
int Play(TestMachine& pc, uint8_t play_type, uint8_t range_choice)
{
    return pc.Run([&] {
        shell::DetectDisplay();
        common::EnterGraphics(0);
        rumbledum::PlayRumbledum(play_type, range_choice);
    });
}

bool Hercules()
{
    return common::GraphDriver == common::HercDriver;
}

// Function key Fn: 0, then 58 + n.
BiosKey F(size_t n)
{
    return BiosKey{0, static_cast<uint8_t>(58 + n)};
}
// The extended key whose second byte is Esc's code.
constexpr BiosKey ExtendedEsc{0, 27};

// A look at the game while it waits for a key; no key is typed.
Decide Look(std::function<void()> look)
{
    return [look = std::move(look)] {
        look();
        return Keys{};
    };
}

// ---- What the child sees -------------------------------------------------

// The screen's pixels, one byte a pixel, row after row.
using Page = std::vector<uint8_t>;

Page CurrentPage(TestMachine& pc)
{
    const platform::Video& v = pc.Pc().video;
    return Page(v.pixels.begin(), v.pixels.begin() + v.width * v.height);
}

// A captured vehicle box: width, height, then one byte a pixel.
struct Picture {
    int w = 0;
    int h = 0;
    std::vector<uint8_t> pixels;
    uint8_t At(int x, int y) const { return pixels[static_cast<size_t>(y * w + x)]; }
};

Picture PictureOf(const platform::Image& image)
{
    const uint8_t* data = image.Data();
    Picture p;
    p.w = data[0] | data[1] << 8;
    p.h = data[2] | data[3] << 8;
    p.pixels.assign(data + 4, data + 4 + p.w * p.h);
    return p;
}

// A vehicle put with XOR at (left, top) of the play viewport.
void XorInto(Page& page, const Picture& picture, int left, int top)
{
    const int width = common::MaxX + 1;
    for (int y = 0; y < picture.h; ++y)
        for (int x = 0; x < picture.w; ++x)
            page[static_cast<size_t>((top + ViewTop + y) * width + left + x)] ^= picture.At(x, y);
}

// Where a vehicle stands: its value and its box's top-left corner.
struct Placement {
    uint16_t value = 0;
    int left = 0;
    int top = 0;
};

// A round as the child first sees it: the station behind the train, and each value's vehicle.
struct Sight {
    Page station;
    std::map<uint16_t, Picture> vehicle;

    // The station with these vehicles put on it.
    Page With(const std::vector<Placement>& placements) const
    {
        Page page = station;
        for (const Placement& p : placements) XorInto(page, vehicle.at(p.value), p.left, p.top);
        return page;
    }
};

// Takes every vehicle off a copy of the screen, where the round's records say it stands.
Sight SeeRound(TestMachine& pc)
{
    Sight sight;
    sight.station = CurrentPage(pc);
    for (size_t k = 0; k < TrainLength; ++k) {
        const Picture picture = PictureOf(Round.cars[k].image);
        XorInto(sight.station, picture, Round.cars[k].left, Round.cars[k].top);
        sight.vehicle[Round.train_values[k]] = picture;
    }
    return sight;
}

int RailsLeft(size_t slot)
{
    return Round.layout.slot_x[slot] - Round.layout.car_half;
}
int RailsTop()
{
    return Round.layout.track_y - Round.layout.car_half;
}
int RaisedTop()
{
    return (common::MaxY >> 1) - Round.layout.car_half;
}

// The train standing in slots first, first + 1, ... with these values.
std::vector<Placement> OnRails(const std::vector<uint16_t>& values, size_t first = 0)
{
    std::vector<Placement> train;
    for (size_t i = 0; i < values.size(); ++i)
        train.push_back({values[i], RailsLeft(first + i), RailsTop()});
    return train;
}
std::vector<Placement> OnRails(const Values& values)
{
    return OnRails(std::vector<uint16_t>(values.begin(), values.end()));
}

// Speaker changes and screen changes as they happen.
class Watch : public testing_support::SpeakerSpy {
   public:
    explicit Watch(TestMachine& pc) : SpeakerSpy(pc, [this](uint16_t hz) { on_tone(hz); }) {}

    std::function<void(uint16_t)> on_tone = [](uint16_t) {};
    // Called at a poll that finds the screen changed since the last one: what the screen
    // showed while the program waited.
    std::function<void()> on_screen = [] {};

    void Poll(platform::Machine& m, platform::Wait why) override
    {
        if (m.video.serial != serial_) {
            serial_ = m.video.serial;
            on_screen();
        }
        SpeakerSpy::Poll(m, why);
    }

   private:
    uint64_t serial_ = 0;
};

// ---- The solver ----------------------------------------------------------

// The reversals that put these values in order: the largest vehicle not yet in its place is
// brought to the front, then turned into its place. At most 2n - 3 for n vehicles: the last
// pair needs one turn at most.
std::vector<size_t> SolverPlan(Values v)
{
    std::vector<size_t> plan;
    for (size_t size = TrainLength; size >= 2; --size) {
        const size_t largest =
            static_cast<size_t>(std::max_element(v.begin(), v.begin() + size) - v.begin());
        if (largest == size - 1) continue;
        if (largest != 0) {
            plan.push_back(largest + 1);
            std::reverse(v.begin(), v.begin() + largest + 1);
        }
        plan.push_back(size);
        std::reverse(v.begin(), v.begin() + size);
    }
    return plan;
}

// The child's next function key from the train on the screen; nothing once it is in order.
Decide NextTurn(int& turns)
{
    return [&turns] {
        const std::vector<size_t> plan = SolverPlan(Round.train_values);
        if (plan.empty()) return Keys{};
        ++turns;
        return Keys{F(plan.front())};
    };
}

// Enough turns for any train.
void SolveTrain(Child& child, int& turns)
{
    for (int i = 0; i < 2 * static_cast<int>(TrainLength) - 3; ++i) child.Then(NextTurn(turns));
}

bool InOrder(const Values& v)
{
    return std::is_sorted(v.begin(), v.end());
}

// ---- The station ---------------------------------------------------------

struct Spot {
    int x;
    int y;
    uint8_t colour;
    const char* what;
};

struct StationCase {
    Display display;
    std::array<int, 4> layout;  // SlotUnit, TrackY, CarHalf, SlotX[9]
    int box;                    // the side of a vehicle's box
    std::vector<Spot> spots;    // viewport coordinates
    // The inside of the name board, and the box of its text in Ink1 (right and bottom
    // exclusive).
    int board_left, board_top, board_right, board_bottom;
    int text_left, text_top, text_right, text_bottom;
    int ground_top;  // the first row under the rails
};

void PrintTo(const StationCase& c, std::ostream* os)
{
    *os << (c.display == Display::Hercules ? "Hercules" : "CGA");
}

const std::vector<StationCase>& StationCases()
{
    static const std::vector<StationCase> cases = {
        {Display::Cga,
         {16, 132, 14, 304},
         29,
         {
             {159, 15, 0, "sky above the roof"},
             {159, 16, 3, "roof top"},
             {159, 20, 3, "roof"},
             {159, 24, 0, "stripe"},
             {159, 32, 0, "stripe"},
             {159, 40, 0, "stripe"},
             {159, 44, 3, "roof"},
             {10, 46, 3, "roof by the left edge"},
             {309, 46, 3, "roof by the right edge"},
             {78, 8, 3, "chimney's left side"},
             {106, 8, 3, "chimney's right side"},
             {91, 1, 3, "chimney's top"},
             {91, 0, 0, "above the chimney"},
             {91, 8, 2, "chimney"},
             {26, 64, 0, "left wing box"},
             {293, 64, 0, "right wing box"},
             {53, 64, 3, "left wing box's side"},
             {78, 64, 2, "hall left of the board"},
             {79, 64, 0, "board's edge"},
             {237, 64, 0, "board's edge"},
             {238, 64, 2, "hall right of the board"},
             {159, 56, 0, "board's top"},
             {159, 72, 0, "board's foot"},
             {159, 100, 2, "hall"},
             {26, 100, 2, "under the left wing"},
             {293, 100, 2, "under the right wing"},
             {0, 100, 3, "left edge line"},
             {319, 100, 3, "right edge line"},
             {0, 70, 0, "left edge inside the wing box"},
             {159, 143, 2, "hall over the rails"},
             {159, 144, 0, "rail"},
             {159, 145, 0, "rail over the ground line"},
             {159, 146, 0, "rail"},
             {159, 147, 1, "ground"},
             {159, 197, 1, "ground at the foot"},
             {0, 150, 3, "left edge line over the ground"},
         },
         80,
         57,
         237,
         72,
         91,
         61,
         227,
         69,
         147},
        {Display::Hercules,
         {36, 230, 34, 684},
         69,
         {
             {359, 27, 0, "sky above the roof"},
             {359, 28, 1, "roof top"},
             {359, 42, 0, "stripe"},
             {359, 56, 0, "stripe"},
             {359, 70, 0, "stripe"},
             {359, 50, 1, "roof"},
             {177, 14, 1, "chimney's left side"},
             {203, 14, 1, "chimney"},
             {203, 0, 0, "above the chimney"},
             {59, 112, 0, "left wing box"},
             {659, 112, 0, "right wing box"},
             {178, 112, 1, "hall left of the board"},
             {179, 112, 0, "board's edge"},
             {537, 112, 0, "board's edge"},
             {359, 150, 1, "hall"},
             {59, 150, 1, "under the left wing"},
             {359, 261, 1, "hall over the rails"},
             {359, 262, 0, "rail"},
             {359, 263, 0, "rail over the ground line"},
             {359, 264, 0, "rail"},
             {0, 300, 1, "left edge line over the ground"},
             {719, 300, 1, "right edge line over the ground"},
         },
         180,
         99,
         537,
         126,
         223,
         106,
         495,
         122,
         265},
    };
    return cases;
}

class Station : public ::testing::TestWithParam<StationCase> {};
INSTANTIATE_TEST_SUITE_P(Rumbledum, Station, ::testing::ValuesIn(StationCases()),
                         [](const ::testing::TestParamInfo<StationCase>& info) {
                             return info.param.display == Display::Hercules ? "Hercules" : "Cga";
                         });

// The station as it stands behind the train: roof, chimney, board, rails, ground, and the
// boxes of the vehicles clean of anything drawn before.
TEST_P(Station, StandsBehindTheTrainAsDrawn)
{
    const StationCase& c = GetParam();
    TestMachine pc(c.display);
    Child child(pc);
    bool looked = false;
    child
        .Then(Look([&] {
            looked = true;
            const rumbledum::Layout& l = Round.layout;
            EXPECT_EQ((std::array<int, 4>{l.slot_unit, l.track_y, l.car_half, l.slot_x[9]}),
                      c.layout);
            const Sight sight = SeeRound(pc);
            const int width = common::MaxX + 1;
            auto at = [&](int x, int y) {
                return sight.station[static_cast<size_t>((y + ViewTop) * width + x)];
            };
            for (const Spot& s : c.spots) EXPECT_EQ(at(s.x, s.y), s.colour) << s.what;

            // The name in Ink1, centred on the black board.
            int lit = 0;
            for (int y = c.board_top; y < c.board_bottom; ++y)
                for (int x = c.board_left; x < c.board_right; ++x) {
                    if (at(x, y) == 0) continue;
                    ++lit;
                    EXPECT_EQ(at(x, y), 1);
                    EXPECT_TRUE(x >= c.text_left && x < c.text_right && y >= c.text_top &&
                                y < c.text_bottom)
                        << x << ", " << y;
                }
            EXPECT_GT(lit, 100);

            // Solid colour 1 under the rails on CGA; on Hercules a checkerboard.
            int ground_lit = 0;
            int ground_pixels = 0;
            for (int y = c.ground_top; y < common::MaxY - 1; ++y)
                for (int x = 1; x < common::MaxX; ++x) {
                    ++ground_pixels;
                    ground_lit += at(x, y) != 0 ? 1 : 0;
                    if (Hercules()) {
                        if (x + 1 < common::MaxX) {
                            ASSERT_NE(at(x, y), at(x + 1, y)) << x << ", " << y;
                        }
                        if (y + 1 < common::MaxY - 1) {
                            ASSERT_NE(at(x, y), at(x, y + 1)) << x << ", " << y;
                        }
                    } else {
                        ASSERT_EQ(at(x, y), 1) << x << ", " << y;
                    }
                }
            EXPECT_EQ(ground_lit, Hercules() ? ground_pixels / 2 : ground_pixels);

            // Behind every vehicle the hall and the rails, as between the vehicles.
            const uint8_t hall = Hercules() ? 1 : 2;
            for (size_t k = 0; k < TrainLength; ++k) {
                const int left = RailsLeft(k);
                for (int y = 0; y < c.box - 3; ++y)
                    for (int x = 0; x < c.box; ++x)
                        ASSERT_EQ(at(left + x, RailsTop() + y), hall) << "slot " << k;
            }
            // Every box holds one vehicle drawing on a blank square.
            for (const auto& [value, picture] : sight.vehicle) {
                EXPECT_EQ(picture.w, c.box);
                EXPECT_EQ(picture.h, c.box);
                EXPECT_EQ(picture.At(0, 0), 0);
                EXPECT_EQ(picture.At(c.box - 1, 0), 0);
            }
        }))
        .Then(Key::Esc);
    EXPECT_EQ(Play(pc, 2, 3), 0);
    EXPECT_TRUE(looked);
}

// What a vehicle is, from the row just under its box's top edge: the van's roof runs right
// across it, the engine's chimney and cab rise into it, a carriage is lower.
enum class Vehicle { Engine, Carriage, Van };

Vehicle KindOf(const Picture& p)
{
    int lit = 0;
    for (int x = 0; x < p.w; ++x) lit += p.At(x, 2) != 0 ? 1 : 0;
    if (lit == p.w) return Vehicle::Van;
    return lit > 0 ? Vehicle::Engine : Vehicle::Carriage;
}

// The pip places of a face on a vehicle: spacing CarHalf div 3 around a point CarHalf div 8
// above the box's centre.
int PipsOn(const Picture& p)
{
    const int h = Round.layout.car_half;
    const int c = h / 3;
    int pips = 0;
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) pips += p.At(h + dx * c, h - (h >> 3) + dy * c) == 1;
    return pips;
}

// The smallest value rides in the engine and the largest in the van, wherever they stand;
// the others in carriages. With Dominoes each shows its value in pips, the engine none.
TEST(Rumbledum, TheEngineCarriesTheSmallestValueAndTheVanTheLargest)
{
    struct Case {
        Display display;
        uint8_t play_type;
        uint8_t range_choice;
    };
    const Case cases[] = {{Display::Cga, 1, 1},      {Display::Cga, 2, 1},
                          {Display::Cga, 2, 3},      {Display::Hercules, 1, 1},
                          {Display::Hercules, 2, 2}, {Display::Hercules, 2, 3}};
    for (const Case& c : cases)
        for (uint64_t start = 0; start < 4; ++start) {
            SCOPED_TRACE(testing::Message()
                         << "display " << int(c.display) << " play " << int(c.play_type)
                         << " range " << int(c.range_choice) << " start " << start);
            TestMachine pc(c.display, {}, NineOClockUs + start * 2300000);
            Child child(pc);
            std::set<size_t> engine_slots;
            child
                .Then(Look([&] {
                    const Values& v = Round.train_values;
                    EXPECT_EQ(std::set<uint16_t>(v.begin(), v.end()).size(), TrainLength);
                    for (size_t k = 0; k < TrainLength; ++k) {
                        const Picture p = PictureOf(Round.cars[k].image);
                        const Vehicle expected =
                            v[k] == *std::min_element(v.begin(), v.end())   ? Vehicle::Engine
                            : v[k] == *std::max_element(v.begin(), v.end()) ? Vehicle::Van
                                                                            : Vehicle::Carriage;
                        EXPECT_EQ(KindOf(p), expected) << "slot " << k;
                        if (expected == Vehicle::Engine) engine_slots.insert(k);
                        if (c.play_type == 1) {
                            EXPECT_EQ(PipsOn(p), v[k]) << "slot " << k;
                        }
                    }
                }))
                .Then(Key::Esc);
            EXPECT_EQ(Play(pc, c.play_type, c.range_choice), 0);
            EXPECT_EQ(engine_slots.size(), 1u);
        }
}

// What each range gives, drawn many times over: ten different values, and every value of the
// range comes up.
TEST(Rumbledum, TrainValuesAreTenDifferentValuesOfTheRange)
{
    struct Case {
        uint8_t play_type;
        uint8_t range_choice;
        uint16_t count;
    };
    for (const Case c : {Case{1, 1, 10}, Case{2, 1, 10}, Case{2, 2, 100}, Case{2, 3, 1000}}) {
        SCOPED_TRACE(testing::Message()
                     << "play " << int(c.play_type) << " range " << int(c.range_choice));
        TestMachine pc(Display::Cga);
        platform::Randomize();
        std::set<uint16_t> seen;
        for (int draw = 0; draw < 1000; ++draw) {
            rumbledum::ChooseTrainValues(c.play_type, c.range_choice);
            const Values& v = Round.train_values;
            ASSERT_EQ(std::set<uint16_t>(v.begin(), v.end()).size(), TrainLength);
            ASSERT_LT(*std::max_element(v.begin(), v.end()), c.count);
            seen.insert(v.begin(), v.end());
        }
        EXPECT_EQ(seen.size(), c.count);
    }
}

// ---- Reversals -----------------------------------------------------------

struct ReversalCase {
    Display display;
    size_t n;
};

void PrintTo(const ReversalCase& c, std::ostream* os)
{
    *os << (c.display == Display::Hercules ? "Hercules" : "CGA") << " F" << c.n;
}

class Reversal : public ::testing::TestWithParam<ReversalCase> {};

// Fn lifts the first n vehicles from the left, one at a time with a short high tone, pauses,
// and drops them back in reversed order, the outermost pair first; the screen shows each step
// exactly, over the untouched station.
TEST_P(Reversal, LiftsTheFrontAndDropsItReversed)
{
    const ReversalCase& c = GetParam();
    const size_t n = c.n;
    TestMachine pc(c.display);
    Watch watch(pc);
    Child child(pc);
    Sight sight;
    Values before{};
    // Where each vehicle of the old order stands, as the screen should show it.
    std::vector<Placement> expected;
    std::vector<std::vector<Placement>> stages;
    size_t mark = 0;
    bool watching = false;
    std::vector<bool> shown;
    watch.on_tone = [&](uint16_t hz) {
        if (watching && hz == MoveHz) {
            const size_t i = shown.size();
            shown.push_back(i < stages.size() && CurrentPage(pc) == sight.With(stages[i]));
        }
    };
    child.Then(Look([&] {
        sight = SeeRound(pc);
        before = Round.train_values;
        expected = OnRails(before);
        for (size_t i = 0; i < n; ++i) {
            expected[i].top = RaisedTop();
            stages.push_back(expected);
        }
        for (size_t i = 0; i < n / 2 + n % 2; ++i) {
            const size_t j = n - 1 - i;
            expected[j].left = RailsLeft(i);
            expected[j].top = RailsTop();
            stages.push_back(expected);
            if (i != j) {
                expected[i].left = RailsLeft(j);
                expected[i].top = RailsTop();
                stages.push_back(expected);
            }
        }
        mark = pc.SpeakerLog().size();
        watching = true;
    }));
    bool after_turn = false;
    child.Then(F(n)).Then(Look([&] {
        after_turn = true;
        watching = false;
        Values after = before;
        std::reverse(after.begin(), after.begin() + static_cast<long>(n));
        EXPECT_EQ(Round.train_values, after);
        EXPECT_TRUE(CurrentPage(pc) == sight.With(OnRails(after)));
        for (size_t k = 0; k < TrainLength; ++k) {
            EXPECT_EQ(Round.cars[k].left, RailsLeft(k));
            EXPECT_EQ(Round.cars[k].top, RailsTop());
        }
    }));
    child.Then(Key::Esc);
    EXPECT_EQ(Play(pc, 2, 2), 0);
    EXPECT_TRUE(after_turn);

    ASSERT_EQ(shown.size(), 2 * n);
    for (size_t i = 0; i < shown.size(); ++i)
        EXPECT_TRUE(shown[i]) << (i < n ? "lift " : "drop ") << (i < n ? i : i - n);
    // Each vehicle: a 2-tick wait, then a 2-tick tone; the raised front pauses 9 ticks.
    std::vector<Tone> heard = TonesSince(pc, mark);
    ASSERT_EQ(heard.size(), 4 * n);
    heard.pop_back();
    std::vector<Tone> tones;
    for (size_t i = 0; i < 2 * n; ++i) {
        tones.push_back({MoveHz, 2});
        if (i + 1 < 2 * n) tones.push_back({0, i + 1 == n ? 11u : 2u});
    }
    EXPECT_EQ(heard, tones);
}

INSTANTIATE_TEST_SUITE_P(
    Rumbledum, Reversal,
    ::testing::Values(ReversalCase{Display::Cga, 1}, ReversalCase{Display::Cga, 2},
                      ReversalCase{Display::Cga, 3}, ReversalCase{Display::Cga, 4},
                      ReversalCase{Display::Cga, 5}, ReversalCase{Display::Cga, 6},
                      ReversalCase{Display::Cga, 7}, ReversalCase{Display::Cga, 8},
                      ReversalCase{Display::Cga, 9}, ReversalCase{Display::Cga, 10},
                      ReversalCase{Display::Hercules, 3}, ReversalCase{Display::Hercules, 10}),
    [](const ::testing::TestParamInfo<ReversalCase>& info) {
        return std::string(info.param.display == Display::Hercules ? "Hercules" : "Cga") + "F" +
               std::to_string(info.param.n);
    });

TEST(Rumbledum, F1ChangesNothingAndF10TwiceRestoresTheTrain)
{
    TestMachine pc(Display::Cga);
    Child child(pc);
    Page first;
    Values values{};
    child.Then(Look([&] {
        first = CurrentPage(pc);
        values = Round.train_values;
    }));
    int looks = 0;
    child.Then(Key::F1).Then(Look([&] {
        ++looks;
        EXPECT_EQ(Round.train_values, values);
        EXPECT_TRUE(CurrentPage(pc) == first);
    }));
    child.Then(Key::F10).Then(Look([&] {
        ++looks;
        Values reversed = values;
        std::reverse(reversed.begin(), reversed.end());
        EXPECT_EQ(Round.train_values, reversed);
        EXPECT_FALSE(CurrentPage(pc) == first);
    }));
    child.Then(Key::F10).Then(Look([&] {
        ++looks;
        EXPECT_EQ(Round.train_values, values);
        EXPECT_TRUE(CurrentPage(pc) == first);
    }));
    child.Then(Key::Esc);
    EXPECT_EQ(Play(pc, 1, 1), 0);
    EXPECT_EQ(looks, 3);
}

// Keys other than F1 to F10 and Esc are read and ignored, without a sound: Shift+F1, F11's
// and F12's codes, Alt+F10, arrows and letters.
TEST(Rumbledum, OtherKeysChangeNothing)
{
    TestMachine pc(Display::Cga);
    Child child(pc);
    Page first;
    size_t tones = 0;
    size_t looks = 0;
    child.Then(Look([&] {
        first = CurrentPage(pc);
        tones = pc.SpeakerLog().size();
    }));
    const Keys others = {{0, 84}, {0, 133},  {0, 134},   {0, 113},   {0, 58},
                         {0, 69}, Key::Left, Key::Enter, Key::Space, {'a', 30}};
    for (const BiosKey key : others)
        child.Then(key).Then(Look([&, key] {
            ++looks;
            EXPECT_TRUE(CurrentPage(pc) == first) << int(key.ch) << '/' << int(key.scan);
            EXPECT_EQ(pc.SpeakerLog().size(), tones) << int(key.ch) << '/' << int(key.scan);
        }));
    child.Then(Key::Esc);
    EXPECT_EQ(Play(pc, 2, 1), 0);
    EXPECT_EQ(looks, others.size());
}

// Keys typed while the train moves are lost: an F10 typed as the first vehicle rises does not
// turn the train again.
TEST(Rumbledum, KeysTypedDuringAReversalAreLost)
{
    TestMachine pc(Display::Cga);
    Watch watch(pc);
    Child child(pc);
    bool armed = false;
    int move_tones = 0;
    watch.on_tone = [&](uint16_t hz) {
        if (hz != MoveHz) return;
        ++move_tones;
        if (armed) {
            platform::PushKey(Key::F10);
            platform::PushKey(Key::Esc);
            armed = false;
        }
    };
    Values values{};
    child.Then(Look([&] {
        values = Round.train_values;
        armed = true;
    }));
    bool after_turn = false;
    child.Then(Key::F3).Then(Look([&] {
        after_turn = true;
        std::reverse(values.begin(), values.begin() + 3);
        EXPECT_EQ(Round.train_values, values);
        EXPECT_EQ(move_tones, 6);
    }));
    child.Then(Key::Esc);
    EXPECT_EQ(Play(pc, 2, 3), 0);
    EXPECT_TRUE(after_turn);
}

// ---- The win and the departure -------------------------------------------

// Any train is put in order in at most 17 turns through the game's own keys, and the train
// leaves: the rails are empty when the game waits for the next round.
TEST(Rumbledum, TheSolverSortsAnyTrainInSeventeenTurnsAndTheTrainLeaves)
{
    struct Case {
        Display display;
        uint8_t play_type;
        uint8_t range_choice;
    };
    const Case cases[] = {{Display::Cga, 1, 1},
                          {Display::Cga, 2, 2},
                          {Display::Cga, 2, 3},
                          {Display::Hercules, 2, 1}};
    int most_turns = 0;
    for (const Case& c : cases)
        for (uint64_t start = 0; start < 6; ++start) {
            SCOPED_TRACE(testing::Message()
                         << "display " << int(c.display) << " play " << int(c.play_type)
                         << " range " << int(c.range_choice) << " start " << start);
            TestMachine pc(c.display, {}, NineOClockUs + start * 3100000);
            Child child(pc);
            Sight sight;
            int turns = 0;
            bool won = false;
            child.Then(Look([&] { sight = SeeRound(pc); }));
            SolveTrain(child, turns);
            child.Then(Look([&] {
                won = InOrder(Round.train_values);
                EXPECT_TRUE(CurrentPage(pc) == sight.station) << "the rails are empty";
                EXPECT_EQ(pc.LiveHeapBlocks(), static_cast<int>(TrainLength));
            }));
            child.Then(Key::Esc);
            EXPECT_EQ(Play(pc, c.play_type, c.range_choice), 0);
            EXPECT_TRUE(won);
            EXPECT_LE(turns, 17);
            EXPECT_EQ(pc.LiveHeapBlocks(), 0);
            most_turns = std::max(most_turns, turns);
        }
    // The trains were far from sorted.
    EXPECT_GE(most_turns, 12);
}

// The solver on every train it can meet, as a check of the bound it is held to above.
TEST(Rumbledum, TheSolversPlanNeverExceedsSeventeenTurns)
{
    Values v = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    size_t most = 0;
    do {
        std::vector<size_t> plan = SolverPlan(v);
        Values turned = v;
        for (size_t n : plan) std::reverse(turned.begin(), turned.begin() + static_cast<long>(n));
        ASSERT_TRUE(InOrder(turned));
        most = std::max(most, plan.size());
    } while (std::next_permutation(v.begin(), v.end()));
    EXPECT_EQ(most, 17u);
}

// One speaker change of the tune: the tone, how long it lasts, and how many departure steps
// the screen has shown when it starts.
struct TuneNote {
    uint16_t hz;
    uint64_t ticks;
    size_t steps;
};

// With tempo 6: T 6, S 2. A note held through a step keeps sounding, and 523 Hz at the end of
// phrase 7 runs on into phrase 8's first note.
constexpr TuneNote DepartureNotes[] = {
    {131, 6, 0}, {196, 2, 0},  {220, 6, 0},  {98, 8, 0},   {196, 2, 0}, {220, 6, 0}, {196, 2, 0},
    {131, 6, 1}, {196, 2, 1},  {220, 6, 1},  {98, 8, 1},   {196, 2, 1}, {220, 6, 1}, {196, 2, 1},
    {659, 6, 2}, {698, 2, 2},  {740, 6, 2},  {784, 24, 2}, {0, 0, 3},   {784, 2, 3}, {880, 6, 3},
    {988, 2, 3}, {1047, 6, 3}, {1175, 2, 3}, {1047, 6, 3}, {659, 2, 3}, {880, 6, 4}, {784, 40, 4},
    {880, 8, 5}, {784, 2, 5},  {659, 6, 5},  {587, 38, 5}, {880, 4, 7}, {0, 0, 7},   {880, 4, 7},
    {0, 0, 7},   {880, 4, 7},  {0, 0, 7},    {880, 4, 7},  {784, 4, 7}, {659, 4, 7}, {523, 10, 7},
    {196, 2, 8}, {220, 6, 8},  {98, 8, 8},   {196, 2, 8},  {220, 6, 8}, {196, 2, 8}, {131, 24, 9},
    {0, 0, 10},
};

// The departure as heard and seen: the notes and their lengths, about 312 ticks in all; the
// train closing up one slot to the left at each step, the last vehicle blinking out; then the
// next-round key.
TEST(Rumbledum, TheDepartureTunePlaysAsTheTrainLeaves)
{
    for (const Display display : {Display::Cga, Display::Hercules}) {
        SCOPED_TRACE(testing::Message() << "display " << int(display));
        TestMachine pc(display);
        Watch watch(pc);
        Child child(pc);
        Sight sight;
        Values values{};
        int turns = 0;
        bool tune = false;
        size_t mark = 0;
        uint64_t waiting_at_us = 0;
        // The screen as the train leaves: how many steps it shows, at each change and each
        // speaker change; -1 for a screen that is no stage of the departure.
        std::vector<int> seen;
        std::vector<size_t> steps_at_tone;
        auto stage = [&]() -> int {
            const Page page = CurrentPage(pc);
            for (size_t d = 0; d <= TrainLength; ++d) {
                std::vector<uint16_t> left(values.begin() + static_cast<long>(d), values.end());
                if (page == sight.With(OnRails(left))) return static_cast<int>(d);
            }
            return -1;
        };
        watch.on_screen = [&] {
            if (tune && (seen.empty() || seen.back() != stage())) seen.push_back(stage());
        };
        watch.on_tone = [&](uint16_t hz) {
            if (!tune && hz == 131 && turns > 0 && InOrder(Round.train_values)) {
                tune = true;
                values = Round.train_values;
                mark = pc.SpeakerLog().size() - 1;
                seen.push_back(stage());
            }
            if (tune) steps_at_tone.push_back(static_cast<size_t>(stage()));
        };
        child.Then(Look([&] { sight = SeeRound(pc); }));
        SolveTrain(child, turns);
        child.Then(Look([&] { waiting_at_us = pc.Host().Now(); }));
        child.Then(Key::Esc);
        EXPECT_EQ(Play(pc, 2, 3), 0);
        ASSERT_TRUE(tune);

        const auto& log = pc.SpeakerLog();
        std::vector<Tone> heard = TonesSince(pc, mark);
        std::vector<Tone> expected;
        std::vector<size_t> expected_steps;
        for (const TuneNote& n : DepartureNotes) {
            expected.push_back({n.hz, n.ticks});
            expected_steps.push_back(n.steps);
        }
        // The silence after the last note lasts until the child's key.
        ASSERT_EQ(heard.size(), expected.size());
        heard.back().ticks = 0;
        for (size_t i = 0; i < heard.size(); ++i) EXPECT_EQ(heard[i], expected[i]) << "note " << i;
        EXPECT_EQ(steps_at_tone, expected_steps);
        uint64_t total = 0;
        for (const Tone& t : heard) total += t.ticks;
        EXPECT_EQ(total, 312u);
        // The next-round key is read as the tune ends.
        EXPECT_EQ(log.back().micros, waiting_at_us);
        // The winning turn's last tone, then 9 ticks before the tune.
        ASSERT_GE(mark, 2u);
        EXPECT_EQ(TonesSince(pc, mark - 1).front(), (Tone{0, 9}));
        EXPECT_EQ(log[mark - 2].hz, MoveHz);
        // One step after the other, and the last vehicle vanishes, comes back and vanishes.
        const std::vector<int> stages = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 9, 10};
        EXPECT_EQ(seen, stages);
        EXPECT_EQ(pc.LiveHeapBlocks(), 0);
    }
}

// A round that starts in order is won on the first key other than Esc and F2 to F10, since
// the order is checked after every key. The test puts the round's values in order, as a draw
// might have come out.
TEST(Rumbledum, ATrainInOrderFromTheStartLeavesOnTheFirstKeyThatKeepsItSo)
{
    struct Case {
        const char* name;
        BiosKey key;
        bool leaves;
    };
    const Case cases[] = {
        {"a", {'a', 30}, true},    {"Space", Key::Space, true},  {"F1", Key::F1, true},
        {"Left", Key::Left, true}, {"F2", Key::F2, false},       {"F10", Key::F10, false},
        {"Esc", Key::Esc, false},  {"0/27", ExtendedEsc, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestMachine pc(Display::Cga);
        Child child(pc);
        size_t mark = 0;
        child.Then(Look([&] {
            Round.train_values = Round.sorted_values;
            mark = pc.SpeakerLog().size();
        }));
        child.Then(c.key).Then(Look([&] {}));
        child.Then(Key::Esc).Then(Key::Esc);
        const int code = Play(pc, 1, 1);
        const std::vector<Tone> tones = TonesSince(pc, mark);
        const bool tune = std::find(tones.begin(), tones.end(), Tone{131, 6}) != tones.end();
        EXPECT_EQ(tune, c.leaves);
        EXPECT_EQ(code, 0);
        EXPECT_EQ(pc.LiveHeapBlocks(), 0);
    }
}

// Keys typed while the tune plays are lost: an Esc typed at its first note does not end play,
// and the key after the tune starts a new round with new values.
TEST(Rumbledum, KeysTypedDuringTheTuneAreLostAndTheNextKeyStartsANewRound)
{
    TestMachine pc(Display::Cga);
    Watch watch(pc);
    Child child(pc);
    int turns = 0;
    bool typed = false;
    watch.on_tone = [&](uint16_t hz) {
        if (!typed && hz == 131 && turns > 0 && InOrder(Round.train_values)) {
            platform::PushKey(Key::Esc);
            typed = true;
        }
    };
    Values first{};
    bool waited = false;
    child.Then(Look([&] { first = Round.train_values; }));
    SolveTrain(child, turns);
    child.Then(Look([&] { waited = true; }));
    bool new_round = false;
    child.Then(Key::Space).Then(Look([&] {
        new_round = true;
        EXPECT_NE(Round.train_values, first);
        EXPECT_NE(Round.train_values, Round.sorted_values);
        const Sight sight = SeeRound(pc);
        EXPECT_TRUE(CurrentPage(pc) == sight.With(OnRails(Round.train_values)));
        EXPECT_EQ(pc.LiveHeapBlocks(), static_cast<int>(TrainLength));
    }));
    child.Then(Key::Esc);
    EXPECT_EQ(Play(pc, 2, 2), 0);
    EXPECT_TRUE(typed);
    EXPECT_TRUE(waited);
    EXPECT_TRUE(new_round);
}

// Every way out of a round, and the ten images of the round freed on each of them.
using Ending = testing_support::Ending<std::function<void(Child&, int&)>>;

class RoundEndings : public ::testing::TestWithParam<Ending> {};

TEST_P(RoundEndings, ReleaseEveryImage)
{
    const Ending& e = GetParam();
    EndingRun run(e.max_ticks);
    TestMachine& pc = run.pc;
    Child& child = run.child;
    int turns = 0;
    e.play(child, turns);
    EXPECT_EQ(Play(pc, 2, 1), e.exit_code);
    EXPECT_EQ(run.live_in_round, static_cast<int>(TrainLength));
    EXPECT_EQ(pc.LiveHeapBlocks(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Rumbledum, RoundEndings,
    ::testing::Values(
        Ending{"EscInTheKeyLoop", [](Child& c, int&) { c.Then(Key::F4).Then(Key::Esc); }, 0, 0},
        Ending{"ExtendedEscInTheKeyLoop", [](Child& c, int&) { c.Then(ExtendedEsc); }, 0, 0},
        Ending{"EscAfterTheTune",
               [](Child& c, int& turns) {
                   SolveTrain(c, turns);
                   c.Then(Key::Esc);
               },
               0, 0},
        Ending{"ExtendedEscAfterTheTune",
               [](Child& c, int& turns) {
                   SolveTrain(c, turns);
                   c.Then(ExtendedEsc);
               },
               0, 0},
        // The key script ends while the game waits for a key: the run stops there.
        Ending{"StoppedWaitingForAKey", [](Child& c, int&) { c.Then(Key::F2); }, 0, 3},
        // Virtual time runs out as the first pair drops: one vehicle held aside meanwhile.
        Ending{"StoppedInAReversal", [](Child& c, int&) { c.Then(Key::F10); }, 51, 4}),
    [](const ::testing::TestParamInfo<Ending>& info) { return info.param.name; });

// Esc in the key loop ends play at once, without the tune.
TEST(Rumbledum, EscEndsPlayAtOnce)
{
    for (const BiosKey esc : {Key::Esc, ExtendedEsc}) {
        TestMachine pc(Display::Cga);
        Child child(pc);
        uint64_t esc_at_us = 0;
        size_t tones_at_esc = 0;
        child.Then(Key::F5).Then([&] {
            esc_at_us = pc.Host().Now();
            tones_at_esc = pc.SpeakerLog().size();
            return esc;
        });
        EXPECT_EQ(Play(pc, 2, 2), 0);
        EXPECT_EQ(pc.Host().Now(), esc_at_us);
        EXPECT_EQ(pc.SpeakerLog().size(), tones_at_esc);
    }
}

}  // namespace
