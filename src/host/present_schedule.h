// SPDX-License-Identifier: GPL-3.0-or-later
// When the screen is shown: one schedule of display refreshes that every host presents by.
#pragma once

#include <cstdint>
#include <functional>

#include "host/screen_image.h"
#include "platform/machine.h"

namespace host {

// A picture as it reached the viewer, and the moment it was presented.
using FrameSink = std::function<void(uint64_t micros, const ScreenImage& picture)>;

// The screen shows what video memory holds at every moment, as the card did,
// through a display that refreshes 60 times a second: a changed picture is
// presented as soon as time passes with it on the screen, once at least one
// refresh period has gone by since the last picture presented, so a waiting
// program's change shows at once and a moving one at the display's rate. A
// picture the same as the last presented one is not presented again. Blinking
// attributes and the text cursor change phase every quarter second. Hosts call
// Pass whenever emulated time has moved: the headless host on virtual time, the
// SDL host on the wall clock, so both show the same pictures for the same run.
class PresentSchedule {
   public:
    static constexpr uint32_t DefaultRefreshHz = 60;
    static constexpr uint64_t BlinkPhaseUs = 250000;

    explicit PresentSchedule(uint32_t refresh_hz = DefaultRefreshHz,
                             Phosphor phosphor = Phosphor::White,
                             ColourView colours = ColourView::Normal);

    // Time has moved on from the last call to now_us with the screen as the
    // machine holds it: each picture a viewer saw in that time is given to
    // `present` with its moment, in order. Nothing is shown before the program
    // first sets a video mode.
    void Pass(const platform::Machine& m, uint64_t now_us, const FrameSink& present);

    // The first moment at which a call could present a picture without the
    // program drawing again: when a drawing waits, the end of the refresh
    // period (perhaps already past); in text mode the next blink phase; else never.
    uint64_t NextChangeUs(const platform::Machine& m) const;

    // The last picture presented, and whether there was one.
    const ScreenImage& Picture() const { return picture_; }
    bool Presented() const { return presented_; }
    // The screen's serial when the schedule last looked at it: the picture shown is up to date
    // when this is the machine's serial now.
    uint64_t LookedSerial() const { return looked_serial_; }

    static bool BlinkVisible(uint64_t micros) { return (micros / BlinkPhaseUs) % 2 == 0; }

   private:
    uint64_t period_us_ = 16667;  // one refresh, rounded up to whole microseconds
    Phosphor phosphor_ = Phosphor::White;
    ColourView colours_ = ColourView::Normal;
    uint64_t checked_us_ = 0;  // the screen has stood as it is since the last call, at this time
    bool presented_ = false;
    uint64_t presented_us_ = 0;
    uint64_t looked_serial_ = 0;  // the screen's serial at the last picture made,
    uint64_t looked_us_ = 0;      // and the moment it showed
    ScreenImage picture_;         // the picture presented last
    ScreenImage candidate_;       // a picture made, before it is compared with the last
};

}  // namespace host
