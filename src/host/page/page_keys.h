// SPDX-License-Identifier: GPL-3.0-or-later
// The page's keys as the PC's: a browser's key events turned into BIOS pairs and shift flags.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "host/bios_keys.h"
#include "platform/machine.h"

namespace host {

// One key event of the page, as the browser names it.
struct PageKeyEvent {
    std::string_view
        key;  // what the key means with layout and modifiers: "a", "A", "F5", "ArrowUp"
    std::string_view code;  // where it sits: "KeyA", "Digit1", "ShiftLeft", "Numpad8"
    bool down = true;
    Modifiers mods;
    bool blur = false;    // the page lost the keyboard: every key counts as let go
    bool repeat = false;  // the browser's own repeat of a held key: the PC makes its own
    uint64_t at_us = 0;   // when it came, on the program's clock
};

// The BIOS pair a key press on the page gives, through the same key map as the
// window's; nothing for keys the PC did not have.
std::optional<platform::BiosKey> PageBiosKey(std::string_view key, std::string_view code,
                                             Modifiers mods);

// Whether the page keeps a key press from the browser and gives it to the program: the keys
// the PC program can use (the characters, Space, Enter, Esc, Backspace, the arrows, Home, End,
// PgUp, PgDn, Ins, Del, F1..F10, the Shift keys, and Alt+N and Alt+M, which the program menu
// reads). Everything else, Ctrl and Meta with any key, Alt with any other, Tab and F12, is the
// browser's: reload, address, zoom, tabs, find, print, back and forward stay where they were.
bool PageKeeps(std::string_view key, std::string_view code, Modifiers mods, bool meta);

// The page's keyboard: which Shift, Ctrl and Alt keys are held, left and right apart.
class PageKeyboard {
   public:
    // Takes one event: the BIOS pair a press types, if any. The browser's repeats give
    // nothing: a held key repeats at the PC's own rate, through Repeats.
    std::optional<platform::BiosKey> Take(const PageKeyEvent& e);
    // The BIOS shift-flags byte `flags` with the held modifiers' bits as they are now.
    uint8_t ShiftFlags(uint8_t flags) const;
    // The PC's repeats of the held key, as the window makes them.
    Typematic& Repeats() { return typematic_; }

   private:
    uint8_t held_ = 0;  // one bit a modifier key
    Typematic typematic_;
};

}  // namespace host
