// SPDX-License-Identifier: GPL-3.0-or-later
// The headless host: virtual time, a scripted child at the keyboard, captures of screen and sound.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/headless/apng_writer.h"
#include "host/headless/wav_writer.h"
#include "host/pause.h"
#include "host/present_schedule.h"
#include "host/screen_image.h"
#include "host/speaker_synth.h"
#include "platform/host.h"

namespace host {

class Journal;

// One step of the key script.
struct ScriptStep {
    // End: the window's ways out, its close and Ctrl+Alt+Q: the host ends the run with code 0.
    enum class Kind : uint8_t { Key, ShiftDown, ShiftUp, Wait, Shot, Later, Hide, End };
    Kind kind = Kind::Key;
    platform::BiosKey key;  // Key
    uint8_t shift_bit = 0;  // ShiftDown, ShiftUp
    uint32_t ticks = 0;     // Wait
    // Key: typed after_ms after the key before it, whatever the program does (timed), and
    // `count` times at once.
    bool timed = false;
    uint32_t after_ms = 0;
    uint16_t count = 1;
    std::string name;       // Shot
    uint32_t hidden_ms = 0;  // Hide: the window hidden this long, in real time
    // Later: decided when reached, from what the program shows then.
    std::function<std::vector<ScriptStep>()> later;
};

// Parses a key script ("1 a space shot:menu wait:5 down:lshift ..."); on a bad
// token returns nothing and names it in `error`.
std::optional<std::vector<ScriptStep>> ParseKeyScript(const std::string& script,
                                                      std::string& error);

// The longest key file --keys=@FILE reads; a longer one is refused with one line.
constexpr size_t MaxKeyFileBytes = size_t{256} << 10;

// The --keys value: a script, or @FILE for a script kept in a file (at most MaxKeyFileBytes;
// a UTF-8 byte-order mark at its start is skipped).
std::optional<std::vector<ScriptStep>> LoadKeyScript(const std::string& value, std::string& error);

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
    int wav_rate_hz = 48000;
    uint64_t wav_limit_bytes = WavWriter::MaxDataBytes;
    bool keep_speaker_log = true;  // SpeakerLog() holds every change of the run
    Journal* journal = nullptr;    // where the rounds' ends go; none: they go nowhere
};

// Exit codes of the runner itself.
constexpr int ExitOutputLost = 5;   // an output file could not be opened or written
constexpr int ExitBlocksAlive = 6;  // image blocks were still alive at the end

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
    // Writes the screen's keys to the trace: "keys space|Space|start; q|Q|quit".
    void KeysWanted(std::span<const platform::WantedKey> keys) override;
    void SpeakerChanged(uint64_t micros, uint16_t hz) override;
    void VideoModeChanged(const platform::Machine& m) override;
    void RoundEnded(const platform::RoundReport& report) override;
    void ScoreRecordShown(const platform::ScoreReport& report) override;

    // An output could not be opened: its line is printed already.
    bool OutputLost() const { return lost_; }

    // Ends the run: the exit line of the trace, the WAV file and the video, and a
    // look for image blocks left alive. Returns the run's exit code: `exit_code`,
    // or ExitOutputLost or ExitBlocksAlive when something went wrong.
    int Finish(int exit_code);

    // Hands every picture the screen presents from now on to `sink`, with
    // the virtual time of the refresh that showed it.
    void OnFrame(FrameSink sink);

    const std::vector<SpeakerEvent>& SpeakerLog() const { return speaker_log_; }
    // The most samples the WAV writer has held at once.
    size_t WavPeakBuffered() const { return wav_ ? wav_->PeakBuffered() : 0; }
    // Virtual ticks since the start (not wrapped at midnight).
    uint64_t ElapsedTicks() const;
    // Writes the screen as NAME.png (and NAME.txt, NAME.attr in text mode) into `dir`; on a
    // failure names the file that could not be written in `failed`.
    static bool WriteShot(const platform::Machine& m, Phosphor phosphor, ColourView colours,
                          const std::string& dir, const std::string& name,
                          std::string* failed = nullptr);

   private:
    // A number that changes whenever the program draws, sounds, or a key comes or goes.
    uint64_t Activity(const platform::Machine& m) const;
    void AdvanceToNextTick(platform::Machine& m);
    // Virtual time has moved: the refreshes since the last move present what the screen holds.
    void TimePassed(const platform::Machine& m);
    void RecordFrame(uint64_t micros, const ScreenImage& picture);
    // The video's canvas fits the PC's display.
    void OpenVideo();
    // Types the next key of the script, running the steps before it; false
    // while a wait step holds the keys back.
    bool TypeNextKey(platform::Machine& m);
    // Types the timed keys whose moment has come, with the steps just before them.
    void TypeTimedKeys(platform::Machine& m);
    // Runs a step that takes no time; false for a Key, Wait or Later.
    bool RunInstantStep(platform::Machine& m, const ScriptStep& step);
    void TypeKey(const ScriptStep& step);
    // Time has moved: timed keys, the WAV up to now, and a stop for a lost output.
    void Moved(platform::Machine& m);
    // The WAV up to the host's moment `host_us`, or the PC's now.
    void RenderWav();
    void RenderWavTo(uint64_t host_us);
    // The window hidden for `ms` of real time: the PC stops, its speaker falls silent.
    void HideFor(uint32_t ms);
    // Prints the line for an output that could not be written; the run ends at its next wait.
    void Lost(const std::string& path, const std::string& reason);
    bool WasLost(const std::string& path) const;
    [[noreturn]] void Stop(int code, const std::string& why);
    void Trace(std::string_view line);
    // Writes the held trace lines to the file.
    void WriteTrace();

    HeadlessConfig config_;
    std::deque<ScriptStep> script_;
    uint64_t now_us_ = 0;
    uint64_t hold_until_tick_ = 0;      // a wait step keeps keys back until this elapsed tick
    uint8_t polled_since_advance_ = 0;  // bits of the Wait kinds polled since time last moved
    uint64_t last_activity_ = 0;        // what the program had done at the last poll
    uint32_t busy_polls_ = 0;           // polls in a row that found something new
    uint64_t last_key_us_ = 0;          // when the script last typed a key
    bool ready_ = false;                // the program looked for a key since the last one
    std::vector<SpeakerEvent> speaker_log_;
    std::unique_ptr<SpeakerSynth> synth_;
    std::unique_ptr<WavWriter> wav_;
    uint64_t wav_frames_ = 0;  // samples rendered into the WAV
    std::vector<float> wav_block_;
    bool lost_ = false;                    // an output could not be written
    std::vector<std::string> lost_paths_;  // each named once
    uint64_t speaker_changes_ = 0;
    Pause pause_;  // the hidden stretches: the WAV runs on through them, the PC does not
    std::unique_ptr<FILE, int (*)(FILE*)> trace_;
    bool trace_started_ = false;    // the first line has gone to the file
    std::vector<char> trace_held_;  // room for the lines not yet written ..
    size_t trace_length_ = 0;       // .. and how much of it they fill
    // A number of a trace line, written out.
    struct TraceDigits {
        std::array<char, 20> digits{};
        uint8_t length = 0;
    };
    TraceDigits trace_tick_text_;       // the BIOS tick of the times trace_tick_from_us_ ..
    uint64_t trace_tick_from_us_ = 1;
    uint64_t trace_tick_until_us_ = 0;  // .. (not including) this one
    uint64_t trace_high_us_ = 0;        // the time's digits above its last four ..
    TraceDigits trace_high_text_;       // .. written out
    PresentSchedule schedule_;
    std::vector<FrameSink> frame_sinks_;
    uint32_t frames_written_ = 0;
    std::unique_ptr<FILE, int (*)(FILE*)> frame_list_;  // frames.txt: number, time, file
    std::unique_ptr<ApngWriter> video_;                 // opened at the first picture
    bool recording_ = false;                            // frames or video asked for
};

}  // namespace host
