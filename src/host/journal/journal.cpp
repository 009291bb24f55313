// SPDX-License-Identifier: GPL-3.0-or-later
// The progress journal in SQLite: opening, the schema's migrations, one transaction a round,
// faults told once, a corrupt file moved aside.
#include "host/journal/journal.h"

#include <pwd.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <string_view>
#include <utility>

#include "host/journal/sql.h"
#include "host/options.h"
#include "host/round_text.h"

namespace host {
namespace embedded {
extern const std::string_view SchemaV1;
}  // namespace embedded

namespace {

// Each migration takes the schema from its index to the next version.
const std::array<const std::string_view*, JournalSchemaVersion> Migrations = {&embedded::SchemaV1};

// Another copy's write lasts a few milliseconds; longer than this and the row waits for the
// next round rather than hold up the child.
constexpr int BusyTimeoutMs = 5;
// Rows kept in memory while the file cannot take them.
constexpr size_t MostWaiting = 10000;

// What a fault's line says of its cause.
std::string Reason(int code, sqlite3* db)
{
    // A full disk may show as an I/O error of the log or its index; errno tells.
    if (db != nullptr && sqlite3_system_errno(db) == ENOSPC) return "the disk is full";
    switch (code & 0xFF) {
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
            return "locked by another copy of the program";
        case SQLITE_READONLY:
        case SQLITE_PERM:
            return "read-only";
        case SQLITE_FULL:
            return "the disk is full";
        case SQLITE_CANTOPEN:
            return "cannot be opened";
        default:
            break;
    }
    return db != nullptr ? sqlite3_errmsg(db) : sqlite3_errstr(code);
}

bool Corrupt(int code)
{
    return (code & 0xFF) == SQLITE_CORRUPT || (code & 0xFF) == SQLITE_NOTADB;
}

// The settings columns every row of a game carries, bound from parameter `first` on.
void BindGame(Statement& s, int first, const platform::GameReport& g)
{
    s.Bind(first, g.game);
    s.Bind(first + 1, g.play_type);
    s.Bind(first + 2, g.play_name);
    s.Bind(first + 3, g.range_choice);
    s.Bind(first + 4, g.range_name);
    s.Bind(first + 5, g.speed_level);
    s.Bind(first + 6, g.speed_name);
    s.Bind(first + 7, g.order_type);
    s.Bind(first + 8, g.order_name);
    s.Bind(first + 9, Scoring(g.score_level));
}

constexpr std::string_view GameColumns =
    "game, play_type, play_name, range_choice, range_name, speed_level, speed_name, order_type, "
    "order_name, scoring";

}  // namespace

Journal::Journal(std::string path, Sitting sitting, std::ostream& err,
                 std::function<std::string()> now, std::string vfs)
    : path_(std::move(path)),
      sitting_(std::move(sitting)),
      err_(err),
      now_(std::move(now)),
      vfs_(std::move(vfs))
{
    Ready();
}

Journal::~Journal()
{
    CloseDb();
}

void Journal::CloseDb()
{
    if (db_ != nullptr) sqlite3_close_v2(db_);
    db_ = nullptr;
}

void Journal::Fault(int code, const std::string& what)
{
    if (faulted_) return;
    faulted_ = true;
    err_ << "gtn: journal " << Printable(path_) << ": " << what;
    if (code != SQLITE_OK) err_ << " (" << Reason(code, db_) << ")";
    err_ << "; play goes on\n";
}

// Opens the file and brings its schema up to date; false after a fault. Done as the run
// starts, so that the check of a long journal never falls in a round.
bool Journal::Open()
{
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
    int rc = sqlite3_open_v2(path_.c_str(), &db_, flags, vfs_.empty() ? nullptr : vfs_.c_str());
    if (rc != SQLITE_OK) {
        Fault(rc, "cannot open it");
        CloseDb();
        return false;
    }
    sqlite3_extended_result_codes(db_, 1);
    sqlite3_busy_timeout(db_, BusyTimeoutMs);
    if (sqlite3_db_readonly(db_, "main") == 1) {
        Fault(SQLITE_READONLY, "cannot write it");
        CloseDb();
        return false;
    }
    // The first read of the file: a file that is no database says so here.
    Sql sql(db_);
    rc = sql.Exec("PRAGMA journal_mode=WAL");
    if (rc == SQLITE_OK) rc = sql.Exec("PRAGMA synchronous=NORMAL");
    if (rc == SQLITE_OK) rc = sql.Exec("PRAGMA foreign_keys=ON");
    // Checked once a run: a file opened again after a fault is not read through in a round.
    std::string check = "ok";
    if (rc == SQLITE_OK && !checked_) rc = sql.Text("PRAGMA quick_check", check);
    if (rc == SQLITE_OK && check != "ok") rc = SQLITE_CORRUPT;
    if (rc == SQLITE_OK) checked_ = true;
    long long version = 0;
    if (rc == SQLITE_OK) rc = sql.Integer("PRAGMA user_version", version);
    if (Corrupt(rc)) {
        CloseDb();
        return MoveAside() && Open();
    }
    if (rc == SQLITE_OK && version > JournalSchemaVersion) {
        given_up_ = true;
        Fault(SQLITE_OK, "made by a newer version of the program, left as it is");
        CloseDb();
        return false;
    }
    for (long long v = version; rc == SQLITE_OK && v < JournalSchemaVersion; ++v) {
        rc = sql.Exec("BEGIN IMMEDIATE");
        if (rc != SQLITE_OK) break;
        rc = sql.Exec(std::string(*Migrations[static_cast<size_t>(v)]));
        if (rc == SQLITE_OK) rc = sql.Exec("PRAGMA user_version=" + std::to_string(v + 1));
        rc = rc == SQLITE_OK ? sql.Exec("COMMIT") : rc;
        if (rc != SQLITE_OK) sql.Exec("ROLLBACK");
    }
    if (rc != SQLITE_OK) {
        Fault(rc, "cannot write it");
        CloseDb();
        return false;
    }
    return true;
}

// Keeps a damaged file as FILE.corrupt-N, with the first N not taken, and its write-ahead log
// beside it; the shared-memory index is rebuilt from the log, so it goes.
bool Journal::MoveAside()
{
    if (moved_aside_) return false;
    moved_aside_ = true;
    for (int n = 1; n < 1000; ++n) {
        const std::string kept = path_ + ".corrupt-" + std::to_string(n);
        // link() never replaces a file that is there.
        if (link(path_.c_str(), kept.c_str()) != 0) {
            if (errno == EEXIST) continue;
            Fault(SQLITE_CORRUPT, "damaged, and cannot be moved aside");
            return false;
        }
        unlink(path_.c_str());
        const std::string wal = path_ + "-wal";
        if (link(wal.c_str(), (kept + "-wal").c_str()) == 0) unlink(wal.c_str());
        unlink((path_ + "-shm").c_str());
        // The new file has no sitting yet, nor a check.
        sitting_id_ = 0;
        checked_ = false;
        err_ << "gtn: journal " << Printable(path_) << " was damaged: kept as " << Printable(kept)
             << ", a new journal begun\n";
        return true;
    }
    Fault(SQLITE_CORRUPT, "damaged, and no name is free to move it aside");
    return false;
}

bool Journal::Ready()
{
    if (db_ != nullptr) return true;
    if (given_up_) return false;
    return Open();
}

bool Journal::WriteWaiting(const std::string& when)
{
    // A run without a round leaves no sitting behind.
    if (waiting_.empty() && sitting_id_ == 0) return true;
    if (!Ready()) return false;
    Sql sql(db_);
    int rc = sql.Exec("BEGIN IMMEDIATE");
    const bool new_sitting = sitting_id_ == 0;
    if (rc == SQLITE_OK && new_sitting) {
        Statement s(db_,
                    "INSERT INTO sittings (player, started, ended, display, palette, options) "
                    "VALUES (?1, ?2, ?2, ?3, ?4, ?5)");
        s.Bind(1, sitting_.player);
        s.Bind(2, sitting_.started);
        s.Bind(3, sitting_.display);
        s.Bind(4, sitting_.palette);
        s.Bind(5, sitting_.options);
        rc = s.Run();
        if (rc == SQLITE_OK) sitting_id_ = sqlite3_last_insert_rowid(db_);
    }
    for (const Row& row : waiting_) {
        if (rc != SQLITE_OK) break;
        if (const auto* r = std::get_if<RoundRow>(&row)) {
            Statement s(db_, "INSERT INTO rounds (sitting, player, ended, " +
                                 std::string(GameColumns) +
                                 ", result, mistakes, seconds) VALUES (?1, ?2, ?3, ?4, ?5, ?6, "
                                 "?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15, ?16)");
            s.Bind(1, sitting_id_);
            s.Bind(2, sitting_.player);
            s.Bind(3, r->when);
            BindGame(s, 4, r->report.game);
            s.Bind(14, RoundResultName(r->report.result));
            s.Bind(15, r->report.mistakes);
            // Milliseconds are all a chart or a table can show.
            s.Bind(16, std::round(static_cast<double>(r->report.play_us) / 1000.0) / 1000.0);
            rc = s.Run();
        } else {
            const auto& c = std::get<ScoreRow>(row);
            Statement s(db_, "INSERT INTO score_records (sitting, player, shown, " +
                                 std::string(GameColumns) +
                                 ", rounds_won, rounds_played) VALUES (?1, ?2, ?3, ?4, ?5, ?6, "
                                 "?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15)");
            s.Bind(1, sitting_id_);
            s.Bind(2, sitting_.player);
            s.Bind(3, c.when);
            BindGame(s, 4, c.report.game);
            s.Bind(14, c.report.rounds_won);
            s.Bind(15, c.report.rounds_played);
            rc = s.Run();
        }
    }
    if (rc == SQLITE_OK) {
        Statement s(db_, "UPDATE sittings SET ended = ?1 WHERE id = ?2");
        s.Bind(1, when);
        s.Bind(2, sitting_id_);
        rc = s.Run();
    }
    if (rc == SQLITE_OK) rc = sql.Exec("COMMIT");
    if (rc != SQLITE_OK) {
        if (sqlite3_get_autocommit(db_) == 0) sql.Exec("ROLLBACK");
        // A sitting's row begun here went with the rollback.
        if (new_sitting) sitting_id_ = 0;
        if (Corrupt(rc)) {
            // Damaged while the program ran: the next round begins a new file.
            CloseDb();
            if (MoveAside()) Ready();
        } else {
            Fault(rc, "cannot write it");
            // A read-only or vanished file may be fine again later: open it afresh next time.
            if ((rc & 0xFF) != SQLITE_BUSY) CloseDb();
        }
        return false;
    }
    waiting_.clear();
    faulted_ = false;
    return true;
}

void Journal::Round(const platform::RoundReport& report)
{
    const std::string when = now_();
    if (waiting_.size() < MostWaiting) waiting_.push_back(RoundRow{report, when});
    WriteWaiting(when);
}

void Journal::Score(const platform::ScoreReport& report)
{
    const std::string when = now_();
    if (waiting_.size() < MostWaiting) waiting_.push_back(ScoreRow{report, when});
    WriteWaiting(when);
}

void Journal::Close()
{
    WriteWaiting(now_());
}

std::string DefaultJournalPath()
{
    constexpr std::string_view Tail = "/glimp-torva-nesk/journal.sqlite3";
    const char* data = std::getenv("XDG_DATA_HOME");
    // The XDG rule: a relative path there is to be ignored.
    if (data != nullptr && data[0] == '/') return std::string(data) + std::string(Tail);
    const char* home = std::getenv("HOME");
    if (home == nullptr || home[0] != '/') {
        const passwd* pw = getpwuid(getuid());
        home = pw != nullptr ? pw->pw_dir : nullptr;
    }
    if (home == nullptr || home[0] != '/') return {};
    return std::string(home) + "/.local/share" + std::string(Tail);
}

void MakeParentFolders(const std::string& path)
{
    for (size_t slash = path.find('/', 1); slash != std::string::npos;
         slash = path.find('/', slash + 1))
        mkdir(path.substr(0, slash).c_str(), 0700);
}

std::string DefaultPlayer()
{
    const passwd* pw = getpwuid(getuid());
    if (pw != nullptr && pw->pw_name != nullptr && pw->pw_name[0] != '\0') return pw->pw_name;
    const char* user = std::getenv("USER");
    if (user != nullptr && user[0] != '\0') return user;
    return "player";
}

std::string LocalTimeText(long long unix_seconds)
{
    const auto t = static_cast<std::time_t>(unix_seconds);
    std::tm local{};
    localtime_r(&t, &local);
    std::array<char, 32> text{};
    std::strftime(text.data(), text.size(), "%Y-%m-%d %H:%M:%S", &local);
    return text.data();
}

std::string VirtualTimeText(const std::string& date, unsigned long long start_time_of_day_us,
                            unsigned long long micros)
{
    std::tm day{};
    day.tm_year = std::atoi(date.substr(0, 4).c_str()) - 1900;
    day.tm_mon = std::atoi(date.substr(5, 2).c_str()) - 1;
    day.tm_mday = std::atoi(date.substr(8, 2).c_str());
    // Counted in the calendar alone, with no time zone, so a run's rows never jump an hour.
    const long long midnight = static_cast<long long>(timegm(&day));
    const auto t = static_cast<std::time_t>(
        midnight + static_cast<long long>((start_time_of_day_us + micros) / 1000000));
    std::tm when{};
    gmtime_r(&t, &when);
    std::array<char, 32> text{};
    std::strftime(text.data(), text.size(), "%Y-%m-%d %H:%M:%S", &when);
    return text.data();
}

std::string JournalPathFor(const Options& options, bool playing_headless)
{
    if (options.journal == "off") return {};
    if (!options.journal.empty()) return options.journal;
    if (playing_headless) return {};
    return DefaultJournalPath();
}

std::unique_ptr<Journal> JournalFor(const Options& options, const std::string& command_line,
                                    std::function<std::string()> now, std::ostream& err)
{
    const std::string path = JournalPathFor(options, options.headless);
    if (path.empty()) return nullptr;
    if (options.journal.empty()) MakeParentFolders(path);
    const bool mono =
        options.display == platform::Display::Hercules || options.display == platform::Display::Mda;
    const bool palette_one = !options.params.empty() && options.params[0].rfind("/1", 0) == 0;
    Sitting sitting{options.player.empty() ? DefaultPlayer() : options.player,
                    std::string(DisplayOptionName(options.display)),
                    mono          ? ""
                    : palette_one ? "1"
                                  : "0",
                    command_line, now()};
    return std::make_unique<Journal>(path, std::move(sitting), err, std::move(now));
}

long long ForgetPlayer(const std::string& path, const std::string& player, std::ostream& err)
{
    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
    long long rounds = -1;
    if (rc == SQLITE_OK) {
        sqlite3_busy_timeout(db, 2000);
        Sql sql(db);
        rc = sql.Exec("PRAGMA foreign_keys=ON");
        // The deleted rows' bytes are overwritten, not only unlinked.
        if (rc == SQLITE_OK) rc = sql.Exec("PRAGMA secure_delete=ON");
        if (rc == SQLITE_OK) rc = sql.Exec("BEGIN IMMEDIATE");
        for (const char* table : {"rounds", "score_records", "sittings"}) {
            if (rc != SQLITE_OK) break;
            Statement s(db, std::string("DELETE FROM ") + table + " WHERE player = ?1");
            s.Bind(1, player);
            rc = s.Run();
            if (rc == SQLITE_OK && rounds < 0) rounds = sqlite3_changes(db);
        }
        if (rc == SQLITE_OK) rc = sql.Exec("COMMIT");
        if (rc != SQLITE_OK && sqlite3_get_autocommit(db) == 0) sql.Exec("ROLLBACK");
    }
    if (rc != SQLITE_OK) {
        err << "gtn: journal " << Printable(path) << ": " << Reason(rc, db) << '\n';
        rounds = -1;
    }
    sqlite3_close_v2(db);
    return rounds;
}

}  // namespace host
