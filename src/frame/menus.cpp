// SPDX-License-Identifier: GPL-3.0-or-later
// The game entries: one menu mechanism driven by a table of screens and a table of games.
#include "frame/menus.h"

#include <array>
#include <span>
#include <string>
#include <vector>

#include "common/display.h"
#include "common/helpers.h"
#include "games/blimpola/play.h"
#include "games/deepwallow/play.h"
#include "games/fizzletop/play.h"
#include "games/grumblins/play.h"
#include "games/rumbledum/play.h"
#include "games/tanglewick/play.h"
#include "platform/console.h"
#include "platform/graphics.h"
#include "platform/round_report.h"
#include "platform/system.h"
#include "platform/wanted_keys.h"
#include "score/score.h"

namespace frame {

// Runs the menus around every game from constant tables. Visit shows a game's opening menu, then
// repeats SettingsPass, which walks the game's steps, finds the menu of each, reads a key and
// stores its value in GameSettings through the menu's field pointer. The play lambdas and
// GameReportOf read that shared record afterwards, and the range menu is picked by the PlayType
// already stored in it, so the order of the steps matters. Esc in the first settings menu leads
// back to the opening menu, and Q there ends the visit.
GameSettingsRecord GameSettings;

namespace {

constexpr uint8_t EchoTextColor = 11;  // light cyan, keeping the background bits

// The menu window inside the frame; rows below are rows of this window.
constexpr uint8_t MenuLeft = 10, MenuTop = 6, MenuRight = 35, MenuBottom = 23;

// Which of the three text colours a piece of a menu line is written in.
enum class Role : uint8_t { None, Text, Key, Accent };

// Role::None marks an unused slot, which DrawLine skips, so a line may fill fewer than five
// pieces. The text is only a view and must outlive the table; string literals do.
struct Piece {
    Role role = Role::None;
    std::string_view text;
};

// One line of a menu: its window row and up to five pieces, written from column 1.
struct Line {
    uint8_t row = 0;
    std::array<Piece, 5> pieces{};
};

// T, K and A tag a text with its colour role at compile time, so a table line reads in the order
// it appears on screen.
constexpr Piece T(std::string_view text)
{
    return {Role::Text, text};
}
constexpr Piece K(std::string_view text)
{
    return {Role::Key, text};
}
constexpr Piece A(std::string_view text)
{
    return {Role::Accent, text};
}

// ---- Opening menus ---------------------------------------------------------
// The arrows are code page 437 glyphs: 27 left, 26 right, 24 up.

constexpr std::array<Line, 3> BlimpolaHelp = {{
    {8, {K("Esc        "), T("Restart")}},
    {9, {K("Space      "), T("Move Gun")}},
    {10, {K("Enter      "), T("Fire Gun")}},
}};

constexpr std::array<Line, 3> TanglewickHelp = {{
    {8, {K("Esc        "), T("Restart")}},
    {9, {K("Space      "), T("Move Dart")}},
    {10, {K("Enter      "), T("Fire Dart")}},
}};

// A hex escape takes in every hex digit that follows it, so the blanks after the arrow codes also
// end the escapes. A letter from A to F placed directly behind one would change the glyph.
constexpr std::array<Line, 3> GrumblinsHelp = {{
    {8, {K("Esc        "), T("Restart")}},
    {9, {K("Space"), T(", "), K("\x1B\x1A  "), T("Move Jug")}},
    {10, {K("Enter"), T(", "), K("\x18   "), T("Fire Jug")}},
}};

// The last line is 2 + 1 + 5 + 18 = 26 characters, the full width of the menu window; a longer
// text would wrap onto the next row.
constexpr std::array<Line, 4> FizzletopHelp = {{
    {8, {K("Esc        "), T("Restart")}},
    {9, {K("Space"), T(", "), K("\x1B\x1A  "), T("Move Gun")}},
    {10, {K("LS"), T(","), K("<    "), T("Fire Gun (LESS)")}},
    {11, {K("RS"), T(","), K(">    "), T("Fire Gun (GREATER)")}},
}};

constexpr std::array<Line, 3> DeepwallowHelp = {{
    {9, {K("Esc        "), T("Restart")}},
    {10, {K("Space"), T(","), K("\x1B\x1A   "), T("Move Submarine")}},
    {11, {K("Enter"), T(","), K("\x18    "), T("Fire Torpedo")}},
}};

constexpr std::array<Line, 2> RumbledumHelp = {{
    {9, {K("Esc      "), T("Restart")}},
    {10, {K("F1..F10  "), T("Reverse numbers")}},
}};

// ---- Settings menus --------------------------------------------------------

// An option row: the key in KeyColour, then its text in TextColour.
struct Option {
    uint8_t row = 0;
    // A letter must be upper case, because ReadChoice upper-cases a typed key before comparing it.
    char key = 0;
    std::string_view text;
};

// The prompt names the keys by hand while AcceptedKeys collects them from options, so adding an
// option means changing both.
struct SettingsMenu {
    std::string_view heading;
    std::span<const Option> options;
    std::array<Piece, 5> prompt{};  // on row 15
    // Each menu below sets this; SettingsPass and ChosenName go through it without a null test.
    uint8_t GameSettingsRecord::*field = nullptr;
};

constexpr uint8_t PromptRow = 15;

// The digit becomes PlayType and then the index into the game's range_menus. Dominoes is 2 here
// but 1 in TwoTypes, so a PlayType has a meaning only together with its game.
constexpr std::array<Option, 4> BlimpolaTypes = {{
    {6, '1', "  Shapes"},
    {8, '2', "  Dominoes"},
    {10, '3', "  Numbers"},
    {12, '4', "  Dominoes with Number"},
}};
constexpr std::array<Option, 3> TanglewickTypes = {{
    {7, '1', "  Shapes"},
    {9, '2', "  Dominoes"},
    {11, '3', "  Numbers"},
}};
constexpr std::array<Option, 2> TwoTypes = {{
    {8, '1', "  Dominoes"},
    {10, '2', "  Numbers"},
}};
// A letter is stored as its place in the list, so moving rows changes the range that play
// receives: C is third and gives 3, which ChooseTargetValues takes as 5 to 9.
constexpr std::array<Option, 4> RangesToNine = {{
    {6, 'A', "  1 to 5"},
    {8, 'B', "  0 to 4"},
    {10, 'C', "  5 to 9"},
    {12, 'D', "  0 to 9"},
}};
constexpr std::array<Option, 5> RangesToNinetyNine = {{
    {5, 'A', "  1 to 5"},
    {7, 'B', "  0 to 4"},
    {9, 'C', "  5 to 9"},
    {11, 'D', "  0 to 9"},
    {13, 'E', "  0 to 99"},
}};
// The same letters stand for other ranges here: A gives RangeChoice 1 for 0 to 9, where the two
// tables above give 1 for 1 to 5.
constexpr std::array<Option, 3> RangesByDecade = {{
    {7, 'A', "  0 to 9"},
    {9, 'B', "  0 to 99"},
    {11, 'C', "  0 to 999"},
}};
constexpr std::array<Option, 4> FourSpeeds = {{
    {6, '1', "  BEGINNER"},
    {8, '2', "  APPRENTICE"},
    {10, '3', "  QUALIFIED"},
    {12, '4', "  EXPERT"},
}};
// Levels 1 to 4 agree with FourSpeeds. The added 0 is a real choice, and also the value SpeedLevel
// has before any menu sets it.
constexpr std::array<Option, 5> FiveSpeeds = {{
    {5, '0', "  NO TIME LIMIT"},
    {7, '1', "  BEGINNER"},
    {9, '2', "  APPRENTICE"},
    {11, '3', "  QUALIFIED"},
    {13, '4', "  EXPERT"},
}};
constexpr std::array<Option, 2> Orders = {{
    {8, 'N', "  Number Order"},
    {10, 'R', "  Random Order"},
}};

// These member pointers tell a menu which setting it fills, so one piece of code can store and
// read back all four.
constexpr auto PlayType = &GameSettingsRecord::PlayType;
constexpr auto RangeChoice = &GameSettingsRecord::RangeChoice;
constexpr auto SpeedLevel = &GameSettingsRecord::SpeedLevel;
constexpr auto OrderType = &GameSettingsRecord::OrderType;

constexpr SettingsMenu TypeMenuOfFour = {
    "TYPE OF PLAY", BlimpolaTypes, {T("SELECT PLAY ("), K("1..4"), T(")")}, PlayType};
constexpr SettingsMenu TypeMenuOfThree = {
    "TYPE OF PLAY", TanglewickTypes, {T("SELECT PLAY ("), K("1..3"), T(")")}, PlayType};
constexpr SettingsMenu TypeMenuOfTwo = {
    "TYPE OF PLAY", TwoTypes, {T("SELECT PLAY ("), K("1..2"), T(")")}, PlayType};
constexpr SettingsMenu RangeMenuToNine = {
    "NUMBER RANGE", RangesToNine, {T("SELECT RANGE ("), K("A..D"), T(")")}, RangeChoice};
constexpr SettingsMenu RangeMenuToNinetyNine = {
    "NUMBER RANGE", RangesToNinetyNine, {T("SELECT RANGE ("), K("A..E"), T(")")}, RangeChoice};
constexpr SettingsMenu RangeMenuByDecade = {
    "NUMBER RANGE", RangesByDecade, {T("SELECT RANGE ("), K("A..C"), T(")")}, RangeChoice};
constexpr SettingsMenu SpeedMenuOfFour = {
    "SPEED MENU", FourSpeeds, {T("SELECT SPEED ("), K("1..4"), T(")")}, SpeedLevel};
constexpr SettingsMenu SpeedMenuOfFive = {
    "SPEED MENU", FiveSpeeds, {T("SELECT SPEED ("), K("0..4"), T(")")}, SpeedLevel};
constexpr SettingsMenu OrderTypeMenu = {
    "ORDER TYPE", Orders, {T("SELECT ORDER ("), K("N "), T("or "), K("R"), T(")")}, OrderType};

// ---- Games -----------------------------------------------------------------

// A settings menu of a game's sequence; a range menu is looked up by PlayType.
enum class Step : uint8_t { Speed, TypeOfPlay, Range, Order };

// Everything that differs between games sits here, so Visit and SettingsPass need no test for a
// particular game. Designated initialisers must follow the order of these fields, which a new
// field has to respect.
struct GameVisit {
    std::string_view title;           // on the opening menu
    std::string_view settings_title;  // on the settings menus, some with a trailing blank
    std::string_view key_presses_used;
    std::span<const Line> key_help;
    std::span<const Step> steps;
    const SettingsMenu* speed_menu = nullptr;
    const SettingsMenu* type_menu = nullptr;
    const SettingsMenu* order_menu = nullptr;
    // The range menu after each PlayType; none: skipped, and RangeChoice is skipped_range.
    std::array<const SettingsMenu*, 5> range_menus{};
    uint8_t skipped_range = 1;
    uint8_t fixed_play_type = 0;  // set when the game has no type-of-play menu
    uint8_t background = 0;       // SetGamePalette's background during play
    bool scoring = false;
    bool echo_with_text_color = false;
    // Later menus clear only the menu window, in whatever attribute the echo left.
    bool later_menus_clear_menu_window = false;
    // A lambda without captures converts to this plain pointer; it reads GameSettings when called,
    // not when the table is built.
    void (*play)() = nullptr;
};

// TypeOfPlay comes before Range wherever both occur, because the range menu is looked up by the
// PlayType just chosen.
constexpr std::array<Step, 2> TypeThenRange = {Step::TypeOfPlay, Step::Range};
constexpr std::array<Step, 2> SpeedThenRange = {Step::Speed, Step::Range};
constexpr std::array<Step, 3> SpeedTypeRange = {Step::Speed, Step::TypeOfPlay, Step::Range};
constexpr std::array<Step, 3> TypeRangeOrder = {Step::TypeOfPlay, Step::Range, Step::Order};

constexpr std::string_view KeyPressesUsed = "Key presses used:";

// Shapes is PlayType 1, whose range menu is null, so it goes straight to play with the default
// RangeChoice of 1.
constexpr GameVisit Blimpola = {
    .title = "BLIMPOLA",
    .settings_title = "BLIMPOLA",
    .key_presses_used = KeyPressesUsed,
    .key_help = BlimpolaHelp,
    .steps = TypeThenRange,
    .type_menu = &TypeMenuOfFour,
    .range_menus = {nullptr, nullptr, &RangeMenuToNine, &RangeMenuToNine, &RangeMenuToNine},
    .background = 0,
    .play = [] { blimpola::PlayBlimpola(GameSettings.PlayType, GameSettings.RangeChoice); },
};

// Shapes skips the range menu and plays with RangeChoice 6, a value no range menu can give, since
// their letters end at E = 5. The fifth slot of range_menus is left null.
constexpr GameVisit Tanglewick = {
    .title = "TANGLEWICK",
    .settings_title = "TANGLEWICK ",
    .key_presses_used = KeyPressesUsed,
    .key_help = TanglewickHelp,
    .steps = TypeThenRange,
    .type_menu = &TypeMenuOfThree,
    .range_menus = {nullptr, nullptr, &RangeMenuToNine, &RangeMenuToNinetyNine},
    .skipped_range = 6,
    .background = 1,
    .play = [] { tanglewick::PlayTanglewick(GameSettings.PlayType, GameSettings.RangeChoice); },
};

// With no type menu, PlayType stays at the fixed 2, which is why the only range menu stands at
// index 2.
constexpr GameVisit Grumblins = {
    .title = "GRUMBLINS",
    .settings_title = "GRUMBLINS ",
    .key_presses_used = KeyPressesUsed,
    .key_help = GrumblinsHelp,
    .steps = SpeedThenRange,
    .speed_menu = &SpeedMenuOfFour,
    .range_menus = {nullptr, nullptr, &RangeMenuToNinetyNine},
    .fixed_play_type = 2,
    .background = 6,
    .scoring = true,
    .play =
        [] {
            grumblins::PlayGrumblins(GameSettings.PlayType, GameSettings.RangeChoice,
                                     GameSettings.SpeedLevel);
        },
};

constexpr GameVisit Fizzletop = {
    .title = "FIZZLETOP",
    .settings_title = "FIZZLETOP",
    .key_presses_used = KeyPressesUsed,
    .key_help = FizzletopHelp,
    .steps = SpeedTypeRange,
    .speed_menu = &SpeedMenuOfFive,
    .type_menu = &TypeMenuOfTwo,
    .range_menus = {nullptr, nullptr, &RangeMenuByDecade},
    .background = 0,
    .scoring = true,
    .echo_with_text_color = true,
    .later_menus_clear_menu_window = true,
    .play =
        [] {
            fizzletop::PlayFizzletop(GameSettings.PlayType, GameSettings.RangeChoice,
                                     GameSettings.SpeedLevel);
        },
};

// Dominoes (1) has no range menu, but the order menu still follows: a skipped step moves on to the
// next one.
constexpr GameVisit Deepwallow = {
    .title = "DEEPWALLOW",
    .settings_title = "DEEPWALLOW ",
    .key_presses_used = KeyPressesUsed,
    .key_help = DeepwallowHelp,
    .steps = TypeRangeOrder,
    .type_menu = &TypeMenuOfTwo,
    .order_menu = &OrderTypeMenu,
    .range_menus = {nullptr, nullptr, &RangeMenuByDecade},
    .background = 1,
    .scoring = true,
    .later_menus_clear_menu_window = true,
    .play =
        [] {
            deepwallow::PlayDeepwallow(GameSettings.PlayType, GameSettings.RangeChoice,
                                       GameSettings.OrderType);
        },
};

constexpr GameVisit Rumbledum = {
    .title = "RUMBLEDUM",
    .settings_title = "RUMBLEDUM",
    .key_presses_used = "Key presses used: ",
    .key_help = RumbledumHelp,
    .steps = TypeThenRange,
    .type_menu = &TypeMenuOfTwo,
    .range_menus = {nullptr, nullptr, &RangeMenuByDecade},
    .background = 0,
    .play = [] { rumbledum::PlayRumbledum(GameSettings.PlayType, GameSettings.RangeChoice); },
};

// ---- The keys each menu takes, for a host that shows them as buttons ----------

constexpr std::array<platform::WantedKey, 2> OpeningKeys = {{
    {"space", "Space", "start"},
    {"q", "Q", "Quit"},
}};

constexpr std::string_view LowerCaseLetters = "abcdefghijklmnopqrstuvwxyz";

// A settings menu's options, each in the menu's words, then Esc.
void WantMenuKeys(const SettingsMenu& menu)
{
    // The entries hold views into the constant option tables and LowerCaseLetters, not into locals
    // of the loop, so they stay valid through the call to WantKeys.
    std::vector<platform::WantedKey> keys;
    for (const Option& option : menu.options) {
        const std::string_view cap(&option.key, 1);
        const bool letter = option.key >= 'A' && option.key <= 'Z';
        // The button sends the lower-case letter and shows the upper-case one: for C the offset is
        // 2, giving "c". Digits serve as both.
        const std::string_view key =
            letter ? LowerCaseLetters.substr(static_cast<size_t>(option.key - 'A'), 1) : cap;
        // The label drops the leading blanks that only space the menu row. An option text needs at
        // least one other character, or substr would throw.
        keys.push_back({key, cap, option.text.substr(option.text.find_first_not_of(' '))});
    }
    keys.push_back({"esc", "Esc", "Back"});
    platform::WantKeys(keys);
}

// ---- The mechanism ---------------------------------------------------------

uint8_t Attribute(Role role)
{
    switch (role) {
        case Role::Key:
            return common::KeyColour;
        case Role::Accent:
            return common::AccentColour;
        case Role::Text:
        case Role::None:
            break;
    }
    return common::TextColour;
}

void DrawLine(uint8_t row, std::span<const Piece> pieces)
{
    // Rows and columns count from the corner of the current window, so the menu window must be
    // open before a line is drawn.
    platform::GotoXY(1, row);
    for (const Piece& piece : pieces)
        if (piece.role != Role::None) common::WriteIn(Attribute(piece.role), piece.text);
}

void DrawLine(const Line& line)
{
    DrawLine(line.row, line.pieces);
}

void OpenMenuWindow()
{
    // The window is 26 columns by 18 rows; its row 15, the prompt row, is screen row 6 + 15 - 1 =
    // 20.
    platform::Window(MenuLeft, MenuTop, MenuRight, MenuBottom);
}

// The first screen of every menu: text attribute, a clear screen in the frame, the window.
void FramedScreen()
{
    // The attribute is set before ClrScr, which fills with the current one. ClrScr also clears
    // just the current window, so a caller coming from a smaller window must widen it first.
    platform::SetTextAttr(common::TextColour);
    platform::ClrScr();
    common::DrawTextFrame(1, 1, 40, 25, common::KeyColour);
    OpenMenuWindow();
}

void DrawOpeningMenu(const GameVisit& game)
{
    DrawLine(Line{1, {K(game.title)}});
    DrawLine(Line{3, {A("OPENING MENU")}});
    DrawLine(Line{6, {T(game.key_presses_used)}});
    // The help lines carry their own rows, which must stay between the heading on row 6 and the
    // prompts from row 14.
    for (const Line& line : game.key_help) DrawLine(line);
    DrawLine(Line{14, {T("Press "), K("SPACE "), T("to start")}});
    DrawLine(Line{15, {T("Press "), K("Q "), T("to Quit")}});
    common::EndPrompt();
}

void DrawSettingsMenu(const GameVisit& game, const SettingsMenu& menu)
{
    DrawLine(Line{1, {K(game.settings_title)}});
    DrawLine(Line{3, {A(menu.heading)}});
    for (const Option& option : menu.options)
        DrawLine(Line{option.row, {K(std::string_view(&option.key, 1)), T(option.text)}});
    DrawLine(PromptRow, menu.prompt);
    common::EndPrompt();
}

// Esc and the option keys.
std::string AcceptedKeys(const SettingsMenu& menu)
{
    // The set is built from the same options that are drawn, so a key that is not on the menu is
    // never returned to SettingsPass.
    std::string keys(1, static_cast<char>(common::EscKey));
    for (const Option& option : menu.options) keys += option.key;
    return keys;
}

// A digit stands for itself; a letter for its place in the menu, A or N being 1.
uint8_t OptionValue(const SettingsMenu& menu, uint8_t key)
{
    // '0' in the five-speed menu gives 0, the same result as an unknown key below; SettingsPass
    // passes in only accepted keys, so the two don't mix. R in the order menu is at index 1 and
    // gives 2.
    if (key >= '0' && key <= '9') return key - '0';
    for (size_t i = 0; i < menu.options.size(); ++i)
        if (static_cast<uint8_t>(menu.options[i].key) == key) return i + 1;
    return 0;
}

const SettingsMenu* MenuFor(const GameVisit& game, Step step)
{
    switch (step) {
        case Step::Speed:
            return game.speed_menu;
        case Step::TypeOfPlay:
            return game.type_menu;
        case Step::Order:
            return game.order_menu;
        case Step::Range:
            break;
    }
    // PlayType counts from 1, so slot 0 of range_menus goes unused and types 1 to 4 fit the five
    // slots. A larger value yields no menu instead of reading past the end.
    return GameSettings.PlayType < game.range_menus.size() ? game.range_menus[GameSettings.PlayType]
                                                           : nullptr;
}

void EchoChoice(const GameVisit& game, uint8_t key)
{
    // TextColor changes the foreground alone, whereas SetTextAttr replaces the whole attribute.
    // What is set here stays in force after the echo.
    if (game.echo_with_text_color)
        platform::TextColor(EchoTextColor);
    else
        platform::SetTextAttr(common::KeyColour);
    platform::WriteChar(key);
}

// The text of the option a menu's field holds now, without its two leading blanks; empty
// when the game has no such menu or skipped it.
std::string ChosenName(const SettingsMenu* menu)
{
    if (menu == nullptr) return {};
    // The stored value is compared with what each option would have stored, so digits and letters
    // need no separate handling: speed 0 finds NO TIME LIMIT, range 2 finds the row of B.
    const uint8_t value = GameSettings.*(menu->field);
    for (const Option& option : menu->options)
        if (OptionValue(*menu, static_cast<uint8_t>(option.key)) == value)
            return std::string(option.text.substr(2));
    return {};
}

// The game and its settings, for the journal of the rounds that follow.
platform::GameReport GameReportOf(const GameVisit& game)
{
    platform::GameReport report;
    report.game = std::string(game.title);
    report.play_type = GameSettings.PlayType;
    report.range_choice = GameSettings.RangeChoice;
    report.speed_level = GameSettings.SpeedLevel;
    report.order_type = GameSettings.OrderType;
    // ScoreLevel may still hold the level of a scoring game visited earlier, so a game without
    // scoring reports NoScoring instead.
    report.score_level = game.scoring ? score::ScoreLevel : score::NoScoring;
    report.play_name = ChosenName(game.type_menu);
    // The lookup uses the final PlayType and so finds the menu that was shown, or null if it was
    // skipped, which gives an empty name.
    report.range_name = ChosenName(MenuFor(game, Step::Range));
    report.speed_name = ChosenName(game.speed_menu);
    report.order_name = ChosenName(game.order_menu);
    return report;
}

void EnterGameGraphics(const GameVisit& game)
{
    // The report is taken once the settings are complete and before play starts, so the rounds
    // that follow are recorded under it. Play leaves graphics open, hence the CloseGraph at the
    // end.
    platform::GameBegins(GameReportOf(game));
    common::EnterGraphics(game.background);
    game.play();
    platform::CloseGraph();
}

// The first text screen of a visit, and the screen Esc in the first settings menu returns to.
void OpeningStep()
{
    // Keys left over from play or an earlier menu are dropped, so that a stray Space or Q does not
    // answer the opening menu.
    common::FlushKeys();
    common::MenuTextMode();
    platform::SetCheckSnow(true);
    platform::SetCheckBreak(false);
    FramedScreen();
}

enum class Pass : uint8_t { Again, BackToOpening };

// One pass through the settings menus and, unless Esc leaves them, play; Again means the
// first settings menu comes next.
Pass SettingsPass(const GameVisit& game)
{
    // Each pass starts from zeros, so going back with Esc forgets earlier choices and settings
    // without a menu stay 0. The fixed type has to be set after this reset.
    GameSettings = GameSettingsRecord{};
    GameSettings.PlayType = game.fixed_play_type;
    for (size_t i = 0; i < game.steps.size(); ++i) {
        const SettingsMenu* menu = MenuFor(game, game.steps[i]);
        // In the tables above only a range step can lack its menu, so a null here always means a
        // skipped range.
        if (menu == nullptr) {
            GameSettings.RangeChoice = game.skipped_range;
            continue;
        }
        if (i == 0) {
            // The narrow menu window may still be in force from the opening menu; without the full
            // window, FramedScreen would clear only that part.
            platform::Window(1, 1, 40, 25);
            FramedScreen();
        } else if (game.later_menus_clear_menu_window) {
            // The menu window is still open from the previous menu, so the clear stays inside it.
            platform::ClrScr();
            OpenMenuWindow();
        } else {
            // This window is one cell smaller on each side than the 40 by 25 frame, so the clear
            // leaves the frame standing.
            platform::Window(2, 2, 39, 24);
            platform::SetTextAttr(common::TextColour);
            platform::ClrScr();
            OpenMenuWindow();
        }
        DrawSettingsMenu(game, *menu);
        WantMenuKeys(*menu);
        const uint8_t key = ReadChoice(AcceptedKeys(*menu), true);
        // Esc in a later menu restarts at the first settings menu, not at the one just before;
        // only Esc in the first goes back to the opening menu.
        if (key == common::EscKey) return i == 0 ? Pass::BackToOpening : Pass::Again;
        EchoChoice(game, key);
        // This must be stored before the next turn of the loop, where MenuFor may read PlayType to
        // find the range menu.
        GameSettings.*(menu->field) = OptionValue(*menu, key);
        // The pause leaves the echoed key on screen for a moment before the next menu or the
        // graphics replace it.
        common::WaitTicks(4);
    }
    EnterGameGraphics(game);
    return Pass::Again;
}

void Visit(const GameVisit& game)
{
    // The level is read once per visit and kept through all its rounds; games without scoring
    // leave it alone.
    if (game.scoring) score::ScoreLevel = ReadScoreLevel();
    for (;;) {
        OpeningStep();
        DrawOpeningMenu(game);
        platform::WantKeys(OpeningKeys);
        if (ReadChoice(" Q", false) == 'Q') {
            common::WriteIn(common::KeyColour, "Q");
            return;
        }
        common::FlushKeys();
        // The body is empty because SettingsPass does the work, including play: after a finished
        // game it also returns Again, so the next screen is the first settings menu.
        while (SettingsPass(game) == Pass::Again) {
        }
    }
}

}  // namespace

uint8_t ReadScoreLevel()
{
    // Two or more parameters turn scoring off just as none does, even if one of them would be
    // valid alone.
    if (platform::ParamCount() != 1) return score::NoScoring;
    std::string p = platform::ParamStr(1);
    for (char& ch : p) ch = static_cast<char>(platform::UpCase(ch));
    // The length test comes first so that p[2] exists. The second character is never looked at:
    // "/1x" becomes "/1X" and gives 10.
    if (p.size() < 3 || p[0] != '/') return score::NoScoring;
    if (p[2] == 'V') return 5;
    if (p[2] == 'X') return 10;
    return score::NoScoring;
}

uint8_t ReadChoice(std::string_view accepted, bool raw_extended)
{
    for (;;) {
        uint8_t key = platform::UpCase(platform::ReadKey());
        // Without raw_extended the 0 fails the test below, being in no accepted set used that way,
        // and the code byte is read on the next turn as a key of its own.
        if (key == 0 && raw_extended) key = platform::ReadKey();
        // Other keys are dropped silently and the loop waits again, so an empty accepted set would
        // never return.
        if (accepted.find(static_cast<char>(key)) != std::string_view::npos) return key;
    }
}

// The entries differ only in the table they pass; a new game needs a GameVisit and an entry like
// these, with Visit unchanged.
void BlimpolaGame()
{
    Visit(Blimpola);
}
void TanglewickGame()
{
    Visit(Tanglewick);
}
void GrumblinsGame()
{
    Visit(Grumblins);
}
void FizzletopGame()
{
    Visit(Fizzletop);
}
void DeepwallowGame()
{
    Visit(Deepwallow);
}
void RumbledumGame()
{
    Visit(Rumbledum);
}

}  // namespace frame
