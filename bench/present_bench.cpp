// SPDX-License-Identifier: GPL-3.0-or-later
// Time to turn one 320x200 CGA picture into the window's pixels: converted and sharply scaled.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "host/screen_image.h"
#include "host/window/sdl_host.h"
#include "platform/machine.h"

namespace {

// A picture with all four colours, in bands and a checker, as a game scene
// has them; `shift` moves every pixel to the next colour.
void DrawScene(platform::Machine& m, int shift = 0)
{
    m.video.kind = platform::VideoKind::CgaGraphics;
    m.video.width = platform::CgaWidth;
    m.video.height = platform::CgaHeight;
    m.video.cga_background = 1;
    for (int y = 0; y < platform::CgaHeight; ++y)
        for (int x = 0; x < platform::CgaWidth; ++x)
            m.video.pixels[static_cast<size_t>(y * platform::CgaWidth + x)] =
                static_cast<uint8_t>((shift + (y < 100 ? x / 40 : x + y)) % 4);
}

void BM_ConvertCgaPicture(benchmark::State& state)
{
    platform::Machine m;
    DrawScene(m);
    host::ScreenImage image;
    for (auto _ : state) {
        host::RenderScreen(m, host::Phosphor::White, true, true, image);
        benchmark::DoNotOptimize(image.pixels.data());
    }
}
BENCHMARK(BM_ConvertCgaPicture)->Unit(benchmark::kMicrosecond);

// Converting and sharp scaling into a window of `scale` times 320x240, every
// pixel changed from one frame to the next. It runs on SDL's offscreen driver,
// where handing the pixels on costs nothing, unless SDL_VIDEODRIVER names another.
void BM_PresentCgaPicture(benchmark::State& state)
{
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    host::Options options;
    options.scale = static_cast<int>(state.range(0));
    options.mute = true;
    auto sdl = host::CreateSdlHost(options);
    std::vector<platform::Machine> scenes(2);
    DrawScene(scenes[0], 0);
    DrawScene(scenes[1], 1);
    try {
        sdl->VideoModeChanged(scenes[0]);
    } catch (const host::NoDisplay& e) {
        state.SkipWithError(e.what());
        return;
    }
    size_t frame = 0;
    for (auto _ : state) {
        sdl->Present(scenes[frame]);
        frame ^= 1;
    }
}
BENCHMARK(BM_PresentCgaPicture)
    ->Arg(2)
    ->Arg(3)
    ->Arg(4)
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMicrosecond);

}  // namespace
