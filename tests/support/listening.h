// SPDX-License-Identifier: GPL-3.0-or-later
// What a child hears and sees while the program runs on: tones counted in clock ticks, and a
// look at the machine each time the speaker changes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <ostream>
#include <vector>

#include "platform/host.h"
#include "support/test_machine.h"

namespace testing_support {

// A tone and the BIOS tick boundaries it lasted over, which is what WaitTicks counts: a tone
// of WaitTicks(n) is n ticks wherever in a tick it began; a NoSound between two notes is 0.
struct Tone {
    uint16_t hz = 0;  // 0: silent
    uint64_t ticks = 0;
    bool operator==(const Tone&) const = default;
};
std::ostream& operator<<(std::ostream& os, const Tone& t);

// The tones from speaker change `from` on; the last one lasts until now.
std::vector<Tone> TonesSince(TestMachine& pc, size_t from = 0);

// Passes everything to the test machine's host, and tells `on_tone` each speaker change as it
// happens, so a test can look at the screen, or type, in the middle of an animation or a tune.
class SpeakerSpy : public platform::Host {
   public:
    SpeakerSpy(TestMachine& pc, std::function<void(uint16_t hz)> on_tone);
    ~SpeakerSpy() override;
    SpeakerSpy(const SpeakerSpy&) = delete;
    SpeakerSpy& operator=(const SpeakerSpy&) = delete;

    uint64_t Microseconds() override;
    void Sleep(uint32_t micros) override;
    void Poll(platform::Machine& m, platform::Wait why) override;
    void SpeakerChanged(uint64_t micros, uint16_t hz) override;
    void VideoModeChanged(const platform::Machine& m) override;

   private:
    TestMachine& pc_;
    std::function<void(uint16_t)> on_tone_;
};

}  // namespace testing_support
