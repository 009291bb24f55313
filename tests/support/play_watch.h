// SPDX-License-Identifier: GPL-3.0-or-later
// Watching a game play: the play area's pixels and images, the tones after a shot's blips, and a
// host that lets a test look at the screen in the middle of an animation.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "platform/host.h"
#include "platform/system.h"
#include "support/listening.h"
#include "support/looking.h"
#include "support/test_machine.h"

namespace testing_support {

using Keys = std::vector<platform::BiosKey>;
using Decide = std::function<Keys()>;

// Keeps a note of where the speaker log stood when the child got to this step.
Decide MarkTones(TestMachine& pc, size_t& mark);

// The play viewport that TitlePanel leaves: its top-left corner on the screen.
constexpr int PlayViewLeft = 1;
constexpr int PlayViewTop = 13;
// The colour of a pixel of the play viewport.
uint8_t ViewPixel(const TestMachine& pc, int x, int y);

// A captured image's size and pixels.
int ImageWidth(const platform::Image& image);
int ImageHeight(const platform::Image& image);
uint8_t ImagePixel(const platform::Image& image, int col, int row);
// True when the play viewport at (x, y) shows the image's pixels, put with XOR over a
// background of colour `under` (0: as it was captured).
bool ImageShownAt(const TestMachine& pc, const platform::Image& image, int x, int y,
                  uint8_t under = 0);

// The tones from speaker change `from` on (see TonesSince), leaving out the blips of a shot
// before them: 1 ms steps, or 2 or 3 when the same pitch comes again, far shorter than any tone a
// game waits out.
std::vector<Tone> TonesAfterBlips(TestMachine& pc, size_t from);

// A speaker spy that also tells the test each Delay before it passes and each poll, so that it can
// look at the screen in the middle of an animation. Attached for its lifetime.
class HostSpy : public SpeakerSpy {
   public:
    explicit HostSpy(TestMachine& pc);

    std::function<void(uint16_t hz)> on_tone;
    std::function<void(uint32_t micros)> on_sleep;
    std::function<void(platform::Wait why)> on_poll;

    void Sleep(uint32_t micros) override;
    void Poll(platform::Machine& m, platform::Wait why) override;
};

}  // namespace testing_support
