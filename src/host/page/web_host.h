// SPDX-License-Identifier: GPL-3.0-or-later
// The web host: the emulated screen on the page's canvas, the page's keys, the speaker through Web
// Audio.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/idle_loop.h"
#include "host/options.h"
#include "host/page/page_keys.h"
#include "host/pause.h"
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
    // Hands the screen's keys to the page's touch buttons (touch_keys.cpp).
    void KeysWanted(std::span<const platform::WantedKey> keys) override;
    void SpeakerChanged(uint64_t micros, uint16_t hz) override;
    void VideoModeChanged(const platform::Machine& m) override;
    // The rounds' ends and the score records go to the page's journal (journal.js).
    void RoundEnded(const platform::RoundReport& report) override;
    void ScoreRecordShown(const platform::ScoreReport& report) override;

    // The page unlocked its audio at `rate_hz`: from now on the speaker sounds.
    void StartAudio(int rate_hz);
    // The audio graph's next `frames` samples, rendered about 20 ms behind the program.
    const float* RenderAudio(size_t frames);

    // The program has ended: the page says so and offers to play again, and the last screen
    // it showed stays alive as the card kept it (blinking text goes on blinking) until the
    // page starts afresh. Never returns.
    [[noreturn]] void ShowToTheEnd();

    // The host of the page's one run; null before it starts.
    static WebHost* Current();

   private:
    // The page's own clock, which the sound card follows; the PC's stands while it is hidden.
    uint64_t HostUs();
    // While the page is hidden the PC stops: no tick passes, the speaker falls silent, and
    // this returns when the page shows again.
    void HoldWhileHidden();
    // A speaker change of the pause, to the audio graph.
    void Cue(const std::optional<SpeakerCue>& cue);
    // Keeps the text screen just presented, for the end.
    void KeepShown(const platform::Machine& m);
    // Takes the key events the page has queued; true when one reached the machine.
    bool TakeKeys(platform::Machine& m);
    // Shows on the canvas whatever the presentation schedule has due by now.
    void Refresh(const platform::Machine& m, uint64_t now_us);
    void Show(const ScreenImage& picture, bool text);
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
    int shown_width_ = 0;
    uint64_t shown_us_ = 0;      // the moment of the picture on the canvas
    IdleLoop idle_;              // when a poll with nothing new sleeps
    uint64_t last_yield_us_ = 0;
    bool speaker_changed_ = false;
    PageKeyboard keyboard_;
    Pause pause_;
    bool ended_ = false;
    // The last text screen presented: a program ends by setting the start mode again, which
    // no one sees, so the page goes on showing this one.
    std::unique_ptr<platform::Machine> kept_;

    std::unique_ptr<SpeakerStream> stream_;
    std::vector<float> audio_block_;
    uint16_t speaker_hz_ = 0;       // what sounds now, for a stream that starts late
    uint64_t audio_origin_us_ = 0;  // the program's time at the stream's start
};

// The page's address had a bad parameter: the page shows the program's one line `line`
// about it, with a link that starts the program without that parameter.
void ShowRefusedAddress(const std::string& line);

}  // namespace host
