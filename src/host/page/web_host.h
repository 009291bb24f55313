// The web host: the emulated screen on the page's canvas, the page's keys, the speaker through Web
// Audio.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "host/idle_loop.h"
#include "host/options.h"
#include "host/page/page_keys.h"
#include "host/present_schedule.h"
#include "host/screen_image.h"
#include "host/speaker_stream.h"
#include "platform/host.h"

namespace host {

// Runs inside the browser's one thread. Every wait of the program hands the
// browser its turn (through Asyncify) and resumes when a key comes or the
// next tick, frame or blink is due, so a waiting page costs next to nothing;
// a busy program still lets the browser in every few milliseconds.
class WebHost : public platform::Host {
   public:
    explicit WebHost(const Options& options);
    ~WebHost() override;
    WebHost(const WebHost&) = delete;
    WebHost& operator=(const WebHost&) = delete;

    uint64_t Microseconds() override;
    // Lets the browser run through the longer part of the sleep and finishes
    // precisely, so 1 ms delays last 1 ms.
    void Sleep(uint32_t micros) override;
    // Delivers the page's keys and the held modifiers, presents when due; a
    // poll that finds nothing new waits for a key or the next tick, frame or blink.
    void Poll(platform::Machine& m, platform::Wait why) override;
    void SpeakerChanged(uint64_t micros, uint16_t hz) override;
    void VideoModeChanged(const platform::Machine& m) override;
    // The rounds' ends and the score records go to the page's journal (journal.js).
    void RoundEnded(const platform::RoundReport& report) override;
    void ScoreRecordShown(const platform::ScoreReport& report) override;

    // The page unlocked its audio at `rate_hz`: from now on the speaker sounds.
    void StartAudio(int rate_hz);
    // The audio graph's next `frames` samples, rendered about 20 ms behind the program.
    const float* RenderAudio(size_t frames);

    // The host of the page's one run; null before it starts.
    static WebHost* Current();

   private:
    // Takes the key events the page has queued; true when one reached the machine.
    bool TakeKeys(platform::Machine& m);
    // Shows on the canvas whatever the presentation schedule has due by now.
    void Refresh(const platform::Machine& m, uint64_t now_us);
    void Show(const ScreenImage& picture);
    // Tells the page what the program waits in (-1: nothing) and whether the canvas is up to date.
    void Status(const platform::Machine& m, int waiting, uint64_t now_us);
    // Waits for a key until the next moment the program or the screen could change.
    void WaitForNews(const platform::Machine& m, platform::Wait why, uint64_t now_us);
    // Lets the browser run when the program has kept it out for long.
    void YieldIfBusy();

    float volume_ = 0.7f;
    bool cone_ = false;
    bool mute_ = false;

    PresentSchedule schedule_;
    std::vector<uint8_t> rgba_;  // the picture as the canvas takes it
    uint64_t shown_us_ = 0;      // the moment of the picture on the canvas
    IdleLoop idle_;              // when a poll with nothing new sleeps
    uint64_t last_yield_us_ = 0;
    bool speaker_changed_ = false;
    PageKeyboard keyboard_;

    std::unique_ptr<SpeakerStream> stream_;
    std::vector<float> audio_block_;
    uint16_t speaker_hz_ = 0;       // what sounds now, for a stream that starts late
    uint64_t audio_origin_us_ = 0;  // the program's time at the stream's start
};

}  // namespace host
