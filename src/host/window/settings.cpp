// SPDX-License-Identifier: GPL-3.0-or-later
// Reads the settings files with toml++ and lays them under the command line.
#include "host/window/settings.h"

#include <toml++/toml.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace host {
namespace {

// Turns settings files and the command line into one set of options plus a text saying where each
// came from. A file is parsed as TOML, and each good entry becomes an argument string of the kind
// the command line takes, tagged with its file and line. Those strings are laid in front of the
// real arguments and ParseOptions reads the lot in one pass. A bad entry becomes a one-line
// problem beside the options, so it never fails the load; only the command line can.
constexpr std::string_view ProgramFolder = "glimp-torva-nesk";
constexpr std::string_view SettingsName = "settings.toml";
// A settings file is a dozen lines; anything this large is something else.
constexpr std::uintmax_t LargestFileBytes = 64 * 1024;

// FILE:LINE, on one line whatever the path holds.
std::string Where(const std::string& path, std::size_t line)
{
    return Printable(path) + ":" + std::to_string(line);
}

// `what` goes in as given while path and key pass through Printable, so a caller quoting text from
// the file makes it printable first, as Argument does.
std::string Problem(const std::string& path, std::size_t line, std::string_view key,
                    std::string_view what)
{
    return "gtn: " + Where(path, line) + ": " + Printable(key) + ": " + std::string(what) +
           "; the line is ignored";
}

// The key a line sets, as far as a line TOML cannot read shows one: what stands before its '='.
std::string KeyOfLine(std::string_view line)
{
    // With no '=' the whole line counts as the key. For example "  speed = = 3" gives "speed", and
    // a line of blanks or one starting with '=' gives "(no key)".
    const size_t eq = line.find('=');
    std::string_view key = line.substr(0, eq == std::string_view::npos ? line.size() : eq);
    const size_t first = key.find_first_not_of(" \t");
    if (first == std::string_view::npos) return "(no key)";
    key = key.substr(first, key.find_last_not_of(" \t\r") - first + 1);
    // The cut at 40 bytes keeps the message short when a long line has no '='.
    return std::string(key.substr(0, 40));
}

// The lines of `text`, each without its line end.
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    // getline drops only the '\n'; the '\r' of a CRLF file stays, which is why KeyOfLine trims it.
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

std::string Joined(const std::vector<std::string>& lines)
{
    std::string text;
    // A blanked line still adds its "\n", so line numbers from the parser keep matching the file
    // on disk.
    for (const std::string& line : lines) text += line + "\n";
    return text;
}

// The option a TOML value stands for, or what is wrong with it.
std::optional<std::string> Argument(const SettingName& setting, const toml::node& value,
                                    std::string& what)
{
    std::string text;
    // The type is tested before value<T>() is dereferenced, as the optional it returns is empty
    // when the type does not fit. A flag refuses the string "true"; other settings take strings
    // and integers, so 40 and "40" give the same text.
    if (setting.flag) {
        if (!value.is_boolean()) {
            what = "takes true or false";
            return std::nullopt;
        }
        text = *value.value<bool>() ? "true" : "false";
    } else if (value.is_string()) {
        text = *value.value<std::string>();
    } else if (value.is_integer()) {
        text = std::to_string(*value.value<int64_t>());
    } else {
        what = "takes a value in quotes or a whole number";
        return std::nullopt;
    }
    std::string arg = SettingArgument(setting.name, text);
    std::string error;
    // Parsing the argument by itself ties a bad value to its own line. ParseOptions' message is
    // dropped in favour of `what`.
    if (!ParseOptions({arg}, error)) {
        what = Printable(text) + " is not a value it takes (see gtn --help)";
        return std::nullopt;
    }
    return arg;
}

// Each problem with its line, so that a file's problems come out in the order of its lines.
using LineProblems = std::vector<std::pair<std::size_t, std::string>>;

// Called only with a table that parsed whole, so a retry in ReadSettingsFile cannot add an option
// twice. Entries point into `table`, which must outlive the call.
void ReadTable(const std::string& path, const toml::table& table, SettingsFile& file,
               LineProblems& problems)
{
    struct Entry {
        std::size_t line;
        std::string key;
        const toml::node* value;
    };
    std::vector<Entry> entries;
    for (auto&& [key, value] : table)
        entries.push_back({key.source().begin.line, std::string(key.str()), &value});
    // toml++ iterates a table in key order, not file order; sorting by line makes the options
    // follow the file.
    std::sort(entries.begin(), entries.end(),
              [](const Entry& a, const Entry& b) { return a.line < b.line; });
    const std::vector<SettingName> names = SettingNames();
    for (const Entry& e : entries) {
        const auto named = std::find_if(names.begin(), names.end(),
                                        [&](const SettingName& s) { return s.name == e.key; });
        // Tested before the name lookup, so a table is refused even when it bears a setting's
        // name. Nothing descends into it, so its keys get no messages of their own.
        if (e.value->is_table()) {
            problems.emplace_back(
                e.line, Problem(path, e.line, e.key,
                                "a table: settings stand at the top of the file, before any "
                                "[table], and the table's keys are ignored with it"));
            continue;
        }
        if (named == names.end()) {
            problems.emplace_back(
                e.line,
                Problem(path, e.line, e.key, "no such setting (there are " + SettingNameList() + ")"));
            continue;
        }
        std::string what;
        if (auto arg = Argument(*named, *e.value, what))
            file.options.push_back({*arg, Where(path, e.line)});
        else
            problems.emplace_back(e.line, Problem(path, e.line, e.key, what));
    }
}

}  // namespace

SettingsPaths DefaultSettingsPaths()
{
    SettingsPaths paths;
    paths.system = "/etc/" + std::string(ProgramFolder) + "/" + std::string(SettingsName);
    // A relative XDG_CONFIG_HOME is to be ignored, as the base directory rules say.
    const char* config = std::getenv("XDG_CONFIG_HOME");
    const char* home = std::getenv("HOME");
    std::string base;
    // An unset, empty or relative XDG_CONFIG_HOME falls through to HOME, which must be absolute
    // too. With neither, paths.user stays empty and LoadOptions skips it.
    if (config != nullptr && config[0] == '/')
        base = config;
    else if (home != nullptr && home[0] == '/')
        base = std::string(home) + "/.config";
    if (!base.empty())
        paths.user = base + "/" + std::string(ProgramFolder) + "/" + std::string(SettingsName);
    return paths;
}

SettingsFile ReadSettingsFile(const std::string& path)
{
    SettingsFile file;
    std::error_code ec;
    const auto status = std::filesystem::status(path, ec);
    if (!std::filesystem::exists(status)) return file;
    file.found = true;
    // `found` is already true here, so the report does not call a refused file "not there".
    auto refuse = [&](const std::string& why) {
        file.problems.push_back("gtn: " + Printable(path) + ": " + why +
                                "; its settings are ignored");
        return file;
    };
    // Checked before opening, since a folder has no text to read and opening a named pipe could
    // block. status() follows symbolic links, so a link to a regular file passes.
    if (!std::filesystem::is_regular_file(status)) return refuse("not a file");
    // Exactly 64 KiB still passes. When the size cannot be had, file_size returns the largest
    // value of its type, so that file is refused as well.
    if (std::filesystem::file_size(path, ec) > LargestFileBytes)
        return refuse("larger than a settings file can be");
    std::ifstream in(path, std::ios::binary);
    if (!in) return refuse(std::string("cannot be read (") + std::strerror(errno) + ")");
    std::stringstream whole;
    whole << in.rdbuf();
    std::vector<std::string> lines = Lines(whole.str());

    // A line TOML cannot read costs that line alone: it is blanked and the file read again.
    LineProblems problems;
    // Each failed round blanks one non-empty line, so n lines need at most n + 1 parses; an empty
    // file gets its single parse through the <=.
    for (std::size_t tries = 0; tries <= lines.size(); ++tries) {
        try {
            const toml::table table = toml::parse(Joined(lines), path);
            ReadTable(path, table, file, problems);
            std::stable_sort(problems.begin(), problems.end(),
                             [](const auto& a, const auto& b) { return a.first < b.first; });
            for (auto& p : problems) file.problems.push_back(std::move(p.second));
            return file;
        } catch (const toml::parse_error& e) {
            const std::size_t line = e.source().begin.line;
            const bool known = line >= 1 && line <= lines.size();
            const std::string key = known ? KeyOfLine(lines[line - 1]) : "(no key)";
            problems.emplace_back(
                line, Problem(path, line, key, "not TOML (" + std::string(e.description()) + ")"));
            // Blanking can get no further when the error lies outside the file's lines, such as at
            // its very end, or on a line already empty. The file then yields no options, only
            // problems.
            if (!known || lines[line - 1].empty()) break;
            // Cleared rather than erased, to keep the numbers of the lines below.
            lines[line - 1].clear();
        }
    }
    for (auto& p : problems) file.problems.push_back(std::move(p.second));
    file.problems.push_back("gtn: " + Printable(path) + ": not TOML; its settings are ignored");
    return file;
}

std::optional<LoadedOptions> LoadOptions(const std::vector<std::string>& args,
                                         const SettingsPaths& paths, std::string& error)
{
    // The command line is parsed alone first: an error there stops the run before any file is
    // read, and it decides whether files are read at all.
    auto command_line = ParseOptions(args, error);
    if (!command_line) return std::nullopt;
    LoadedOptions loaded;
    std::vector<GivenOption> given;
    std::string header = "# The settings in force, each with where it came from.\n";
    if (command_line->headless) {
        header += "# A headless run reads no settings file.\n";
    } else {
        header += "# Read in this order, the later winning: ";
        bool first = true;
        for (const std::string& path : {paths.system, paths.user}) {
            if (path.empty()) continue;
            const SettingsFile file = ReadSettingsFile(path);
            given.insert(given.end(), file.options.begin(), file.options.end());
            loaded.problems.insert(loaded.problems.end(), file.problems.begin(),
                                   file.problems.end());
            // With only the user's file present, the header names the system path followed by "
            // (not there)", then a comma and the user's path.
            header += (first ? "" : ", ") + Printable(path) + (file.found ? "" : " (not there)");
            first = false;
        }
        header += ", the command line.\n";
    }
    std::vector<std::string> all;
    // File arguments go in ahead of the command line's, system before user, because the later one
    // wins.
    for (const GivenOption& g : given) all.push_back(g.arg);
    for (const std::string& arg : args) {
        all.push_back(arg);
        // Only arguments that begin with "--" are listed in the report; the others still reach
        // ParseOptions through `all`.
        if (arg.rfind("--", 0) == 0) given.push_back({arg, "the command line"});
    }
    // Every setting was taken alone already, so only the command line can be wrong here.
    auto options = ParseOptions(all, error);
    if (!options) return std::nullopt;
    loaded.options = *options;
    loaded.report = SettingsReport(given, header);
    return loaded;
}

}  // namespace host
