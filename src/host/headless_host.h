// The headless host: virtual time, a scripted child at the keyboard, captures of screen and sound.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/apng_writer.h"
#include "host/present_schedule.h"
#include "host/screen_image.h"
#include "platform/host.h"

namespace host {

// One step of the key script.
struct ScriptStep {
    enum class Kind : uint8_t { Key, ShiftDown, ShiftUp, Wait, Shot, Later };
    Kind kind = Kind::Key;
    platform::BiosKey key;  // Key
    uint8_t shift_bit = 0;  // ShiftDown, ShiftUp
    uint32_t ticks = 0;     // Wait
    std::string name;       // Shot
    // Later: decided when reached, from what the program shows then.
    std::function<std::vector<ScriptStep>()> later;
};

// Parses a key script ("1 a space shot:menu wait:5 down:lshift ..."); on a bad
// token returns nothing and names it in `error`.
std::optional<std::vector<ScriptStep>> ParseKeyScript(const std::string& script,
                                                      std::string& error);

// A speaker change as the program made it.
struct SpeakerEvent {
    uint64_t micros = 0;
    uint16_t hz = 0;  // 0: silent
};

struct HeadlessConfig {
    std::string shots_dir;
    std::string trace_path;
    std::string wav_path;
    uint64_t max_ticks = 0;  // 0: no limit
    Phosphor phosphor = Phosphor::White;
    std::string frames_dir;  // every presented frame as a PNG
    std::string video_path;  // the run as an animated PNG
    ColourView colours = ColourView::Normal;
    float volume = 0.7f;  // the WAV's level, 0..1, as the window's at the same --volume
    bool cone = false;    // the WAV through the speaker filter
};

class HeadlessHost : public platform::Host {
   public:
    explicit HeadlessHost(HeadlessConfig config = {});
    ~HeadlessHost() override;

    void Append(std::vector<ScriptStep> steps);
    bool ScriptDone() const { return script_.empty(); }

    uint64_t Microseconds() override { return now_us_; }
    uint64_t Now() const { return now_us_; }
    void Sleep(uint32_t micros) override;
    void Poll(platform::Machine& m, platform::Wait why) override;
    void SpeakerChanged(uint64_t micros, uint16_t hz) override;
    void VideoModeChanged(const platform::Machine& m) override;

    // Ends the run: the exit line of the trace, the WAV file and the video.
    void Finish(int exit_code);

    // Hands every picture the screen presents from now on to `sink`, with
    // the virtual time of the refresh that showed it.
    void OnFrame(FrameSink sink);

    const std::vector<SpeakerEvent>& SpeakerLog() const { return speaker_log_; }
    // Virtual ticks since the start (not wrapped at midnight).
    uint64_t ElapsedTicks() const;
    // Writes the screen as NAME.png (and NAME.txt, NAME.attr in text mode) into `dir`.
    static bool WriteShot(const platform::Machine& m, Phosphor phosphor, ColourView colours,
                          const std::string& dir, const std::string& name);

   private:
    // A number that changes whenever the program draws, sounds, or a key comes or goes.
    uint64_t Activity(const platform::Machine& m) const;
    void AdvanceToNextTick(const platform::Machine& m);
    // Virtual time has moved: the refreshes since the last move present what the screen holds.
    void TimePassed(const platform::Machine& m);
    void RecordFrame(uint64_t micros, const ScreenImage& picture);
    // The video's canvas fits the PC's display.
    void OpenVideo();
    // Types the next key of the script, running the steps before it; false
    // while a wait step holds the keys back.
    bool TypeNextKey(platform::Machine& m);
    [[noreturn]] void Stop(int code, const std::string& why);
    void Trace(const std::string& line);

    HeadlessConfig config_;
    std::deque<ScriptStep> script_;
    uint64_t now_us_ = 0;
    uint64_t hold_until_tick_ = 0;      // a wait step keeps keys back until this elapsed tick
    uint8_t polled_since_advance_ = 0;  // bits of the Wait kinds polled since time last moved
    uint64_t last_activity_ = 0;        // what the program had done at the last poll
    uint32_t busy_polls_ = 0;           // polls in a row that found something new
    bool key_look_ = false;             // the program keeps polling for keys since ...
    uint64_t key_look_start_tick_ = 0;  // ... this elapsed tick,
    uint64_t last_key_look_tick_ = 0;   // and last polled at this one
    std::vector<SpeakerEvent> speaker_log_;
    std::unique_ptr<FILE, int (*)(FILE*)> trace_;
    PresentSchedule schedule_;
    std::vector<FrameSink> frame_sinks_;
    uint32_t frames_written_ = 0;
    std::unique_ptr<FILE, int (*)(FILE*)> frame_list_;  // frames.txt: number, time, file
    std::unique_ptr<ApngWriter> video_;                 // opened at the first picture
    bool recording_ = false;                            // frames or video asked for
};

}  // namespace host
