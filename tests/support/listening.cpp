// SPDX-License-Identifier: GPL-3.0-or-later
// Tones in clock ticks, and the speaker spy.
#include "support/listening.h"

namespace testing_support {

// Turns the speaker log into tones counted in clock ticks, and puts a spy between a machine and
// its host. The spy installs itself when built, forwards each host call, and puts the test
// machine's host back when destroyed, so the test machine must outlive it.
std::ostream& operator<<(std::ostream& os, const Tone& t)
{
    return os << '{' << t.hz << ", " << t.ticks << '}';
}

std::vector<Tone> TonesSince(TestMachine& pc, size_t from)
{
    const uint64_t tod_us = pc.Pc().clock.start_time_of_day_us;
    auto tick = [tod_us](uint64_t us) {
        // Rounds down to whole ticks since midnight, at about 54.9 ms each: a tone from 50 to 60
        // ms counts 1 - 0 = 1 tick.
        return (tod_us + us) * platform::PitClockHz / 65536 / 1000000;
    };
    const auto& log = pc.SpeakerLog();
    std::vector<Tone> tones;
    for (size_t i = from; i < log.size(); ++i) {
        const uint64_t end_us = i + 1 < log.size() ? log[i + 1].micros : pc.Host().Now();
        tones.push_back({log[i].hz, tick(end_us) - tick(log[i].micros)});
    }
    return tones;
}

SpeakerSpy::SpeakerSpy(TestMachine& pc, std::function<void(uint16_t)> on_tone)
    : pc_(pc), on_tone_(std::move(on_tone))
{
    pc_.Pc().host = this;
}

SpeakerSpy::~SpeakerSpy()
{
    pc_.Pc().host = &pc_.Host();
}

uint64_t SpeakerSpy::Microseconds()
{
    return pc_.Host().Microseconds();
}

void SpeakerSpy::Sleep(uint32_t micros)
{
    pc_.Host().Sleep(micros);
}

void SpeakerSpy::Poll(platform::Machine& m, platform::Wait why)
{
    pc_.Host().Poll(m, why);
}

void SpeakerSpy::SpeakerChanged(uint64_t micros, uint16_t hz)
{
    pc_.Host().SpeakerChanged(micros, hz);
    // Called unchecked, so an empty function would throw here.
    on_tone_(hz);
}

void SpeakerSpy::VideoModeChanged(const platform::Machine& m)
{
    pc_.Host().VideoModeChanged(m);
}

}  // namespace testing_support
