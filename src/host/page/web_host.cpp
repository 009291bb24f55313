// The web host: waits that hand the browser its turn, the page's keys, the canvas, Web Audio.
#include "host/page/web_host.h"

#include <emscripten.h>

#include <algorithm>
#include <array>

#include "host/round_text.h"
#include "platform/bios.h"
#include "platform/keyboard.h"

// The page's side (src/host/page/page.js) of what the host asks of it.
// clang-format off

// Waits `ms` milliseconds, or less when a key comes; 0 only lets the browser run.
EM_ASYNC_JS(void, GtnWait, (double ms, int keys_end_it),
            { await GtnPage.wait(ms, keys_end_it != 0); });

// The next key event the page queued: its `key` and `code` names into the
// buffers, and bits 0 (there is one), 1 (down), 2 Shift, 3 Ctrl, 4 Alt, 5 blur.
EM_JS(int, GtnNextKey, (char* key, int key_size, char* code, int code_size), {
    const e = GtnPage.keys.shift();
    if (e === undefined) return 0;
    stringToUTF8(e.key, key, key_size);
    stringToUTF8(e.code, code, code_size);
    return 1 | (e.down ? 2 : 0) | (e.shift ? 4 : 0) | (e.ctrl ? 8 : 0) | (e.alt ? 16 : 0) |
           (e.blur ? 32 : 0) | (e.repeat ? 64 : 0);
});

EM_JS(void, GtnPresent, (const uint8_t* rgba, int width, int height, int text), {
    GtnPage.present(new Uint8ClampedArray(HEAPU8.buffer, rgba, width * height * 4), width, height,
                    text != 0);
});

// What the program does now, for the page's status (and its test): the Wait
// kind it waits in (-1: none), the screen's change count and what is shown.
EM_JS(void, GtnStatus, (int waiting, double serial, double presented_serial, int phase),
      { GtnPage.status(waiting, serial, presented_serial, phase != 0); });

// The speaker changed: the page wakes its audio graph, which sleeps through long silences.
EM_JS(void, GtnSpeaker, (int hz), { GtnPage.speaker(hz); });

// The program has ended: the page says so and offers to start again.
EM_JS(void, GtnEnded, (), { GtnPage.ended(); });

// A round's row or a score record's row, as JSON, for the page's journal.
EM_JS(void, GtnJournalRow, (const char* table, const char* json),
      { GtnJournal.row(UTF8ToString(table), JSON.parse(UTF8ToString(json))); });

// clang-format on

extern "C" {

// The page unlocked its audio: the speaker plays at `rate_hz` from now on.
EMSCRIPTEN_KEEPALIVE void gtn_audio_start(int rate_hz)
{
    if (host::WebHost* h = host::WebHost::Current()) h->StartAudio(rate_hz);
}

// The audio graph's next samples; null while no program runs.
EMSCRIPTEN_KEEPALIVE const float* gtn_audio_render(int frames)
{
    host::WebHost* h = host::WebHost::Current();
    return h != nullptr ? h->RenderAudio(static_cast<size_t>(frames)) : nullptr;
}
}

namespace host {
namespace {

WebHost* Live = nullptr;

// A program that never waits still lets the browser draw, play and read keys this often.
constexpr uint64_t LongestBusyUs = 8000;
// The longest a ReadKey waits before it looks again, key or not.
constexpr uint64_t LongestKeyWaitUs = 1000000;
// How late a picture may come after its blink phase begins.
constexpr uint64_t RefreshSlackUs = 50000;
// Browsers' timers fire late by a few milliseconds; shorter waits are spun.
constexpr uint64_t ShortestTimerUs = 4000;
// The page's audio callback asks for about 21 ms at a time; the stream keeps
// its timeline far enough behind the program for that.
constexpr size_t AudioBlockFrames = 1024;
constexpr size_t AudioMostFrames = 4096;

}  // namespace

WebHost::WebHost(const Options& options)
    : volume_(static_cast<float>(options.volume) / 100),
      cone_(options.cone),
      mute_(options.mute || options.volume == 0),
      schedule_(PresentSchedule::DefaultRefreshHz, options.phosphor, options.colours)
{
    Live = this;
}

WebHost::~WebHost()
{
    if (Live == this) Live = nullptr;
    GtnEnded();
}

void WebHost::RoundEnded(const platform::RoundReport& report)
{
    GtnJournalRow("rounds", RoundJson(report).c_str());
}

void WebHost::ScoreRecordShown(const platform::ScoreReport& report)
{
    GtnJournalRow("score_records", ScoreJson(report).c_str());
}

WebHost* WebHost::Current()
{
    return Live;
}

uint64_t WebHost::Microseconds()
{
    static const double start_ms = emscripten_get_now();
    return static_cast<uint64_t>((emscripten_get_now() - start_ms) * 1000);
}

void WebHost::Sleep(uint32_t micros)
{
    const uint64_t deadline = Microseconds() + micros;
    // The screen goes on being shown while the program sleeps.
    const platform::Machine& m = platform::Pc();
    for (;;) {
        const uint64_t now = Microseconds();
        Refresh(m, now);
        if (now >= deadline) break;
        const uint64_t wake = std::min(deadline, schedule_.NextChangeUs(m));
        if (wake > now + ShortestTimerUs) {
            GtnWait(static_cast<double>(wake - now - ShortestTimerUs / 2) / 1000, 0);
            last_yield_us_ = Microseconds();
        } else {
            YieldIfBusy();
        }
    }
}

void WebHost::YieldIfBusy()
{
    const uint64_t now = Microseconds();
    if (now < last_yield_us_ + LongestBusyUs) return;
    GtnWait(0, 0);
    last_yield_us_ = Microseconds();
}

void WebHost::Poll(platform::Machine& m, platform::Wait why)
{
    bool news = TakeKeys(m);
    if (speaker_changed_) news = true;
    speaker_changed_ = false;

    const uint64_t now = Microseconds();
    Refresh(m, now);
    if (idle_.ShouldSleep(why, news, m))
        WaitForNews(m, why, now);
    else
        YieldIfBusy();
}

void WebHost::WaitForNews(const platform::Machine& m, platform::Wait why, uint64_t now_us)
{
    // A program blocked in ReadKey sees nothing of the time until a key comes: only the
    // screen's schedule (blink, a drawing still to show) wakes it then, not every tick.
    uint64_t deadline = why == platform::Wait::ReadKey
                            ? now_us + LongestKeyWaitUs
                            : platform::MicrosAtTick(platform::TicksAt(now_us) + 1);
    deadline = std::min(deadline, schedule_.NextChangeUs(m));
    if (const auto repeat = keyboard_.Repeats().NextDueUs()) deadline = std::min(deadline, *repeat);
    if (deadline <= now_us + ShortestTimerUs / 4) {
        YieldIfBusy();
        return;
    }
    Status(m, static_cast<int>(why), now_us);
    // Wake a little early; the polls after this one spin out the rest.
    const uint64_t early = std::min<uint64_t>(ShortestTimerUs / 4, deadline - now_us);
    GtnWait(static_cast<double>(deadline - now_us - early) / 1000, 1);
    last_yield_us_ = Microseconds();
    Status(m, -1, last_yield_us_);
}

void WebHost::Status(const platform::Machine& m, int waiting, uint64_t now_us)
{
    // The picture on the canvas shows the blink's visible phase, or nothing on it blinks:
    // a phase has gone by without a new picture.
    const bool visible = PresentSchedule::BlinkVisible(shown_us_) ||
                         now_us > shown_us_ + PresentSchedule::BlinkPhaseUs + RefreshSlackUs;
    const uint64_t looked = schedule_.Presented() ? schedule_.LookedSerial() : m.video.serial + 1;
    GtnStatus(waiting, static_cast<double>(m.video.serial), static_cast<double>(looked),
              visible ? 1 : 0);
}

bool WebHost::TakeKeys(platform::Machine& m)
{
    bool news = false;
    std::array<char, 32> key{};
    std::array<char, 32> code{};
    for (;;) {
        const int bits = GtnNextKey(key.data(), static_cast<int>(key.size()), code.data(),
                                    static_cast<int>(code.size()));
        if ((bits & 1) == 0) break;
        news = true;
        PageKeyEvent e;
        e.key = key.data();
        e.code = code.data();
        e.down = (bits & 2) != 0;
        e.mods.shift = (bits & 4) != 0;
        e.mods.ctrl = (bits & 8) != 0;
        e.mods.alt = (bits & 16) != 0;
        e.blur = (bits & 32) != 0;
        e.repeat = (bits & 64) != 0;
        e.at_us = Microseconds();
        if (const auto bios = keyboard_.Take(e)) platform::PushKey(*bios);
    }
    // A full BIOS buffer drops the rest, as the PC's did.
    Typematic& repeats = keyboard_.Repeats();
    for (int due = repeats.TakeDue(Microseconds()); due > 0; --due) {
        platform::PushKey(repeats.Key());
        news = true;
    }
    if (news) m.keyboard.shift_flags = keyboard_.ShiftFlags(m.keyboard.shift_flags);
    return news;
}

void WebHost::Refresh(const platform::Machine& m, uint64_t now_us)
{
    schedule_.Pass(m, now_us, [this](uint64_t micros, const ScreenImage& picture) {
        Show(picture);
        shown_us_ = micros;
    });
}

void WebHost::Show(const ScreenImage& picture)
{
    rgba_.resize(picture.pixels.size() * 4);
    for (size_t i = 0; i < picture.pixels.size(); ++i) {
        const uint32_t p = picture.pixels[i];
        rgba_[i * 4] = static_cast<uint8_t>(p >> 16);
        rgba_[i * 4 + 1] = static_cast<uint8_t>(p >> 8);
        rgba_[i * 4 + 2] = static_cast<uint8_t>(p);
        rgba_[i * 4 + 3] = 0xFF;
    }
    // The page's status tells text screens from graphics.
    const bool text = platform::Pc().video.kind == platform::VideoKind::Text;
    GtnPresent(rgba_.data(), picture.width, picture.height, text ? 1 : 0);
}

void WebHost::SpeakerChanged(uint64_t micros, uint16_t hz)
{
    speaker_changed_ = true;
    speaker_hz_ = hz;
    GtnSpeaker(hz);
    if (stream_) stream_->Push(micros > audio_origin_us_ ? micros - audio_origin_us_ : 0, hz);
}

void WebHost::VideoModeChanged(const platform::Machine&)
{
    // The schedule sees the new mode's screen as a change like any other; the canvas
    // takes each picture's size as it comes.
}

void WebHost::StartAudio(int rate_hz)
{
    if (stream_ || mute_ || rate_hz <= 0) return;
    stream_ = std::make_unique<SpeakerStream>(rate_hz, AudioBlockFrames, volume_, cone_);
    // The stream's time begins now, so that it has no silence from before to catch up on.
    audio_origin_us_ = Microseconds();
    if (speaker_hz_ != 0) stream_->Push(0, speaker_hz_);
}

const float* WebHost::RenderAudio(size_t frames)
{
    frames = std::min(frames, AudioMostFrames);
    audio_block_.assign(frames, 0.0f);
    if (stream_) stream_->Fill(audio_block_.data(), frames, Microseconds() - audio_origin_us_);
    return audio_block_.data();
}

}  // namespace host
