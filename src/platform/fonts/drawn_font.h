// SPDX-License-Identifier: GPL-3.0-or-later
// Fonts drawn one row of dots per line ('#' a dot, '.' none), turned into bits when compiled.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace platform::fonts {

// One glyph as drawn: its code and its rows of eight dots, top row first.
template <std::size_t Rows>
struct Drawing {
    uint8_t code;
    const char* rows[Rows];
};

constexpr bool IsRow(const char* row)
{
    for (int i = 0; i < 8; ++i)
        if (row[i] != '#' && row[i] != '.') return false;
    return row[8] == '\0';
}

// True when the drawings are the 256 codes in order, each row eight '#' or '.'.
template <std::size_t Rows, std::size_t Count>
constexpr bool DrawsEveryCodeInOrder(const Drawing<Rows> (&drawings)[Count])
{
    if (Count != 256) return false;
    for (std::size_t code = 0; code < 256; ++code) {
        if (drawings[code].code != code) return false;
        for (const char* row : drawings[code].rows)
            if (!IsRow(row)) return false;
    }
    return true;
}

// A row's dots as bits, bit 7 the leftmost.
constexpr uint8_t RowBits(const char* row)
{
    uint8_t bits = 0;
    for (int i = 0; i < 8; ++i)
        if (row[i] == '#') bits = static_cast<uint8_t>(bits | (0x80 >> i));
    return bits;
}

template <std::size_t Rows, std::size_t Count>
constexpr std::array<std::array<uint8_t, Rows>, 256> BuildFont(
    const Drawing<Rows> (&drawings)[Count])
{
    std::array<std::array<uint8_t, Rows>, 256> font{};
    for (const Drawing<Rows>& d : drawings)
        for (std::size_t r = 0; r < Rows; ++r) font[d.code][r] = RowBits(d.rows[r]);
    return font;
}

}  // namespace platform::fonts
