// SPDX-License-Identifier: GPL-3.0-or-later
// The browser's key names and places mapped onto the PC keyboard, and the modifiers it holds.
#include "host/page/page_keys.h"

#include <array>
#include <functional>

namespace host {
namespace {

struct NamedPageKey {
    std::string_view key;  // the page's name of the key
    PcKey pc;
};

constexpr std::array<NamedPageKey, 24> NamedPageKeys = {{
    {"Escape", PcKey::Esc},
    {"Enter", PcKey::Enter},
    {"Backspace", PcKey::Backspace},
    {"Tab", PcKey::Tab},
    {"ArrowUp", PcKey::Up},
    {"ArrowDown", PcKey::Down},
    {"ArrowLeft", PcKey::Left},
    {"ArrowRight", PcKey::Right},
    {"Home", PcKey::Home},
    {"End", PcKey::End},
    {"PageUp", PcKey::PgUp},
    {"PageDown", PcKey::PgDn},
    {"Insert", PcKey::Ins},
    {"Delete", PcKey::Del},
    {"F1", PcKey::F1},
    {"F2", PcKey::F2},
    {"F3", PcKey::F3},
    {"F4", PcKey::F4},
    {"F5", PcKey::F5},
    {"F6", PcKey::F6},
    {"F7", PcKey::F7},
    {"F8", PcKey::F8},
    {"F9", PcKey::F9},
    {"F10", PcKey::F10},
}};

// The modifier keys by the page's code, one bit each in the held set, and their BIOS flag bits.
struct ModifierKey {
    std::string_view code;
    uint8_t bios_bit;
};

constexpr std::array<ModifierKey, 6> ModifierKeys = {{
    {"ShiftRight", platform::RightShiftBit},
    {"ShiftLeft", platform::LeftShiftBit},
    {"ControlLeft", platform::CtrlBit},
    {"ControlRight", platform::CtrlBit},
    {"AltLeft", platform::AltBit},
    {"AltRight", platform::AltBit},
}};

// The named keys the program reads; Tab is a PC key too, but nothing in the program reads it,
// and on a page it moves between the browser's own controls.
constexpr std::array<std::string_view, 23> KeptNamedKeys = {{
    "Escape", "Enter", "Backspace", "ArrowUp", "ArrowDown", "ArrowLeft", "ArrowRight", "Home",
    "End", "PageUp", "PageDown", "Insert", "Delete", "F1", "F2", "F3", "F4", "F5", "F6", "F7",
    "F8", "F9", "F10",
}};

// With Alt only these: the program menu takes their codes 49 and 50 as the digits 1 and 2.
constexpr std::array<std::string_view, 2> KeptAltKeys = {{"KeyN", "KeyM"}};

constexpr uint8_t ModifierFlagBits =
    platform::RightShiftBit | platform::LeftShiftBit | platform::CtrlBit | platform::AltBit;

}  // namespace

std::optional<platform::BiosKey> PageBiosKey(std::string_view key, std::string_view code,
                                             Modifiers mods)
{
    for (const NamedPageKey& n : NamedPageKeys)
        if (n.key == key) return KeyFor(n.pc, mods);
    if (!mods.ctrl && !mods.alt) {
        // The character typed, Shift and Caps Lock already applied.
        if (key.size() != 1) return std::nullopt;
        return CharKey(key[0], {});
    }
    // With Ctrl or Alt the page's character is the layout's business; the key cap decides.
    char cap = 0;
    if (code.size() == 4 && code.substr(0, 3) == "Key")
        cap = static_cast<char>(code[3] - 'A' + 'a');
    if (code.size() == 6 && code.substr(0, 5) == "Digit") cap = code[5];
    if (cap == 0 && key.size() == 1) cap = key[0];
    if (cap == 0) return std::nullopt;
    return CharKey(cap, mods);
}

bool PageKeeps(std::string_view key, std::string_view code, Modifiers mods, bool meta)
{
    // No screen of the program reads a Ctrl code (1..26), and the browser uses nearly all.
    if (meta || mods.ctrl) return false;
    if (mods.alt) {
        for (std::string_view kept : KeptAltKeys)
            if (code == kept) return true;
        return false;
    }
    if (code == "ShiftLeft" || code == "ShiftRight") return true;
    for (std::string_view kept : KeptNamedKeys)
        if (key == kept) return true;
    return key.size() == 1 && CharKey(key[0], {}).has_value();
}

std::optional<platform::BiosKey> PageKeyboard::Take(const PageKeyEvent& e)
{
    if (e.blur) {
        held_ = 0;
        typematic_.ReleaseAll();
        return std::nullopt;
    }
    if (e.repeat) return std::nullopt;
    for (size_t i = 0; i < ModifierKeys.size(); ++i) {
        if (ModifierKeys[i].code != e.code) continue;
        const auto bit = static_cast<uint8_t>(1u << i);
        held_ = e.down ? held_ | bit : held_ & ~bit;
    }
    // The key's place names it for the repeat: the same key, whatever it types.
    const auto place = static_cast<uint32_t>(std::hash<std::string_view>{}(e.code));
    if (!e.down) {
        typematic_.Release(place);
        return std::nullopt;
    }
    // A new key stops the repeat of the one held before, as on the PC.
    typematic_.ReleaseAll();
    const auto key = PageBiosKey(e.key, e.code, e.mods);
    if (key) typematic_.Press(place, *key, e.at_us);
    return key;
}

uint8_t PageKeyboard::ShiftFlags(uint8_t flags) const
{
    uint8_t held = 0;
    for (size_t i = 0; i < ModifierKeys.size(); ++i)
        if ((held_ & (1u << i)) != 0) held |= ModifierKeys[i].bios_bit;
    return static_cast<uint8_t>((flags & ~ModifierFlagBits) | held);
}

}  // namespace host
