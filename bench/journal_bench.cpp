// SPDX-License-Identifier: GPL-3.0-or-later
// The journal's write at a round's end, on a journal of 100,000 rounds: it must stay well
// under a frame (16 ms), since the child waits on it.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <sstream>
#include <string>

#include "host/journal/journal.h"

namespace {

platform::RoundReport ARound(int i)
{
    platform::RoundReport r;
    r.game = {"GRUMBLINS", 2, static_cast<uint8_t>(1 + i % 5), 1, 0, 255, "", "1 to 5",
              "BEGINNER",  ""};
    r.result = i % 3 == 0 ? platform::RoundResult::Won : platform::RoundResult::Lost;
    r.mistakes = static_cast<uint16_t>(i % 2);
    r.play_us = 20000000;
    return r;
}

// A journal file of 100,000 rounds, made once for every benchmark here.
const std::string& FullJournal()
{
    static const std::string path = [] {
        const auto dir = std::filesystem::temp_directory_path() /
                         ("gtn_journal_bench_" + std::to_string(getpid()));
        std::filesystem::create_directories(dir);
        const std::string file = (dir / "journal.sqlite3").string();
        std::ostringstream err;
        host::Journal journal(file, {"Ann", "vga", "0", "", "2026-03-02 09:00:00"}, err,
                              [] { return std::string("2026-03-02 10:00:00"); });
        for (int i = 0; i < 100000; ++i) journal.Round(ARound(i));
        return file;
    }();
    // The folder goes when the benchmarks end.
    static const struct Remover {
        ~Remover() { std::filesystem::remove_all(std::filesystem::path(path).parent_path()); }
    } remover;
    return path;
}

void RoundIntoAFullJournal(benchmark::State& state)
{
    std::ostringstream err;
    host::Journal journal(FullJournal(), {"Ann", "vga", "0", "", "2026-03-02 09:00:00"}, err,
                          [] { return std::string("2026-03-02 10:00:00"); });
    int i = 0;
    for (auto _ : state) journal.Round(ARound(i++));
    state.counters["error_bytes"] = static_cast<double>(err.str().size());
}
BENCHMARK(RoundIntoAFullJournal)->Unit(benchmark::kMillisecond);

// Opening it at the start of a run: the schema's check and the sitting's row; not in a round.
void OpenAFullJournal(benchmark::State& state)
{
    FullJournal();
    for (auto _ : state) {
        std::ostringstream err;
        host::Journal journal(FullJournal(), {"Ann", "vga", "0", "", "2026-03-02 09:00:00"}, err,
                              [] { return std::string("2026-03-02 10:00:00"); });
        benchmark::DoNotOptimize(journal.Waiting());
    }
}
BENCHMARK(OpenAFullJournal)->Unit(benchmark::kMillisecond);

}  // namespace
