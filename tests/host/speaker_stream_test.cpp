// SPDX-License-Identifier: GPL-3.0-or-later
// The speaker's stream on simulated sound cards: late, in bursts, with a large buffer, a clock off
// ours, asleep.
#include "host/speaker_stream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "host/speaker_synth.h"
#include "platform/bios.h"

namespace {

constexpr int RateHz = 48000;

struct Tone {
    uint64_t start_us = 0;
    uint64_t length_us = 0;
    uint16_t hz = 0;
};

// What a program might sound: tones long and short, a 1 ms crackle, gaps of
// silence between them, one long enough for the card to go to sleep.
const std::vector<Tone> Tones = {
    {1000000, 220000, 175},  {1270000, 220000, 131}, {1540000, 1000, 2000},
    {1600000, 2000000, 784}, {3650000, 550000, 880}, {4600000, 100000, 698},
    {4740000, 1000000, 262}, {5800000, 500000, 523}, {6350000, 3000, 1000},
};
constexpr uint64_t RunUs = 6600000;

// How a simulated card asks for its buffers.
struct Card {
    std::string name;
    size_t buffer_frames = 480;
    double drift = 0;     // its clock runs this much fast (+) or slow (-) against ours
    double late_us = 0;   // each request up to this much late, at random
    size_t burst = 1;     // the requests come this many at once
    bool sleeps = false;  // stops asking while the stream is idle, as the SDL host does
};

// The card's output, one sample for each sample it played, and its rate on our clock.
struct Played {
    std::vector<float> samples;
    double rate_hz = 0;
    int requests = 0;
};

Played Play(const Card& card)
{
    host::SpeakerStream stream(RateHz, card.buffer_frames, 1, false);
    std::vector<std::pair<uint64_t, uint16_t>> changes;
    for (const Tone& t : Tones) {
        changes.push_back({t.start_us, t.hz});
        changes.push_back({t.start_us + t.length_us, 0});
    }
    Played played;
    played.rate_hz = RateHz * (1 + card.drift);
    const double period_us = static_cast<double>(card.buffer_frames) * 1e6 / played.rate_hz;
    std::mt19937 random(7);
    std::uniform_real_distribution<double> lateness(0, card.late_us);
    size_t next_change = 0;
    double due_us = 0;  // when the card's next buffer is due: it has played all before it
    double last_us = 0;
    std::vector<float> buffer(card.buffer_frames);
    while (due_us < RunUs) {
        // A request comes with the first of its burst, late or not, never before the last one.
        const size_t in_burst = static_cast<size_t>(played.requests) % card.burst;
        double at = due_us - static_cast<double>(in_burst) * period_us + lateness(random);
        at = std::max(at, last_us);
        last_us = at;
        while (next_change < changes.size() &&
               static_cast<double>(changes[next_change].first) <= at) {
            stream.Push(changes[next_change].first, changes[next_change].second);
            ++next_change;
        }
        stream.Fill(buffer.data(), buffer.size(), static_cast<uint64_t>(at));
        ++played.requests;
        played.samples.insert(played.samples.end(), buffer.begin(), buffer.end());
        due_us += period_us;
        if (card.sleeps && stream.Idle() && next_change < changes.size()) {
            // Asleep until the program sounds again; meanwhile the card plays silence.
            const double wake_us = static_cast<double>(changes[next_change].first) + 50;
            while (due_us < wake_us) {
                played.samples.insert(played.samples.end(), card.buffer_frames, 0.0f);
                due_us += period_us;
            }
            due_us = wake_us;
            last_us = wake_us;
            played.requests = 0;
        }
    }
    return played;
}

// The biggest step from one sample to the next in a clean rendering of the tones.
float CleanEdgeJump()
{
    host::SpeakerSynth synth(RateHz, 1, false);
    for (const Tone& t : Tones) {
        synth.Push(t.start_us, t.hz);
        synth.Push(t.start_us + t.length_us, 0);
    }
    std::vector<float> out(RunUs * RateHz / 1000000);
    synth.Render(out.data(), out.size());
    float jump = 0;
    for (size_t i = 1; i < out.size(); ++i) jump = std::max(jump, std::fabs(out[i] - out[i - 1]));
    return jump;
}

// A stretch of sound: first and one past its last loud sample.
struct Stretch {
    size_t begin = 0;
    size_t end = 0;
};

// Where the output sounds, split wherever it stays near zero for a millisecond.
std::vector<Stretch> SoundingRuns(const std::vector<float>& s)
{
    constexpr float Loud = 0.05f;
    constexpr size_t QuietFrames = RateHz / 1000;
    std::vector<Stretch> runs;
    for (size_t i = 0; i < s.size(); ++i) {
        if (std::fabs(s[i]) < Loud) continue;
        if (runs.empty() || i - runs.back().end > QuietFrames)
            runs.push_back({i, i + 1});
        else
            runs.back().end = i + 1;
    }
    return runs;
}

// The tone's frequency from its upward zero crossings, `rate_hz` samples a second.
double MeasuredHz(const std::vector<float>& s, Stretch r, double rate_hz)
{
    std::vector<double> rising;
    for (size_t i = r.begin + 1; i < r.end; ++i)
        if (s[i - 1] < 0 && s[i] >= 0)
            rising.push_back(static_cast<double>(i - 1) + s[i - 1] / (s[i - 1] - s[i]));
    if (rising.size() < 2) return 0;
    return static_cast<double>(rising.size() - 1) * rate_hz / (rising.back() - rising.front());
}

void PrintTo(const Card& card, std::ostream* os)
{
    *os << card.name;
}

class SpeakerStreamOnCard : public ::testing::TestWithParam<Card> {};

TEST_P(SpeakerStreamOnCard, EveryToneComesWholeAtItsPitchAndLengthWithoutJumps)
{
    const Card card = GetParam();
    const Played played = Play(card);
    const std::vector<float>& out = played.samples;

    // No step from one sample to the next is larger than the wave's own edges.
    const float edge = CleanEdgeJump();
    float worst = 0;
    size_t worst_at = 0;
    for (size_t i = 1; i < out.size(); ++i) {
        const float jump = std::fabs(out[i] - out[i - 1]);
        if (jump > worst) {
            worst = jump;
            worst_at = i;
        }
    }
    EXPECT_LE(worst, edge * 1.02f) << "at sample " << worst_at;

    // Each tone is one stretch of sound: nothing is lost, nothing breaks it up.
    const std::vector<Stretch> runs = SoundingRuns(out);
    ASSERT_EQ(runs.size(), Tones.size());
    const double us_per_frame = 1e6 / played.rate_hz;
    for (size_t i = 0; i < Tones.size(); ++i) {
        const Tone& t = Tones[i];
        const Stretch r = runs[i];
        const double start_us = static_cast<double>(r.begin) * us_per_frame;
        const double length_us = static_cast<double>(r.end - r.begin) * us_per_frame;
        const double delay_us = start_us - static_cast<double>(t.start_us);
        // Sounded as long as the program sounded it (the band-limited edges
        // blur each end by about a sample).
        EXPECT_NEAR(length_us, static_cast<double>(t.length_us),
                    60 + 0.006 * static_cast<double>(t.length_us))
            << "tone " << i;
        // Behind the program, but little enough to play along with.
        EXPECT_GE(delay_us, 0) << "tone " << i;
        EXPECT_LE(delay_us, 100000) << "tone " << i;
        if (t.length_us >= 100000) {
            const double pit_hz = platform::PitFrequency(platform::PitDivisor(t.hz));
            EXPECT_NEAR(MeasuredHz(out, r, played.rate_hz), pit_hz, pit_hz * 0.003) << "tone " << i;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cards, SpeakerStreamOnCard,
    ::testing::Values(Card{"OnTime"}, Card{"Late", 480, 0, 9000}, Card{"Bursts", 480, 0, 0, 3},
                      Card{"LargeBuffer", 2880}, Card{"LargeBufferLate", 2880, 0, 10000},
                      Card{"ClockFast", 480, 0.03}, Card{"ClockSlow", 480, -0.03},
                      Card{"ClockSlowLateBursts", 1024, -0.03, 6000, 2},
                      Card{"Sleeps", 480, 0, 0, 1, true},
                      Card{"SleepsClockFastLate", 1024, 0.03, 5000, 1, true}),
    [](const ::testing::TestParamInfo<Card>& info) { return info.param.name; });

TEST(QueuePolicy, DoublesAfterAnUnderrunCoversALongGapAndHalvesAfterACalmStretch)
{
    using host::QueuePolicy;
    constexpr uint64_t S = 1000000;
    QueuePolicy policy;
    EXPECT_EQ(policy.QueueUs(), QueuePolicy::FloorUs);
    EXPECT_EQ(policy.WantedUs(100 * S), QueuePolicy::FloorUs);  // no halving below the floor

    policy.Underrun(1 * S, 3000);
    EXPECT_EQ(policy.WantedUs(1 * S), 20000);
    policy.Applied(20000, 2 * S);
    // A gap of 50 ms at a 20 ms queue: doubled until the queue covers it.
    policy.Underrun(3 * S, 50000);
    EXPECT_EQ(policy.WantedUs(3 * S), 80000);
    policy.Applied(80000, 4 * S);
    policy.Underrun(5 * S, 400000);
    EXPECT_EQ(policy.WantedUs(5 * S), QueuePolicy::CeilingUs);
    policy.Applied(QueuePolicy::CeilingUs, 6 * S);
    policy.Underrun(7 * S);
    EXPECT_EQ(policy.WantedUs(7 * S), QueuePolicy::CeilingUs);
    policy.Applied(QueuePolicy::CeilingUs, 8 * S);

    // Calm for 30 s since the last change: halved, and again 30 s later.
    EXPECT_EQ(policy.WantedUs(37 * S), QueuePolicy::CeilingUs);
    EXPECT_EQ(policy.WantedUs(38 * S), 80000);
    policy.Applied(80000, 38 * S);
    EXPECT_EQ(policy.WantedUs(67 * S), 80000);
    EXPECT_EQ(policy.WantedUs(68 * S), 40000);
    policy.Applied(40000, 68 * S);
    // An underrun soon after a halving: grown again, and the next halving
    // waits twice as long.
    policy.Underrun(70 * S);
    EXPECT_EQ(policy.WantedUs(70 * S), 80000);
    policy.Applied(80000, 71 * S);
    EXPECT_EQ(policy.WantedUs(101 * S), 80000);
    EXPECT_EQ(policy.WantedUs(130 * S), 80000);
    EXPECT_EQ(policy.WantedUs(131 * S), 40000);
}

TEST(QueuePolicy, AMachineShortOfProcessorsGrowsTheQueueBeforeAnyUnderrunUntilItIsCalmAgain)
{
    using host::QueuePolicy;
    constexpr uint64_t S = 1000000;
    QueuePolicy policy;
    // Readings below the share leave the queue at its floor.
    policy.Pressure(1 * S, 0);
    policy.Pressure(2 * S, QueuePolicy::BusyShare * 0.99);
    EXPECT_EQ(policy.WantedUs(3 * S), QueuePolicy::FloorUs);
    // A busy reading: the queue the busy machine gets, without an underrun.
    policy.Pressure(4 * S, QueuePolicy::BusyShare);
    EXPECT_EQ(policy.WantedUs(4 * S), QueuePolicy::BusyUs);
    policy.Applied(QueuePolicy::BusyUs, 5 * S);
    // Busy still, 30 s on: not halved, since every busy reading starts the calm stretch again.
    for (uint64_t t = 6; t <= 60; ++t) policy.Pressure(t * S, 0.3);
    EXPECT_EQ(policy.WantedUs(60 * S), QueuePolicy::BusyUs);
    EXPECT_EQ(policy.WantedUs(89 * S), QueuePolicy::BusyUs);
    // Calm from 60 s on: halved 30 s later, as often as it takes to reach the floor.
    EXPECT_EQ(policy.WantedUs(90 * S), QueuePolicy::BusyUs / 2);
    uint64_t t = 90;
    for (; policy.QueueUs() > QueuePolicy::FloorUs; t += 30)
        policy.Applied(policy.WantedUs(t * S), t * S);
    EXPECT_EQ(policy.QueueUs(), QueuePolicy::FloorUs);
    EXPECT_LE(t, 90 + 30 * 4);
    // An underrun on a busy machine doubles a queue above the busy one, and
    // the busy reading never shrinks it.
    policy.Pressure((t + 1) * S, 1);
    policy.Applied(policy.WantedUs((t + 1) * S), (t + 2) * S);
    EXPECT_EQ(policy.QueueUs(), QueuePolicy::BusyUs);
    policy.Underrun((t + 3) * S);
    policy.Pressure((t + 4) * S, 1);
    EXPECT_EQ(policy.WantedUs((t + 4) * S), 2 * QueuePolicy::BusyUs);
    policy.Applied(2 * QueuePolicy::BusyUs, (t + 5) * S);
    policy.Pressure((t + 6) * S, 1);
    EXPECT_EQ(policy.WantedUs((t + 6) * S), 2 * QueuePolicy::BusyUs);
}

TEST(CpuStallTotal, ReadFromTheSomeLineOfThePressureText)
{
    struct Case {
        const char* text;
        std::optional<uint64_t> total;
    };
    const Case cases[] = {
        {"some avg10=0.00 avg60=0.00 avg300=0.00 total=618325\n"
         "full avg10=0.00 avg60=0.00 avg300=0.00 total=0\n",
         618325},
        {"some avg10=12.50 avg60=3.10 avg300=1.00 total=18446744073709551615\n",
         18446744073709551615ull},
        {"some avg10=0.00 avg60=0.00 avg300=0.00 total=0", 0},
        // Too large, cut short, not a number, or no "some" line first.
        {"some avg10=0.00 avg60=0.00 avg300=0.00 total=18446744073709551616\n", std::nullopt},
        {"some avg10=0.00 avg60=0.00 avg300=0.00 total=\n", std::nullopt},
        {"some avg10=0.00 avg60=0.00 avg300=0.00 total=12x\n", std::nullopt},
        {"some avg10=0.00 avg60=0.00 avg300=0.00\nfull total=5\n", std::nullopt},
        {"full avg10=0.00 avg60=0.00 avg300=0.00 total=5\n", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(host::CpuStallTotalUs(c.text), c.total) << c.text;
}

// A sound card behind a sound server, as the window has it: the server keeps
// up to a queue of samples (never less than the buffer it plays and the ones
// it asks for), asks for `burst` buffers whenever it has room for them, and
// plays a gap when the queue runs dry. For the first `load_until_us` the
// machine is busy: the thread that answers each wake-up does so up to
// `late_us` late. The host reopens the card with the queue the policy wants
// once the speaker has been silent for a while. On a machine that `shows_load`
// the host reads, four times a second, how long tasks waited for a processor.
struct ServedCard {
    std::string name;
    size_t buffer_frames = 240;
    double drift = 0;
    double late_us = 0;
    size_t burst = 1;
    bool shows_load = false;
};

void PrintTo(const ServedCard& card, std::ostream* os)
{
    *os << card.name;
}

struct Served {
    std::vector<float> samples;      // what the card played, gaps included
    std::vector<double> gaps_us;     // where it ran dry in the middle of a tone
    std::vector<double> growths_us;  // where the queue grew
    double queue_us = 0;             // at the end
    double lag_us = 0;               // at the end
    double buffer_us = 0;
};

constexpr uint64_t LoadUntilUs = 20000000;
constexpr uint64_t ServedRunUs = 110000000;
// Silent this long, the host may reopen the card.
constexpr uint64_t ReopenAfterSilenceUs = 200000;
// How often the host reads the processors' pressure, and the share of the
// time some task waits for one while the machine is busy.
constexpr double PressureReadEveryUs = 250000;
constexpr double BusyPressure = 0.12;

Served Serve(const ServedCard& card)
{
    // The program sounds the same tones over and over.
    std::vector<std::pair<uint64_t, uint16_t>> changes;
    for (uint64_t base = 0; base + RunUs <= ServedRunUs; base += RunUs)
        for (const Tone& t : Tones) {
            changes.push_back({base + t.start_us, t.hz});
            changes.push_back({base + t.start_us + t.length_us, 0});
        }
    const auto silent_since = [&](size_t pushed, double at) {
        return pushed == 0 || (changes[pushed - 1].second == 0 &&
                               at - static_cast<double>(changes[pushed - 1].first) >=
                                   static_cast<double>(ReopenAfterSilenceUs));
    };

    host::QueuePolicy policy;
    const double us_per_frame = 1e6 / (RateHz * (1 + card.drift));
    const double buffer_us = static_cast<double>(card.buffer_frames) * us_per_frame;
    std::unique_ptr<host::SpeakerStream> stream;
    // The card opened again, as the host does, with what was learned of it so far.
    auto open = [&] {
        return std::make_unique<host::SpeakerStream>(RateHz, card.buffer_frames, 1, false, true,
                                                     policy.QueueUs(),
                                                     stream ? stream->Habits() : host::CardHabits{});
    };
    stream = open();
    uint32_t underruns_seen = 0;
    std::mt19937 random(11);
    std::uniform_real_distribution<double> lateness(0, card.late_us);
    Served served;
    served.buffer_us = buffer_us;
    std::deque<float> queued;
    std::vector<float> buffer(card.buffer_frames);
    size_t next_change = 0;
    double now_us = 0;
    double pressure_read_us = 0;
    double played_frames = 0;  // the card's position, in (fractional) frames since the start
    while (now_us < static_cast<double>(ServedRunUs)) {
        const double holds_us =
            std::max(policy.QueueUs(), static_cast<double>(card.burst + 1) * buffer_us);
        const double room_at_us = holds_us - static_cast<double>(card.burst) * buffer_us;
        // Asleep until the queue has room for a burst, then woken late on a busy machine.
        const double sleep_us =
            std::max(0.0, static_cast<double>(queued.size()) * us_per_frame - room_at_us);
        double at = now_us + sleep_us;
        if (sleep_us > 0 && at < static_cast<double>(LoadUntilUs)) at += lateness(random);
        // The card plays until then; what it lacks is a gap.
        const double until_frames = played_frames + (at - now_us) / us_per_frame;
        auto due = static_cast<size_t>(until_frames) - static_cast<size_t>(played_frames);
        played_frames = until_frames;
        while (due > 0 && !queued.empty()) {
            served.samples.push_back(queued.front());
            queued.pop_front();
            --due;
        }
        if (due > 0) {
            // A gap in silence is not heard.
            if (!served.samples.empty() && std::fabs(served.samples.back()) > 0.05f)
                served.gaps_us.push_back(at);
            served.samples.insert(served.samples.end(), due, 0.0f);
        }
        now_us = at;
        while (next_change < changes.size() &&
               static_cast<double>(changes[next_change].first) <= now_us) {
            stream->Push(changes[next_change].first, changes[next_change].second);
            ++next_change;
        }
        for (size_t b = 0; b < card.burst; ++b) {
            stream->Fill(buffer.data(), buffer.size(), static_cast<uint64_t>(now_us));
            queued.insert(queued.end(), buffer.begin(), buffer.end());
        }
        // The host's part, between the program's polls.
        if (card.shows_load && now_us >= pressure_read_us + PressureReadEveryUs) {
            pressure_read_us = now_us;
            policy.Pressure(static_cast<uint64_t>(now_us),
                            now_us < static_cast<double>(LoadUntilUs) ? BusyPressure : 0);
        }
        if (stream->Underruns() > underruns_seen) {
            underruns_seen = stream->Underruns();
            policy.Underrun(stream->LastUnderrunUs(), stream->TakeLongestGapUs());
        }
        const double wanted = policy.WantedUs(static_cast<uint64_t>(now_us));
        if (wanted != policy.QueueUs() && silent_since(next_change, now_us)) {
            if (wanted > policy.QueueUs()) served.growths_us.push_back(now_us);

            policy.Applied(wanted, static_cast<uint64_t>(now_us));
            // A new card: what the old one held (silence) is gone.
            stream = open();
            underruns_seen = 0;
            queued.clear();
        }
    }
    served.queue_us = policy.QueueUs();
    served.lag_us = stream->LagUs();
    return served;
}

class SpeakerStreamServed : public ::testing::TestWithParam<ServedCard> {};

TEST_P(SpeakerStreamServed, QueueGrowsOnceUnderLoadWithoutAGapAfterAndFallsBackWhenCalm)
{
    const ServedCard card = GetParam();
    const Served served = Serve(card);
    // A card that the floor cannot keep fed is given more once, and plays
    // whole from then on; one that it can is never given more.
    const double floor_holds_us =
        std::max(host::QueuePolicy::FloorUs, static_cast<double>(card.burst + 1) * served.buffer_us);
    const double floor_slack_us = floor_holds_us - static_cast<double>(card.burst) * served.buffer_us;
    if (card.shows_load) {
        // Seen busy before the first tone: given more then, and never a gap.
        ASSERT_FALSE(served.growths_us.empty());
        EXPECT_LT(served.growths_us.front(), static_cast<double>(Tones.front().start_us));
        EXPECT_TRUE(served.gaps_us.empty()) << served.gaps_us.size() << " gaps";
    } else if (card.late_us > floor_slack_us) {
        ASSERT_FALSE(served.growths_us.empty());
        EXPECT_LT(served.growths_us.front(), 8e6);
        for (const double gap : served.gaps_us)
            EXPECT_LT(gap, served.growths_us.front()) << "a gap at " << gap / 1e6 << " s";
    } else {
        EXPECT_TRUE(served.gaps_us.empty()) << served.gaps_us.size() << " gaps";
    }
    // Calm again, the queue is back at its floor, and the synthesizer's lag
    // back to a burst of buffers and a margin.
    EXPECT_EQ(served.queue_us, host::QueuePolicy::FloorUs);
    EXPECT_LE(served.lag_us, static_cast<double>(card.burst) * served.buffer_us + 3000);

    // What was played after the first growth has every tone whole: as many
    // stretches of sound as tones, at their lengths.
    const double us_per_frame = 1e6 / (RateHz * (1 + card.drift));
    const double from_us = served.growths_us.empty() ? 0 : served.growths_us.front();
    const auto first = static_cast<size_t>(std::ceil((from_us + 1) / static_cast<double>(RunUs))) *
                       static_cast<size_t>(static_cast<double>(RunUs) / us_per_frame);
    const std::vector<float> later(served.samples.begin() + static_cast<ptrdiff_t>(first),
                                   served.samples.end());
    const std::vector<Stretch> runs = SoundingRuns(later);
    const size_t rounds = static_cast<size_t>(static_cast<double>(later.size()) * us_per_frame /
                                              static_cast<double>(RunUs));
    ASSERT_GE(runs.size(), rounds * Tones.size());
    for (size_t i = 0; i < rounds * Tones.size(); ++i) {
        const Tone& t = Tones[i % Tones.size()];
        const double length_us = static_cast<double>(runs[i].end - runs[i].begin) * us_per_frame;
        EXPECT_NEAR(length_us, static_cast<double>(t.length_us),
                    60 + 0.006 * static_cast<double>(t.length_us))
            << "tone " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cards, SpeakerStreamServed,
    ::testing::Values(ServedCard{"OnTime"}, ServedCard{"Late", 240, 0, 12000},
                      ServedCard{"Bursts", 240, 0, 0, 3},
                      ServedCard{"LateBursts", 240, 0, 9000, 2},
                      ServedCard{"ClockSlowLate", 240, -0.03, 12000},
                      ServedCard{"ClockFastLate", 480, 0.03, 8000},
                      ServedCard{"LargeBuffer", 1024},
                      ServedCard{"LateSeenBusy", 240, 0, 12000, 1, true},
                      ServedCard{"LateBurstsSeenBusy", 240, 0, 9000, 2, true},
                      ServedCard{"OnTimeSeenBusy", 240, 0, 0, 1, true}),
    [](const ::testing::TestParamInfo<ServedCard>& info) { return info.param.name; });

}  // namespace
