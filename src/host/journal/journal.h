// SPDX-License-Identifier: GPL-3.0-or-later
// The progress journal: every round's end, every score record and every sitting, kept in SQLite.
#pragma once

#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <variant>
#include <vector>

#include "platform/round_report.h"

struct sqlite3;

namespace host {

struct Options;

// The schema's version, as PRAGMA user_version keeps it.
constexpr int JournalSchemaVersion = 1;

// What a sitting row says of the run: who, on which display, with which command line.
struct Sitting {
    std::string player;
    std::string display;  // "vga", "hercules", ...
    std::string palette;  // "0" or "1"; "" on a monochrome display
    std::string options;  // the command line, as given
    std::string started;  // local "YYYY-MM-DD HH:MM:SS"
};

// One journal file for one run. Every fault (a file that cannot be opened or written, read-only,
// full, locked by another copy, corrupt) costs one line on `err` and nothing else: rows that
// could not be written wait in memory and go with the next round's transaction. A corrupt file
// is moved aside, never overwritten, and a new journal begun in its place.
class Journal {
   public:
    // `now` gives the local time of a row, "YYYY-MM-DD HH:MM:SS" (the sitting has its start
    // already). `vfs`: an SQLite VFS by name, for tests that make the disk fail.
    Journal(std::string path, Sitting sitting, std::ostream& err, std::function<std::string()> now,
            std::string vfs = {});
    ~Journal();
    Journal(const Journal&) = delete;
    Journal& operator=(const Journal&) = delete;

    // One transaction each: the row, the sitting's end time, and any rows still waiting.
    void Round(const platform::RoundReport& report);
    void Score(const platform::ScoreReport& report);
    // The sitting's end, and any rows still waiting, when the run ends.
    void Close();

    // Rows not written yet.
    size_t Waiting() const { return waiting_.size(); }
    const std::string& Path() const { return path_; }

   private:
    struct RoundRow {
        platform::RoundReport report;
        std::string when;
    };
    struct ScoreRow {
        platform::ScoreReport report;
        std::string when;
    };
    using Row = std::variant<RoundRow, ScoreRow>;

    bool Ready();
    bool Open();
    void CloseDb();
    bool MoveAside();
    bool WriteWaiting(const std::string& when);
    void Fault(int code, const std::string& what);

    std::string path_;
    Sitting sitting_;
    std::ostream& err_;
    std::function<std::string()> now_;
    std::string vfs_;
    sqlite3* db_ = nullptr;
    long long sitting_id_ = 0;
    bool faulted_ = false;      // a fault was told; quiet until a write succeeds again
    bool given_up_ = false;     // a journal newer than this program: never touched
    bool moved_aside_ = false;  // at most once a run
    bool checked_ = false;      // the file's pages were checked this run
    std::vector<Row> waiting_;
};

// $XDG_DATA_HOME/glimp-torva-nesk/journal.sqlite3, else ~/.local/share/glimp-torva-nesk/...;
// empty when neither can be found.
std::string DefaultJournalPath();
// Makes the folders of a path that does not exist yet, for the user alone.
void MakeParentFolders(const std::string& path);
// The computer's name for the user who runs the program; "player" when it has none.
std::string DefaultPlayer();

// The local date and time of a moment, "YYYY-MM-DD HH:MM:SS".
std::string LocalTimeText(long long unix_seconds);
// The date and time `micros` after `start_time_of_day_us` on `date` ("YYYY-MM-DD"), in the
// calendar: the headless runner's virtual clock.
std::string VirtualTimeText(const std::string& date, unsigned long long start_time_of_day_us,
                            unsigned long long micros);

// The file a run's journal is kept in, as the options say: --journal=FILE, or the default
// file for the window (and for --report and --forget); empty: none (--journal=off, or the
// headless runner without --journal).
std::string JournalPathFor(const Options& options, bool playing_headless);

// The run's journal as the options ask for it, its sitting begun at now(); null: none.
std::unique_ptr<Journal> JournalFor(const Options& options, const std::string& command_line,
                                    std::function<std::string()> now, std::ostream& err);

// Deletes every row of a player; returns the number of rounds deleted, or -1 with one line
// on `err`.
long long ForgetPlayer(const std::string& path, const std::string& player, std::ostream& err);

}  // namespace host
