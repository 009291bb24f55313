// SPDX-License-Identifier: GPL-3.0-or-later
// Text windows, the cursor and writing, in text modes and on the graphics page.
#include "platform/console.h"

#include <cstdio>

#include "platform/bios.h"
#include "platform/fonts/font8x8.h"
#include "platform/machine.h"

namespace platform {
namespace {

// Takes 0-based screen coordinates, not window ones, and silently ignores a cell off the screen.
// It works in every video kind, so clearing and scrolling can blank cells through it in graphics
// modes too.
void PutCell(int col, int row, uint8_t ch, uint8_t attr)
{
    Video& v = Pc().video;
    if (col < 0 || row < 0 || col >= TextColumns(v) || row >= TextRows(v)) return;
    if (v.kind == VideoKind::Text) {
        // A cell is two bytes, the character and then its attribute: column 2 of row 1 on an
        // 80-column screen starts at byte (80 + 2) * 2 = 164.
        const size_t at = static_cast<size_t>(row * TextColumns(v) + col) * 2;
        v.text_memory[at] = ch;
        v.text_memory[at + 1] = attr;
    } else {
        // The BIOS draws the glyph in the attribute's colour over colour 0.
        const uint8_t colour =
            static_cast<uint8_t>(attr & (v.kind == VideoKind::CgaGraphics ? 3 : 1));
        const Glyph& glyph = Glyph8x8(ch);
        for (int y = 0; y < 8; ++y) {
            // Each cell covers 8x8 pixels of one byte each, so column 2 of row 1 starts at pixel
            // (16, 8).
            uint8_t* dst = &v.pixels[static_cast<size_t>((row * 8 + y) * v.width + col * 8)];
            for (int x = 0; x < 8; ++x)
                dst[x] = (glyph[static_cast<size_t>(y)] & (0x80 >> x)) != 0 ? colour : 0;
        }
    }
    ScreenChanged();
}

// Moves the window's lines up by one and blanks the bottom line.
void ScrollWindowUp()
{
    Machine& m = Pc();
    Video& v = m.video;
    const Console& c = m.console;
    const int cols = TextColumns(v);
    if (v.kind == VideoKind::Text) {
        // Rows are copied from the top down, so each row is read before it is overwritten; the
        // other direction would repeat the bottom line all over the window. Cells outside the
        // window keep their contents.
        for (int row = c.win_top; row < c.win_bottom; ++row)
            for (int col = c.win_left; col <= c.win_right; ++col) {
                const size_t to = static_cast<size_t>(row * cols + col) * 2;
                const size_t from = to + static_cast<size_t>(cols) * 2;
                v.text_memory[to] = v.text_memory[from];
                v.text_memory[to + 1] = v.text_memory[from + 1];
            }
    } else {
        for (int y = c.win_top * 8; y < c.win_bottom * 8; ++y)
            for (int x = c.win_left * 8; x < (c.win_right + 1) * 8; ++x)
                v.pixels[static_cast<size_t>(y * v.width + x)] =
                    v.pixels[static_cast<size_t>((y + 8) * v.width + x)];
    }
    for (int col = c.win_left; col <= c.win_right; ++col)
        PutCell(col, c.win_bottom, ' ', c.text_attr);
}

// Keeps the column, as a bare line feed does. On the window's bottom line the text moves up and
// the cursor stays where it is.
void LineFeed()
{
    Machine& m = Pc();
    if (m.video.cursor_row < m.console.win_bottom) {
        ++m.video.cursor_row;
    } else {
        ScrollWindowUp();
    }
}

void PutChar(uint8_t ch)
{
    Machine& m = Pc();
    Video& v = m.video;
    Console& c = m.console;
    if (!v.changed_once) {
        // Before the program sets a video mode, its text appears at the command prompt.
        if (ch == '\n')
            std::fputc('\n', stdout);
        else if (ch != '\r')
            std::fputc(ch, stdout);
        // The cursor and the text memory stay untouched on this path. Carriage returns are dropped
        // above, so WriteLn's pair of characters ends up as a single newline.
        return;
    }
    switch (ch) {
        // Character 7 is swallowed: it prints no glyph and does not move the cursor.
        case 7:
            return;
        case 8:
            // Only the cursor moves; the character it lands on stays. At the window's left edge
            // nothing happens, so it never climbs to the line above.
            if (v.cursor_col > c.win_left) --v.cursor_col;
            break;
        case 10:
            LineFeed();
            break;
        case 13:
            v.cursor_col = c.win_left;
            break;
        default:
            PutCell(v.cursor_col, v.cursor_row, ch, c.text_attr);
            // The wrap comes as soon as the last column is filled, not with the next character, so
            // writing into the window's bottom right cell scrolls the window at once.
            if (v.cursor_col < c.win_right) {
                ++v.cursor_col;
            } else {
                v.cursor_col = c.win_left;
                LineFeed();
            }
    }
    ScreenChanged();
}

}  // namespace

void TextMode(uint8_t mode)
{
    // A mode number outside the accepted ones falls back to 80-column colour instead of failing.
    if (mode != BW40 && mode != CO40 && mode != 2 && mode != CO80 && mode != Mono) mode = CO80;
    SetVideoHardware(VideoKind::Text, mode);
    // The window is set after the switch, because the column count has to be that of the new mode.
    // Its edges are kept 0-based and inclusive.
    Console& c = Pc().console;
    c.win_left = 0;
    c.win_top = 0;
    c.win_right = static_cast<uint8_t>(TextColumns(Pc().video) - 1);
    c.win_bottom = 24;
}

void Window(uint8_t left, uint8_t top, uint8_t right, uint8_t bottom)
{
    const Video& v = Pc().video;
    if (left < 1 || top < 1 || left > right || top > bottom) return;
    if (right > TextColumns(v) || bottom > TextRows(v)) return;
    Console& c = Pc().console;
    // The 1-based arguments become 0-based inclusive edges: Window(1, 1, 80, 25) stores 0..79 and
    // 0..24. A rejected call above leaves the old window in force.
    c.win_left = static_cast<uint8_t>(left - 1);
    c.win_top = static_cast<uint8_t>(top - 1);
    c.win_right = static_cast<uint8_t>(right - 1);
    c.win_bottom = static_cast<uint8_t>(bottom - 1);
    // The old cursor position may lie outside the new window, and PutChar and LineFeed compare the
    // cursor with the window's edges.
    GotoXY(1, 1);
}

void GotoXY(uint8_t x, uint8_t y)
{
    Machine& m = Pc();
    const Console& c = m.console;
    if (x < 1 || y < 1) return;
    // Worked out as int, so a large x cannot wrap round a byte and pass the check below. With a
    // left edge of 10, x = 3 gives column 12.
    const int col = c.win_left + x - 1;
    const int row = c.win_top + y - 1;
    if (col > c.win_right || row > c.win_bottom) return;
    m.video.cursor_col = static_cast<uint8_t>(col);
    m.video.cursor_row = static_cast<uint8_t>(row);
    ScreenChanged();
}

uint8_t WhereX()
{
    const Machine& m = Pc();
    return static_cast<uint8_t>(m.video.cursor_col - m.console.win_left + 1);
}

uint8_t WhereY()
{
    const Machine& m = Pc();
    return static_cast<uint8_t>(m.video.cursor_row - m.console.win_top + 1);
}

void ClrScr()
{
    const Console& c = Pc().console;
    for (int row = c.win_top; row <= c.win_bottom; ++row)
        for (int col = c.win_left; col <= c.win_right; ++col) PutCell(col, row, ' ', c.text_attr);
    GotoXY(1, 1);
}

uint8_t TextAttr()
{
    return Pc().console.text_attr;
}

void SetTextAttr(uint8_t attr)
{
    Pc().console.text_attr = attr;
}

void TextColor(uint8_t colour)
{
    Console& c = Pc().console;
    const uint8_t blink = colour > 15 ? 0x80 : 0;
    // Keeps the background bits and replaces the foreground and blink: with attribute 0x17, colour
    // 20 gives 0x10 | 0x04 | 0x80 = 0x94.
    c.text_attr = static_cast<uint8_t>((c.text_attr & 0x70) | (colour & 0x0F) | blink);
}

void NormVideo()
{
    Pc().console.text_attr = Pc().console.norm_attr;
}

void Write(std::string_view text)
{
    for (char ch : text) PutChar(static_cast<uint8_t>(ch));
}

void WriteChar(uint8_t ch)
{
    PutChar(ch);
}

void WriteLn(std::string_view text)
{
    Write(text);
    // The line feed alone would keep the column, so the carriage return is what brings the next
    // line to the window's left edge.
    PutChar('\r');
    PutChar('\n');
}

void SetCheckBreak(bool on)
{
    Pc().console.check_break = on;
}
void SetCheckSnow(bool on)
{
    Pc().console.check_snow = on;
}
void SetDirectVideo(bool on)
{
    Pc().console.direct_video = on;
}

uint8_t BiosVideoMode()
{
    const Video& v = Pc().video;
    switch (v.kind) {
        case VideoKind::CgaGraphics:
            return 4;
        case VideoKind::HercGraphics:
            return 7;  // the BIOS knows nothing of the Hercules page
        case VideoKind::Text:
            break;
    }
    return v.text_mode;
}

void PokeScreen(uint16_t segment, uint16_t offset, uint8_t value)
{
    Video& v = Pc().video;
    if (v.kind != VideoKind::Text) return;
    const uint16_t screen_segment = v.text_mode == Mono ? 0xB000 : 0xB800;
    if (segment != screen_segment) return;  // no memory answers there
    // The limit is 25 rows of two-byte cells: 4000 bytes with 80 columns, 2000 with 40. Even
    // offsets hold characters, odd ones attributes.
    if (offset >= static_cast<uint16_t>(TextColumns(v) * 25 * 2)) return;
    v.text_memory[offset] = value;
    ScreenChanged();
}

}  // namespace platform
