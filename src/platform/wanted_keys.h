// SPDX-License-Identifier: GPL-3.0-or-later
// The keys the screen in front of the child takes, and what each does: the program tells the host.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace platform {

// One key a screen takes. `key` names it as the headless key script does ("space", "enter",
// "esc", "left", "f1", a digit, a letter in lower case, "," or "."); `cap` is what a touch
// button for it shows (a digit, a letter, an arrow, "<"); `does` is what it does, in the
// screen's own words.
struct WantedKey {
    std::string_view key;
    std::string_view cap;
    std::string_view does;
};

// Tells the host which keys the screen now shown takes; the set holds until the next call.
// The PC had no such channel: a host that has no use for it ignores it.
void WantKeys(std::span<const WantedKey> keys);

// The set as one line: "key|cap|does" for each key, "; " between them.
std::string WantedKeysLine(std::span<const WantedKey> keys);

}  // namespace platform
