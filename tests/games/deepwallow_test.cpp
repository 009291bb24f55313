// SPDX-License-Identifier: GPL-3.0-or-later
// DEEPWALLOW played as a child plays it: steering, firing, reading the zones, looking, listening.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "common/display.h"
#include "games/deepwallow/play.h"
#include "games/deepwallow/scene.h"
#include "host/bios_keys.h"
#include "platform/console.h"
#include "platform/graphics.h"
#include "platform/keyboard.h"
#include "score/score.h"
#include "shell/startup.h"
#include "support/listening.h"
#include "support/looking.h"
#include "support/round_ending.h"
#include "support/screen_text.h"
#include "support/test_machine.h"

namespace {

using deepwallow::Round;
using platform::BiosKey;
using platform::Display;
using testing_support::Child;
using testing_support::EndingRun;
using testing_support::GraphicText;
using testing_support::Look;
using testing_support::NineOClockUs;
using testing_support::SpeakerSpy;
using testing_support::TestMachine;
using testing_support::Tone;
using testing_support::TonesSince;
namespace Key = testing_support::Key;

using Keys = std::vector<BiosKey>;
using Decide = std::function<Keys()>;

constexpr int Ships = deepwallow::ShipCount;
// Ten ships and their chest, the torpedo and five submarines.
constexpr int RoundImages = 17;

// The play viewport spans the full width under the title strip.
constexpr int ViewTop = 13;

// Plays DEEPWALLOW on the test machine as its entry would, graphics opened with the blue
// background; returns the exit code (0 when play returned).
int Play(TestMachine& pc, uint8_t play_type, uint8_t range_choice, uint8_t order_type)
{
    return pc.Run([&] {
        shell::DetectDisplay();
        common::EnterGraphics(1);
        deepwallow::PlayDeepwallow(play_type, range_choice, order_type);
    });
}

const deepwallow::Layout& Scene = Round.layout;

bool Hercules()
{
    return common::GraphDriver == common::HercDriver;
}
// Colour 3 is the one lit colour on Hercules.
uint8_t Lit()
{
    return Hercules() ? 1 : 3;
}
uint8_t Ink2()
{
    return Hercules() ? 1 : 2;
}

uint8_t ViewPixel(const TestMachine& pc, int x, int y)
{
    return pc.PixelAt(x, y + ViewTop);
}

int ColumnX(int i)
{
    return (2 * i + 1) * Scene.half_column;
}
int SubColumn()
{
    return (Round.sub_x - Scene.half_column) / (2 * Scene.half_column);
}
int SecretColumn()
{
    return Round.secret_index;
}
bool RoundOver()
{
    return Round.won != 0 || Round.torpedoes == 0;
}

// The rank of ship i's number among the ten, counted here from the numbers themselves.
int Rank(int i)
{
    int rank = 0;
    for (uint16_t n : Round.numbers) rank += n < Round.numbers[static_cast<size_t>(i)] ? 1 : 0;
    return rank;
}

// Where a ship of rank j stands in a zone: the column of its box and its top in ship radii.
struct Place {
    int column;
    int top_radii;
    bool operator<(const Place& o) const
    {
        return column != o.column ? column < o.column : top_radii < o.top_radii;
    }
};
Place ZonePlace(int j, bool less)
{
    if (j < 2) return {less ? j + 2 : j + 8, 0};
    if (j < 6) return {less ? j - 2 : j + 4, 2};
    return {less ? j - 6 : j, 4};
}

// The colour of an empty place: the sky's floor and its filled middle, which cross the top of
// the ships' boxes on Hercules and show through their empty corners, or the background.
uint8_t Background(int x, int y)
{
    const int floor = 6 * Scene.ship_radius + 1;
    const bool middle = x >= 4 * Scene.w / 10 && x <= 6 * Scene.w / 10;
    return y == floor || (y < floor && middle) ? Ink2() : 0;
}

// True when the screen shows the image with its top-left at (x, y) of the play viewport, the
// scene's empty places showing through where the image is empty.
bool Shows(const TestMachine& pc, const platform::Image& image, int x, int y)
{
    return testing_support::ShowsImage(pc, image, x, y + ViewTop,
                                       [](int sx, int sy) { return Background(sx, sy - ViewTop); });
}
bool ShowsShipAt(const TestMachine& pc, int i, int column, int top)
{
    return Shows(pc, Round.ships[static_cast<size_t>(i)].image, ColumnX(column) - Scene.ship_radius,
                 top);
}
bool ShowsShipOnTheSea(const TestMachine& pc, int i)
{
    return ShowsShipAt(pc, i, i, Scene.ship_row - Scene.ship_radius);
}
bool ShowsShipInItsZone(const TestMachine& pc, int i)
{
    const bool less = Round.numbers[static_cast<size_t>(i)] < Round.secret_number;
    const Place p = ZonePlace(Rank(i), less);
    return ShowsShipAt(pc, i, p.column, p.top_radii * Scene.ship_radius);
}
bool ShowsChestAt(const TestMachine& pc, int i)
{
    return Shows(pc, Round.chest, ColumnX(i) - Scene.chest_radius,
                 Scene.ship_row - Scene.chest_radius);
}
// Nothing but the background in the box of half-sides (rx, ry) around (x, y).
bool Blank(const TestMachine& pc, int x, int y, int rx, int ry)
{
    for (int dy = -ry; dy <= ry; ++dy)
        for (int dx = -rx; dx <= rx; ++dx)
            if (ViewPixel(pc, x + dx, y + dy) != Background(x + dx, y + dy)) return false;
    return true;
}
bool SeaPlaceEmpty(const TestMachine& pc, int i)
{
    return Blank(pc, ColumnX(i), Scene.ship_row, Scene.ship_radius, Scene.ship_radius);
}

// The portholes the submarine shows: dark holes in its lit hull, counted from the left.
int Portholes(const TestMachine& pc)
{
    const int q = Scene.ship_radius / 4;
    int shown = 0;
    for (const int quarters : {-3, -1, 1, 3}) {
        if (ViewPixel(pc, Round.sub_x + quarters * q, Scene.sub_y) != 0) break;
        ++shown;
    }
    return shown;
}
// The columns whose conning tower shows.
std::vector<int> SubmarinesShown(const TestMachine& pc)
{
    std::vector<int> columns;
    for (int i = 0; i < Ships; ++i)
        if (ViewPixel(pc, ColumnX(i), Scene.sub_y - Scene.ship_radius / 2) == Lit())
            columns.push_back(i);
    return columns;
}

// The arrows that bring the submarine under column i the short way round, then Enter.
Keys FireAt(int i)
{
    const int right = (i - SubColumn() + Ships) % Ships;
    Keys keys = right <= Ships / 2 ? Keys(static_cast<size_t>(right), Key::Right)
                                   : Keys(static_cast<size_t>(Ships - right), Key::Left);
    keys.push_back(Key::Enter);
    return keys;
}

// The torpedo's hiss: 1 ms steps between these two pitches, then silence.
bool Hiss(uint16_t hz)
{
    return hz == 1800 || hz == 2000;
}

// The tones from speaker change `from` on, leaving out every hiss of a torpedo.
std::vector<Tone> HeardSince(TestMachine& pc, size_t from)
{
    const std::vector<Tone> all = TonesSince(pc, from);
    std::vector<Tone> tones;
    for (size_t i = 0; i < all.size(); ++i) {
        const bool after_hiss = i > 0 && Hiss(all[i - 1].hz);
        if (!Hiss(all[i].hz) && !(all[i].hz == 0 && after_hiss)) tones.push_back(all[i]);
    }
    return tones;
}
std::vector<Tone> Head(const std::vector<Tone>& tones, size_t n)
{
    return std::vector<Tone>(tones.begin(),
                             tones.begin() + static_cast<long>(std::min(n, tones.size())));
}

// What `play` sounds on a machine of its own, ending silent: the score record's phrases and
// tune, against which the game's music is heard. Call it while no other test machine runs.
std::vector<Tone> HeardAlone(const std::function<void()>& play)
{
    TestMachine pc(Display::Cga);
    pc.Run([&] {
        play();
        platform::NoSound();
    });
    return TonesSince(pc);
}

// Passes everything to the test machine's host, and tells `on_poll` of every poll, so a test
// can watch the screen through a wait that makes no sound.
class PollSpy : public platform::Host {
   public:
    PollSpy(TestMachine& pc, std::function<void()> on_poll) : pc_(pc), on_poll_(std::move(on_poll))
    {
        pc_.Pc().host = this;
    }
    ~PollSpy() override { pc_.Pc().host = &pc_.Host(); }
    PollSpy(const PollSpy&) = delete;
    PollSpy& operator=(const PollSpy&) = delete;

    uint64_t Microseconds() override { return pc_.Host().Microseconds(); }
    void Sleep(uint32_t micros) override { pc_.Host().Sleep(micros); }
    void Poll(platform::Machine& m, platform::Wait why) override
    {
        on_poll_();
        pc_.Host().Poll(m, why);
    }
    void SpeakerChanged(uint64_t micros, uint16_t hz) override
    {
        pc_.Host().SpeakerChanged(micros, hz);
    }
    void VideoModeChanged(const platform::Machine& m) override { pc_.Host().VideoModeChanged(m); }

   private:
    TestMachine& pc_;
    std::function<void()> on_poll_;
};

// Scoring on for one test.
struct Scoring {
    explicit Scoring(uint8_t level) { score::ScoreLevel = level; }
    ~Scoring() { score::ScoreLevel = score::NoScoring; }
    Scoring(const Scoring&) = delete;
    Scoring& operator=(const Scoring&) = delete;
};

// The child plays round after round: while a round is on, `aim` names the column of the next
// torpedo; when it is over, `at_end` looks at it and names the key that follows (Esc ends).
class Player {
   public:
    Player(Child& child, std::function<int()> aim, std::function<BiosKey()> at_end)
        : child_(child), aim_(std::move(aim)), at_end_(std::move(at_end))
    {
        Next();
    }

   private:
    void Next()
    {
        child_.Then(Decide([this] {
            if (RoundOver()) {
                const BiosKey key = at_end_();
                if (key.ch != 27) Next();
                return Keys{key};
            }
            const Keys keys = FireAt(aim_());
            Next();
            return keys;
        }));
    }

    Child& child_;
    std::function<int()> aim_;
    std::function<BiosKey()> at_end_;
};

// ---- The search -----------------------------------------------------------------------------

struct SearchCase {
    const char* name;
    Display display;
    uint8_t play_type;
    uint8_t range_choice;
};

void PrintTo(const SearchCase& c, std::ostream* os)
{
    *os << c.name;
}

class Halving : public ::testing::TestWithParam<SearchCase> {};

// In Number Order a child who aims at the middle of the ships still in question finds the
// secret ship with four torpedoes at most, wherever it is; the portholes count down with the
// torpedoes, the found ship turns into the chest and the ships parade.
TEST_P(Halving, FindsTheSecretShipWithinFourTorpedoesWhereverItIs)
{
    const SearchCase c = GetParam();
    TestMachine pc(c.display);
    Child child(pc);
    int lo = 0;
    int hi = Ships - 1;
    int last = -1;
    int rounds = 0;
    std::map<int, int> most_torpedoes;  // by secret column
    auto aim = [&] {
        EXPECT_EQ(Portholes(pc), Round.torpedoes);
        EXPECT_EQ(SubmarinesShown(pc), std::vector<int>{SubColumn()});
        if (last >= 0) {
            const auto& ship = Round.ships[static_cast<size_t>(last)];
            EXPECT_TRUE(ShowsShipInItsZone(pc, last)) << "column " << last;
            EXPECT_TRUE(SeaPlaceEmpty(pc, last)) << "column " << last;
            if (ship.left < Scene.w / 2)
                lo = last + 1;
            else
                hi = last - 1;
        }
        EXPECT_LE(lo, hi);
        last = (lo + hi) / 2;
        return last;
    };
    auto at_end = [&] {
        ++rounds;
        const int secret = SecretColumn();
        EXPECT_TRUE(std::is_sorted(Round.numbers.begin(), Round.numbers.end()));
        EXPECT_EQ(Round.won, 1) << "secret column " << secret;
        EXPECT_EQ(last, secret);
        int& most = most_torpedoes[secret];
        most = std::max(most, 4 - Round.torpedoes);
        EXPECT_TRUE(ShowsChestAt(pc, secret));
        // The parade: every ship again in its column, the secret one as an outline.
        const int s = Scene.ship_radius;
        const int k = Hercules() ? 7 : 1;
        // Under the number on the deck.
        const int deck_y = Scene.parade_y + (Hercules() ? (s * 3 + 2) / 4 : s) / 2 - 2;
        for (int i = 0; i < Ships; ++i) {
            if (i == secret) {
                EXPECT_EQ(ViewPixel(pc, ColumnX(i) - s + k, deck_y), Lit());
                EXPECT_EQ(ViewPixel(pc, ColumnX(i) - s + k + 2, deck_y), 0);
            } else {
                EXPECT_TRUE(ShowsShipAt(pc, i, i, Scene.parade_y - s)) << "column " << i;
                EXPECT_TRUE(ShowsShipInItsZone(pc, i)) << "column " << i;
            }
        }
        EXPECT_TRUE(SubmarinesShown(pc).empty());
        lo = 0;
        hi = Ships - 1;
        last = -1;
        return most_torpedoes.size() == Ships || rounds == 120 ? Key::Esc : Key::Space;
    };
    Player player(child, aim, at_end);
    EXPECT_EQ(Play(pc, c.play_type, c.range_choice, 1), 0);
    EXPECT_EQ(most_torpedoes.size(), static_cast<size_t>(Ships));
    for (const auto& [secret, most] : most_torpedoes) EXPECT_LE(most, 4) << "secret " << secret;
    // The last ship is found with the fourth torpedo, and that wins the round.
    EXPECT_EQ(most_torpedoes[Ships - 1], 4);
    EXPECT_EQ(pc.LiveHeapBlocks(), 0);
}

INSTANTIATE_TEST_SUITE_P(Deepwallow, Halving,
                         ::testing::Values(SearchCase{"CgaNumbersTo999", Display::Cga, 2, 3},
                                           SearchCase{"HerculesDominoes", Display::Hercules, 1, 1}),
                         [](const ::testing::TestParamInfo<SearchCase>& info) {
                             return info.param.name;
                         });

// In Random Order the zones still tell less from greater, and every ship, hit or risen at the
// end, stands at the place of its number's rank in its zone: never where another stands.
TEST(Deepwallow, WrongShipsRiseToThePlaceOfTheirRank)
{
    std::set<std::pair<bool, int>> zone_ranks_seen;
    for (uint64_t start = 0; start < 6; ++start) {
        SCOPED_TRACE(testing::Message() << "start " << start);
        TestMachine pc(start % 2 == 0 ? Display::Cga : Display::Hercules, {},
                       NineOClockUs + start * 2300000);
        Child child(pc);
        int next = 0;
        int last = -1;
        size_t mark = 0;
        auto aim = [&] {
            if (last >= 0) {
                EXPECT_TRUE(ShowsShipInItsZone(pc, last)) << "column " << last;
                EXPECT_TRUE(SeaPlaceEmpty(pc, last)) << "column " << last;
                for (int i = 0; i < Ships; ++i)
                    if (Round.ships[static_cast<size_t>(i)].moved == 0) {
                        EXPECT_TRUE(ShowsShipOnTheSea(pc, i)) << "column " << i;
                    }
            }
            // Every ship but the secret one, from the right.
            if (Ships - 1 - next == SecretColumn()) ++next;
            last = Ships - 1 - next++;
            mark = pc.SpeakerLog().size();
            return last;
        };
        auto at_end = [&] {
            EXPECT_EQ(Round.won, 0);
            std::set<Place> places;
            for (int i = 0; i < Ships; ++i) {
                if (i == SecretColumn()) continue;
                const bool less = Round.numbers[static_cast<size_t>(i)] < Round.secret_number;
                EXPECT_TRUE(ShowsShipInItsZone(pc, i)) << "column " << i;
                places.insert(ZonePlace(Rank(i), less));
                zone_ranks_seen.insert({less, Rank(i)});
            }
            EXPECT_EQ(places.size(), static_cast<size_t>(Ships - 1));
            // The five ships still on the sea rose one by one, each to a high tone.
            std::vector<Tone> rises = HeardSince(pc, mark);
            rises.erase(rises.begin(), rises.begin() + 3);  // the last buzz
            const std::vector<Tone> five = {{784, 2}, {0, 9},   {784, 2}, {0, 9},  {784, 2},
                                            {0, 9},   {784, 2}, {0, 9},   {784, 2}};
            EXPECT_EQ(Head(rises, five.size()), five);
            return Key::Esc;
        };
        Player player(child, aim, at_end);
        EXPECT_EQ(Play(pc, 2, 2, 2), 0);
        EXPECT_EQ(pc.LiveHeapBlocks(), 0);
    }
    // Ships of high and low ranks reached both zones.
    int less = 0;
    for (const auto& [is_less, rank] : zone_ranks_seen) less += is_less ? 1 : 0;
    EXPECT_GT(less, 2);
    EXPECT_GT(static_cast<int>(zone_ranks_seen.size()) - less, 2);
}

// A torpedo at a column whose ship has gone buzzes and costs nothing; a wrong ship costs one.
TEST(Deepwallow, AnEmptyColumnBuzzesAndSpendsNoTorpedo)
{
    TestMachine pc(Display::Cga);
    Child child(pc);
    int wrong = 0;
    size_t mark = 0;
    std::vector<uint8_t> page;
    child.Then(Decide([&] {
        wrong = SecretColumn() == 0 ? 1 : 0;
        mark = pc.SpeakerLog().size();
        return FireAt(wrong);
    }));
    child.Then(Look([&] {
        EXPECT_EQ(Round.torpedoes, 3);
        EXPECT_EQ(Portholes(pc), 3);
        EXPECT_EQ(Head(HeardSince(pc, mark), 3), (std::vector<Tone>{{175, 3}, {131, 3}, {0, 0}}));
        page.assign(pc.Pc().video.pixels.begin(), pc.Pc().video.pixels.end());
        mark = pc.SpeakerLog().size();
    }));
    child.Then(Key::Enter).Then(Look([&] {
        EXPECT_EQ(Round.torpedoes, 3);
        EXPECT_EQ(Portholes(pc), 3);
        EXPECT_TRUE(std::equal(page.begin(), page.end(), pc.Pc().video.pixels.begin()));
        EXPECT_EQ(HeardSince(pc, mark), (std::vector<Tone>{{175, 3}, {131, 3}, {0, 0}}));
        // The torpedo still flew: its hiss came first.
        EXPECT_TRUE(Hiss(pc.SpeakerLog()[mark].hz));
    }));
    child.Then(Key::Esc);
    EXPECT_EQ(Play(pc, 2, 1, 2), 0);
}

// Four wrong ships lose the round: the secret number flashes ten times, the ship turns into
// the chest, the big chest and both labels name the number, the rest rise, and no parade.
struct LostCase {
    const char* name;
    Display display;
    uint8_t play_type;
};

void PrintTo(const LostCase& c, std::ostream* os)
{
    *os << c.name;
}

class LostRound : public ::testing::TestWithParam<LostCase> {};

TEST_P(LostRound, FlashesTheSecretNumberTenTimesWithoutAParade)
{
    const LostCase c = GetParam();
    // A start whose secret domino has pips to flash.
    for (uint64_t start = 0;; ++start) {
        ASSERT_LT(start, 20u);
        TestMachine pc(c.display, {}, NineOClockUs + start * 1100000);
        Child child(pc);
        bool watching = false;
        int item_x = -1;
        int item_y = -1;
        uint8_t shown_at_start = 0;
        std::vector<uint8_t> seen;
        PollSpy spy(pc, [&] {
            if (!watching || Round.ships[static_cast<size_t>(SecretColumn())].moved) return;
            const uint8_t p = ViewPixel(pc, item_x, item_y);
            if (seen.empty() || seen.back() != p) seen.push_back(p);
        });
        int next = 0;
        auto aim = [&] {
            if (item_x < 0) {
                // A pixel of the secret ship's number or pips, near the middle of its deck.
                const int x0 = ColumnX(SecretColumn());
                const int y0 = Scene.ship_row;
                for (int dy = -2; dy <= 2 && item_x < 0; ++dy)
                    for (int dx = -9; dx <= 9 && item_x < 0; ++dx)
                        if (ViewPixel(pc, x0 + dx, y0 + dy) != Ink2()) {
                            item_x = x0 + dx;
                            item_y = y0 + dy;
                        }
                if (item_x >= 0) shown_at_start = ViewPixel(pc, item_x, item_y);
            }
            if (next == SecretColumn()) ++next;
            const int column = next++;
            if (Round.torpedoes == 1) watching = true;
            return column;
        };
        size_t tones_at_end = 0;
        auto at_end = [&] {
            EXPECT_EQ(Round.won, 0);
            EXPECT_TRUE(ShowsChestAt(pc, SecretColumn()));
            EXPECT_TRUE(SubmarinesShown(pc).empty());
            // No parade: the row above the submarine's course is empty.
            EXPECT_TRUE(Blank(pc, Scene.w / 2, Scene.parade_y, Scene.w / 2 - 2, Scene.ship_radius));
            tones_at_end = pc.SpeakerLog().size();
            return Key::Esc;
        };
        Player player(child, aim, at_end);
        EXPECT_EQ(Play(pc, c.play_type, 1, 1), 0);
        if (item_x < 0) continue;  // the secret domino was 0: nothing to flash

        // The item's pixel: as drawn, then ten times in the other colour and back.
        ASSERT_GE(seen.size(), 2u);
        EXPECT_EQ(seen.front(), shown_at_start);
        int flashes = 0;
        for (uint8_t p : seen) flashes += p != shown_at_start ? 1 : 0;
        EXPECT_EQ(flashes, 10);
        // The last sound was the last ship rising; nothing was played after.
        const std::vector<Tone> tail = HeardSince(pc, pc.SpeakerLog().size() - 2);
        EXPECT_EQ(tail.front(), (Tone{784, 2}));
        EXPECT_EQ(pc.SpeakerLog().size(), tones_at_end);

        // The labels' second rows read THAN and the number, and nothing else: the text drawn
        // again in colour 1 changes nothing, and in colour 0 clears the rows.
        const int s = Scene.ship_radius;
        const std::string label = "THAN " + std::to_string(Round.secret_number);
        platform::SetViewPort(0, ViewTop, static_cast<int16_t>(common::MaxX),
                              static_cast<int16_t>(common::MaxY), true);
        platform::SetTextStyle(platform::DefaultFont, platform::HorizDir, 1);
        platform::SetTextJustify(platform::CenterText, platform::CenterText);
        for (const int x : {Scene.w / 10, 7 * Scene.w / 10}) {
            const std::vector<uint8_t> before(pc.Pc().video.pixels.begin(),
                                              pc.Pc().video.pixels.end());
            platform::SetColor(1);
            platform::OutTextXY(static_cast<int16_t>(x), static_cast<int16_t>(3 * s / 2), label);
            EXPECT_TRUE(std::equal(before.begin(), before.end(), pc.Pc().video.pixels.begin()));
            platform::SetColor(0);
            platform::OutTextXY(static_cast<int16_t>(x), static_cast<int16_t>(3 * s / 2), label);
            EXPECT_TRUE(Blank(pc, x, 3 * s / 2, Scene.w / 10 - 2, 3)) << "label at " << x;
        }
        // The big chest carries the number: drawn in the chest's colour it leaves the chest's
        // face bare.
        platform::SetColor(Lit());
        platform::SetTextStyle(platform::DefaultFont, platform::HorizDir, 2);
        platform::OutTextXY(static_cast<int16_t>(Scene.w / 2), static_cast<int16_t>(3 * s),
                            std::to_string(Round.secret_number));
        for (int dy = -7; dy <= 7; ++dy)
            for (int dx = -20; dx <= 20; ++dx)
                ASSERT_EQ(ViewPixel(pc, Scene.w / 2 + dx, 3 * s + dy), Lit()) << dx << "," << dy;
        EXPECT_EQ(pc.LiveHeapBlocks(), 0);
        return;
    }
}

INSTANTIATE_TEST_SUITE_P(Deepwallow, LostRound,
                         ::testing::Values(LostCase{"CgaNumbers", Display::Cga, 2},
                                           LostCase{"CgaDominoes", Display::Cga, 1},
                                           LostCase{"HerculesNumbers", Display::Hercules, 2},
                                           LostCase{"HerculesDominoes", Display::Hercules, 1}),
                         [](const ::testing::TestParamInfo<LostCase>& info) {
                             return info.param.name;
                         });

// ---- Keys -----------------------------------------------------------------------------------

// Space, Right and M step right, Left and K step left, round the row both ways; other keys,
// and Enter's and Up's twin H, are told apart by what they do.
TEST(Deepwallow, TheArrowsAndTheirLettersSteerTheSubmarineRoundTheRow)
{
    TestMachine pc(Display::Cga);
    Child child(pc);
    int expected = 0;
    auto step = [&](BiosKey key, int by) {
        child.Then(Look([&, by] { expected = (SubColumn() + by + Ships) % Ships; }))
            .Then(key)
            .Then(Look([&, key] {
                EXPECT_EQ(SubColumn(), expected) << int(key.ch) << "/" << int(key.scan);
                EXPECT_EQ(SubmarinesShown(pc), std::vector<int>{expected});
                EXPECT_EQ(Portholes(pc), 4);
            }));
    };
    for (int i = 0; i < 11; ++i) step(Key::Space, 1);
    for (int i = 0; i < 11; ++i) step(Key::Left, -1);
    step(Key::Right, 1);
    step(*host::CharKey('M'), 1);
    step(*host::CharKey('K'), -1);
    for (const char ch : {'m', 'k', 'h', 'a'}) step(*host::CharKey(ch), 0);
    step(Key::Down, 0);
    step(Key::Tab, 0);
    child.Then(Key::Esc);
    EXPECT_EQ(Play(pc, 2, 2, 1), 0);
}

// Enter, Up and H fire: each spends a torpedo on a wrong ship.
TEST(Deepwallow, EnterUpAndHFire)
{
    for (const BiosKey key : {Key::Enter, Key::Up, *host::CharKey('H')}) {
        TestMachine pc(Display::Cga);
        Child child(pc);
        child.Then(Decide([] {
            // Away from the secret ship, so the torpedo costs.
            Keys keys;
            if (SubColumn() == SecretColumn()) keys.push_back(Key::Right);
            return keys;
        }));
        child.Then(key).Then(
            Look([&] { EXPECT_EQ(Round.torpedoes, 3) << int(key.ch) << "/" << int(key.scan); }));
        child.Then(Key::Esc);
        EXPECT_EQ(Play(pc, 2, 1, 1), 0);
    }
}

// Keys typed while the torpedo flies are lost: the submarine stays where it fired from.
TEST(Deepwallow, KeysTypedDuringATorpedosFlightAreLost)
{
    TestMachine pc(Display::Cga);
    Child child(pc);
    bool armed = false;
    SpeakerSpy spy(pc, [&](uint16_t hz) {
        if (!armed || hz != 1800) return;
        platform::PushKey(Key::Right);
        platform::PushKey(Key::Right);
        armed = false;
    });
    int column = 0;
    child.Then(Decide([] {
        Keys keys;
        if (SubColumn() == SecretColumn()) keys.push_back(Key::Left);
        return keys;
    }));
    child.Then([&] {
        column = SubColumn();
        armed = true;
        return Key::Enter;
    });
    child.Then(Look([&] {
        EXPECT_FALSE(armed);
        EXPECT_EQ(Round.torpedoes, 3);
        EXPECT_EQ(SubColumn(), column);
        EXPECT_EQ(SubmarinesShown(pc), std::vector<int>{column});
    }));
    child.Then(Key::Esc);
    EXPECT_EQ(Play(pc, 2, 1, 1), 0);
}

// The torpedo climbs from above the conning tower in steps of a quarter radius and a pixel,
// with a hiss at each step, until its top has passed the ship row.
TEST(Deepwallow, TheTorpedoClimbsToTheShipRowWithAHissAtEveryStep)
{
    for (const Display display : {Display::Cga, Display::Hercules}) {
        SCOPED_TRACE(testing::Message() << "display " << int(display));
        TestMachine pc(display);
        Child child(pc);
        std::vector<uint8_t> page;
        std::vector<int> centres;
        int hisses = 0;
        bool flying = false;
        SpeakerSpy spy(pc, [&](uint16_t hz) {
            if (!flying || hz != 1800) return;
            if (hisses++ % 10 != 0) return;
            // What differs from the screen before the shot is the torpedo.
            int top = 1 << 20;
            int bottom = -1;
            for (int y = 0; y + ViewTop <= common::MaxY; ++y)
                for (int x = 0; x <= common::MaxX; ++x) {
                    const size_t at = static_cast<size_t>((y + ViewTop) * pc.Pc().video.width + x);
                    if (pc.Pc().video.pixels[at] == page[at]) continue;
                    EXPECT_LE(std::abs(x - Round.sub_x), Scene.ship_radius / 4);
                    top = std::min(top, y);
                    bottom = std::max(bottom, y);
                }
            centres.push_back((top + bottom) / 2);
        });
        child.Then(Decide([&] {
            Keys keys;
            if (SubColumn() == SecretColumn()) keys.push_back(Key::Right);
            return keys;
        }));
        child.Then(Look([&] {
            page.assign(pc.Pc().video.pixels.begin(), pc.Pc().video.pixels.end());
            flying = true;
        }));
        child.Then(Key::Enter).Then(Look([&] { flying = false; })).Then(Key::Esc);
        EXPECT_EQ(Play(pc, 2, 1, 1), 0);

        const int s = Scene.ship_radius;
        const int r = s / 4;
        std::vector<int> expected;
        for (int top = Scene.sub_y - 2 * (s / 3) - r; top >= Scene.ship_row;) {
            top -= r + 1;
            expected.push_back(top + r);
        }
        EXPECT_EQ(centres, expected);
        EXPECT_EQ(hisses, 10 * static_cast<int>(expected.size()));
    }
}

// ---- The round's numbers ---------------------------------------------------------------------

struct DrawCase {
    uint8_t play_type;
    uint8_t range_choice;
    uint16_t count;  // the numbers 0..count-1 may come up
};

void PrintTo(const DrawCase& d, std::ostream* os)
{
    *os << "play " << int(d.play_type) << " range " << int(d.range_choice);
}

class Draws : public ::testing::TestWithParam<DrawCase> {};

TEST_P(Draws, GiveTenDistinctNumbersOfTheRange)
{
    const DrawCase d = GetParam();
    TestMachine pc(Display::Cga);
    platform::Randomize();
    std::set<uint16_t> seen;
    for (int draw = 0; draw < 300; ++draw) {
        deepwallow::ChooseTenNumbers(d.play_type, d.range_choice);
        const std::set<uint16_t> numbers(Round.numbers.begin(), Round.numbers.end());
        ASSERT_EQ(numbers.size(), static_cast<size_t>(Ships)) << "draw " << draw;
        EXPECT_LT(*numbers.rbegin(), d.count);
        seen.insert(numbers.begin(), numbers.end());
    }
    // Over many draws the high numbers of the range come up.
    EXPECT_GE(*seen.rbegin(), d.count - d.count / 20 - 1);
}

INSTANTIATE_TEST_SUITE_P(Deepwallow, Draws,
                         ::testing::Values(DrawCase{1, 1, 10}, DrawCase{2, 1, 10},
                                           DrawCase{2, 2, 100}, DrawCase{2, 3, 1000}));

// Number Order stands the ships smallest first; Random Order leaves them as drawn.
TEST(Deepwallow, TheOrderSortsTheShipsOrLeavesThemAsDrawn)
{
    int unsorted = 0;
    for (uint64_t start = 0; start < 4; ++start)
        for (const uint8_t order : {1, 2}) {
            TestMachine pc(Display::Cga, {}, NineOClockUs + start * 5000000);
            Child child(pc);
            bool sorted = false;
            child
                .Then(Look(
                    [&] { sorted = std::is_sorted(Round.numbers.begin(), Round.numbers.end()); }))
                .Then(Key::Esc);
            EXPECT_EQ(Play(pc, 2, 3, order), 0);
            if (order == 1) {
                EXPECT_TRUE(sorted);
            } else {
                unsorted += sorted ? 0 : 1;
            }
        }
    EXPECT_GT(unsorted, 2);
}

// ---- The scene ----------------------------------------------------------------------------

struct SceneCase {
    Display display;
    std::array<int, 6> layout;  // half column, ship radius, chest radius, rows: ship, sub, parade
    std::array<int, 8> image_sides;  // width and height: chest, ship, torpedo, submarine
};
constexpr std::array<SceneCase, 2> SceneCases = {{
    {Display::Cga, {16, 14, 14, 104, 165, 152}, {29, 29, 29, 29, 7, 7, 29, 22}},
    {Display::Hercules, {36, 26, 20, 182, 301, 266}, {41, 41, 53, 53, 13, 13, 53, 40}},
}};

std::array<int, 2> Sides(const platform::Image& image)
{
    return {image.Data()[0] | image.Data()[1] << 8, image.Data()[2] | image.Data()[3] << 8};
}

// The grid, the image boxes, the sky's lines and zones, the ships with their funnels (two on
// CGA, one on Hercules) and their dominoes, the waves and the submarine, on both displays.
TEST(Deepwallow, AFreshRoundStandsOnItsGrid)
{
    for (const SceneCase& sc : SceneCases) {
        SCOPED_TRACE(testing::Message() << "display " << int(sc.display));
        TestMachine pc(sc.display);
        Child child(pc);
        child
            .Then(Look([&] {
                const std::array<int, 6> layout = {Scene.half_column,  Scene.ship_radius,
                                                   Scene.chest_radius, Scene.ship_row,
                                                   Scene.sub_y,        Scene.parade_y};
                EXPECT_EQ(layout, sc.layout);
                std::array<int, 8> sides{};
                const platform::Image* images[] = {&Round.chest, &Round.ships[0].image,
                                                   &Round.torpedo, &Round.submarines[4]};
                for (size_t i = 0; i < 4; ++i) {
                    sides[2 * i] = Sides(*images[i])[0];
                    sides[2 * i + 1] = Sides(*images[i])[1];
                }
                EXPECT_EQ(sides, sc.image_sides);
                EXPECT_EQ(pc.LiveHeapBlocks(), RoundImages);

                const int s = Scene.ship_radius;
                const int w = Scene.w;
                // The sky's floor, the two zone walls and the filled middle.
                for (int x = 0; x < w; x += 7) EXPECT_EQ(ViewPixel(pc, x, 6 * s + 1), Ink2()) << x;
                EXPECT_EQ(ViewPixel(pc, 4 * w / 10, 3 * s), Ink2());
                EXPECT_EQ(ViewPixel(pc, 6 * w / 10, 3 * s), Ink2());
                EXPECT_EQ(ViewPixel(pc, w / 2, 3 * s), Ink2());
                EXPECT_EQ(ViewPixel(pc, 4 * w / 10 + 1, 1), Ink2());
                EXPECT_EQ(ViewPixel(pc, 4 * w / 10 - 1, 3 * s), 0);
                EXPECT_EQ(ViewPixel(pc, 6 * w / 10 + 1, 3 * s), 0);
                // The label boxes.
                EXPECT_EQ(ViewPixel(pc, w / 10, 2 * s - 1), Ink2());
                EXPECT_EQ(ViewPixel(pc, 2 * w / 10, s), Ink2());
                EXPECT_EQ(ViewPixel(pc, 7 * w / 10, 2 * s - 1), Ink2());
                EXPECT_EQ(ViewPixel(pc, 8 * w / 10, s), Ink2());

                const int h = Hercules() ? (s * 3 + 2) / 4 : s;  // s x 0.75 rounded
                for (int i = 0; i < Ships; ++i) {
                    const int x = ColumnX(i);
                    const int above_roof = Scene.ship_row - h / 2 - 1;
                    EXPECT_TRUE(ShowsShipOnTheSea(pc, i)) << "column " << i;
                    // Funnels: two beside the middle on CGA, one in the middle on Hercules.
                    EXPECT_EQ(ViewPixel(pc, x, above_roof), Hercules() ? Ink2() : 0);
                    EXPECT_EQ(ViewPixel(pc, x - s / 2, above_roof), Hercules() ? 0 : Ink2());
                    EXPECT_EQ(ViewPixel(pc, x + s / 2, above_roof), Hercules() ? 0 : Ink2());
                    // The hull under the deck.
                    EXPECT_EQ(ViewPixel(pc, x, Scene.ship_row + h / 2 + 2), Hercules() ? 1 : 1);
                    // The pips of the ship's domino, or an empty deck for 0.
                    const int spacing = Hercules() ? s / 4 : s / 3;
                    int pips = 0;
                    for (int row = -1; row <= 1; ++row)
                        for (int col = -1; col <= 1; ++col)
                            pips += ViewPixel(pc, x + col * spacing,
                                              Scene.ship_row + row * spacing) != Ink2()
                                        ? 1
                                        : 0;
                    EXPECT_EQ(pips, Round.numbers[static_cast<size_t>(i)]) << "column " << i;
                }
                // The waves under the ships, a zigzag of 20 pixels.
                const int y0 = Scene.ship_row + s + 4;
                EXPECT_EQ(ViewPixel(pc, 0, y0 - 2), Ink2());
                EXPECT_EQ(ViewPixel(pc, 10, y0 + 2), Ink2());
                EXPECT_EQ(ViewPixel(pc, 20, y0 - 2), Ink2());
                EXPECT_EQ(ViewPixel(pc, 5, y0), Ink2());
                EXPECT_EQ(ViewPixel(pc, 10, y0 - 2), 0);
                // The submarine with four portholes, alone under its column.
                EXPECT_EQ(SubmarinesShown(pc), std::vector<int>{SubColumn()});
                EXPECT_EQ(Portholes(pc), 4);
                EXPECT_EQ(ViewPixel(pc, Round.sub_x + s - 1, Scene.sub_y), Lit());
                EXPECT_EQ(ViewPixel(pc, Round.sub_x + s + 1, Scene.sub_y), 0);
            }))
            .Then(Key::Esc);
        EXPECT_EQ(Play(pc, 1, 1, 1), 0);
    }
}

// The submarine starts under different columns, the secret ship stands in different columns.
TEST(Deepwallow, TheSubmarineAndTheSecretShipStartAnywhere)
{
    std::set<int> subs;
    std::set<int> secrets;
    for (uint64_t start = 0; start < 12; ++start) {
        TestMachine pc(Display::Cga, {}, NineOClockUs + start * 1300000);
        Child child(pc);
        child
            .Then(Look([&] {
                subs.insert(SubColumn());
                secrets.insert(SecretColumn());
                EXPECT_EQ(Round.secret_number, Round.numbers[static_cast<size_t>(SecretColumn())]);
            }))
            .Then(Key::Esc);
        EXPECT_EQ(Play(pc, 2, 1, 2), 0);
    }
    EXPECT_GT(subs.size(), 3u);
    EXPECT_GT(secrets.size(), 3u);
}

// ---- Endings --------------------------------------------------------------------------------

// Every way out of a round, and the seventeen images of the round freed on each of them.
using Ending = testing_support::Ending<Decide>;

class DeepwallowEndings : public ::testing::TestWithParam<Ending> {};

TEST_P(DeepwallowEndings, ReleaseEveryImage)
{
    const Ending& e = GetParam();
    EndingRun run(e.max_ticks);
    TestMachine& pc = run.pc;
    Child& child = run.child;
    child.Then(e.play);
    EXPECT_EQ(Play(pc, 2, 3, 2), e.exit_code);
    EXPECT_EQ(run.live_in_round, RoundImages);
    EXPECT_EQ(pc.LiveHeapBlocks(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Deepwallow, DeepwallowEndings,
    ::testing::Values(Ending{"EscInTheKeyLoop",
                             [] {
                                 return Keys{Key::Right, Key::Esc};
                             },
                             0, 0},
                      Ending{"StoppedWaitingForAKey", [] { return Keys{Key::Left}; }, 0, 3},
                      // Virtual time runs out while the torpedo is on its way.
                      Ending{"StoppedInTheFlight", [] { return Keys{Key::Enter}; }, 1, 4},
                      Ending{"EscAfterTheFind",
                             [] {
                                 Keys keys = FireAt(SecretColumn());
                                 keys.push_back(Key::Esc);
                                 return keys;
                             },
                             0, 0},
                      Ending{"SpaceAfterTheFindThenEsc",
                             [] {
                                 Keys keys = FireAt(SecretColumn());
                                 keys.push_back(Key::Space);
                                 keys.push_back(Key::Esc);
                                 return keys;
                             },
                             0, 0}),
    [](const ::testing::TestParamInfo<Ending>& info) { return info.param.name; });

// Esc in the key loop leaves at once, without a sound; Esc at the end of a round leaves at once
// too, where any other key starts a fresh round.
TEST(Deepwallow, EscLeavesAtOnceAndAnotherKeyAfterTheEndStartsAFreshRound)
{
    for (const bool esc : {false, true}) {
        TestMachine pc(Display::Cga);
        Child child(pc);
        uint64_t waited_at_us = 0;
        size_t tones = 0;
        child.Then(Decide([] { return FireAt(SecretColumn()); }));
        child.Then([&] {
            waited_at_us = pc.Host().Now();
            tones = pc.SpeakerLog().size();
            return esc ? Key::Esc : *host::CharKey('x');
        });
        if (!esc) {
            child.Then(Look([&] {
                EXPECT_EQ(Round.torpedoes, 4);
                EXPECT_EQ(Round.won, 0);
                for (int i = 0; i < Ships; ++i) EXPECT_TRUE(ShowsShipOnTheSea(pc, i)) << i;
                EXPECT_EQ(pc.LiveHeapBlocks(), RoundImages);
                waited_at_us = pc.Host().Now();
                tones = pc.SpeakerLog().size();
            }));
            child.Then(Key::Esc);
        }
        EXPECT_EQ(Play(pc, 2, 1, 1), 0);
        EXPECT_EQ(pc.Host().Now(), waited_at_us);
        EXPECT_EQ(pc.SpeakerLog().size(), tones);
    }
}

// ---- The music and the score -----------------------------------------------------------------

// The ships shown in the parade row: their own images, or the secret one as an outline.
int ParadeShown(const TestMachine& pc)
{
    const int s = Scene.ship_radius;
    const int k = Hercules() ? 7 : 1;
    int shown = 0;
    for (int i = 0; i < Ships; ++i)
        shown += (i == SecretColumn() ? ViewPixel(pc, ColumnX(i) - s + k, Scene.parade_y) == Lit()
                                      : ShowsShipAt(pc, i, i, Scene.parade_y - s))
                     ? 1
                     : 0;
    return shown;
}

// The found ship turns into the chest to phrase 10 of the tune, held two ticks more; after the
// ships have risen they parade one by one, each followed by its phrase, 0 to 9.
TEST(Deepwallow, TheFoundShipTurnsIntoTheChestToPhraseTenAndTheShipsParadeToTheTune)
{
    const std::vector<Tone> found = {{784, 8}, {0, 0},   {784, 6}, {0, 0},   {784, 2},
                                     {0, 0},   {784, 4}, {523, 4}, {622, 4}, {784, 6}};
    std::vector<Tone> parade = HeardAlone([] {
        for (uint8_t i = 0; i < 10; ++i) score::PlayPhrase(score::Game::Deepwallow, i);
    });
    for (const Display display : {Display::Cga, Display::Hercules}) {
        SCOPED_TRACE(testing::Message() << "display " << int(display));
        TestMachine pc(display);
        Child child(pc);
        size_t mark = 0;
        std::vector<int> shown_at_changes;
        SpeakerSpy spy(pc, [&](uint16_t) {
            if (Round.won != 0) shown_at_changes.push_back(ParadeShown(pc));
        });
        child.Then(Decide([&] {
            mark = pc.SpeakerLog().size();
            return FireAt(SecretColumn());
        }));
        child.Then(Look([&] { EXPECT_TRUE(ShowsChestAt(pc, SecretColumn())); }));
        child.Then(Key::Esc);
        EXPECT_EQ(Play(pc, 2, 2, 2), 0);

        std::vector<Tone> heard = HeardSince(pc, mark);
        ASSERT_GT(heard.size(), found.size() + parade.size());
        EXPECT_EQ(Head(heard, found.size()), found);
        EXPECT_EQ(heard[found.size()].hz, 0);
        heard.back().ticks = 0;
        parade.back().ticks = 0;
        EXPECT_EQ(std::vector<Tone>(heard.end() - static_cast<long>(parade.size()), heard.end()),
                  parade);
        // Through the parade's notes the ships come one at a time, the first before the first
        // note and the last before the last phrase.
        const std::vector<int> during(shown_at_changes.end() - static_cast<long>(parade.size()),
                                      shown_at_changes.end());
        EXPECT_EQ(during.front(), 1);
        EXPECT_EQ(during.back(), Ships);
        EXPECT_TRUE(std::is_sorted(during.begin(), during.end()));
        EXPECT_EQ(std::set<int>(during.begin(), during.end()).size(), static_cast<size_t>(Ships));
        // Before the parade nothing stood in its row.
        EXPECT_EQ(shown_at_changes[shown_at_changes.size() - parade.size() - 1], 0);
    }
}

// The title strip on CGA: the two counts in colour 3 either side of the name in colour 1.
std::array<std::string, 3> Header(const TestMachine& pc)
{
    const int w = common::MaxX;
    return {GraphicText(pc, 1, 1, w / 2, 11, 3), GraphicText(pc, 1, 1, w - 1, 11, 1),
            GraphicText(pc, w / 2, 1, w - 1, 11, 3)};
}

// The score record's title, four lines and footer, as a child reads them on CGA.
std::vector<std::string> RecordShown(const TestMachine& pc)
{
    std::vector<std::string> shown = {GraphicText(pc, 1, 1, common::MaxX - 1, 11, 3)};
    for (int k = 1; k <= 4; ++k) {
        const int centre = ViewTop + k * (common::MaxY / 6);
        shown.push_back(GraphicText(pc, 1, centre - 8, common::MaxX - 1, centre + 7, 3));
    }
    shown.push_back(GraphicText(pc, 1, common::MaxY - 11, common::MaxX - 1, common::MaxY - 1, 3));
    return shown;
}

struct ScoredCase {
    const char* name;
    uint8_t play_type;
    uint8_t range_choice;
    uint8_t order_type;
    int lost_round;  // 1..5, or 0 when every round is won
    std::vector<std::string> record;
};

void PrintTo(const ScoredCase& c, std::ostream* os)
{
    *os << c.name;
}

class ScoredGame : public ::testing::TestWithParam<ScoredCase> {};

// A game of five rounds: the strip counts them, the record sums them up with DEEPWALLOW's
// lines, and plays the tune when all five were won.
TEST_P(ScoredGame, FiveRoundsEndInTheScoreRecord)
{
    const ScoredCase& c = GetParam();
    const std::vector<Tone> tune =
        HeardAlone([] { score::FullMarksTune(score::Game::Deepwallow); });
    TestMachine pc(Display::Cga);
    const Scoring scoring(5);
    Child child(pc);
    int round = 1;
    int next = 0;
    bool fresh = true;
    size_t mark = 0;
    std::vector<std::string> footers_in_tune;
    SpeakerSpy spy(pc, [&](uint16_t) {
        if (round > 5 && footers_in_tune.empty()) footers_in_tune.push_back(RecordShown(pc)[5]);
    });
    auto aim = [&] {
        if (fresh) {
            const std::array<std::string, 3> expected = {
                "Played: " + std::to_string(round - 1), "DEEPWALLOW",
                "Score: " +
                    std::to_string(round - 1 - (c.lost_round != 0 && round > c.lost_round)) +
                    "[5]"};
            EXPECT_EQ(Header(pc), expected) << "round " << round;
            fresh = false;
            next = 0;
        }
        if (round != c.lost_round) return SecretColumn();
        if (next == SecretColumn()) ++next;
        return next++;
    };
    std::vector<std::string> record;
    auto at_end = [&] {
        if (round > 5) {
            record = RecordShown(pc);
            EXPECT_EQ(HeardSince(pc, mark).size() > 1, c.lost_round == 0);
            return *host::CharKey('c');
        }
        EXPECT_EQ(Round.won, round == c.lost_round ? 0 : 1) << "round " << round;
        ++round;
        fresh = true;
        mark = pc.SpeakerLog().size();
        return Key::Space;
    };
    Player player(child, aim, at_end);
    EXPECT_EQ(Play(pc, c.play_type, c.range_choice, c.order_type), 0);
    EXPECT_EQ(record, c.record);
    EXPECT_EQ(pc.Pc().video.cga_background, 0) << "the record's black background";
    std::vector<Tone> heard = HeardSince(pc, mark);
    if (c.lost_round == 0) {
        ASSERT_FALSE(heard.empty());
        heard.back().ticks = 0;
        std::vector<Tone> expected = tune;
        expected.back().ticks = 0;
        EXPECT_EQ(heard, expected);
        EXPECT_EQ(footers_in_tune, std::vector<std::string>{"Full marks!  Listen to the music..."});
    } else {
        EXPECT_TRUE(heard.empty());
    }
    EXPECT_EQ(pc.LiveHeapBlocks(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Deepwallow, ScoredGame,
    ::testing::Values(
        ScoredCase{"AllFoundNumbers",
                   2,
                   3,
                   1,
                   0,
                   {"DEEPWALLOW - Score Record", "Play :  NUMBERS", "Range:  0 to 999",
                    "Order:  NUMBER ORDER", "Score:  5 out of 5", "Press C to Continue..."}},
        ScoredCase{"OneLostDominoes",
                   1,
                   1,
                   2,
                   2,
                   {"DEEPWALLOW - Score Record", "Play :  DOMINOES", "Range:  0 to 9",
                    "Order:  RANDOM ORDER", "Score:  4 out of 5", "Press C to Continue..."}}),
    [](const ::testing::TestParamInfo<ScoredCase>& info) { return info.param.name; });

// Esc at the key that follows the fifth round leaves at once: that round is not counted, so no
// record is shown and nothing waits for C.
TEST(Deepwallow, EscAfterTheLastRoundLeavesWithoutTheRecord)
{
    TestMachine pc(Display::Cga);
    const Scoring scoring(5);
    Child child(pc);
    int rounds = 0;
    uint64_t esc_at_us = 0;
    size_t tones_at_esc = 0;
    Player player(
        child, [] { return SecretColumn(); },
        [&] {
            if (++rounds < 5) return Key::Space;
            EXPECT_EQ(Header(pc)[0], "Played: 4");
            esc_at_us = pc.Host().Now();
            tones_at_esc = pc.SpeakerLog().size();
            return Key::Esc;
        });
    EXPECT_EQ(Play(pc, 2, 1, 2), 0);
    EXPECT_EQ(rounds, 5);
    EXPECT_EQ(pc.Host().Now(), esc_at_us);
    EXPECT_EQ(pc.SpeakerLog().size(), tones_at_esc);
    EXPECT_EQ(Header(pc)[1], "DEEPWALLOW");
    EXPECT_EQ(pc.Pc().video.cga_background, 1);
    EXPECT_EQ(pc.LiveHeapBlocks(), 0);
}

}  // namespace
