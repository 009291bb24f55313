// SPDX-License-Identifier: GPL-3.0-or-later
// What the emulated machine needs from the real one. One host per run.
#pragma once

#include <cstdint>

#include "platform/machine.h"
#include "platform/round_report.h"
#include "platform/wanted_keys.h"

namespace platform {

class Host {
   public:
    virtual ~Host() = default;
    // Monotonic microseconds since the PC started.
    virtual uint64_t Microseconds() = 0;
    // Lets time pass: Delay() and idle waits.
    virtual void Sleep(uint32_t micros) = 0;
    // A round ended, or a score record was shown; called when the program next waits for a
    // key, so the picture and sound of the round's end are done. A host without a journal
    // ignores them.
    virtual void RoundEnded(const RoundReport& report) { (void)report; }
    virtual void ScoreRecordShown(const ScoreReport& report) { (void)report; }
    // Delivers keys and shift state into the machine and presents the screen
    // if due; `why` says what the program is waiting for.
    virtual void Poll(Machine& m, Wait why) = 0;
    // The screen now shown takes these keys (WantKeys); a host with no use for them ignores them.
    virtual void KeysWanted(std::span<const WantedKey> keys) { (void)keys; }
    // The speaker started a tone of `hz` (0: silent) at `micros`.
    virtual void SpeakerChanged(uint64_t micros, uint16_t hz) = 0;
    // The video mode changed: open, resize or retitle the window.
    virtual void VideoModeChanged(const Machine& m) = 0;
};

}  // namespace platform
