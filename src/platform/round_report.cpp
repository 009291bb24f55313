// SPDX-License-Identifier: GPL-3.0-or-later
// The rounds' results kept until the program next waits for a key, then handed to the host.
#include "platform/round_report.h"

#include <utility>
#include <vector>

#include "platform/host.h"
#include "platform/machine.h"

namespace platform {
namespace {

struct Reports {
    GameReport game;
    uint64_t round_start_us = 0;
    std::vector<RoundReport> rounds;
    std::vector<ScoreReport> scores;
};

Reports& State()
{
    static Reports reports;
    return reports;
}

}  // namespace

void GameBegins(GameReport game)
{
    State().game = std::move(game);
}

void RoundBegins()
{
    State().round_start_us = NowMicros();
}

void RoundEnds(RoundResult result, int mistakes)
{
    Reports& r = State();
    const uint64_t now = NowMicros();
    const auto counted = static_cast<uint16_t>(mistakes < 0       ? 0
                                               : mistakes > 65535 ? 65535
                                                                  : mistakes);
    r.rounds.push_back(
        {r.game, result, counted, now >= r.round_start_us ? now - r.round_start_us : 0});
}

void ScoreRecordShown(int16_t rounds_won, int16_t rounds_played)
{
    Reports& r = State();
    r.scores.push_back({r.game, rounds_won, rounds_played});
}

void DeliverReports()
{
    Reports& r = State();
    if (r.rounds.empty() && r.scores.empty()) return;
    // Taken out first: a host that ends the run from here leaves nothing to deliver twice.
    std::vector<RoundReport> rounds = std::move(r.rounds);
    std::vector<ScoreReport> scores = std::move(r.scores);
    r.rounds.clear();
    r.scores.clear();
    Host* host = Pc().host;
    if (host == nullptr) return;
    for (const RoundReport& round : rounds) host->RoundEnded(round);
    for (const ScoreReport& score : scores) host->ScoreRecordShown(score);
}

void ResetReports()
{
    State() = Reports{};
}

}  // namespace platform
