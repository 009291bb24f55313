// SPDX-License-Identifier: GPL-3.0-or-later
// Keeps the speaker's timeline a steady lag behind the program while a sound card asks for samples
// on its own clock.
#include "host/speaker_stream.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <numbers>

namespace host {
namespace {

// Kept between the end of what a request renders and the moment it is made.
constexpr double LagMarginUs = 2000;
// The card's clock is measured over about this long, so that requests that
// come late or in bursts do not shake the pitch.
constexpr double ForgetUs = 5e6;
// A request this far from where the loop expects it starts the loop again
// (the card slept, or the machine stalled), at least twice a buffer.
constexpr double ResyncUs = 40000;
// How fast the lag of bursts is forgotten.
constexpr double EarlyHalfLifeUs = 10e6;
// A card's clock is taken to be at most this far off ours.
constexpr double MaxDrift = 0.06;
// While a tone sounds the timeline runs up to this much faster or slower
// than the card, by this much for each microsecond it is off.
constexpr double MaxSteer = 0.005;
constexpr double SteerPerUs = 3e-7;
// Off by more than this (and a buffer), the timeline is set right at once.
constexpr double FarOffUs = 30000;
constexpr double FadeOutMs = 4;
// Silent this long, the card may stop asking; but not before its clock has
// been measured for a while, so that the first tones have their pitch. A
// card woken takes a buffer or two longer to play the next tone, so short
// pauses between tones keep it awake.
constexpr double IdleAfterMs = 3000;
constexpr double ClockKnownUs = 2e6;
// A request this close to finding the card dry counts as one that did: the
// server's own timing is not ours to see, and a gap missed is heard again.
constexpr double DryMarginUs = 1000;
// Requests on the line before their lateness is judged against each other.
constexpr size_t RecentForLateness = 8;

}  // namespace

void QueuePolicy::Underrun(uint64_t now_us, double gap_us)
{
    gap_us_ = std::max(gap_us_, gap_us);
    const double now = static_cast<double>(now_us);
    // The queue was halved too soon: the machine is still as busy as before.
    if (!underrun_ && halved_at_us_ >= 0 && now - halved_at_us_ < calm_us_)
        calm_us_ = std::min(LongestCalmUs, 2 * calm_us_);
    underrun_ = true;
    calm_since_us_ = now;
}

void QueuePolicy::Pressure(uint64_t now_us, double share)
{
    if (share < BusyShare) return;
    busy_at_us_ = std::max(busy_at_us_, static_cast<double>(now_us));
    calm_since_us_ = std::max(calm_since_us_, busy_at_us_);
}

double QueuePolicy::WantedUs(uint64_t now_us) const
{
    double wanted = queue_us_;
    if (underrun_) {
        wanted = 2 * queue_us_;
        while (wanted < queue_us_ + gap_us_ && wanted < CeilingUs) wanted *= 2;
    } else if (static_cast<double>(now_us) - calm_since_us_ >= calm_us_) {
        wanted = std::max(FloorUs, queue_us_ / 2);
    }
    if (busy_at_us_ >= 0 && static_cast<double>(now_us) - busy_at_us_ < calm_us_)
        wanted = std::max(wanted, BusyUs);
    return std::min(CeilingUs, wanted);
}

void QueuePolicy::Applied(double queue_us, uint64_t now_us)
{
    halved_at_us_ = queue_us < queue_us_ ? static_cast<double>(now_us) : -1;
    queue_us_ = queue_us;
    underrun_ = false;
    gap_us_ = 0;
    calm_since_us_ = static_cast<double>(now_us);
}

std::optional<uint64_t> CpuStallTotalUs(std::string_view pressure_text)
{
    // "some avg10=0.00 avg60=0.00 avg300=0.00 total=618325", then a "full" line.
    constexpr std::string_view Some = "some ";
    constexpr std::string_view Total = "total=";
    if (pressure_text.substr(0, Some.size()) != Some) return std::nullopt;
    const std::string_view line = pressure_text.substr(0, pressure_text.find('\n'));
    const size_t at = line.find(Total);
    if (at == std::string_view::npos) return std::nullopt;
    const char* const end = line.data() + line.size();
    uint64_t total = 0;
    const auto [past, error] = std::from_chars(line.data() + at + Total.size(), end, total);
    if (error != std::errc{} || (past != end && *past != ' ')) return std::nullopt;
    return total;
}

SpeakerStream::SpeakerStream(int rate_hz, size_t buffer_frames, float volume, bool cone_filter,
                             bool card_clock, double queue_us, CardHabits known)
    : synth_(rate_hz, volume, cone_filter),
      nominal_us_per_frame_(1e6 / rate_hz),
      card_clock_(card_clock),
      buffer_frames_(std::max<size_t>(1, buffer_frames)),
      us_per_frame_(nominal_us_per_frame_),
      queue_us_(queue_us),
      longest_burst_(std::max(1, known.burst))
{
    early_us_ = known.early_us;
    lag_us_ = BufferUs() + early_us_ + LagMarginUs;
}

void SpeakerStream::Push(uint64_t micros, uint16_t hz)
{
    synth_.Push(micros, hz);
}

void SpeakerStream::Track(uint64_t now_us, size_t frames)
{
    const double now = static_cast<double>(now_us);
    buffer_frames_ = std::max(buffer_frames_, frames);
    const double expected = mean_us_ + (frames_ - mean_frames_) * us_per_frame_;
    const double err = now - expected;
    const double gap_us = tracking_ && !waited_ && !refilling_ ? GapUs(now, err) : 0;
    if (!tracking_) {
        // Opened, the card may first fill its queue at once.
        tracking_ = true;
        mean_us_ = now;
        mean_frames_ = frames_;
        refilling_ = true;
    } else if (waited_) {
        // Woken from a wait, the card asks when the program next sounds: the
        // line goes on from here.
        mean_us_ += err;
        refilling_ = true;
    } else if (gap_us > 0) {
        // The card ran dry and played a gap: its schedule is that much later
        // from here on, and it fills its queue again.
        underruns_.fetch_add(1);
        last_underrun_us_.store(now_us);
        const auto gap = static_cast<uint64_t>(gap_us);
        uint64_t longest = longest_gap_us_.load();
        while (gap > longest && !longest_gap_us_.compare_exchange_weak(longest, gap)) {
        }
        mean_us_ += gap_us;
        refilling_ = true;
    } else if (std::fabs(err) > std::max(ResyncUs, 2 * BufferUs())) {
        // The card slept or the machine stalled: the line goes on from here.
        mean_us_ += err;
        refilling_ = true;
    } else if (refilling_) {
        // Just woken, the card fills its queue as fast as it can, which says
        // nothing about its clock; its first request after that is on its
        // schedule again.
        mean_us_ += err;
        refilling_ = now - last_us_ < BufferUs() / 2;
    } else {
        refilling_ = false;
        early_us_ = std::max(early_us_, -err);
        // Requests that come together are a burst.
        burst_ = now - last_us_ < BufferUs() / 4 ? burst_ + 1 : 1;
        longest_burst_ = std::max(longest_burst_, burst_);
        recent_[recent_count_++ % recent_.size()] = {frames_, now};
    }
    // The line moved: the requests before are no measure of lateness on it.
    if (refilling_) recent_count_ = 0;
    waited_ = false;
    last_us_ = now;
    // Weighted least squares, updated one request at a time.
    const double keep = std::exp(-static_cast<double>(frames) * us_per_frame_ / ForgetUs);
    weight_ = weight_ * keep + 1;
    const double d_frames = frames_ - mean_frames_;
    const double d_us = now - mean_us_;
    mean_frames_ += d_frames / weight_;
    mean_us_ += d_us / weight_;
    spread_ = spread_ * keep + d_frames * (frames_ - mean_frames_);
    covariance_ = covariance_ * keep + d_frames * (now - mean_us_);
    if (card_clock_ && spread_ > 0) {
        us_per_frame_ = std::clamp(covariance_ / spread_, nominal_us_per_frame_ * (1 - MaxDrift),
                                   nominal_us_per_frame_ * (1 + MaxDrift));
    }
    card_us_ = mean_us_ + (frames_ - mean_frames_) * us_per_frame_;
    const double decay = std::exp2(-static_cast<double>(frames) * us_per_frame_ / EarlyHalfLifeUs);
    early_us_ *= decay;
    frames_ += static_cast<double>(frames);
    lag_us_ = BufferUs() + early_us_ + LagMarginUs;
}

double SpeakerStream::GapUs(double now_us, double err_us) const
{
    if (queue_us_ <= 0) return 0;
    // What the card held when it last asked: its queue, and at least the
    // buffer it plays and the ones it asks for at once.
    const double holds_us =
        std::max(queue_us_, static_cast<double>(longest_burst_ + 1) * BufferUs()) - DryMarginUs;
    // Not while the card and the server are starting, and its bursts are not known.
    if (frames_ * us_per_frame_ < ClockKnownUs) return 0;
    // Asked again later than all that lasts: it surely ran dry.
    double gap_us = now_us - last_us_ - holds_us;
    // How late this request is against the earliest of the recent ones (the
    // card's own schedule, which a late thread only ever falls behind): later
    // than what the card held less its own buffer found it dry. Only once the
    // line has held for a few requests.
    const size_t n = std::min(recent_count_, recent_.size());
    if (n < RecentForLateness) return std::max(0.0, gap_us);
    double earliest = err_us;
    for (size_t i = 0; i < n; ++i) {
        const double err =
            recent_[i].second - (mean_us_ + (recent_[i].first - mean_frames_) * us_per_frame_);
        earliest = std::min(earliest, err);
    }
    gap_us = std::max(gap_us, err_us - earliest - (holds_us - BufferUs()));
    return std::max(0.0, gap_us);
}

void SpeakerStream::Fill(float* out, size_t frames, uint64_t now_us)
{
    Track(now_us, frames);
    if (fade_out_asked_.load() && !fading_) {
        synth_.FadeTo(0, FadeOutMs);
        fading_ = true;
    }
    double steer = 0;
    if (synth_.Quiet()) {
        // Nothing sounds: the timeline goes straight to its place, though not
        // past a change still to come.
        synth_.JumpTo(std::min(static_cast<double>(now_us) - lag_us_, synth_.NextChangeMicros()));
    } else {
        // Positive when the timeline has fallen behind.
        const double off = card_us_ - lag_us_ - synth_.PositionMicros();
        if (std::fabs(off) > FarOffUs + BufferUs())
            synth_.JumpTo(card_us_ - lag_us_);
        else
            steer = std::clamp(off * SteerPerUs, -MaxSteer, MaxSteer);
    }
    synth_.SetRate(1 / (us_per_frame_ * (1 + steer)), 1 / us_per_frame_);

    synth_.Render(out, frames);
    if (fading_ && synth_.Gain() == 0) faded_out_.store(true);
}

bool SpeakerStream::Idle()
{
    const bool idle = faded_out_.load() ||
                      (frames_ * us_per_frame_ >= ClockKnownUs && synth_.Settled(IdleAfterMs));
    waited_ = waited_ || idle;
    return idle;
}

}  // namespace host
