// SPDX-License-Identifier: GPL-3.0-or-later
// The speaker as the runner's WAV records it: the breaks of a tune's repeated notes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "host/headless/headless_host.h"
#include "platform/console.h"
#include "score/score.h"
#include "support/test_machine.h"

namespace {

constexpr int RateHz = 48000;
constexpr size_t HeaderBytes = 44;

// The samples of a 16-bit mono WAV.
std::vector<int16_t> WavSamples(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)),
                                  std::istreambuf_iterator<char>());
    std::vector<int16_t> samples;
    for (size_t i = HeaderBytes; i + 1 < bytes.size(); i += 2)
        samples.push_back(static_cast<int16_t>(static_cast<uint8_t>(bytes[i]) |
                                               (static_cast<uint8_t>(bytes[i + 1]) << 8)));
    return samples;
}

// Where the sound stops between `from` and `to` (samples): each stretch whose
// peak over every tenth of a millisecond stays below a tenth of the tune's
// level, as [begin, end) in microseconds.
std::vector<std::pair<double, double>> Breaks(const std::vector<int16_t>& s, size_t from, size_t to)
{
    constexpr size_t Window = RateHz / 10000;
    int peak_all = 0;
    for (size_t i = from; i < to; ++i) peak_all = std::max(peak_all, std::abs(int{s[i]}));
    std::vector<std::pair<double, double>> quiet;
    for (size_t i = from; i + Window <= to; i += Window) {
        int peak = 0;
        for (size_t j = i; j < i + Window; ++j) peak = std::max(peak, std::abs(int{s[j]}));
        if (peak * 10 >= peak_all) continue;
        const double at_us = static_cast<double>(i) * 1e6 / RateHz;
        const double end_us = static_cast<double>(i + Window) * 1e6 / RateHz;
        if (!quiet.empty() && std::fabs(quiet.back().second - at_us) < 1)
            quiet.back().second = end_us;
        else
            quiet.push_back({at_us, end_us});
    }
    return quiet;
}

TEST(SpeakerWav, GrumblinsFullMarksTuneBreaksItsNotesWhereItsTableSaysOffAndNowhereElse)
{
    const auto dir = std::filesystem::temp_directory_path() /
                     ("gtn_speaker_wav_" + std::to_string(::testing::UnitTest::GetInstance()
                                                              ->random_seed()));
    std::filesystem::create_directories(dir);
    host::HeadlessConfig config;
    config.wav_path = (dir / "tune.wav").string();
    std::vector<host::SpeakerEvent> log;
    {
        testing_support::TestMachine pc(platform::Display::Cga, {},
                                        testing_support::NineOClockUs, config);
        pc.Run([] {
            platform::Delay(100);
            score::FullMarksTune(score::Game::Grumblins);
            platform::Delay(100);
        });
        log = pc.SpeakerLog();
        pc.Host().Finish(0);
    }
    const std::vector<int16_t> samples = WavSamples(config.wav_path);
    std::filesystem::remove_all(dir);
    ASSERT_GE(log.size(), 2u);

    // Where the program turned the speaker off and on again in the same moment.
    std::vector<double> offs_us;
    for (size_t i = 1; i < log.size(); ++i)
        if (log[i - 1].hz == 0 && log[i].hz != 0 && log[i].micros == log[i - 1].micros)
            offs_us.push_back(static_cast<double>(log[i].micros));
    // The tune's table: seven "off" in the first verse, five in the second, four
    // in the third, five in the fourth (one of them in its ending).
    EXPECT_EQ(offs_us.size(), 21u);

    const auto first = static_cast<size_t>(log.front().micros * RateHz / 1000000);
    const auto last = static_cast<size_t>(log.back().micros * RateHz / 1000000);
    ASSERT_LE(last, samples.size());
    const auto breaks = Breaks(samples, first + RateHz / 1000, last - RateHz / 1000);
    ASSERT_EQ(breaks.size(), offs_us.size());
    for (size_t i = 0; i < breaks.size(); ++i) {
        // At the NoSound, 8 ms long, out of the next note's start; the
        // band-limited edges blur each end by a third of a millisecond, the look by a tenth.
        EXPECT_NEAR(breaks[i].first, offs_us[i], 500) << "break " << i;
        EXPECT_NEAR(breaks[i].second, offs_us[i] + 8000, 500) << "break " << i;
    }
}

}  // namespace
