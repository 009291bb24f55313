// SPDX-License-Identifier: GPL-3.0-or-later
// Test helpers for the text-mode menus: snapshots of the screen, and a framed screen compared
// row by row, text and attributes, with what it should show.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "host/headless/headless_host.h"
#include "platform/machine.h"

namespace screen_check {

// The three text colours of a menu line, and the key colour blinking.
enum class Ink : uint8_t { T, K, A, KBlink };

struct Piece {
    Ink ink = Ink::T;
    std::string text;
};

// A line of a menu: its row in the menu window and its pieces from column 1.
struct Row {
    int row = 0;
    std::vector<Piece> pieces;
};

struct Colours {
    uint8_t text = 0;
    uint8_t key = 0;
    uint8_t accent = 0;
};
constexpr Colours ColourText{0x0E, 0x0B, 0x0C};
constexpr Colours MonoText{0x07, 0x0F, 0x70};

// The text screen at one moment.
struct TextScreen {
    std::array<uint8_t, 4000> cells{};
    int columns = 0;
    int cursor_col = 0;  // 1-based screen cell
    int cursor_row = 0;
    bool text_mode = false;

    uint8_t Char(int col, int row) const { return cells[Index(col, row)]; }
    uint8_t Attr(int col, int row) const { return cells[Index(col, row) + 1]; }
    std::string Line(int row) const
    {
        std::string line;
        for (int col = 1; col <= columns; ++col) line += static_cast<char>(Char(col, row));
        return line;
    }

   private:
    size_t Index(int col, int row) const
    {
        return static_cast<size_t>(((row - 1) * columns + col - 1) * 2);
    }
};

inline TextScreen Snapshot()
{
    const platform::Video& v = platform::Pc().video;
    TextScreen s;
    s.cells = v.text_memory;
    s.columns = v.text_mode <= 1 ? 40 : 80;
    s.cursor_col = v.cursor_col + 1;
    s.cursor_row = v.cursor_row + 1;
    s.text_mode = v.kind == platform::VideoKind::Text;
    return s;
}

inline uint8_t AttrOf(Ink ink, Colours c)
{
    switch (ink) {
        case Ink::K:
            return c.key;
        case Ink::A:
            return c.accent;
        case Ink::KBlink:
            return static_cast<uint8_t>(c.key | 0x80);
        case Ink::T:
            break;
    }
    return c.text;
}

// The screen should show the double-line frame round columns 1..40 in the key colour, the
// rows at the menu window whose top-left cell is (left, top), blanks everywhere else, and the
// cursor one blank after the text of the window row `cursor_row` (0: the last row).
inline ::testing::AssertionResult FramedMenuIs(const TextScreen& s, int left, int top,
                                               const std::vector<Row>& rows, Colours c,
                                               int cursor_row = 0)
{
    if (!s.text_mode) return ::testing::AssertionFailure() << "not in text mode";
    std::vector<std::string> want(26, std::string(static_cast<size_t>(s.columns), ' '));
    std::vector<std::string> attrs(26, std::string(static_cast<size_t>(s.columns), '\0'));
    for (int row = 1; row <= 25; ++row) {
        std::string& line = want[static_cast<size_t>(row)];
        if (row == 1 || row == 25) line.replace(1, 38, 38, '\xCD');
        line[0] = row == 1 ? '\xC9' : row == 25 ? '\xC8' : '\xBA';
        line[39] = row == 1 ? '\xBB' : row == 25 ? '\xBC' : '\xBA';
        attrs[static_cast<size_t>(row)][0] = static_cast<char>(c.key);
        attrs[static_cast<size_t>(row)][39] = static_cast<char>(c.key);
    }
    int end_col = 0;
    int end_row = 0;
    for (const Row& r : rows) {
        const int row = top + r.row - 1;
        int col = left;
        for (const Piece& p : r.pieces)
            for (char ch : p.text) {
                want[static_cast<size_t>(row)][static_cast<size_t>(col - 1)] = ch;
                attrs[static_cast<size_t>(row)][static_cast<size_t>(col - 1)] =
                    static_cast<char>(AttrOf(p.ink, c));
                ++col;
            }
        if (cursor_row == 0 ? row >= end_row : r.row == cursor_row) {
            end_row = row;
            end_col = col;
        }
    }
    for (int row = 1; row <= 25; ++row) {
        if (s.Line(row) != want[static_cast<size_t>(row)])
            return ::testing::AssertionFailure()
                   << "row " << row << " is\n'" << s.Line(row) << "'\nnot\n'"
                   << want[static_cast<size_t>(row)] << "'";
        for (int col = 1; col <= s.columns; ++col) {
            const auto a =
                static_cast<uint8_t>(attrs[static_cast<size_t>(row)][static_cast<size_t>(col - 1)]);
            if (a != 0 && s.Attr(col, row) != a)
                return ::testing::AssertionFailure()
                       << "attribute at column " << col << " of row " << row << " is 0x" << std::hex
                       << int(s.Attr(col, row)) << ", not 0x" << int(a);
        }
    }
    // Two blanks and a backspace after the last text: one blank, then the cursor.
    if (s.cursor_col != end_col + 1 || s.cursor_row != end_row)
        return ::testing::AssertionFailure()
               << "the cursor waits at (" << s.cursor_col << ", " << s.cursor_row << "), not ("
               << end_col + 1 << ", " << end_row << ")";
    return ::testing::AssertionSuccess();
}

// Stands between the machine and the headless host and keeps the text screen as it was at
// the last read of the tick count: what a child sees during a tick wait, such as an echo.
class TickWatch : public platform::Host {
   public:
    explicit TickWatch(host::HeadlessHost& inner) : inner_(inner), previous_(platform::Pc().host)
    {
        platform::Pc().host = this;
    }
    ~TickWatch() override { platform::Pc().host = previous_; }
    TickWatch(const TickWatch&) = delete;
    TickWatch& operator=(const TickWatch&) = delete;

    // The screen at the last tick read while text mode was on.
    const TextScreen& DuringLastWait() const { return during_wait_; }

    uint64_t Microseconds() override { return inner_.Microseconds(); }
    void Sleep(uint32_t micros) override { inner_.Sleep(micros); }
    void Poll(platform::Machine& m, platform::Wait why) override
    {
        if (why == platform::Wait::Ticks && m.video.kind == platform::VideoKind::Text)
            during_wait_ = Snapshot();
        inner_.Poll(m, why);
    }
    void SpeakerChanged(uint64_t micros, uint16_t hz) override
    {
        inner_.SpeakerChanged(micros, hz);
    }
    void VideoModeChanged(const platform::Machine& m) override { inner_.VideoModeChanged(m); }

   private:
    host::HeadlessHost& inner_;
    platform::Host* previous_ = nullptr;
    TextScreen during_wait_;
};

}  // namespace screen_check
