// The headless host: time moves only while the program waits, keys come from a script.
#include "host/headless_host.h"

#include <cstdio>
#include <filesystem>
#include <iostream>
#include <sstream>

#include "host/bios_keys.h"
#include "host/cp437.h"
#include "host/options.h"
#include "host/speaker_synth.h"
#include "host/wav_writer.h"
#include "platform/bios.h"
#include "platform/keyboard.h"

namespace host {
namespace {

// Runs a program in virtual time with keys from a script. ParseKeyScript turns text into steps,
// which Append queues; the clock stands still until the program calls Sleep or Poll, and Poll
// chooses between letting the call through, typing from the queue and moving on to the next tick.
// When time moves, pictures go to RecordFrame if someone wants them, and the tick limit is tested.
// Speaker changes are only logged on the way; Finish, called last, renders that log into the WAV
// and completes the video.
constexpr int WavRateHz = 48000;

// Gives each kind of wait its own bit, so that polled_since_advance_ can hold a set of them. The
// set is 8 bits wide, so the enum's values must stay below 8.
uint8_t Bit(platform::Wait why)
{
    return static_cast<uint8_t>(1u << static_cast<unsigned>(why));
}

std::optional<ScriptStep> ParseToken(const std::string& token)
{
    ScriptStep step;
    auto key_step = [](platform::BiosKey key) {
        ScriptStep s;
        s.key = key;
        return s;
    };
    // Single characters come first, so a lone ':' or '+' is looked up as a key and not taken for a
    // separator.
    if (token.size() == 1) {
        if (auto key = CharKey(token[0])) return key_step(*key);
        return std::nullopt;
    }
    if (auto named = KeyNamed(token)) return key_step(KeyFor(*named));
    const auto colon = token.find(':');
    const auto plus = token.find('+');
    if (colon != std::string::npos) {
        const std::string head = token.substr(0, colon);
        const std::string tail = token.substr(colon + 1);
        if (head == "wait") {
            // Digits only, and at most nine: 999999999 fits 32 bits, so stoul cannot throw and the
            // cast loses nothing.
            if (tail.empty() || tail.find_first_not_of("0123456789") != std::string::npos ||
                tail.size() > 9)
                return std::nullopt;
            step.kind = ScriptStep::Kind::Wait;
            step.ticks = static_cast<uint32_t>(std::stoul(tail));
            return step;
        }
        if (head == "shot") {
            // The name becomes part of a path inside the shots folder, so separators and a leading
            // dot are refused.
            if (tail.empty() || tail.find_first_of("/\\") != std::string::npos || tail[0] == '.')
                return std::nullopt;
            step.kind = ScriptStep::Kind::Shot;
            step.name = tail;
            return step;
        }
        if ((head == "down" || head == "up") && (tail == "lshift" || tail == "rshift")) {
            step.kind = head == "down" ? ScriptStep::Kind::ShiftDown : ScriptStep::Kind::ShiftUp;
            step.shift_bit = tail == "lshift" ? platform::LeftShiftBit : platform::RightShiftBit;
            return step;
        }
        return std::nullopt;
    }
    // A token with a colon has returned by now, so this split sees only forms such as "alt+x".
    if (plus != std::string::npos) {
        const std::string mod = token.substr(0, plus);
        const std::string rest = token.substr(plus + 1);
        Modifiers mods;
        if (mod == "alt")
            mods.alt = true;
        else if (mod == "ctrl")
            mods.ctrl = true;
        else if (mod == "shift")
            mods.shift = true;
        else
            return std::nullopt;
        if (auto named = KeyNamed(rest)) return key_step(KeyFor(*named, mods));
        if (rest.size() == 1) {
            // Letters are folded to lower case, 'Q' (81) to 'q' (113), so "ctrl+Q" and "ctrl+q"
            // give the same key; Shift has to be asked for by name.
            const char ch =
                rest[0] >= 'A' && rest[0] <= 'Z' ? static_cast<char>(rest[0] + 32) : rest[0];
            if (auto key = CharKey(ch, mods)) return key_step(*key);
        }
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::vector<ScriptStep>> ParseKeyScript(const std::string& script, std::string& error)
{
    std::vector<ScriptStep> steps;
    std::istringstream in(script);
    std::string token;
    // Tokens are split at any white space. An empty script gives an empty list, not an error; one
    // bad token discards the steps before it.
    while (in >> token) {
        auto step = ParseToken(token);
        if (!step) {
            error = "unknown key token '" + Printable(token) + "'";
            return std::nullopt;
        }
        steps.push_back(std::move(*step));
    }
    return steps;
}

HeadlessHost::HeadlessHost(HeadlessConfig config)
    : config_(std::move(config)),
      trace_(nullptr, &std::fclose),
      schedule_(PresentSchedule::DefaultRefreshHz, config_.phosphor, config_.colours),
      frame_list_(nullptr, &std::fclose)
{
    if (!config_.trace_path.empty()) trace_.reset(std::fopen(config_.trace_path.c_str(), "w"));
    std::error_code ignored;  // a folder that cannot be made shows up as a failed write
    if (!config_.shots_dir.empty()) std::filesystem::create_directories(config_.shots_dir, ignored);
    if (!config_.frames_dir.empty()) {
        std::filesystem::create_directories(config_.frames_dir, ignored);
        frame_list_.reset(std::fopen((config_.frames_dir + "/frames.txt").c_str(), "w"));
        if (!frame_list_)
            std::cerr << "gtn: cannot write frames into " << config_.frames_dir << '\n';
    }
    recording_ = !config_.frames_dir.empty() || !config_.video_path.empty();
}

HeadlessHost::~HeadlessHost() = default;

void HeadlessHost::Append(std::vector<ScriptStep> steps)
{
    for (auto& s : steps) script_.push_back(std::move(s));
}

uint64_t HeadlessHost::ElapsedTicks() const
{
    // Counted from the tick at time 0, so the result starts at 0 whatever tick the clock starts
    // on.
    return platform::TicksAt(now_us_) - platform::TicksAt(0);
}

void HeadlessHost::OnFrame(FrameSink sink)
{
    frame_sinks_.push_back(std::move(sink));
}

void HeadlessHost::TimePassed(const platform::Machine& m)
{
    // Pictures are made only for someone who looks at them.
    if (!recording_ && frame_sinks_.empty()) return;
    schedule_.Pass(m, now_us_, [this](uint64_t micros, const ScreenImage& picture) {
        RecordFrame(micros, picture);
    });
}

void HeadlessHost::RecordFrame(uint64_t micros, const ScreenImage& picture)
{
    if (frame_list_) {
        // Room enough for the longest name: 10 digits, '_', 20 digits, ".png" and the final zero
        // make 36. Frame 7 at 123456 becomes "000007_123456.png".
        char name[48];
        std::snprintf(name, sizeof name, "%06u_%llu.png", static_cast<unsigned>(frames_written_),
                      static_cast<unsigned long long>(micros));
        std::fprintf(frame_list_.get(), "%u %llu %s\n", static_cast<unsigned>(frames_written_),
                     static_cast<unsigned long long>(micros), name);
        if (!WritePng(picture, config_.frames_dir + "/" + name))
            std::cerr << "gtn: cannot write the frame " << name << '\n';
    }
    ++frames_written_;
    // Opened with the first picture; Finish opens it when no picture ever came.
    if (!config_.video_path.empty() && !video_) OpenVideo();
    if (video_) video_->Add(micros, picture);
    for (const FrameSink& sink : frame_sinks_) sink(micros, picture);
}

void HeadlessHost::OpenVideo()
{
    int width = 0;
    int height = 0;
    VideoCanvas(platform::Pc().display == platform::Display::Hercules, width, height);
    video_ = std::make_unique<ApngWriter>(config_.video_path, width, height,
                                          PresentSchedule::DefaultRefreshHz);
}

void HeadlessHost::AdvanceToNextTick(const platform::Machine& m)
{
    // Goes to the next tick however far into the current one the time is: from anywhere in tick 5
    // to tick 6.
    now_us_ = platform::MicrosAtTick(platform::TicksAt(now_us_) + 1);
    // Polls seen in the old tick say nothing about the new one, so the program gets a fresh look
    // before time moves again.
    polled_since_advance_ = 0;
    TimePassed(m);
    // Tested after TimePassed, so the pictures due up to this moment are out before Stop throws.
    if (config_.max_ticks != 0 && ElapsedTicks() >= config_.max_ticks)
        Stop(4, "stopped after " + std::to_string(config_.max_ticks) + " ticks (--max-ticks)");
}

void HeadlessHost::Sleep(uint32_t micros)
{
    // Adds the exact time, not whole ticks, so the clock may come to rest in the middle of a tick.
    now_us_ += micros;
    polled_since_advance_ = 0;
    // Delay has no machine to hand; the screen it shows is the PC's.
    TimePassed(platform::Pc());
    if (config_.max_ticks != 0 && ElapsedTicks() >= config_.max_ticks)
        Stop(4, "stopped after " + std::to_string(config_.max_ticks) + " ticks (--max-ticks)");
}

// Works through the queue until a key is typed or a wait holds it back. Shift, shot and later
// steps take no time, so several can run in one call.
bool HeadlessHost::TypeNextKey(platform::Machine& m)
{
    while (true) {
        // Tested on every pass, so a wait step taken below holds at once: "wait:5" at tick 100
        // returns false until tick 105, and "wait:0" does not hold at all. It also comes before
        // the test for an empty script, so a wait at the end runs out before the run is stopped.
        if (ElapsedTicks() < hold_until_tick_) return false;
        if (script_.empty()) Stop(3, "the key script is used up and the program waits for a key");
        // Taken off the queue before it runs, because a Later step puts its own steps at the
        // front.
        ScriptStep step = std::move(script_.front());
        script_.pop_front();
        switch (step.kind) {
            case ScriptStep::Kind::Key: {
                platform::PushKey(step.key);
                // The program must look for keys over a new stretch before a KeyPressed poll
                // brings the next one; ReadKey does not wait for that.
                key_look_ = false;
                std::ostringstream line;
                line << "key " << int(step.key.ch) << ' ' << int(step.key.scan);
                Trace(line.str());
                return true;
            }
            case ScriptStep::Kind::ShiftDown:
                // Only the flag changes, with no key put in the buffer, and it stays set until the
                // matching ShiftUp. Each step touches its own bit, so the other Shift key is left
                // as it was.
                m.keyboard.shift_flags =
                    static_cast<uint8_t>(m.keyboard.shift_flags | step.shift_bit);
                break;
            case ScriptStep::Kind::ShiftUp:
                m.keyboard.shift_flags =
                    static_cast<uint8_t>(m.keyboard.shift_flags & ~step.shift_bit);
                break;
            case ScriptStep::Kind::Wait:
                hold_until_tick_ = ElapsedTicks() + step.ticks;
                break;
            case ScriptStep::Kind::Shot:
                // Without a shots folder the step does nothing. A failed shot is reported and the
                // run goes on.
                if (!config_.shots_dir.empty() &&
                    !WriteShot(m, config_.phosphor, config_.colours, config_.shots_dir, step.name))
                    std::cerr << "gtn: cannot write the shot '" << step.name << "' into "
                              << config_.shots_dir << '\n';
                break;
            case ScriptStep::Kind::Later: {
                std::vector<ScriptStep> now = step.later();
                // Pushed in reverse to keep their order: A and B before a waiting C go in as B,
                // then A, and the queue reads A, B, C.
                for (auto it = now.rbegin(); it != now.rend(); ++it)
                    script_.push_front(std::move(*it));
                break;
            }
        }
    }
}

// Time moves here only when the program is found to be idle. Many calls return with the clock
// unchanged, and only the second poll of one kind with nothing new in between moves it.
void HeadlessHost::Poll(platform::Machine& m, platform::Wait why)
{
    if (why == platform::Wait::ReadKey) {
        // The program waits for a key: the child types one, or lets a tick pass.
        if (!TypeNextKey(m)) AdvanceToNextTick(m);
        return;
    }
    // A key still in the buffer is the program's to take: time stands still and the script types
    // no further key on top of it.
    if (why == platform::Wait::KeyPressed && !platform::KeyBufferEmpty(m)) return;
    // A poll that finds the program has drawn, sounded or handled a key since
    // the last one starts a new round of its waiting loop. A loop that draws
    // on every pass is let through after many passes, so time always moves.
    constexpr uint32_t MaxBusyPolls = 10000;
    const uint64_t activity = Activity(m);
    // Something new restarts the set with this poll alone. After 10000 such polls in a row the
    // test fails, the branches below treat the poll as idle, and a repeated kind moves time and
    // clears the count.
    if (activity != last_activity_ && busy_polls_ < MaxBusyPolls) {
        ++busy_polls_;
        polled_since_advance_ = Bit(why);
    } else if ((polled_since_advance_ & Bit(why)) != 0) {
        // The same poll came again with nothing new: the program is idle until the next tick.
        // The poll after it is let through, as a PC's next look comes microseconds later: a
        // wait that follows a wait at once starts on the tick the first one ended on.
        busy_polls_ = 0;
        AdvanceToNextTick(m);
    } else {
        // A loop that polls two kinds in turn sets both bits on its first pass; time moves on the
        // second pass, when the first kind comes round again.
        polled_since_advance_ = static_cast<uint8_t>(polled_since_advance_ | Bit(why));
    }
    // Holds the value from before any typing below, so a key's change to the buffer counts as
    // something new at the next poll.
    last_activity_ = activity;
    if (why != platform::Wait::KeyPressed) return;
    // The child types when the program has looked for keys for a whole tick
    // without a break of a tick or more (a flush before a tick wait is no such look).
    const uint64_t tick = ElapsedTicks();
    // Looks at ticks 10 and 11 belong to one stretch, so a key may come at 11. Looks at 10 and 12
    // do not: 12 > 10 + 1 starts a new stretch at 12, and the earliest key comes at 13.
    if (!key_look_ || tick > last_key_look_tick_ + 1) {
        key_look_ = true;
        key_look_start_tick_ = tick;
    }
    last_key_look_tick_ = tick;
    // The result is not needed: false means a wait step still holds the keys, and a later poll
    // tries again. With the script used up, this call ends the run.
    if (tick > key_look_start_tick_) TypeNextKey(m);
}

uint64_t HeadlessHost::Activity(const platform::Machine& m) const
{
    // Compared only for being equal to the last value; the size means nothing. The buffer's head
    // and tail are shifted far up, so that small changes in the drawing and sound counts do not
    // cancel theirs out.
    return m.video.serial + speaker_log_.size() + (uint64_t{m.keyboard.head} << 48) +
           (uint64_t{m.keyboard.tail} << 56);
}

void HeadlessHost::SpeakerChanged(uint64_t micros, uint16_t hz)
{
    // Keeps the time the caller gives, which Finish needs to place the change in the WAV; the
    // trace line carries the host's own time instead.
    speaker_log_.push_back({micros, hz});
    Trace(hz == 0 ? std::string("nosound") : "sound " + std::to_string(hz));
}

void HeadlessHost::VideoModeChanged(const platform::Machine& m)
{
    const platform::Video& v = m.video;
    switch (v.kind) {
        case platform::VideoKind::Text:
            Trace("mode " + std::to_string(v.text_mode));
            break;
        case platform::VideoKind::CgaGraphics:
            Trace("mode 4");
            Trace("palette " + std::to_string(v.cga_background) + ' ' +
                  std::to_string(v.cga_palette));
            break;
        case platform::VideoKind::HercGraphics:
            Trace("mode hercules");
            break;
    }
}

void HeadlessHost::Finish(int exit_code)
{
    Trace("exit " + std::to_string(exit_code));
    if (!config_.video_path.empty()) {
        if (!video_) OpenVideo();
        if (!video_->Finish(now_us_))
            std::cerr << "gtn: cannot write " << config_.video_path << '\n';
        video_.reset();
    }
    if (config_.wav_path.empty()) return;
    SpeakerSynth synth(WavRateHz, config_.volume, config_.cone);
    for (const SpeakerEvent& e : speaker_log_) synth.Push(e.micros, e.hz);
    // Whole samples up to the end of the run, a fraction dropped: 2500000 microseconds give
    // 120000. The log is pushed in full first, and the sound is then rendered in one go.
    const size_t frames = static_cast<size_t>(now_us_ * WavRateHz / 1000000);
    std::vector<float> samples(frames);
    synth.Render(samples.data(), samples.size());
    if (!WriteWav(config_.wav_path, WavRateHz, samples))
        std::cerr << "gtn: cannot write " << config_.wav_path << '\n';
}

void HeadlessHost::Stop(int code, const std::string& why)
{
    std::cerr << "gtn: " << why << '\n';
    // Leaves by exception, through Poll or Sleep and the program that called them, so nothing
    // after a call to Stop runs. TypeNextKey relies on this when the queue is empty.
    throw platform::ProgramExit{code};
}

void HeadlessHost::Trace(const std::string& line)
{
    if (!trace_) return;
    // Wraps at midnight like a PC's tick count, unlike ElapsedTicks; the microseconds before it in
    // the line do not wrap.
    const uint64_t tick = platform::TicksAt(now_us_) % platform::TicksPerDay;
    std::fprintf(trace_.get(), "%llu %llu %s\n", static_cast<unsigned long long>(now_us_),
                 static_cast<unsigned long long>(tick), line.c_str());
}

bool HeadlessHost::WriteShot(const platform::Machine& m, Phosphor phosphor, ColourView colours,
                             const std::string& dir,
                             const std::string& name)
{
    ScreenImage image;
    RenderScreen(m, phosphor, true, true, image, colours);
    const std::string base = dir + "/" + name;
    if (!WritePng(image, base + ".png")) return false;
    const platform::Video& v = m.video;
    if (v.kind != platform::VideoKind::Text) return true;
    // Text modes 0 and 1 have 40 columns, the others 80.
    const int cols = v.text_mode <= 1 ? 40 : 80;
    std::FILE* txt = std::fopen((base + ".txt").c_str(), "w");
    std::FILE* attr = std::fopen((base + ".attr").c_str(), "w");
    // Both opens are tried before either is tested, so one file may be open when the other failed;
    // the loop is then skipped and the open one is still closed below.
    bool ok = txt != nullptr && attr != nullptr;
    for (int row = 0; ok && row < 25; ++row) {
        std::string text;
        std::string attrs;
        for (int col = 0; col < cols; ++col) {
            // Each cell is two bytes, the character and then its attribute: row 1, column 2 of 80
            // is at (80 + 2) * 2 = 164.
            const size_t at = static_cast<size_t>(row * cols + col) * 2;
            text += Cp437ToUtf8(v.text_memory[at]);
            // Two digits and the final zero; an 80-column row gives 160 digits with no spaces
            // between cells.
            char hex[3];
            std::snprintf(hex, sizeof hex, "%02X", v.text_memory[at + 1]);
            attrs += hex;
        }
        std::fprintf(txt, "%s\n", text.c_str());
        std::fprintf(attr, "%s\n", attrs.c_str());
    }
    // The close stands left of &&, so it runs even when ok is already false, and an error that
    // shows only on closing still fails the shot.
    if (txt != nullptr) ok = std::fclose(txt) == 0 && ok;
    if (attr != nullptr) ok = std::fclose(attr) == 0 && ok;
    return ok;
}

}  // namespace host
