// SPDX-License-Identifier: GPL-3.0-or-later
// The SDL host: the emulated screen in a window, real keys, the speaker on the sound card.
#pragma once

#include <array>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <string>
#include <utility>
#include <vector>

#include "host/bios_keys.h"
#include "host/idle_loop.h"
#include "host/options.h"
#include "host/pause.h"
#include "host/present_schedule.h"
#include "host/screen_image.h"
#include "host/speaker_stream.h"
#include "platform/host.h"

struct SDL_Window;
struct SDL_Surface;
union SDL_Event;

namespace host {

class Journal;

// Thrown by the first video mode change when no window can be opened; what() says why in one line.
struct NoDisplay : std::runtime_error {
    using std::runtime_error::runtime_error;
};

class SdlHost : public platform::Host {
   public:
    ~SdlHost() override;
    SdlHost(const SdlHost&) = delete;
    SdlHost& operator=(const SdlHost&) = delete;

    uint64_t Microseconds() override;
    // Sleeps most of the time and finishes precisely, so 1 ms delays last 1 ms;
    // presents the screen when a picture falls due during the sleep.
    void Sleep(uint32_t micros) override;
    // Delivers keys and the held modifiers, presents when due; a poll that
    // finds nothing new sleeps until an event, the next tick, frame or blink.
    void Poll(platform::Machine& m, platform::Wait why) override;
    void SpeakerChanged(uint64_t micros, uint16_t hz) override;
    // Opens and shows the window, and the sound card with it, at the first
    // change; throws NoDisplay when no window can be opened.
    void VideoModeChanged(const platform::Machine& m) override;
    // The rounds' ends and the score records go to the journal, when there is one.
    void RoundEnded(const platform::RoundReport& report) override;
    void ScoreRecordShown(const platform::ScoreReport& report) override;
    void KeepJournal(Journal* journal) { journal_ = journal; }

    // Draws the machine's screen into the window now, off the schedule.
    void Present(const platform::Machine& m);
    // Hands every picture the window presents on its schedule to `sink`, once
    // it is in the window, with the moment of the refresh that showed it.
    void OnFrame(FrameSink sink);

    // The window (none until the first video mode change).
    SDL_Window* Window() const { return window_; }
    // The sound card's sample rate; 0 when the speaker plays silently.
    int AudioRateHz() const { return audio_rate_hz_; }
    // What the sound server is asked to keep queued.
    const QueuePolicy& ServerQueue() const { return queue_policy_; }

    // The X connection broke: the sound fades out and one line says so. Called
    // by the handler Xlib calls then, which ends the process with code 1.
    void DisplayLost();

   private:
    friend std::unique_ptr<SdlHost> CreateSdlHost(const Options& options);
    explicit SdlHost(const Options& options);

    Journal* journal_ = nullptr;

    // Where a window pixel of one axis takes its colour from: picture pixel
    // `first`, blended with `second` by weight/256.
    struct Tap {
        uint16_t first = 0;
        uint16_t second = 0;
        uint16_t weight = 0;
    };

    // The taps of one axis: n picture pixels shown over d window pixels.
    static void MakeTaps(int n, int d, std::vector<Tap>& taps);

    bool OpenDisplay(std::string& error);
    // A broken X connection ends the run through DisplayLost.
    void CatchLostDisplay();
    // Opens the sound card with the server queue the policy asks for;
    // `known` is what the stream before learned of the card, when it is reopened.
    void OpenAudio(CardHabits known = {});
    // Fades out what sounds and lets the card play the fade.
    void FadeOutSound();
    // The two halves of that: the fade asked for (true when a tone may be
    // heard), then the wait until the audio thread has written it and sleeps,
    // and the sound server has nearly played it.
    bool StartFadeOut();
    void FinishFadeOut(bool heard);
    // How long the sound server takes to play what it is given.
    double ServerLatencyUs() const;
    void CloseAudio();
    // Opens the card again with another server queue when the policy asks for
    // one and the speaker has been silent for a while.
    void AdaptServerQueue(uint64_t now_us);
    // Tells the policy, a few times a second, how much of the time tasks
    // waited for a processor.
    void ReadCpuPressure(uint64_t now_us);
    // A signal wakes the wait for SDL's events at once, through a pipe and a
    // thread that turns what it reads into an SDL event.
    void WatchSignals();
    struct AudioLink;
    static void AudioCallback(void* link, uint8_t* stream, int len);

    // The steady clock since the start, which the sound card follows; the PC's clock stands
    // while the window is hidden.
    uint64_t HostUs() const;
    // While the window is minimised or hidden the PC stops: this returns once it shows again,
    // the keys typed meanwhile dropped.
    void HoldWhileHidden(platform::Machine& m);
    // The window was hidden or shown: the pause's speaker cue goes to the card.
    void SetHidden(bool hidden);

    // Handles one event; true when it brought something the program may see.
    bool Handle(platform::Machine& m, const SDL_Event& e);
    // A key went down or up; true when a key reached the BIOS.
    bool HandleKey(const SDL_Event& e);
    // Delivers the repeats of the held key due by `now_us`; true when there were any.
    bool Repeat(uint64_t now_us);
    // When an event came, on our clock.
    uint64_t EventMicros(uint32_t timestamp_ms);
    // The pointer is hidden over the picture and shown over the border around it.
    void ShowPointerAt(int x, int y);
    void ToggleFullscreen();
    // Silences the speaker and ends the run when the window was closed or a signal came.
    void EndIfAsked();
    void Silence();
    // Presents what the refreshes up to now_us show, and redraws a window that needs it.
    void Refresh(const platform::Machine& m, uint64_t now_us);
    // Draws a picture into the window; only rows that changed since the last
    // picture are drawn again.
    void Show(const ScreenImage& picture);
    // Waits for an event until the next moment the program or the screen could change.
    void WaitForNews(platform::Machine& m, uint64_t now_us);
    void SleepUntil(uint64_t deadline_us, bool precise);
    // Fits the picture into the window surface: the 4:3 rectangle, its taps,
    // black around it.
    void Layout(SDL_Surface* surface);
    // Draws the window rows that show changed rows of image_ into `target`
    // (32-bit pixels); the first and one past the last row drawn.
    std::pair<int, int> Draw(uint32_t* target, int pitch_pixels);

    Phosphor phosphor_ = Phosphor::White;
    ColourView colours_ = ColourView::Normal;
    bool mute_ = false;
    int volume_ = 0;
    bool cone_ = false;
    int scale_ = 0;
    int windowed_w_ = 0;  // the window's size out of full screen
    int windowed_h_ = 0;
    bool fullscreen_ = false;
    std::chrono::steady_clock::time_point start_;
    Pause pause_;

    SDL_Window* window_ = nullptr;
    PresentSchedule schedule_;
    std::vector<FrameSink> frame_sinks_;

    // The picture as drawn last time and now, and how it sits in the window.
    ScreenImage image_;
    ScreenImage drawn_image_;
    SDL_Surface* laid_out_for_ = nullptr;  // the window surface the layout was made for
    std::array<int, 4> layout_key_{};      // surface and picture sizes of the layout
    int dest_x_ = 0, dest_y_ = 0, dest_w_ = 0, dest_h_ = 0;
    std::vector<Tap> columns_;             // one a window column of the 4:3 rectangle
    std::vector<size_t> blended_columns_;  // the columns that blend two picture pixels
    std::vector<Tap> rows_;                // one a window row
    // Two picture rows stretched to the rectangle's width.
    std::array<std::vector<uint32_t>, 2> wide_rows_;
    std::vector<bool> row_changed_;
    // Where the picture is drawn when the window surface is not 32-bit RGB.
    SDL_Surface* shadow_ = nullptr;

    // What the window shows, and what the last poll saw.
    bool shown_ = false;
    bool redraw_ = false;  // the window needs the picture again
    bool nudge_pointer_ = false;  // the window is new: its pointer is not shown yet
    IdleLoop idle_;        // when a poll with nothing new sleeps
    bool speaker_changed_ = false;
    bool quit_asked_ = false;
    uint8_t held_modifiers_ = 0;  // the Shift, Ctrl and Alt keys held, one bit a key
    Typematic typematic_;         // the PC's repeat of the key held

    uint32_t audio_device_ = 0;
    int audio_rate_hz_ = 0;
    int audio_buffer_frames_ = 0;
    bool sounding_ = false;
    uint64_t last_change_us_ = 0;  // when the speaker last changed
    // What the audio thread shares with the program's. A sound server that is
    // still starting may hold that thread inside SDL for a second or two;
    // rather than wait for it at the end, the host leaves the card open and
    // this to the end of the process.
    std::unique_ptr<AudioLink> audio_;
    bool audio_left_open_ = false;
    QueuePolicy queue_policy_;
    bool adapt_queue_ = false;
    uint32_t underruns_seen_ = 0;
    // The user's own PULSE_LATENCY_MSEC; empty when not set.
    std::string user_server_queue_;
    // /proc/pressure/cpu (-1: none), when it was last read and its total then.
    int pressure_fd_ = -1;
    uint64_t pressure_read_at_us_ = 0;
    uint64_t pressure_total_us_ = 0;

    std::thread signal_watch_;
    int signal_pipe_read_ = -1;
};

// A host that opens its window, and unless muted the sound card, at the first
// video mode change: text the program writes before that goes to standard
// output even where there is no window system. Without a sound card the
// speaker plays silently.
std::unique_ptr<SdlHost> CreateSdlHost(const Options& options);

}  // namespace host
