// SPDX-License-Identifier: GPL-3.0-or-later
// The soak's players: each wins (or on purpose loses) rounds of its game by replaying the run so
// far with every candidate move and keeping the one whose sounds say it did what was wanted.
// Runs are repeatable, so the move found by a replay does the same in the run itself.
// RUMBLEDUM gives no sound for a good reversal: its player reads the train off a shot.
#include <png.h>

#include <algorithm>
#include <map>
#include <numeric>
#include <set>

#include "soak/soak.h"

namespace soak {
namespace {

constexpr uint16_t BuzzHz = 175;       // the wrong buzz: 175 Hz, then 131 Hz
constexpr uint16_t BuzzSecondHz = 131;
constexpr uint16_t MoveToneHz = 1047;  // RUMBLEDUM's vehicle moves

// The tone only a right move plays, by game (0: any tone without the buzz).
constexpr std::array<uint16_t, GameCount + 1> RightHz = {0, 784, 1047, 1047, 1047, 0, 0};
// Right moves that win a round, and wrong ones that lose it (0: the game has no such loss).
constexpr std::array<int, GameCount + 1> MovesToWin = {0, 5, 5, 5, 9, 1, 0};
constexpr std::array<int, GameCount + 1> MovesToLose = {0, 0, 3, 1, 4, 4, 0};

enum class Verdict : uint8_t { Right, Wrong, Neither };

Verdict Judge(const std::vector<uint16_t>& tones, int game)
{
    bool buzz = false;
    bool right_tone = false;
    bool any_tone = false;
    for (size_t i = 0; i < tones.size(); ++i) {
        if (tones[i] == BuzzHz && i + 1 < tones.size() && tones[i + 1] == BuzzSecondHz)
            buzz = true;
        if (tones[i] != 0) any_tone = true;
        if (tones[i] == RightHz[static_cast<size_t>(game)]) right_tone = true;
    }
    if (buzz) return Verdict::Wrong;
    if (RightHz[static_cast<size_t>(game)] == 0 ? any_tone : right_tone) return Verdict::Right;
    return Verdict::Neither;
}

// The moves a player tries, in order: the keys that bring the gun (dart, jug, submarine) to
// each place it can reach, then the keys that fire there.
std::vector<std::vector<std::string>> Candidates(int game, bool lose)
{
    std::vector<std::vector<std::string>> out;
    auto steps = [&](const char* step, int most, const std::vector<std::string>& fire, int from) {
        for (int k = from; k <= most; ++k)
            for (const std::string& f : fire) {
                std::vector<std::string> keys(static_cast<size_t>(k), step);
                keys.push_back(f);
                out.push_back(keys);
            }
    };
    switch (game) {
        case 1:
        case 2:
            steps("space", 4, {"enter"}, 0);
            break;
        case 3:
            steps("right", 4, {"enter"}, 0);
            steps("left", 4, {"enter"}, 1);
            break;
        case 4:
            steps("right", 9, {",", "."}, 0);
            break;
        default:
            // A torpedo lost on purpose goes to a ship not tried yet: always a step on.
            steps("right", 9, {"enter"}, lose ? 1 : 0);
            break;
    }
    return out;
}

// The player's run as it grows, and its replays.
struct Player {
    const Settings& settings;
    Plan& plan;
    int game;
    uint64_t& replays;
    std::string& fault;
    Outcome& faulty;

    fs::path ReplayDir() const { return settings.work / "replay"; }

    // Runs the plan's options with `script`; false (and the fault kept) when the run faults.
    bool Replay(const Script& script, Outcome& o)
    {
        ++replays;
        o = RunGtn(settings, plan.args, script, ReplayDir());
        const std::string f = Fault(o, ReplayDir());
        if (f.empty()) return true;
        fault = "a replay of the player's run: " + f;
        faulty = o;
        plan.script = script;
        return false;
    }

    // Finds and keeps a move that is right (or wrong, when `wrong`); false when none is.
    bool Move(bool wrong)
    {
        // In FIZZLETOP a shot beside the star on show buzzes as a wrong answer does but costs
        // no chance: a wrong answer is the right move's column with the other side.
        const bool flip = wrong && game == 4;
        for (std::vector<std::string> keys : Candidates(game, wrong && !flip)) {
            Script trial = plan.script;
            for (const std::string& key : keys) trial.Key(key, game);
            Outcome o;
            if (!Replay(trial, o)) return false;
            if (o.trace.key_us.size() < trial.KeyLines()) continue;
            // What the move did: the sounds from its first key on (the run so far has sounded
            // all it had to before the program looked for that key).
            const Verdict v = Judge(SoundsAfter(o.trace, plan.script.KeyLines() + 1), game);
            if (v != (wrong && !flip ? Verdict::Wrong : Verdict::Right)) continue;
            if (flip) keys.back().assign(1, keys.back() == "," ? '.' : ',');
            for (const std::string& key : keys) plan.script.Key(key, game);
            return true;
        }
        return false;
    }

    bool Round(bool lose)
    {
        if (game == 6) return RumbledumRound();
        // FIZZLETOP's round starts at a key of its own.
        if (game == 4) plan.script.Key("space", game);
        const int moves = lose ? MovesToLose[static_cast<size_t>(game)]
                               : MovesToWin[static_cast<size_t>(game)];
        for (int i = 0; i < moves; ++i)
            if (!Move(lose)) return false;
        return true;
    }

    // Reads the train off a shot, puts it in order with reversals of its front (each time
    // the largest value not yet in place goes to the front, then to its place), and sees
    // the train leave.
    bool RumbledumRound()
    {
        Script trial = plan.script;
        trial.Step("shot:train", game);
        Outcome o;
        if (!Replay(trial, o)) return false;
        std::vector<int> ranks = TrainRanks(ReplayDir() / "cap" / "train.png");
        if (ranks.size() != 10) return false;
        const uint32_t before = plan.script.KeyLines();
        auto flip = [&](size_t n) {
            std::reverse(ranks.begin(), ranks.begin() + static_cast<std::ptrdiff_t>(n));
            std::string key = "f";
            key += std::to_string(n);
            plan.script.Key(key, game);
        };
        for (size_t size = ranks.size(); size > 1; --size) {
            const auto largest = static_cast<size_t>(
                std::max_element(ranks.begin(), ranks.begin() + static_cast<std::ptrdiff_t>(size)) -
                ranks.begin());
            if (largest == size - 1) continue;
            if (largest != 0) flip(largest + 1);
            flip(size);
        }
        // A train in order from the start leaves at the first key.
        if (plan.script.KeyLines() == before) plan.script.Key("space", game);
        if (!Replay(plan.script, o)) return false;
        // The departure tune: tones other than the vehicles' moves after the last key.
        for (uint16_t hz : SoundsAfter(o.trace, plan.script.KeyLines()))
            if (hz != 0 && hz != MoveToneHz) return true;
        return false;
    }

    // The order of the ten vehicles' values on a CGA-class screen, from the pips of their
    // dominoes: in every vehicle's box the colour of the pips covers more the more pips it
    // has, and it is the one colour whose share differs in all ten boxes.
    static std::vector<int> TrainRanks(const fs::path& png)
    {
        png_image image{};
        image.version = PNG_IMAGE_VERSION;
        if (png_image_begin_read_from_file(&image, png.c_str()) == 0) return {};
        image.format = PNG_FORMAT_RGB;
        std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(image));
        if (png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr) == 0 ||
            image.width != 320 || image.height != 200)
            return {};
        // The layout of a 320 x 200 screen: slots 32 pixels apart, boxes 29 pixels square
        // with their centres on row 133 of the screen; the rails' rows at the bottom are left out.
        constexpr int SlotUnit = 16;
        constexpr int CarHalf = 14;
        constexpr int TrackY = 133;
        std::vector<std::map<uint32_t, int>> counts(10);
        for (int k = 0; k < 10; ++k) {
            const int cx = (2 * k + 1) * SlotUnit;
            for (int y = TrackY - CarHalf; y <= TrackY + CarHalf - 4; ++y)
                for (int x = cx - CarHalf; x <= cx + CarHalf; ++x) {
                    const uint8_t* p = &pixels[(static_cast<size_t>(y) * 320 + static_cast<size_t>(x)) * 3];
                    ++counts[static_cast<size_t>(k)][uint32_t{p[0]} << 16 | uint32_t{p[1]} << 8 | p[2]];
                }
        }
        std::set<uint32_t> colours;
        for (const auto& box : counts)
            for (const auto& [colour, n] : box) colours.insert(colour);
        for (const uint32_t colour : colours) {
            std::vector<int> per_box;
            for (auto& box : counts) per_box.push_back(box[colour]);
            std::vector<int> sorted = per_box;
            std::sort(sorted.begin(), sorted.end());
            if (std::adjacent_find(sorted.begin(), sorted.end()) != sorted.end()) continue;
            // The engine carries 0 and so no pips.
            if (sorted.front() != 0) continue;
            std::vector<int> ranks(10);
            for (size_t k = 0; k < 10; ++k)
                ranks[k] = static_cast<int>(
                    std::lower_bound(sorted.begin(), sorted.end(), per_box[k]) - sorted.begin());
            return ranks;
        }
        return {};
    }
};

// The displays the program plays on (it refuses MDA), CGA-class ones first.
constexpr std::array<const char*, 6> Displays = {"vga", "ega", "ega64", "mcga", "cga", "hercules"};
constexpr std::array<const char*, 3> Params = {"", "/0", "/1"};

}  // namespace

Plan PlayerPlan(uint64_t seed, const Settings& s, uint64_t& replays, std::string& fault,
                Outcome& faulty)
{
    Dice d(seed);
    Plan p;
    p.player = true;
    const int game = static_cast<int>(1 + d.Below(GameCount));
    // RUMBLEDUM's player reads the train off a CGA-class screen.
    p.args.push_back("--headless");
    p.args.push_back(std::string("--display=") + Displays[d.Below(game == 6 ? 5 : 6)]);
    p.args.push_back("--max-ticks=" + std::to_string(4 * TicksPerHour));
    p.args.push_back("--shots=cap");
    p.args.push_back("--trace=cap/trace.txt");
    if (d.Chance(10)) p.args.push_back("--start-time=23:59:" + std::to_string(10 + d.Below(50)));
    // A scoring game with a score of five rounds ends with the score record, and full marks
    // when every round is won.
    const bool scoring = (game >= 3 && game <= 5) && d.Chance(35);
    const std::string param = scoring ? (d.Chance(50) ? "/0V" : "/1v") : d.Pick(Params);
    if (!param.empty()) p.args.push_back(param);

    Script& script = p.script;
    script.Key("space", 0);
    script.Key(std::to_string(game), game, "game");
    script.Key("space", game);
    WalkSettings(d, game, script, game == 6 ? '1' : 0, d.Chance(50));

    Player player{s, p, game, replays, fault, faulty};
    Rounds& rounds = p.rounds[static_cast<size_t>(game)];
    const uint64_t to_play = scoring ? 5 : 1 + d.Below(3);
    bool all_won = true;
    for (uint64_t r = 0; r < to_play; ++r) {
        const bool lose = MovesToLose[static_cast<size_t>(game)] != 0 && !scoring && d.Chance(25);
        const bool done = player.Round(lose);
        if (!fault.empty()) return p;
        if (!done) {
            all_won = false;
            break;
        }
        ++rounds.played;
        ++(lose ? rounds.lost : rounds.won);
        all_won = all_won && !lose;
        // The end of a won round waits for a key, and so do FIZZLETOP's and DEEPWALLOW's lost
        // ones; the others start the next round at once.
        if (!lose || game == 4 || game == 5) script.Key("space", game);
        if (scoring && r + 1 == to_play) {
            ++rounds.records;
            if (all_won) ++rounds.full_marks;
        }
    }
    BackToProgramMenu(script, game);
    script.Key("q", 0);
    script.Key("q", 0);
    return p;
}

}  // namespace soak
