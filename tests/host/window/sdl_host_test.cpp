// SPDX-License-Identifier: GPL-3.0-or-later
// The SDL host under SDL's offscreen video and disk audio drivers: keys, picture, sound, ending.
#include "host/window/sdl_host.h"

#include <SDL.h>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <chrono>
#include <thread>
#include <vector>

#include "host/headless/headless_host.h"
#include "host/journal/journal.h"
#include "host/screen_image.h"
#include "platform/bios.h"
#include "platform/console.h"
#include "platform/keyboard.h"
#include "platform/machine.h"
#include "platform/round_report.h"

namespace {

struct Rgb {
    uint8_t r = 0, g = 0, b = 0;
    bool operator==(const Rgb&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Rgb& c)
{
    return os << '#' << std::hex << (c.r << 16 | c.g << 8 | c.b) << std::dec;
}

Rgb FromRgbi(uint8_t index)
{
    const uint32_t c = host::RgbiColour(index);
    return {static_cast<uint8_t>(c >> 16), static_cast<uint8_t>(c >> 8), static_cast<uint8_t>(c)};
}

class SdlHostTest : public ::testing::Test {
   protected:
    void SetUp() override { OpenHost(); }
    void TearDown() override { CloseHost(); }

    void OpenHost(int volume = 100, bool cone = false)
    {
        // As the test build sets them; also when the binary is started by hand.
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        setenv("SDL_AUDIODRIVER", "disk", 0);
        setenv("SDL_DISKAUDIOFILE", audio_path_.c_str(), 1);
        host::Options options;
        options.scale = 2;  // a 640x480 window
        options.volume = volume;
        options.cone = cone;
        host_ = host::CreateSdlHost(options);
        platform::ResetMachine(platform::Display::Vga, host_.get());
        // The window and the sound card open at the first video mode change.
        EXPECT_EQ(host_->Window(), nullptr);
        host_->VideoModeChanged(Pc());
        ASSERT_NE(host_->Window(), nullptr);
    }

    void CloseHost()
    {
        platform::ResetMachine(platform::Display::Vga, nullptr);
        host_.reset();
        std::remove(audio_path_.c_str());
    }

    platform::Machine& Pc() { return platform::Pc(); }

    void PushKey(SDL_Keycode sym, SDL_Scancode scancode, uint16_t mod, bool down = true,
                 uint8_t repeat = 0)
    {
        SDL_Event e{};
        e.key.repeat = repeat;
        e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
        e.key.keysym.sym = sym;
        e.key.keysym.scancode = scancode;
        e.key.keysym.mod = mod;
        SDL_PushEvent(&e);
    }

    // The keys waiting in the BIOS buffer, taken out.
    std::vector<platform::BiosKey> TakeKeys()
    {
        std::vector<platform::BiosKey> keys;
        platform::Keyboard& k = Pc().keyboard;
        while (!platform::KeyBufferEmpty(Pc())) {
            keys.push_back(k.buffer[k.head]);
            k.head = static_cast<uint8_t>((k.head + 1) % platform::KeyBufferSlots);
        }
        return keys;
    }

    // One pixel of what the window shows.
    Rgb WindowPixel(int x, int y)
    {
        SDL_Surface* s = SDL_GetWindowSurface(host_->Window());
        EXPECT_EQ(s->format->BytesPerPixel, 4);
        uint32_t p = 0;
        std::memcpy(&p, static_cast<const uint8_t*>(s->pixels) + y * s->pitch + x * 4, 4);
        Rgb c;
        SDL_GetRGB(p, s->format, &c.r, &c.g, &c.b);
        return c;
    }

    // The disk driver's output as samples; complete once the host is gone.
    std::vector<float> AudioOutput()
    {
        std::ifstream in(audio_path_, std::ios::binary);
        std::vector<char> bytes((std::istreambuf_iterator<char>(in)),
                                std::istreambuf_iterator<char>());
        std::vector<float> samples(bytes.size() / sizeof(float));
        std::copy(bytes.begin(), bytes.begin() + samples.size() * sizeof(float),
                  reinterpret_cast<char*>(samples.data()));
        return samples;
    }

    // One file a test process: the test runner starts several at once.
    std::string audio_path_ =
        testing::TempDir() + "gtn_sdl_host_audio_" + std::to_string(getpid()) + ".raw";
    std::unique_ptr<host::SdlHost> host_;
};

TEST_F(SdlHostTest, KeyPressesReachTheBiosBufferAsPcCodes)
{
    struct Case {
        const char* name;
        SDL_Keycode sym;
        SDL_Scancode scancode;
        uint16_t mod;
        uint8_t ch, scan;
    };
    const Case cases[] = {
        {"a", SDLK_a, SDL_SCANCODE_A, KMOD_NONE, 'a', 30},
        {"A", SDLK_a, SDL_SCANCODE_A, KMOD_LSHIFT, 'A', 30},
        {"Caps Lock a", SDLK_a, SDL_SCANCODE_A, KMOD_CAPS, 'A', 30},
        {"1", SDLK_1, SDL_SCANCODE_1, KMOD_NONE, '1', 2},
        {"Space", SDLK_SPACE, SDL_SCANCODE_SPACE, KMOD_NONE, 32, 57},
        {"Enter", SDLK_RETURN, SDL_SCANCODE_RETURN, KMOD_NONE, 13, 28},
        {"Esc", SDLK_ESCAPE, SDL_SCANCODE_ESCAPE, KMOD_NONE, 27, 1},
        {"Left", SDLK_LEFT, SDL_SCANCODE_LEFT, KMOD_NONE, 0, 75},
        {"PgDn", SDLK_PAGEDOWN, SDL_SCANCODE_PAGEDOWN, KMOD_NONE, 0, 81},
        {"F1", SDLK_F1, SDL_SCANCODE_F1, KMOD_NONE, 0, 59},
        {"F10", SDLK_F10, SDL_SCANCODE_F10, KMOD_NONE, 0, 68},
        {"Alt+N", SDLK_n, SDL_SCANCODE_N, KMOD_LALT, 0, 49},
        {"Alt+M", SDLK_m, SDL_SCANCODE_M, KMOD_RALT, 0, 50},
        {"Alt+1", SDLK_1, SDL_SCANCODE_1, KMOD_LALT, 0, 120},
        {"Ctrl+C", SDLK_c, SDL_SCANCODE_C, KMOD_LCTRL, 3, 46},
        {"comma", SDLK_COMMA, SDL_SCANCODE_COMMA, KMOD_NONE, ',', 51},
        {"period", SDLK_PERIOD, SDL_SCANCODE_PERIOD, KMOD_NONE, '.', 52},
        {"Shift+comma", SDLK_COMMA, SDL_SCANCODE_COMMA, KMOD_RSHIFT, '<', 51},
        {"Shift+period", SDLK_PERIOD, SDL_SCANCODE_PERIOD, KMOD_LSHIFT, '>', 52},
        // The comma and full stop keep their places on other layouts (a German one has them
        // where a US one does); the letters follow the layout.
        {"French ; place", SDLK_SEMICOLON, SDL_SCANCODE_COMMA, KMOD_NONE, ',', 51},
        {"French : place", SDLK_COLON, SDL_SCANCODE_PERIOD, KMOD_NONE, '.', 52},
        {"French Shift+; place", SDLK_SEMICOLON, SDL_SCANCODE_COMMA, KMOD_LSHIFT, '<', 51},
        {"French Shift+: place", SDLK_COLON, SDL_SCANCODE_PERIOD, KMOD_RSHIFT, '>', 52},
        {"French comma", SDLK_COMMA, SDL_SCANCODE_M, KMOD_NONE, ',', 51},
        {"French a", SDLK_a, SDL_SCANCODE_Q, KMOD_NONE, 'a', 30},
        {"Dvorak comma", SDLK_COMMA, SDL_SCANCODE_W, KMOD_NONE, ',', 51},
        {"Dvorak full stop", SDLK_PERIOD, SDL_SCANCODE_E, KMOD_NONE, '.', 52},
        {"Dvorak w", SDLK_w, SDL_SCANCODE_COMMA, KMOD_NONE, 'w', 17},
        {"Russian comma place", 0x431, SDL_SCANCODE_COMMA, KMOD_NONE, ',', 51},
        {"Russian full stop place", 0x44E, SDL_SCANCODE_PERIOD, KMOD_NONE, '.', 52},
    };
    for (const Case& c : cases) {
        PushKey(c.sym, c.scancode, c.mod);
        PushKey(c.sym, c.scancode, c.mod, false);
        host_->Poll(Pc(), platform::Wait::KeyPressed);
        const auto keys = TakeKeys();
        ASSERT_EQ(keys.size(), 1u) << c.name;
        EXPECT_EQ(keys[0].ch, c.ch) << c.name;
        EXPECT_EQ(keys[0].scan, c.scan) << c.name;
    }
}

// A Shift key held with the comma or the full stop: the key types "<" or ">", and the flags
// byte, read while the key is held, shows which Shift key it is.
TEST_F(SdlHostTest, TheShiftHeldWithCommaOrFullStopShowsInTheFlagsAsItIsHeld)
{
    struct Case {
        SDL_Scancode shift;
        uint16_t mod;
        SDL_Keycode sym;
        SDL_Scancode scancode;
        uint8_t ch;
        uint8_t flags;
    };
    const Case cases[] = {
        {SDL_SCANCODE_LSHIFT, KMOD_LSHIFT, SDLK_COMMA, SDL_SCANCODE_COMMA, '<',
         platform::LeftShiftBit},
        {SDL_SCANCODE_RSHIFT, KMOD_RSHIFT, SDLK_COMMA, SDL_SCANCODE_COMMA, '<',
         platform::RightShiftBit},
        {SDL_SCANCODE_LSHIFT, KMOD_LSHIFT, SDLK_PERIOD, SDL_SCANCODE_PERIOD, '>',
         platform::LeftShiftBit},
        {SDL_SCANCODE_RSHIFT, KMOD_RSHIFT, SDLK_PERIOD, SDL_SCANCODE_PERIOD, '>',
         platform::RightShiftBit},
    };
    for (const Case& c : cases) {
        PushKey(SDL_GetKeyFromScancode(c.shift), c.shift, c.mod);
        EXPECT_EQ(platform::BiosKeyboardFlags(), c.flags);
        PushKey(c.sym, c.scancode, c.mod);
        EXPECT_EQ(platform::BiosKeyboardFlags(), c.flags) << "still held as the key goes down";
        PushKey(c.sym, c.scancode, c.mod, false);
        EXPECT_EQ(platform::BiosKeyboardFlags(), c.flags);
        const auto keys = TakeKeys();
        ASSERT_EQ(keys.size(), 1u);
        EXPECT_EQ(keys[0].ch, c.ch);
        PushKey(SDL_GetKeyFromScancode(c.shift), c.shift, KMOD_NONE, false);
        EXPECT_EQ(platform::BiosKeyboardFlags(), 0) << "released";
    }
}

// The keypad by where its keys are: Num Lock (or Shift without it) gives the digits, otherwise
// the arrows and the keys above them, each with the keypad's own scan code.
TEST_F(SdlHostTest, KeypadGivesDigitsWithNumLockAndArrowsWithout)
{
    struct Case {
        SDL_Scancode scancode;
        uint16_t mod;
        std::optional<platform::BiosKey> key;
    };
    const Case cases[] = {
        {SDL_SCANCODE_KP_1, KMOD_NUM, platform::BiosKey{'1', 79}},
        {SDL_SCANCODE_KP_5, KMOD_NUM, platform::BiosKey{'5', 76}},
        {SDL_SCANCODE_KP_9, KMOD_NUM, platform::BiosKey{'9', 73}},
        {SDL_SCANCODE_KP_0, KMOD_NUM, platform::BiosKey{'0', 82}},
        {SDL_SCANCODE_KP_PERIOD, KMOD_NUM, platform::BiosKey{'.', 83}},
        {SDL_SCANCODE_KP_8, KMOD_NUM | KMOD_LSHIFT, platform::BiosKey{0, 72}},
        {SDL_SCANCODE_KP_7, KMOD_NONE, platform::BiosKey{0, 71}},
        {SDL_SCANCODE_KP_8, KMOD_NONE, platform::BiosKey{0, 72}},
        {SDL_SCANCODE_KP_3, KMOD_NONE, platform::BiosKey{0, 81}},
        {SDL_SCANCODE_KP_5, KMOD_NONE, std::nullopt},
        {SDL_SCANCODE_KP_2, KMOD_RSHIFT, platform::BiosKey{'2', 80}},
        {SDL_SCANCODE_KP_MINUS, KMOD_NONE, platform::BiosKey{'-', 74}},
        {SDL_SCANCODE_KP_PLUS, KMOD_NUM, platform::BiosKey{'+', 78}},
        {SDL_SCANCODE_KP_ENTER, KMOD_NUM, platform::BiosKey{13, 28}},
    };
    for (const Case& c : cases) {
        const std::string name =
            std::string(SDL_GetScancodeName(c.scancode)) + " mod " + std::to_string(c.mod);
        PushKey(SDL_GetKeyFromScancode(c.scancode), c.scancode, c.mod);
        PushKey(SDL_GetKeyFromScancode(c.scancode), c.scancode, c.mod, false);
        host_->Poll(Pc(), platform::Wait::KeyPressed);
        const auto keys = TakeKeys();
        ASSERT_EQ(keys.size(), c.key ? 1u : 0u) << name;
        if (!c.key) continue;
        EXPECT_EQ(keys[0].ch, c.key->ch) << name;
        EXPECT_EQ(keys[0].scan, c.key->scan) << name;
    }
}

// The desktop's repeat is not the PC's: its repeated presses give nothing, and a key let go
// before half a second has gone gives just itself.
TEST_F(SdlHostTest, TheDesktopsKeyRepeatNeverReachesTheProgram)
{
    PushKey(SDLK_SPACE, SDL_SCANCODE_SPACE, KMOD_NONE);
    for (int i = 0; i < 5; ++i) PushKey(SDLK_SPACE, SDL_SCANCODE_SPACE, KMOD_NONE, true, 1);
    PushKey(SDLK_SPACE, SDL_SCANCODE_SPACE, KMOD_NONE, false);
    host_->Poll(Pc(), platform::Wait::KeyPressed);
    EXPECT_EQ(TakeKeys().size(), 1u);
}

// A key held down repeats on the host's own time, the first repeat no sooner than half a second
// after the press (the rate itself is counted in virtual time in the key map's tests).
TEST_F(SdlHostTest, AHeldKeyRepeatsOnItsOwnAfterHalfASecond)
{
    platform::TextMode(platform::CO80);
    const uint64_t pressed_us = host_->Microseconds();
    PushKey(SDLK_SPACE, SDL_SCANCODE_SPACE, KMOD_NONE);
    std::vector<platform::BiosKey> keys;
    uint64_t repeat_us = 0;
    while (keys.size() < 2 && host_->Microseconds() < pressed_us + 5000000) {
        host_->Poll(Pc(), platform::Wait::KeyPressed);
        for (const platform::BiosKey& k : TakeKeys()) keys.push_back(k);
        if (keys.size() >= 2 && repeat_us == 0) repeat_us = host_->Microseconds();
    }
    ASSERT_GE(keys.size(), 2u);
    EXPECT_EQ(keys[1].ch, ' ');
    EXPECT_EQ(keys[1].scan, 57);
    EXPECT_GE(repeat_us - pressed_us, host::TypematicDelayUs);
    // Let go, and the repeat stops.
    PushKey(SDLK_SPACE, SDL_SCANCODE_SPACE, KMOD_NONE, false);
    host_->Poll(Pc(), platform::Wait::KeyPressed);
    TakeKeys();
    host_->Sleep(300000);
    host_->Poll(Pc(), platform::Wait::KeyPressed);
    EXPECT_TRUE(TakeKeys().empty());
}

TEST_F(SdlHostTest, FullScreenKeysNeverReachTheProgram)
{
    platform::TextMode(platform::CO80);
    const auto fullscreen = [this] {
        return (SDL_GetWindowFlags(host_->Window()) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
    };
    PushKey(SDLK_F11, SDL_SCANCODE_F11, KMOD_NONE);
    host_->Poll(Pc(), platform::Wait::KeyPressed);
    EXPECT_TRUE(fullscreen());
    PushKey(SDLK_RETURN, SDL_SCANCODE_RETURN, KMOD_LALT);
    PushKey(SDLK_F12, SDL_SCANCODE_F12, KMOD_NONE);  // no such key on the PC
    host_->Poll(Pc(), platform::Wait::KeyPressed);
    EXPECT_FALSE(fullscreen());
    EXPECT_TRUE(TakeKeys().empty());
}

// F1 to F10 are the program's: each reaches it as 0 and its code, with a modifier as the PC's
// shifted code, and none of them is taken by the window for itself.
TEST_F(SdlHostTest, FunctionKeysReachTheProgramAsThePcsCodes)
{
    platform::TextMode(platform::CO80);
    struct Case {
        uint16_t mod;
        uint8_t first_scan;  // F1's code; F2 to F10 follow it
    };
    const Case cases[] = {{KMOD_NONE, 59}, {KMOD_LSHIFT, 84}, {KMOD_RCTRL, 94}, {KMOD_LALT, 104}};
    for (const Case& c : cases)
        for (int i = 0; i < 10; ++i) {
            const auto scancode = static_cast<SDL_Scancode>(SDL_SCANCODE_F1 + i);
            PushKey(SDL_GetKeyFromScancode(scancode), scancode, c.mod);
            PushKey(SDL_GetKeyFromScancode(scancode), scancode, c.mod, false);
            host_->Poll(Pc(), platform::Wait::KeyPressed);
            const auto keys = TakeKeys();
            ASSERT_EQ(keys.size(), 1u) << "F" << i + 1 << " mod " << c.mod;
            EXPECT_EQ(keys[0].ch, 0) << "F" << i + 1 << " mod " << c.mod;
            EXPECT_EQ(keys[0].scan, c.first_scan + i) << "F" << i + 1 << " mod " << c.mod;
        }
    EXPECT_EQ(SDL_GetWindowFlags(host_->Window()) & SDL_WINDOW_FULLSCREEN_DESKTOP, 0u);
}

TEST_F(SdlHostTest, HeldShiftCtrlAndAltShowInTheFlagsByte)
{
    struct Step {
        SDL_Scancode scancode;
        bool down;
        uint8_t flags;
    };
    const Step steps[] = {
        {SDL_SCANCODE_LSHIFT, true, platform::LeftShiftBit},
        {SDL_SCANCODE_RSHIFT, true, platform::LeftShiftBit | platform::RightShiftBit},
        {SDL_SCANCODE_LSHIFT, false, platform::RightShiftBit},
        {SDL_SCANCODE_LCTRL, true, platform::RightShiftBit | platform::CtrlBit},
        {SDL_SCANCODE_RCTRL, true, platform::RightShiftBit | platform::CtrlBit},
        {SDL_SCANCODE_LCTRL, false, platform::RightShiftBit | platform::CtrlBit},
        {SDL_SCANCODE_RALT, true, platform::RightShiftBit | platform::CtrlBit | platform::AltBit},
        {SDL_SCANCODE_RSHIFT, false, platform::CtrlBit | platform::AltBit},
    };
    for (const Step& s : steps) {
        PushKey(SDL_GetKeyFromScancode(s.scancode), s.scancode, KMOD_NONE, s.down);
        EXPECT_EQ(platform::BiosKeyboardFlags(), s.flags);
    }
    EXPECT_TRUE(TakeKeys().empty());
}

TEST_F(SdlHostTest, TextScreenIsShownInItsColoursAt4By3)
{
    platform::TextMode(platform::CO80);
    // The left half full blocks in light red, the right half blanks on blue.
    std::array<uint8_t, 4000>& cells = Pc().video.text_memory;
    for (int row = 0; row < 25; ++row)
        for (int col = 0; col < 80; ++col) {
            const size_t at = static_cast<size_t>(row * 80 + col) * 2;
            cells[at] = col < 40 ? 219 : ' ';
            cells[at + 1] = col < 40 ? 0x0C : 0x1E;
        }
    Pc().video.cursor_row = 24;
    Pc().video.cursor_col = 79;
    platform::ScreenChanged();
    // A wide window shows the picture at 4:3 in its middle, black either side.
    SDL_SetWindowSize(host_->Window(), 800, 480);
    host_->Poll(Pc(), platform::Wait::ReadKey);
    host_->Present(Pc());
    EXPECT_EQ(WindowPixel(40, 240), Rgb{});
    EXPECT_EQ(WindowPixel(760, 240), Rgb{});
    EXPECT_EQ(WindowPixel(90, 10), FromRgbi(0x0C));
    EXPECT_EQ(WindowPixel(390, 470), FromRgbi(0x0C));
    EXPECT_EQ(WindowPixel(410, 10), FromRgbi(0x01));
    EXPECT_EQ(WindowPixel(700, 240), FromRgbi(0x01));
    // A change to one row of cells is drawn; the rest stays as it was.
    cells[12 * 160 + 1] = 0x0E;
    platform::ScreenChanged();
    host_->Present(Pc());
    EXPECT_EQ(WindowPixel(84, 12 * 480 / 25 + 9), FromRgbi(0x0E));  // cell 0 of row 12
    EXPECT_EQ(WindowPixel(84, 10), FromRgbi(0x0C));
    EXPECT_EQ(WindowPixel(92, 12 * 480 / 25 + 9), FromRgbi(0x0C));
    EXPECT_EQ(WindowPixel(40, 240), Rgb{});
}

// The pointer is hidden from the start, and while it rests over the picture; over the black
// either side of it, it shows, so that it can be found.
TEST_F(SdlHostTest, ThePointerIsHiddenOverThePicture)
{
    platform::TextMode(platform::CO80);
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_DISABLE);
    SDL_SetWindowSize(host_->Window(), 800, 480);  // the picture spans x 80..719
    host_->Present(Pc());
    const auto move_to = [this](int x, int y) {
        SDL_Event e{};
        e.type = SDL_MOUSEMOTION;
        e.motion.windowID = SDL_GetWindowID(host_->Window());
        e.motion.x = x;
        e.motion.y = y;
        SDL_PushEvent(&e);
        host_->Poll(Pc(), platform::Wait::KeyPressed);
        return SDL_ShowCursor(SDL_QUERY);
    };
    EXPECT_EQ(move_to(40, 240), SDL_ENABLE);
    EXPECT_EQ(move_to(80, 240), SDL_DISABLE);
    EXPECT_EQ(move_to(719, 10), SDL_DISABLE);
    EXPECT_EQ(move_to(720, 10), SDL_ENABLE);
    EXPECT_TRUE(TakeKeys().empty());
}

TEST_F(SdlHostTest, CgaPictureFillsTheHeightWithTallerPixels)
{
    platform::SetVideoHardware(platform::VideoKind::CgaGraphics, 0);
    // Rows 0..99 in colour 1, rows 100..199 in colour 2 (light green, light red).
    std::fill_n(Pc().video.pixels.begin(), 320 * 100, 1);
    std::fill_n(Pc().video.pixels.begin() + 320 * 100, 320 * 100, 2);
    platform::ScreenChanged();
    host_->Present(Pc());
    // 200 rows over 480: the boundary lies at 240.
    EXPECT_EQ(WindowPixel(320, 0), FromRgbi(10));
    EXPECT_EQ(WindowPixel(320, 234), FromRgbi(10));
    EXPECT_EQ(WindowPixel(320, 246), FromRgbi(12));
    EXPECT_EQ(WindowPixel(320, 479), FromRgbi(12));
}

TEST_F(SdlHostTest, WaitingForATickSleepsInsteadOfSpinning)
{
    platform::TextMode(platform::CO80);
    const uint32_t start = platform::BiosTicks();
    int polls = 0;
    uint32_t now = start;
    while ((now = platform::BiosTicks()) == start) ++polls;
    // Without the idle wait this loop would go round many thousand times a tick.
    EXPECT_LT(polls, 10);
    EXPECT_EQ(now, (start + 1) % platform::TicksPerDay);
}

TEST_F(SdlHostTest, ALoopOfSeveralLooksSleepsOnceARound)
{
    // FIZZLETOP's play loop looks at the ticks, a key and both Shift keys on every pass. Each
    // pass must see every tick: sleeping at each look would make a pass last several ticks.
    platform::TextMode(platform::CO80);
    uint32_t last = platform::BiosTicks();
    int ticks_seen = 0;
    int passes = 0;
    while (ticks_seen < 20) {
        ++passes;
        const uint32_t now = platform::BiosTicks();
        platform::KeyPressed();
        platform::BiosKeyboardFlags();
        platform::BiosKeyboardFlags();
        ticks_seen += static_cast<int>(now - last);
        last = now;
    }
    // A sleep at every look made it about ten passes for the twenty ticks; one sleep a round
    // gives two or three passes a tick, and no spin.
    EXPECT_GE(passes, 25) << "a pass lasted more than a tick";
    EXPECT_LT(passes, 20 * 10) << "the loop spun";
}

TEST_F(SdlHostTest, ToneComesOutAtItsPitchAndAShortToneAtItsLength)
{
    ASSERT_GT(host_->AudioRateHz(), 0) << "no disk audio device";
    const int rate = host_->AudioRateHz();
    platform::Sound(440);
    host_->Sleep(300000);
    platform::NoSound();
    host_->Sleep(100000);
    // A crackle's 1 ms, stamped ahead as the program's clock would stamp it,
    // far enough that a busy machine's late audio thread does not overtake it.
    const uint64_t crackle_us = host_->Microseconds() + 150000;
    host_->SpeakerChanged(crackle_us, 2000);
    host_->SpeakerChanged(crackle_us + 1000, 0);
    host_->Sleep(300000);
    platform::ResetMachine(platform::Display::Vga, nullptr);
    host_.reset();

    const std::vector<float> out = AudioOutput();
    // The wave is +-0.5 at full volume: its halves are where it is beyond a quarter.
    std::vector<size_t> loud;
    for (size_t i = 0; i < out.size(); ++i)
        if (std::abs(out[i]) > 0.25f) loud.push_back(i);
    ASSERT_FALSE(loud.empty());
    // The two tones are the runs of loud samples with a gap of over 50 ms between them.
    const auto gap = std::adjacent_find(loud.begin(), loud.end(), [rate](size_t a, size_t b) {
        return b - a > static_cast<size_t>(rate / 20);
    });
    ASSERT_NE(gap, loud.end());

    // Pitch: the median period between upward swings of the first tone.
    std::vector<double> rising;
    bool low = false;
    for (size_t i = loud.front(); i <= *gap; ++i) {
        if (out[i] < -0.25f) low = true;
        if (low && out[i - 1] < 0 && out[i] >= 0) {
            rising.push_back(static_cast<double>(i - 1) + out[i - 1] / (out[i - 1] - out[i]));
            low = false;
        }
    }
    ASSERT_GT(rising.size(), 100u);
    std::vector<double> periods;
    for (size_t i = 1; i < rising.size(); ++i) periods.push_back(rising[i] - rising[i - 1]);
    std::nth_element(periods.begin(), periods.begin() + periods.size() / 2, periods.end());
    const double hz = rate / periods[periods.size() / 2];
    EXPECT_NEAR(hz, 440, 4.4);

    // The 1 ms tone: loud from its start to its end, 1 ms apart.
    const double length_ms = static_cast<double>(loud.back() - *(gap + 1)) * 1000 / rate;
    EXPECT_NEAR(length_ms, 1.0, 0.1);
}

// The root mean square of the middle of the loudest stretch: the level a person hears.
double ToneLevel(const std::vector<float>& s)
{
    const auto loud = [](float v) { return std::fabs(v) > 0.05f; };
    const auto first = std::find_if(s.begin(), s.end(), loud);
    const auto last = std::find_if(s.rbegin(), s.rend(), loud).base();
    if (last - first < 4800) return 0;
    const auto from = first + (last - first) / 4;
    const auto to = last - (last - first) / 4;
    double sum = 0;
    for (auto it = from; it != to; ++it) sum += static_cast<double>(*it) * *it;
    return std::sqrt(sum / static_cast<double>(to - from));
}

TEST_F(SdlHostTest, WavIsAsLoudAsTheWindowAtTheSameVolumeAndCone)
{
    for (const bool cone : {false, true}) {
        CloseHost();
        OpenHost(40, cone);
        ASSERT_GT(host_->AudioRateHz(), 0) << "no disk audio device";
        platform::Sound(523);
        host_->Sleep(300000);
        platform::NoSound();
        host_->Sleep(100000);
        platform::ResetMachine(platform::Display::Vga, nullptr);
        host_.reset();
        const double window = ToneLevel(AudioOutput());

        const std::string wav = testing::TempDir() + "gtn_wav_level_" + std::to_string(getpid());
        {
            host::HeadlessHost headless({"", "", wav, 0, {}, "", "", {}, 0.4f, cone});
            platform::ResetMachine(platform::Display::Vga, &headless);
            platform::Sound(523);
            headless.Sleep(300000);
            platform::NoSound();
            headless.Sleep(100000);
            platform::ResetMachine(platform::Display::Vga, nullptr);
            headless.Finish(0);
        }
        std::ifstream in(wav, std::ios::binary);
        std::vector<char> bytes((std::istreambuf_iterator<char>(in)),
                                std::istreambuf_iterator<char>());
        std::remove(wav.c_str());
        std::vector<float> samples;
        for (size_t i = 44; i + 1 < bytes.size(); i += 2)
            samples.push_back(
                static_cast<int16_t>(static_cast<uint8_t>(bytes[i]) | (bytes[i + 1] << 8)) /
                32767.0f);
        ASSERT_GT(window, 0.1) << "cone " << cone;
        EXPECT_NEAR(ToneLevel(samples) / window, 1.0, 0.02) << "cone " << cone;
    }
}

// The disk driver's output ends with a tone that fades out: the peaks of its
// last milliseconds fall away evenly from the tone's level, where a cut would
// end at full height.
void ExpectFadedOut(const std::vector<float>& out, int rate)
{
    const auto loud = [](float v) { return std::fabs(v) > 0.05f; };
    const auto last = std::find_if(out.rbegin(), out.rend(), loud).base();
    ASSERT_GT(last - out.begin(), rate / 10);
    const auto peak_of_ms = [&](int ms_before_end) {
        const auto end = last - static_cast<ptrdiff_t>(ms_before_end) * rate / 1000;
        float peak = 0;
        for (auto it = end - rate / 1000; it != end; ++it) peak = std::max(peak, std::fabs(*it));
        return peak;
    };
    EXPECT_GT(peak_of_ms(8), 0.45f);
    EXPECT_LT(peak_of_ms(0), 0.3f);
    EXPECT_LT(peak_of_ms(0), peak_of_ms(2));
    EXPECT_LT(peak_of_ms(2), peak_of_ms(5));
}

TEST_F(SdlHostTest, ToneSoundingAtTheEndFadesOutInAFewMilliseconds)
{
    ASSERT_GT(host_->AudioRateHz(), 0) << "no disk audio device";
    const int rate = host_->AudioRateHz();
    platform::Sound(440);
    host_->Sleep(300000);
    platform::ResetMachine(platform::Display::Vga, nullptr);
    host_.reset();  // the program ends with the tone still sounding
    ExpectFadedOut(AudioOutput(), rate);
}

TEST_F(SdlHostTest, AMinimisedWindowStopsThePcAndDropsTheKeysTypedAtIt)
{
    platform::TextMode(platform::CO80);
    const auto window_event = [this](SDL_WindowEventID what) {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.event = what;
        e.window.windowID = SDL_GetWindowID(host_->Window());
        SDL_PushEvent(&e);
    };
    window_event(SDL_WINDOWEVENT_MINIMIZED);
    PushKey(SDLK_a, SDL_SCANCODE_A, KMOD_NONE);
    PushKey(SDLK_a, SDL_SCANCODE_A, KMOD_NONE, false);
    // The parent comes back a third of a second later.
    std::thread parent([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        window_event(SDL_WINDOWEVENT_RESTORED);
    });
    const uint64_t before_us = host_->Microseconds();
    const auto start = std::chrono::steady_clock::now();
    host_->Poll(Pc(), platform::Wait::KeyPressed);
    const auto away = std::chrono::steady_clock::now() - start;
    const uint64_t after_us = host_->Microseconds();
    parent.join();
    EXPECT_GE(away, std::chrono::milliseconds(300)) << "the poll waited for the window";
    EXPECT_LT(after_us - before_us, 100000u) << "the PC's clock stood meanwhile";
    EXPECT_TRUE(TakeKeys().empty()) << "a key typed at the minimised window never came";
    PushKey(SDLK_b, SDL_SCANCODE_B, KMOD_NONE);
    host_->Poll(Pc(), platform::Wait::KeyPressed);
    const auto keys = TakeKeys();
    ASSERT_EQ(keys.size(), 1u) << "shown again, keys come as before";
    EXPECT_EQ(keys[0].ch, 'b');
}

TEST_F(SdlHostTest, ClosingTheWindowOrASignalEndsTheRunWithCodeZeroAndAToneFadingOut)
{
    const auto close_window = [] {
        SDL_Event quit{};
        quit.type = SDL_QUIT;
        SDL_PushEvent(&quit);
    };
    const auto terminate = [] { std::raise(SIGTERM); };
    const auto interrupt = [] { std::raise(SIGINT); };
    const auto hang_up = [] { std::raise(SIGHUP); };  // the terminal was closed
    for (const auto& end : {+close_window, +terminate, +interrupt, +hang_up}) {
        CloseHost();
        OpenHost();
        ASSERT_GT(host_->AudioRateHz(), 0) << "no disk audio device";
        const int rate = host_->AudioRateHz();
        platform::TextMode(platform::CO80);
        platform::Sound(440);
        host_->Sleep(300000);
        end();
        int code = -1;
        try {
            host_->Poll(Pc(), platform::Wait::ReadKey);
        } catch (const platform::ProgramExit& e) {
            code = e.code;
        }
        EXPECT_EQ(code, 0);
        platform::ResetMachine(platform::Display::Vga, nullptr);
        host_.reset();
        ExpectFadedOut(AudioOutput(), rate);
    }
}

TEST_F(SdlHostTest, CtrlAltQEndsTheRunWhileCtrlQAndAltQAreTheProgramsKeys)
{
    platform::TextMode(platform::CO80);
    PushKey(SDLK_q, SDL_SCANCODE_Q, KMOD_LCTRL);
    PushKey(SDLK_q, SDL_SCANCODE_Q, KMOD_LALT);
    host_->Poll(Pc(), platform::Wait::ReadKey);
    EXPECT_EQ(TakeKeys().size(), 2u);
    PushKey(SDLK_q, SDL_SCANCODE_Q, KMOD_LCTRL | KMOD_RALT);
    bool ended_by_host = false;
    try {
        host_->Poll(Pc(), platform::Wait::ReadKey);
    } catch (const platform::ProgramExit& e) {
        ended_by_host = e.code == 0 && !e.halted;
    }
    EXPECT_TRUE(ended_by_host);
    EXPECT_TRUE(TakeKeys().empty());
}

// A round's end reaches the window's journal when the program next looks for a key, with the
// time the window's clock gives.
TEST_F(SdlHostTest, ARoundsEndGoesToTheWindowsJournalAtTheNextKeyWait)
{
    const std::string path = testing::TempDir() + "gtn_sdl_journal_" + std::to_string(getpid());
    std::remove(path.c_str());
    std::ostringstream err;
    {
        host::Journal journal(path, {"Ann", "vga", "0", "", "2026-03-02 09:00:00"}, err,
                              [] { return std::string("2026-03-02 09:05:00"); });
        host_->KeepJournal(&journal);
        platform::GameBegins({"RUMBLEDUM", 2, 3, 0, 0, 255, "Numbers", "0 to 999", "", ""});
        platform::RoundBegins();
        platform::RoundEnds(platform::RoundResult::Won, 7);
        EXPECT_EQ(journal.Waiting(), 0u);
        platform::KeyPressed();
        host_->KeepJournal(nullptr);
    }
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(db, "SELECT ended, game, range_name, result, mistakes FROM rounds", -1, &s,
                       nullptr);
    std::vector<std::string> rows;
    while (sqlite3_step(s) == SQLITE_ROW) {
        std::string row;
        for (int c = 0; c < 5; ++c) {
            if (c) row += '|';
            row += reinterpret_cast<const char*>(sqlite3_column_text(s, c));
        }
        rows.push_back(row);
    }
    sqlite3_finalize(s);
    sqlite3_close(db);
    std::remove(path.c_str());
    EXPECT_EQ(rows, std::vector<std::string>{"2026-03-02 09:05:00|RUMBLEDUM|0 to 999|won|7"});
    EXPECT_EQ(err.str(), "");
}

}  // namespace

namespace {

// Sets an environment variable for one scope, and puts back what was there.
class ScopedEnv {
   public:
    ScopedEnv(const char* name, const char* value) : name_(name)
    {
        if (const char* old = std::getenv(name)) old_ = old;
        if (value != nullptr)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~ScopedEnv()
    {
        if (old_)
            setenv(name_, old_->c_str(), 1);
        else
            unsetenv(name_);
    }

   private:
    const char* name_;
    std::optional<std::string> old_;
};

TEST(SdlHostDisplay, NoWindowSystemIsNoDisplayEvenThoughSdlCouldDrawOffscreen)
{
    const ScopedEnv driver("SDL_VIDEODRIVER", nullptr);
    const ScopedEnv x11("DISPLAY", ":4242");  // a server that is not there
    const ScopedEnv wayland("WAYLAND_DISPLAY", nullptr);
    host::Options options;
    options.mute = true;
    const auto host = host::CreateSdlHost(options);
    platform::ResetMachine(platform::Display::Vga, host.get());
    std::string error;
    try {
        platform::TextMode(platform::CO80);
    } catch (const host::NoDisplay& e) {
        error = e.what();
    }
    platform::ResetMachine(platform::Display::Vga, nullptr);
    EXPECT_NE(error.find("no display"), std::string::npos) << error;
}

}  // namespace

namespace {

// An X server of the test's own, on a display number it chooses itself.
class OwnXServer {
   public:
    OwnXServer()
    {
        int fds[2] = {-1, -1};
        if (pipe(fds) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            close(fds[0]);
            const std::string fd = std::to_string(fds[1]);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-nolisten", "tcp", "-screen", "0",
                   "800x600x24", static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        // Xvfb writes its display number once it listens.
        std::string number;
        char c = 0;
        while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
        close(fds[0]);
        if (!number.empty()) display_ = ":" + number;
    }
    ~OwnXServer() { Kill(); }
    const std::string& Display() const { return display_; }
    void Kill()
    {
        if (pid_ <= 0) return;
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }
    pid_t Pid() const { return pid_; }

   private:
    pid_t pid_ = -1;
    std::string display_;
};

TEST(SdlHostDisplay, ALostXConnectionFadesTheToneOutAndEndsWithOneLineAndCodeOne)
{
    if (std::system("command -v Xvfb >/dev/null 2>&1") != 0) GTEST_SKIP() << "no Xvfb";
    OwnXServer server;
    ASSERT_FALSE(server.Display().empty()) << "Xvfb did not start";
    const std::string audio_path =
        testing::TempDir() + "gtn_lost_display_" + std::to_string(getpid()) + ".raw";
    const pid_t server_pid = server.Pid();
    ::testing::FLAGS_gtest_death_test_style = "fast";
    EXPECT_EXIT(
        {
            setenv("DISPLAY", server.Display().c_str(), 1);
            setenv("SDL_VIDEODRIVER", "x11", 1);
            setenv("SDL_AUDIODRIVER", "disk", 1);
            setenv("SDL_DISKAUDIOFILE", audio_path.c_str(), 1);
            unsetenv("WAYLAND_DISPLAY");
            host::Options options;
            options.scale = 1;
            options.volume = 100;
            auto host = host::CreateSdlHost(options);
            platform::ResetMachine(platform::Display::Vga, host.get());
            platform::TextMode(platform::CO80);
            platform::Sound(440);
            host->Sleep(300000);
            kill(server_pid, SIGKILL);  // the display goes away mid-tone
            for (;;) host->Poll(platform::Pc(), platform::Wait::KeyPressed);
        },
        ::testing::ExitedWithCode(1),
        "\ngtn: the connection to the display " + server.Display() + " was lost\n$");
    server.Kill();
    std::ifstream in(audio_path, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<float> samples(bytes.size() / sizeof(float));
    std::copy(bytes.begin(), bytes.begin() + samples.size() * sizeof(float),
              reinterpret_cast<char*>(samples.data()));
    std::remove(audio_path.c_str());
    ExpectFadedOut(samples, 48000);
}

}  // namespace

// Read by the leak checker of sanitizer builds: SDL starts D-Bus while it looks
// for a display, and D-Bus keeps its buffers for the life of the process.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libdbus-1.so\n";
}
