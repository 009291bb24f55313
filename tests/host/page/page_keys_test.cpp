// SPDX-License-Identifier: GPL-3.0-or-later
// The page's keys: browser key events become the BIOS pairs and shift flags the window gives.
#include "host/page/page_keys.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using host::Modifiers;
using host::PageKeyboard;
using host::PageKeyEvent;

struct PageCase {
    const char* key;
    const char* code;
    Modifiers mods;
    uint8_t ch;
    uint8_t scan;
};

TEST(PageKeys, BrowserKeysGiveThePcsPairs)
{
    const PageCase cases[] = {
        {"a", "KeyA", {}, 'a', 30},
        {"A", "KeyA", {true, false, false}, 'A', 30},
        {"A", "KeyA", {}, 'A', 30},  // Caps Lock: the browser has applied it already
        {"<", "Comma", {true, false, false}, '<', 51},
        {" ", "Space", {}, 32, 57},
        {"Enter", "NumpadEnter", {}, 13, 28},
        {"Escape", "Escape", {}, 27, 1},
        {"Backspace", "Backspace", {}, 8, 14},
        {"Tab", "Tab", {true, false, false}, 0, 15},
        {"ArrowUp", "Numpad8", {}, 0, 72},  // the keypad without Num Lock
        {"F1", "F1", {}, 0, 59},
        {"F5", "F5", {}, 0, 63},
        {"F10", "F10", {}, 0, 68},
        // With Ctrl or Alt the key cap decides, whatever character the layout makes of it.
        {"c", "KeyC", {false, true, false}, 3, 46},
        {"\xC3\xB1", "KeyN", {false, false, true}, 0, 49},
        {"1", "Digit1", {false, false, true}, 0, 120},
    };
    for (const PageCase& c : cases) {
        const auto bios = host::PageBiosKey(c.key, c.code, c.mods);
        ASSERT_TRUE(bios.has_value()) << c.key << " " << c.code;
        EXPECT_EQ(bios->ch, c.ch) << c.key << " " << c.code;
        EXPECT_EQ(bios->scan, c.scan) << c.key << " " << c.code;
    }
    for (const char* key : {"Shift", "Control", "F11", "F12", "Meta", "Dead", "\xC3\xA9"})
        EXPECT_FALSE(host::PageBiosKey(key, "", {}).has_value()) << key;
}

TEST(PageKeys, ThePageKeepsTheProgramsKeysAndLeavesTheBrowserItsOwn)
{
    struct Keep {
        const char* key;
        const char* code;
        Modifiers mods;
        bool meta;
        bool kept;
    };
    constexpr Modifiers Shift{true, false, false};
    constexpr Modifiers Ctrl{false, true, false};
    constexpr Modifiers Alt{false, false, true};
    const Keep cases[] = {
        {"a", "KeyA", {}, false, true},
        {"Q", "KeyQ", Shift, false, true},
        {">", "Period", Shift, false, true},
        {" ", "Space", {}, false, true},
        {"Enter", "Enter", {}, false, true},
        {"Escape", "Escape", {}, false, true},
        {"Backspace", "Backspace", {}, false, true},
        {"ArrowLeft", "ArrowLeft", {}, false, true},
        {"PageDown", "PageDown", {}, false, true},
        {"Delete", "Delete", {}, false, true},
        {"F5", "F5", {}, false, true},
        {"F10", "F10", {}, false, true},
        {"Shift", "ShiftLeft", Shift, false, true},
        {"Shift", "ShiftRight", Shift, false, true},
        {"n", "KeyN", Alt, false, true},
        {"m", "KeyM", Alt, false, true},
        // The browser's: reload, address, zoom, new tab, find, print, back and forward.
        {"r", "KeyR", Ctrl, false, false},
        {"l", "KeyL", Ctrl, false, false},
        {"+", "Equal", {true, true, false}, false, false},
        {"-", "Minus", Ctrl, false, false},
        {"0", "Digit0", Ctrl, false, false},
        {"t", "KeyT", Ctrl, false, false},
        {"f", "KeyF", Ctrl, false, false},
        {"F5", "F5", Ctrl, false, false},
        {"ArrowLeft", "ArrowLeft", Alt, false, false},
        {"ArrowRight", "ArrowRight", Alt, false, false},
        {"d", "KeyD", Alt, false, false},
        {"r", "KeyR", {}, true, false},
        {"Tab", "Tab", {}, false, false},
        {"Tab", "Tab", Shift, false, false},
        {"F11", "F11", {}, false, false},
        {"F12", "F12", {}, false, false},
        {"Control", "ControlLeft", Ctrl, false, false},
        {"Alt", "AltLeft", Alt, false, false},
        {"Unidentified", "", {}, false, false},
        {"\xC3\xA9", "Digit2", {}, false, false},  // a character the PC keyboard has not
    };
    for (const Keep& c : cases)
        EXPECT_EQ(host::PageKeeps(c.key, c.code, c.mods, c.meta), c.kept)
            << c.key << " " << c.code << (c.mods.ctrl ? " ctrl" : "") << (c.mods.alt ? " alt" : "")
            << (c.meta ? " meta" : "");
}

TEST(PageKeys, LeftAndRightShiftAreToldApartAndLetGoOnBlur)
{
    PageKeyboard keyboard;
    const auto event = [](const char* key, const char* code, bool down) {
        PageKeyEvent e;
        e.key = key;
        e.code = code;
        e.down = down;
        return e;
    };
    EXPECT_FALSE(keyboard.Take(event("Shift", "ShiftLeft", true)).has_value());
    EXPECT_EQ(keyboard.ShiftFlags(0), platform::LeftShiftBit);
    keyboard.Take(event("Shift", "ShiftRight", true));
    EXPECT_EQ(keyboard.ShiftFlags(0), platform::LeftShiftBit | platform::RightShiftBit);
    keyboard.Take(event("Shift", "ShiftLeft", false));
    EXPECT_EQ(keyboard.ShiftFlags(0), platform::RightShiftBit);
    // Either Ctrl is Ctrl; bits the keys do not own stay as they were.
    keyboard.Take(event("Control", "ControlRight", true));
    EXPECT_EQ(keyboard.ShiftFlags(0x40), 0x40 | platform::RightShiftBit | platform::CtrlBit);
    // A key released elsewhere than the page never comes: losing the keyboard lets all go.
    PageKeyEvent blur;
    blur.blur = true;
    keyboard.Take(blur);
    EXPECT_EQ(keyboard.ShiftFlags(platform::AltBit), 0);
    // A press types; its release types nothing.
    EXPECT_TRUE(keyboard.Take(event("x", "KeyX", true)).has_value());
    EXPECT_FALSE(keyboard.Take(event("x", "KeyX", false)).has_value());
}

TEST(PageKeys, AHeldKeyRepeatsAtThePcsRateNotTheBrowsers)
{
    PageKeyboard keyboard;
    const auto space = [](bool down, bool repeat, uint64_t at_us) {
        PageKeyEvent e;
        e.key = " ";
        e.code = "Space";
        e.down = down;
        e.repeat = repeat;
        e.at_us = at_us;
        return e;
    };
    ASSERT_TRUE(keyboard.Take(space(true, false, 0)).has_value());
    // The browser repeats 25 times a second; none of its repeats types.
    for (uint64_t t = 40000; t < 2000000; t += 40000)
        EXPECT_FALSE(keyboard.Take(space(true, true, t)).has_value()) << t;
    // The PC waits half a second, then repeats about 10.9 times a second: 17 more by 2 s,
    // 18 keys in all, as the window gives.
    host::Typematic& repeats = keyboard.Repeats();
    EXPECT_EQ(repeats.TakeDue(499999), 0);
    EXPECT_EQ(repeats.TakeDue(2000000), 17);
    EXPECT_EQ(repeats.Key().ch, ' ');
    keyboard.Take(space(false, false, 2000000));
    EXPECT_FALSE(repeats.NextDueUs().has_value()) << "letting go ends the repeat";
}

}  // namespace
