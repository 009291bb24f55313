// Keeps the speaker's timeline a steady lag behind the program while a sound card asks for samples
// on its own clock.
#include "host/speaker_stream.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace host {
namespace {

// The least lag: what a program sounds reaches the card about this much later.
constexpr double MinLagUs = 20000;
// Kept between the end of what a request renders and the moment it is made.
constexpr double LagMarginUs = 3000;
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
constexpr double IdleAfterMs = 1000;
constexpr double ClockKnownUs = 2e6;

}  // namespace

SpeakerStream::SpeakerStream(int rate_hz, size_t buffer_frames, float volume, bool cone_filter,
                             bool card_clock)
    : synth_(rate_hz, volume, cone_filter),
      nominal_us_per_frame_(1e6 / rate_hz),
      card_clock_(card_clock),
      buffer_frames_(std::max<size_t>(1, buffer_frames)),
      us_per_frame_(nominal_us_per_frame_)
{
    lag_us_ = std::max(MinLagUs, BufferUs() + LagMarginUs);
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
    if (!tracking_) {
        tracking_ = true;
        mean_us_ = now;
        mean_frames_ = frames_;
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
        if (!synth_.Quiet()) early_us_ = std::max(early_us_, -err);
    }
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
    early_us_ *= std::exp2(-static_cast<double>(frames) * us_per_frame_ / EarlyHalfLifeUs);
    frames_ += static_cast<double>(frames);
    lag_us_ = std::max(MinLagUs, BufferUs() + early_us_ + LagMarginUs);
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
    return faded_out_.load() ||
           (frames_ * us_per_frame_ >= ClockKnownUs && synth_.Settled(IdleAfterMs));
}

}  // namespace host
