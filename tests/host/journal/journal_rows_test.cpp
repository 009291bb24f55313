// SPDX-License-Identifier: GPL-3.0-or-later
// The journal's rows as the child plays: each game's rounds won, lost, out of time and left,
// with the mistakes the keys typed made, and the score record's row.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "frame/menus.h"
#include "games/blimpola/scene.h"
#include "games/deepwallow/scene.h"
#include "games/fizzletop/scene.h"
#include "games/grumblins/scene.h"
#include "games/rumbledum/scene.h"
#include "games/tanglewick/scene.h"
#include "host/journal/journal.h"
#include "shell/startup.h"
#include "support/play_watch.h"
#include "support/test_machine.h"

namespace {

using platform::BiosKey;
using testing_support::Child;
using testing_support::Decide;
using testing_support::Keys;
using testing_support::NineOClockUs;
using testing_support::TestMachine;
namespace Key = testing_support::Key;

// The keys that take the gun, dart, jug or submarine `steps` places to the right.
Keys Steps(int steps, BiosKey key, Keys then)
{
    // Steps(2, Space, {Enter}) gives Space, Space, Enter. With no steps only the closing keys are
    // left.
    Keys keys(static_cast<size_t>(steps), key);
    keys.insert(keys.end(), then.begin(), then.end());
    return keys;
}

// ---- BLIMPOLA: the gun carries an item; a shot at any other ball is a wrong shot ----------

int BlimpolaGun()
{
    // Gives the gun's column counted from 1, the same count as k in BlimpolaShot.
    return blimpola::Round.gun_x / blimpola::Round.layout.c;
}
Decide BlimpolaShot(bool right)
{
    // The lambda reads the round when it is called, not when the script is written, so the same
    // decision can be used again after the item or the balls have changed. The other games'
    // decisions work the same way.
    return [right] {
        using blimpola::Round;
        int k = 1;
        for (int i = 1; i <= 5; ++i) {
            const uint16_t v = Round.v[static_cast<size_t>(i - 1)];
            // The last ball that fits is taken. A wrong shot leaves out balls already hit as well
            // as the one wanted, so it is aimed at a ball still in play.
            if (right ? v == Round.current : v != Round.current && v != blimpola::HitValue) k = i;
        }
        // Adding 5 keeps the difference from going negative: from column 4 to ball 2 it is (2 - 4
        // + 5) % 5 = 3 steps, round past the right end.
        return Steps((k - BlimpolaGun() + 5) % 5, Key::Space, {Key::Enter});
    };
}

// ---- TANGLEWICK: the targets smallest first; a wrong target loses a chance ----------------

Decide TanglewickShot(bool right)
{
    return [right] {
        using tanglewick::Round;
        // next_index counts from 1, the array from 0.
        const uint16_t wanted = Round.ordered_value[Round.next_index - 1u];
        int k = 1;
        for (int i = 1; i <= 5; ++i) {
            const uint16_t v = Round.target_value[static_cast<size_t>(i - 1)];
            if (right ? v == wanted : v != wanted && v != tanglewick::SolvedValue) k = i;
        }
        // The dart's place in columns is one more than the number of the target it faces, hence
        // the 1 taken off; k also counts from 1.
        const int dart = Round.dart_x / Round.layout.c - 1;
        return Steps((k - dart + 5) % 5, Key::Space, {Key::Enter});
    };
}

// ---- GRUMBLINS: the invaders smallest first; a shot at a larger one loses the round --------

Decide GrumblinsShot(bool right)
{
    return [right] {
        using grumblins::Round;
        const uint16_t wanted = Round.targets[Round.target_index - 1u];
        int k = 1;
        for (int i = 1; i <= 5; ++i) {
            // Only the wrong shot asks whether the invader is still there. The right one goes by
            // its value alone, since the wanted target is the next one due.
            const bool live = Round.invaders[static_cast<size_t>(i - 1)].hit == 0;
            const uint16_t v = Round.column_values[static_cast<size_t>(i - 1)];
            if (right ? v == wanted : live && v != wanted) k = i;
        }
        const int jug = Round.jug_x / Round.layout.column_width - 1;
        // The jug moves with the Right key, where BLIMPOLA and TANGLEWICK use Space.
        return Steps((k - jug + 5) % 5, Key::Right, {Key::Enter});
    };
}

// ---- FIZZLETOP: LESS or GREATER than the reference; a wrong answer loses a chance ---------

Decide FizzletopAnswer(bool right)
{
    return [right] {
        using fizzletop::Round;
        // The stars stand at odd multiples of u: 1, 3 and 5 units give 0, 1 and 2.
        const int gun = (Round.gun_x / Round.layout.u - 1) / 2;
        const bool greater = Round.star_value[Round.current] > Round.reference_value;
        // The full stop answers GREATER and the comma LESS. Comparing the two flags turns the
        // answer round for a wrong one: a smaller star with right false gives the full stop.
        const BiosKey fire = greater == right ? BiosKey{'.', 52} : BiosKey{',', 51};
        // The gun goes to the current star for right and wrong answers alike; only the key fired
        // differs.
        return Steps((Round.current - gun + fizzletop::StarCount) % fizzletop::StarCount,
                     Key::Right, {fire});
    };
}

// ---- DEEPWALLOW: every torpedo fired at a ship is spent -------------------------------------

Decide DeepwallowShot(bool right)
{
    return [right] {
        using deepwallow::Round;
        int k = 0;
        // Counting down leaves the lowest ship that fits. Ships that have moved are passed over,
        // so repeated wrong shots go to different ships.
        for (int i = deepwallow::ShipCount - 1; i >= 0; --i) {
            const bool secret = static_cast<size_t>(i) == Round.secret_index;
            if (Round.ships[static_cast<size_t>(i)].moved == 0 && secret == right) k = i;
        }
        // A column is two half columns wide with the submarine at its middle: at five half
        // columns, (5 - 1) / 2 gives column 2, counted from 0.
        const int sub = (Round.sub_x - Round.layout.half_column) / (2 * Round.layout.half_column);
        return Steps((k - sub + deepwallow::ShipCount) % deepwallow::ShipCount, Key::Right,
                     {Key::Enter});
    };
}

// ---- RUMBLEDUM: the reversals that put the train in order, largest to the back first ------

std::vector<int> PancakeReversals(std::vector<uint16_t> values)
{
    // The values are the function's own copy, which each reversal changes, so the next pass sees
    // the train as the keys would leave it. {2, 3, 1} gives 2, 3: first {3, 2, 1}, then {1, 2, 3}.
    std::vector<int> flips;
    auto flip = [&](int n) {
        std::reverse(values.begin(), values.begin() + n);
        flips.push_back(n);
    };
    for (int n = static_cast<int>(values.size()); n > 1; --n) {
        const int at =
            static_cast<int>(std::max_element(values.begin(), values.begin() + n) - values.begin());
        // A value already at its place needs no key, so a train in order gives an empty list.
        if (at == n - 1) continue;
        // The largest value is first brought to the front, then the next reversal carries it to
        // place n. At the front already, it needs only the second.
        if (at > 0) flip(at + 1);
        flip(n);
    }
    return flips;
}

// The key at index n - 1 reverses the first n cars.
constexpr std::array<const BiosKey*, 10> FunctionKeys = {&Key::F1, &Key::F2, &Key::F3, &Key::F4,
                                                         &Key::F5, &Key::F6, &Key::F7, &Key::F8,
                                                         &Key::F9, &Key::F10};

// ---- The cases -------------------------------------------------------------------------------

// A row as the test expects it.
struct Row {
    std::string result;
    // What counts depends on the game: wrong shots in most, but every torpedo in DEEPWALLOW, the
    // winning one included, and every reversal in RUMBLEDUM.
    int mistakes;
};

// The first members say how to play the case, those from game on what its rows must hold. The
// cases are filled in by position, so a new member has to go into every one of them.
struct JournalCase {
    const char* name;
    void (*entry)();
    std::vector<std::string> params;
    const char* menu_keys;  // from the game's opening menu into play
    // The child's play, from the round's first key to the key that leaves the game.
    std::function<void(Child&)> play;
    const char* leave_keys;  // from the game's first settings menu back to the program menu
    std::string game;
    int play_type;
    std::string play_name;
    int range_choice;
    std::string range_name;
    std::string speed_name;
    std::string order_name;
    // The number of rounds in a scored game, or 0 for play without a score, when no score record
    // is expected.
    int scoring;
    std::vector<Row> rows;
};

// GoogleTest finds this through the type's namespace and prints the case's name instead of its
// bytes, so it must stay beside JournalCase.
void PrintTo(const JournalCase& c, std::ostream* os)
{
    *os << c.name;
}

void Times(Child& child, int n, const Decide& decide)
{
    for (int i = 0; i < n; ++i) child.Then(decide);
}

const std::vector<JournalCase>& Cases()
{
    static const std::vector<JournalCase> cases = {
        {"BlimpolaWonAfterTwoWrongShots",
         frame::BlimpolaGame,
         {},
         "space 1",
         [](Child& c) {
             // The wrong shots leave the round going: five right ones still win it, and the row
             // keeps both mistakes.
             Times(c, 2, BlimpolaShot(false));
             Times(c, 5, BlimpolaShot(true));
             c.Then(Key::Esc);
         },
         "esc q",
         "BLIMPOLA",
         1,
         "Shapes",
         1,
         "",
         "",
         "",
         0,
         {{"won", 2}}},
        {"BlimpolaLeftAfterOneWrongShot",
         frame::BlimpolaGame,
         {},
         "space 3 d",
         [](Child& c) { c.Then(BlimpolaShot(false)).Then(Key::Esc); },
         "esc q",
         "BLIMPOLA",
         3,
         "Numbers",
         4,
         "0 to 9",
         "",
         "",
         0,
         {{"left", 1}}},
        {"TanglewickWonAfterOneChanceLost",
         frame::TanglewickGame,
         {},
         "space 3 e",
         [](Child& c) {
             c.Then(TanglewickShot(false));
             Times(c, 5, TanglewickShot(true));
             c.Then(Key::Esc);
         },
         "esc q",
         "TANGLEWICK",
         3,
         "Numbers",
         5,
         "0 to 99",
         "",
         "",
         0,
         {{"won", 1}}},
        {"TanglewickLostThenLeft",
         frame::TanglewickGame,
         {},
         "space 1",
         [](Child& c) {
             // The third wrong shot loses the round and a new one begins. Esc leaves that one,
             // which gives the second row, with no mistakes of its own. A won round in these cases
             // is followed by no such row.
             Times(c, 3, TanglewickShot(false));
             c.Then(Key::Esc);
         },
         "esc q",
         "TANGLEWICK",
         1,
         "Shapes",
         6,
         "",
         "",
         "",
         0,
         {{"lost", 3}, {"left", 0}}},
        {"GrumblinsWon",
         frame::GrumblinsGame,
         {},
         "space 1 a",
         [](Child& c) {
             Times(c, 5, GrumblinsShot(true));
             c.Then(Key::Esc);
         },
         "esc q",
         "GRUMBLINS",
         2,
         "",
         1,
         "1 to 5",
         "BEGINNER",
         "",
         0,
         {{"won", 0}}},
        {"GrumblinsLostToAWrongShotThenLeft",
         frame::GrumblinsGame,
         {},
         "space 2 e",
         [](Child& c) { c.Then(GrumblinsShot(true)).Then(GrumblinsShot(false)).Then(Key::Esc); },
         "esc q",
         "GRUMBLINS",
         2,
         "",
         5,
         "0 to 99",
         "APPRENTICE",
         "",
         0,
         {{"lost", 1}, {"left", 0}}},
        {"FizzletopWonAfterOneChanceLost",
         frame::FizzletopGame,
         {},
         "space 0 2 a",
         [](Child& c) {
             // Space comes before the first answer, and the later answers need no more of it. One
             // wrong and nine right ones win the round.
             c.Then(Key::Space).Then(FizzletopAnswer(false));
             Times(c, 9, FizzletopAnswer(true));
             c.Then(Key::Esc);
         },
         "esc q",
         "FIZZLETOP",
         2,
         "Numbers",
         1,
         "0 to 9",
         "NO TIME LIMIT",
         "",
         0,
         {{"won", 1}}},
        {"FizzletopLostEveryChance",
         frame::FizzletopGame,
         {},
         "space 1 1",
         [](Child& c) {
             // The fourth wrong answer ends the round, so four is also the count of mistakes in
             // its row.
             c.Then(Key::Space);
             Times(c, 4, FizzletopAnswer(false));
             c.Then(Key::Esc);
         },
         "esc q",
         "FIZZLETOP",
         1,
         "Dominoes",
         1,
         "",
         "BEGINNER",
         "",
         0,
         {{"lost", 4}}},
        {"FizzletopOutOfTimeThenLeft",
         frame::FizzletopGame,
         {},
         "space 4 2 b",
         [](Child& c) { c.Then("space right wait:400").Then(Key::Esc); },
         "esc q",
         "FIZZLETOP",
         2,
         "Numbers",
         2,
         "0 to 99",
         "EXPERT",
         "",
         0,
         {{"time up", 0}, {"left", 0}}},
        {"DeepwallowWonWithTheSecondTorpedo",
         frame::DeepwallowGame,
         {},
         "space 2 c r",
         [](Child& c) { c.Then(DeepwallowShot(false)).Then(DeepwallowShot(true)).Then(Key::Esc); },
         "esc q",
         "DEEPWALLOW",
         2,
         "Numbers",
         3,
         "0 to 999",
         "",
         "Random Order",
         0,
         {{"won", 2}}},
        {"DeepwallowLostEveryTorpedo",
         frame::DeepwallowGame,
         {},
         "space 1 n",
         [](Child& c) {
             // Each shot picks a ship that is not the secret one, and the fourth miss ends the
             // round.
             Times(c, 4, DeepwallowShot(false));
             c.Then(Key::Esc);
         },
         "esc q",
         "DEEPWALLOW",
         1,
         "Dominoes",
         1,
         "",
         "",
         "Number Order",
         0,
         {{"lost", 4}}},
        {"DeepwallowLeft",
         frame::DeepwallowGame,
         {},
         "space 2 a n",
         [](Child& c) { c.Then(Key::Esc); },
         "esc q",
         "DEEPWALLOW",
         2,
         "Numbers",
         1,
         "0 to 9",
         "",
         "Number Order",
         0,
         {{"left", 0}}},
        {"RumbledumLeftAfterOneReversal",
         frame::RumbledumGame,
         {},
         "space 2 b",
         [](Child& c) { c.Then(Key::F1).Then(Key::Esc); },
         "esc q",
         "RUMBLEDUM",
         2,
         "Numbers",
         2,
         "0 to 99",
         "",
         "",
         0,
         {{"left", 1}}},
        {"GrumblinsFiveRoundsOutOfFive",
         frame::GrumblinsGame,
         {"/0V"},
         "space 1 b",
         [](Child& c) {
             // Landed on the ground, or lost to a wrong shot, by turns.
             for (int round = 0; round < 5; ++round) {
                 // Rounds 0, 2 and 4 fire nothing and are lost with no mistake; rounds 1 and 3 are
                 // lost to one wrong shot. This gives the 0, 1, 0, 1, 0 of the rows.
                 if (round % 2 == 0)
                     c.Then(Key::Left).Then("wait:3000");
                 else
                     c.Then(GrumblinsShot(false));
             }
             // All five rounds are over by now, so this case has no Esc out of a round and no row
             // marked left.
             c.Then("c");
         },
         "esc q",
         "GRUMBLINS",
         2,
         "",
         2,
         "0 to 4",
         "BEGINNER",
         "",
         5,
         {{"lost", 0}, {"lost", 1}, {"lost", 0}, {"lost", 1}, {"lost", 0}}},
    };
    return cases;
}

std::string TempJournal(const std::string& name)
{
    const auto dir =
        std::filesystem::temp_directory_path() / ("gtn_journal_rows_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    const auto path = dir / (name + ".sqlite3");
    std::filesystem::remove(path);
    // SQLite may keep recent writes in these side files. Left over from a broken run, they must
    // not meet a new database of the same name.
    std::filesystem::remove(path.string() + "-wal");
    std::filesystem::remove(path.string() + "-shm");
    return path.string();
}

// The rows of a query, each as its columns' text joined by |.
std::vector<std::string> Query(const std::string& path, const std::string& sql)
{
    sqlite3* db = nullptr;
    std::vector<std::string> rows;
    // A failure to open or to prepare is reported here, so an empty result is not taken for an
    // empty table.
    EXPECT_EQ(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* s = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(db, sql.c_str(), -1, &s, nullptr), SQLITE_OK) << sql;
    while (sqlite3_step(s) == SQLITE_ROW) {
        std::string row;
        for (int c = 0; c < sqlite3_column_count(s); ++c) {
            const auto* text = sqlite3_column_text(s, c);
            // The bar is written even when the column is NULL, so each value keeps its place: a
            // NULL between won and 2 reads won||2.
            if (c) row += '|';
            if (text) row += reinterpret_cast<const char*>(text);
        }
        rows.push_back(row);
    }
    sqlite3_finalize(s);
    sqlite3_close(db);
    return rows;
}

// A headless PC that keeps its journal at `path`, its rows dated 2 March 2026 on virtual time.
// It notes every row written while a tone still sounds: a row waits for the round's sound.
struct JournalledMachine {
    JournalledMachine(const std::string& path, std::vector<std::string> params, std::ostream& err)
        : journal(path, host::Sitting{"Ann", "cga", "0", "--player=Ann", "2026-03-02 09:00:00"},
                  err, [this] {
                      // The journal asks this clock for the time of a row, which makes it the
                      // place to see whether the speaker is still on at that moment.
                      if (pc && pc->Pc().speaker.hz != 0) ++written_while_sounding;
                      // The same start of day goes to the machine below, so the rows' times agree
                      // with the clock the program sees.
                      return host::VirtualTimeText("2026-03-02", NineOClockUs,
                                                   pc ? pc->Host().Now() : 0);
                  })
    {
        host::HeadlessConfig config;
        config.journal = &journal;
        pc = std::make_unique<TestMachine>(platform::Display::Cga, std::move(params), NineOClockUs,
                                           config);
    }
    int written_while_sounding = 0;
    host::Journal journal;
    // Declared after the journal and so destroyed before it, because the machine's settings hold a
    // pointer to the journal.
    std::unique_ptr<TestMachine> pc;
};

class JournalRows : public ::testing::TestWithParam<JournalCase> {};

TEST_P(JournalRows, OneRowARoundWithTheSettingsResultAndMistakesOfThePlay)
{
    const JournalCase& c = GetParam();
    const std::string path = TempJournal(c.name);
    std::ostringstream err;
    JournalledMachine run(path, c.params, err);
    // The whole play is written down first, from the menus to the way out; Run then carries it out
    // on virtual time.
    Child child(*run.pc);
    child.Then(c.menu_keys);
    c.play(child);
    child.Then(c.leave_keys);
    // The display is detected before the game starts, and 0 is the result of a run that ended as
    // it should.
    EXPECT_EQ(run.pc->Run([&c] {
        shell::DetectDisplay();
        c.entry();
    }),
              0);
    EXPECT_EQ(err.str(), "");
    // Nothing may be left in memory when the run ends, and no row may have been stamped while a
    // tone sounded.
    EXPECT_EQ(run.journal.Waiting(), 0u);
    EXPECT_EQ(run.written_while_sounding, 0);

    const auto rows = Query(path,
                            "SELECT player, game, play_type, play_name, range_choice, range_name, "
                            "speed_name, order_name, scoring, result, mistakes FROM rounds "
                            "ORDER BY id");
    // Stops the test on a wrong count, since the loop below indexes the expected rows by the rows
    // found.
    ASSERT_EQ(rows.size(), c.rows.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        // The fields must follow the order of the SELECT above, for the comparison is of the
        // joined text.
        std::ostringstream want;
        want << "Ann|" << c.game << '|' << c.play_type << '|' << c.play_name << '|'
             << c.range_choice << '|' << c.range_name << '|' << c.speed_name << '|' << c.order_name
             << '|' << c.scoring << '|' << c.rows[i].result << '|' << c.rows[i].mistakes;
        EXPECT_EQ(rows[i], want.str()) << "round " << i + 1;
    }
    // Every round took some of the child's time (a round left at its first key may take none),
    // on the day and from the hour the run began.
    for (const auto& row :
         Query(path,
               "SELECT seconds > 0 OR result = 'left', ended >= '2026-03-02 09:00:00', "
               "ended < '2026-03-02 10:00:00', sitting FROM rounds"))
        EXPECT_EQ(row, "1|1|1|1");
    const auto scores =
        Query(path,
              "SELECT game, range_name, speed_name, scoring, rounds_won, rounds_played "
              "FROM score_records");
    // A scored game leaves a single record of rounds won and played. The five lost rounds of
    // GRUMBLINS give GRUMBLINS|0 to 4|BEGINNER|5|0|5.
    if (c.scoring != 0) {
        const long won = std::count_if(c.rows.begin(), c.rows.end(),
                                       [](const Row& r) { return r.result == "won"; });
        EXPECT_EQ(scores,
                  std::vector<std::string>{c.game + "|" + c.range_name + "|" + c.speed_name + "|" +
                                           std::to_string(c.scoring) + "|" + std::to_string(won) +
                                           "|" + std::to_string(c.rows.size())});
    } else {
        EXPECT_TRUE(scores.empty());
    }
}

INSTANTIATE_TEST_SUITE_P(Games, JournalRows, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<JournalCase>& info) {
                             // The case's name becomes part of the test's name, so it must be
                             // unique and made of letters and digits.
                             return std::string(info.param.name);
                         });

// RUMBLEDUM's won round: the reversals its keys made, which the train's values decide.
TEST(JournalRows, RumbledumWonCountsEveryReversal)
{
    const std::string path = TempJournal("rumbledum_won");
    std::ostringstream err;
    JournalledMachine run(path, {}, err);
    Child child(*run.pc);
    // Set inside the decision and read after the run, so it has to outlive the script that refers
    // to it.
    size_t reversals = 0;
    child.Then("space 1").Then(Decide([&] {
        // The train's values exist only once the round has begun, so the keys are worked out here
        // and not when the script is written.
        const auto& values = rumbledum::Round.train_values;
        Keys keys;
        for (const int n : PancakeReversals({values.begin(), values.end()}))
            keys.push_back(*FunctionKeys[static_cast<size_t>(n - 1)]);
        reversals = keys.size();
        return keys;
    }));
    child.Then(Key::Esc).Then("esc q");
    EXPECT_EQ(run.pc->Run([] {
        shell::DetectDisplay();
        frame::RumbledumGame();
    }),
              0);
    // A train already in order would need no key, and the row would then prove nothing about
    // counting.
    ASSERT_GT(reversals, 0u);
    EXPECT_EQ(Query(path, "SELECT game, play_name, result, mistakes FROM rounds"),
              std::vector<std::string>{"RUMBLEDUM|Dominoes|won|" + std::to_string(reversals)});
}

// A round's length is the virtual time from its first picture to its result: FIZZLETOP's
// expert countdown of 90 steps of 2 ticks runs out in 180 ticks of play.
TEST(JournalRows, ARoundsLengthIsItsTimeOfPlay)
{
    const std::string path = TempJournal("round_length");
    std::ostringstream err;
    JournalledMachine run(path, {}, err);
    Child child(*run.pc);
    // The menu keys come first, then Space and Right start the play. The wait has to outlast the
    // countdown, with no answer given.
    child.Then("space 4 1 space right wait:400").Then(Key::Esc).Then("esc q");
    EXPECT_EQ(run.pc->Run([] {
        shell::DetectDisplay();
        frame::FizzletopGame();
    }),
              0);
    // The round left by Esc after the countdown has a row too; the condition keeps it out.
    const auto rows = Query(path, "SELECT result, seconds FROM rounds WHERE result = 'time up'");
    ASSERT_EQ(rows.size(), 1u);
    // The row reads like time up|9.9, so the number starts just after the bar.
    const double seconds = std::stod(rows[0].substr(rows[0].find('|') + 1));
    // The PC's timer runs at 1193182 Hz and ticks once in 65536 counts, about 18.2 times a second;
    // 180 ticks are about 9.89 seconds.
    const double countdown = 180 * 65536.0 / 1193182.0;
    // The round cannot be shorter than its countdown; the five seconds above it leave room for
    // play outside the countdown.
    EXPECT_GE(seconds, countdown);
    EXPECT_LT(seconds, countdown + 5);
}

}  // namespace
