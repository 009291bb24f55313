// SPDX-License-Identifier: GPL-3.0-or-later
// The emulated PC's state: video memory, keyboard buffer, speaker, clock and process.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/bgi_state.h"

namespace platform {

class Host;

// The display card the PC has, chosen with --display.
enum class Display : uint8_t { Vga, Ega, Ega64, Mcga, Cga, Hercules, Mda };

// What the screen shows: a text mode, the CGA 320x200 four-colour mode or the
// Hercules 720x348 monochrome page.
enum class VideoKind : uint8_t { Text, CgaGraphics, HercGraphics };

// Why the program asked the host to look at the outside world.
enum class Wait : uint8_t { KeyPressed, ReadKey, Ticks, ShiftFlags };

constexpr uint32_t PitClockHz = 1193182;
constexpr uint32_t TicksPerDay = 0x1800B0;  // the BIOS count wraps to 0 here
constexpr int KeyBufferSlots = 16;          // one slot stays free: 15 keys fit

constexpr int CgaWidth = 320;
constexpr int CgaHeight = 200;
constexpr int HercWidth = 720;
constexpr int HercHeight = 348;

// Shift-flag bits of the BIOS keyboard flags byte (0040:0017).
constexpr uint8_t RightShiftBit = 0x01;
constexpr uint8_t LeftShiftBit = 0x02;
constexpr uint8_t CtrlBit = 0x04;
constexpr uint8_t AltBit = 0x08;

// One BIOS key: the character byte (0 for an extended key) and the scan code.
struct BiosKey {
    uint8_t ch = 0;
    uint8_t scan = 0;
};

// The pixels come last: the compiler then sees that a store into them leaves the fields
// before them alone, and PutPixel keeps those in registers across a run of calls.
struct Video {
    // Bumped on every change a viewer could see, so a host presents only when needed.
    uint64_t serial = 0;
    VideoKind kind = VideoKind::Text;
    uint8_t text_mode = 3;      // 1 (40x25 colour), 3 (80x25 colour), 7 (80x25 mono)
    bool changed_once = false;  // before the first mode change, text goes to stdout
    // Text screen memory as the card holds it: character, attribute, ...
    std::array<uint8_t, 4000> text_memory{};
    uint8_t cursor_col = 0;  // 0-based screen cell of the hardware cursor
    uint8_t cursor_row = 0;
    // Graphics page: one colour index per pixel, row by row.
    int width = CgaWidth;
    int height = CgaHeight;
    uint8_t cga_palette = 0;     // 0: green, red, yellow; 1: cyan, magenta, white
    uint8_t cga_background = 0;  // RGBI colour 0..15 shown for colour index 0
    std::array<uint8_t, HercWidth * HercHeight> pixels{};
};

struct Console {
    uint8_t text_attr = 0x07;
    uint8_t norm_attr = 0x07;  // the attribute found at start, for NormVideo
    uint8_t win_left = 0, win_top = 0, win_right = 79, win_bottom = 24;  // 0-based, inclusive
    bool direct_video = true;
    bool check_break = true;
    bool check_snow = false;
    int pending_scan = -1;  // the scan code ReadKey gives after the 0 of an extended key
};

struct Keyboard {
    std::array<BiosKey, KeyBufferSlots> buffer{};
    uint8_t head = 0;  // next key to read
    uint8_t tail = 0;  // next free slot
    uint8_t shift_flags = 0;
    // DiscardKeys is emptying the buffer: its looks are no wait for a key.
    bool discarding = false;
};

struct Speaker {
    uint16_t hz = 0;       // the frequency asked for; 0 while silent
    uint16_t divisor = 0;  // PIT channel 2 divisor; the tone is PitClockHz / divisor
};

struct Clock {
    uint64_t start_time_of_day_us = 9ull * 3600 * 1000000;  // local time when the PC started
    uint64_t random_state = 0;
};

struct Process {
    std::vector<std::string> params;  // the system's own parameters, without machine options
    int live_blocks = 0;
};

// The graphics state stands before the video memory, for the same reason as in Video.
struct Machine {
    Display display = Display::Vga;
    Host* host = nullptr;
    BgiState bgi;
    Video video;
    Console console;
    Keyboard keyboard;
    Speaker speaker;
    Clock clock;
    Process process;
};

// The one PC the system runs on, a plain global so that reaching it costs no guard.
extern Machine ThePc;
inline Machine& Pc()
{
    return ThePc;
}

// Puts the PC in its power-on state for a display and attaches a host:
// text mode 3 (7 on a monochrome card), a blank screen, an empty key buffer.
void ResetMachine(Display display, Host* host);

// Thrown by Halt, and by a host that must end the run; caught in main or a test.
struct ProgramExit {
    int code = 0;
    bool halted = false;  // thrown by Halt: the program ended itself
};

// Switches the video hardware to a mode and tells the host. Used by TextMode,
// InitGraph and CloseGraph. A text window that does not fit the new screen
// becomes the whole screen.
void SetVideoHardware(VideoKind kind, uint8_t text_mode);

// The console's cells on the screen now: 40 or 80 columns of 25 rows in text
// modes, one 8x8 cell per glyph on a graphics page.
int TextColumns(const Video& v);
int TextRows(const Video& v);

// Marks the screen as changed for the host.
inline void ScreenChanged()
{
    ++Pc().video.serial;
}

// Asks the host to look at the outside world (keys, time, window events).
void PollHost(Wait why);

// Microseconds since the PC started, from the host's clock.
uint64_t NowMicros();

}  // namespace platform
