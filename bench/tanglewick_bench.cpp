// SPDX-License-Identifier: GPL-3.0-or-later
// What TANGLEWICK's wipe costs to draw, apart from its pacing: the pixels of the upper play area
// cleared one by one, with the pauses between rows passing on virtual time.
#include <benchmark/benchmark.h>

#include "common/display.h"
#include "games/tanglewick/scene.h"
#include "host/headless/headless_host.h"
#include "platform/graphics.h"
#include "platform/machine.h"
#include "shell/startup.h"

namespace {

void Wipe(benchmark::State& state, platform::Display display)
{
    host::HeadlessHost host;
    platform::ResetMachine(display, &host);
    shell::DetectDisplay();
    common::EnterGraphics(1);
    tanglewick::Round.layout = tanglewick::MakeLayout();
    uint64_t paced_us = 0;
    for (auto _ : state) {
        const uint64_t start_us = host.Now();
        tanglewick::Wipe();
        paced_us = host.Now() - start_us;
    }
    state.counters["paced_ms"] = static_cast<double>(paced_us) / 1000.0;
    platform::ResetMachine(platform::Display::Vga, nullptr);
}

void WipeCga(benchmark::State& state)
{
    Wipe(state, platform::Display::Cga);
}
BENCHMARK(WipeCga)->Unit(benchmark::kMillisecond);

void WipeHercules(benchmark::State& state)
{
    Wipe(state, platform::Display::Hercules);
}
BENCHMARK(WipeHercules)->Unit(benchmark::kMillisecond);

}  // namespace
