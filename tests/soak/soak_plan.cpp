// SPDX-License-Identifier: GPL-3.0-or-later
// The soak's key scripts: the menus walked by what each screen accepts, and random play.
#include <sstream>

#include "soak/soak.h"

namespace soak {

void Script::Key(const std::string& text, int game, const std::string& reach, uint32_t count,
                 uint32_t after_ms)
{
    tokens_.push_back({text, game, count, 0, after_ms, reach});
}

void Script::Wait(uint64_t ticks, int game)
{
    tokens_.push_back({"wait:" + std::to_string(ticks), game, 0, ticks, 0, ""});
}

void Script::Step(const std::string& text, int game)
{
    tokens_.push_back({text, game, 0, 0, 0, ""});
}

void Script::Add(const Script& more)
{
    tokens_.insert(tokens_.end(), more.tokens_.begin(), more.tokens_.end());
}

std::string Script::Text() const
{
    std::string out;
    for (const Token& t : tokens_) {
        if (!out.empty()) out += ' ';
        out += t.text;
    }
    return out;
}

uint32_t Script::KeyLines() const
{
    uint32_t n = 0;
    for (const Token& t : tokens_) n += t.key_lines;
    return n;
}

namespace {

// One settings menu: its name in the tallies and the keys it accepts (letters either case).
struct Menu {
    const char* name;
    std::string keys;
};

// The settings menus of `game` in order, once the play type is `type` (0: not chosen yet).
std::vector<Menu> MenusOf(int game, char type)
{
    const bool range = type != '1';
    switch (game) {
        case 1:
            return range ? std::vector<Menu>{{"type", "1234"}, {"range", "ABCD"}}
                         : std::vector<Menu>{{"type", "1234"}};
        case 2:
            if (!range) return {{"type", "123"}};
            return {{"type", "123"}, {"range", type == '2' ? "ABCD" : "ABCDE"}};
        case 3:
            return {{"speed", "1234"}, {"range", "ABCDE"}};
        case 4:
            return range ? std::vector<Menu>{{"speed", "01234"}, {"type", "12"}, {"range", "ABC"}}
                         : std::vector<Menu>{{"speed", "01234"}, {"type", "12"}};
        case 5:
            return range ? std::vector<Menu>{{"type", "12"}, {"range", "ABC"}, {"order", "NR"}}
                         : std::vector<Menu>{{"type", "12"}, {"order", "NR"}};
        default:
            return range ? std::vector<Menu>{{"type", "12"}, {"range", "ABC"}}
                         : std::vector<Menu>{{"type", "12"}};
    }
}

// Keys no menu of a visit takes: not a choice, not Esc, not Q.
constexpr std::array<const char*, 5> IgnoredKeys = {"z", "tab", "9", "home", "x"};

std::string TokenFor(Dice& d, char key)
{
    if (key >= 'A' && key <= 'Z' && d.Chance(50)) return std::string(1, static_cast<char>(key + 32));
    return std::string(1, key);
}

}  // namespace

void WalkSettings(Dice& d, int game, Script& s, char play_type, bool noise)
{
    char type = 0;
    for (size_t i = 0;; ++i) {
        const std::vector<Menu> menus = MenusOf(game, type);
        if (i == menus.size()) return;
        const Menu& menu = menus[i];
        if (noise && d.Chance(8)) s.Key(d.Pick(IgnoredKeys), game);
        if (noise && i > 0 && d.Chance(4)) {
            // Back to the first settings menu, and through them again.
            s.Key("esc", game);
            type = 0;
            i = static_cast<size_t>(-1);
            continue;
        }
        char key = d.PickChar(menu.keys);
        if (std::string(menu.name) == "type" && play_type != 0) key = play_type;
        if (std::string(menu.name) == "type") type = key;
        s.Key(TokenFor(d, key), game, std::string(menu.name) + ' ' + key);
    }
}

void BackToProgramMenu(Script& s, int game)
{
    // C leaves a score record; four Esc leave play, a later and the first settings menu
    // (the opening menu ignores the rest); Q leaves the visit.
    for (const char* key : {"c", "esc", "esc", "esc", "esc", "q"}) s.Key(key, game);
}

namespace {

constexpr std::array<const char*, 7> Displays = {"vga", "ega",      "ega64", "mcga",
                                                 "cga", "hercules", "mda"};
constexpr std::array<const char*, 5> Params = {"", "/0", "/1", "/0V", "/1X"};
// Keys of every kind a child may press in a game; none leaves the game visit (no Esc, no Q
// and no extended key whose code reads as Q), so the menu walk that follows stays right.
constexpr std::array<const char*, 32> AnyKey = {
    "space", "enter", "bksp", "tab", "up", "down", "left", "right", "home", "end", "pgup",
    "ins",   "del",   "f1",   "f5",  "f10", "1",  "2",    "3",     "4",    "5",   "6",
    "9",     "0",     "y",    "n",   "a",  "<",   ">",    "c",     "alt+x", "ctrl+c"};
constexpr std::array<const char*, 3> ShootKey = {"space", "space", "enter"};
constexpr std::array<const char*, 8> MoveKey = {"space", "left",  "right", "up",
                                                "down",  "enter", "enter", "space"};
constexpr std::array<const char*, 6> SortKey = {"<", ">", "space", "enter", "left", "right"};
constexpr std::array<const char*, 10> TurnKey = {"f1", "f2", "f3", "f4", "f5",
                                                 "f6", "f7", "f8", "f9", "f10"};

// A key the screen of game `game` (1..6) uses, now and then any key at all.
std::string GameKey(Dice& d, int game)
{
    if (d.Chance(8)) return d.Pick(AnyKey);
    switch (game) {
        case 1:
        case 2:
            return d.Pick(ShootKey);
        case 4:
            return d.Chance(50) ? d.Pick(SortKey) : d.Pick(MoveKey);
        case 6:
            return d.Pick(TurnKey);
        default:
            return d.Pick(MoveKey);
    }
}

// Something other than one key: a flood, a timed key, Shift, a wait, a shot.
void Extra(Dice& d, Script& s, int game, const std::string& key, int& shots)
{
    switch (d.Below(7)) {
        case 0: {
            const auto n = static_cast<uint32_t>(1 + d.Below(40));
            s.Key("burst:" + std::to_string(n) + ":" + key, game, "", n);
            return;
        }
        case 1: {
            const auto ms = static_cast<uint32_t>(d.Spread(1, 3000));
            s.Key("after:" + std::to_string(ms) + ":" + key, game, "", 1, ms);
            return;
        }
        case 2:
            s.Step(d.Chance(50) ? "down:lshift" : "down:rshift", game);
            s.Key(key, game);
            if (d.Chance(70)) {
                s.Step("up:lshift", game);
                s.Step("up:rshift", game);
            }
            return;
        case 3:
            s.Wait(d.Spread(1, 200), game);
            s.Key(key, game);
            return;
        case 4:
            s.Wait(d.Spread(1000, 200000), game);
            s.Key(key, game);
            return;
        case 5:
            s.Step("shot:s" + std::to_string(shots++), game);
            s.Key(key, game);
            return;
        default:
            s.Key(std::string("shift+") + (d.Chance(50) ? "tab" : "a"), game);
            return;
    }
}

// Most runs start at nine; some a little before midnight, so that the clock goes round.
void StartTime(Dice& d, Plan& p, uint32_t percent_near_midnight)
{
    if (!d.Chance(percent_near_midnight)) return;
    char when[32];
    const unsigned minute = d.Chance(70) ? 59 : static_cast<unsigned>(50 + d.Below(10));
    std::snprintf(when, sizeof when, "--start-time=23:%02u:%02u", minute,
                  static_cast<unsigned>(d.Below(60)));
    p.args.push_back(when);
}

}  // namespace

Plan RandomPlan(uint64_t seed, double max_hours)
{
    Dice d(seed);
    Plan p;
    p.args.push_back("--headless");
    p.args.push_back(std::string("--display=") + d.Pick(Displays));
    // Some runs play long: many keys, and as many ticks as a run may have.
    const bool long_play = d.Chance(15);
    const auto most_ticks = static_cast<uint64_t>(max_hours * static_cast<double>(TicksPerHour));
    const uint64_t max_ticks = long_play ? most_ticks / 2 + d.Below(most_ticks / 2 + 1) + 200
                                         : d.Spread(200, most_ticks + 201);
    p.args.push_back("--max-ticks=" + std::to_string(max_ticks));
    p.args.push_back("--shots=cap");
    p.args.push_back("--trace=cap/trace.txt");
    if (max_ticks < TicksPerHour / 6 && d.Chance(15)) p.args.push_back("--wav=cap/sound.wav");
    StartTime(d, p, 20);
    const std::string param = d.Pick(Params);
    if (!param.empty()) p.args.push_back(param);

    Script& s = p.script;
    int shots = 0;
    // The title screen takes any key but Q to the program menu.
    s.Key(d.Chance(90) ? "space" : "enter", 0);
    const uint64_t segments = 1 + d.Below(8);
    for (uint64_t seg = 0; seg < segments; ++seg) {
        const int game = static_cast<int>(1 + d.Below(GameCount));
        s.Key(std::to_string(game), game, "game");
        if (d.Chance(5)) s.Key("esc", game);  // the opening menu ignores it
        s.Key("space", game);
        WalkSettings(d, game, s);
        const uint64_t keys = long_play ? d.Spread(400, 5000) : d.Spread(1, 400);
        for (uint64_t i = 0; i < keys; ++i) {
            const std::string key = GameKey(d, game);
            if (d.Chance(12))
                Extra(d, s, game, key, shots);
            else
                s.Key(key, game);
        }
        BackToProgramMenu(s, game);
    }
    // The program menu's Q goes to the title, whose Q ends the program; or the script ends
    // there, or a long wait runs into --max-ticks.
    const uint64_t end = d.Below(10);
    if (end < 4) {
        s.Key("q", 0);
        s.Key("q", 0);
    } else if (end < 7) {
        s.Wait(max_ticks, 0);
        s.Key("esc", 0);
    }
    return p;
}

}  // namespace soak
