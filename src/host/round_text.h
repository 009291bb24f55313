// SPDX-License-Identifier: GPL-3.0-or-later
// The rounds' reports as the journals keep them: result names, scoring, and JSON for the page.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/round_report.h"

namespace host {

// "won", "lost", "time up" or "left".
std::string_view RoundResultName(platform::RoundResult result);

// The journal's scoring column: 5, 10, or 0 for none.
int Scoring(uint8_t score_level);

// A JSON string, safe inside an HTML <script> element as well: < > and & are escapes, so no
// text can close the element it stands in.
std::string JsonString(std::string_view text);

// A round's row and a score record's row as JSON objects, with the journal's column names.
std::string RoundJson(const platform::RoundReport& report);
std::string ScoreJson(const platform::ScoreReport& report);

}  // namespace host
