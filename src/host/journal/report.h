// SPDX-License-Identifier: GPL-3.0-or-later
// gtn --report: the journal as one self-contained HTML page with charts, or as CSV.
#pragma once

#include <ostream>
#include <string>
#include <string_view>

namespace host {

// Where --report writes without a file name: the current folder.
constexpr std::string_view DefaultReportFile = "glimp-torva-nesk-report.html";

// The rounds' columns, in the order the CSV and the report's data give them.
constexpr std::string_view RoundColumns =
    "player, ended, game, play_type, play_name, range_choice, range_name, speed_level, "
    "speed_name, order_type, order_name, scoring, result, mistakes, seconds, sitting";

// Writes the report of the journal at `journal_path` into `out_path`: CSV when the name ends
// in .csv, otherwise HTML. False, with one line on `err`, when either file fails.
bool WriteReport(const std::string& journal_path, const std::string& out_path, std::ostream& err);

// A CSV field: quoted when it must be, and a text a spreadsheet would take for a formula
// (beginning with =, +, -, @, a tab or a carriage return) kept as text with a leading '.
std::string CsvField(std::string_view text, bool is_text);

}  // namespace host
