// SPDX-License-Identifier: GPL-3.0-or-later
// The speaker on a sound card: the synthesizer kept a steady lag behind the program, whatever the
// card's clock, and the sound server's queue as short as the machine allows.
//
// The latency policy. What the program sounds reaches the listener after two
// delays: the synthesizer's lag (the speaker's timeline is rendered that far
// behind the program, so that every change reaches it before its moment is
// rendered) and the sound server's queue (what the card has been given and
// not yet played).
// - The lag is one of the card's buffers and a margin, plus how much earlier
//   than its clock the card has lately asked (a card that asks in bursts
//   needs the lag of a burst). It follows the card by itself.
// - The server's queue starts at its floor, QueuePolicy::FloorUs (10 ms). A
//   request for samples that comes later than the queue could cover is an
//   underrun (the card ran dry and played a gap); after one the queue doubles,
//   up to QueuePolicy::CeilingUs (160 ms); a gap longer than the queue grows
//   it at once by as many doublings as cover the gap. After QueuePolicy::CalmUs (30 s)
//   without one it halves again, down to the floor. A halving that an
//   underrun follows within the calm stretch doubles the stretch the next
//   halving waits for (up to QueuePolicy::LongestCalmUs), so a machine that
//   stays busy is not given a gap every half minute.
// - A machine plainly short of processors is seen before it plays a gap: the
//   host reads how long tasks have waited for a processor (Linux's pressure
//   stall information, /proc/pressure/cpu) a few times a second. When some
//   task waited QueuePolicy::BusyShare (5 %) of a reading's stretch or more,
//   the queue is wanted at least QueuePolicy::BusyUs (20 ms), and the calm
//   stretch starts again: it falls back to the floor, halving as above, only
//   once the machine has been calm as long. Where that information is missing,
//   only the underruns count.
// - The queue is changed only when the speaker has been silent for a while
//   (the window reopens its sound card for it), never while a tone sounds.
// - The tick-exact placement of every tone relative to the others does not
//   depend on either: only the delay before all of them does.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>

#include "host/speaker_synth.h"

namespace host {

// How much the sound server is asked to keep queued, as the policy above says.
// The host tells it of underruns and asks it, at moments when the speaker is
// silent, what the queue should be.
class QueuePolicy {
   public:
    static constexpr double FloorUs = 10000;
    static constexpr double CeilingUs = 160000;
    static constexpr double CalmUs = 30e6;
    static constexpr double LongestCalmUs = 480e6;
    static constexpr double BusyShare = 0.05;
    static constexpr double BusyUs = 20000;

    // The queue the card has now.
    double QueueUs() const { return queue_us_; }
    // The card ran dry at `now_us`, for `gap_us` at the longest.
    void Underrun(uint64_t now_us, double gap_us = 0);
    // For `share` (0..1) of the stretch up to `now_us` some task waited for a processor.
    void Pressure(uint64_t now_us, double share);
    // The queue the card should have at `now_us`.
    double WantedUs(uint64_t now_us) const;
    // The card has been given the queue `queue_us` at `now_us`.
    void Applied(double queue_us, uint64_t now_us);

   private:
    double queue_us_ = FloorUs;
    bool underrun_ = false;     // since the queue was last set
    double busy_at_us_ = -1;    // the last reading that found the machine busy; -1: none
    double gap_us_ = 0;         // the longest gap since the queue was last set
    double calm_since_us_ = 0;  // the last underrun or change of the queue
    double calm_us_ = CalmUs;   // how long a calm stretch halves the queue
    double halved_at_us_ = -1;  // when the queue was last halved; -1: never
};

// The microseconds some task has waited for a processor since the machine
// started, from the text of /proc/pressure/cpu (its "some" line's total);
// nothing when the text has no such figure.
std::optional<uint64_t> CpuStallTotalUs(std::string_view pressure_text);

// What a stream learned of its card, for the stream that follows it on the
// same card once that is reopened.
struct CardHabits {
    double early_us = 0;  // how much earlier than its line it has lately asked
    int burst = 1;        // the most buffers it has asked for at once
};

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
    // `queue_us` is what the sound server keeps queued beyond the buffer
    // being filled, when the host knows it (0: unknown, no underruns counted).
    // `known` is what a stream before this one learned of the card.
    SpeakerStream(int rate_hz, size_t buffer_frames, float volume, bool cone_filter,
                  bool card_clock = true, double queue_us = 0, CardHabits known = {});

    // The speaker sounds `hz` (0: silent) from `micros` on, on the program's clock.
    // Any thread.
    void Push(uint64_t micros, uint16_t hz);

    // The card's next `frames` samples; it asked for them at `now_us`, on the program's clock.
    void Fill(float* out, size_t frames, uint64_t now_us);

    // Until the next Push every sample would be zero: the card may wait. The
    // request after a wait is not counted as an underrun.
    bool Idle();

    // How many times the card has run dry so far, and the last time it did, on
    // the program's clock. Any thread.
    uint32_t Underruns() const { return underruns_.load(); }
    uint64_t LastUnderrunUs() const { return last_underrun_us_.load(); }
    // The longest gap the card has played since it was last asked; taken, it starts again.
    double TakeLongestGapUs() { return static_cast<double>(longest_gap_us_.exchange(0)); }

    // Fades the sound out over a few milliseconds from the next Fill on, for
    // good. Any thread.
    void FadeOut() { fade_out_asked_.store(true); }
    // The fade has been written: everything after it is silence.
    bool FadedOut() const { return faded_out_.load(); }

    // How far the timeline is kept behind the program, in microseconds.
    double LagUs() const { return lag_us_; }
    // The card's rate as measured on the program's clock.
    double MeasuredRateHz() const { return 1e6 / us_per_frame_; }
    // What the stream has learned of its card; only while the card is not asking.
    CardHabits Habits() const { return {early_us_, longest_burst_}; }

   private:
    // Follows the card's clock with the moment of this request.
    void Track(uint64_t now_us, size_t frames);
    // How long the card has played a gap before the request at `now_us`,
    // `err_us` off the line, judged by the last and the recent requests; 0
    // when it did not run dry.
    double GapUs(double now_us, double err_us) const;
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
    // How much earlier than the line a request may come (the line runs this
    // much behind the card's own schedule); it decays slowly.
    double early_us_ = 0;
    double lag_us_ = 0;
    const double queue_us_;
    // The recent requests on the line (frames asked for before each, moment),
    // the requests of the burst under way and the longest burst so far.
    std::array<std::pair<double, double>, 32> recent_{};
    size_t recent_count_ = 0;
    int burst_ = 0;
    int longest_burst_ = 1;
    bool waited_ = false;  // the card was told it may wait
    std::atomic<uint32_t> underruns_{0};
    std::atomic<uint64_t> last_underrun_us_{0};
    std::atomic<uint64_t> longest_gap_us_{0};

    std::atomic<bool> fade_out_asked_{false};
    std::atomic<bool> faded_out_{false};
    bool fading_ = false;
};

}  // namespace host
