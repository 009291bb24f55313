// SPDX-License-Identifier: GPL-3.0-or-later
// The emulated PC held still while nobody looks: its clock stopped, its speaker cut, then resumed.
#pragma once

#include <cstdint>
#include <optional>

namespace host {

// A speaker change for the sound card, on the host's own clock.
struct SpeakerCue {
    uint64_t host_us = 0;
    uint16_t hz = 0;  // 0: silent
};

// When the page or the window is hidden (a hidden tab, a minimised window) the PC stops: the
// PC's clock is the host's own clock less every hidden stretch, so no tick passes while hidden
// and the program goes on after exactly where it was, with no round lost to the time away. The
// speaker falls silent at the hiding; at the showing the tone that sounded takes up again, for
// the rest of its length. The sound card runs on the host's clock: the host hands it the
// program's speaker changes at HostUs, and the cues Hide and Show give.
class Pause {
   public:
    // The PC's microseconds at the host's moment `host_us` (while hidden, the moment it hid).
    uint64_t PcUs(uint64_t host_us) const
    {
        return (hidden_ ? hidden_at_us_ : host_us) - away_us_;
    }
    // The host's moment of the PC's `pc_us`, taken while shown.
    uint64_t HostUs(uint64_t pc_us) const { return pc_us + away_us_; }
    bool Hidden() const { return hidden_; }
    // The whole time spent hidden so far, the stretch going on included, at `host_us`.
    uint64_t AwayUs(uint64_t host_us) const
    {
        return away_us_ + (hidden_ ? host_us - hidden_at_us_ : 0);
    }

    // The program's speaker sounds `hz` (0: silent) now; Show takes it up again.
    void Speaker(uint16_t hz) { speaker_hz_ = hz; }
    // Hidden at the host's `host_us` (not before the PC's clock was last read, so that it only
    // runs forward): the card's silence, if a tone sounded. Again while
    // hidden: nothing.
    std::optional<SpeakerCue> Hide(uint64_t host_us);
    // Shown again at `host_us` (never before the hiding): the tone that was cut, if one was.
    std::optional<SpeakerCue> Show(uint64_t host_us);

   private:
    bool hidden_ = false;
    uint64_t hidden_at_us_ = 0;
    uint64_t away_us_ = 0;  // the hidden stretches that have ended, together
    uint16_t speaker_hz_ = 0;
};

}  // namespace host
