// SPDX-License-Identifier: GPL-3.0-or-later
// Processor time to render one second of speaker sound, in sound-card-sized blocks.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>

#include "host/speaker_synth.h"

namespace {

constexpr int RateHz = 48000;
constexpr size_t CallbackFrames = 480;  // what the SDL host asks for at a time

void RenderSecond(host::SpeakerSynth& synth)
{
    std::array<float, CallbackFrames> out{};
    for (int i = 0; i < RateHz / static_cast<int>(CallbackFrames); ++i) {
        synth.Render(out.data(), out.size());
        benchmark::DoNotOptimize(out.data());
    }
}

// A steady tone; the range gives its frequency and whether the cone filter is on.
void BM_SecondOfTone(benchmark::State& state)
{
    host::SpeakerSynth synth(RateHz, 0.7f, state.range(1) != 0);
    synth.Push(0, static_cast<uint16_t>(state.range(0)));
    for (auto _ : state) RenderSecond(synth);
}
BENCHMARK(BM_SecondOfTone)->ArgsProduct({{440, 4000}, {0, 1}})->Unit(benchmark::kMicrosecond);

// Crackles all second long: a new 1 ms tone every millisecond.
void BM_SecondOfCrackles(benchmark::State& state)
{
    host::SpeakerSynth synth(RateHz, 0.7f, false);
    uint64_t second_us = 0;
    for (auto _ : state) {
        state.PauseTiming();
        for (uint64_t ms = 0; ms < 1000; ++ms)
            synth.Push(second_us + ms * 1000, static_cast<uint16_t>(40 + (ms * 7919) % 600));
        second_us += 1000000;
        state.ResumeTiming();
        RenderSecond(synth);
    }
}
BENCHMARK(BM_SecondOfCrackles)->Unit(benchmark::kMicrosecond);

}  // namespace
