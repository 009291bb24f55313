// SPDX-License-Identifier: GPL-3.0-or-later
// The settings files: three levels in their order, and every bad file or value costing one line.
#include "host/window/settings.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// A folder of its own for each scratch: ctest runs the tests side by side, one process each.
struct SettingsScratch {
    // The process id keeps test processes apart, and the counter keeps apart two scratches alive
    // in one test, such as s and large further down. It is raised before use, so the first name
    // ends in _1.
    SettingsScratch()
        : dir(fs::temp_directory_path() /
              ("gtn_settings_test_" + std::to_string(getpid()) + "_" + std::to_string(++made)))
    {
        // A process id can come round again, so a folder left under the same name is cleared
        // first; its files would otherwise count as settings. Removing a folder that is not there
        // is no error.
        fs::remove_all(dir);
        fs::create_directories(dir);
        // Only the names are made here. A file exists once a test writes it, which is how a test
        // gets a level with no file at all.
        paths = {(dir / "system.toml").string(), (dir / "user.toml").string()};
    }
    ~SettingsScratch() { fs::remove_all(dir); }
    // Binary mode keeps the bytes and line ends as given. The stream is a temporary, so the file
    // is flushed and closed by the end of the statement, before a Load can read it.
    static void Write(const std::string& path, const std::string& text)
    {
        std::ofstream(path, std::ios::binary) << text;
    }
    // For command lines that must be accepted. A refusal fails the test with its message, then
    // empty options are returned so that the test goes on without reading an empty optional.
    host::LoadedOptions Load(const std::vector<std::string>& args = {})
    {
        std::string error;
        auto loaded = host::LoadOptions(args, paths, error);
        EXPECT_TRUE(loaded.has_value()) << error;
        return loaded ? *loaded : host::LoadedOptions{};
    }
    static inline int made = 0;
    fs::path dir;
    host::SettingsPaths paths;
};

// The report's line for one setting, without its padding.
std::string ReportLine(const std::string& report, const std::string& name)
{
    // The newline before the name stops a match in the middle of another line, but it also means
    // the report's very first line can't be found. The text taken starts one past that newline and
    // stops before the next, or at the report's end.
    const size_t at = report.find("\n" + name + " = ");
    if (at == std::string::npos) return "";
    std::string line = report.substr(at + 1, report.find('\n', at + 1) - at - 1);
    std::string squeezed;
    // A run of spaces becomes one, so "scale = 3     # default" is compared as "scale = 3 #
    // default" and the tests don't depend on the column widths.
    for (const char c : line)
        if (c != ' ' || (squeezed.empty() || squeezed.back() != ' ')) squeezed += c;
    return squeezed;
}

TEST(Settings, TheCommandLineWinsOverTheUsersFileWhichWinsOverTheSystems)
{
    SettingsScratch s;
    s.Write(s.paths.system,
            "# the school's\ndisplay = \"cga\"\nscale = 2\nvolume = 30\nfullscreen = true\n"
            "kiosk = true\n");
    s.Write(s.paths.user, "scale = 3\nmute = true\nfullscreen = false\n");
    // Scale goes from 2 to 3 by the user's file, and volume from 30 to 50 by the command line.
    // Display and kiosk are set by the system's file alone and must come through both later
    // levels.
    const host::LoadedOptions loaded = s.Load({"--volume=50", "/1V"});
    EXPECT_TRUE(loaded.problems.empty());
    const host::Options& o = loaded.options;
    EXPECT_EQ(o.display, platform::Display::Cga);
    EXPECT_EQ(o.scale, 3);
    EXPECT_EQ(o.volume, 50);
    EXPECT_TRUE(o.mute);
    // A false that is written down is a value, not an absence: it must beat the true of the level
    // below.
    EXPECT_FALSE(o.fullscreen);
    EXPECT_TRUE(o.kiosk);
    EXPECT_EQ(o.params, std::vector<std::string>{"/1V"});

    const std::string& r = loaded.report;
    EXPECT_EQ(ReportLine(r, "display"), "display = \"cga\" # " + s.paths.system + ":2");
    EXPECT_EQ(ReportLine(r, "scale"), "scale = 3 # " + s.paths.user + ":1");
    EXPECT_EQ(ReportLine(r, "volume"), "volume = 50 # the command line");
    EXPECT_EQ(ReportLine(r, "fullscreen"), "fullscreen = false # " + s.paths.user + ":3");
    EXPECT_EQ(ReportLine(r, "kiosk"), "kiosk = true # " + s.paths.system + ":6");
    EXPECT_EQ(ReportLine(r, "phosphor"), "phosphor = \"white\" # default");
    // The report names its sources from the weakest to the strongest.
    EXPECT_NE(r.find(s.paths.system + ", " + s.paths.user + ", the command line"),
              std::string::npos)
        << r;
    // Nothing but settings: the command line's other options are not in it.
    EXPECT_EQ(r.find("/1V"), std::string::npos);
}

TEST(Settings, FilesThatAreNotThereAreNoProblemAndTheReportSaysSo)
{
    SettingsScratch s;
    const host::LoadedOptions loaded = s.Load({"--fullscreen"});
    EXPECT_TRUE(loaded.problems.empty());
    EXPECT_TRUE(loaded.options.fullscreen);
    EXPECT_NE(loaded.report.find(s.paths.user + " (not there)"), std::string::npos);
    EXPECT_EQ(ReportLine(loaded.report, "fullscreen"), "fullscreen = true # the command line");
}

TEST(Settings, EachBadLineCostsOneLineNamingTheFileTheLineAndTheKey)
{
    struct Case {
        std::string line;  // the bad line, after two good ones
        std::string key;
        std::string why;
    };
    // The last field is only the start of the reason, since the check below compares the beginning
    // of the message.
    const std::vector<Case> cases = {
        {"sacle = 2", "sacle", "no such setting"},
        {"headless = true", "headless", "no such setting"},
        {"volume = 140", "volume", "140 is not a value it takes"},
        {"volume = -1", "volume", "-1 is not a value it takes"},
        {"display = \"amiga\"", "display", "amiga is not a value it takes"},
        {"mute = \"yes\"", "mute", "takes true or false"},
        {"mute = 1", "mute", "takes true or false"},
        {"volume = 2.5", "volume", "takes a value in quotes or a whole number"},
        {"display = [\"cga\"]", "display", "takes a value in quotes or a whole number"},
        {"colours = safe", "colours", "not TOML"},
        {"volume = 40%", "volume", "not TOML"},
        {"phosphor = \"amber", "phosphor", "not TOML"},
        {"= 3", "(no key)", "not TOML"},
        {"[window]\nvolume = 20", "window", "a table"},  // its keys go with it
        {"cone = true\ncone = false", "cone", "not TOML"},  // the same key twice: the second
        {"display = \"c\xff\"", "display", "not TOML"},     // not UTF-8
    };
    for (const Case& c : cases) {
        SettingsScratch s;
        s.Write(s.paths.user, "scale = 4\nkiosk = true\n" + c.line + "\n");
        s.Write(s.paths.system, "display = \"hercules\"\n");
        const host::LoadedOptions loaded = s.Load();
        // An ASSERT, because problems[0] is read next and must exist.
        ASSERT_EQ(loaded.problems.size(), 1u) << c.line;
        const std::string& p = loaded.problems[0];
        const size_t bad_line = c.key == "cone" ? 4 : 3;
        // Searching backwards from position 0 can match only at the very start, so a result of 0
        // means that the message begins with this text.
        EXPECT_EQ(p.rfind("gtn: " + s.paths.user + ":" + std::to_string(bad_line) + ": " + c.key +
                              ": " + c.why,
                          0),
                  0u)
            << p;
        EXPECT_EQ(p.find('\n'), std::string::npos) << p;
        // The other settings, of this file and the other, are all in force.
        EXPECT_EQ(loaded.options.scale, 4) << c.line;
        EXPECT_TRUE(loaded.options.kiosk) << c.line;
        EXPECT_EQ(loaded.options.display, platform::Display::Hercules) << c.line;
    }
}

TEST(Settings, AFileThatCannotBeReadCostsOneLineAndTheOtherFileCounts)
{
    SettingsScratch s;
    fs::create_directories(s.paths.user);  // a folder where the file should be
    s.Write(s.paths.system, "volume = 10\n");
    const host::LoadedOptions loaded = s.Load();
    ASSERT_EQ(loaded.problems.size(), 1u);
    EXPECT_EQ(loaded.problems[0],
              "gtn: " + s.paths.user + ": not a file; its settings are ignored");
    EXPECT_EQ(loaded.options.volume, 10);

    SettingsScratch large;
    // One long run of # is a valid TOML comment, so the size is the only thing to complain of.
    large.Write(large.paths.user, std::string(100 * 1024, '#'));
    EXPECT_EQ(large.Load().problems,
              std::vector<std::string>{"gtn: " + large.paths.user +
                                       ": larger than a settings file can be; its settings are "
                                       "ignored"});
}

TEST(Settings, AHeadlessRunReadsNoFileSoEveryRunIsTheSame)
{
    SettingsScratch s;
    // Either line would show if the file were read: the first as a CGA display, the second as a
    // problem.
    s.Write(s.paths.user, "display = \"cga\"\nbogus = 1\n");
    const host::LoadedOptions loaded = s.Load({"--headless"});
    EXPECT_TRUE(loaded.problems.empty());
    EXPECT_EQ(loaded.options.display, platform::Display::Vga);
    EXPECT_NE(loaded.report.find("A headless run reads no settings file"), std::string::npos);
}

TEST(Settings, ABadCommandLineIsStillRefusedWholeAndTheFlagsTakeTrueOrFalse)
{
    SettingsScratch s;
    s.Write(s.paths.user, "mute = true\n");
    std::string error;
    // Called directly, since Load would count the refusal as a failure. A bad argument leaves no
    // options at all, where a bad line in a file costs only itself.
    EXPECT_FALSE(host::LoadOptions({"--volume=101"}, s.paths, error).has_value());
    EXPECT_EQ(error, "gtn: bad value in '--volume=101' (try gtn --help)");
    // The same file is loaded twice: its true gives way to the flag's false, and holds when the
    // flag is absent.
    EXPECT_FALSE(s.Load({"--mute=false"}).options.mute);
    EXPECT_TRUE(s.Load({}).options.mute);
}

TEST(Settings, EveryOptionOfTheTableThatIsNotForTheCommandLineAloneIsAKey)
{
    // A new option is a key with no code of its own: the keys are the table's.
    std::vector<std::string> names;
    for (const host::SettingName& n : host::SettingNames()) names.emplace_back(n.name);
    for (const host::OptionHelp& o : host::MachineOptionHelp()) {
        // Cuts the two dashes and whatever follows the name: in a usage starting "--volume=" the =
        // is at 8, so six letters are taken from position 2. With neither = nor [ the rest of the
        // text is the name.
        const std::string name(o.usage.substr(2, o.usage.find_first_of("=[") - 2));
        const bool settable = std::find(names.begin(), names.end(), name) != names.end();
        // Equality checks both ways: an option for the command line alone must not be a key
        // either.
        EXPECT_EQ(settable, !o.command_line_only) << name;
    }
    // The loop above would pass on an empty table, so these nine keys are asked for by name.
    for (const char* name : {"display", "scale", "fullscreen", "phosphor", "colours", "mute",
                             "volume", "cone", "kiosk"})
        EXPECT_NE(std::find(names.begin(), names.end(), name), names.end()) << name;
}

}  // namespace
