// SPDX-License-Identifier: GPL-3.0-or-later
// The display's refreshes, and which moments of the run show a new picture.
#include "host/present_schedule.h"

#include <algorithm>
#include <limits>

namespace host {
namespace {

bool SamePicture(const ScreenImage& a, const ScreenImage& b)
{
    return a.width == b.width && a.height == b.height && a.pixels == b.pixels;
}

// The result is strictly later than `micros`: 249999 gives 250000, and 250000 itself gives 500000.
// Pass relies on this to move on after each look at a text screen.
uint64_t NextBlinkChange(uint64_t micros)
{
    return (micros / PresentSchedule::BlinkPhaseUs + 1) * PresentSchedule::BlinkPhaseUs;
}

}  // namespace

// The period is rounded up, so 60 Hz gives (1000000 + 59) / 60 = 16667. A rate of 0 takes the
// default, which also keeps the division defined.
PresentSchedule::PresentSchedule(uint32_t refresh_hz, Phosphor phosphor, ColourView colours)
    : period_us_((1000000 + (refresh_hz == 0 ? DefaultRefreshHz : refresh_hz) - 1) /
                 (refresh_hz == 0 ? DefaultRefreshHz : refresh_hz)),
      phosphor_(phosphor),
      colours_(colours)
{
}

void PresentSchedule::Pass(const platform::Machine& m, uint64_t now_us, const FrameSink& present)
{
    uint64_t from = checked_us_;
    checked_us_ = std::max(checked_us_, now_us);
    if (!m.video.changed_once) return;
    for (;;) {
        const uint64_t at = NextChangeUs(m);
        if (at > now_us) return;
        // The screen stood as it is from `from` on, so it is seen from there.
        const uint64_t seen = std::max(at, from);
        const bool phase = BlinkVisible(seen);
        RenderScreen(m, phosphor_, phase, phase, candidate_, colours_);
        // Noted even when the picture turns out the same, so that NextChangeUs moves on to the
        // next blink or to never and the loop ends.
        looked_serial_ = m.video.serial;
        looked_us_ = seen;
        from = seen;
        // A picture dropped here leaves `presented_us_` alone, so it starts no new refresh period.
        if (presented_ && SamePicture(candidate_, picture_)) continue;
        std::swap(candidate_, picture_);
        presented_ = true;
        presented_us_ = seen;
        if (present) present(seen, picture_);
    }
}

uint64_t PresentSchedule::NextChangeUs(const platform::Machine& m) const
{
    constexpr uint64_t Never = std::numeric_limits<uint64_t>::max();
    if (!m.video.changed_once) return Never;
    if (!presented_) return 0;
    const uint64_t due = presented_us_ + period_us_;
    if (m.video.serial != looked_serial_) return std::max(due, looked_us_);
    if (m.video.kind != platform::VideoKind::Text) return Never;
    // A blink change also waits for the refresh: with a picture presented and looked at at 240000,
    // the phase turns at 250000 but the next one is due at 256667.
    return std::max(due, NextBlinkChange(looked_us_));
}

}  // namespace host
