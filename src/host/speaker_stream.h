// The speaker on a sound card: the synthesizer kept a steady lag behind the program, whatever the
// card's clock.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "host/speaker_synth.h"

namespace host {

// Feeds a sound card that asks for samples when it wants them: on time, late,
// several buffers at once, in small or large buffers, and with a clock that
// runs apart from ours. The card's clock is followed by a delay-locked loop
// over the moments it asks; the speaker's timeline is kept that far behind
// the program that every change reaches the synthesizer before it is
// rendered. While the speaker is silent the timeline is simply set where it
// belongs; while a tone sounds it is only ever stretched a little, so the
// wave never holds, skips or jumps.
class SpeakerStream {
   public:
    // `buffer_frames` is the card's buffer as it was opened. A card without a
    // clock of its own (one that only writes a file) is taken to run at its rate.
    SpeakerStream(int rate_hz, size_t buffer_frames, float volume, bool cone_filter,
                  bool card_clock = true);

    // The speaker sounds `hz` (0: silent) from `micros` on, on the program's clock.
    // Any thread.
    void Push(uint64_t micros, uint16_t hz);

    // The card's next `frames` samples; it asked for them at `now_us`, on the program's clock.
    void Fill(float* out, size_t frames, uint64_t now_us);

    // Until the next Push every sample would be zero: the card may wait.
    bool Idle();

    // Fades the sound out over a few milliseconds from the next Fill on, for
    // good. Any thread.
    void FadeOut() { fade_out_asked_.store(true); }
    // The fade has been written: everything after it is silence.
    bool FadedOut() const { return faded_out_.load(); }

    // How far the timeline is kept behind the program, in microseconds.
    double LagUs() const { return lag_us_; }
    // The card's rate as measured on the program's clock.
    double MeasuredRateHz() const { return 1e6 / us_per_frame_; }

   private:
    // Follows the card's clock with the moment of this request.
    void Track(uint64_t now_us, size_t frames);
    double BufferUs() const { return static_cast<double>(buffer_frames_) * us_per_frame_; }

    SpeakerSynth synth_;
    const double nominal_us_per_frame_;
    const bool card_clock_;
    size_t buffer_frames_;

    // The card's clock: a line fitted through the moments of its requests
    // against the samples asked for before them, the old ones weighing less
    // and less. Its slope is the card's microseconds a sample.
    bool tracking_ = false;
    double frames_ = 0;  // asked for since the start
    double weight_ = 0;
    double mean_frames_ = 0;
    double mean_us_ = 0;
    double spread_ = 0;  // weighted sums of squares and products about the means
    double covariance_ = 0;
    double us_per_frame_ = 0;
    double card_us_ = 0;      // the line's moment of this request
    double last_us_ = 0;      // when the last request came
    bool refilling_ = false;  // woken, the card is filling its queue
    // How much earlier than the line a request may come while a tone
    // sounds; it decays slowly.
    double early_us_ = 0;
    double lag_us_ = 0;

    std::atomic<bool> fade_out_asked_{false};
    std::atomic<bool> faded_out_{false};
    bool fading_ = false;
};

}  // namespace host
