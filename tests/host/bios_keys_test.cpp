// SPDX-License-Identifier: GPL-3.0-or-later
// The keypad's BIOS pairs, and the PC's own repeat of a held key counted in virtual time.
#include "host/bios_keys.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

using host::PadKey;
using host::PadKeyFor;
using platform::BiosKey;

TEST(Keypad, DigitsWithNumLockOrShiftAndTheKeysAboveThemOtherwise)
{
    struct Case {
        PadKey key;
        bool num_lock;
        host::Modifiers mods;
        std::optional<BiosKey> expected;
    };
    const host::Modifiers none{};
    const host::Modifiers shift{true, false, false};
    const host::Modifiers ctrl{false, true, false};
    const host::Modifiers alt{false, false, true};
    const Case cases[] = {
        // Num Lock on: the digits, each with its key's own scan code.
        {PadKey::Pad7, true, none, BiosKey{'7', 71}},
        {PadKey::Pad8, true, none, BiosKey{'8', 72}},
        {PadKey::Pad9, true, none, BiosKey{'9', 73}},
        {PadKey::Pad4, true, none, BiosKey{'4', 75}},
        {PadKey::Pad5, true, none, BiosKey{'5', 76}},
        {PadKey::Pad6, true, none, BiosKey{'6', 77}},
        {PadKey::Pad1, true, none, BiosKey{'1', 79}},
        {PadKey::Pad2, true, none, BiosKey{'2', 80}},
        {PadKey::Pad3, true, none, BiosKey{'3', 81}},
        {PadKey::Pad0, true, none, BiosKey{'0', 82}},
        {PadKey::Point, true, none, BiosKey{'.', 83}},
        // Num Lock off: Home, Up, PgUp, Left, Right, End, Down, PgDn, Ins, Del; 5 is nothing.
        {PadKey::Pad7, false, none, BiosKey{0, 71}},
        {PadKey::Pad8, false, none, BiosKey{0, 72}},
        {PadKey::Pad9, false, none, BiosKey{0, 73}},
        {PadKey::Pad4, false, none, BiosKey{0, 75}},
        {PadKey::Pad5, false, none, std::nullopt},
        {PadKey::Pad6, false, none, BiosKey{0, 77}},
        {PadKey::Pad1, false, none, BiosKey{0, 79}},
        {PadKey::Pad2, false, none, BiosKey{0, 80}},
        {PadKey::Pad3, false, none, BiosKey{0, 81}},
        {PadKey::Pad0, false, none, BiosKey{0, 82}},
        {PadKey::Point, false, none, BiosKey{0, 83}},
        // Shift turns Num Lock round for the moment; Ctrl always gives the keys above.
        {PadKey::Pad4, true, shift, BiosKey{0, 75}},
        {PadKey::Pad4, false, shift, BiosKey{'4', 75}},
        {PadKey::Pad4, true, ctrl, BiosKey{0, 75}},
        {PadKey::Pad4, true, alt, std::nullopt},
        // The grey keys and Enter do not heed Num Lock.
        {PadKey::Plus, false, none, BiosKey{'+', 78}},
        {PadKey::Minus, true, none, BiosKey{'-', 74}},
        {PadKey::Star, false, shift, BiosKey{'*', 55}},
        {PadKey::Slash, true, none, BiosKey{'/', 53}},
        {PadKey::Plus, true, ctrl, std::nullopt},
        {PadKey::Enter, false, none, BiosKey{13, 28}},
    };
    for (const Case& c : cases) {
        const auto got = PadKeyFor(c.key, c.num_lock, c.mods);
        const std::string name = "key " + std::to_string(static_cast<int>(c.key)) + " num lock " +
                                 std::to_string(c.num_lock) + " shift " +
                                 std::to_string(c.mods.shift) + " ctrl " +
                                 std::to_string(c.mods.ctrl) + " alt " + std::to_string(c.mods.alt);
        ASSERT_EQ(got.has_value(), c.expected.has_value()) << name;
        if (!got) continue;
        EXPECT_EQ(got->ch, c.expected->ch) << name;
        EXPECT_EQ(got->scan, c.expected->scan) << name;
    }
}

// The key typed on the press, repeats counted from it: the first after 500 ms, then 10.9 a second.
TEST(Typematic, AHeldKeyRepeatsAfterHalfASecondAtTenPointNineASecond)
{
    host::Typematic t;
    const uint64_t press_us = 1000000;
    t.Press(57, BiosKey{' ', 57}, press_us);
    EXPECT_EQ(t.TakeDue(press_us + 499999), 0);
    EXPECT_EQ(t.NextDueUs(), press_us + 500000);
    EXPECT_EQ(t.TakeDue(press_us + 500000), 1);
    EXPECT_EQ(t.Key().ch, ' ');
    // The second repeat 1/10.9 s after the first: 91743 us.
    EXPECT_EQ(t.NextDueUs(), press_us + 500000 + 91743);
    EXPECT_EQ(t.TakeDue(press_us + 500000 + 91742), 0);
    EXPECT_EQ(t.TakeDue(press_us + 500000 + 91743), 1);
    // Held for 2 s in all: the press and 17 repeats, where the desktop's 25 a second gave 35.
    EXPECT_EQ(1 + 2 + t.TakeDue(press_us + 2000000), 18);
    // Ten seconds more: 109 repeats, the rate not drifting with rounding.
    EXPECT_EQ(t.TakeDue(press_us + 12000000), 109);
}

TEST(Typematic, ReleasingTheKeyOrPressingAnotherStopsTheRepeat)
{
    host::Typematic t;
    t.Press(57, BiosKey{' ', 57}, 0);
    t.Release(30);  // another key let go: the held one goes on
    EXPECT_EQ(t.TakeDue(600000), 2);
    t.Release(57);
    EXPECT_EQ(t.TakeDue(5000000), 0);
    EXPECT_EQ(t.NextDueUs(), std::nullopt);
    // A second key pressed takes over from the first, with its own delay.
    t.Press(57, BiosKey{' ', 57}, 0);
    t.Press(30, BiosKey{'a', 30}, 400000);
    EXPECT_EQ(t.TakeDue(899999), 0);
    EXPECT_EQ(t.TakeDue(900000), 1);
    EXPECT_EQ(t.Key().ch, 'a');
    t.Release(57);
    EXPECT_EQ(t.NextDueUs(), 900000u + 91743);
}

}  // namespace
