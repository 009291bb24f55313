// The soak: gtn run headless over and over with random key streams, each run checked.
//
// gtn_soak --gtn=PATH [--seed=S] [--runs=N | --hours=H] [--max-hours=V] [--work=DIR]
//
// Run i plays the script made from seed S+i on a display and parameter of its own, in a
// folder of its own with its captures in cap/. After each run: the exit code is 0, 3 or
// 4, no image block was left alive, nothing reported a sanitizer fault, and nothing was
// written beside cap/. Every fault is printed with the seed and the command that repeat it.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr uint64_t TicksPerHour = 65543;  // 1193182 / 65536 ticks a second, rounded

struct Settings {
    std::string gtn;
    uint64_t seed = 1;
    uint64_t runs = 0;       // 0: until `hours` of real time have passed
    double hours = 0;        // real time to soak for
    double max_hours = 8.0;  // the longest virtual run
    fs::path work = fs::temp_directory_path() / "gtn_soak";
    uint32_t timeout_s = 900;  // real time one run may take
    bool verbose = false;      // a line for every run
};

// One run's machine options and script.
struct Plan {
    std::vector<std::string> args;
    std::string script;
};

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

constexpr std::array<const char*, 7> Displays = {"vga", "ega",      "ega64", "mcga",
                                                 "cga", "hercules", "mda"};
constexpr std::array<const char*, 5> Params = {"", "/0", "/1", "/0V", "/1X"};
constexpr std::array<const char*, 34> AnyKey = {
    "space", "enter", "esc", "bksp", "tab", "up",  "down", "left", "right", "home",  "end", "pgup",
    "pgdn",  "ins",   "del", "f1",   "f5",  "f10", "1",    "2",    "3",     "4",     "5",   "6",
    "9",     "0",     "q",   "y",    "n",   "a",   "<",    ">",    "alt+x", "ctrl+c"};
constexpr std::array<const char*, 10> MenuKey = {"1",     "2",     "3", "4", "5",
                                                 "space", "enter", "y", "n", "6"};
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
std::string Extra(Dice& d, const std::string& key, int& shots)
{
    switch (d.Below(7)) {
        case 0:
            return "burst:" + std::to_string(1 + d.Below(40)) + ":" + key;
        case 1:
            return "after:" + std::to_string(d.Spread(1, 3000)) + ":" + key;
        case 2:
            return std::string(d.Chance(50) ? "down:lshift " : "down:rshift ") + key +
                   (d.Chance(70) ? " up:lshift up:rshift" : "");
        case 3:
            return "wait:" + std::to_string(d.Spread(1, 200)) + " " + key;
        case 4:
            return "wait:" + std::to_string(d.Spread(1000, 200000)) + " " + key;
        case 5:
            return "shot:s" + std::to_string(shots++) + " " + key;
        default:
            return "shift+" + std::string(d.Chance(50) ? "tab" : "a");
    }
}

Plan MakePlan(uint64_t seed, double max_hours)
{
    Dice d(seed);
    Plan p;
    p.args.push_back("--headless");
    p.args.push_back(std::string("--display=") + d.Pick(Displays));
    const uint64_t max_ticks =
        d.Spread(200, static_cast<uint64_t>(max_hours * static_cast<double>(TicksPerHour)) + 201);
    p.args.push_back("--max-ticks=" + std::to_string(max_ticks));
    p.args.push_back("--shots=cap");
    p.args.push_back("--trace=cap/trace.txt");
    if (max_ticks < TicksPerHour / 6 && d.Chance(15)) p.args.push_back("--wav=cap/sound.wav");
    const std::string param = d.Pick(Params);
    if (!param.empty()) p.args.push_back(param);

    std::ostringstream s;
    int shots = 0;
    s << (d.Chance(90) ? "space" : d.Pick(AnyKey));
    const uint64_t segments = 1 + d.Below(8);
    for (uint64_t seg = 0; seg < segments; ++seg) {
        const int game = static_cast<int>(1 + d.Below(6));
        s << ' ' << game;
        for (uint64_t i = d.Below(5); i > 0; --i)
            s << ' ' << (d.Chance(10) ? d.Pick(AnyKey) : d.Pick(MenuKey));
        for (uint64_t i = d.Spread(1, 400); i > 0; --i) {
            const std::string key = GameKey(d, game);
            s << ' ' << (d.Chance(12) ? Extra(d, key, shots) : key);
        }
        for (uint64_t i = 1 + d.Below(4); i > 0; --i) s << (d.Chance(85) ? " esc" : " q");
    }
    // Often the run ends in a long wait wherever the script left it, at --max-ticks.
    if (d.Chance(50)) s << " wait:" << max_ticks << " esc";
    if (d.Chance(30)) s << " q q q";
    p.script = s.str();
    return p;
}

std::string Quoted(const std::string& text)
{
    std::string out = "'";
    for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

struct Outcome {
    int code = -1;
    int signal = 0;
    bool timed_out = false;
    std::string err;
    double virtual_hours = 0;
};

Outcome RunOnce(const Settings& s, const Plan& plan, const fs::path& dir, const fs::path& keys)
{
    Outcome o;
    fs::remove_all(dir);
    fs::create_directories(dir);
    const fs::path err_path = s.work / "stderr.txt";
    std::vector<std::string> argv_s = {s.gtn};
    argv_s.insert(argv_s.end(), plan.args.begin(), plan.args.end());
    argv_s.push_back("--keys=@" + keys.string());
    std::vector<char*> argv;
    for (std::string& a : argv_s) argv.push_back(a.data());
    argv.push_back(nullptr);
    // What is buffered goes out before the fork, or the child would write it again.
    std::cout.flush();
    std::fflush(stdout);
    const pid_t child = fork();
    if (child == 0) {
        const int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int null = open("/dev/null", O_WRONLY);
        if (chdir(dir.c_str()) != 0 || err < 0 || null < 0 || dup2(err, 2) < 0 || dup2(null, 1) < 0)
            _exit(121);
        execv(argv[0], argv.data());
        _exit(122);
    }
    const auto start = std::chrono::steady_clock::now();
    int status = 0;
    while (waitpid(child, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() - start > std::chrono::seconds(s.timeout_s)) {
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
            o.timed_out = true;
            break;
        }
        usleep(2000);
    }
    if (WIFEXITED(status)) o.code = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) o.signal = WTERMSIG(status);
    std::ifstream err(err_path);
    o.err.assign(std::istreambuf_iterator<char>(err), std::istreambuf_iterator<char>());
    // The trace's last line: "MICROS TICK exit CODE".
    std::ifstream trace(dir / "cap" / "trace.txt");
    std::string line;
    std::string last;
    while (std::getline(trace, line))
        if (!line.empty()) last = line;
    o.virtual_hours = static_cast<double>(std::strtoull(last.c_str(), nullptr, 10)) / 3.6e9;
    return o;
}

// What is wrong with a run, or nothing.
std::string Fault(const Outcome& o, const fs::path& dir)
{
    if (o.timed_out) return "no end in real time";
    if (o.signal != 0) return "killed by signal " + std::to_string(o.signal);
    if (o.code != 0 && o.code != 3 && o.code != 4)
        return "exit code " + std::to_string(o.code) + "; standard error says: " + o.err;
    for (const char* sign : {"image block", "Sanitizer", "runtime error", "LeakSanitizer"})
        if (o.err.find(sign) != std::string::npos) return "standard error says: " + o.err;
    for (const auto& entry : fs::directory_iterator(dir))
        if (entry.path().filename() != "cap")
            return "wrote " + entry.path().filename().string() + " beside the capture folder";
    return "";
}

bool ParseArgs(int argc, char** argv, Settings& s)
{
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const auto eq = a.find('=');
        const std::string name = a.substr(0, eq);
        const std::string value = eq == std::string::npos ? "" : a.substr(eq + 1);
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
        else if (name == "--work")
            s.work = fs::absolute(value);
        else if (name == "--timeout")
            s.timeout_s = static_cast<uint32_t>(std::strtoul(value.c_str(), nullptr, 10));
        else
            return false;
    }
    return !s.gtn.empty() && (s.runs > 0 || s.hours > 0) && s.max_hours > 0;
}

}  // namespace

int main(int argc, char** argv)
{
    Settings s;
    if (!ParseArgs(argc, argv, s)) {
        std::cerr << "usage: gtn_soak --gtn=PATH [--seed=S] (--runs=N | --hours=H) "
                     "[--max-hours=V] [--work=DIR] [--timeout=SECONDS] [--verbose]\n";
        return 2;
    }
    fs::create_directories(s.work);
    const auto start = std::chrono::steady_clock::now();
    auto real_s = [&] {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    uint64_t runs = 0;
    uint64_t faults = 0;
    double virtual_hours = 0;
    double last_report_s = 0;
    for (uint64_t seed = s.seed;; ++seed) {
        if (s.runs > 0 ? runs == s.runs : real_s() >= s.hours * 3600) break;
        const Plan plan = MakePlan(seed, s.max_hours);
        const fs::path keys = s.work / "keys.txt";
        std::ofstream(keys) << plan.script << '\n';
        const fs::path dir = s.work / "run";
        const Outcome o = RunOnce(s, plan, dir, keys);
        ++runs;
        virtual_hours += o.virtual_hours;
        const std::string fault = Fault(o, dir);
        if (s.verbose)
            std::printf("soak: seed %llu: exit %d, %.2f virtual hours\n",
                        static_cast<unsigned long long>(seed), o.code, o.virtual_hours);
        if (!fault.empty()) {
            ++faults;
            std::string kept_name = "fault_";
            kept_name += std::to_string(seed);
            kept_name += ".keys";
            const fs::path kept = s.work / kept_name;
            fs::copy_file(keys, kept, fs::copy_options::overwrite_existing);
            std::string command = Quoted(s.gtn);
            for (const std::string& a : plan.args) {
                command += ' ';
                command += Quoted(a);
            }
            std::cout << "soak: FAULT seed " << seed << ": " << fault << "\n  repeat: " << argv[0]
                      << " --gtn=" << Quoted(s.gtn) << " --seed=" << seed
                      << " --runs=1 --max-hours=" << s.max_hours << "\n  or: (cd "
                      << Quoted(dir.string()) << " && " << command << " --keys=@"
                      << Quoted(kept.string()) << ")" << std::endl;
        }
        fs::remove_all(dir);
        if (real_s() - last_report_s >= 60) {
            last_report_s = real_s();
            std::printf("soak: %llu runs, %.1f virtual hours, %.0f s real, %llu faults\n",
                        static_cast<unsigned long long>(runs), virtual_hours, real_s(),
                        static_cast<unsigned long long>(faults));
            std::fflush(stdout);
        }
    }
    std::printf("soak: seeds %llu..%llu: %llu runs, %.1f virtual hours, %.1f s real, %llu faults\n",
                static_cast<unsigned long long>(s.seed),
                static_cast<unsigned long long>(s.seed + runs - 1),
                static_cast<unsigned long long>(runs), virtual_hours, real_s(),
                static_cast<unsigned long long>(faults));
    return faults == 0 ? 0 : 1;
}
