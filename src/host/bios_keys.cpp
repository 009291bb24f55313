// SPDX-License-Identifier: GPL-3.0-or-later
// The US keyboard's scan codes and the BIOS pairs that keys with modifiers give.
#include "host/bios_keys.h"

#include <array>

namespace host {
namespace {

// Turns keys of a US keyboard and its numeric keypad into character and scan code pairs, and works
// out when a held key repeats. Fixed tables hold the unmodified values; KeyFor, CharKey and
// PadKeyFor adjust them for Shift, Ctrl and Alt, the latter two handing space, keypad Enter and
// the keypad's navigation keys to KeyFor. Typematic remembers a single held key: Press starts it,
// TakeDue and NextDueUs count from the time of that press, and Release ends it.
struct NamedKey {
    PcKey key;
    std::string_view name;
    uint8_t ch;  // 0 for an extended key
    uint8_t scan;
};

// KeyFor uses the enum value as the index here, so the rows must stay in the order of PcKey; a row
// out of place would give another key's codes. F1 to F10 also need consecutive scan codes from 59,
// since KeyFor subtracts 59 to number them.
constexpr std::array<NamedKey, 25> NamedKeys = {{
    {PcKey::Esc, "esc", 27, 1},      {PcKey::Enter, "enter", 13, 28},
    {PcKey::Space, "space", 32, 57}, {PcKey::Backspace, "bksp", 8, 14},
    {PcKey::Tab, "tab", 9, 15},      {PcKey::Up, "up", 0, 72},
    {PcKey::Down, "down", 0, 80},    {PcKey::Left, "left", 0, 75},
    {PcKey::Right, "right", 0, 77},  {PcKey::Home, "home", 0, 71},
    {PcKey::End, "end", 0, 79},      {PcKey::PgUp, "pgup", 0, 73},
    {PcKey::PgDn, "pgdn", 0, 81},    {PcKey::Ins, "ins", 0, 82},
    {PcKey::Del, "del", 0, 83},      {PcKey::F1, "f1", 0, 59},
    {PcKey::F2, "f2", 0, 60},        {PcKey::F3, "f3", 0, 61},
    {PcKey::F4, "f4", 0, 62},        {PcKey::F5, "f5", 0, 63},
    {PcKey::F6, "f6", 0, 64},        {PcKey::F7, "f7", 0, 65},
    {PcKey::F8, "f8", 0, 66},        {PcKey::F9, "f9", 0, 67},
    {PcKey::F10, "f10", 0, 68},
}};

// One key of the main block: its unshifted and shifted characters and scan code.
struct CapKey {
    char plain;
    char shifted;
    uint8_t scan;
};

// CharKey takes the first row that holds the character on either side, so a character must stand
// in one row only. Space is absent because CharKey handles it first.
constexpr std::array<CapKey, 47> CapKeys = {{
    {'1', '!', 2},  {'2', '@', 3},   {'3', '#', 4},  {'4', '$', 5},  {'5', '%', 6},
    {'6', '^', 7},  {'7', '&', 8},   {'8', '*', 9},  {'9', '(', 10}, {'0', ')', 11},
    {'-', '_', 12}, {'=', '+', 13},  {'q', 'Q', 16}, {'w', 'W', 17}, {'e', 'E', 18},
    {'r', 'R', 19}, {'t', 'T', 20},  {'y', 'Y', 21}, {'u', 'U', 22}, {'i', 'I', 23},
    {'o', 'O', 24}, {'p', 'P', 25},  {'[', '{', 26}, {']', '}', 27}, {'a', 'A', 30},
    {'s', 'S', 31}, {'d', 'D', 32},  {'f', 'F', 33}, {'g', 'G', 34}, {'h', 'H', 35},
    {'j', 'J', 36}, {'k', 'K', 37},  {'l', 'L', 38}, {';', ':', 39}, {'\'', '"', 40},
    {'`', '~', 41}, {'\\', '|', 43}, {'z', 'Z', 44}, {'x', 'X', 45}, {'c', 'C', 46},
    {'v', 'V', 47}, {'b', 'B', 48},  {'n', 'N', 49}, {'m', 'M', 50}, {',', '<', 51},
    {'.', '>', 52}, {'/', '?', 53},
}};

// The digit keys and the point of the keypad, in the order of PadKey: their
// scan codes and the keys they are without Num Lock (Pad5 is none: Esc stands in).
struct PadDigit {
    uint8_t scan;
    PcKey key;
};

constexpr std::array<PadDigit, 11> PadDigits = {{
    {82, PcKey::Ins},
    {79, PcKey::End},
    {80, PcKey::Down},
    {81, PcKey::PgDn},
    {75, PcKey::Left},
    {76, PcKey::Esc},
    {77, PcKey::Right},
    {71, PcKey::Home},
    {72, PcKey::Up},
    {73, PcKey::PgUp},
    {83, PcKey::Del},
}};

// The grey keys Plus, Minus, Star and Slash: their characters and scan codes.
constexpr std::array<platform::BiosKey, 4> PadSigns = {
    {{'+', 78}, {'-', 74}, {'*', 55}, {'/', 53}}};

}  // namespace

std::optional<platform::BiosKey> PadKeyFor(PadKey key, bool num_lock, Modifiers mods)
{
    // Enter is the last PadKey, so it has to leave here: as a sign it would index PadSigns at 15 -
    // 11 = 4, past its four entries.
    if (key == PadKey::Enter) return KeyFor(PcKey::Enter, mods);
    const auto index = static_cast<size_t>(key);
    if (key >= PadKey::Plus) {
        if (mods.ctrl || mods.alt) return std::nullopt;
        return PadSigns[index - static_cast<size_t>(PadKey::Plus)];
    }
    if (mods.alt) return std::nullopt;
    const PadDigit& d = PadDigits[index];
    // Shift reverses Num Lock, and Ctrl rules out digits however the two stand. With Num Lock on,
    // Pad7 gives '7' with scan 71; adding Shift makes it Home, 0/71.
    const bool digits = !mods.ctrl && num_lock != mods.shift;
    if (digits) {
        const char ch = key == PadKey::Point ? '.' : static_cast<char>('0' + index);
        return platform::BiosKey{static_cast<uint8_t>(ch), d.scan};
    }
    // Must come before KeyFor, or the Esc standing in for Pad5 would be returned as a real key.
    if (key == PadKey::Pad5) return std::nullopt;
    return KeyFor(d.key, mods);
}

void Typematic::Press(uint32_t host_key, platform::BiosKey key, uint64_t now_us)
{
    held_ = true;
    host_key_ = host_key;
    key_ = key;
    pressed_us_ = now_us;
    repeats_ = 0;
}

void Typematic::Release(uint32_t host_key)
{
    // Letting go of an older key leaves the newer one repeating, as only the last pressed key is
    // remembered.
    if (held_ && host_key == host_key_) held_ = false;
}

// n counts from 1; 0 would wrap the unsigned n - 1. The first three repeats come 500000, 591743
// and 683486 microseconds after the press.
uint64_t Typematic::RepeatUs(uint64_t n) const
{
    // Counted from the press, so that the rate does not drift with rounding.
    return pressed_us_ + TypematicDelayUs + (n - 1) * 10000000 / TypematicRatePerTenSeconds;
}

int Typematic::TakeDue(uint64_t now_us)
{
    int due = 0;
    // Repeats that fell due between calls are counted together: a first call 600000 microseconds
    // after the press returns 2.
    while (held_ && RepeatUs(repeats_ + 1) <= now_us) {
        ++repeats_;
        ++due;
    }
    return due;
}

std::optional<uint64_t> Typematic::NextDueUs() const
{
    if (!held_) return std::nullopt;
    return RepeatUs(repeats_ + 1);
}

platform::BiosKey KeyFor(PcKey key, Modifiers mods)
{
    const NamedKey& k = NamedKeys[static_cast<size_t>(key)];
    if (key == PcKey::Tab && mods.shift) return {0, 15};
    // F1..F10 with Alt give 104..113, with Ctrl 94..103, with Shift 84..93.
    if (key >= PcKey::F1 && key <= PcKey::F10) {
        const int plain = k.scan - 59;
        // With several modifiers held, Alt wins over Ctrl and Ctrl over Shift.
        if (mods.alt) return {0, static_cast<uint8_t>(104 + plain)};
        if (mods.ctrl) return {0, static_cast<uint8_t>(94 + plain)};
        if (mods.shift) return {0, static_cast<uint8_t>(84 + plain)};
    }
    return {k.ch, k.scan};
}

std::optional<platform::BiosKey> CharKey(char ch, Modifiers mods)
{
    if (ch == ' ') return KeyFor(PcKey::Space, mods);
    for (const CapKey& k : CapKeys) {
        const bool is_plain = ch == k.plain;
        if (!is_plain && ch != k.shifted) continue;
        const bool letter = k.plain >= 'a' && k.plain <= 'z';
        const bool digit = k.plain >= '0' && k.plain <= '9';
        if (mods.alt) {
            if (letter) return platform::BiosKey{0, k.scan};
            // Alt+1 .. Alt+0 give the extended codes 120 .. 129.
            if (digit) return platform::BiosKey{0, static_cast<uint8_t>(k.scan + 118)};
            return std::nullopt;
        }
        if (mods.ctrl) {
            if (!letter) return std::nullopt;
            return platform::BiosKey{static_cast<uint8_t>(k.plain - 'a' + 1), k.scan};
        }
        // A character from the shifted side needs no modifier: 'A' alone gives the same pair,
        // 65/30, as 'a' with Shift.
        const bool shifted = mods.shift || !is_plain;
        return platform::BiosKey{static_cast<uint8_t>(shifted ? k.shifted : k.plain), k.scan};
    }
    return std::nullopt;
}

std::optional<PcKey> KeyNamed(std::string_view name)
{
    for (const NamedKey& k : NamedKeys)
        if (k.name == name) return k.key;
    return std::nullopt;
}

}  // namespace host
