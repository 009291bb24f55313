// SPDX-License-Identifier: GPL-3.0-or-later
// Result names, scoring and the JSON of the rounds' rows, for the native journal and the page's.
#include "host/round_text.h"

#include <array>
#include <cmath>
#include <cstdio>

namespace host {
namespace {

// The settings columns every row of a game carries.
// Adds "name":value to an object's fields.
void Field(std::string& out, std::string_view name, const std::string& value)
{
    // `out` is the bare list of fields without braces, so empty means that this is the first one
    // and needs no comma. `value` goes in as it stands: text must already have passed through
    // JsonString, while numbers come as plain digits.
    if (!out.empty()) out += ',';
    out += '"';
    out += name;
    out += "\":";
    out += value;
}

// Returns the fields without braces, so that RoundJson and ScoreJson can append their own columns
// before closing the object.
std::string GameFields(const platform::GameReport& g)
{
    std::string out;
    Field(out, "game", JsonString(g.game));
    Field(out, "play_type", std::to_string(g.play_type));
    Field(out, "play_name", JsonString(g.play_name));
    Field(out, "range_choice", std::to_string(g.range_choice));
    Field(out, "range_name", JsonString(g.range_name));
    Field(out, "speed_level", std::to_string(g.speed_level));
    Field(out, "speed_name", JsonString(g.speed_name));
    Field(out, "order_type", std::to_string(g.order_type));
    Field(out, "order_name", JsonString(g.order_name));
    Field(out, "scoring", std::to_string(Scoring(g.score_level)));
    return out;
}

}  // namespace

std::string_view RoundResultName(platform::RoundResult result)
{
    switch (result) {
        case platform::RoundResult::Won:
            return "won";
        case platform::RoundResult::Lost:
            return "lost";
        case platform::RoundResult::TimeUp:
            return "time up";
        case platform::RoundResult::Left:
            // Leaves the switch for the last return, which also answers for a value outside the
            // enumeration.
            break;
    }
    return "left";
}

int Scoring(uint8_t score_level)
{
    // The level is passed on only when it is exactly 5 or 10; a 7, for instance, becomes 0.
    return score_level == 5 || score_level == 10 ? score_level : 0;
}

std::string JsonString(std::string_view text)
{
    std::string out = "\"";
    for (const char c : text) {
        // Where char is signed, bytes from 0x80 up would be negative and pass for control
        // characters below 0x20. As unsigned they reach the last branch, so UTF-8 text is copied
        // unchanged.
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (byte < 0x20 || c == '<' || c == '>' || c == '&') {
            std::array<char, 8> hex{};
            std::snprintf(hex.data(), hex.size(), "\\u%04x", byte);
            out += hex.data();
        } else {
            out += c;
        }
    }
    out += '"';
    return out;
}

std::string RoundJson(const platform::RoundReport& report)
{
    // Holds the play time as a number with three decimals: 1234567 microseconds are 1234.567
    // milliseconds, rounded to 1235 and written as 1.235.
    std::array<char, 32> seconds{};
    // Milliseconds are all a chart or a table can show.
    std::snprintf(seconds.data(), seconds.size(), "%.3f",
                  std::round(static_cast<double>(report.play_us) / 1000.0) / 1000.0);
    std::string out = GameFields(report.game);
    Field(out, "result", JsonString(RoundResultName(report.result)));
    Field(out, "mistakes", std::to_string(report.mistakes));
    // Not passed through JsonString, so the column is a JSON number and not a string.
    Field(out, "seconds", seconds.data());
    return '{' + out + '}';
}

std::string ScoreJson(const platform::ScoreReport& report)
{
    std::string out = GameFields(report.game);
    Field(out, "rounds_won", std::to_string(report.rounds_won));
    Field(out, "rounds_played", std::to_string(report.rounds_played));
    return '{' + out + '}';
}

}  // namespace host
