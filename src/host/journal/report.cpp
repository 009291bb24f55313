// SPDX-License-Identifier: GPL-3.0-or-later
// The journal's report: its tables read with SQLite, written as CSV or into the HTML page that
// carries the chart library and the report's script inside it.
#include "host/journal/report.h"

#include <sqlite3.h>

#include <array>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <sstream>
#include <vector>

#include "host/journal/journal.h"
#include "host/journal/sql.h"
#include "host/options.h"
#include "host/round_text.h"

namespace host {
namespace embedded {
// Reads the journal over a read-only connection and builds the whole report in memory before the
// output file is opened. WriteReport chooses the form by the file's ending: Csv for the rounds
// alone, or three TableJson calls whose JSON goes into the HTML template. SQLite's result code is
// passed along the whole way, so one check decides whether anything is written; a failed read
// leaves an earlier report as it was.
extern const std::string_view ReportHtml;
extern const std::string_view ReportJs;
extern const std::string_view UplotJs;
extern const std::string_view UplotCss;
extern const std::string_view UplotLicense;
}  // namespace embedded

namespace {

// Columns are named rather than taken with *, because each JSON row is a bare array matched to its
// names by position.
constexpr std::string_view ScoreColumns =
    "player, shown, game, play_type, play_name, range_choice, range_name, speed_level, "
    "speed_name, order_type, order_name, scoring, rounds_won, rounds_played, sitting";
constexpr std::string_view SittingColumns = "id, player, started, ended, display, palette, options";

// One table as JSON: {"columns": [...], "rows": [[...], ...]}, numbers as numbers.
int TableJson(sqlite3* db, const std::string& sql, std::string& out)
{
    Statement s(db, sql);
    // The first step comes before the header, so an empty table still gives its column names, with
    // "rows":[]. On an error the JSON is closed all the same, and only the returned code tells
    // that rows are lacking.
    int rc = s.Step();
    out += "{\"columns\":[";
    for (int c = 0; c < s.Columns(); ++c) {
        if (c) out += ',';
        out += JsonString(s.Name(c));
    }
    out += "],\"rows\":[";
    bool first = true;
    for (; rc == SQLITE_ROW; rc = s.Step()) {
        out += first ? "[" : ",[";
        first = false;
        for (int c = 0; c < s.Columns(); ++c) {
            if (c) out += ',';
            // The kind is asked for each value, not once for the column. NULL stays null, apart
            // from an empty string.
            if (s.IsNull(c))
                out += "null";
            else if (s.Kind(c) == SQLITE_INTEGER || s.Kind(c) == SQLITE_FLOAT)
                out += s.Text(c);
            else
                out += JsonString(s.Text(c));
        }
        out += ']';
    }
    out += "]}";
    return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

void Replace(std::string& text, std::string_view marker, std::string_view with)
{
    // Replaces the first occurrence only, and a marker that is absent changes nothing. Each call
    // searches from the start, through text that earlier calls put in, so the order of the calls
    // matters.
    const size_t at = text.find(marker);
    if (at != std::string::npos) text.replace(at, marker.size(), with);
}

int Csv(sqlite3* db, std::string& out)
{
    Statement s(db, "SELECT " + std::string(RoundColumns) + " FROM rounds ORDER BY id");
    int rc = s.Step();
    for (int c = 0; c < s.Columns(); ++c) {
        if (c) out += ',';
        out += CsvField(s.Name(c), false);
    }
    out += "\r\n";
    for (; rc == SQLITE_ROW; rc = s.Step()) {
        for (int c = 0; c < s.Columns(); ++c) {
            if (c) out += ',';
            // Only text values may get the leading quote mark: a number such as -5 must stay a
            // number. NULL becomes an empty field.
            out += CsvField(s.Text(c), s.Kind(c) == SQLITE_TEXT);
        }
        out += "\r\n";
    }
    return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

bool EndsWith(const std::string& text, std::string_view tail)
{
    return text.size() >= tail.size() &&
           text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

}  // namespace

std::string CsvField(std::string_view text, bool is_text)
{
    const bool formula = is_text && !text.empty() &&
                         std::string_view("=+-@\t\r").find(text[0]) != std::string_view::npos;
    // The mark is added before the test for quoting, so it lands inside the quotes: the text =1,2
    // becomes "'=1,2". Inner quotes are doubled, so a"b becomes "a""b".
    std::string field(formula ? "'" : "");
    field += text;
    if (field.find_first_of(",\"\r\n") == std::string::npos) return field;
    std::string quoted = "\"";
    for (const char c : field) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
    return quoted + "\"";
}

bool WriteReport(const std::string& journal_path, const std::string& out_path, std::ostream& err)
{
    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(journal_path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    if (rc == SQLITE_OK) sqlite3_busy_timeout(db, 2000);
    std::string text;
    const bool csv = EndsWith(out_path, ".csv") || EndsWith(out_path, ".CSV");
    if (rc == SQLITE_OK && csv) {
        rc = Csv(db, text);
    } else if (rc == SQLITE_OK) {
        std::string data = "{\"journal\":" + JsonString(journal_path) +
                           ",\"made\":" + JsonString(LocalTimeText(std::time(nullptr))) +
                           ",\"rounds\":";
        rc =
            TableJson(db, "SELECT " + std::string(RoundColumns) + " FROM rounds ORDER BY id", data);
        data += ",\"scores\":";
        if (rc == SQLITE_OK)
            rc = TableJson(
                db, "SELECT " + std::string(ScoreColumns) + " FROM score_records ORDER BY id",
                data);
        data += ",\"sittings\":";
        if (rc == SQLITE_OK)
            rc = TableJson(
                db, "SELECT " + std::string(SittingColumns) + " FROM sittings ORDER BY id", data);
        data += "}";
        text = std::string(embedded::ReportHtml);
        // The data last: nothing in it can be taken for a marker.
        Replace(text, "/*UPLOT_CSS*/", embedded::UplotCss);
        Replace(text, "/*UPLOT_LICENSE*/", embedded::UplotLicense);
        Replace(text, "/*UPLOT_JS*/", embedded::UplotJs);
        Replace(text, "/*REPORT_JS*/", embedded::ReportJs);
        Replace(text, "/*DATA*/", data);
    }
    if (rc != SQLITE_OK) {
        // The message belongs to the connection, so it is read before the close. A failed open
        // usually leaves a handle too, which needs closing here.
        err << "gtn: journal " << Printable(journal_path) << ": "
            << (db != nullptr ? sqlite3_errmsg(db) : sqlite3_errstr(rc)) << '\n';
        sqlite3_close_v2(db);
        return false;
    }
    sqlite3_close_v2(db);
    // Binary mode keeps the CSV's line ends as written on every platform.
    std::ofstream out(out_path, std::ios::binary | std::ios::trunc);
    out << text;
    // Closing flushes the last bytes, so the test below also catches a disk that fills up at the
    // very end.
    out.close();
    if (!out) {
        err << "gtn: cannot write the report " << Printable(out_path) << '\n';
        return false;
    }
    return true;
}

}  // namespace host
