// SPDX-License-Identifier: GPL-3.0-or-later
// The test machine: a headless PC with virtual time, and the child who types at it.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "host/headless/headless_host.h"
#include "platform/machine.h"

namespace testing_support {

// A tone as a child hears it: its pitch and how long it lasted.
struct Note {
    uint16_t hz = 0;  // 0: a rest
    uint64_t micros = 0;
    uint32_t ticks = 0;  // micros in BIOS ticks, rounded
    bool operator==(const Note& o) const { return hz == o.hz && ticks == o.ticks; }
};

// A picture the screen presented, and the virtual time of the refresh that showed it.
struct Frame {
    uint64_t micros = 0;
    host::ScreenImage picture;
    // The RGB colour (0xRRGGBB) of a picture pixel.
    uint32_t At(int x, int y) const;
};

// Nine o'clock in the morning, as microseconds of the day: where a test's clock starts.
constexpr uint64_t NineOClockUs = 9ull * 3600 * 1000000;

// A headless PC for one test, in its power-on state; it is detached again when the test ends.
class TestMachine {
   public:
    explicit TestMachine(platform::Display display = platform::Display::Vga,
                         std::vector<std::string> params = {},
                         uint64_t start_time_of_day_us = NineOClockUs,
                         host::HeadlessConfig config = {});
    ~TestMachine();
    TestMachine(const TestMachine&) = delete;
    TestMachine& operator=(const TestMachine&) = delete;

    host::HeadlessHost& Host() { return host_; }
    platform::Machine& Pc() { return platform::Pc(); }

    // Runs part of the program; returns its exit code (0 when it just returns).
    int Run(const std::function<void()>& program);

    // The tones since the start, each with its length until the next change.
    std::vector<Note> Notes() const;
    const std::vector<host::SpeakerEvent>& SpeakerLog() const { return host_.SpeakerLog(); }
    int LiveHeapBlocks() const;

    // Text screen cells, 1-based like the console: the characters of a row, one attribute.
    std::string TextRow(int row) const;
    uint8_t AttrAt(int col, int row) const;
    uint8_t CharAt(int col, int row) const;
    // The colour index of a pixel of the graphics page (absolute screen coordinates).
    uint8_t PixelAt(int x, int y) const;

    // Keeps every picture the screen presents from now on, as a viewer saw it.
    void RecordFrames();
    const std::vector<Frame>& Frames() const { return frames_; }
    // The RGB a colour index of the graphics page shows as, on the palette now.
    uint32_t ColourOf(uint8_t index) const;

   private:
    host::HeadlessHost host_;
    std::vector<Frame> frames_;
};

// Named keys for the child to type.
namespace Key {
extern const platform::BiosKey Esc, Enter, Space, Backspace, Tab, Up, Down, Left, Right, Home, End,
    PgUp, PgDn, Ins, Del, F1, F2, F3, F4, F5, F6, F7, F8, F9, F10;
}  // namespace Key

// The child at the keyboard: each key is typed when the program next waits for one.
class Child {
   public:
    explicit Child(TestMachine& pc) : pc_(pc) {}
    Child& Then(platform::BiosKey key);
    Child& Then(char ch);
    // Key script tokens, as the headless runner takes them ("a space wait:3 alt+n").
    Child& Then(const std::string& tokens);
    Child& Then(const char* tokens) { return Then(std::string(tokens)); }
    // Keys decided when the child gets there, from what the program shows then.
    Child& Then(std::function<std::vector<platform::BiosKey>()> decide);
    Child& Then(std::function<platform::BiosKey()> decide);

   private:
    TestMachine& pc_;
};

}  // namespace testing_support
