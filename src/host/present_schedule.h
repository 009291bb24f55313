// When the screen is shown: one schedule of display refreshes that every host presents by.
#pragma once

#include <cstdint>
#include <functional>

#include "host/screen_image.h"
#include "platform/machine.h"

namespace host {

// A picture as it reached the viewer, and the moment of the refresh that showed it.
using FrameSink = std::function<void(uint64_t micros, const ScreenImage& picture)>;

// The display refreshes at a fixed rate from the moment the PC started. At
// each refresh the screen shows what video memory holds then; a refresh that
// would show the same picture as the last one presents nothing. Blinking
// attributes and the text cursor change phase every quarter second. Hosts call
// Pass whenever emulated time has moved; the headless host on virtual time, the
// SDL host on the wall clock, so both show the same pictures for the same run.
class PresentSchedule {
   public:
    static constexpr uint32_t DefaultRefreshHz = 60;
    static constexpr uint64_t BlinkPhaseUs = 250000;

    explicit PresentSchedule(uint32_t refresh_hz = DefaultRefreshHz,
                             Phosphor phosphor = Phosphor::White);

    // Time has moved on to now_us with the screen as the machine holds it: each
    // refresh since the last call that shows a new picture is given to `present`,
    // in order. Nothing is shown before the program first sets a video mode.
    void Pass(const platform::Machine& m, uint64_t now_us, const FrameSink& present);

    // The first moment after the last call at which a refresh could show a new
    // picture without the program drawing: the next refresh when a drawing waits
    // for it, the refresh after the next blink phase in text mode, else never.
    uint64_t NextChangeUs(const platform::Machine& m) const;

    // The last picture presented, and whether there was one.
    const ScreenImage& Picture() const { return picture_; }
    bool Presented() const { return presented_; }
    uint32_t RefreshHz() const { return refresh_hz_; }

    // The moment of refresh k, and the first refresh after a moment.
    uint64_t RefreshUs(uint64_t k) const;
    uint64_t RefreshAfter(uint64_t micros) const;

    static bool BlinkVisible(uint64_t micros) { return (micros / BlinkPhaseUs) % 2 == 0; }

   private:
    uint32_t refresh_hz_ = DefaultRefreshHz;
    Phosphor phosphor_ = Phosphor::White;
    uint64_t next_refresh_ = 0;  // the index of the next refresh to come
    bool presented_ = false;
    uint64_t looked_serial_ = 0;  // the screen's serial at the last picture made
    bool looked_phase_ = false;   // and its blink phase
    uint64_t looked_us_ = 0;      // and the refresh it was made for
    ScreenImage picture_;         // the picture presented last
    ScreenImage candidate_;       // a picture made at a refresh, before it is compared
};

}  // namespace host
