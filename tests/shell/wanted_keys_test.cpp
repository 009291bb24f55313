// SPDX-License-Identifier: GPL-3.0-or-later
// The keys each screen tells the host it takes, as the trace records them: the title, the
// program menu, every menu of the six games and every game.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "common/display.h"
#include "host/headless/headless_host.h"
#include "score/score.h"
#include "shell/startup.h"
#include "support/test_machine.h"

namespace {

using testing_support::Child;
using testing_support::TestMachine;

const std::string TitleKeys = "keys space|Space|start; q|Q|quit";
const std::string ProgramMenuKeys =
    "keys 1|1|BLIMPOLA; 2|2|TANGLEWICK; 3|3|GRUMBLINS; 4|4|FIZZLETOP; 5|5|DEEPWALLOW; "
    "6|6|RUMBLEDUM; q|Q|Quit";
const std::string OpeningKeys = "keys space|Space|start; q|Q|Quit";

const std::string TypesOfFour =
    "keys 1|1|Shapes; 2|2|Dominoes; 3|3|Numbers; 4|4|Dominoes with Number; esc|Esc|Back";
const std::string TypesOfThree = "keys 1|1|Shapes; 2|2|Dominoes; 3|3|Numbers; esc|Esc|Back";
const std::string TypesOfTwo = "keys 1|1|Dominoes; 2|2|Numbers; esc|Esc|Back";
const std::string RangesToNine =
    "keys a|A|1 to 5; b|B|0 to 4; c|C|5 to 9; d|D|0 to 9; esc|Esc|Back";
const std::string RangesToNinetyNine =
    "keys a|A|1 to 5; b|B|0 to 4; c|C|5 to 9; d|D|0 to 9; e|E|0 to 99; esc|Esc|Back";
const std::string RangesByDecade = "keys a|A|0 to 9; b|B|0 to 99; c|C|0 to 999; esc|Esc|Back";
const std::string FourSpeeds =
    "keys 1|1|BEGINNER; 2|2|APPRENTICE; 3|3|QUALIFIED; 4|4|EXPERT; esc|Esc|Back";
const std::string FiveSpeeds =
    "keys 0|0|NO TIME LIMIT; 1|1|BEGINNER; 2|2|APPRENTICE; 3|3|QUALIFIED; 4|4|EXPERT; "
    "esc|Esc|Back";
const std::string Orders = "keys n|N|Number Order; r|R|Random Order; esc|Esc|Back";

// Runs `program` (the whole program unless told) with a key script and returns the trace's
// "keys" lines in order.
std::vector<std::string> WantedKeyLines(const std::string& script, int& exit_code,
                                        const std::function<void()>& program = shell::RunProgram)
{
    // One file a test and a process: tests (and other builds' tests) run side by side.
    const auto trace =
        std::filesystem::temp_directory_path() /
        ("gtn_wanted_keys_" +
         std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "_" +
         std::to_string(::getpid()) + ".trace");
    {
        host::HeadlessConfig config;
        config.trace_path = trace.string();
        TestMachine pc(platform::Display::Vga, {}, testing_support::NineOClockUs, config);
        Child(pc).Then(script);
        exit_code = pc.Run(program);
        pc.Host().Finish(exit_code);
    }
    std::vector<std::string> lines;
    std::ifstream in(trace);
    for (std::string line; std::getline(in, line);) {
        // "MICROS TICK what ...": the time fields go.
        const size_t what = line.find(' ', line.find(' ') + 1) + 1;
        if (line.compare(what, 5, "keys ") == 0) lines.push_back(line.substr(what));
    }
    std::filesystem::remove(trace);
    return lines;
}

// The key names of a "keys" line.
std::vector<std::string> KeyNames(const std::string& line)
{
    std::vector<std::string> names;
    for (size_t at = line.find(' ') + 1; at < line.size();) {
        names.push_back(line.substr(at, line.find('|', at) - at));
        const size_t next = line.find("; ", at);
        at = next == std::string::npos ? line.size() : next + 2;
    }
    return names;
}

// Whether `name` is one key-script token that types one key.
bool TypesAKey(const std::string& name)
{
    std::string error;
    const auto steps = host::ParseKeyScript(name, error);
    return steps && steps->size() == 1 && steps->front().kind == host::ScriptStep::Kind::Key;
}

struct GameCase {
    const char* name;
    // From the program menu into the game, through its menus, into play and back out.
    const char* script;
    std::vector<std::string> screens;  // the keys of each screen after the program menu
};

TEST(WantedKeys, EveryScreenTellsTheKeysItTakesInItsOwnWords)
{
    const std::vector<GameCase> cases = {
        {"BLIMPOLA",
         "1 space 2 a wait:20 esc esc q",
         {OpeningKeys, TypesOfFour, RangesToNine,
          "keys space|\u2192|Move Gun; enter|Fire|Fire Gun; esc|Esc|Restart", TypesOfFour,
          OpeningKeys}},
        {"TANGLEWICK, both range menus",
         "2 space 3 e wait:20 esc 2 b wait:20 esc esc q",
         {OpeningKeys, TypesOfThree, RangesToNinetyNine,
          "keys space|\u2192|Move Dart; enter|Fire|Fire Dart; esc|Esc|Restart", TypesOfThree,
          RangesToNine, "keys space|\u2192|Move Dart; enter|Fire|Fire Dart; esc|Esc|Restart",
          TypesOfThree, OpeningKeys}},
        {"GRUMBLINS",
         "3 space 1 a wait:20 esc esc q",
         {OpeningKeys, FourSpeeds, RangesToNinetyNine,
          "keys left|\u2190|Move Jug; right|\u2192|Move Jug; enter|Fire|Fire Jug; "
          "esc|Esc|Restart",
          FourSpeeds, OpeningKeys}},
        {"FIZZLETOP",
         "4 space 0 2 a wait:20 esc esc q",
         {OpeningKeys, FiveSpeeds, TypesOfTwo, RangesByDecade,
          "keys left|\u2190|Move Gun; right|\u2192|Move Gun; ,|<|LESS; .|>|GREATER; "
          "esc|Esc|Restart",
          FiveSpeeds, OpeningKeys}},
        {"DEEPWALLOW",
         "5 space 2 a n wait:20 esc esc q",
         {OpeningKeys, TypesOfTwo, RangesByDecade, Orders,
          "keys left|\u2190|Move Submarine; right|\u2192|Move Submarine; "
          "enter|Fire|Fire Torpedo; esc|Esc|Restart",
          TypesOfTwo, OpeningKeys}},
        {"RUMBLEDUM, without and with its range menu",
         "6 space 1 wait:20 esc 2 c wait:20 esc esc q",
         {OpeningKeys, TypesOfTwo,
          "keys f1|1|Reverse 1; f2|2|Reverse 2; f3|3|Reverse 3; f4|4|Reverse 4; "
          "f5|5|Reverse 5; f6|6|Reverse 6; f7|7|Reverse 7; f8|8|Reverse 8; f9|9|Reverse 9; "
          "f10|10|Reverse 10; esc|Esc|Restart",
          TypesOfTwo, RangesByDecade,
          "keys f1|1|Reverse 1; f2|2|Reverse 2; f3|3|Reverse 3; f4|4|Reverse 4; "
          "f5|5|Reverse 5; f6|6|Reverse 6; f7|7|Reverse 7; f8|8|Reverse 8; f9|9|Reverse 9; "
          "f10|10|Reverse 10; esc|Esc|Restart",
          TypesOfTwo, OpeningKeys}},
    };
    for (const GameCase& c : cases) {
        // The title, the program menu, the game and back, the program menu, the title, and
        // Q there ends the program with a farewell that takes no keys.
        std::vector<std::string> expected = {TitleKeys, ProgramMenuKeys};
        expected.insert(expected.end(), c.screens.begin(), c.screens.end());
        expected.insert(expected.end(), {ProgramMenuKeys, TitleKeys, "keys "});
        int exit_code = -1;
        EXPECT_EQ(WantedKeyLines(std::string("space ") + c.script + " q q", exit_code), expected)
            << c.name;
        EXPECT_EQ(exit_code, 0) << c.name;
        // The names are the key script's, as a host that types them needs.
        for (const std::string& line : c.screens)
            for (const std::string& name : KeyNames(line)) EXPECT_TRUE(TypesAKey(name)) << name;
    }
}

// A key typed on a settings menu that the menu does not take keeps the same screen, so the
// set is not told again; a taken key moves on to the next screen's set.
TEST(WantedKeys, AKeyAMenuDoesNotTakeChangesNothing)
{
    int exit_code = -1;
    EXPECT_EQ(WantedKeyLines("space 1 space 5 e x 2 b", exit_code),
              (std::vector<std::string>{
                  TitleKeys, ProgramMenuKeys, OpeningKeys, TypesOfFour, RangesToNine,
                  "keys space|\u2192|Move Gun; enter|Fire|Fire Gun; esc|Esc|Restart"}));
    EXPECT_EQ(exit_code, 3);
}

// Every key a menu names is one the key script can type, and typed there, the menu takes it:
// the program moves on to another screen.
TEST(WantedKeys, EveryKeyAMenuNamesIsOneItTakes)
{
    struct Menu {
        const char* reach;  // the keys that bring it up
        std::string keys;
    };
    const std::vector<Menu> menus = {
        {"", TitleKeys},
        {"space", ProgramMenuKeys},
        {"space 1", OpeningKeys},
        {"space 1 space", TypesOfFour},
        {"space 1 space 2", RangesToNine},
        {"space 2 space", TypesOfThree},
        {"space 2 space 3", RangesToNinetyNine},
        {"space 3 space", FourSpeeds},
        {"space 4 space", FiveSpeeds},
        {"space 4 space 0", TypesOfTwo},
        {"space 4 space 0 2", RangesByDecade},
        {"space 5 space 2 a", Orders},
    };
    for (const Menu& menu : menus) {
        int exit_code = -1;
        const std::vector<std::string> shown = WantedKeyLines(menu.reach, exit_code);
        ASSERT_FALSE(shown.empty()) << menu.reach;
        ASSERT_EQ(shown.back(), menu.keys) << menu.reach;
        for (const std::string& name : KeyNames(menu.keys)) {
            ASSERT_TRUE(TypesAKey(name)) << name;
            const std::vector<std::string> after =
                WantedKeyLines(std::string(menu.reach) + " " + name, exit_code);
            EXPECT_GT(after.size(), shown.size()) << menu.reach << " then " << name;
            EXPECT_NE(after.back(), menu.keys) << menu.reach << " then " << name;
        }
    }
}

// The record that ends a scoring series waits for C alone.
TEST(WantedKeys, TheScoreRecordTakesCToContinue)
{
    int exit_code = -1;
    EXPECT_EQ(WantedKeyLines("space c", exit_code,
                             [] {
                                 common::EnterGraphics(0);
                                 score::Counters counters;
                                 counters.RoundsPlayed = 5;
                                 counters.RoundsWon = 2;
                                 score::ScoreRecordScreen(score::Game::Fizzletop, counters, {});
                             }),
              std::vector<std::string>{"keys c|C|Continue"});
    EXPECT_EQ(exit_code, 0);
}

}  // namespace
