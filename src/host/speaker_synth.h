// SPDX-License-Identifier: GPL-3.0-or-later
// The PC speaker as sound: a band-limited square wave rendered from time-stamped tone changes.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <limits>
#include <mutex>
#include <vector>

namespace host {

// Turns the speaker's tone changes into samples as the PC's timer made them:
// a tone started from silence starts its wave at the beginning, and a new
// tone set while one sounds takes over at the wave's next edge, so a Sound
// repeated while sounding goes on as one tone. A NoSound followed at once by
// a Sound (two equal notes of a tune) is heard as a break of BreakUs, taken
// from the start of the following note so the rhythm keeps its place. Push
// and Render may run on different threads (the program's and an audio
// callback's); only the queue of changes between them is locked.
class SpeakerSynth {
   public:
    // `volume` 0..1 scales the wave; `cone_filter` gives the small speaker's
    // voice (high-pass near 120 Hz, low-pass near 4.3 kHz).
    SpeakerSynth(int sample_rate_hz, float volume, bool cone_filter);

    // The speaker sounds `hz` (the PIT's rounding of it; 0 = silent) from `micros` on.
    // Changes come in time order; one older than what is rendered already takes effect now.
    void Push(uint64_t micros, uint16_t hz);

    // Writes the next `frames` samples of the timeline, which starts at micros 0.
    void Render(float* out, size_t frames);

    // How far the timeline has been rendered.
    uint64_t RenderedMicros() const;

    // The timeline's moment at the next sample to be written.
    double PositionMicros() const;

    // From what is not laid out yet on: `frames_per_us` samples a microsecond
    // of the timeline, and tones pitched for a sound card that plays
    // `pitch_frames_per_us` samples a real microsecond. Both start at the
    // sample rate. A card whose clock runs apart from ours is followed this way.
    void SetRate(double frames_per_us, double pitch_frames_per_us);

    // Moves the timeline, so that its moment `micros` falls on the first
    // sample not laid out yet (a step's reach after the next one written), and
    // a change at `micros` or later sounds where it belongs. A tone sounding
    // goes on without a break in its wave; changes skipped over take effect at once.
    void JumpTo(double micros);

    // Scales the output towards `gain` (0..1) evenly over `ms`.
    void FadeTo(float gain, double ms);
    float Gain() const { return gain_; }

    // The moment of the first change pushed and not yet sounded; infinity when there is none.
    double NextChangeMicros();
    // No tone sounds now, though changes may be pending.
    bool Quiet() const { return half_period_ == 0 && wave_level_ == 0; }
    // Nothing pending, and the output has died away for at least `ms`: until
    // the next Push every sample written is zero.
    bool Settled(double ms);

   private:
    struct Change {
        uint64_t micros = 0;
        uint16_t hz = 0;
    };
    // A second-order filter section, direct form I.
    struct Biquad {
        float b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
        float x1 = 0, x2 = 0, y1 = 0, y2 = 0;
        // A Butterworth low- or high-pass section at `hz`.
        static Biquad Butterworth(double hz, int rate_hz, bool high_pass);
        // Filters the samples in place.
        void Run(float* samples, size_t count);
    };

    // A silence between two tones lasts at least this long, so that two equal
    // notes with a NoSound between them are heard as two.
    static constexpr double BreakUs = 8000;
    // A band-limited step spans this many samples either side of its moment.
    static constexpr int StepHalfWidth = 16;
    static constexpr int StepTaps = 2 * StepHalfWidth;
    // Sub-sample positions a step can take.
    static constexpr int StepPhases = 256;
    // Samples rendered at a time, and the ring of pending contributions that
    // must hold one block plus the reach of a step either side of it.
    static constexpr size_t BlockFrames = 1024;
    static constexpr size_t RingSize = 2048;
    static_assert(RingSize >= BlockFrames + StepTaps + 3);

    double SamplesAt(double micros) const;
    double MicrosAt(double samples) const;
    void RenderBlock(float* out, size_t frames);
    // Lays out every change and wave edge before `until` (in samples).
    void Schedule(double until);
    void ApplyChange(double at, uint16_t hz);
    // When a tone that would start at `at` (in samples) sounds: a silence
    // shorter than a break is lengthened to one, from the start of the tone.
    double AfterBreak(double at) const;
    // Samples between the edges of a tone of `hz`; 0 when it is too high to sound.
    double HalfPeriod(uint16_t hz) const;
    // Moves the wave's level by `delta` at sample time `at`, band-limited.
    void AddStep(double at, float delta);

    const int rate_hz_;
    const float amplitude_;
    const bool cone_filter_;
    // The band-limited step, sampled: row p holds the step's value at the
    // StepTaps samples around it when it falls p/StepPhases of a sample before
    // a sample point.
    std::vector<float> step_table_;
    Biquad high_pass_;
    Biquad low_pass_;

    std::mutex queue_mutex_;
    std::vector<Change> queue_;  // pushed, not yet taken by Render

    // Render's own state.
    std::deque<Change> changes_;
    std::array<float, RingSize> partial_{};   // step shapes still to come, per sample
    std::array<double, RingSize> settled_{};  // level changes once a step has passed
    double level_ = 0;                        // the level every step so far has settled to
    float wave_level_ = 0;     // the square wave's current level: +amplitude, -amplitude or 0
    double half_period_ = 0;   // samples between edges; 0 while silent
    double tone_start_ = 0;    // when the current tone began, in samples
    uint64_t edges_done_ = 0;  // edges of the current tone already laid out
    double scheduled_until_ = 0;
    uint16_t tone_hz_ = 0;
    // Where the speaker last fell silent, in samples.
    double silent_from_ = -std::numeric_limits<double>::infinity();
    // The timeline in samples: the moment map_us_ falls at sample map_frame_,
    // frames_per_us_ samples a microsecond.
    double map_frame_ = 0;
    double map_us_ = 0;
    double frames_per_us_ = 0;
    double pitch_frames_per_us_ = 0;
    // Where the last step has reached its full height.
    double last_step_end_ = 0;
    float gain_ = 1;
    float gain_target_ = 1;
    float gain_step_ = 0;  // change of the gain a sample
    std::atomic<uint64_t> rendered_frames_{0};
};

}  // namespace host
