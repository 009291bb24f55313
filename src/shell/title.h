// SPDX-License-Identifier: GPL-3.0-or-later
// The title screen the program cycle starts with.
#pragma once

#include <cstdint>

namespace shell {

// The screen's state while it runs. Word numbers are 1..3.
struct TitleState {
    uint8_t grow_word = 2;         // the word to enlarge next
    uint8_t shrink_word = 1;       // the word to return to normal size next
    uint32_t last_step_ticks = 0;  // the tick count at the last animation step
    uint8_t title_key = 0;         // the last key read, upper-cased
};

extern TitleState Title;

// Shows the title screen in the open graphics mode until the child presses Space or Q
// (either case) and returns that key, upper-cased: ' ' or 'Q'.
uint8_t RunTitleScreen();

}  // namespace shell
