// The machine options: everything on the command line that begins with "--".
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "host/screen_image.h"
#include "platform/machine.h"

namespace host {

struct Options {
    platform::Display display = platform::Display::Vga;
    int scale = 0;  // 0: as large as the screen allows
    bool fullscreen = false;
    Phosphor phosphor = Phosphor::White;
    ColourView colours = ColourView::Normal;
    bool mute = false;
    int volume = 70;    // 0..100
    bool cone = false;  // the speaker filter: the small cone's voice
    bool headless = false;
    std::string keys;   // the key script
    std::string shots;  // where shot tokens write
    std::string wav;
    std::string trace;
    std::string frames;                                     // where every presented frame goes
    std::string video;                                      // the run as an animated PNG
    uint64_t start_time_of_day_us = 9ull * 3600 * 1000000;  // 09:00:00
    bool start_time_given = false;
    uint64_t max_ticks = 0;   // 0: no limit
    std::string start_date;   // headless: YYYY-MM-DD of the journal's rows; empty: today
    std::string player;       // the child the journal's rows go under; empty: the user's name
    std::string journal;      // the journal's file; empty: the default; "off": none
    bool report = false;      // write the journal's report and end
    std::string report_file;  // where (.html or .csv); empty: journal-report.html here
    std::string forget;       // delete this player's rows and end
    bool help = false;
    bool version = false;
    std::vector<std::string> params;  // what the system sees as its command line
};

// Splits the command line into machine options and the system's parameters.
// On a bad option, returns nothing and sets `error` to one line naming it.
std::optional<Options> ParseOptions(const std::vector<std::string>& args, std::string& error);

// The --display name of a display card: "vga", "hercules", ...
std::string_view DisplayOptionName(platform::Display display);

// The first line of --help and of the manual page's synopsis.
constexpr std::string_view UsageLine = "usage: gtn [machine options] [/P[S]]";

// One machine option as --help and the manual page show it.
struct OptionHelp {
    std::string_view usage;  // "--scale=N"
    std::string_view text;   // what it does, in one line
};

// The machine options, in the order --help and the manual page list them.
std::span<const OptionHelp> MachineOptionHelp();

// The text as a message may show it, on one line: control characters and bytes past 126 are
// written as \n, \t or \xNN, so a bad value can neither break the line nor reach the terminal.
std::string Printable(std::string_view text);

// The --help text.
std::string HelpText();

}  // namespace host
