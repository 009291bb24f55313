// SPDX-License-Identifier: GPL-3.0-or-later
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
    bool kiosk = false;  // full screen; a program that ends itself starts again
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
    bool settings = false;  // print the settings in force and where each came from
    std::vector<std::string> params;  // what the system sees as its command line
};

// Splits the command line into machine options and the system's parameters.
// On a bad option, returns nothing and sets `error` to one line naming it.
std::optional<Options> ParseOptions(const std::vector<std::string>& args, std::string& error);

// The --display name of a display card: "vga", "hercules", ...
std::string_view DisplayOptionName(platform::Display display);

// The first line of --help and of the manual page's synopsis.
constexpr std::string_view UsageLine = "usage: gtn [machine options] [/P[S]]";

// One machine option as --help and the manual page show it. Every option a settings file may
// set as well, under its name without the "--", unless it is for the command line only.
struct OptionHelp {
    std::string_view usage;  // "--scale=N"
    std::string_view text;   // what it does, in one line
    bool command_line_only = false;
    std::string_view shown_default = "";  // as --settings shows an option left unset, in TOML
};

// The machine options, in the order --help and the manual page list them.
std::span<const OptionHelp> MachineOptionHelp();

// An option a settings file may set: its name ("scale") and whether it is a flag, which takes
// true or false, rather than a value.
struct SettingName {
    std::string_view name;
    bool flag = false;
    std::string_view shown_default;
};

// The settable options, in the table's order.
std::vector<SettingName> SettingNames();

// Their names as a list for a message: "display, scale, ...".
std::string SettingNameList();

// The command-line argument that sets a setting: "--scale=2", "--mute=false".
std::string SettingArgument(std::string_view name, std::string_view value);

// One machine option given, with where it came from ("the command line", "FILE:LINE").
struct GivenOption {
    std::string arg;
    std::string origin;
};

// The --settings text: every settable option in TOML with its value in force and where it came
// from, the options given in order (later ones winning), after the lines in `header`.
std::string SettingsReport(const std::vector<GivenOption>& given, std::string_view header);

// The text as a message may show it, on one line: control characters and bytes past 126 are
// written as \n, \t or \xNN, so a bad value can neither break the line nor reach the terminal.
std::string Printable(std::string_view text);

// The most characters of a bad value a message shows; a longer one is cut there, with "...".
constexpr size_t ShownChars = 60;

// Printable(text), cut to ShownChars characters of the text.
std::string Shown(std::string_view text);

// The --help text.
std::string HelpText();

}  // namespace host
