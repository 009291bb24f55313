// SPDX-License-Identifier: GPL-3.0-or-later
// What the graphics tests share: a PC with graphics open on one display.
#pragma once

#include <gtest/gtest.h>

#include "platform/graphics.h"
#include "platform/machine.h"

namespace platform {

// Puts the PC in its power-on state for a display, without a host, and opens graphics on it.
inline void OpenGraphicsOn(Display display, int16_t driver, int16_t mode)
{
    ResetMachine(display, nullptr);
    InitGraph(driver, mode, "");
    ASSERT_EQ(GraphResult(), grOk);
}

}  // namespace platform
