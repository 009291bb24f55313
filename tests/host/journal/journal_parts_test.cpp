// SPDX-License-Identifier: GPL-3.0-or-later
// The journal's parts: where it lives, its options, its times, the report's escapes, a journal
// of a newer version left alone, and rows that wait while the file cannot take them.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "host/journal/journal.h"
#include "host/journal/report.h"
#include "host/options.h"
#include "host/round_text.h"

namespace {

// The process id in the folder's name keeps two runs at once apart. A file of the same name is
// removed, so a test that opens the path begins without one.
std::string TempPath(const std::string& name)
{
    const auto dir =
        std::filesystem::temp_directory_path() / ("gtn_journal_parts_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    const auto path = dir / name;
    std::filesystem::remove(path);
    return path.string();
}

// A refused argument fails the test with the parser's own message. The default options then stand
// in for the missing ones, so the test runs on instead of reading an empty optional.
host::Options Parsed(std::vector<std::string> args)
{
    std::string error;
    auto o = host::ParseOptions(args, error);
    EXPECT_TRUE(o.has_value()) << error;
    return o.value_or(host::Options{});
}

// Sets an environment variable for one test and puts it back after.
struct EnvVar {
    // The old value is copied before the change, because setenv and unsetenv may make the pointer
    // from getenv stale. A null value unsets the variable for the test.
    EnvVar(const char* name, const char* value) : name_(name)
    {
        const char* old = std::getenv(name);
        // Tells a variable that was not set from one set to an empty text; the destructor unsets
        // the first and gives the second its empty text back.
        had_ = old != nullptr;
        if (had_) old_ = old;
        if (value != nullptr)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~EnvVar()
    {
        if (had_)
            setenv(name_, old_.c_str(), 1);
        else
            unsetenv(name_);
    }
    // Only the pointer is kept, so the name must outlive the object; the tests pass literals.
    const char* name_;
    bool had_ = false;
    std::string old_;
};

TEST(JournalParts, LivesInTheUsersDataFolder)
{
    {
        // Each case has its own block, so the variables are put back before the next case sets
        // them.
        EnvVar data("XDG_DATA_HOME", "/data/ann");
        EXPECT_EQ(host::DefaultJournalPath(), "/data/ann/glimp-torva-nesk/journal.sqlite3");
    }
    {
        // A relative XDG_DATA_HOME is to be ignored.
        EnvVar data("XDG_DATA_HOME", "relative/dir");
        EnvVar home("HOME", "/home/ann");
        EXPECT_EQ(host::DefaultJournalPath(),
                  "/home/ann/.local/share/glimp-torva-nesk/journal.sqlite3");
    }
    {
        // With the variable unset the path is built from HOME, as it is for a relative one.
        EnvVar data("XDG_DATA_HOME", nullptr);
        EnvVar home("HOME", "/home/bo");
        EXPECT_EQ(host::DefaultJournalPath(),
                  "/home/bo/.local/share/glimp-torva-nesk/journal.sqlite3");
    }
}

TEST(JournalParts, TheOptionsChooseTheFile)
{
    EnvVar data("XDG_DATA_HOME", "/data/ann");
    const std::string home_file = "/data/ann/glimp-torva-nesk/journal.sqlite3";
    // The window keeps the default journal; the headless runner only the one it is given.
    EXPECT_EQ(host::JournalPathFor(Parsed({}), false), home_file);
    EXPECT_EQ(host::JournalPathFor(Parsed({"--headless"}), true), "");
    EXPECT_EQ(host::JournalPathFor(Parsed({"--headless", "--journal=j.db"}), true), "j.db");
    // The word off is no file name here: it gives the empty path, the same answer the headless
    // runner gets without the option.
    EXPECT_EQ(host::JournalPathFor(Parsed({"--journal=off"}), false), "");
    EXPECT_EQ(host::JournalPathFor(Parsed({"--journal=/tmp/x"}), false), "/tmp/x");
    const auto report = Parsed({"--report"});
    EXPECT_TRUE(report.report);
    // The bare option sets the flag and leaves the file's name empty; only the form with a value
    // names a file.
    EXPECT_EQ(report.report_file, "");
    EXPECT_EQ(Parsed({"--report=a.csv"}).report_file, "a.csv");
    EXPECT_EQ(Parsed({"--player=Ann Lee", "/1"}).player, "Ann Lee");
    EXPECT_EQ(Parsed({"--forget=Bo"}).forget, "Bo");
    EXPECT_EQ(Parsed({"--start-date=2028-02-29"}).start_date, "2028-02-29");
}

TEST(JournalParts, ABadValueIsRefusedAndNamed)
{
    // Four options with an empty value, a 29 February in a common year, a month 13, a year of two
    // digits, and an option with no value at all.
    for (const char* bad :
         {"--player=", "--journal=", "--forget=", "--report=", "--start-date=2027-02-29",
          "--start-date=2026-13-01", "--start-date=26-01-01", "--start-date"}) {
        std::string error;
        EXPECT_FALSE(host::ParseOptions({bad}, error).has_value()) << bad;
        // The message must hold the whole argument as it was typed, not just the option's name.
        EXPECT_NE(error.find(bad), std::string::npos) << error;
    }
}

TEST(JournalParts, VirtualTimeRunsOnTheCalendar)
{
    // The arguments are the first day, the time of day the run starts and the time run since, both
    // in microseconds. 61500000 is 61.5 seconds, so 09:00:00 becomes 09:01:01: the half second is
    // dropped, not rounded.
    EXPECT_EQ(host::VirtualTimeText("2026-03-02", 9ull * 3600 * 1000000, 0), "2026-03-02 09:00:00");
    EXPECT_EQ(host::VirtualTimeText("2026-03-02", 9ull * 3600 * 1000000, 61500000),
              "2026-03-02 09:01:01");
    // Past midnight, and past the end of February in a leap year.
    EXPECT_EQ(host::VirtualTimeText("2028-02-28", 23ull * 3600 * 1000000, 2ull * 3600 * 1000000),
              "2028-02-29 01:00:00");
    // Exactly midnight already belongs to the next day, here also the next month and year.
    EXPECT_EQ(host::VirtualTimeText("2026-12-31", 23ull * 3600 * 1000000, 3600ull * 1000000),
              "2027-01-01 00:00:00");
}

TEST(JournalParts, TheReportsEscapesKeepNamesAsText)
{
    EXPECT_EQ(host::JsonString("Ann"), "\"Ann\"");
    EXPECT_EQ(host::JsonString("</script><b>\"&\\\n"),
              "\"\\u003c/script\\u003e\\u003cb\\u003e\\\"\\u0026\\\\\\u000a\"");
    // The flag says whether the field is text. A comma, a quote or a line break puts the field in
    // quotes, with inner quotes doubled; a formula's first character gets an apostrophe before it,
    // but only in text.
    EXPECT_EQ(host::CsvField("Ann", true), "Ann");
    EXPECT_EQ(host::CsvField("Lee, Ann", true), "\"Lee, Ann\"");
    EXPECT_EQ(host::CsvField("say \"hi\"", true), "\"say \"\"hi\"\"\"");
    EXPECT_EQ(host::CsvField("two\nlines", true), "\"two\nlines\"");
    // A text a spreadsheet would run as a formula stays text; a number does not change.
    EXPECT_EQ(host::CsvField("=HYPERLINK(1)", true), "'=HYPERLINK(1)");
    EXPECT_EQ(host::CsvField("+1", true), "'+1");
    EXPECT_EQ(host::CsvField("@a", true), "'@a");
    EXPECT_EQ(host::CsvField("-1", false), "-1");
}

// The rows of one query's first column.
std::vector<std::string> Column(const std::string& path, const std::string& sql)
{
    sqlite3* db = nullptr;
    std::vector<std::string> values;
    // Opened for reading only, so a check can neither create the file nor change it.
    sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(db, sql.c_str(), -1, &s, nullptr);
    // If the query cannot be prepared, the statement stays null and the first step returns an
    // error, so the caller gets an empty list.
    while (sqlite3_step(s) == SQLITE_ROW) {
        // SQL NULL comes back as an empty string, so the two look alike to the caller.
        const auto* text = sqlite3_column_text(s, 0);
        values.emplace_back(text ? reinterpret_cast<const char*>(text) : "");
    }
    sqlite3_finalize(s);
    sqlite3_close(db);
    return values;
}

// A won round of 1.5 seconds; only the game's name differs from call to call.
platform::RoundReport ARound(const char* game)
{
    platform::RoundReport r;
    r.game.game = game;
    r.result = platform::RoundResult::Won;
    r.play_us = 1500000;
    return r;
}

host::Sitting ASitting()
{
    return {"Ann", "vga", "0", "", "2026-03-02 09:00:00"};
}

TEST(JournalParts, ANewerJournalIsLeftAsItIs)
{
    const std::string path = TempPath("newer.sqlite3");
    {
        sqlite3* db = nullptr;
        sqlite3_open(path.c_str(), &db);
        // user_version is a number SQLite stores for the application. The 7 has to stay above
        // JournalSchemaVersion, or the file would no longer count as newer.
        sqlite3_exec(db, "CREATE TABLE future (x); PRAGMA user_version=7;", nullptr, nullptr,
                     nullptr);
        sqlite3_close(db);
    }
    // Taken before the journal opens the file; the same size and version afterwards show that
    // nothing was added.
    const auto size = std::filesystem::file_size(path);
    std::ostringstream err;
    {
        host::Journal journal(path, ASitting(), err,
                              [] { return std::string("2026-03-02 09:01:00"); });
        // Two rounds are reported, yet one message is expected: the refusal is told once, not for
        // each round.
        journal.Round(ARound("BLIMPOLA"));
        journal.Round(ARound("BLIMPOLA"));
    }
    EXPECT_EQ(err.str(),
              "gtn: journal " + path +
                  ": made by a newer version of the program, left as it is; play goes on\n");
    EXPECT_EQ(std::filesystem::file_size(path), size);
    EXPECT_EQ(Column(path, "PRAGMA user_version"), std::vector<std::string>{"7"});
}

TEST(JournalParts, ANewJournalHasTheSchemaAndARunWithoutARoundLeavesNoSitting)
{
    const std::string path = TempPath("fresh.sqlite3");
    std::ostringstream err;
    {
        // Opening alone must create the tables and set the version, since no round is reported
        // before the close.
        host::Journal journal(path, ASitting(), err,
                              [] { return std::string("2026-03-02 09:01:00"); });
        journal.Close();
    }
    EXPECT_EQ(err.str(), "");
    EXPECT_EQ(Column(path, "PRAGMA user_version"),
              std::vector<std::string>{std::to_string(host::JournalSchemaVersion)});
    EXPECT_EQ(Column(path, "SELECT name FROM sqlite_schema WHERE type = 'table' ORDER BY name"),
              (std::vector<std::string>{"rounds", "score_records", "sittings"}));
    // The sitting's row is held back until there is a round to go with it.
    EXPECT_TRUE(Column(path, "SELECT id FROM sittings").empty());
}

// An SQLite VFS that passes everything to the default one, but fails every write while `Full`
// is set, as a full disk does.
bool Full = false;
sqlite3_vfs FullVfs;
// One table serves every file opened through this VFS. That works because each function finds the
// real file through its own argument, not through a global.
sqlite3_io_methods FullMethods;
const sqlite3_io_methods* RealMethods = nullptr;
// SQLite knows only the sqlite3_file at the start, so base must stay the first member for the
// casts to hold.
struct FullFile {
    sqlite3_file base;
    sqlite3_file* real;
};

int FullWrite(sqlite3_file* f, const void* data, int n, sqlite3_int64 at)
{
    // The real file is not touched. The check covers every file SQLite writes through this VFS,
    // the rollback file as well as the database.
    if (Full) return SQLITE_FULL;
    auto* file = reinterpret_cast<FullFile*>(f);
    return file->real->pMethods->xWrite(file->real, data, n, at);
}

int FullOpen(sqlite3_vfs* vfs, const char* name, sqlite3_file* f, int flags, int* out_flags)
{
    auto* real_vfs = static_cast<sqlite3_vfs*>(vfs->pAppData);
    auto* file = reinterpret_cast<FullFile*>(f);
    // SQLite allocates szOsFile bytes for a file. The first part is FullFile, and the real VFS
    // keeps its own file structure in the rest.
    file->real = reinterpret_cast<sqlite3_file*>(reinterpret_cast<char*>(file) + sizeof(FullFile));
    const int rc = real_vfs->xOpen(real_vfs, name, file->real, flags, out_flags);
    if (rc != SQLITE_OK) {
        // A null method table tells SQLite that there is nothing to close after a failed open.
        file->base.pMethods = nullptr;
        return rc;
    }
    RealMethods = file->real->pMethods;
    // The copy gives a full table to start from. The functions set below must replace the copied
    // ones, which would take our structure for the real VFS's own.
    FullMethods = *RealMethods;
    // Each call is forwarded to the real file, which sits right behind ours.
    FullMethods.xClose = [](sqlite3_file* f) {
        auto* file = reinterpret_cast<FullFile*>(f);
        return file->real->pMethods->xClose(file->real);
    };
    FullMethods.xRead = [](sqlite3_file* f, void* d, int n, sqlite3_int64 at) {
        auto* file = reinterpret_cast<FullFile*>(f);
        return file->real->pMethods->xRead(file->real, d, n, at);
    };
    FullMethods.xWrite = FullWrite;
    FullMethods.xTruncate = [](sqlite3_file* f, sqlite3_int64 size) {
        auto* file = reinterpret_cast<FullFile*>(f);
        return file->real->pMethods->xTruncate(file->real, size);
    };
    FullMethods.xSync = [](sqlite3_file* f, int flags) {
        auto* file = reinterpret_cast<FullFile*>(f);
        return file->real->pMethods->xSync(file->real, flags);
    };
    FullMethods.xFileSize = [](sqlite3_file* f, sqlite3_int64* size) {
        auto* file = reinterpret_cast<FullFile*>(f);
        return file->real->pMethods->xFileSize(file->real, size);
    };
    FullMethods.xLock = [](sqlite3_file* f, int lock) {
        auto* file = reinterpret_cast<FullFile*>(f);
        return file->real->pMethods->xLock(file->real, lock);
    };
    FullMethods.xUnlock = [](sqlite3_file* f, int lock) {
        auto* file = reinterpret_cast<FullFile*>(f);
        return file->real->pMethods->xUnlock(file->real, lock);
    };
    FullMethods.xCheckReservedLock = [](sqlite3_file* f, int* out) {
        auto* file = reinterpret_cast<FullFile*>(f);
        return file->real->pMethods->xCheckReservedLock(file->real, out);
    };
    FullMethods.xFileControl = [](sqlite3_file* f, int op, void* arg) {
        auto* file = reinterpret_cast<FullFile*>(f);
        return file->real->pMethods->xFileControl(file->real, op, arg);
    };
    FullMethods.xSectorSize = [](sqlite3_file* f) {
        auto* file = reinterpret_cast<FullFile*>(f);
        return file->real->pMethods->xSectorSize(file->real);
    };
    FullMethods.xDeviceCharacteristics = [](sqlite3_file* f) {
        auto* file = reinterpret_cast<FullFile*>(f);
        return file->real->pMethods->xDeviceCharacteristics(file->real);
    };
    // No shared memory: the journal falls back to its rollback file, which is fine here.
    FullMethods.iVersion = 1;
    file->base.pMethods = &FullMethods;
    return SQLITE_OK;
}

void RegisterFullVfs()
{
    // Registered once for the process, however many tests ask for it.
    static bool done = false;
    if (done) return;
    done = true;
    sqlite3_vfs* real = sqlite3_vfs_find(nullptr);
    // Copying the default VFS keeps its other functions, such as delete and access, and its
    // limits. Only the name, the data pointer, the file size and the open function change.
    FullVfs = *real;
    FullVfs.zName = "full";
    FullVfs.pAppData = real;
    FullVfs.szOsFile = static_cast<int>(sizeof(FullFile)) + real->szOsFile;
    FullVfs.xOpen = FullOpen;
    // The 0 keeps the system's VFS as the default, so the other tests and Column never pass
    // through this one.
    sqlite3_vfs_register(&FullVfs, 0);
}

TEST(JournalParts, RowsWaitWhileTheDiskIsFullAndGoWithTheNextWrite)
{
    RegisterFullVfs();
    const std::string path = TempPath("full.sqlite3");
    std::ostringstream err;
    // The last argument names the VFS the journal opens its file with.
    host::Journal journal(
        path, ASitting(), err, [] { return std::string("2026-03-02 09:01:00"); }, "full");
    // This round goes in while there is room, so the tables and the sitting's row exist before the
    // writes start to fail.
    journal.Round(ARound("BLIMPOLA"));
    Full = true;
    journal.Round(ARound("TANGLEWICK"));
    journal.Round(ARound("GRUMBLINS"));
    Full = false;
    EXPECT_EQ(journal.Waiting(), 2u);
    // One line for the fault however many rounds it lasts.
    EXPECT_EQ(err.str(),
              "gtn: journal " + path + ": cannot write it (the disk is full); play goes on\n");
    // The waiting rounds must go in before the new one; the ids below show the order in which they
    // were played.
    journal.Round(ARound("FIZZLETOP"));
    EXPECT_EQ(journal.Waiting(), 0u);
    EXPECT_EQ(Column(path, "SELECT game FROM rounds ORDER BY id"),
              (std::vector<std::string>{"BLIMPOLA", "TANGLEWICK", "GRUMBLINS", "FIZZLETOP"}));
    // The failed writes must not leave a second sitting or lose the first.
    EXPECT_EQ(Column(path, "SELECT count(*) FROM sittings"), std::vector<std::string>{"1"});
}

}  // namespace
