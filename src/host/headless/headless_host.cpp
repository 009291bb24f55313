// SPDX-License-Identifier: GPL-3.0-or-later
// The headless host: time moves only while the program waits, keys come from a script.
#include "host/headless/headless_host.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <sstream>

#include "host/bios_keys.h"
#include "host/headless/cp437.h"
#include "host/headless/png_file.h"
#include "host/headless/wav_writer.h"
#include "host/journal/journal.h"
#include "host/options.h"
#include "host/speaker_synth.h"
#include "platform/bios.h"
#include "platform/keyboard.h"

namespace host {
namespace {

constexpr size_t TraceBufferBytes = 1 << 16;

// Writes value (below 10000) as four digits, leading zeros kept.
char* FourDigits(char* out, uint32_t value)
{
    static constexpr char Pairs[] =
        "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
        "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
        "8081828384858687888990919293949596979899";
    std::memcpy(out, Pairs + 2 * (value / 100), 2);
    std::memcpy(out + 2, Pairs + 2 * (value % 100), 2);
    return out + 4;
}

uint8_t Bit(platform::Wait why)
{
    return static_cast<uint8_t>(1u << static_cast<unsigned>(why));
}

// A whole decimal number of at most `digits` digits.
std::optional<uint32_t> Count(const std::string& text, size_t digits)
{
    if (text.empty() || text.size() > digits ||
        text.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    return static_cast<uint32_t>(std::stoul(text));
}

// Writes `text` as the whole of the file at `path`; false when it cannot be written.
bool WriteWholeFile(const std::string& path, const std::string& text)
{
    std::FILE* f = std::fopen(path.c_str(), "w");
    if (f == nullptr) return false;
    const bool written = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    return std::fclose(f) == 0 && written;
}

std::optional<ScriptStep> ParseToken(const std::string& token)
{
    ScriptStep step;
    auto key_step = [](platform::BiosKey key) {
        ScriptStep s;
        s.key = key;
        return s;
    };
    if (token.size() == 1) {
        if (auto key = CharKey(token[0])) return key_step(*key);
        return std::nullopt;
    }
    if (auto named = KeyNamed(token)) return key_step(KeyFor(*named));
    if (token == "close" || token == "ctrl+alt+q") {
        step.kind = ScriptStep::Kind::End;
        return step;
    }
    const auto colon = token.find(':');
    const auto plus = token.find('+');
    if (colon != std::string::npos) {
        const std::string head = token.substr(0, colon);
        const std::string tail = token.substr(colon + 1);
        if (head == "wait") {
            const auto ticks = Count(tail, 9);
            if (!ticks) return std::nullopt;
            step.kind = ScriptStep::Kind::Wait;
            step.ticks = *ticks;
            return step;
        }
        // after:MS:KEY and burst:N:KEY: the key is typed at a moment, or many times at once.
        if (head == "after" || head == "burst") {
            const auto second = tail.find(':');
            if (second == std::string::npos) return std::nullopt;
            const auto n = Count(tail.substr(0, second), head == "after" ? 9 : 3);
            auto key = ParseToken(tail.substr(second + 1));
            if (!n || !key || key->kind != ScriptStep::Kind::Key || key->timed) return std::nullopt;
            if (head == "after") {
                key->timed = true;
                key->after_ms = *n;
            } else {
                if (*n == 0 || key->count != 1) return std::nullopt;
                key->count = static_cast<uint16_t>(*n);
            }
            return key;
        }
        // hide:N: the window hidden N milliseconds of real time, in which no tick passes.
        if (head == "hide") {
            const auto ms = Count(tail, 9);
            if (!ms) return std::nullopt;
            step.kind = ScriptStep::Kind::Hide;
            step.hidden_ms = *ms;
            return step;
        }
        if (head == "shot") {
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
    while (in >> token) {
        auto step = ParseToken(token);
        if (!step) {
            error = "unknown key token '" + Shown(token) + "'";
            return std::nullopt;
        }
        steps.push_back(std::move(*step));
    }
    return steps;
}

std::optional<std::vector<ScriptStep>> LoadKeyScript(const std::string& value, std::string& error)
{
    if (value.empty() || value[0] != '@') return ParseKeyScript(value, error);
    const std::string path = value.substr(1);
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> f(std::fopen(path.c_str(), "rb"),
                                                           &std::fclose);
    if (!f) {
        error = "cannot read '" + Shown(path) + "': " + std::strerror(errno);
        return std::nullopt;
    }
    // One byte past the limit tells a file that is too long.
    std::string script(MaxKeyFileBytes + 1, '\0');
    const size_t got = std::fread(script.data(), 1, script.size(), f.get());
    if (std::ferror(f.get()) != 0) {
        error = "cannot read '" + Shown(path) + "'";
        return std::nullopt;
    }
    if (got > MaxKeyFileBytes) {
        error = "'" + Shown(path) + "' is longer than a key file may be (" +
                std::to_string(MaxKeyFileBytes / 1024) + " KiB)";
        return std::nullopt;
    }
    script.resize(got);
    // A byte-order mark, as some editors write at the start of a UTF-8 file, is no token.
    constexpr std::string_view Bom = "\xEF\xBB\xBF";
    const bool bom = script.compare(0, Bom.size(), Bom) == 0;
    auto steps = ParseKeyScript(bom ? script.substr(Bom.size()) : script, error);
    if (!steps) error += " in '" + Shown(path) + "'";
    return steps;
}

HeadlessHost::HeadlessHost(HeadlessConfig config)
    : config_(std::move(config)),
      trace_(nullptr, &std::fclose),
      schedule_(PresentSchedule::DefaultRefreshHz, config_.phosphor, config_.colours),
      frame_list_(nullptr, &std::fclose)
{
    // Every output is opened before the run, so that one that cannot be written ends it at once.
    for (const std::string* dir : {&config_.shots_dir, &config_.frames_dir}) {
        std::error_code error;
        if (!dir->empty() && !std::filesystem::create_directories(*dir, error) && error)
            Lost(*dir, error.message());
    }
    if (!config_.trace_path.empty()) {
        errno = 0;
        trace_.reset(std::fopen(config_.trace_path.c_str(), "w"));
        if (!trace_) Lost(config_.trace_path, std::strerror(errno));
        // The host holds the lines and writes them TraceBufferBytes at a time, one system call
        // each, so the file keeps no buffer of its own. Finish writes the rest; on any other
        // way out of the run the host's destructor does.
        if (trace_) std::setvbuf(trace_.get(), nullptr, _IONBF, 0);
        trace_held_.resize(TraceBufferBytes + 1024);
    }
    if (!config_.frames_dir.empty() && !lost_) {
        const std::string list = config_.frames_dir + "/frames.txt";
        errno = 0;
        frame_list_.reset(std::fopen(list.c_str(), "w"));
        if (!frame_list_) Lost(list, std::strerror(errno));
    }
    if (!config_.video_path.empty()) {
        // The video's size is known at its first picture; whether it can be written, now.
        errno = 0;
        std::FILE* video = std::fopen(config_.video_path.c_str(), "wb");
        if (video == nullptr) Lost(config_.video_path, std::strerror(errno));
        if (video != nullptr && std::fclose(video) != 0)
            Lost(config_.video_path, std::strerror(errno));
    }
    if (!config_.wav_path.empty()) {
        wav_ = std::make_unique<WavWriter>(config_.wav_path, config_.wav_rate_hz,
                                           config_.wav_limit_bytes);
        if (!wav_->Ok()) Lost(config_.wav_path, wav_->Error());
        synth_ = std::make_unique<SpeakerSynth>(config_.wav_rate_hz, config_.volume, config_.cone);
        wav_block_.resize(WavWriter::BufferSamples);
    }
    recording_ = !config_.frames_dir.empty() || !config_.video_path.empty();
}

void HeadlessHost::Lost(const std::string& path, const std::string& reason)
{
    lost_ = true;
    for (const std::string& p : lost_paths_)
        if (p == path) return;
    lost_paths_.push_back(path);
    std::cerr << "gtn: cannot write " << Printable(path) << ": " << Printable(reason) << '\n';
}

bool HeadlessHost::WasLost(const std::string& path) const
{
    return std::find(lost_paths_.begin(), lost_paths_.end(), path) != lost_paths_.end();
}

void HeadlessHost::Moved(platform::Machine& m)
{
    if (lost_) throw platform::ProgramExit{ExitOutputLost};
    TypeTimedKeys(m);
    RenderWav();
}

void HeadlessHost::RenderWav()
{
    RenderWavTo(pause_.HostUs(now_us_));
}

void HeadlessHost::RenderWavTo(uint64_t host_us)
{
    if (!wav_ || !wav_->Ok() || wav_->Full()) return;
    const auto rate = static_cast<uint64_t>(config_.wav_rate_hz);
    // Split so that no run the clock can hold overflows.
    const uint64_t due = host_us / 1000000 * rate + host_us % 1000000 * rate / 1000000;
    while (wav_frames_ < due && !wav_->Full()) {
        const size_t n =
            static_cast<size_t>(std::min<uint64_t>(due - wav_frames_, wav_block_.size()));
        synth_->Render(wav_block_.data(), n);
        wav_->Write(wav_block_.data(), n);
        wav_frames_ += n;
    }
    if (!wav_->Ok()) {
        Lost(config_.wav_path, wav_->Error());
    } else if (wav_->Full()) {
        char hours[32];
        std::snprintf(
            hours, sizeof hours, "%.1f",
            static_cast<double>(wav_->SamplesWritten()) / static_cast<double>(rate) / 3600.0);
        std::cerr << "gtn: " << Printable(config_.wav_path) << " holds the first " << hours
                  << " hours of sound, as much as a WAV file can; the rest is not written\n";
    }
}

HeadlessHost::~HeadlessHost()
{
    WriteTrace();
}

void HeadlessHost::Append(std::vector<ScriptStep> steps)
{
    for (auto& s : steps) script_.push_back(std::move(s));
}

uint64_t HeadlessHost::ElapsedTicks() const
{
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
        char name[48];
        std::snprintf(name, sizeof name, "%06u_%llu.png", static_cast<unsigned>(frames_written_),
                      static_cast<unsigned long long>(micros));
        std::fprintf(frame_list_.get(), "%u %llu %s\n", static_cast<unsigned>(frames_written_),
                     static_cast<unsigned long long>(micros), name);
        errno = 0;
        if (std::ferror(frame_list_.get()) != 0) {
            Lost(config_.frames_dir + "/frames.txt", std::strerror(errno));
            frame_list_.reset();
        } else if (!WritePng(picture, config_.frames_dir + "/" + name)) {
            Lost(config_.frames_dir + "/" + name,
                 errno != 0 ? std::strerror(errno) : "write error");
            frame_list_.reset();
        }
    }
    ++frames_written_;
    if (!config_.video_path.empty() && !video_) OpenVideo();
    if (video_ && video_->Ok()) {
        errno = 0;
        video_->Add(micros, picture);
        if (!video_->Ok())
            Lost(config_.video_path, errno != 0 ? std::strerror(errno) : "write error");
    }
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

void HeadlessHost::AdvanceToNextTick(platform::Machine& m)
{
    now_us_ = platform::MicrosAtTick(platform::TicksAt(now_us_) + 1);
    polled_since_advance_ = 0;
    TimePassed(m);
    Moved(m);
    if (config_.max_ticks != 0 && ElapsedTicks() >= config_.max_ticks)
        Stop(4, "stopped after " + std::to_string(config_.max_ticks) + " ticks (--max-ticks)");
}

void HeadlessHost::Sleep(uint32_t micros)
{
    now_us_ += micros;
    polled_since_advance_ = 0;
    // Delay has no machine to hand; the screen it shows is the PC's.
    TimePassed(platform::Pc());
    Moved(platform::Pc());
    if (config_.max_ticks != 0 && ElapsedTicks() >= config_.max_ticks)
        Stop(4, "stopped after " + std::to_string(config_.max_ticks) + " ticks (--max-ticks)");
}

void HeadlessHost::TypeKey(const ScriptStep& step)
{
    for (uint16_t i = 0; i < step.count; ++i) {
        // A full buffer drops the key, as the PC's did: the trace says which keys it took.
        const bool taken = platform::PushKey(step.key);
        Trace((taken ? "key " : "dropped ") + std::to_string(step.key.ch) + ' ' +
              std::to_string(step.key.scan));
    }
    last_key_us_ = now_us_;
    ready_ = false;
}

bool HeadlessHost::RunInstantStep(platform::Machine& m, const ScriptStep& step)
{
    switch (step.kind) {
        case ScriptStep::Kind::ShiftDown:
            m.keyboard.shift_flags = static_cast<uint8_t>(m.keyboard.shift_flags | step.shift_bit);
            return true;
        case ScriptStep::Kind::ShiftUp:
            m.keyboard.shift_flags = static_cast<uint8_t>(m.keyboard.shift_flags & ~step.shift_bit);
            return true;
        case ScriptStep::Kind::Hide:
            HideFor(step.hidden_ms);
            return true;
        case ScriptStep::Kind::Shot:
            if (!config_.shots_dir.empty()) {
                errno = 0;
                std::string failed;
                if (!WriteShot(m, config_.phosphor, config_.colours, config_.shots_dir, step.name,
                               &failed))
                    Lost(failed, errno != 0 ? std::strerror(errno) : "write error");
            }
            return true;
        default:
            return false;
    }
}

void HeadlessHost::TypeTimedKeys(platform::Machine& m)
{
    while (true) {
        size_t key_at = 0;
        while (key_at < script_.size() && script_[key_at].kind != ScriptStep::Kind::Key &&
               script_[key_at].kind != ScriptStep::Kind::Wait &&
               script_[key_at].kind != ScriptStep::Kind::Later &&
               script_[key_at].kind != ScriptStep::Kind::End)
            ++key_at;
        if (key_at == script_.size()) return;
        const ScriptStep& key = script_[key_at];
        if (!key.timed || now_us_ < last_key_us_ + uint64_t{key.after_ms} * 1000) return;
        for (size_t i = 0; i < key_at; ++i) RunInstantStep(m, script_[i]);
        TypeKey(key);
        script_.erase(script_.begin(), script_.begin() + static_cast<std::ptrdiff_t>(key_at) + 1);
    }
}

bool HeadlessHost::TypeNextKey(platform::Machine& m)
{
    while (true) {
        if (ElapsedTicks() < hold_until_tick_) return false;
        if (script_.empty()) Stop(3, "the key script is used up and the program waits for a key");
        ScriptStep& front = script_.front();
        if (front.kind == ScriptStep::Kind::Key && front.timed &&
            now_us_ < last_key_us_ + uint64_t{front.after_ms} * 1000)
            return false;  // typed when its moment comes, as time moves
        ScriptStep step = std::move(front);
        script_.pop_front();
        if (RunInstantStep(m, step)) continue;
        switch (step.kind) {
            case ScriptStep::Kind::Key:
                TypeKey(step);
                return true;
            case ScriptStep::Kind::Wait:
                hold_until_tick_ = ElapsedTicks() + step.ticks;
                break;
            case ScriptStep::Kind::Later: {
                std::vector<ScriptStep> now = step.later();
                for (auto it = now.rbegin(); it != now.rend(); ++it)
                    script_.push_front(std::move(*it));
                break;
            }
            case ScriptStep::Kind::End:
                Trace("end");
                throw platform::ProgramExit{0};
            default:
                break;
        }
    }
}

void HeadlessHost::HideFor(uint32_t ms)
{
    const uint64_t hidden_at = pause_.HostUs(now_us_);
    Trace("hide " + std::to_string(ms));
    RenderWav();
    if (const auto cut = pause_.Hide(hidden_at); cut && synth_) synth_->Push(cut->host_us, 0);
    const uint64_t shown_at = hidden_at + uint64_t{ms} * 1000;
    RenderWavTo(shown_at);
    if (const auto again = pause_.Show(shown_at); again && synth_)
        synth_->Push(again->host_us, again->hz);
    Trace("show");
}

void HeadlessHost::Poll(platform::Machine& m, platform::Wait why)
{
    if (why == platform::Wait::ReadKey) {
        // The program waits for a key: the child types one, or lets a tick pass.
        if (!TypeNextKey(m)) AdvanceToNextTick(m);
        return;
    }
    // Once the child has seen the program look at the keyboard and find no key waiting (a
    // KeyPressed or a read of the Shift flags; a discard's looks do not count), it types the
    // next token, which the program's next look for a key finds: a loop that looks only
    // between long shots gets its keys, and a discard never eats one. The token comes at a
    // KeyPressed rather than at a read of the flags, so that a read of the flags between a
    // key and the program's look for it shows the Shift keys as they were with that key.
    if (why == platform::Wait::KeyPressed && !platform::KeyBufferEmpty(m)) return;
    if (why != platform::Wait::Ticks && !m.keyboard.discarding && platform::KeyBufferEmpty(m)) {
        if (ready_ && why == platform::Wait::KeyPressed && TypeNextKey(m)) return;
        ready_ = true;
    }
    // A poll that finds the program has drawn, sounded or handled a key since
    // the last one starts a new round of its waiting loop. A loop that draws
    // on every pass is let through after many passes, so time always moves.
    constexpr uint32_t MaxBusyPolls = 10000;
    const uint64_t activity = Activity(m);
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
        polled_since_advance_ = static_cast<uint8_t>(polled_since_advance_ | Bit(why));
    }
    last_activity_ = activity;
}

uint64_t HeadlessHost::Activity(const platform::Machine& m) const
{
    return m.video.serial + speaker_changes_ + (uint64_t{m.keyboard.head} << 48) +
           (uint64_t{m.keyboard.tail} << 56);
}

void HeadlessHost::SpeakerChanged(uint64_t micros, uint16_t hz)
{
    ++speaker_changes_;
    if (config_.keep_speaker_log) speaker_log_.push_back({micros, hz});
    pause_.Speaker(hz);
    if (synth_) {
        RenderWav();
        synth_->Push(pause_.HostUs(micros), hz);
    }
    if (hz == 0) {
        Trace("nosound");
    } else {
        char text[16] = "sound ";
        const char* end = std::to_chars(text + 6, text + sizeof text, hz).ptr;
        Trace(std::string_view(text, static_cast<size_t>(end - text)));
    }
}

void HeadlessHost::KeysWanted(std::span<const platform::WantedKey> keys)
{
    Trace("keys " + platform::WantedKeysLine(keys));
}

void HeadlessHost::RoundEnded(const platform::RoundReport& report)
{
    if (config_.journal != nullptr) config_.journal->Round(report);
}

void HeadlessHost::ScoreRecordShown(const platform::ScoreReport& report)
{
    if (config_.journal != nullptr) config_.journal->Score(report);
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

int HeadlessHost::Finish(int exit_code)
{
    Trace("exit " + std::to_string(exit_code));
    if (!config_.video_path.empty() && !WasLost(config_.video_path)) {
        if (!video_) OpenVideo();
        errno = 0;
        if (!video_->Finish(now_us_))
            Lost(config_.video_path, errno != 0 ? std::strerror(errno) : "write error");
        video_.reset();
    }
    if (wav_) {
        RenderWav();
        if (!wav_->Finish()) Lost(config_.wav_path, wav_->Error());
        wav_.reset();
    }
    WriteTrace();
    if (trace_) {
        errno = 0;
        const bool failed = std::fflush(trace_.get()) != 0 || std::ferror(trace_.get()) != 0;
        const int closed = std::fclose(trace_.release());
        if (failed || closed != 0) Lost(config_.trace_path, std::strerror(errno));
    }
    if (frame_list_) {
        errno = 0;
        const bool failed =
            std::fflush(frame_list_.get()) != 0 || std::ferror(frame_list_.get()) != 0;
        const int closed = std::fclose(frame_list_.release());
        if (failed || closed != 0) Lost(config_.frames_dir + "/frames.txt", std::strerror(errno));
    }
    const int blocks = platform::Pc().process.live_blocks;
    if (blocks != 0)
        std::cerr << "gtn: " << blocks << " image block" << (blocks == 1 ? " was" : "s were")
                  << " still alive at the end of the run\n";
    if (lost_) return ExitOutputLost;
    if (blocks != 0) return ExitBlocksAlive;
    return exit_code;
}

void HeadlessHost::Stop(int code, const std::string& why)
{
    std::cerr << "gtn: " << why << '\n';
    throw platform::ProgramExit{code};
}

void HeadlessHost::Trace(std::string_view line)
{
    if (!trace_) return;
    // The tick is worked out (and written out) again only when the time has left the tick of
    // the line before.
    if (now_us_ < trace_tick_from_us_ || now_us_ >= trace_tick_until_us_) {
        const uint64_t ticks = platform::TicksAt(now_us_);
        trace_tick_from_us_ = platform::MicrosAtTick(ticks);
        trace_tick_until_us_ = platform::MicrosAtTick(ticks + 1);
        trace_tick_text_.length = static_cast<uint8_t>(
            std::to_chars(trace_tick_text_.digits.data(),
                          trace_tick_text_.digits.data() + trace_tick_text_.digits.size(),
                          ticks % platform::TicksPerDay)
                .ptr -
            trace_tick_text_.digits.data());
    }
    // "MICROS TICK LINE", made up by hand in the held buffer: no format to parse, nothing
    // cleared or grown on the way.
    constexpr size_t Digits = 20;  // the most a 64-bit number has
    const size_t most = 2 * Digits + 3 + line.size();
    if (trace_length_ + most > trace_held_.size()) {
        WriteTrace();
        if (most > trace_held_.size()) trace_held_.resize(most);
    }
    char* const start = trace_held_.data() + trace_length_;
    char* end = start;
    // The time's digits above its last four change once in 10 ms: they are kept written out.
    const uint64_t high = now_us_ / 10000;
    const auto low = static_cast<uint32_t>(now_us_ % 10000);
    if (high == 0) {
        end = std::to_chars(end, end + Digits, low).ptr;
    } else {
        if (high != trace_high_us_) {
            trace_high_us_ = high;
            trace_high_text_.length = static_cast<uint8_t>(
                std::to_chars(trace_high_text_.digits.data(),
                              trace_high_text_.digits.data() + trace_high_text_.digits.size(),
                              high)
                    .ptr -
                trace_high_text_.digits.data());
        }
        // Fixed-size copies, past the digits into room the line has yet to fill: they compile
        // to a store or two, where a copy of the exact length is a call.
        std::memcpy(end, trace_high_text_.digits.data(), 16);
        end = FourDigits(end + trace_high_text_.length, low);
    }
    *end++ = ' ';
    std::memcpy(end, trace_tick_text_.digits.data(), 8);
    end += trace_tick_text_.length;
    *end++ = ' ';
    std::memcpy(end, line.data(), line.size());
    end += line.size();
    *end++ = '\n';
    trace_length_ += static_cast<size_t>(end - start);
    // The first line goes to the file at once, so that a file that cannot take the trace
    // stops the run there; the others go a buffer at a time.
    const bool first = !trace_started_;
    trace_started_ = true;
    if (first || trace_length_ >= TraceBufferBytes) WriteTrace();
}

void HeadlessHost::WriteTrace()
{
    if (!trace_ || trace_length_ == 0) return;
    errno = 0;
    const bool written =
        std::fwrite(trace_held_.data(), 1, trace_length_, trace_.get()) == trace_length_;
    trace_length_ = 0;
    if (!written || std::ferror(trace_.get()) != 0) {
        Lost(config_.trace_path, errno != 0 ? std::strerror(errno) : "write error");
        trace_.reset();
    }
}

bool HeadlessHost::WriteShot(const platform::Machine& m, Phosphor phosphor, ColourView colours,
                             const std::string& dir, const std::string& name, std::string* failed)
{
    ScreenImage image;
    RenderScreen(m, phosphor, true, true, image, colours);
    const std::string base = dir + "/" + name;
    auto fail = [&](const char* extension) {
        if (failed != nullptr) *failed = base + extension;
        return false;
    };
    if (!WritePng(image, base + ".png")) return fail(".png");
    const platform::Video& v = m.video;
    if (v.kind != platform::VideoKind::Text) return true;
    const int cols = v.text_mode <= 1 ? 40 : 80;
    std::string text;
    std::string attrs;
    for (int row = 0; row < 25; ++row) {
        for (int col = 0; col < cols; ++col) {
            const size_t at = static_cast<size_t>(row * cols + col) * 2;
            text += Cp437ToUtf8(v.text_memory[at]);
            char hex[3];
            std::snprintf(hex, sizeof hex, "%02X", v.text_memory[at + 1]);
            attrs += hex;
        }
        text += '\n';
        attrs += '\n';
    }
    if (!WriteWholeFile(base + ".txt", text)) return fail(".txt");
    if (!WriteWholeFile(base + ".attr", attrs)) return fail(".attr");
    return true;
}

}  // namespace host
