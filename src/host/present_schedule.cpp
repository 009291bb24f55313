// The display's refreshes, and which of them show a new picture.
#include "host/present_schedule.h"

#include <algorithm>
#include <limits>

namespace host {
namespace {

bool SamePicture(const ScreenImage& a, const ScreenImage& b)
{
    return a.width == b.width && a.height == b.height && a.pixels == b.pixels;
}

uint64_t NextBlinkChange(uint64_t micros)
{
    return (micros / PresentSchedule::BlinkPhaseUs + 1) * PresentSchedule::BlinkPhaseUs;
}

}  // namespace

PresentSchedule::PresentSchedule(uint32_t refresh_hz, Phosphor phosphor)
    : refresh_hz_(refresh_hz == 0 ? DefaultRefreshHz : refresh_hz), phosphor_(phosphor)
{
}

uint64_t PresentSchedule::RefreshUs(uint64_t k) const
{
    return (k * 1000000 + refresh_hz_ - 1) / refresh_hz_;
}

uint64_t PresentSchedule::RefreshAfter(uint64_t micros) const
{
    return micros * refresh_hz_ / 1000000 + 1;
}

void PresentSchedule::Pass(const platform::Machine& m, uint64_t now_us, const FrameSink& present)
{
    while (RefreshUs(next_refresh_) <= now_us) {
        const uint64_t at = RefreshUs(next_refresh_);
        // The screen stays as it is until now: the refreshes up to then show
        // the same picture, except where a blink phase turns.
        uint64_t same_until = now_us;
        if (m.video.changed_once) {
            const bool text = m.video.kind == platform::VideoKind::Text;
            const bool phase = BlinkVisible(at);
            if (!presented_ || m.video.serial != looked_serial_ ||
                (text && phase != looked_phase_)) {
                RenderScreen(m, phosphor_, phase, phase, candidate_);
                looked_serial_ = m.video.serial;
                looked_phase_ = phase;
                looked_us_ = at;
                if (!presented_ || !SamePicture(candidate_, picture_)) {
                    std::swap(candidate_, picture_);
                    presented_ = true;
                    if (present) present(at, picture_);
                }
            }
            if (text) same_until = std::min(now_us, NextBlinkChange(at) - 1);
        }
        next_refresh_ = RefreshAfter(same_until);
    }
}

uint64_t PresentSchedule::NextChangeUs(const platform::Machine& m) const
{
    constexpr uint64_t Never = std::numeric_limits<uint64_t>::max();
    if (!m.video.changed_once) return Never;
    const uint64_t next = RefreshUs(next_refresh_);
    if (!presented_ || m.video.serial != looked_serial_) return next;
    if (m.video.kind != platform::VideoKind::Text) return Never;
    return std::max(next, RefreshUs(RefreshAfter(NextBlinkChange(looked_us_) - 1)));
}

}  // namespace host
