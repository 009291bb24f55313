// SPDX-License-Identifier: GPL-3.0-or-later
// Timings of the graphics library's hot paths: flood fill, XOR puts, circles and stroked text.
#include <benchmark/benchmark.h>

#include "platform/graphics.h"
#include "platform/machine.h"
#include "platform/system.h"

namespace {

void OpenCga()
{
    platform::ResetMachine(platform::Display::Cga, nullptr);
    int16_t driver = platform::CGA;
    int16_t mode = platform::CGAC0;
    platform::InitGraph(driver, mode, "");
}

// The whole 320x200 page, alternating between two colours so every run fills everything.
void FloodFillWholeScreen(benchmark::State& state)
{
    OpenCga();
    uint16_t colour = 1;
    for (auto _ : state) {
        colour = colour == 1 ? 2 : 1;
        platform::SetFillStyle(platform::SolidFill, colour);
        platform::FloodFill(160, 100, 3);
    }
    benchmark::DoNotOptimize(platform::GetPixel(0, 0));
}
BENCHMARK(FloodFillWholeScreen);

void FloodFillWholeScreenPattern(benchmark::State& state)
{
    OpenCga();
    platform::SetFillStyle(platform::HatchFill, 2);
    for (auto _ : state) platform::FloodFill(160, 100, 3);
    benchmark::DoNotOptimize(platform::GetPixel(0, 0));
}
BENCHMARK(FloodFillWholeScreenPattern);

// A 29x29 sprite, as the games move them.
void XorPut29(benchmark::State& state)
{
    OpenCga();
    platform::Circle(14, 14, 14);
    platform::Image image(platform::ImageSize(0, 0, 28, 28));
    platform::GetImage(0, 0, 28, 28, image.Data());
    for (auto _ : state) platform::PutImage(100, 80, image.Data(), platform::XORPut);
    benchmark::DoNotOptimize(platform::GetPixel(100, 80));
}
BENCHMARK(XorPut29);

void ThousandCircles24(benchmark::State& state)
{
    OpenCga();
    for (auto _ : state) {
        for (int i = 0; i < 1000; ++i)
            platform::Circle(static_cast<int16_t>(40 + i % 240), static_cast<int16_t>(40 + i % 120),
                             24);
    }
    benchmark::DoNotOptimize(platform::GetPixel(0, 0));
}
BENCHMARK(ThousandCircles24)->Unit(benchmark::kMillisecond);

// Twenty characters of the stroked font at 1:1.
void TriplexText20(benchmark::State& state)
{
    OpenCga();
    platform::SetTextStyle(platform::TriplexFont, platform::HorizDir, 4);
    for (auto _ : state) platform::OutTextXY(4, 80, "GLIMP TORVA NESK abc");
    benchmark::DoNotOptimize(platform::GetPixel(0, 0));
}
BENCHMARK(TriplexText20);

}  // namespace
