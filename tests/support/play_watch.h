// Watching a game play: the tones it sounded in whole ticks, and a host that lets a test look
// at the screen in the middle of an animation.
#pragma once

#include <cstdint>
#include <functional>
#include <ostream>
#include <vector>

#include "platform/host.h"
#include "support/test_machine.h"

namespace testing_support {

// A tone and the tick boundaries it lasted over, which is what WaitTicks counts.
struct Tone {
    uint16_t hz = 0;
    uint64_t ticks = 0;
    bool operator==(const Tone&) const = default;
};
std::ostream& operator<<(std::ostream& os, const Tone& t);

// The tones from speaker change `from` on, leaving out the blips of a shot before them (steps
// of 1 ms, 2 or 3 when the same pitch comes again): far shorter than any tone a game waits out.
std::vector<Tone> TonesSince(TestMachine& pc, size_t from);

// Passes everything to the test machine's host, and tells the test each tone as it starts, each
// Delay before it passes and each poll, so that it can look at the screen in the middle of an
// animation. Attached for its lifetime.
class HostSpy : public platform::Host {
   public:
    explicit HostSpy(TestMachine& pc);
    ~HostSpy() override;
    HostSpy(const HostSpy&) = delete;
    HostSpy& operator=(const HostSpy&) = delete;

    std::function<void(uint16_t hz)> on_tone;
    std::function<void(uint32_t micros)> on_sleep;
    std::function<void(platform::Wait why)> on_poll;

    uint64_t Microseconds() override;
    void Sleep(uint32_t micros) override;
    void Poll(platform::Machine& m, platform::Wait why) override;
    void SpeakerChanged(uint64_t micros, uint16_t hz) override;
    void VideoModeChanged(const platform::Machine& m) override;

   private:
    TestMachine& pc_;
};

}  // namespace testing_support
