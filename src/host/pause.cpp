// SPDX-License-Identifier: GPL-3.0-or-later
// The pause while nobody looks: the hidden stretches kept out of the PC's clock.
#include "host/pause.h"

#include <algorithm>

namespace host {

std::optional<SpeakerCue> Pause::Hide(uint64_t host_us)
{
    if (hidden_) return std::nullopt;
    hidden_ = true;
    hidden_at_us_ = host_us;
    if (speaker_hz_ == 0) return std::nullopt;
    return SpeakerCue{hidden_at_us_, 0};
}

std::optional<SpeakerCue> Pause::Show(uint64_t host_us)
{
    if (!hidden_) return std::nullopt;
    hidden_ = false;
    host_us = std::max(host_us, hidden_at_us_);
    away_us_ += host_us - hidden_at_us_;
    if (speaker_hz_ == 0) return std::nullopt;
    return SpeakerCue{host_us, speaker_hz_};
}

}  // namespace host
