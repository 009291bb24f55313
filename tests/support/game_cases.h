// Cases the game tests share: a display with a play type and range, and a range's values.
#pragma once

#include <cstdint>
#include <ostream>

#include "platform/machine.h"

namespace testing_support {

// A round on a display, with the settings the menus passed.
struct GameCase {
    platform::Display display;
    uint8_t play_type;
    uint8_t range_choice;
};

void PrintTo(const GameCase& c, std::ostream* os);

}  // namespace testing_support
