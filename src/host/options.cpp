// SPDX-License-Identifier: GPL-3.0-or-later
// Parses the machine options; whatever does not begin with "--" belongs to the system.
#include "host/options.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <utility>
#include <string_view>

namespace host {
namespace {

// Turns command-line words into an Options value and writes the texts that describe those options.
// ParseOptions takes the words in order, a later one overriding an earlier, stops at the first bad
// one and compares the output files at the end. The help, the setting names and the settings
// report all come from the MachineOptions table, while parsing has its own chain of branches, so a
// new option needs an entry in both. SettingArgument gives a setting the same form as a
// command-line word, so that one parser can serve both.
struct DisplayName {
    std::string_view name;
    platform::Display display;
};

// Read both ways: ParseOptions finds the display by its name, DisplayOptionName the name by its
// display.
constexpr std::array<DisplayName, 7> DisplayNames = {{
    {"vga", platform::Display::Vga},
    {"ega", platform::Display::Ega},
    {"ega64", platform::Display::Ega64},
    {"mcga", platform::Display::Mcga},
    {"cga", platform::Display::Cga},
    {"hercules", platform::Display::Hercules},
    {"mda", platform::Display::Mda},
}};

// A whole decimal number in lo..hi, or nothing.
std::optional<uint64_t> Number(std::string_view text, uint64_t lo, uint64_t hi)
{
    // Twelve digits at most keep the value below 10^12, so the sum cannot overflow 64 bits and the
    // range is tested on the true number. Signs and spaces are refused; leading zeros are allowed,
    // which the two-digit parts of dates and times need.
    if (text.empty() || text.size() > 12) return std::nullopt;
    uint64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + static_cast<uint64_t>(c - '0');
    }
    if (value < lo || value > hi) return std::nullopt;
    return value;
}

// YYYY-MM-DD of a day that exists, from the year 1970 to 9999.
bool IsDate(std::string_view text)
{
    if (text.size() != 10 || text[4] != '-' || text[7] != '-') return false;
    const auto y = Number(text.substr(0, 4), 1970, 9999);
    const auto m = Number(text.substr(5, 2), 1, 12);
    const auto d = Number(text.substr(8, 2), 1, 31);
    // The month must be known to be 1..12 before it serves as an index below.
    if (!y || !m || !d) return false;
    constexpr std::array<uint64_t, 12> MonthDays = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (*y % 4 == 0 && *y % 100 != 0) || *y % 400 == 0;
    // The table gives February 29 days, and the 29th then needs a leap year: 2024-02-29 and
    // 2000-02-29 pass, 2023-02-29 and 2100-02-29 do not.
    return *d <= MonthDays[*m - 1] && (*m != 2 || *d <= 28 || leap);
}

// HH:MM:SS as microseconds since midnight.
std::optional<uint64_t> TimeOfDay(std::string_view text)
{
    if (text.size() != 8 || text[2] != ':' || text[5] != ':') return std::nullopt;
    const auto h = Number(text.substr(0, 2), 0, 23);
    const auto m = Number(text.substr(3, 2), 0, 59);
    const auto s = Number(text.substr(6, 2), 0, 59);
    if (!h || !m || !s) return std::nullopt;
    // 09:00:00 is 32400 seconds, or 32400000000 microseconds, which needs more than 32 bits. The
    // largest time is 23:59:59; 24:00:00 and a leap second are refused.
    return ((*h * 60 + *m) * 60 + *s) * 1000000;
}

}  // namespace

std::string_view DisplayOptionName(platform::Display display)
{
    for (const auto& d : DisplayNames)
        if (d.display == display) return d.name;
    // A display that is not in the table gets the default's name.
    return "vga";
}

std::string Printable(std::string_view text)
{
    std::string out;
    for (const char c : text) {
        // A plain char may be negative, which would break both the range test and the index into
        // Hex.
        const auto byte = static_cast<unsigned char>(c);
        if (c == '\n') {
            out += "\\n";
        } else if (c == '\t') {
            out += "\\t";
        } else if (byte < 0x20 || byte > 0x7E) {
            constexpr std::string_view Hex = "0123456789abcdef";
            out += "\\x";
            out += Hex[byte >> 4];
            out += Hex[byte & 0x0F];
        } else {
            out += c;
        }
    }
    return out;
}

std::string Shown(std::string_view text)
{
    if (text.size() <= ShownChars) return Printable(text);
    // The cut is made before escaping, so no escape is split; the result may be longer than
    // ShownChars.
    return Printable(text.substr(0, ShownChars)) + "...";
}

namespace {

// An output path as the file system reads it, for telling two names of one file apart:
// repeated slashes and "." steps do not count.
std::string PlainPath(std::string_view path)
{
    std::string out;
    size_t at = 0;
    while (at <= path.size()) {
        // The last step has no slash after it, so its end is the end of the path; at then moves
        // past the size and the loop stops.
        const size_t end = std::min(path.find('/', at), path.size());
        const std::string_view step = path.substr(at, end - at);
        // An empty first step means a leading slash, which must stay: /a and a are different
        // files. Later empty steps come from repeated slashes and are dropped, so ./a//b becomes
        // a/b. A ".." step is kept as written, and the disk is not asked about links.
        if (at == 0 && step.empty()) out.push_back('/');
        if (!step.empty() && step != ".") {
            if (!out.empty() && out.back() != '/') out += '/';
            out += step;
        }
        at = end + 1;
    }
    return out;
}

}  // namespace

std::optional<Options> ParseOptions(const std::vector<std::string>& args, std::string& error)
{
    Options o;
    for (const std::string& arg : args) {
        // Only two dashes mark a machine option; a word such as -x or /P goes on to the system, in
        // its order.
        if (arg.rfind("--", 0) != 0) {
            o.params.push_back(arg);
            continue;
        }
        // Only the first '=' divides, so --trace=a=b names the file a=b.
        const auto eq = arg.find('=');
        const std::string name = arg.substr(0, eq);
        const std::string value = eq == std::string::npos ? "" : arg.substr(eq + 1);
        // Keeps --report apart from --report=, as value is empty in both.
        const bool has_value = eq != std::string::npos;
        auto bad = [&](std::string_view what) {
            error = "gtn: " + std::string(what) + " '" + Shown(arg) + "' (try gtn --help)";
            return std::nullopt;
        };
        // A flag alone is on; =true and =false let a later layer turn off what an earlier
        // one (a settings file) turned on.
        auto flag = [&](bool& field) {
            // An empty value is refused too: --mute= is an error, not a plain --mute.
            if (has_value && value != "true" && value != "false") return false;
            field = !has_value || value == "true";
            return true;
        };
        bool ok = true;
        if (name == "--display") {
            ok = false;
            for (const DisplayName& d : DisplayNames)
                if (d.name == value) {
                    o.display = d.display;
                    ok = true;
                }
        } else if (name == "--scale") {
            // A missing value is an empty text, which Number refuses, so the numeric options need
            // no test of has_value.
            const auto n = Number(value, 1, 16);
            ok = n.has_value();
            if (ok) o.scale = static_cast<int>(*n);
        } else if (name == "--volume") {
            const auto n = Number(value, 0, 100);
            ok = n.has_value();
            if (ok) o.volume = static_cast<int>(*n);
        } else if (name == "--phosphor") {
            ok = value == "white" || value == "amber" || value == "green";
            // Green needs no test of its own, because the check above has left only three values.
            if (ok)
                o.phosphor = value == "white"   ? Phosphor::White
                             : value == "amber" ? Phosphor::Amber
                                                : Phosphor::Green;
        } else if (name == "--colours") {
            ok = value == "normal" || value == "safe";
            if (ok) o.colours = value == "safe" ? ColourView::Safe : ColourView::Normal;
        } else if (name == "--start-time") {
            const auto t = TimeOfDay(value);
            ok = t.has_value();
            if (ok) {
                o.start_time_of_day_us = *t;
                // Tells a given time from none even when it equals the default.
                o.start_time_given = true;
            }
        } else if (name == "--start-date") {
            ok = IsDate(value);
            if (ok) o.start_date = value;
        } else if (name == "--player" || name == "--journal" || name == "--forget") {
            ok = has_value && !value.empty();
            // The last name in the choice is the one not tested: a name added to the condition
            // above but not here would be stored in forget.
            if (ok)
                (name == "--player"    ? o.player
                 : name == "--journal" ? o.journal
                                       : o.forget) = value;
        } else if (name == "--report") {
            // The file name is optional, but an '=' must have one after it. A later plain --report
            // clears a name given earlier.
            ok = !has_value || !value.empty();
            o.report = true;
            o.report_file = value;
        } else if (name == "--max-ticks") {
            const auto n = Number(value, 1, 1000000000);
            ok = n.has_value();
            if (ok) o.max_ticks = *n;
        } else if (name == "--keys" || name == "--shots" || name == "--wav" || name == "--trace" ||
                   name == "--frames" || name == "--video") {
            ok = has_value && !value.empty();
            if (ok) {
                // Here trace is the untested last case, so a name added to the list above needs
                // its own line in this choice.
                std::string& field = name == "--keys"     ? o.keys
                                     : name == "--shots"  ? o.shots
                                     : name == "--wav"    ? o.wav
                                     : name == "--frames" ? o.frames
                                     : name == "--video"  ? o.video
                                                          : o.trace;
                field = value;
            }
        } else if (name == "--fullscreen") {
            ok = flag(o.fullscreen);
        } else if (name == "--mute") {
            ok = flag(o.mute);
        } else if (name == "--cone") {
            ok = flag(o.cone);
        } else if (name == "--kiosk") {
            ok = flag(o.kiosk);
        } else if (name == "--headless") {
            ok = flag(o.headless);
        } else if (name == "--help") {
            ok = flag(o.help);
        } else if (name == "--version") {
            ok = flag(o.version);
        } else if (name == "--settings") {
            ok = flag(o.settings);
        } else {
            return bad("unknown option");
        }
        // Some branches store before this check, which does no harm: o is dropped when the parse
        // fails.
        if (!ok) return bad("bad value in");
    }
    // Two outputs written into one file would spoil each other.
    const std::pair<std::string_view, const std::string*> files[] = {
        {"--trace", &o.trace}, {"--wav", &o.wav}, {"--video", &o.video}};
    // Compares each pair once, after all the words are read, so the order of the options does not
    // matter. With --wav=out and --trace=./out both names become out, and the message names
    // --trace first, as the table does.
    for (size_t i = 0; i < std::size(files); ++i)
        for (size_t j = i + 1; j < std::size(files); ++j)
            if (!files[i].second->empty() &&
                PlainPath(*files[i].second) == PlainPath(*files[j].second)) {
                error = "gtn: " + std::string(files[i].first) + " and " +
                        std::string(files[j].first) + " name one file '" +
                        Shown(*files[i].second) + "' (try gtn --help)";
                return std::nullopt;
            }
    return o;
}

namespace {

// The third value, true, keeps an option out of the settings files; the fourth is the default as
// TOML text, ready for SettingsReport to print. The array's size must equal the number of entries:
// with too few, the rest would have an empty usage, and SettingNames' substr(2) would throw on it.
constexpr std::array<OptionHelp, 26> MachineOptions = {{
    {"--display=KIND", "vga (default), ega, ega64, mcga, cga, hercules, mda", false, "\"vga\""},
    {"--scale=N", "window size as a multiple of the picture (1..16)"},
    {"--fullscreen", "start full screen (F11 or Alt+Enter toggles)", false, "false"},
    {"--phosphor=P", "Hercules screen colour: white, amber or green", false, "\"white\""},
    {"--colours=KIND", "normal (default) or safe: colours kept apart for colour-blind children",
     false, "\"normal\""},
    {"--mute", "no sound", false, "false"},
    {"--volume=N", "speaker volume 0..100 (default 70)", false, "70"},
    {"--cone", "the speaker filtered as the PC's small cone sounded", false, "false"},
    {"--kiosk", "for a classroom: full screen, Q at the title brings it back; Ctrl+Alt+Q ends",
     false, "false"},
    {"--player=NAME", "the child whose rounds the journal keeps (default: the user's name)"},
    {"--journal=FILE", "the journal's file, or off for none (headless: none unless given)"},
    {"--headless", "no window, no sound device, no settings files; virtual time", true},
    {"--keys=SCRIPT",
     "headless: what the child types, e.g. \"space 1 shot:menu esc\"; @FILE reads it", true},
    {"--shots=DIR", "headless: where shot:NAME tokens write NAME.png (.txt, .attr)", true},
    {"--wav=FILE", "headless: the speaker's output as a 48 kHz mono WAV", true},
    {"--trace=FILE", "headless: one line per event (keys, speaker, modes)", true},
    {"--start-time=HH:MM:SS", "headless: the time of day at start (default 09:00:00)", true},
    {"--max-ticks=N", "headless: stop after N ticks of virtual time (exit code 4)", true},
    {"--start-date=YYYY-MM-DD", "headless: the date the journal's rows carry (default today)",
     true},
    {"--report[=FILE]", "write the journal's report (FILE.html or FILE.csv) and end", true},
    {"--forget=NAME", "delete every row of player NAME from the journal and end", true},
    {"--frames=DIR", "headless: each frame shown, as DIR/NNNNNN_MICROS.png", true},
    {"--video=FILE", "headless: the run as an animated PNG (APNG) at 60 frames a second", true},
    {"--settings", "the settings in force and where each came from", true},
    {"--help", "this text", true},
    {"--version", "the program's name and version", true},
}};

}  // namespace

std::span<const OptionHelp> MachineOptionHelp()
{
    // The table is static, so the span stays valid for the whole run.
    return MachineOptions;
}

std::vector<SettingName> SettingNames()
{
    std::vector<SettingName> names;
    for (const OptionHelp& o : MachineOptions) {
        if (o.command_line_only) continue;
        // "--scale=N" takes a value, "--mute" is a flag; "--report[=FILE]" is named "report".
        const std::string_view usage = o.usage.substr(2);
        const size_t end = usage.find_first_of("=[");
        // A usage without '=' marks a flag: --mute gives "mute" and true, --scale=N gives "scale"
        // and false.
        names.push_back({usage.substr(0, end), usage.find('=') == std::string_view::npos,
                         o.shown_default});
    }
    return names;
}

std::string SettingNameList()
{
    std::string list;
    for (const SettingName& n : SettingNames())
        list += (list.empty() ? "" : ", ") + std::string(n.name);
    return list;
}

std::string SettingArgument(std::string_view name, std::string_view value)
{
    // A flag gets its value as well, as in --mute=false, which is why ParseOptions accepts true
    // and false after a flag.
    return "--" + std::string(name) + "=" + std::string(value);
}

namespace {

// A value as TOML writes it: numbers and true/false bare, anything else a quoted string.
std::string TomlValue(std::string_view value)
{
    if (value == "true" || value == "false") return std::string(value);
    // At most nine digits are written bare; a longer run of digits becomes a quoted string.
    if (!value.empty() && value.size() < 10 &&
        value.find_first_not_of("0123456789") == std::string_view::npos)
        return std::string(value);
    std::string out = "\"";
    for (const char c : value) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (byte < 0x20 || byte == 0x7F) {
            constexpr std::string_view Hex = "0123456789ABCDEF";
            out += "\\u00";
            out += Hex[byte >> 4];
            out += Hex[byte & 0x0F];
        } else {
            out += c;
        }
    }
    return out + "\"";
}

}  // namespace

std::string SettingsReport(const std::vector<GivenOption>& given, std::string_view header)
{
    std::string text(header);
    constexpr std::size_t CommentColumn = 24;
    for (const SettingName& s : SettingNames()) {
        const GivenOption* last = nullptr;
        const std::string prefix = "--" + std::string(s.name);
        for (const GivenOption& g : given)
            if (g.arg == prefix || g.arg.rfind(prefix + "=", 0) == 0) last = &g;
        std::string line;
        std::string origin = "default";
        if (last != nullptr) {
            // The match leaves two forms, the bare name or the name with '=', so a longer argument
            // has its value one character after the prefix. A bare flag is shown as true.
            const bool has_value = last->arg.size() > prefix.size();
            line = std::string(s.name) + " = " +
                   TomlValue(has_value ? std::string_view(last->arg).substr(prefix.size() + 1)
                                       : std::string_view("true"));
            origin = last->origin;
        } else if (!s.shown_default.empty()) {
            line = std::string(s.name) + " = " + std::string(s.shown_default);
        } else {
            // Without a given value or a known default the line is a comment, so the output still
            // reads as TOML.
            line = "# " + std::string(s.name) + ": not set";
        }
        // Lines up the origins: "volume = 70" has 11 characters and gets 13 spaces. A line of 24
        // or more gets one space, and the comparison comes first because the unsigned subtraction
        // would wrap.
        line += std::string(line.size() < CommentColumn ? CommentColumn - line.size() : 1, ' ');
        text += line + "# " + origin + "\n";
    }
    return text;
}

std::string HelpText()
{
    std::string text =
        std::string(UsageLine) +
        "\n"
        "\n"
        "The system's own parameter /P[S] picks the CGA palette (0 or 1) and, with V "
        "or X,\n"
        "scoring out of 5 or 10; run gtn /? to see its usage text.\n"
        "\n"
        "Machine options (the emulated PC's settings):\n";
    constexpr std::size_t UsageColumns = 17;
    for (const OptionHelp& o : MachineOptions) {
        text += "  ";
        text += o.usage;
        // The descriptions line up where the usage has at most 15 characters: --mute gets 11
        // spaces, --display=KIND 3. A longer one, such as --start-time=HH:MM:SS, gets 2 and pushes
        // its text to the right. Adding 2 on the left of the test avoids an unsigned wrap.
        text += std::string(o.usage.size() + 2 <= UsageColumns ? UsageColumns - o.usage.size() : 2,
                            ' ');
        text += o.text;
        text += '\n';
    }
    // The names come from the same table as the lines above, so the two lists cannot drift apart.
    text += "\n"
            "Settings files set these as name = value, in TOML:\n  " +
            SettingNameList() +
            "\n"
            "/etc/glimp-torva-nesk/settings.toml for the machine, and\n"
            "~/.config/glimp-torva-nesk/settings.toml for the user, which wins over it; the\n"
            "command line wins over both (gtn --settings shows them).\n";
    return text;
}

}  // namespace host
