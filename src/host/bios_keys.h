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

// Key names of the key script: "esc", "enter", "space", "bksp", "tab", "up", ...
// "f1".."f10"; nothing for other names.
std::optional<PcKey> KeyNamed(std::string_view name);

}  // namespace host
