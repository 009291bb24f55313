// SPDX-License-Identifier: GPL-3.0-or-later
// The settings files a school sets once: TOML, the settable machine options' names as keys.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "host/options.h"

namespace host {

// Where the settings are read from, the later winning: the machine's file, then the user's.
struct SettingsPaths {
    std::string system;
    std::string user;  // empty: the user has no home to keep one in
};

// /etc/glimp-torva-nesk/settings.toml and $XDG_CONFIG_HOME (or ~/.config)/glimp-torva-nesk/.
SettingsPaths DefaultSettingsPaths();

// One settings file: each good setting as the option it stands for, and one line for each bad
// one, naming the file, the line and the key. A file that is not there holds no settings.
struct SettingsFile {
    bool found = false;
    std::vector<GivenOption> options;
    std::vector<std::string> problems;
};

SettingsFile ReadSettingsFile(const std::string& path);

// The machine options of a run: the system's file, the user's file, then the command line,
// each winning over those before; a headless run reads no file, so every run is the same.
struct LoadedOptions {
    Options options;
    std::vector<std::string> problems;  // the bad settings, one line each
    std::string report;                 // the --settings text
};

// Nothing, with `error` naming it, only for a bad command line: a bad setting costs its line.
std::optional<LoadedOptions> LoadOptions(const std::vector<std::string>& args,
                                         const SettingsPaths& paths, std::string& error);

}  // namespace host
