// SPDX-License-Identifier: GPL-3.0-or-later
// Renders the speaker's square wave from band-limited steps, so it neither aliases nor clicks.
#include "host/speaker_synth.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "platform/bios.h"

namespace host {
namespace {

// The steps are smoothed below this fraction of the sample rate (20 kHz at
// 48 kHz); what the window lets through above it dies out before half the rate.
constexpr double StepCutoff = 0.42;
// The wave's level at full volume, leaving room for the ringing of its edges.
constexpr float FullAmplitude = 0.5f;
constexpr double ConeHighPassHz = 120;
constexpr double ConeLowPassHz = 4300;
constexpr double ButterworthQ = std::numbers::sqrt2 / 2;

}  // namespace

// The audio cookbook's Butterworth sections.
SpeakerSynth::Biquad SpeakerSynth::Biquad::Butterworth(double hz, int rate_hz, bool high_pass)
{
    const double w0 = 2 * std::numbers::pi * hz / rate_hz;
    const double cosw = std::cos(w0);
    const double alpha = std::sin(w0) / (2 * ButterworthQ);
    const double a0 = 1 + alpha;
    const double side = (high_pass ? 1 + cosw : 1 - cosw) / 2;
    Biquad f;
    f.b0 = static_cast<float>(side / a0);
    f.b1 = static_cast<float>((high_pass ? -2 : 2) * side / a0);
    f.b2 = f.b0;
    f.a1 = static_cast<float>(-2 * cosw / a0);
    f.a2 = static_cast<float>((1 - alpha) / a0);
    return f;
}

void SpeakerSynth::Biquad::Run(float* samples, size_t count)
{
    float sx1 = x1, sx2 = x2, sy1 = y1, sy2 = y2;
    for (size_t i = 0; i < count; ++i) {
        const float x = samples[i];
        const float y = b0 * x + b1 * sx1 + b2 * sx2 - a1 * sy1 - a2 * sy2;
        sx2 = sx1;
        sx1 = x;
        sy2 = sy1;
        sy1 = y;
        samples[i] = y;
    }
    // After a tone the state decays towards zero; stop it before it turns
    // into denormal numbers, which are slow to compute with.
    const auto tiny = [](float v) { return std::fabs(v) < 1e-20f; };
    if (tiny(sx1) && tiny(sx2) && tiny(sy1) && tiny(sy2)) sx1 = sx2 = sy1 = sy2 = 0;
    x1 = sx1;
    x2 = sx2;
    y1 = sy1;
    y2 = sy2;
}

SpeakerSynth::SpeakerSynth(int sample_rate_hz, float volume, bool cone_filter)
    : rate_hz_(sample_rate_hz),
      amplitude_(FullAmplitude * std::clamp(volume, 0.0f, 1.0f)),
      cone_filter_(cone_filter),
      step_table_(static_cast<size_t>(StepPhases) * StepTaps, 0.0f),
      high_pass_(Biquad::Butterworth(ConeHighPassHz, sample_rate_hz, true)),
      low_pass_(Biquad::Butterworth(ConeLowPassHz, sample_rate_hz, false)),
      frames_per_us_(sample_rate_hz / 1e6),
      pitch_frames_per_us_(sample_rate_hz / 1e6)
{
    // The step is the running integral of a Blackman-windowed sinc. It is
    // integrated over the grid of sub-sample positions, two Simpson halves a
    // cell, and scaled so that it ends at exactly 1.
    auto kernel = [](double x) {
        const double u = 2 * StepCutoff * x;
        const double sinc = u == 0 ? 1 : std::sin(std::numbers::pi * u) / (std::numbers::pi * u);
        const double r = std::numbers::pi * x / StepHalfWidth;
        const double window = 0.42 + 0.5 * std::cos(r) + 0.08 * std::cos(2 * r);
        return 2 * StepCutoff * sinc * window;
    };
    const int cells = StepTaps * StepPhases;
    const double dx = 1.0 / StepPhases;
    std::vector<double> integral(static_cast<size_t>(cells) + 1, 0.0);
    for (int k = 0; k < cells; ++k) {
        const double a = -StepHalfWidth + k * dx;
        const double area = dx / 6 * (kernel(a) + 4 * kernel(a + dx / 2) + kernel(a + dx));
        integral[static_cast<size_t>(k) + 1] = integral[static_cast<size_t>(k)] + area;
    }
    const double total = integral.back();
    for (int p = 0; p < StepPhases; ++p) {
        for (int j = 0; j < StepTaps; ++j) {
            // Tap j is the sample j - StepHalfWidth whole samples after the
            // step's next sample point, which lies p/StepPhases after the step.
            const size_t k = static_cast<size_t>(j * StepPhases + p);
            step_table_[static_cast<size_t>(p * StepTaps + j)] =
                static_cast<float>(integral[k] / total);
        }
    }
}

void SpeakerSynth::Push(uint64_t micros, uint16_t hz)
{
    const std::lock_guard<std::mutex> lock(queue_mutex_);
    queue_.push_back({micros, hz});
}

void SpeakerSynth::Render(float* out, size_t frames)
{
    {
        const std::lock_guard<std::mutex> lock(queue_mutex_);
        changes_.insert(changes_.end(), queue_.begin(), queue_.end());
        queue_.clear();
    }
    while (frames > 0) {
        const size_t n = std::min(frames, BlockFrames);
        RenderBlock(out, n);
        out += n;
        frames -= n;
    }
}

uint64_t SpeakerSynth::RenderedMicros() const
{
    return rendered_frames_.load() * 1000000 / static_cast<uint64_t>(rate_hz_);
}

double SpeakerSynth::PositionMicros() const
{
    return MicrosAt(static_cast<double>(rendered_frames_.load()));
}

double SpeakerSynth::SamplesAt(double micros) const
{
    return map_frame_ + (micros - map_us_) * frames_per_us_;
}

double SpeakerSynth::MicrosAt(double samples) const
{
    return map_us_ + (samples - map_frame_) / frames_per_us_;
}

void SpeakerSynth::SetRate(double frames_per_us, double pitch_frames_per_us)
{
    // The samples laid out already keep their moments; the new rate runs from
    // the end of them.
    map_us_ = MicrosAt(scheduled_until_);
    map_frame_ = scheduled_until_;
    frames_per_us_ = frames_per_us;
    if (pitch_frames_per_us == pitch_frames_per_us_) return;
    pitch_frames_per_us_ = pitch_frames_per_us;
    const double half_period = HalfPeriod(tone_hz_);
    if (half_period_ == 0 || half_period == 0) return;
    // The wave goes on from where it is: the part of its half period still to
    // come before the next edge is kept, at the new length.
    const double next_edge = tone_start_ + static_cast<double>(edges_done_ + 1) * half_period_;
    const double left = (next_edge - scheduled_until_) / half_period_;
    half_period_ = half_period;
    tone_start_ = scheduled_until_ + (left - 1) * half_period_;
    edges_done_ = 0;
}

void SpeakerSynth::JumpTo(double micros)
{
    map_frame_ = scheduled_until_;
    map_us_ = micros;
}

void SpeakerSynth::FadeTo(float gain, double ms)
{
    gain_target_ = std::clamp(gain, 0.0f, 1.0f);
    const double frames = std::max(1.0, ms * rate_hz_ / 1000);
    gain_step_ = static_cast<float>((gain_target_ - gain_) / frames);
    if (gain_step_ == 0) gain_ = gain_target_;
}

double SpeakerSynth::NextChangeMicros()
{
    if (!changes_.empty()) return static_cast<double>(changes_.front().micros);
    const std::lock_guard<std::mutex> lock(queue_mutex_);
    return queue_.empty() ? std::numeric_limits<double>::infinity()
                          : static_cast<double>(queue_.front().micros);
}

bool SpeakerSynth::Settled(double ms)
{
    {
        const std::lock_guard<std::mutex> lock(queue_mutex_);
        if (!queue_.empty()) return false;
    }
    const double quiet_frames = static_cast<double>(rendered_frames_.load()) - last_step_end_;
    return changes_.empty() && Quiet() && gain_step_ == 0 && quiet_frames >= ms * rate_hz_ / 1000;
}

void SpeakerSynth::RenderBlock(float* out, size_t frames)
{
    const uint64_t first = rendered_frames_.load();
    // A step reaches StepHalfWidth samples before its moment (and one more for
    // rounding to a phase), so the steps of the next StepHalfWidth + 1 samples
    // are laid out now.
    Schedule(static_cast<double>(first + frames) + StepHalfWidth + 1);
    double level = level_;  // a local, which the writes through `out` cannot touch
    for (size_t i = 0; i < frames; ++i) {
        const size_t slot = (first + i) % RingSize;
        level += settled_[slot];
        settled_[slot] = 0;
        out[i] = static_cast<float>(level) + partial_[slot];
        partial_[slot] = 0;
    }
    level_ = level;
    if (cone_filter_) {
        high_pass_.Run(out, frames);
        low_pass_.Run(out, frames);
    }
    if (gain_step_ != 0 || gain_ != 1) {
        for (size_t i = 0; i < frames; ++i) {
            if (gain_step_ != 0) {
                gain_ += gain_step_;
                if ((gain_step_ > 0) == (gain_ >= gain_target_)) {
                    gain_ = gain_target_;
                    gain_step_ = 0;
                }
            }
            out[i] *= gain_;
        }
    }
    rendered_frames_.store(first + frames);
}

void SpeakerSynth::Schedule(double until)
{
    constexpr double never = std::numeric_limits<double>::infinity();
    for (;;) {
        // A change pushed too late for its moment sounds at the first moment not yet laid out.
        double change_at =
            changes_.empty() ? never
                             : std::max(SamplesAt(static_cast<double>(changes_.front().micros)),
                                        scheduled_until_);
        if (!changes_.empty() && changes_.front().hz != 0) change_at = AfterBreak(change_at);
        const double edge_at =
            half_period_ > 0 ? tone_start_ + static_cast<double>(edges_done_ + 1) * half_period_
                             : never;
        if (std::min(change_at, edge_at) >= until) break;
        if (change_at <= edge_at) {
            ApplyChange(change_at, changes_.front().hz);
            changes_.pop_front();
        } else {
            AddStep(edge_at, -2 * wave_level_);
            wave_level_ = -wave_level_;
            ++edges_done_;
        }
    }
    scheduled_until_ = until;
}

double SpeakerSynth::AfterBreak(double at) const
{
    // Only a tone that ends a silence, and a silence shorter than a break.
    if (half_period_ > 0 || at >= silent_from_ + BreakUs * frames_per_us_) return at;
    // The break is taken from the tone's start, at most half of the tone when its end is known.
    double take = silent_from_ + BreakUs * frames_per_us_ - at;
    if (changes_.size() > 1)
        take = std::min(take, (SamplesAt(static_cast<double>(changes_[1].micros)) - at) / 2);
    return at + std::max(0.0, take);
}

void SpeakerSynth::ApplyChange(double at, uint16_t hz)
{
    const double half_period = HalfPeriod(hz);
    tone_hz_ = hz;
    if (half_period_ > 0 && half_period > 0) {
        // A new count written while the PIT counts is loaded at the end of the
        // half period under way: the wave goes on, and its edges after the
        // next one keep the new pace.
        const double next_edge = tone_start_ + static_cast<double>(edges_done_ + 1) * half_period_;
        half_period_ = half_period;
        tone_start_ = next_edge - half_period_;
        edges_done_ = 0;
        return;
    }
    // Started from silence, the counter is loaded afresh: the output goes high
    // at once and the wave starts at its beginning.
    if (half_period_ > 0 && half_period == 0) silent_from_ = at;
    half_period_ = half_period;
    const float target = half_period_ > 0 ? amplitude_ : 0.0f;
    if (target != wave_level_) AddStep(at, target - wave_level_);
    wave_level_ = target;
    tone_start_ = at;
    edges_done_ = 0;
}

double SpeakerSynth::HalfPeriod(uint16_t hz) const
{
    // A tone too high for the sample rate has nothing left in the band and
    // sounds as silence.
    if (hz == 0) return 0;
    const double tone_hz = platform::PitFrequency(platform::PitDivisor(hz));
    const double card_hz = pitch_frames_per_us_ * 1e6;
    return tone_hz < StepCutoff * card_hz ? card_hz / (2 * tone_hz) : 0;
}

void SpeakerSynth::AddStep(double at, float delta)
{
    // The step's next sample point and how far before it the step falls.
    auto point = static_cast<int64_t>(std::ceil(at));
    int phase = static_cast<int>(std::lround((static_cast<double>(point) - at) * StepPhases));
    if (phase == StepPhases) {
        --point;
        phase = 0;
    }
    const float* shape = &step_table_[static_cast<size_t>(phase * StepTaps)];
    const int64_t begin = point - StepHalfWidth;
    // Only a step at the very start reaches before the first sample; that part is never heard.
    int j = static_cast<int>(std::max<int64_t>(0, -begin));
    while (j < StepTaps) {
        // The taps up to the ring's end, then those from its start.
        const size_t slot = static_cast<size_t>(begin + j) % RingSize;
        const int run = std::min(StepTaps - j, static_cast<int>(RingSize - slot));
        float* dst = &partial_[slot];
        for (int t = 0; t < run; ++t) dst[t] += delta * shape[j + t];
        j += run;
    }
    // From here on the step has reached its full height.
    settled_[static_cast<size_t>(point + StepHalfWidth) % RingSize] += delta;
    last_step_end_ = std::max(last_step_end_, static_cast<double>(point + StepHalfWidth));
}

}  // namespace host
