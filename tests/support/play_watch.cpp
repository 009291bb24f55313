// SPDX-License-Identifier: GPL-3.0-or-later
// Watching a game play: looks, pixels and images, tones after a shot, and the spying host.
#include "support/play_watch.h"

namespace testing_support {

// Reads pixels of the play viewport and of captured images, finds where the lasting tones begin in
// the speaker log, and adds sleep and poll callbacks to the speaker spy. Each HostSpy callback may
// be left empty, and the call still reaches the host.
Decide MarkTones(TestMachine& pc, size_t& mark)
{
    // Both are held by reference, so they must live until the child takes this step.
    return Look([&pc, &mark] { mark = pc.SpeakerLog().size(); });
}

uint8_t ViewPixel(const TestMachine& pc, int x, int y)
{
    return pc.PixelAt(x + PlayViewLeft, y + PlayViewTop);
}

int ImageWidth(const platform::Image& image)
{
    return image.Data()[0] | image.Data()[1] << 8;
}

int ImageHeight(const platform::Image& image)
{
    return image.Data()[2] | image.Data()[3] << 8;
}

uint8_t ImagePixel(const platform::Image& image, int col, int row)
{
    return image.Data()[4 + row * ImageWidth(image) + col];
}

// An image byte of 5 over a background of 1 must show as 5 ^ 1 = 4.
bool ImageShownAt(const TestMachine& pc, const platform::Image& image, int x, int y, uint8_t under)
{
    if (image.Empty()) return false;
    for (int row = 0; row < ImageHeight(image); ++row)
        for (int col = 0; col < ImageWidth(image); ++col)
            if (ViewPixel(pc, x + col, y + row) != (ImagePixel(image, col, row) ^ under))
                return false;
    return true;
}

std::vector<Tone> TonesAfterBlips(TestMachine& pc, size_t from)
{
    const auto& log = pc.SpeakerLog();
    constexpr uint64_t BlipUs = 20000;
    while (from < log.size()) {
        const uint64_t end_us = from + 1 < log.size() ? log[from + 1].micros : pc.Host().Now();
        // Silences count as entries too. With lengths of 1, 2 and 110 ms the third is the first
        // kept, and short ones after it stay.
        if (end_us - log[from].micros >= BlipUs) break;
        ++from;
    }
    return TonesSince(pc, from);
}

HostSpy::HostSpy(TestMachine& pc)
    : SpeakerSpy(pc, [this](uint16_t hz) {
          // Looks up on_tone at each change, since the member is built after the base class and
          // may be set later.
          if (on_tone) on_tone(hz);
      })
{
}

void HostSpy::Sleep(uint32_t micros)
{
    if (on_sleep) on_sleep(micros);
    SpeakerSpy::Sleep(micros);
}

void HostSpy::Poll(platform::Machine& m, platform::Wait why)
{
    if (on_poll) on_poll(why);
    SpeakerSpy::Poll(m, why);
}

}  // namespace testing_support
