// SPDX-License-Identifier: GPL-3.0-or-later
// PC keys as the BIOS reports them: (character, scan code) pairs for both hosts.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/machine.h"

namespace host {

// Keys that type no character of their own.
enum class PcKey : uint8_t {
    Esc,
    Enter,
    Space,
    Backspace,
    Tab,
    Up,
    Down,
    Left,
    Right,
    Home,
    End,
    PgUp,
    PgDn,
    Ins,
    Del,
    F1,
    F2,
    F3,
    F4,
    F5,
    F6,
    F7,
    F8,
    F9,
    F10,
};

struct Modifiers {
    bool shift = false;
    bool ctrl = false;
    bool alt = false;
};

// The BIOS pair for a named key with modifiers (Shift+Tab is 0/15, F1 is 0/59, Shift+F1 0/84,
// Ctrl+F1 0/94, Alt+F1 0/104).
platform::BiosKey KeyFor(PcKey key, Modifiers mods = {});

// The BIOS pair for the key that carries a character on a US keyboard, as
// typed with the modifiers: 'a' with Shift is 'A', Alt+N is 0/49, Ctrl+C is 3/46.
// `ch` is the unshifted key-cap character ('a', '1', ',') or, without modifiers,
// any printable character ('A', '<'). Nothing for characters no key types.
std::optional<platform::BiosKey> CharKey(char ch, Modifiers mods = {});

// The keys of the numeric keypad: the ten digit keys, the point, the grey signs and Enter.
enum class PadKey : uint8_t {
    Pad0,
    Pad1,
    Pad2,
    Pad3,
    Pad4,
    Pad5,
    Pad6,
    Pad7,
    Pad8,
    Pad9,
    Point,
    Plus,
    Minus,
    Star,
    Slash,
    Enter,
};

// The BIOS pair a keypad key gives, with the keypad's own scan codes. With Num
// Lock on, or Shift held with it off, the digit keys and the point type '0'..'9'
// and '.'; otherwise, and always with Ctrl, they are Ins, End, Down, PgDn, Left,
// (5: nothing), Right, Home, Up, PgUp and Del. The grey keys type their signs and
// Enter is Enter. Nothing for Alt with a digit key (the PC gathers those into a
// character code of its own) or Ctrl or Alt with a grey sign.
std::optional<platform::BiosKey> PadKeyFor(PadKey key, bool num_lock, Modifiers mods = {});

// The PC keyboard's own repeat of a held key: the first repeat half a second
// after the press, then 10.9 a second, whatever the desktop's own repeat does.
constexpr uint64_t TypematicDelayUs = 500000;
constexpr uint64_t TypematicRatePerTenSeconds = 109;

class Typematic {
   public:
    // A key went down (a press, not the desktop's repeat of one): from now on it
    // repeats, and the key held before it stops. `host_key` names the key for
    // Release, in the host's own numbering.
    void Press(uint32_t host_key, platform::BiosKey key, uint64_t now_us);
    // A key went up: the held key stops repeating if it was this one.
    void Release(uint32_t host_key);
    void ReleaseAll() { held_ = false; }
    // How many repeats of the held key fell due up to `now_us` since the last
    // call; they are taken.
    int TakeDue(uint64_t now_us);
    // The BIOS pair the held key repeats.
    platform::BiosKey Key() const { return key_; }
    // When the next repeat falls due; nothing while no key is held.
    std::optional<uint64_t> NextDueUs() const;

   private:
    uint64_t RepeatUs(uint64_t n) const;

    bool held_ = false;
    uint32_t host_key_ = 0;
    platform::BiosKey key_{};
    uint64_t pressed_us_ = 0;
    uint64_t repeats_ = 0;  // repeats taken since the press
};

// Key names of the key script: "esc", "enter", "space", "bksp", "tab", "up", ...
// "f1".."f10"; nothing for other names.
std::optional<PcKey> KeyNamed(std::string_view name);

}  // namespace host
