// SPDX-License-Identifier: GPL-3.0-or-later
// The soak: gtn run headless over and over with key scripts, each run checked.
//
// gtn_soak --gtn=PATH [--seed=S] [--runs=N | --hours=H] [--max-hours=V] [--work=DIR]
//          [--timeout=SECONDS] [--verbose] [--expect-every-game]
//
// Run i plays the script made from seed S+i on a display and parameter of its own, in a
// folder of its own with its captures in cap/. Most runs are random play that walks the menus
// by what each screen accepts; some start a little before midnight, some play long; every
// fourth or so is a player that wins rounds by replaying its run with each candidate move.
// After each run: the exit code is 0, 3 or 4, no image block was left alive, nothing reported
// a sanitizer fault, nothing was written beside cap/, and the script never stopped being typed
// for a virtual hour that its waits do not explain. Every fault is printed with the seed and
// the command that repeat it; at the end, per game, the visits, the virtual hours and the
// player's rounds played, won and lost.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <set>
#include <sstream>

#include "soak/soak.h"

namespace soak {

// Parses the trace in one pass, in file order. A file that can't be opened leaves `read` false,
// which ReadRun takes to mean there is nothing to compare, while an empty file still counts as
// read.
TraceFacts ReadTrace(const fs::path& path)
{
    TraceFacts t;
    std::ifstream in(path);
    if (!in) return t;
    t.read = true;
    std::string line;
    uint64_t last_tick = 0;
    bool first = true;
    while (std::getline(in, line)) {
        // "MICROS TICK WHAT...".
        std::istringstream words(line);
        uint64_t micros = 0;
        uint64_t tick = 0;
        std::string what;
        // A line without all three fields is skipped whole. The stream stays just past WHAT, so a
        // sound line can take its frequency from it next.
        if (!(words >> micros >> tick >> what)) continue;
        // Ticks count up through the day, so a smaller one than on the line before means the count
        // started again, as when 1500000 is followed by 12.
        if (!first && tick < last_tick) t.midnight = true;
        first = false;
        last_tick = tick;
        // Each parsed line overwrites this, whatever its kind, so it ends as the time of the last
        // one and serves as the length of the run.
        t.end_us = micros;
        // Dropped keys count too: ReadRun steps through key_us by the sum of key_lines, and
        // leaving them out would shift every later token onto the wrong time.
        if (what == "key" || what == "dropped") {
            t.key_us.push_back(micros);
        } else if (what == "sound" || what == "nosound") {
            unsigned hz = 0;
            if (what == "sound") words >> hz;
            // The number of keys seen so far places the sound in the script: after three keys,
            // "sound 440" is stored as (3, 440) and "nosound" as (3, 0).
            t.sounds.push_back({static_cast<uint32_t>(t.key_us.size()), static_cast<uint16_t>(hz)});
        }
    }
    return t;
}

// Keeps trace order. A sound stored as (3, 440) is returned for `key_lines` 3, since three keys
// came before it, but not for 4.
std::vector<uint16_t> SoundsAfter(const TraceFacts& t, uint32_t key_lines)
{
    std::vector<uint16_t> out;
    for (const auto& [keys_before, hz] : t.sounds)
        if (keys_before >= key_lines) out.push_back(hz);
    return out;
}

Outcome RunGtn(const Settings& s, const std::vector<std::string>& args, const Script& script,
               const fs::path& dir)
{
    Outcome o;
    // Whatever an earlier run left in `dir` is deleted, so Fault sees only what this run wrote.
    fs::remove_all(dir);
    fs::create_directories(dir);
    // The key file and the standard error file lie beside `dir`, as run.keys and run.err for a
    // folder named run. Inside it, Fault would report them as stray output.
    const fs::path keys = dir.parent_path() / (dir.filename().string() + ".keys");
    // The temporary stream closes at the end of this statement, so the script is fully written
    // before the child reads it.
    std::ofstream(keys) << script.Text() << '\n';
    const fs::path err_path = dir.parent_path() / (dir.filename().string() + ".err");
    std::vector<std::string> argv_s = {s.gtn};
    argv_s.insert(argv_s.end(), args.begin(), args.end());
    argv_s.push_back("--keys=@" + keys.string());
    // These pointers reach into the strings of `argv_s`, which must not change or go away before
    // execv; the null at the end is what execv needs to find the end of the list.
    std::vector<char*> argv;
    for (std::string& a : argv_s) argv.push_back(a.data());
    argv.push_back(nullptr);
    // What is buffered goes out before the fork, or the child would write it again.
    std::cout.flush();
    std::fflush(stdout);
    const pid_t child = fork();
    if (child == 0) {
        // Opened before chdir, so that a relative path would still mean the parent's folder. The
        // chdir then makes relative options such as --shots=cap land in `dir`.
        const int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int null = open("/dev/null", O_WRONLY);
        if (chdir(dir.c_str()) != 0 || err < 0 || null < 0 || dup2(err, 2) < 0 || dup2(null, 1) < 0)
            _exit(121);
        // execv returns only when it fails. The child then leaves by _exit, which runs none of the
        // exit handlers and flushes none of the buffers copied from the parent. Fault reports 121
        // (setup failed) and 122 (no exec) as bad exit codes.
        execv(argv[0], argv.data());
        _exit(122);
    }
    const auto start = std::chrono::steady_clock::now();
    int status = 0;
    // WNOHANG gives 0 while the child still runs, so this polls about once a millisecond and can
    // watch the time limit meanwhile.
    while (waitpid(child, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() - start > std::chrono::seconds(s.timeout_s)) {
            kill(child, SIGKILL);
            // Waits for the killed child to be gone, so that no zombie stays behind and its files
            // are no longer being written when they are read below.
            waitpid(child, &status, 0);
            o.timed_out = true;
            break;
        }
        usleep(1000);
    }
    // Only one of the two applies, and the other keeps its default: a child ended by a signal
    // leaves `code` at -1, one that exits leaves `signal` at 0.
    if (WIFEXITED(status)) o.code = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) o.signal = WTERMSIG(status);
    std::ifstream err(err_path);
    o.err.assign(std::istreambuf_iterator<char>(err), std::istreambuf_iterator<char>());
    o.trace = ReadTrace(dir / "cap" / "trace.txt");
    return o;
}

// Returns the first fault found, or an empty string. The order matters: a run that timed out was
// ended by SIGKILL, so testing the signal first would hide the real reason.
std::string Fault(const Outcome& o, const fs::path& dir)
{
    if (o.timed_out) return "no end in real time";
    if (o.signal != 0) return "killed by signal " + std::to_string(o.signal);
    if (o.code != 0 && o.code != 3 && o.code != 4)
        return "exit code " + std::to_string(o.code) + "; standard error says: " + o.err;
    // Searched even when the exit code is an accepted one, since a report on standard error need
    // not change the code.
    for (const char* sign : {"image block", "Sanitizer", "runtime error", "LeakSanitizer"})
        if (o.err.find(sign) != std::string::npos) return "standard error says: " + o.err;
    // Looks at the top level only, so anything may lie inside cap/. The folder must still exist,
    // which is why main removes it only after this check.
    for (const auto& entry : fs::directory_iterator(dir))
        if (entry.path().filename() != "cap")
            return "wrote " + entry.path().filename().string() + " beside the capture folder";
    return "";
}

namespace {

// What the soak tallies over all runs, by game.
struct Tally {
    // In these arrays index 0 stands for time outside every visit, and 1 to GameCount are the
    // games, matching Token::game and GameNames.
    std::array<uint64_t, GameCount + 1> visits{};
    std::array<double, GameCount + 1> hours{};
    std::array<Rounds, GameCount + 1> rounds{};
    // Counts by the token's `reach` text, such as "range C", for each game.
    std::array<std::map<std::string, uint64_t>, GameCount + 1> reached;
    uint64_t midnight_runs = 0;
};

// Reads the trace against the script: what was reached, where the time went, and whether the
// script ever stopped being typed for a virtual hour more than its waits and timed keys ask.
std::string ReadRun(const Plan& plan, const Outcome& o, Tally& tally)
{
    const TraceFacts& t = o.trace;
    if (!t.read) return "";
    if (t.midnight) ++tally.midnight_runs;
    const std::vector<Token>& tokens = plan.script.Tokens();
    // The index in key_us of the current token's first key line.
    size_t line = 0;
    uint64_t last_us = 0;
    uint64_t held_us = 0;  // what the waits since the last key ask for
    std::string stall;
    for (size_t i = 0; i < tokens.size(); ++i) {
        const Token& token = tokens[i];
        // Tokens that type nothing only add their wait here, and the next key token is judged
        // against the sum. For example, wait:100 asks for 100 * 54925 = 5492500 microseconds.
        held_us += token.wait_ticks * MicrosPerTick;
        if (token.key_lines == 0) continue;
        // False once the trace has no key line left for this token. The end of the run then stands
        // in for its time, so the last stretch is still measured.
        const bool typed = line < t.key_us.size();
        const uint64_t at_us = typed ? t.key_us[line] : t.end_us;
        // The times are unsigned, so a plain subtraction would wrap to a huge gap if the later one
        // were smaller.
        const uint64_t gap_us = at_us > last_us ? at_us - last_us : 0;
        // The gap is charged to the game of the token that ends it, so a wait counts towards the
        // visit of the key typed after it.
        tally.hours[static_cast<size_t>(token.game)] +=
            static_cast<double>(gap_us) / static_cast<double>(MicrosPerHour);
        // A script used up (exit 3) or a run ended by the program stopped nothing.
        const bool ended_by_ticks = !typed && o.code == 4;
        // Only the first stall is kept. After wait:1000 a plain key may come up to 54925000 +
        // 3600000000 microseconds after the last one; after:3000:KEY would allow 3000000 more.
        if ((typed || ended_by_ticks) && stall.empty() &&
            gap_us > held_us + uint64_t{token.after_ms} * 1000 + MicrosPerHour) {
            char hours[32];
            std::snprintf(hours, sizeof hours, "%.2f",
                          static_cast<double>(gap_us) / static_cast<double>(MicrosPerHour));
            stall = "the script stopped being typed for " + std::string(hours) +
                    " virtual hours before token " + std::to_string(i + 1) + " '" + token.text +
                    "'";
        }
        // Leaves only after the gap has been tallied, but before the visit and the settings are,
        // because a key that was never typed reached nothing.
        if (!typed) break;
        if (token.reach == "game") ++tally.visits[static_cast<size_t>(token.game)];
        if (!token.reach.empty() && token.reach != "game")
            ++tally.reached[static_cast<size_t>(token.game)][token.reach];
        line += token.key_lines;
        // A burst can be cut short by the end of the run. With `line` at 50 and only 37 times
        // recorded, this takes the last, index 36, and the next key token is then found untyped.
        last_us = t.key_us[std::min(line, t.key_us.size()) - 1];
        held_us = 0;
    }
    return stall;
}

// Makes one shell word of the text. Inside single quotes only the quote itself is special, so each
// one closes the word, adds an escaped quote and opens it again: it's becomes 'it'\''s'.
std::string Quoted(const std::string& text)
{
    std::string out = "'";
    for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

bool ParseArgs(int argc, char** argv, Settings& s)
{
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const auto eq = a.find('=');
        const std::string name = a.substr(0, eq);
        const std::string value = eq == std::string::npos ? "" : a.substr(eq + 1);
        // Made absolute because the child changes folder before execv, where a relative path would
        // no longer lead to the program.
        if (name == "--gtn")
            s.gtn = fs::absolute(value).string();
        else if (name == "--seed")
            s.seed = std::strtoull(value.c_str(), nullptr, 10);
        else if (name == "--runs")
            s.runs = std::strtoull(value.c_str(), nullptr, 10);
        else if (name == "--hours")
            s.hours = std::strtod(value.c_str(), nullptr);
        else if (name == "--max-hours")
            s.max_hours = std::strtod(value.c_str(), nullptr);
        else if (name == "--verbose")
            s.verbose = true;
        else if (name == "--expect-every-game")
            s.expect_every_game = true;
        else if (name == "--work")
            s.work = fs::absolute(value);
        else if (name == "--timeout")
            s.timeout_s = static_cast<uint32_t>(std::strtoul(value.c_str(), nullptr, 10));
        else
            return false;
    }
    // A value that is no number reads as 0, so a mistyped --runs without --hours is refused here.
    // With both given, main goes by the runs.
    return !s.gtn.empty() && (s.runs > 0 || s.hours > 0) && s.max_hours > 0;
}

// Every fourth run or so is a player's.
bool PlayerSeed(uint64_t seed)
{
    // The changed seed gives this choice a dice sequence of its own. With the plain seed its first
    // draw would be the one RandomPlan picks the display from, tying the two together. The answer
    // depends on the seed alone, so a repeated seed gives the same kind of run.
    return Dice(seed ^ 0x9e3779b97f4a7c15ull).Chance(25);
}

void PrintTally(const Tally& t)
{
    std::printf("soak: %-11s %7s %10s %7s %5s %5s %8s %11s\n", "game", "visits", "virtual h",
                "rounds", "won", "lost", "records", "full marks");
    for (int g = 1; g <= GameCount; ++g) {
        const auto i = static_cast<size_t>(g);
        std::printf("soak: %-11s %7llu %10.1f %7llu %5llu %5llu %8llu %11llu\n", GameNames[i],
                    static_cast<unsigned long long>(t.visits[i]), t.hours[i],
                    static_cast<unsigned long long>(t.rounds[i].played),
                    static_cast<unsigned long long>(t.rounds[i].won),
                    static_cast<unsigned long long>(t.rounds[i].lost),
                    static_cast<unsigned long long>(t.rounds[i].records),
                    static_cast<unsigned long long>(t.rounds[i].full_marks));
    }
    // Time outside the visits has hours but no rounds, so its row stops there.
    std::printf("soak: %-11s %7s %10.1f\n", GameNames[0], "", t.hours[0]);
    for (int g = 1; g <= GameCount; ++g) {
        std::string line;
        for (const auto& [what, n] : t.reached[static_cast<size_t>(g)])
            line += " " + what + ":" + std::to_string(n);
        std::printf("soak: %s settings reached:%s\n", GameNames[static_cast<size_t>(g)],
                    line.c_str());
    }
    std::printf("soak: runs that crossed midnight: %llu\n",
                static_cast<unsigned long long>(t.midnight_runs));
}

}  // namespace

}  // namespace soak

int main(int argc, char** argv)
{
    using namespace soak;
    Settings s;
    if (!ParseArgs(argc, argv, s)) {
        std::cerr << "usage: gtn_soak --gtn=PATH [--seed=S] (--runs=N | --hours=H) "
                     "[--max-hours=V] [--work=DIR] [--timeout=SECONDS] [--verbose] "
                     "[--expect-every-game]\n";
        return 2;
    }
    fs::create_directories(s.work);
    const auto start = std::chrono::steady_clock::now();
    auto real_s = [&] {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    uint64_t runs = 0;
    uint64_t player_runs = 0;
    uint64_t replays = 0;
    uint64_t faults = 0;
    double virtual_hours = 0;
    double last_report_s = 0;
    Tally tally;
    const fs::path dir = s.work / "run";
    for (uint64_t seed = s.seed;; ++seed) {
        // A run count, if given, decides alone. Otherwise the real time is checked between runs
        // only, so the last run may go past the limit.
        if (s.runs > 0 ? runs == s.runs : real_s() >= s.hours * 3600) break;
        std::string fault;
        Outcome o;
        Plan plan;
        // A player's plan may fault during its own replays. It then fills `fault` and `o` itself,
        // and the final run below is skipped so that the faulty outcome is the one reported.
        if (PlayerSeed(seed)) {
            ++player_runs;
            plan = PlayerPlan(seed, s, replays, fault, o);
        } else {
            plan = RandomPlan(seed, s.max_hours);
        }
        if (fault.empty()) {
            o = RunGtn(s, plan.args, plan.script, dir);
            fault = Fault(o, dir);
        }
        ++runs;
        virtual_hours += static_cast<double>(o.trace.end_us) / static_cast<double>(MicrosPerHour);
        // Read even after a fault, so the tallies include what the run reached; a stall is
        // reported only when nothing else was wrong.
        const std::string stall = ReadRun(plan, o, tally);
        if (fault.empty()) fault = stall;
        // A random plan leaves its rounds at zero, so this changes nothing for it.
        for (size_t g = 0; g < plan.rounds.size(); ++g) {
            tally.rounds[g].played += plan.rounds[g].played;
            tally.rounds[g].won += plan.rounds[g].won;
            tally.rounds[g].lost += plan.rounds[g].lost;
            tally.rounds[g].records += plan.rounds[g].records;
            tally.rounds[g].full_marks += plan.rounds[g].full_marks;
        }
        if (s.verbose) {
            std::string player;
            for (size_t g = 1; g < plan.rounds.size(); ++g)
                if (plan.player && plan.script.Tokens().size() > 1 &&
                    plan.script.Tokens()[1].game == static_cast<int>(g))
                    player = std::string(" (player of ") + GameNames[g] + ": " +
                             std::to_string(plan.rounds[g].won) + " won, " +
                             std::to_string(plan.rounds[g].lost) + " lost)";
            std::printf("soak: seed %llu%s: exit %d, %.2f virtual hours\n",
                        static_cast<unsigned long long>(seed), player.c_str(), o.code,
                        static_cast<double>(o.trace.end_us) / static_cast<double>(MicrosPerHour));
        }
        if (!fault.empty()) {
            ++faults;
            // Kept in the work folder under the seed's name, because the run's folder is deleted
            // below and the next run writes over run.keys.
            const fs::path kept = s.work / ("fault_" + std::to_string(seed) + ".keys");
            std::ofstream(kept) << plan.script.Text() << '\n';
            std::string command = Quoted(s.gtn);
            for (const std::string& a : plan.args) command += ' ' + Quoted(a);
            // The repeat command passes --max-hours because RandomPlan draws its tick limit from
            // it, so another value would give another run for the same seed. The second command
            // enters the run's folder first, as the options name cap/ relatively.
            std::cout << "soak: FAULT seed " << seed << ": " << fault << "\n  repeat: " << argv[0]
                      << " --gtn=" << Quoted(s.gtn) << " --seed=" << seed
                      << " --runs=1 --max-hours=" << s.max_hours << "\n  or: (mkdir -p "
                      << Quoted(dir.string()) << " && cd " << Quoted(dir.string()) << " && "
                      << command << " --keys=@" << Quoted(kept.string()) << ")" << std::endl;
        }
        fs::remove_all(dir);
        // Checked after each run, so a long run delays the report. The flush gets it out at once
        // even when the output goes to a file or pipe.
        if (real_s() - last_report_s >= 60) {
            last_report_s = real_s();
            std::printf("soak: %llu runs, %.1f virtual hours, %.0f s real, %llu faults\n",
                        static_cast<unsigned long long>(runs), virtual_hours, real_s(),
                        static_cast<unsigned long long>(faults));
            std::fflush(stdout);
        }
    }
    PrintTally(tally);
    // The last seed is the first plus the runs less one: three runs from seed 5 are 5..7.
    std::printf(
        "soak: seeds %llu..%llu: %llu runs (%llu players, who made %llu replays), %.1f virtual "
        "hours, %.1f s real, %llu faults\n",
        static_cast<unsigned long long>(s.seed), static_cast<unsigned long long>(s.seed + runs - 1),
        static_cast<unsigned long long>(runs), static_cast<unsigned long long>(player_runs),
        static_cast<unsigned long long>(replays), virtual_hours, real_s(),
        static_cast<unsigned long long>(faults));
    int code = faults == 0 ? 0 : 1;
    // A visit counts once its game key appears in a trace, so this also fails a soak too short to
    // have chosen each game, even with no faults.
    if (s.expect_every_game)
        for (int g = 1; g <= GameCount; ++g)
            if (tally.visits[static_cast<size_t>(g)] == 0) {
                std::printf("soak: %s was never reached\n", GameNames[static_cast<size_t>(g)]);
                code = 1;
            }
    return code;
}
