// SPDX-License-Identifier: GPL-3.0-or-later
// The PC speaker on PIT channel 2: Sound, NoSound and Delay.
#include "platform/bios.h"
#include "platform/console.h"
#include "platform/host.h"
#include "platform/machine.h"

namespace platform {

uint16_t PitDivisor(uint16_t hz)
{
    if (hz == 0) return 0;
    const uint32_t divisor = PitClockHz / hz;
    return static_cast<uint16_t>(divisor > 0xFFFF ? 0xFFFF : divisor);
}

double PitFrequency(uint16_t divisor)
{
    return static_cast<double>(PitClockHz) / (divisor == 0 ? 65536.0 : divisor);
}

void Sound(uint16_t hz)
{
    // A tone of 0 Hz would divide by zero on the PIT; it means silence here.
    if (hz == 0) {
        NoSound();
        return;
    }
    Machine& m = Pc();
    if (m.speaker.hz == hz) return;
    m.speaker.hz = hz;
    m.speaker.divisor = PitDivisor(hz);
    if (m.host != nullptr) m.host->SpeakerChanged(m.host->Microseconds(), hz);
}

void NoSound()
{
    Machine& m = Pc();
    if (m.speaker.hz == 0) return;
    m.speaker.hz = 0;
    m.speaker.divisor = 0;
    if (m.host != nullptr) m.host->SpeakerChanged(m.host->Microseconds(), 0);
}

void Delay(uint16_t ms)
{
    Machine& m = Pc();
    if (m.host != nullptr) m.host->Sleep(static_cast<uint32_t>(ms) * 1000);
}

}  // namespace platform
