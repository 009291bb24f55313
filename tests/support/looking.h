// SPDX-License-Identifier: GPL-3.0-or-later
// What a child sees while the game waits: a look without a key, and a captured image in place.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "platform/machine.h"
#include "platform/system.h"
#include "support/test_machine.h"

namespace testing_support {

// A step for Child::Then that runs `look` when the program next waits for a key and types
// nothing.
std::function<std::vector<platform::BiosKey>()> Look(std::function<void()> look);

// What an empty place of the screen shows at (x, y), in screen coordinates.
using EmptyColour = std::function<uint8_t(int x, int y)>;

// True when the screen shows the image's captured pixels with its top-left corner at (x, y) of
// the screen. Where the image holds colour 0 the screen must show `empty` there, when given:
// what a copy put leaves there once the scene is drawn over the place.
bool ShowsImage(const TestMachine& pc, const platform::Image& image, int x, int y,
                const EmptyColour& empty = nullptr);

}  // namespace testing_support
