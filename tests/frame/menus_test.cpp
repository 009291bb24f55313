// SPDX-License-Identifier: GPL-3.0-or-later
// The game entries: every opening and settings menu, their keys, and what reaches play.
#include "frame/menus.h"

#include <gtest/gtest.h>

#include <string_view>

#include "common/display.h"
#include "frame/screen_check.h"
#include "games/blimpola/scene.h"
#include "games/deepwallow/scene.h"
#include "games/fizzletop/scene.h"
#include "games/grumblins/scene.h"
#include "games/rumbledum/scene.h"
#include "games/tanglewick/scene.h"
#include "platform/keyboard.h"
#include "score/score.h"
#include "shell/startup.h"
#include "support/test_machine.h"

namespace {

using platform::BiosKey;
using platform::Display;
using screen_check::ColourText;
using screen_check::Ink;
using screen_check::MonoText;
using screen_check::Row;
using screen_check::TextScreen;
using testing_support::Child;
using testing_support::TestMachine;
namespace Key = testing_support::Key;

using Keys = std::vector<BiosKey>;
using Entry = void (*)();

// The menu window's top-left screen cell.
constexpr int MenuLeft = 10;
// A menu's window row r lands on screen row MenuTop + r - 1. Headings sit on window row 3, so they
// appear on screen row 6 + 3 - 1 = 8, which is why the key tests below read Line(8).
constexpr int MenuTop = 6;

// Runs a game entry as the program menu would, on a display found by detection.
int Visit(TestMachine& pc, Entry entry)
{
    // The result tells how the run ended: the tests expect 3 when the child's script runs out
    // while the entry still waits for a key, and 0 when the entry returns by itself.
    return pc.Run([entry] {
        shell::DetectDisplay();
        entry();
    });
}

// The screen at the wait after `keys`: the script ends there.
TextScreen ScreenAfter(Display display, Entry entry, const std::string& keys)
{
    TestMachine pc(display);
    TextScreen shown;
    Child child(pc);
    // With no keys the snapshot step comes first and so catches the opening menu. Otherwise the
    // keys are typed first and the snapshot is taken at the menu they lead to.
    if (!keys.empty()) child.Then(keys);
    // The step types nothing, so the script ends at this wait and the run stops with the menu
    // still up. `shown` is filled by reference while Visit runs and is not set before then.
    child.Then([&] {
        shown = screen_check::Snapshot();
        return Keys{};
    });
    // A result of 0 would mean that the keys led out of the entry, so the snapshot would not show
    // the menu asked for.
    EXPECT_EQ(Visit(pc, entry), 3) << keys;
    return shown;
}

// ---- What the menus show -------------------------------------------------

std::vector<Row> OpeningMenu(const std::string& title, std::vector<Row> help,
                             const std::string& key_presses = "Key presses used:")
{
    // Only the help rows differ between games. The Quit row must stay the lowest, because
    // FramedMenuIs takes the expected cursor from the lowest row: "Press Q to Quit" is 15
    // characters from column 10, so it ends before column 25 and the cursor waits one blank on, at
    // column 26 of screen row 20.
    std::vector<Row> rows = {
        {1, {{Ink::K, title}}}, {3, {{Ink::A, "OPENING MENU"}}}, {6, {{Ink::T, key_presses}}}};
    rows.insert(rows.end(), help.begin(), help.end());
    rows.push_back({14, {{Ink::T, "Press "}, {Ink::K, "SPACE "}, {Ink::T, "to start"}}});
    rows.push_back({15, {{Ink::T, "Press "}, {Ink::K, "Q "}, {Ink::T, "to Quit"}}});
    return rows;
}

// One choice of a settings menu, with `row` counted inside the menu window. The pieces of a row
// are joined without a gap, so `text` carries the two blanks that part it from the key.
struct Option {
    int row;
    std::string key;
    std::string text;
};

// The prompt goes on window row 15, below the last option row in use (13), so the cursor is
// expected after the prompt. Moving an option below it would move the expected cursor too.
std::vector<Row> SettingsMenu(const std::string& title, const std::string& heading,
                              const std::vector<Option>& options,
                              std::vector<screen_check::Piece> prompt)
{
    std::vector<Row> rows = {{1, {{Ink::K, title}}}, {3, {{Ink::A, heading}}}};
    for (const Option& o : options) rows.push_back({o.row, {{Ink::K, o.key}, {Ink::T, o.text}}});
    rows.push_back({15, std::move(prompt)});
    return rows;
}

// `head` ends with the opening bracket and the closing one is added here, so only the keys between
// them take the key colour. "SELECT PLAY (" with "1..2" makes 18 characters from column 10, which
// puts the cursor at column 29.
std::vector<screen_check::Piece> Prompt(const std::string& head, const std::string& keys)
{
    return {{Ink::T, head}, {Ink::K, keys}, {Ink::T, ")"}};
}

// These bytes are the arrow glyphs of code page 437, compared as they lie in text memory; here
// 0x1B is a left arrow and not the Esc key. Keeping them as separate strings also stops a hex
// escape from swallowing a hex digit that follows it.
const std::string Left = "\x1B";
const std::string Right = "\x1A";
const std::string Up = "\x18";

const std::vector<Option> RangesOneToNine = {
    {6, "A", "  1 to 5"}, {8, "B", "  0 to 4"}, {10, "C", "  5 to 9"}, {12, "D", "  0 to 9"}};
// Five choices two rows apart need rows 5 to 13, so this list starts one row higher than the
// four-choice one and still leaves row 14 blank above the prompt.
const std::vector<Option> RangesToNinetyNine = {{5, "A", "  1 to 5"},
                                                {7, "B", "  0 to 4"},
                                                {9, "C", "  5 to 9"},
                                                {11, "D", "  0 to 9"},
                                                {13, "E", "  0 to 99"}};
const std::vector<Option> RangesByDecade = {
    {7, "A", "  0 to 9"}, {9, "B", "  0 to 99"}, {11, "C", "  0 to 999"}};
const std::vector<Option> DominoesOrNumbers = {{8, "1", "  Dominoes"}, {10, "2", "  Numbers"}};

// One menu to check: where to enter, what to type to get there, and the rows it must then show.
// `name` serves only the failure messages.
struct MenuCase {
    const char* name;
    Entry entry;
    std::string keys;  // from the entry to the menu
    std::vector<Row> rows;
};

// Blanks at the end of a title or key text matter here. On screen they look like the empty cells
// around them, but FramedMenuIs checks the attribute of each cell a piece covers, so "TANGLEWICK "
// asks for the key colour in one cell more than "TANGLEWICK" does.
std::vector<MenuCase> MenuCases()
{
    // Three games share this menu and differ only in the title, which each passes with or without
    // its trailing blank.
    const auto type2 = [](const std::string& title) {
        return SettingsMenu(title, "TYPE OF PLAY", DominoesOrNumbers,
                            Prompt("SELECT PLAY (", "1..2"));
    };
    const auto decades = [](const std::string& title) {
        return SettingsMenu(title, "NUMBER RANGE", RangesByDecade,
                            Prompt("SELECT RANGE (", "A..C"));
    };
    const std::vector<Option> four_speeds = {{6, "1", "  BEGINNER"},
                                             {8, "2", "  APPRENTICE"},
                                             {10, "3", "  QUALIFIED"},
                                             {12, "4", "  EXPERT"}};
    // The extra choice 0 moves the list up to row 5, while the four-speed list starts at row 6.
    // The digit typed is also the speed level that play receives, as PlayCases shows.
    const std::vector<Option> five_speeds = {{5, "0", "  NO TIME LIMIT"},
                                             {7, "1", "  BEGINNER"},
                                             {9, "2", "  APPRENTICE"},
                                             {11, "3", "  QUALIFIED"},
                                             {13, "4", "  EXPERT"}};
    return {
        {"BLIMPOLA opening", frame::BlimpolaGame, "",
         OpeningMenu("BLIMPOLA", {{8, {{Ink::K, "Esc        "}, {Ink::T, "Restart"}}},
                                  {9, {{Ink::K, "Space      "}, {Ink::T, "Move Gun"}}},
                                  {10, {{Ink::K, "Enter      "}, {Ink::T, "Fire Gun"}}}})},
        {"BLIMPOLA type", frame::BlimpolaGame, "space",
         SettingsMenu("BLIMPOLA", "TYPE OF PLAY",
                      {{6, "1", "  Shapes"},
                       {8, "2", "  Dominoes"},
                       {10, "3", "  Numbers"},
                       {12, "4", "  Dominoes with Number"}},
                      Prompt("SELECT PLAY (", "1..4"))},
        {"BLIMPOLA range", frame::BlimpolaGame, "space 2",
         SettingsMenu("BLIMPOLA", "NUMBER RANGE", RangesOneToNine,
                      Prompt("SELECT RANGE (", "A..D"))},

        {"TANGLEWICK opening", frame::TanglewickGame, "",
         OpeningMenu("TANGLEWICK", {{8, {{Ink::K, "Esc        "}, {Ink::T, "Restart"}}},
                                    {9, {{Ink::K, "Space      "}, {Ink::T, "Move Dart"}}},
                                    {10, {{Ink::K, "Enter      "}, {Ink::T, "Fire Dart"}}}})},
        {"TANGLEWICK type", frame::TanglewickGame, "space",
         SettingsMenu("TANGLEWICK ", "TYPE OF PLAY",
                      {{7, "1", "  Shapes"}, {9, "2", "  Dominoes"}, {11, "3", "  Numbers"}},
                      Prompt("SELECT PLAY (", "1..3"))},
        {"TANGLEWICK range after Dominoes", frame::TanglewickGame, "space 2",
         SettingsMenu("TANGLEWICK ", "NUMBER RANGE", RangesOneToNine,
                      Prompt("SELECT RANGE (", "A..D"))},
        {"TANGLEWICK range after Numbers", frame::TanglewickGame, "space 3",
         SettingsMenu("TANGLEWICK ", "NUMBER RANGE", RangesToNinetyNine,
                      Prompt("SELECT RANGE (", "A..E"))},

        {"GRUMBLINS opening", frame::GrumblinsGame, "",
         OpeningMenu(
             "GRUMBLINS",
             {{8, {{Ink::K, "Esc        "}, {Ink::T, "Restart"}}},
              {9,
               {{Ink::K, "Space"},
                {Ink::T, ", "},
                {Ink::K, Left + Right + "  "},
                {Ink::T, "Move Jug"}}},
              {10,
               {{Ink::K, "Enter"}, {Ink::T, ", "}, {Ink::K, Up + "   "}, {Ink::T, "Fire Jug"}}}})},
        {"GRUMBLINS speed", frame::GrumblinsGame, "space",
         SettingsMenu("GRUMBLINS ", "SPEED MENU", four_speeds, Prompt("SELECT SPEED (", "1..4"))},
        {"GRUMBLINS range", frame::GrumblinsGame, "space 1",
         SettingsMenu("GRUMBLINS ", "NUMBER RANGE", RangesToNinetyNine,
                      Prompt("SELECT RANGE (", "A..E"))},

        {"FIZZLETOP opening", frame::FizzletopGame, "",
         OpeningMenu(
             "FIZZLETOP",
             {{8, {{Ink::K, "Esc        "}, {Ink::T, "Restart"}}},
              {9,
               {{Ink::K, "Space"},
                {Ink::T, ", "},
                {Ink::K, Left + Right + "  "},
                {Ink::T, "Move Gun"}}},
              {10, {{Ink::K, "LS"}, {Ink::T, ","}, {Ink::K, "<    "}, {Ink::T, "Fire Gun (LESS)"}}},
              {11,
               {{Ink::K, "RS"},
                {Ink::T, ","},
                {Ink::K, ">    "},
                {Ink::T, "Fire Gun (GREATER)"}}}})},
        {"FIZZLETOP speed", frame::FizzletopGame, "space",
         SettingsMenu("FIZZLETOP", "SPEED MENU", five_speeds, Prompt("SELECT SPEED (", "0..4"))},
        {"FIZZLETOP type", frame::FizzletopGame, "space 0", type2("FIZZLETOP")},
        {"FIZZLETOP range", frame::FizzletopGame, "space 0 2", decades("FIZZLETOP")},

        {"DEEPWALLOW opening", frame::DeepwallowGame, "",
         OpeningMenu("DEEPWALLOW", {{9, {{Ink::K, "Esc        "}, {Ink::T, "Restart"}}},
                                    {10,
                                     {{Ink::K, "Space"},
                                      {Ink::T, ","},
                                      {Ink::K, Left + Right + "   "},
                                      {Ink::T, "Move Submarine"}}},
                                    {11,
                                     {{Ink::K, "Enter"},
                                      {Ink::T, ","},
                                      {Ink::K, Up + "    "},
                                      {Ink::T, "Fire Torpedo"}}}})},
        {"DEEPWALLOW type", frame::DeepwallowGame, "space", type2("DEEPWALLOW ")},
        {"DEEPWALLOW range", frame::DeepwallowGame, "space 2", decades("DEEPWALLOW ")},
        {"DEEPWALLOW order", frame::DeepwallowGame, "space 2 b",
         SettingsMenu("DEEPWALLOW ", "ORDER TYPE",
                      {{8, "N", "  Number Order"}, {10, "R", "  Random Order"}},
                      {{Ink::T, "SELECT ORDER ("},
                       {Ink::K, "N "},
                       {Ink::T, "or "},
                       {Ink::K, "R"},
                       {Ink::T, ")"}})},

        {"RUMBLEDUM opening", frame::RumbledumGame, "",
         OpeningMenu("RUMBLEDUM",
                     {{9, {{Ink::K, "Esc      "}, {Ink::T, "Restart"}}},
                      {10, {{Ink::K, "F1..F10  "}, {Ink::T, "Reverse numbers"}}}},
                     "Key presses used: ")},
        {"RUMBLEDUM type", frame::RumbledumGame, "space", type2("RUMBLEDUM")},
        {"RUMBLEDUM range", frame::RumbledumGame, "space 2", decades("RUMBLEDUM")},
    };
}

// Each menu is reached on a new machine, once per display, so no menu depends on what an earlier
// one left behind. The expected rows are the same for both displays; only the colours and the
// screen width change.
TEST(GameMenus, ShowEveryRowInItsColoursOnColourAndMonochromeScreens)
{
    struct DisplayCase {
        Display display;
        screen_check::Colours colours;
        int columns;
    };
    // The Hercules screen has 80 columns, but the menu keeps its place and its frame still spans
    // columns 1 to 40. The right half must therefore be blank.
    const DisplayCase displays[] = {{Display::Vga, ColourText, 40},
                                    {Display::Hercules, MonoText, 80}};
    for (const DisplayCase& d : displays)
        for (const MenuCase& m : MenuCases()) {
            const TextScreen shown = ScreenAfter(d.display, m.entry, m.keys);
            // FramedMenuIs takes its width from the snapshot itself, so a wrong column count has
            // to be caught here.
            EXPECT_EQ(shown.columns, d.columns) << m.name;
            EXPECT_TRUE(screen_check::FramedMenuIs(shown, MenuLeft, MenuTop, m.rows, d.colours))
                << m.name << (d.columns == 80 ? " (mono)" : " (colour)");
        }
}

// FramedMenuIs skips the attributes of blank cells outside the listed pieces, so it can't tell
// which colour the screen was cleared in. This test looks at such cells directly.
TEST(GameMenus, TheOpeningMenuAndTheFirstSettingsMenuClearInTheTextColour)
{
    for (const char* keys : {"", "space"}) {
        const TextScreen shown = ScreenAfter(Display::Vga, frame::GrumblinsGame, keys);
        // The frame fills columns 1 and 40 and rows 1 and 25, so (2, 2) and (39, 24) are the cells
        // just inside two opposite corners. No menu text reaches either of them.
        EXPECT_EQ(shown.Attr(2, 2), ColourText.text) << keys;
        EXPECT_EQ(shown.Attr(39, 24), ColourText.text) << keys;
    }
}

// ---- What the keys do ----------------------------------------------------

// Where a key in a menu leads: the heading of the menu that follows ("OPENING MENU" too),
// Play, Returned (out of the entry), or Ignored (the same menu waits, nothing echoed).
constexpr std::string_view Play = "(play)";
// These outcomes share a field with real headings and are compared by content, so the brackets
// keep them from matching the text of a menu.
constexpr std::string_view Returned = "(returned)";
constexpr std::string_view Ignored = "(ignored)";

// Each case walks to a menu, takes a snapshot, types one key and takes another at the next wait.
// The two snapshots, the ticks between them and the result of the run together tell what the key
// did.
TEST(GameMenus, KeysMoveOnIgnoreOrGoBackAsEachMenuTakesThem)
{
    struct Case {
        Entry entry;
        const char* path;  // to the menu
        const char* key;
        std::string_view next;
        // The echo is the upper-case form of the key, such as 'A' for "a". 0 means that the echo
        // and the length of the wait are not checked, as for Space and Esc.
        char echo;  // written at the echo place before a choice moves on
    };
    const Case cases[] = {
        // Opening menus take Space, Q and q; the code of an extended key is upper-cased.
        {frame::BlimpolaGame, "", "esc", Ignored, 0},
        {frame::BlimpolaGame, "", "enter", Ignored, 0},
        {frame::BlimpolaGame, "", "a", Ignored, 0},
        {frame::BlimpolaGame, "", "space", "TYPE OF PLAY", 0},
        {frame::GrumblinsGame, "", "space", "SPEED MENU", 0},
        {frame::FizzletopGame, "", "alt+d", "SPEED MENU", 0},  // code 32, the code of Space
        {frame::RumbledumGame, "", "q", Returned, 'Q'},
        {frame::DeepwallowGame, "", "Q", Returned, 'Q'},
        {frame::TanglewickGame, "", "pgdn", Returned, 'Q'},  // code 81, the code of Q
        // BLIMPOLA: types 1 to 4, ranges A to D, Shapes skipping the range menu.
        {frame::BlimpolaGame, "space", "0", Ignored, 0},
        {frame::BlimpolaGame, "space", "5", Ignored, 0},
        {frame::BlimpolaGame, "space", "alt+2", Ignored, 0},
        {frame::BlimpolaGame, "space", "1", Play, '1'},
        {frame::BlimpolaGame, "space", "4", "NUMBER RANGE", '4'},
        {frame::BlimpolaGame, "space", "esc", "OPENING MENU", 0},
        {frame::BlimpolaGame, "space 2", "a", Play, 'A'},
        {frame::BlimpolaGame, "space 2", "D", Play, 'D'},
        {frame::BlimpolaGame, "space 2", "e", Ignored, 0},
        {frame::BlimpolaGame, "space 2", "f7", Play, 'A'},   // code 65
        {frame::BlimpolaGame, "space 2", "f10", Play, 'D'},  // code 68
        {frame::BlimpolaGame, "space 2", "f6", Ignored, 0},  // code 64
        {frame::BlimpolaGame, "space 2", "esc", "TYPE OF PLAY", 0},
        // TANGLEWICK: E only after Numbers.
        {frame::TanglewickGame, "space", "4", Ignored, 0},
        {frame::TanglewickGame, "space", "1", Play, '1'},
        {frame::TanglewickGame, "space 2", "e", Ignored, 0},
        {frame::TanglewickGame, "space 2", "d", Play, 'D'},
        {frame::TanglewickGame, "space 3", "e", Play, 'E'},
        {frame::TanglewickGame, "space 3", "f", Ignored, 0},
        // GRUMBLINS: speeds 1 to 4, ranges A to E.
        {frame::GrumblinsGame, "space", "0", Ignored, 0},
        {frame::GrumblinsGame, "space", "5", Ignored, 0},
        {frame::GrumblinsGame, "space", "4", "NUMBER RANGE", '4'},
        {frame::GrumblinsGame, "space", "esc", "OPENING MENU", 0},
        {frame::GrumblinsGame, "space 1", "e", Play, 'E'},
        {frame::GrumblinsGame, "space 1", "esc", "SPEED MENU", 0},
        // FIZZLETOP: speeds 0 to 4; every later Esc goes back to the speed menu.
        {frame::FizzletopGame, "space", "0", "TYPE OF PLAY", '0'},
        {frame::FizzletopGame, "space", "5", Ignored, 0},
        {frame::FizzletopGame, "space 3", "3", Ignored, 0},
        {frame::FizzletopGame, "space 3", "1", Play, '1'},
        {frame::FizzletopGame, "space 3", "esc", "SPEED MENU", 0},
        {frame::FizzletopGame, "space 3 2", "d", Ignored, 0},
        {frame::FizzletopGame, "space 3 2", "c", Play, 'C'},
        {frame::FizzletopGame, "space 3 2", "esc", "SPEED MENU", 0},
        // DEEPWALLOW: Dominoes go straight to the order menu; Esc anywhere later to the first.
        {frame::DeepwallowGame, "space", "1", "ORDER TYPE", '1'},
        {frame::DeepwallowGame, "space", "2", "NUMBER RANGE", '2'},
        {frame::DeepwallowGame, "space 2", "esc", "TYPE OF PLAY", 0},
        {frame::DeepwallowGame, "space 2 a", "x", Ignored, 0},
        {frame::DeepwallowGame, "space 2 a", "n", Play, 'N'},
        {frame::DeepwallowGame, "space 2 a", "R", Play, 'R'},
        {frame::DeepwallowGame, "space 2 a", "esc", "TYPE OF PLAY", 0},
        {frame::DeepwallowGame, "space 1", "esc", "TYPE OF PLAY", 0},
        // RUMBLEDUM.
        {frame::RumbledumGame, "space", "3", Ignored, 0},
        {frame::RumbledumGame, "space", "2", "NUMBER RANGE", '2'},
        {frame::RumbledumGame, "space 2", "b", Play, 'B'},
        {frame::RumbledumGame, "space 2", "esc", "TYPE OF PLAY", 0},
    };
    for (const Case& c : cases) {
        const std::string shown = std::string(c.path) + " [" + c.key + "]";
        TestMachine pc;
        // The watch puts itself in as the machine's host and restores the old one when destroyed.
        // It must be declared after `pc`, so that it goes first while the machine still exists.
        screen_check::TickWatch watch(pc.Host());
        TextScreen before;
        TextScreen after;
        uint64_t typed_at = 0;
        uint64_t waiting_at = 0;
        // Stays false when the entry returns before another wait, because the last step then never
        // runs.
        bool waited_again = false;
        Child child(pc);
        // An empty path adds no step, so the first snapshot is of the opening menu.
        if (*c.path != '\0') child.Then(c.path);
        child
            .Then([&] {
                // The cursor in this snapshot is the echo place: later checks read that same cell.
                // The step types nothing, so the menu is still untouched when the key comes.
                before = screen_check::Snapshot();
                typed_at = pc.Host().ElapsedTicks();
                return Keys{};
            })
            .Then(c.key)
            .Then([&] {
                after = screen_check::Snapshot();
                waiting_at = pc.Host().ElapsedTicks();
                waited_again = true;
                return Keys{};
            });
        const int code = Visit(pc, c.entry);
        // The result 0 alone shows that the entry ended; the flag shows too that it did so without
        // waiting for one more key. `after` is still empty in this case.
        if (c.next == Returned) {
            EXPECT_EQ(code, 0) << shown;
            EXPECT_FALSE(waited_again) << shown;
        } else if (c.next == Play) {
            // Play runs in a graphics mode, so leaving text mode is the sign that no further menu
            // came up.
            EXPECT_FALSE(after.text_mode) << shown;
        } else if (c.next == Ignored) {
            // An ignored key must leave three things alone: the heading, the blank at the echo
            // place, and the clock. An accepted choice would show its letter and let ticks pass.
            EXPECT_EQ(after.Line(8), before.Line(8)) << shown;
            EXPECT_EQ(after.Char(before.cursor_col, before.cursor_row), ' ')
                << "no echo: " << shown;
            EXPECT_EQ(waiting_at, typed_at) << "no wait: " << shown;
        } else {
            // Line gives a string counted from 0, so column 10 is index MenuLeft - 1 = 9. Only as
            // many characters as the expected heading has are compared.
            EXPECT_EQ(after.Line(8).substr(MenuLeft - 1, c.next.size()), c.next) << shown;
        }
        if (c.echo != 0) {
            // The choice stays in view during the wait that follows it.
            const TextScreen& echo =
                c.next == Returned ? screen_check::Snapshot() : watch.DuringLastWait();
            // After a return the Q is read from the screen as the entry left it. Otherwise the
            // watch supplies the screen from the last tick read in text mode, which still holds
            // the echo even when graphics have since replaced the menu.
            EXPECT_EQ(echo.Char(before.cursor_col, before.cursor_row), c.echo) << shown;
            EXPECT_EQ(echo.Attr(before.cursor_col, before.cursor_row), ColourText.key) << shown;
            // `waiting_at` is still 0 after a return, so the unsigned difference below would wrap
            // to a huge number.
            if (c.next != Returned) {
                // GRUMBLINS polls for its first key, which the child types after a whole tick;
                // FIZZLETOP's round blinks its reference (20 ticks) and sounds its leaving
                // (2 ticks) before it waits for the first key.
                uint64_t setup = 0;
                if (c.next == Play && c.entry == frame::GrumblinsGame) setup = 1;
                if (c.next == Play && c.entry == frame::FizzletopGame) setup = 22;
                // The echo stays up for exactly 4 ticks. A choice that leads to another menu must
                // take 4 in all, one that starts GRUMBLINS 4 + 1 = 5, and one that starts
                // FIZZLETOP 4 + 22 = 26.
                EXPECT_EQ(waiting_at - typed_at, 4u + setup) << shown;
            }
        }
    }
}

TEST(GameMenus, KeysTypedWithSpaceInTheOpeningMenuAreDropped)
{
    TestMachine pc;
    TextScreen first;
    Child(pc)
        .Then([] {
            // Space and 2 at once: the 2 must not choose Dominoes.
            platform::PushKey(Key::Space);
            // A BiosKey holds the character and then the scan code; 3 is the scan code of the 2
            // key. Space was pushed just before, so both keys are in the buffer before the menu
            // reads either.
            return Keys{{'2', 3}};
        })
        .Then([&] {
            first = screen_check::Snapshot();
            return Keys{};
        });
    EXPECT_EQ(Visit(pc, frame::RumbledumGame), 3);
    // Had the 2 survived, it would have been taken as a choice here and the heading would read
    // "NUMBER RANGE", as the key table shows for RUMBLEDUM.
    EXPECT_EQ(first.Line(8).substr(MenuLeft - 1, 12), "TYPE OF PLAY");
    EXPECT_EQ(first.Char(first.cursor_col, first.cursor_row), ' ');
}

// The opening menu turns code 113 (q) into 81 (Q) and quits. The order menu compares code 110 (n)
// as it is, finds that it is not 78 (N), and keeps waiting.
TEST(GameMenus, TheCodeOfAnExtendedKeyIsUpperCasedOnlyInTheOpeningMenu)
{
    // Alt+F10 and Alt+F7 give the codes of q and n after their 0.
    constexpr BiosKey AltF10{0, 113};
    constexpr BiosKey AltF7{0, 110};
    {
        TestMachine pc;
        Child(pc).Then(AltF10);
        EXPECT_EQ(Visit(pc, frame::DeepwallowGame), 0) << "read as Q: the entry returns";
    }
    {
        TestMachine pc;
        TextScreen after;
        // The path leads through type 2 and range A to the order menu, where N would start play.
        Child(pc).Then("space 2 a").Then(AltF7).Then([&] {
            after = screen_check::Snapshot();
            return Keys{};
        });
        EXPECT_EQ(Visit(pc, frame::DeepwallowGame), 3);
        EXPECT_EQ(after.Line(8).substr(MenuLeft - 1, 10), "ORDER TYPE") << "n is not N there";
    }
}

// On a colour screen the key colour is already 0x0B, so the VGA case alone could not tell the two
// ways of echoing apart. On Hercules the key colour is 0x0F, and there FIZZLETOP's 0x0B stands out
// against GRUMBLINS.
TEST(GameMenus, FizzletopEchoesInLightCyanOnTheTextBackground)
{
    struct Case {
        Display display;
        Entry entry;
        uint8_t echo_attr;
    };
    const Case cases[] = {
        {Display::Hercules, frame::FizzletopGame, 0x0B},  // TextColor(11) over mono 0x07
        {Display::Hercules, frame::GrumblinsGame, 0x0F},  // KeyColour elsewhere
        {Display::Vga, frame::FizzletopGame, 0x0B},
    };
    for (const Case& c : cases) {
        TestMachine pc(c.display);
        screen_check::TickWatch watch(pc.Host());
        TextScreen menu;
        // The menu is captured before the 2 is typed, because accepting it brings up the next menu
        // and moves the cursor away from the echo place.
        Child(pc).Then("space").Then([&] {
            menu = screen_check::Snapshot();
            return Keys{{'2', 3}};
        });
        EXPECT_EQ(Visit(pc, c.entry), 3);
        // The run stops at the next menu, which has already replaced the echo, so the echo can
        // only be read from what the watch kept during the wait.
        const TextScreen& echo = watch.DuringLastWait();
        EXPECT_EQ(echo.Char(menu.cursor_col, menu.cursor_row), '2');
        EXPECT_EQ(echo.Attr(menu.cursor_col, menu.cursor_row), c.echo_attr);
    }
}

// ---- What reaches play ---------------------------------------------------

struct PlayCase {
    std::string_view game;
    Entry entry;
    // The command line parameters. The character after the slash picks the palette and the one
    // after that the scoring, so "/1x" stands for palette 1 and score level 10.
    std::vector<std::string> params;
    // The keys typed after the Space that leaves the opening menu, which the test puts in front.
    std::string keys;
    frame::GameSettingsRecord settings;
    uint8_t score_level;  // 0: a game that does not score
};

// The settings are the play type, range, speed and order. FIZZLETOP's "3 2 c" is speed 3, type 2
// and range C, giving {2, 3, 3, 0}. Where a menu is skipped a fixed value is expected: Shapes give
// range 1 in BLIMPOLA but 6 in TANGLEWICK, and GRUMBLINS, which has no type menu, has type 2.
std::vector<PlayCase> PlayCases()
{
    using S = frame::GameSettingsRecord;
    constexpr uint8_t Off = score::NoScoring;
    return {
        {"BLIMPOLA", frame::BlimpolaGame, {}, "1", S{1, 1, 0, 0}, 0},
        {"BLIMPOLA", frame::BlimpolaGame, {}, "2 a", S{2, 1, 0, 0}, 0},
        {"BLIMPOLA", frame::BlimpolaGame, {}, "3 c", S{3, 3, 0, 0}, 0},
        {"BLIMPOLA", frame::BlimpolaGame, {"/1"}, "4 d", S{4, 4, 0, 0}, 0},
        {"BLIMPOLA", frame::BlimpolaGame, {}, "2 b", S{2, 2, 0, 0}, 0},
        {"TANGLEWICK", frame::TanglewickGame, {}, "1", S{1, 6, 0, 0}, 0},
        {"TANGLEWICK", frame::TanglewickGame, {}, "2 b", S{2, 2, 0, 0}, 0},
        {"TANGLEWICK", frame::TanglewickGame, {"/1"}, "2 d", S{2, 4, 0, 0}, 0},
        {"TANGLEWICK", frame::TanglewickGame, {}, "3 e", S{3, 5, 0, 0}, 0},
        {"TANGLEWICK", frame::TanglewickGame, {}, "3 a", S{3, 1, 0, 0}, 0},
        {"GRUMBLINS", frame::GrumblinsGame, {}, "1 a", S{2, 1, 1, 0}, Off},
        {"GRUMBLINS", frame::GrumblinsGame, {"/0V"}, "2 c", S{2, 3, 2, 0}, 5},
        {"GRUMBLINS", frame::GrumblinsGame, {"/1x"}, "3 e", S{2, 5, 3, 0}, 10},
        {"GRUMBLINS", frame::GrumblinsGame, {"/0"}, "4 b", S{2, 2, 4, 0}, Off},
        {"GRUMBLINS", frame::GrumblinsGame, {}, "4 d", S{2, 4, 4, 0}, Off},
        {"FIZZLETOP", frame::FizzletopGame, {}, "0 1", S{1, 1, 0, 0}, Off},
        {"FIZZLETOP", frame::FizzletopGame, {"/0v"}, "1 2 a", S{2, 1, 1, 0}, 5},
        {"FIZZLETOP", frame::FizzletopGame, {"/1X"}, "2 2 b", S{2, 2, 2, 0}, 10},
        {"FIZZLETOP", frame::FizzletopGame, {}, "3 2 c", S{2, 3, 3, 0}, Off},
        {"FIZZLETOP", frame::FizzletopGame, {"/1"}, "4 1", S{1, 1, 4, 0}, Off},
        {"DEEPWALLOW", frame::DeepwallowGame, {}, "1 n", S{1, 1, 0, 1}, Off},
        {"DEEPWALLOW", frame::DeepwallowGame, {"/0V"}, "1 r", S{1, 1, 0, 2}, 5},
        {"DEEPWALLOW", frame::DeepwallowGame, {"/1x"}, "2 a r", S{2, 1, 0, 2}, 10},
        {"DEEPWALLOW", frame::DeepwallowGame, {}, "2 b n", S{2, 2, 0, 1}, Off},
        {"DEEPWALLOW", frame::DeepwallowGame, {}, "2 c R", S{2, 3, 0, 2}, Off},
        {"RUMBLEDUM", frame::RumbledumGame, {}, "1", S{1, 1, 0, 0}, 0},
        {"RUMBLEDUM", frame::RumbledumGame, {"/1"}, "2 a", S{2, 1, 0, 0}, 0},
        {"RUMBLEDUM", frame::RumbledumGame, {}, "2 b", S{2, 2, 0, 0}, 0},
        {"RUMBLEDUM", frame::RumbledumGame, {}, "2 c", S{2, 3, 0, 0}, 0},
    };
}

// The games not named here, BLIMPOLA, FIZZLETOP and RUMBLEDUM, fall through to black, so a
// misspelt name would also be taken as black.
uint8_t BackgroundOf(std::string_view game)
{
    if (game == "TANGLEWICK" || game == "DEEPWALLOW") return 1;  // blue
    if (game == "GRUMBLINS") return 6;                           // brown
    return 0;                                                    // black
}

// The play type the game's own round was set up with: proof that the entry handed the chosen
// settings to its game's play operation, not only to GameSettings.
uint8_t RoundPlayType(std::string_view game)
{
    // Each game keeps its own Round in its own namespace, so the name has to choose which one to
    // read. Any name not listed reads RUMBLEDUM's.
    if (game == "BLIMPOLA") return blimpola::Round.play_type;
    if (game == "TANGLEWICK") return tanglewick::Round.play_type;
    if (game == "GRUMBLINS") return grumblins::Round.play_type;
    if (game == "FIZZLETOP") return fizzletop::Round.play_type;
    if (game == "DEEPWALLOW") return deepwallow::Round.play_type;
    return rumbledum::Round.play_type;
}

// What play found when it first waited for a key.
struct AtPlay {
    // Set only by the step that runs once the keys are used up, so that default values are not
    // mistaken for what play was given.
    bool reached = false;
    frame::GameSettingsRecord settings;
    platform::Video video;
    double aspect_ratio = 0;
    uint8_t score_level = 0;
    uint8_t round_play_type = 0;
};

// Covers the whole way from keys and parameters to play: the choices are typed, and the state is
// copied at the wait that follows the last key, while the game is still running.
TEST(GamePlay, GetsTheChosenSettingsInGraphicsWithTheGamesBackground)
{
    struct DisplayCase {
        Display display;
        platform::VideoKind kind;
        double aspect_ratio;
    };
    const DisplayCase displays[] = {{Display::Vga, platform::VideoKind::CgaGraphics, 0.8333},
                                    {Display::Hercules, platform::VideoKind::HercGraphics, 0.75}};
    for (const DisplayCase& d : displays)
        for (const PlayCase& c : PlayCases()) {
            const std::string shown = std::string(c.game) + " " + c.keys +
                                      (c.params.empty() ? "" : " " + c.params[0]) +
                                      (d.display == Display::Hercules ? " (Hercules)" : "");
            TestMachine pc(d.display, c.params);
            // The palette is a global that outlives each machine. Without this reset, one set by
            // an earlier VGA case would make the Hercules check for size 0 fail.
            common::GamePalette = {};
            AtPlay at;
            Child(pc).Then("space " + c.keys).Then([&] {
                at = {true,
                      frame::GameSettings,
                      pc.Pc().video,
                      common::AspectRatio,
                      score::ScoreLevel,
                      RoundPlayType(c.game)};
                return Keys{};
            });
            EXPECT_EQ(Visit(pc, c.entry), 3) << shown;
            // Stops the whole test if play was never reached, since each comparison below would
            // then only report defaults.
            ASSERT_TRUE(at.reached) << shown;
            const frame::GameSettingsRecord& s = at.settings;
            EXPECT_EQ(s.PlayType, c.settings.PlayType) << shown;
            EXPECT_EQ(s.RangeChoice, c.settings.RangeChoice) << shown;
            EXPECT_EQ(s.SpeedLevel, c.settings.SpeedLevel) << shown;
            EXPECT_EQ(s.OrderType, c.settings.OrderType) << shown;
            // The shared settings can be right while the game itself was started with others, so
            // its own round is compared as well.
            EXPECT_EQ(at.round_play_type, c.settings.PlayType) << "the game's round: " << shown;
            if (c.score_level != 0) {
                EXPECT_EQ(at.score_level, c.score_level) << shown;
            }
            EXPECT_EQ(at.video.kind, d.kind) << shown;
            EXPECT_NEAR(at.aspect_ratio, d.aspect_ratio, 1e-9) << shown;
            if (d.display == Display::Hercules) {
                EXPECT_EQ(common::GamePalette.size, 0) << "no palette on Hercules: " << shown;
            } else {
                EXPECT_EQ(at.video.cga_background, BackgroundOf(c.game)) << shown;
                // The emptiness test must come first, because params[0] doesn't exist when no
                // parameter was given. "/1x" and "/1" both select palette 1; "/0V" and no
                // parameter leave palette 0.
                const bool palette_one = !c.params.empty() && c.params[0].substr(0, 2) == "/1";
                EXPECT_EQ(at.video.cga_palette, palette_one ? 1 : 0) << shown;
            }
        }
}

// The opening menu drops keys typed ahead, but the menu shown after a game keeps them. The 2
// pushed together with Esc must therefore choose a speed without being typed again.
TEST(GamePlay, AfterPlayTheFirstSettingsMenuTakesKeysTypedMeanwhile)
{
    TestMachine pc;
    TextScreen next;
    Child(pc)
        .Then("space 1 a")
        .Then([] {
            // Esc ends play and 2 waits in the buffer for the speed menu.
            platform::PushKey(Key::Esc);
            return Keys{{'2', 3}};
        })
        .Then([&] {
            next = screen_check::Snapshot();
            return Keys{};
        });
    EXPECT_EQ(Visit(pc, frame::GrumblinsGame), 3);
    // The speed menu has already taken the waiting 2 and moved on. If the key had been dropped,
    // the heading would still be "SPEED MENU".
    EXPECT_EQ(next.Line(8).substr(MenuLeft - 1, 12), "NUMBER RANGE");
    // The first round was started with speed 1, so a 2 here proves that the buffered key replaced
    // the earlier choice.
    EXPECT_EQ(frame::GameSettings.SpeedLevel, 2);
}

// The level comes from the third character of a single parameter that starts with a slash: V gives
// 5 and X gives 10, in either case. Another letter, a missing slash, a parameter too short to have
// a third character, or a second parameter leaves scoring off.
TEST(ScoreLevel, ComesFromTheScoreLetterOfTheOnlyParameter)
{
    struct Case {
        std::vector<std::string> params;
        uint8_t level;
    };
    const Case cases[] = {
        {{}, score::NoScoring},
        {{"/0"}, score::NoScoring},
        {{"/0v"}, 5},
        {{"/0V"}, 5},
        {{"/1x"}, 10},
        {{"/1X"}, 10},
        {{"/0A"}, score::NoScoring},
        {{"0V"}, score::NoScoring},
        {{"/0V", "x"}, score::NoScoring},
        {{"/"}, score::NoScoring},
    };
    for (const Case& c : cases) {
        // No game is run here. The machine only has to exist with these parameters while
        // ReadScoreLevel is called directly.
        TestMachine pc(Display::Vga, c.params);
        EXPECT_EQ(frame::ReadScoreLevel(), c.level) << (c.params.empty() ? "" : c.params[0]);
    }
}

}  // namespace
