// SPDX-License-Identifier: GPL-3.0-or-later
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

// The picture `rgba` on the canvas, of which rows first..end-1 changed.
EM_JS(void, GtnPresent, (const uint8_t* rgba, int width, int height, int first, int end, int text), {
    GtnPage.present(new Uint8ClampedArray(HEAPU8.buffer, rgba, width * height * 4), width, height,
                    first, end, text != 0);
});

// What the program does now, for the page's status (and its test): the Wait
// kind it waits in (-1: none), the screen's change count and what is shown.
EM_JS(void, GtnStatus, (int waiting, double serial, double presented_serial, int phase),
      { GtnPage.status(waiting, serial, presented_serial, phase != 0); });

// The speaker changed: the page wakes its audio graph, which sleeps through long silences.
EM_JS(void, GtnSpeaker, (int hz), { GtnPage.speaker(hz); });

// The program has ended: the page says so and offers to start again.
EM_JS(void, GtnEnded, (), { GtnPage.ended(); });

// The page's address was refused with the program's line about it.
EM_JS(void, GtnRefused, (const char* line), { GtnPage.refused(UTF8ToString(line)); });

// Whether the page is out of sight (a hidden tab, a minimised window).
EM_JS(int, GtnHidden, (), { return document.hidden ? 1 : 0; });

// Waits until the page is in sight again; `paused` tells the page's status.
EM_ASYNC_JS(void, GtnWaitShown, (), { await GtnPage.whenShown(); });
EM_JS(void, GtnPaused, (int paused), { GtnPage.state.paused = paused != 0; });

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

// Where the page writes a key event's `key` (0) and `code` (1) names for gtn_page_keeps: the
// page asks in its key handler, while the program may be in the middle of a wait.
constexpr int PageKeyTextSize = 32;
char PageKeyText[2][PageKeyTextSize] = {};
EMSCRIPTEN_KEEPALIVE char* gtn_page_key_text(int which)
{
    return PageKeyText[which != 0 ? 1 : 0];
}

// Whether the page keeps the key press written there from the browser for the program;
// `mods` has bit 0 for Shift, 1 Ctrl, 2 Alt and 3 Meta.
EMSCRIPTEN_KEEPALIVE int gtn_page_keeps(int mods)
{
    const host::Modifiers held{(mods & 1) != 0, (mods & 2) != 0, (mods & 4) != 0};
    return host::PageKeeps(PageKeyText[0], PageKeyText[1], held, (mods & 8) != 0) ? 1 : 0;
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
    if (!ended_) GtnEnded();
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

uint64_t WebHost::HostUs()
{
    static const double start_ms = emscripten_get_now();
    return static_cast<uint64_t>((emscripten_get_now() - start_ms) * 1000);
}

uint64_t WebHost::Microseconds()
{
    return pause_.PcUs(HostUs());
}

void WebHost::HoldWhileHidden()
{
    if (GtnHidden() == 0) return;
    Cue(pause_.Hide(HostUs()));
    // Keys held when the page went out of sight are let go; the page drops keys typed meanwhile.
    PageKeyEvent away;
    away.blur = true;
    keyboard_.Take(away);
    GtnPaused(1);
    while (GtnHidden() != 0) GtnWaitShown();
    Cue(pause_.Show(HostUs()));
    GtnPaused(0);
    last_yield_us_ = Microseconds();
}

void WebHost::Cue(const std::optional<SpeakerCue>& cue)
{
    if (!cue) return;
    GtnSpeaker(cue->hz);
    if (stream_)
        stream_->Push(cue->host_us > audio_origin_us_ ? cue->host_us - audio_origin_us_ : 0,
                      cue->hz);
}

void WebHost::Sleep(uint32_t micros)
{
    const uint64_t deadline = Microseconds() + micros;
    // The screen goes on being shown while the program sleeps.
    const platform::Machine& m = platform::Pc();
    for (;;) {
        HoldWhileHidden();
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
    HoldWhileHidden();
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
    // Woken at the moment itself, not early to spin out the rest: a tick or a blink seen a
    // millisecond late changes nothing a child could tell, and spinning a millisecond a tick
    // would cost the waiting page more than everything else together.
    GtnWait(static_cast<double>(deadline - now_us) / 1000, 1);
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
    schedule_.Pass(m, now_us, [this, &m](uint64_t micros, const ScreenImage& picture) {
        Show(picture, m.video.kind == platform::VideoKind::Text);
        shown_us_ = micros;
        KeepShown(m);
    });
}

void WebHost::KeepShown(const platform::Machine& m)
{
    if (m.video.kind != platform::VideoKind::Text) {
        kept_.reset();
        return;
    }
    if (kept_ && kept_->video.serial == m.video.serial) return;
    if (!kept_) kept_ = std::make_unique<platform::Machine>();
    kept_->video = m.video;
    kept_->display = m.display;
}

void WebHost::ShowToTheEnd()
{
    ended_ = true;
    GtnEnded();
    for (;;) {
        HoldWhileHidden();
        const uint64_t now = Microseconds();
        uint64_t next = now + LongestKeyWaitUs;
        if (kept_) {
            Refresh(*kept_, now);
            next = std::min(next, schedule_.NextChangeUs(*kept_));
        }
        GtnWait(static_cast<double>(next > now ? next - now : 0) / 1000, 0);
    }
}

void WebHost::Show(const ScreenImage& picture, bool text)
{
    // Only the rows that changed go to the canvas, so that the browser redraws only those: a
    // blinking cursor is one row of cells.
    const bool same_size = rgba_.size() == picture.pixels.size() * 4 && shown_width_ == picture.width;
    rgba_.resize(picture.pixels.size() * 4);
    shown_width_ = picture.width;
    int first_row = same_size ? picture.height : 0;
    int end_row = same_size ? 0 : picture.height;
    const auto width = static_cast<size_t>(picture.width);
    for (size_t i = 0; i < picture.pixels.size(); ++i) {
        const uint32_t p = picture.pixels[i];
        const std::array<uint8_t, 4> rgba = {static_cast<uint8_t>(p >> 16),
                                             static_cast<uint8_t>(p >> 8), static_cast<uint8_t>(p),
                                             0xFF};
        if (same_size && std::equal(rgba.begin(), rgba.end(), rgba_.begin() + i * 4)) continue;
        std::copy(rgba.begin(), rgba.end(), rgba_.begin() + i * 4);
        const int row = static_cast<int>(i / width);
        first_row = std::min(first_row, row);
        end_row = std::max(end_row, row + 1);
    }
    // The page's status tells text screens from graphics.
    if (first_row >= end_row) return;
    GtnPresent(rgba_.data(), picture.width, picture.height, first_row, end_row, text ? 1 : 0);
}

void WebHost::SpeakerChanged(uint64_t micros, uint16_t hz)
{
    speaker_changed_ = true;
    speaker_hz_ = hz;
    pause_.Speaker(hz);
    GtnSpeaker(hz);
    // The audio graph runs on the page's clock, through the hidden stretches too.
    const uint64_t at_us = pause_.HostUs(micros);
    if (stream_) stream_->Push(at_us > audio_origin_us_ ? at_us - audio_origin_us_ : 0, hz);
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
    audio_origin_us_ = HostUs();
    if (speaker_hz_ != 0 && !pause_.Hidden()) stream_->Push(0, speaker_hz_);
}

const float* WebHost::RenderAudio(size_t frames)
{
    frames = std::min(frames, AudioMostFrames);
    audio_block_.assign(frames, 0.0f);
    if (stream_) stream_->Fill(audio_block_.data(), frames, HostUs() - audio_origin_us_);
    return audio_block_.data();
}

void ShowRefusedAddress(const std::string& line)
{
    GtnRefused(line.c_str());
}

}  // namespace host
