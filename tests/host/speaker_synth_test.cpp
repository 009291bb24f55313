// SPDX-License-Identifier: GPL-3.0-or-later
// The speaker's sound: pitch, timing, band limit, volume and the cone filter.
#include "host/speaker_synth.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>
#include <tuple>
#include <utility>
#include <vector>

#include "platform/bios.h"

namespace {

constexpr int RateHz = 48000;

// The PIT's tone for a requested frequency.
double PitTone(uint16_t hz)
{
    return platform::PitFrequency(platform::PitDivisor(hz));
}

std::vector<float> RenderTone(uint16_t hz, float volume, bool cone, size_t frames = RateHz)
{
    host::SpeakerSynth synth(RateHz, volume, cone);
    synth.Push(0, hz);
    std::vector<float> out(frames);
    synth.Render(out.data(), out.size());
    return out;
}

// The amplitude of the component at `hz`, through a Hann window.
double Magnitude(const std::vector<float>& s, double hz)
{
    std::complex<double> sum = 0;
    const double n = static_cast<double>(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        const double window = 0.5 - 0.5 * std::cos(2 * std::numbers::pi * i / n);
        sum += s[i] * window * std::polar(1.0, -2 * std::numbers::pi * hz * i / RateHz);
    }
    return 4 * std::abs(sum) / n;  // 2 for one side of the spectrum, 2 for the window's gain
}

// Times (in samples) where the signal crosses zero upwards, between samples.
std::vector<double> RisingCrossings(const std::vector<float>& s)
{
    std::vector<double> at;
    for (size_t i = 1; i < s.size(); ++i)
        if (s[i - 1] < 0 && s[i] >= 0)
            at.push_back(static_cast<double>(i - 1) + s[i - 1] / (s[i - 1] - s[i]));
    return at;
}

TEST(SpeakerSynth, ToneHasThePitsPitch)
{
    for (uint16_t hz : {131, 440, 2000}) {
        const auto rising = RisingCrossings(RenderTone(hz, 1, false));
        ASSERT_GE(rising.size(), 100u) << hz;
        const double measured =
            (rising.size() - 1) * static_cast<double>(RateHz) / (rising.back() - rising.front());
        EXPECT_NEAR(measured, PitTone(hz), PitTone(hz) * 1e-4) << hz;
    }
}

TEST(SpeakerSynth, HarmonicsAboveHalfTheRateDoNotFoldBack)
{
    // A square wave's odd harmonics: the 5th and 7th of this tone lie above
    // 24 kHz, and sampled naively would come back at these frequencies.
    const double f = PitTone(7000);
    const auto s = RenderTone(7000, 1, false);
    const double fundamental = Magnitude(s, f);
    EXPECT_NEAR(fundamental, 4 / std::numbers::pi * 0.5, 0.02);
    EXPECT_LT(Magnitude(s, RateHz - 5 * f), fundamental * 1e-3);
    EXPECT_LT(Magnitude(s, 7 * f - RateHz), fundamental * 1e-3);
    // Harmonics in the band stay: the third at a third of the fundamental.
    const auto low = RenderTone(2000, 1, false);
    EXPECT_NEAR(Magnitude(low, 3 * PitTone(2000)) / Magnitude(low, PitTone(2000)), 1.0 / 3, 0.02);
}

TEST(SpeakerSynth, ShortToneSoundsForItsLengthAtItsTime)
{
    // 1 ms of 2 kHz starting 10 ms in, as a crackle would make it.
    host::SpeakerSynth synth(RateHz, 1, false);
    synth.Push(10000, 2000);
    synth.Push(11000, 0);
    std::vector<float> out(RateHz / 50);
    synth.Render(out.data(), out.size());
    EXPECT_EQ(synth.RenderedMicros(), 20000u);
    std::vector<size_t> loud;
    for (size_t i = 0; i < out.size(); ++i)
        if (std::fabs(out[i]) > 0.25f) loud.push_back(i);
    ASSERT_FALSE(loud.empty());
    // 48 samples a millisecond; the band-limited edges blur each end by about a sample.
    EXPECT_NEAR(static_cast<double>(loud.front()), 480, 1.5);
    EXPECT_NEAR(static_cast<double>(loud.back()), 528, 1.5);
    // Two periods: the wave swings up from its low half once, between them.
    int swings_up = 0;
    bool low = false;
    for (float v : out) {
        if (v < -0.25f) low = true;
        if (v > 0.25f && low) {
            ++swings_up;
            low = false;
        }
    }
    EXPECT_EQ(swings_up, 1);
    const auto quiet = [](float v) { return std::fabs(v) < 1e-3f; };
    EXPECT_TRUE(std::all_of(out.begin(), out.begin() + 460, quiet));
    EXPECT_TRUE(std::all_of(out.begin() + 550, out.end(), quiet));
}

TEST(SpeakerSynth, ChangeArrivingLateSoundsAtOnce)
{
    host::SpeakerSynth synth(RateHz, 1, false);
    std::vector<float> out(4800);
    synth.Render(out.data(), out.size());
    synth.Push(0, 1000);  // 100 ms late
    synth.Render(out.data(), out.size());
    EXPECT_GE(RisingCrossings(out).size(), 99u);
}

TEST(SpeakerSynth, VolumeScalesTheWave)
{
    const double full = Magnitude(RenderTone(440, 1, false), PitTone(440));
    EXPECT_NEAR(Magnitude(RenderTone(440, 0.5f, false), PitTone(440)) / full, 0.5, 0.01);
    const auto silent = RenderTone(440, 0, false);
    EXPECT_TRUE(std::all_of(silent.begin(), silent.end(), [](float v) { return v == 0; }));
}

TEST(SpeakerSynth, ConeFilterKeepsTheMiddleAndCutsTheEnds)
{
    struct Case {
        uint16_t hz;
        double low, high;  // the fundamental's gain through the cone
    };
    for (const Case c : {Case{1000, 0.9, 1.05}, Case{40, 0, 0.15}, Case{12000, 0, 0.2}}) {
        const double f = PitTone(c.hz);
        const double gain =
            Magnitude(RenderTone(c.hz, 1, true), f) / Magnitude(RenderTone(c.hz, 1, false), f);
        EXPECT_GE(gain, c.low) << c.hz;
        EXPECT_LE(gain, c.high) << c.hz;
    }
}

// The stretches of silence in `s`: where its peak over each tenth of a
// millisecond stays below a tenth of the tone's, as [first, end) in samples.
std::vector<std::pair<size_t, size_t>> Silences(const std::vector<float>& s)
{
    constexpr size_t Window = RateHz / 10000;
    std::vector<std::pair<size_t, size_t>> quiet;
    for (size_t i = 0; i + Window <= s.size(); i += Window) {
        float peak = 0;
        for (size_t j = i; j < i + Window; ++j) peak = std::max(peak, std::fabs(s[j]));
        if (peak >= 0.05f) continue;
        if (!quiet.empty() && quiet.back().second == i)
            quiet.back().second = i + Window;
        else
            quiet.push_back({i, i + Window});
    }
    return quiet;
}

std::vector<float> Rendered(const std::vector<std::pair<uint64_t, uint16_t>>& changes,
                            size_t frames)
{
    host::SpeakerSynth synth(RateHz, 1, false);
    for (const auto& [micros, hz] : changes) synth.Push(micros, hz);
    std::vector<float> out(frames);
    synth.Render(out.data(), out.size());
    return out;
}

TEST(SpeakerSynth, ANoSoundBetweenTwoTonesIsABreakTakenFromTheSecond)
{
    struct Case {
        const char* what;
        uint64_t second_at_us;   // the NoSound is at 100 ms
        uint64_t second_end_us;  // the second tone's end
        size_t break_begin_us, break_end_us;
    };
    const Case cases[] = {
        // No time between: the break lasts 8 ms and the second tone starts that much later.
        {"at once", 100000, 200000, 100000, 108000},
        // A short silence becomes a break; a long one stays as it was.
        {"3 ms", 103000, 200000, 100000, 108000},
        {"20 ms", 120000, 200000, 100000, 120000},
        // A tone shorter than two breaks gives up half of itself.
        {"short tone", 100000, 110000, 100000, 105000},
    };
    for (const Case& c : cases) {
        const auto out = Rendered(
            {{0, 440}, {100000, 0}, {c.second_at_us, 440}, {c.second_end_us, 0}}, RateHz / 4);
        const auto quiet = Silences(out);
        ASSERT_GE(quiet.size(), 2u) << c.what;
        // The band-limited edges blur each end of the break by about a sample.
        EXPECT_NEAR(static_cast<double>(quiet[0].first), c.break_begin_us * 0.048, 6) << c.what;
        EXPECT_NEAR(static_cast<double>(quiet[0].second), c.break_end_us * 0.048, 6) << c.what;
        // The rhythm is kept: the second tone ends where the program ended it.
        EXPECT_NEAR(static_cast<double>(quiet[1].first), c.second_end_us * 0.048, 6) << c.what;
    }
}

TEST(SpeakerSynth, ASoundRepeatedWhileSoundingGoesOnAsOneToneAtItsPitch)
{
    // Ten 1 ms Sound(523) in a row, as a beep makes them, and then a change of
    // note without a NoSound: one unbroken wave at the PIT's pitch each.
    std::vector<std::pair<uint64_t, uint16_t>> changes;
    for (uint64_t ms = 0; ms < 200; ++ms) changes.push_back({ms * 1000, 523});
    changes.push_back({200000, 659});
    changes.push_back({400000, 0});
    const auto out = Rendered(changes, RateHz / 2);
    const auto quiet = Silences(out);
    ASSERT_EQ(quiet.size(), 1u);
    EXPECT_NEAR(static_cast<double>(quiet[0].first), 400 * 48, 6);
    for (const auto& [from, to, hz] : {std::tuple{0, 190, 523}, std::tuple{210, 390, 659}}) {
        const std::vector<float> part(out.begin() + from * 48, out.begin() + to * 48);
        const auto rising = RisingCrossings(part);
        ASSERT_GE(rising.size(), 50u) << hz;
        const double measured =
            (rising.size() - 1) * static_cast<double>(RateHz) / (rising.back() - rising.front());
        EXPECT_NEAR(measured, PitTone(static_cast<uint16_t>(hz)), PitTone(523) * 1e-3) << hz;
    }
}

}  // namespace
