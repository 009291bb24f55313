// SPDX-License-Identifier: GPL-3.0-or-later
// The SDL host: window and presentation, key mapping, idle waits, the speaker on the sound card.
#include "host/window/sdl_host.h"

#include <SDL.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstddef>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <thread>

#include "host/bios_keys.h"
#include "host/icon.h"
#include "host/journal/journal.h"
#include "platform/bios.h"
#include "platform/keyboard.h"

namespace host {
namespace {

constexpr const char* WindowTitle = "GLIMP-TORVA-NESK";
// The window's size at scale 1: the 320x200 picture at 4:3.
constexpr int BaseWidth = 320;
constexpr int BaseHeight = 240;

// The window's icon: the suite's own, drawn at the size window managers ask for most.
void SetWindowIcon(SDL_Window* window)
{
    constexpr int IconSize = 64;
    ScreenImage icon = DrawIcon(IconSize);
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(
        icon.pixels.data(), IconSize, IconSize, 32, IconSize * 4, SDL_PIXELFORMAT_ARGB8888);
    if (surface == nullptr) return;
    SDL_SetWindowIcon(window, surface);
    SDL_FreeSurface(surface);
}

constexpr int AudioWantRateHz = 48000;
// 3 ms at 48 kHz (a whole number of milliseconds, which SDL's file and dummy drivers can
// keep): the synthesizer keeps a little more than this behind the program.
constexpr int AudioBufferFrames = 144;
// Silent this long, the sound card may be opened again with another server queue.
constexpr uint64_t ReopenAfterSilenceUs = 200000;
// The longest the end of the program waits for a tone to fade out and the
// audio thread to fall asleep.
constexpr uint64_t FadeOutWaitUs = 40000;
// Once the audio thread is back in SDL, SDL lets the card play two of its
// buffers before it closes the stream, and the sound server drops what it
// still holds then. The fade is heard whole when the server's queue has
// played out by that moment, with this to spare.
constexpr uint64_t FadePlayOutMarginUs = 3000;
// The part of the latency asked of PulseAudio that it keeps queued for the stream.
constexpr double PulseQueuedShare = 0.75;
// How often the host reads how long tasks have waited for a processor.
constexpr uint64_t PressureReadEveryUs = 250000;
// A tone that ended this recently may still be on its way to the card.
constexpr uint64_t RecentChangeUs = 100000;

// A sleep ends up to this much late; the rest of a precise sleep is spun.
constexpr uint64_t SleepOvershootUs = 200;
// SDL waits in whole milliseconds; shorter waits sleep without it.
constexpr uint64_t ShortestEventWaitUs = 2000;

// The signals that end the run: Ctrl+C, kill, and the terminal closed.
constexpr std::array<int, 3> EndingSignals = {SIGINT, SIGTERM, SIGHUP};

volatile std::sig_atomic_t Signalled = 0;
// Written to by the signal handler, so that a wait for SDL's events wakes at once.
int SignalPipeWrite = -1;

void OnSignal(int)
{
    Signalled = 1;
    if (SignalPipeWrite >= 0) {
        const char byte = 1;
        static_cast<void>(!write(SignalPipeWrite, &byte, 1));
    }
}

// The host whose window the X connection serves, for the handler of a lost connection.
SdlHost* DisplayHost = nullptr;

// Xlib calls this when the connection to the X server breaks, and ends the
// process if it returns: it never does.
int OnDisplayLost(void*)
{
    if (DisplayHost != nullptr) DisplayHost->DisplayLost();
    _exit(1);
}

struct NamedSdlKey {
    SDL_Keycode sym;
    PcKey key;
};

constexpr std::array<NamedSdlKey, 25> NamedSdlKeys = {{
    {SDLK_ESCAPE, PcKey::Esc},     {SDLK_RETURN, PcKey::Enter},
    {SDLK_KP_ENTER, PcKey::Enter}, {SDLK_BACKSPACE, PcKey::Backspace},
    {SDLK_TAB, PcKey::Tab},        {SDLK_UP, PcKey::Up},
    {SDLK_DOWN, PcKey::Down},      {SDLK_LEFT, PcKey::Left},
    {SDLK_RIGHT, PcKey::Right},    {SDLK_HOME, PcKey::Home},
    {SDLK_END, PcKey::End},        {SDLK_PAGEUP, PcKey::PgUp},
    {SDLK_PAGEDOWN, PcKey::PgDn},  {SDLK_INSERT, PcKey::Ins},
    {SDLK_DELETE, PcKey::Del},     {SDLK_F1, PcKey::F1},
    {SDLK_F2, PcKey::F2},          {SDLK_F3, PcKey::F3},
    {SDLK_F4, PcKey::F4},          {SDLK_F5, PcKey::F5},
    {SDLK_F6, PcKey::F6},          {SDLK_F7, PcKey::F7},
    {SDLK_F8, PcKey::F8},          {SDLK_F9, PcKey::F9},
    {SDLK_F10, PcKey::F10},
}};

// The keypad's keys by where they are, so that Num Lock decides what they give
// and not the desktop's own keypad map.
struct SdlPadKey {
    SDL_Scancode scancode;
    PadKey key;
};

constexpr std::array<SdlPadKey, 16> SdlPadKeys = {{
    {SDL_SCANCODE_KP_0, PadKey::Pad0},
    {SDL_SCANCODE_KP_1, PadKey::Pad1},
    {SDL_SCANCODE_KP_2, PadKey::Pad2},
    {SDL_SCANCODE_KP_3, PadKey::Pad3},
    {SDL_SCANCODE_KP_4, PadKey::Pad4},
    {SDL_SCANCODE_KP_5, PadKey::Pad5},
    {SDL_SCANCODE_KP_6, PadKey::Pad6},
    {SDL_SCANCODE_KP_7, PadKey::Pad7},
    {SDL_SCANCODE_KP_8, PadKey::Pad8},
    {SDL_SCANCODE_KP_9, PadKey::Pad9},
    {SDL_SCANCODE_KP_PERIOD, PadKey::Point},
    {SDL_SCANCODE_KP_PLUS, PadKey::Plus},
    {SDL_SCANCODE_KP_MINUS, PadKey::Minus},
    {SDL_SCANCODE_KP_MULTIPLY, PadKey::Star},
    {SDL_SCANCODE_KP_DIVIDE, PadKey::Slash},
    {SDL_SCANCODE_KP_ENTER, PadKey::Enter},
}};

// The modifier keys, one bit each in the held set, and their BIOS flag bits.
struct ModifierKey {
    SDL_Scancode scancode;
    uint8_t bios_bit;
};

constexpr std::array<ModifierKey, 6> ModifierKeys = {{
    {SDL_SCANCODE_RSHIFT, platform::RightShiftBit},
    {SDL_SCANCODE_LSHIFT, platform::LeftShiftBit},
    {SDL_SCANCODE_LCTRL, platform::CtrlBit},
    {SDL_SCANCODE_RCTRL, platform::CtrlBit},
    {SDL_SCANCODE_LALT, platform::AltBit},
    {SDL_SCANCODE_RALT, platform::AltBit},
}};

constexpr uint8_t ModifierFlagBits =
    platform::RightShiftBit | platform::LeftShiftBit | platform::CtrlBit | platform::AltBit;

// The keys in the places of the US comma and full stop, FIZZLETOP's LESS and GREATER.
struct PlacedKey {
    SDL_Scancode scancode;
    char cap;
};
constexpr std::array<PlacedKey, 2> PlacedKeys = {{
    {SDL_SCANCODE_COMMA, ','},
    {SDL_SCANCODE_PERIOD, '.'},
}};

// The unshifted key-cap character of a key as the layout gives it. The comma and the full stop
// keep their places: where a layout puts other signs there (";" and ":" on a French one), the
// keys type "," and "." as on the PC, so the comma and full stop fire on every common layout.
// A letter or digit there (Dvorak's W and V) stays what it is.
char KeyCap(const SDL_Keysym& k)
{
    const bool letter = k.sym >= 'a' && k.sym <= 'z';
    const bool digit = k.sym >= '0' && k.sym <= '9';
    if (k.sym != ',' && k.sym != '.' && !letter && !digit)
        for (const PlacedKey& p : PlacedKeys)
            if (p.scancode == k.scancode) return p.cap;
    if (k.sym < ' ' || k.sym > '~') return 0;
    return static_cast<char>(k.sym);
}

// The BIOS pair a key press gives, as the PC's US keyboard would type the key cap the layout
// shows; nothing for keys the PC did not have.
std::optional<platform::BiosKey> BiosKeyFor(const SDL_Keysym& k)
{
    Modifiers mods;
    mods.shift = (k.mod & KMOD_SHIFT) != 0;
    mods.ctrl = (k.mod & KMOD_CTRL) != 0;
    mods.alt = (k.mod & KMOD_ALT) != 0;
    for (const SdlPadKey& p : SdlPadKeys)
        if (p.scancode == k.scancode) return PadKeyFor(p.key, (k.mod & KMOD_NUM) != 0, mods);
    for (const NamedSdlKey& n : NamedSdlKeys)
        if (n.sym == k.sym) return KeyFor(n.key, mods);
    const char ch = KeyCap(k);
    if (ch == 0) return std::nullopt;
    // Caps Lock turns letters, and only letters, to the other case.
    if ((k.mod & KMOD_CAPS) != 0 && ch >= 'a' && ch <= 'z') mods.shift = !mods.shift;
    return CharKey(ch, mods);
}

// The largest 4:3 rectangle in the middle of the window.
SDL_Rect FourThreeIn(int w, int h)
{
    SDL_Rect r{0, 0, w, h};
    if (w * 3 > h * 4)
        r.w = h * 4 / 3;
    else
        r.h = w * 3 / 4;
    r.x = (w - r.w) / 2;
    r.y = (h - r.h) / 2;
    return r;
}

// Where there is no sound card, the ALSA library writes its complaints to
// standard error as SDL looks for one; the silent speaker says enough.
void QuietAlsa(const char*, int, const char*, int, const char*, ...) {}

void SilenceAlsaComplaints()
{
    using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
    void* alsa = dlopen("libasound.so.2", RTLD_LAZY | RTLD_NOLOAD);
    if (alsa == nullptr) alsa = dlopen("libasound.so.2", RTLD_LAZY);
    if (alsa == nullptr) return;
    // The library stays loaded: SDL uses the same copy, with this handler in it.
    if (void* set = dlsym(alsa, "snd_lib_error_set_handler"))
        reinterpret_cast<int (*)(Handler)>(set)(&QuietAlsa);
}

// The sound server's own threads run at this real-time priority by default;
// the audio thread asks for one below it, so that the server still comes first.
constexpr int AudioThreadRealTimePriority = 4;

// A busy machine makes a thread of ordinary priority wait for a processor for
// milliseconds at a time, and the sound server's short queue runs dry
// meanwhile. Where the system allows it (root, or a real-time limit granted to
// the user) the audio thread, which works for a few microseconds a buffer,
// takes a real-time priority; elsewhere it keeps what SDL gave it.
void RaiseAudioThreadPriority()
{
    // A real-time priority given already (by RealtimeKit, through SDL) stays.
    if ((sched_getscheduler(0) & ~SCHED_RESET_ON_FORK) != SCHED_OTHER) return;
    const int highest = sched_get_priority_max(SCHED_RR);
    sched_param param{};
    param.sched_priority = std::min(AudioThreadRealTimePriority, std::max(1, highest));
    static_cast<void>(sched_setscheduler(0, SCHED_RR | SCHED_RESET_ON_FORK, &param));
}

}  // namespace

std::unique_ptr<SdlHost> CreateSdlHost(const Options& options)
{
    std::unique_ptr<SdlHost> host(new SdlHost(options));
    host->WatchSignals();
    for (const int sig : EndingSignals) std::signal(sig, OnSignal);
    return host;
}

void SdlHost::WatchSignals()
{
    int fds[2] = {-1, -1};
    if (pipe2(fds, O_CLOEXEC) != 0) return;
    fcntl(fds[1], F_SETFL, O_NONBLOCK);
    signal_pipe_read_ = fds[0];
    SignalPipeWrite = fds[1];
    // SDL's wait for events retries when a signal interrupts it; an event
    // pushed from here ends it. A zero byte ends the watch.
    signal_watch_ = std::thread([fd = fds[0]] {
        char byte = 0;
        while (read(fd, &byte, 1) == 1 && byte != 0) {
            SDL_Event wake{};
            wake.type = SDL_USEREVENT;
            SDL_PushEvent(&wake);
        }
    });
}

SdlHost::SdlHost(const Options& options)
    : phosphor_(options.phosphor),
      colours_(options.colours),
      mute_(options.mute),
      volume_(options.volume),
      cone_(options.cone),
      scale_(options.scale),
      fullscreen_(options.fullscreen),
      start_(std::chrono::steady_clock::now()),
      schedule_(PresentSchedule::DefaultRefreshHz, options.phosphor, options.colours)
{
    if (const char* queue_ms = std::getenv("PULSE_LATENCY_MSEC")) user_server_queue_ = queue_ms;
    pressure_fd_ = open("/proc/pressure/cpu", O_RDONLY | O_CLOEXEC);
}

// The speaker's stream and how the audio thread sleeps while it has nothing to play.
struct SdlHost::AudioLink {
    explicit AudioLink(std::chrono::steady_clock::time_point start_at) : start(start_at) {}
    uint64_t Microseconds() const
    {
        return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::microseconds>(
                                         std::chrono::steady_clock::now() - start)
                                         .count());
    }
    bool Asleep()
    {
        const std::lock_guard<std::mutex> lock(mutex);
        return asleep;
    }

    const std::chrono::steady_clock::time_point start;
    // Made for the card as it was opened, before it is unpaused and calls back.
    std::optional<SpeakerStream> stream;
    // While the speaker has nothing to play the audio thread sleeps, and the
    // program's next tone wakes it.
    std::mutex mutex;
    std::condition_variable wake;
    // The audio thread fell asleep.
    std::condition_variable slept;
    bool asleep = false;
    bool closing = false;
    // When the last buffer that had the fade in it was handed to SDL; 0: not yet.
    uint64_t faded_at_us = 0;
    // The first request comes from a thread that has not asked for its priority yet.
    bool first_request = true;
};

SdlHost::~SdlHost()
{
    // The window goes while the sound card plays the fade.
    const bool heard = audio_device_ != 0 && StartFadeOut();
    SDL_FreeSurface(shadow_);
    if (window_ != nullptr) SDL_DestroyWindow(window_);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    if (audio_device_ != 0) {
        FinishFadeOut(heard);
        CloseAudio();
    }
    if (user_server_queue_.empty()) unsetenv("PULSE_LATENCY_MSEC");
    if (pressure_fd_ >= 0) close(pressure_fd_);
    if (!audio_left_open_) SDL_Quit();
    for (const int sig : EndingSignals) std::signal(sig, SIG_DFL);
    if (signal_watch_.joinable()) {
        const char stop = 0;
        static_cast<void>(!write(SignalPipeWrite, &stop, 1));
        signal_watch_.join();
        const int write_end = SignalPipeWrite;
        SignalPipeWrite = -1;
        close(write_end);
        close(signal_pipe_read_);
    }
    if (DisplayHost == this) DisplayHost = nullptr;
    Signalled = 0;
}

void SdlHost::FadeOutSound()
{
    FinishFadeOut(StartFadeOut());
}

bool SdlHost::StartFadeOut()
{
    // A tone still sounding fades out over a few milliseconds, and the card
    // plays the fade, before it is closed.
    const bool heard = sounding_ || Microseconds() < last_change_us_ + RecentChangeUs;
    Silence();
    audio_->stream->FadeOut();
    return heard;
}

void SdlHost::FinishFadeOut(bool heard)
{
    // The audio thread is closed while it sleeps in the callback: running,
    // it may be held inside SDL until the sound server asks for more. It
    // says when it falls asleep, which it does once the fade is written.
    uint64_t faded_at_us = 0;
    {
        std::unique_lock<std::mutex> lock(audio_->mutex);
        audio_->slept.wait_for(lock, std::chrono::microseconds(FadeOutWaitUs),
                               [this] { return audio_->asleep; });
        faded_at_us = audio_->faded_at_us;
    }
    if (!heard || faded_at_us == 0) return;
    // The fade reaches the listener after what the server had queued before
    // it; SDL's own wait at the close covers the last of that.
    const uint64_t sdl_drain_us = 2 * (static_cast<uint64_t>(audio_buffer_frames_) * 1000 /
                                       static_cast<uint64_t>(audio_rate_hz_)) * 1000;
    const uint64_t heard_by_us =
        faded_at_us + static_cast<uint64_t>(ServerLatencyUs()) + FadePlayOutMarginUs;
    const uint64_t now_us = HostUs();
    if (heard_by_us > now_us + sdl_drain_us)
        std::this_thread::sleep_for(std::chrono::microseconds(heard_by_us - now_us - sdl_drain_us));
}

double SdlHost::ServerLatencyUs() const
{
    // The user's own PULSE_LATENCY_MSEC, when set, is the server's whole queue.
    if (!user_server_queue_.empty()) {
        const double ms = std::strtod(user_server_queue_.c_str(), nullptr);
        if (ms > 0 && ms < 2000) return ms * 1000;
    }
    return queue_policy_.QueueUs();
}

void SdlHost::CloseAudio()
{
    const bool asleep = audio_->Asleep();
    {
        const std::lock_guard<std::mutex> lock(audio_->mutex);
        audio_->closing = true;
    }
    audio_->wake.notify_one();
    if (asleep) {
        SDL_CloseAudioDevice(audio_device_);
    } else {
        // The card has not asked for sound for a while: its thread is held
        // inside SDL, and closing would wait for it.
        audio_left_open_ = true;
        static_cast<void>(audio_.release());
    }
    audio_device_ = 0;
}

void SdlHost::ReadCpuPressure(uint64_t now_us)
{
    // The share is taken on the steady clock, which runs while the window is hidden.
    const uint64_t host_us = HostUs();
    if (pressure_fd_ < 0 || host_us < pressure_read_at_us_ + PressureReadEveryUs) return;
    std::array<char, 256> text{};
    const ssize_t got = pread(pressure_fd_, text.data(), text.size() - 1, 0);
    const std::optional<uint64_t> total =
        got > 0 ? CpuStallTotalUs(std::string_view(text.data(), static_cast<size_t>(got)))
                : std::nullopt;
    if (!total) {
        // A kernel without the information, or with it turned off.
        close(pressure_fd_);
        pressure_fd_ = -1;
        return;
    }
    if (pressure_read_at_us_ != 0 && *total >= pressure_total_us_) {
        const double share = static_cast<double>(*total - pressure_total_us_) /
                             static_cast<double>(host_us - pressure_read_at_us_);
        queue_policy_.Pressure(now_us, share);
    }
    pressure_read_at_us_ = host_us;
    pressure_total_us_ = *total;
}

void SdlHost::AdaptServerQueue(uint64_t now_us)
{
    if (!audio_ || !adapt_queue_) return;
    ReadCpuPressure(now_us);
    SpeakerStream& stream = *audio_->stream;
    if (stream.Underruns() != underruns_seen_) {
        underruns_seen_ = stream.Underruns();
        queue_policy_.Underrun(stream.LastUnderrunUs(), stream.TakeLongestGapUs());
    }
    const double wanted = queue_policy_.WantedUs(now_us);
    // Never while a tone sounds or may still be on its way to the card.
    if (wanted == queue_policy_.QueueUs() || sounding_ ||
        now_us < last_change_us_ + ReopenAfterSilenceUs)
        return;
    // The audio thread is running or asleep in the callback; either way it
    // returns to SDL at once, which then stops it within a buffer or two.
    {
        const std::lock_guard<std::mutex> lock(audio_->mutex);
        audio_->closing = true;
    }
    audio_->wake.notify_one();
    SDL_CloseAudioDevice(audio_device_);
    audio_device_ = 0;
    const CardHabits habits = audio_->stream->Habits();
    audio_.reset();
    queue_policy_.Applied(wanted, now_us);
    OpenAudio(habits);
}

void SdlHost::DisplayLost()
{
    if (audio_device_ != 0) {
        FadeOutSound();
        CloseAudio();
    }
    std::cout.flush();
    const char* display = std::getenv("DISPLAY");
    std::cerr << "gtn: the connection to the display" << (display != nullptr ? " " : "")
              << (display != nullptr ? display : "") << " was lost\n";
    std::cerr.flush();
}

bool SdlHost::OpenDisplay(std::string& error)
{
    // Closing and signals end the run through our own handlers, with the speaker silenced.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // Without a Wayland session, probing for one only prints a library's complaint.
    if (SDL_getenv("SDL_VIDEODRIVER") == nullptr && SDL_getenv("WAYLAND_DISPLAY") == nullptr)
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11,kmsdrm");
    const auto set = [](const char* name) {
        const char* value = SDL_getenv(name);
        return value != nullptr && *value != 0;
    };
    // Why no window system answers, as the user can mend it.
    const auto why_not = [&]() -> std::string {
        if (set("SDL_VIDEODRIVER")) return SDL_GetError();
        if (!set("DISPLAY") && !set("WAYLAND_DISPLAY")) return "no DISPLAY or WAYLAND_DISPLAY set";
        if (set("DISPLAY") && !set("WAYLAND_DISPLAY"))
            return std::string("no X server answers at DISPLAY=") + SDL_getenv("DISPLAY");
        return SDL_GetError();
    };
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        error = "no display can be opened (" + why_not() + ")";
        return false;
    }
    // The picture is scaled here and only its changed rows go to the window.
    // X11 and the offscreen driver take them straight into the window's own
    // pixels; through a texture every blink of the cursor would redraw the
    // whole window, which costs dearly where OpenGL runs without a GPU.
    const std::string driver = SDL_GetCurrentVideoDriver();
    // SDL falls back to its invisible offscreen driver when no window system
    // answers; a child would see nothing, so that counts as no display unless asked for.
    const char* asked = SDL_getenv("SDL_VIDEODRIVER");
    if ((driver == "offscreen" || driver == "dummy") && (asked == nullptr || driver != asked)) {
        error = "no display can be opened (" + why_not() + ")";
        SDL_Quit();
        return false;
    }
    if (driver == "x11") CatchLostDisplay();
    if (driver == "x11" || driver == "offscreen")
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    int scale = scale_;
    if (scale == 0) {
        // As large as fits in nine tenths of the desktop.
        SDL_Rect usable{0, 0, BaseWidth, BaseHeight};
        SDL_GetDisplayUsableBounds(0, &usable);
        scale =
            std::max(1, std::min(usable.w * 9 / 10 / BaseWidth, usable.h * 9 / 10 / BaseHeight));
    }
    windowed_w_ = BaseWidth * scale;
    windowed_h_ = BaseHeight * scale;
    SDL_Rect place{SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, windowed_w_, windowed_h_};
    uint32_t flags = SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE;
    if (fullscreen_) {
        flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
        // A kiosk's X session may have no window manager to make the window full screen; the
        // window then keeps the size it was made with while SDL draws for the whole desktop,
        // and the picture is cut. Made the desktop's size, it fills the screen either way.
        SDL_GetDisplayBounds(0, &place);
    }
    window_ = SDL_CreateWindow(WindowTitle, place.x, place.y, place.w, place.h, flags);
    if (window_ == nullptr) {
        error = std::string("no display can be opened (") + SDL_GetError() + ")";
        return false;
    }
    SDL_SetWindowMinimumSize(window_, BaseWidth, BaseHeight);
    SetWindowIcon(window_);
    // A child at the keyboard has no use for the pointer over the picture.
    SDL_ShowCursor(SDL_DISABLE);
    return true;
}

void SdlHost::CatchLostDisplay()
{
    using Handler = int (*)(void*);
    // SDL reaches the X server through this library, already loaded.
    void* x11 = dlopen("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD);
    if (x11 == nullptr) return;
    if (void* set = dlsym(x11, "XSetIOErrorHandler")) {
        DisplayHost = this;
        reinterpret_cast<Handler (*)(Handler)>(set)(&OnDisplayLost);
    }
}

void SdlHost::OpenAudio(CardHabits known)
{
    SilenceAlsaComplaints();
    // The sound server keeps the queue the latency policy asks for (see
    // speaker_stream.h); a user's own setting stays, and is not changed.
    if (user_server_queue_.empty()) {
        const auto ms = static_cast<long>(std::lround(queue_policy_.QueueUs() / 1000));
        setenv("PULSE_LATENCY_MSEC", std::to_string(ms).c_str(), 1);
    }
    // SDL puts the thread that watches for sound devices at the lowest
    // priority, where a busy machine leaves it waiting for a processor for
    // tens of milliseconds, and the end of the program waits for it. Asked for
    // round-robin, SDL gives its threads that where the system allows (the
    // audio thread through RealtimeKit on a desktop) and leaves them at the
    // ordinary priority elsewhere. A user's own SDL_THREAD_PRIORITY_POLICY stays.
    SDL_SetHint(SDL_HINT_THREAD_PRIORITY_POLICY, "rr");
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return;
    SDL_AudioSpec want{};
    want.freq = AudioWantRateHz;
    want.format = AUDIO_F32SYS;
    want.channels = 1;
    want.samples = AudioBufferFrames;
    want.callback = &SdlHost::AudioCallback;
    audio_ = std::make_unique<AudioLink>(start_);
    want.userdata = audio_.get();
    SDL_AudioSpec have{};
    audio_device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
    if (audio_device_ == 0) {
        audio_.reset();
        return;
    }
    audio_rate_hz_ = have.freq;
    audio_buffer_frames_ = have.samples;
    // SDL's disk and dummy drivers only pretend to play, timed by sleeps.
    const std::string driver = SDL_GetCurrentAudioDriver();
    // Only the sound server's queue is known, and only it is adapted.
    adapt_queue_ = driver == "pulseaudio" && user_server_queue_.empty();
    underruns_seen_ = 0;
    // Of the latency it is asked for, the server gives the sink's own buffer
    // a quarter and keeps the rest queued for the stream: what is queued when
    // the card asks is that rest, and only that is sure to play out before a
    // late request finds it dry.
    const double queued_us = adapt_queue_ ? queue_policy_.QueueUs() * PulseQueuedShare : 0;
    audio_->stream.emplace(have.freq, have.samples, static_cast<float>(volume_) / 100, cone_,
                           driver != "disk" && driver != "dummy", queued_us, known);
    SDL_PauseAudioDevice(audio_device_, 0);
}

void SdlHost::AudioCallback(void* link, uint8_t* stream, int len)
{
    auto& a = *static_cast<AudioLink*>(link);
    auto* out = reinterpret_cast<float*>(stream);
    const size_t frames = static_cast<size_t>(len) / sizeof(float);
    {
        // Nothing to play: sleep until the program sounds again, rather than
        // wake for every buffer of silence. The card runs dry meanwhile, which
        // is silence too; the stream sets its timeline right when it wakes, so
        // the tone that woke it keeps its start.
        std::unique_lock<std::mutex> lock(a.mutex);
        if (a.stream->Idle() || a.closing) {
            a.asleep = true;
            a.slept.notify_all();
            a.wake.wait(lock, [&a] { return a.closing || !a.stream->Idle(); });
            a.asleep = false;
        }
    }
    if (a.closing) {
        // Back to SDL at once: SDL holds its lock over the callback, and the
        // host's close waits for that lock. A callback that lingered would
        // leave it only moments between one request and the next, which a
        // busy machine's program thread misses for as long as the server
        // takes silence.
        std::fill(out, out + frames, 0.0f);
        return;
    }
    if (a.first_request) {
        a.first_request = false;
        RaiseAudioThreadPriority();
    }
    const uint64_t now_us = a.Microseconds();
    const bool faded = a.stream->FadedOut();
    a.stream->Fill(out, frames, now_us);
    if (!faded && a.stream->FadedOut()) {
        const std::lock_guard<std::mutex> lock(a.mutex);
        a.faded_at_us = std::max<uint64_t>(1, now_us);
    }
}

uint64_t SdlHost::HostUs() const
{
    return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::microseconds>(
                                     std::chrono::steady_clock::now() - start_)
                                     .count());
}

uint64_t SdlHost::Microseconds()
{
    return pause_.PcUs(HostUs());
}

void SdlHost::HoldWhileHidden(platform::Machine& m)
{
    SDL_Event e;
    while (pause_.Hidden() && SDL_WaitEvent(&e) != 0) {
        Handle(m, e);
        EndIfAsked();
    }
}

void SdlHost::SetHidden(bool hidden)
{
    if (hidden == pause_.Hidden()) return;
    const auto cue = hidden ? pause_.Hide(HostUs()) : pause_.Show(HostUs());
    held_modifiers_ = 0;
    typematic_.ReleaseAll();
    if (!cue || !audio_) return;
    audio_->stream->Push(cue->host_us, cue->hz);
    {
        const std::lock_guard<std::mutex> lock(audio_->mutex);
    }
    audio_->wake.notify_one();
}

void SdlHost::Sleep(uint32_t micros)
{
    const uint64_t deadline = Microseconds() + micros;
    SDL_PumpEvents();
    quit_asked_ = quit_asked_ || SDL_HasEvent(SDL_QUIT);
    EndIfAsked();
    // The screen goes on being shown while the program waits: a drawing made
    // before the sleep appears during it, not after it.
    const platform::Machine& m = platform::Pc();
    for (;;) {
        Refresh(m, Microseconds());
        const uint64_t wake = std::min(deadline, schedule_.NextChangeUs(m));
        if (wake >= deadline) break;
        SleepUntil(wake, false);
    }
    SleepUntil(deadline, true);
}

void SdlHost::SleepUntil(uint64_t deadline_us, bool precise)
{
    const uint64_t now = Microseconds();
    if (now >= deadline_us) return;
    const uint64_t left = deadline_us - now;
    if (!precise) {
        std::this_thread::sleep_for(std::chrono::microseconds(left));
        return;
    }
    if (left > SleepOvershootUs)
        std::this_thread::sleep_for(std::chrono::microseconds(left - SleepOvershootUs));
    while (Microseconds() < deadline_us) {
    }
}

void SdlHost::Poll(platform::Machine& m, platform::Wait why)
{
    bool news = false;
    SDL_Event e;
    while (SDL_PollEvent(&e) != 0) news = Handle(m, e) || news;
    EndIfAsked();
    HoldWhileHidden(m);
    news = Repeat(Microseconds()) || news;
    if (speaker_changed_) news = true;
    speaker_changed_ = false;

    const uint64_t now = Microseconds();
    Refresh(m, now);
    AdaptServerQueue(now);
    if (!idle_.ShouldSleep(why, news, m)) return;
    WaitForNews(m, now);
    EndIfAsked();
}

void SdlHost::WaitForNews(platform::Machine& m, uint64_t now_us)
{
    uint64_t deadline = platform::MicrosAtTick(platform::TicksAt(now_us) + 1);
    deadline = std::min(deadline, schedule_.NextChangeUs(m));
    if (redraw_ && schedule_.Presented()) deadline = now_us;
    if (const auto repeat = typematic_.NextDueUs()) deadline = std::min(deadline, *repeat);
    if (deadline <= now_us) return;
    if (deadline - now_us < ShortestEventWaitUs) {
        SleepUntil(deadline, false);
        return;
    }
    // Wake a millisecond early; the poll after this one sleeps out the rest.
    const int wait_ms = static_cast<int>((deadline - now_us) / 1000) - 1;
    SDL_Event e;
    if (SDL_WaitEventTimeout(&e, wait_ms) == 0) return;
    Handle(m, e);
    while (SDL_PollEvent(&e) != 0) Handle(m, e);
}

bool SdlHost::Handle(platform::Machine& m, const SDL_Event& e)
{
    switch (e.type) {
        case SDL_QUIT:
            quit_asked_ = true;
            return true;
        case SDL_WINDOWEVENT:
            if (e.window.event == SDL_WINDOWEVENT_CLOSE) quit_asked_ = true;
            // Minimised or hidden, the PC stops until the window shows again.
            if (e.window.event == SDL_WINDOWEVENT_MINIMIZED ||
                e.window.event == SDL_WINDOWEVENT_HIDDEN)
                SetHidden(true);
            if (e.window.event == SDL_WINDOWEVENT_RESTORED ||
                e.window.event == SDL_WINDOWEVENT_SHOWN ||
                e.window.event == SDL_WINDOWEVENT_MAXIMIZED)
                SetHidden(false);
            if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
                held_modifiers_ = 0;
                typematic_.ReleaseAll();
            }
            redraw_ = true;
            break;
        case SDL_MOUSEMOTION:
            ShowPointerAt(e.motion.x, e.motion.y);
            return false;
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            // The desktop's repeat is not the PC's: the host repeats held keys itself. Keys
            // typed at a hidden window never come.
            if (e.key.repeat != 0 || pause_.Hidden()) return false;
            HandleKey(e);
            break;
        default:
            return false;
    }
    uint8_t flags = 0;
    for (size_t i = 0; i < ModifierKeys.size(); ++i)
        if ((held_modifiers_ & (1u << i)) != 0) flags |= ModifierKeys[i].bios_bit;
    m.keyboard.shift_flags =
        static_cast<uint8_t>((m.keyboard.shift_flags & ~ModifierFlagBits) | flags);
    return true;
}

bool SdlHost::HandleKey(const SDL_Event& e)
{
    const bool down = e.type == SDL_KEYDOWN;
    const SDL_Scancode scancode = e.key.keysym.scancode;
    for (size_t i = 0; i < ModifierKeys.size(); ++i) {
        if (ModifierKeys[i].scancode != scancode) continue;
        const auto bit = static_cast<uint8_t>(1u << i);
        held_modifiers_ = down ? held_modifiers_ | bit : held_modifiers_ & ~bit;
    }
    // The repeats the held key made before this key went down or up came first.
    const uint64_t at_us = EventMicros(e.key.timestamp);
    const bool repeated = Repeat(at_us);
    if (!down) {
        typematic_.Release(static_cast<uint32_t>(scancode));
        return repeated;
    }
    // A new key stops the repeat of the one held before, as on the PC, even
    // when it gives nothing itself (Shift, or a key the PC did not have).
    typematic_.ReleaseAll();
    const SDL_Keycode sym = e.key.keysym.sym;
    const bool enter = sym == SDLK_RETURN || sym == SDLK_KP_ENTER;
    // Ctrl+Alt+Q: the way out that a kiosk leaves the teacher.
    if (sym == SDLK_q && (e.key.keysym.mod & KMOD_CTRL) != 0 && (e.key.keysym.mod & KMOD_ALT) != 0) {
        quit_asked_ = true;
        return true;
    }
    if (sym == SDLK_F11 || (enter && (e.key.keysym.mod & KMOD_ALT) != 0)) {
        ToggleFullscreen();
        return repeated;
    }
    const auto key = BiosKeyFor(e.key.keysym);
    if (!key) return repeated;
    platform::PushKey(*key);
    typematic_.Press(static_cast<uint32_t>(scancode), *key, at_us);
    return true;
}

bool SdlHost::Repeat(uint64_t now_us)
{
    const int due = typematic_.TakeDue(now_us);
    // A full BIOS buffer drops the rest, as the PC's did.
    for (int i = 0; i < due; ++i) platform::PushKey(typematic_.Key());
    return due > 0;
}

uint64_t SdlHost::EventMicros(uint32_t timestamp_ms)
{
    const uint64_t now = Microseconds();
    const uint64_t age_us = static_cast<uint64_t>(SDL_GetTicks() - timestamp_ms) * 1000;
    return now > age_us ? now - age_us : 0;
}

void SdlHost::ShowPointerAt(int x, int y)
{
    const bool over_picture =
        x >= dest_x_ && x < dest_x_ + dest_w_ && y >= dest_y_ && y < dest_y_ + dest_h_;
    SDL_ShowCursor(over_picture ? SDL_DISABLE : SDL_ENABLE);
}

void SdlHost::ToggleFullscreen()
{
    fullscreen_ = !fullscreen_;
    SDL_SetWindowFullscreen(window_, fullscreen_ ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    if (!fullscreen_) {
        // A window that started full screen has the desktop's size to come back to.
        SDL_SetWindowSize(window_, windowed_w_, windowed_h_);
        SDL_SetWindowPosition(window_, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
    }
    redraw_ = true;
}

void SdlHost::EndIfAsked()
{
    if (Signalled == 0 && !quit_asked_) return;
    Silence();
    throw platform::ProgramExit{0};
}

void SdlHost::SpeakerChanged(uint64_t micros, uint16_t hz)
{
    speaker_changed_ = true;
    pause_.Speaker(hz);
    if (!audio_) return;
    // The card runs on the steady clock, through the window's hidden stretches too.
    audio_->stream->Push(pause_.HostUs(micros), hz);
    sounding_ = hz != 0;
    last_change_us_ = micros;
    // Taken after the push, so a sleeping audio thread cannot miss it.
    {
        const std::lock_guard<std::mutex> lock(audio_->mutex);
    }
    audio_->wake.notify_one();
}

void SdlHost::Silence()
{
    if (sounding_) SpeakerChanged(Microseconds(), 0);
}

void SdlHost::RoundEnded(const platform::RoundReport& report)
{
    if (journal_ != nullptr) journal_->Round(report);
}

void SdlHost::ScoreRecordShown(const platform::ScoreReport& report)
{
    if (journal_ != nullptr) journal_->Score(report);
}

void SdlHost::VideoModeChanged(const platform::Machine&)
{
    if (window_ == nullptr) {
        std::string error;
        if (!OpenDisplay(error)) throw NoDisplay(error);
        if (!mute_ && volume_ > 0) OpenAudio();
    }
    if (!shown_) {
        SDL_ShowWindow(window_);
        nudge_pointer_ = true;
    }
    shown_ = true;
    redraw_ = true;
}

void SdlHost::OnFrame(FrameSink sink)
{
    frame_sinks_.push_back(std::move(sink));
}

void SdlHost::Refresh(const platform::Machine& m, uint64_t now_us)
{
    if (!shown_) return;
    schedule_.Pass(m, now_us, [this](uint64_t micros, const ScreenImage& picture) {
        Show(picture);
        for (const FrameSink& sink : frame_sinks_) sink(micros, picture);
    });
    // A window uncovered or resized gets the picture it showed back.
    if (redraw_ && schedule_.Presented()) Show(schedule_.Picture());
}

void SdlHost::Present(const platform::Machine& m)
{
    const bool phase = PresentSchedule::BlinkVisible(Microseconds());
    ScreenImage picture;
    RenderScreen(m, phosphor_, phase, phase, picture, colours_);
    Show(picture);
}

void SdlHost::Show(const ScreenImage& picture)
{
    image_ = picture;
    SDL_Surface* surface = SDL_GetWindowSurface(window_);
    if (surface == nullptr) {
        // Nothing to draw into (a minimised window): the next window event asks again.
        redraw_ = false;
        return;
    }
    const std::array<int, 4> key = {surface->w, surface->h, image_.width, image_.height};
    const bool fresh = surface != laid_out_for_ || key != layout_key_;
    if (fresh) {
        Layout(surface);
        laid_out_for_ = surface;
        layout_key_ = key;
    }
    const size_t picture_rows = static_cast<size_t>(image_.height);
    const size_t row_pixels = static_cast<size_t>(image_.width);
    row_changed_.assign(picture_rows, fresh);
    if (!fresh) {
        for (size_t r = 0; r < picture_rows; ++r)
            row_changed_[r] =
                !std::equal(&image_.pixels[r * row_pixels], &image_.pixels[(r + 1) * row_pixels],
                            &drawn_image_.pixels[r * row_pixels]);
    }

    // When the window surface is not 32-bit RGB, the picture is drawn into a
    // 32-bit shadow and converted from there.
    SDL_Surface* target = shadow_ != nullptr ? shadow_ : surface;
    SDL_LockSurface(target);
    const std::pair<int, int> drawn = Draw(static_cast<uint32_t*>(target->pixels),
                                           target->pitch / static_cast<int>(sizeof(uint32_t)));
    SDL_UnlockSurface(target);
    const int top = drawn.first;
    const int bottom = drawn.second;
    // The rows drawn, as a band across the picture.
    const auto band = [&] { return SDL_Rect{dest_x_, dest_y_ + top, dest_w_, bottom - top}; };
    if (shadow_ != nullptr && top < bottom) {
        SDL_Rect from = band();
        SDL_Rect to = band();
        SDL_BlitSurface(shadow_, &from, surface, &to);
    }
    // A new layout, or a window uncovered or changed, needs all that the surface holds.
    if (fresh || redraw_) {
        SDL_UpdateWindowSurface(window_);
    } else if (top < bottom) {
        const SDL_Rect rect = band();
        SDL_UpdateWindowSurfaceRects(window_, &rect, 1);
    }
    std::swap(image_, drawn_image_);
    redraw_ = false;
    if (nudge_pointer_) {
        // An X server shows a window's own pointer only once the pointer
        // moves: a nudge of one pixel, and back, hides it over the picture
        // from the first frame.
        nudge_pointer_ = false;
        int x = 0, y = 0;
        SDL_GetGlobalMouseState(&x, &y);
        SDL_WarpMouseGlobal(x > 0 ? x - 1 : x + 1, y);
        SDL_WarpMouseGlobal(x, y);
    }
}

// Sharp scaling of one axis: the picture's n pixels are first enlarged to the
// largest whole multiple that fits in the window's d pixels, with hard edges,
// and that is then stretched smoothly to d. Only window pixels that straddle
// two enlarged picture pixels blend them.
void SdlHost::MakeTaps(int n, int d, std::vector<Tap>& taps)
{
    const int k = std::max(1, d / n);
    const int enlarged = n * k;
    taps.resize(static_cast<size_t>(d));
    for (int i = 0; i < d; ++i) {
        const double u = std::max(0.0, (i + 0.5) * enlarged / d - 0.5);
        const int a = std::min(static_cast<int>(u), enlarged - 1);
        const int b = std::min(a + 1, enlarged - 1);
        Tap& t = taps[static_cast<size_t>(i)];
        t.first = static_cast<uint16_t>(a / k);
        t.second = static_cast<uint16_t>(b / k);
        t.weight = t.first == t.second ? 0 : static_cast<uint16_t>(std::lround((u - a) * 256));
    }
}

namespace {

// a and b mixed, b weighing w/256; each 8-bit channel on its own.
uint32_t Blend(uint32_t a, uint32_t b, uint32_t w)
{
    const uint32_t rb = ((a & 0xFF00FF) * (256 - w) + (b & 0xFF00FF) * w) >> 8;
    const uint32_t g = ((a & 0x00FF00) * (256 - w) + (b & 0x00FF00) * w) >> 8;
    return (rb & 0xFF00FF) | (g & 0x00FF00);
}

// Two rows mixed, b weighing w/256, byte by byte: every channel, and the
// opaque alpha both rows have, blends on its own. Written over bytes so that
// the compiler can blend sixteen of them at a time.
void BlendRow(const uint32_t* a, const uint32_t* b, uint32_t w, uint32_t* out, size_t pixels)
{
    const auto* pa = reinterpret_cast<const uint8_t*>(a);
    const auto* pb = reinterpret_cast<const uint8_t*>(b);
    auto* po = reinterpret_cast<uint8_t*>(out);
    const auto wa = static_cast<uint16_t>(256 - w);
    const auto wb = static_cast<uint16_t>(w);
    for (size_t i = 0; i < pixels * 4; ++i)
        po[i] = static_cast<uint8_t>((pa[i] * wa + pb[i] * wb) >> 8);
}

// Opaque in a surface with alpha; ignored in one without.
constexpr uint32_t Opaque = 0xFF000000;

}  // namespace

void SdlHost::Layout(SDL_Surface* surface)
{
    const SDL_Rect dest = FourThreeIn(surface->w, surface->h);
    dest_x_ = dest.x;
    dest_y_ = dest.y;
    dest_w_ = dest.w;
    dest_h_ = dest.h;
    MakeTaps(image_.width, dest_w_, columns_);
    blended_columns_.clear();
    for (size_t x = 0; x < columns_.size(); ++x)
        if (columns_[x].weight != 0) blended_columns_.push_back(x);
    MakeTaps(image_.height, dest_h_, rows_);
    for (std::vector<uint32_t>& row : wide_rows_) row.resize(static_cast<size_t>(dest_w_));
    SDL_FreeSurface(shadow_);
    shadow_ = nullptr;
    const uint32_t format = surface->format->format;
    if (format != SDL_PIXELFORMAT_RGB888 && format != SDL_PIXELFORMAT_ARGB8888) {
        shadow_ =
            SDL_CreateRGBSurfaceWithFormat(0, surface->w, surface->h, 32, SDL_PIXELFORMAT_RGB888);
        SDL_FillRect(shadow_, nullptr, 0);
    }
    SDL_FillRect(surface, nullptr, 0);
}

std::pair<int, int> SdlHost::Draw(uint32_t* target, int pitch_pixels)
{
    const size_t width = static_cast<size_t>(dest_w_);
    const size_t row_pixels = static_cast<size_t>(image_.width);
    // Window rows go down the picture, so the two picture rows they blend are
    // kept stretched in a pair of buffers that stay in the cache.
    std::array<int, 2> held = {-1, -1};
    const auto stretched = [&](int r) -> const uint32_t* {
        for (size_t i = 0; i < 2; ++i)
            if (held[i] == r) return wide_rows_[i].data();
        const size_t slot = held[0] < held[1] ? 0 : 1;
        held[slot] = r;
        const uint32_t* src = &image_.pixels[static_cast<size_t>(r) * row_pixels];
        uint32_t* wide = wide_rows_[slot].data();
        for (size_t x = 0; x < width; ++x) wide[x] = src[columns_[x].first] | Opaque;
        for (const size_t x : blended_columns_) {
            const Tap& t = columns_[x];
            wide[x] = Blend(src[t.first], src[t.second], t.weight) | Opaque;
        }
        return wide;
    };
    int top = dest_h_;
    int bottom = 0;
    for (int y = 0; y < dest_h_; ++y) {
        const Tap& t = rows_[static_cast<size_t>(y)];
        if (!row_changed_[t.first] && !row_changed_[t.second]) continue;
        top = std::min(top, y);
        bottom = y + 1;
        uint32_t* out = target + static_cast<ptrdiff_t>(dest_y_ + y) * pitch_pixels + dest_x_;
        const uint32_t* a = stretched(t.first);
        if (t.weight == 0)
            std::copy(a, a + width, out);
        else
            BlendRow(a, stretched(t.second), t.weight, out, width);
    }
    return {top, bottom};
}

}  // namespace host
