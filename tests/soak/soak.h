// SPDX-License-Identifier: GPL-3.0-or-later
// The soak's parts: key scripts that know what each token reaches, the plans of a run, the
// runs of gtn and what their traces say, and the players that win rounds.
#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace soak {

namespace fs = std::filesystem;

constexpr int GameCount = 6;
constexpr std::array<const char*, GameCount + 1> GameNames = {
    "(menus)", "BLIMPOLA", "TANGLEWICK", "GRUMBLINS", "FIZZLETOP", "DEEPWALLOW", "RUMBLEDUM"};
constexpr uint64_t TicksPerHour = 65543;     // 1193182 / 65536 ticks a second, rounded
constexpr uint64_t MicrosPerTick = 54925;    // 65536 / 1193182 s, rounded down
constexpr uint64_t MicrosPerHour = 3600000000ull;

class Dice {
   public:
    explicit Dice(uint64_t seed) : engine_(seed) {}
    uint64_t Below(uint64_t n) { return n == 0 ? 0 : engine_() % n; }
    bool Chance(uint32_t percent) { return Below(100) < percent; }
    template <typename T, size_t N>
    const T& Pick(const std::array<T, N>& items)
    {
        return items[Below(N)];
    }
    char PickChar(const std::string& items) { return items[Below(items.size())]; }
    // Log-uniform in lo..hi, so that short and long are both common.
    uint64_t Spread(uint64_t lo, uint64_t hi)
    {
        const double a = std::log(static_cast<double>(lo));
        const double b = std::log(static_cast<double>(hi));
        const double x = a + (b - a) * static_cast<double>(Below(1000001)) / 1000000.0;
        return static_cast<uint64_t>(std::exp(x));
    }

   private:
    std::mt19937_64 engine_;
};

// One token of a key script, with what the soak needs to read the trace against it.
struct Token {
    std::string text;
    int game = 0;             // the game visit it is typed in; 0 outside every visit
    uint32_t key_lines = 0;   // the trace lines it types (key or dropped)
    uint64_t wait_ticks = 0;  // wait:N
    uint32_t after_ms = 0;    // after:MS:KEY
    std::string reach;        // what typing it reaches ("game", "type 2", "range C", ...)
};

class Script {
   public:
    // A key token: one trace line, or `count` for a burst.
    void Key(const std::string& text, int game, const std::string& reach = "", uint32_t count = 1,
             uint32_t after_ms = 0);
    void Wait(uint64_t ticks, int game);
    // A token that types nothing (a Shift, a shot).
    void Step(const std::string& text, int game);
    void Add(const Script& more);
    std::string Text() const;
    uint32_t KeyLines() const;
    const std::vector<Token>& Tokens() const { return tokens_; }

   private:
    std::vector<Token> tokens_;
};

// A player's tally of one game's rounds.
struct Rounds {
    uint64_t played = 0;
    uint64_t won = 0;
    uint64_t lost = 0;
    uint64_t records = 0;  // score records shown (and full marks among them)
    uint64_t full_marks = 0;
};

// One run's machine options and script.
struct Plan {
    std::vector<std::string> args;
    Script script;
    bool player = false;
    std::array<Rounds, GameCount + 1> rounds{};  // the player's, by game
};

// The menus of game `game` from its first settings menu to play, each menu chosen evenly
// among the keys it accepts; `play_type` 0 leaves the type to the dice. Now and then a key the
// menu ignores, or Esc from a later menu back to the first.
void WalkSettings(Dice& d, int game, Script& s, char play_type = 0, bool noise = true);

// From anywhere in a game visit back to the program menu.
void BackToProgramMenu(Script& s, int game);

// A run of random play: menus walked by what they accept, games' keys, floods, Shift, waits.
Plan RandomPlan(uint64_t seed, double max_hours);

// What a trace says about its run.
struct TraceFacts {
    bool read = false;
    std::vector<uint64_t> key_us;  // each key or dropped line's time
    uint64_t end_us = 0;
    bool midnight = false;  // the tick of the day went round
    // The sound lines, each after how many key lines it came: (keys before, hz; 0 silent).
    std::vector<std::pair<uint32_t, uint16_t>> sounds;
};
TraceFacts ReadTrace(const fs::path& path);

// The tones the run played after its first `key_lines` keys were typed (0: silence).
std::vector<uint16_t> SoundsAfter(const TraceFacts& t, uint32_t key_lines);

struct Outcome {
    int code = -1;
    int signal = 0;
    bool timed_out = false;
    std::string err;
    TraceFacts trace;
};

// The soak's settings and its runner of gtn.
struct Settings {
    std::string gtn;
    uint64_t seed = 1;
    uint64_t runs = 0;       // 0: until `hours` of real time have passed
    double hours = 0;        // real time to soak for
    double max_hours = 8.0;  // the longest virtual run
    fs::path work = fs::temp_directory_path() / "gtn_soak";
    uint32_t timeout_s = 900;  // real time one run may take
    bool verbose = false;      // a line for every run
    bool expect_every_game = false;
};

// Runs gtn with `args` and `script` in a fresh folder `dir` (captures in dir/cap).
Outcome RunGtn(const Settings& s, const std::vector<std::string>& args, const Script& script,
               const fs::path& dir);

// What is wrong with a run, or nothing.
std::string Fault(const Outcome& o, const fs::path& dir);

// A player run: menus to a game, then rounds won (and some lost on purpose) by replaying the
// run so far with each candidate move and keeping the one whose sound says it was right.
// `replays` counts the runs it made; a replay that faults ends the plan with `fault` set.
Plan PlayerPlan(uint64_t seed, const Settings& s, uint64_t& replays, std::string& fault,
                Outcome& faulty);

}  // namespace soak
