// SPDX-License-Identifier: GPL-3.0-or-later
// What the drawing tests share: graphics opened as a game opens them, and looking at the page.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>

#include "common/display.h"
#include "platform/graphics.h"
#include "platform/machine.h"
#include "shell/startup.h"
#include "support/test_machine.h"

namespace drawing_test {

// Opens graphics on the test machine's display as the program does: the display found at
// start with its colour roles, then the CGA palette of the command line, a background, and
// AspectRatio.
inline void OpenGraphicsFor(uint8_t background = 0)
{
    shell::DetectDisplay();
    common::EnterGraphics(background);
}

// A box of screen pixels, corners inclusive.
struct Box {
    int x1 = 0;
    int y1 = 0;
    int x2 = -1;
    int y2 = -1;
    bool operator==(const Box&) const = default;
};

// The smallest box holding every pixel of the page for which `wanted` holds; empty
// (x1 > x2) when there is none.
inline Box InkBox(const std::function<bool(uint8_t)>& wanted)
{
    const platform::Video& v = platform::Pc().video;
    Box box{v.width, v.height, -1, -1};
    for (int y = 0; y < v.height; ++y) {
        for (int x = 0; x < v.width; ++x) {
            if (!wanted(v.pixels[static_cast<size_t>(y * v.width + x)])) continue;
            box.x1 = std::min(box.x1, x);
            box.y1 = std::min(box.y1, y);
            box.x2 = std::max(box.x2, x);
            box.y2 = std::max(box.y2, y);
        }
    }
    return box;
}

// The box of every pixel that is not the background colour 0.
inline Box InkBox()
{
    return InkBox([](uint8_t c) { return c != 0; });
}

// Pixels of the page that differ from colour 0.
inline int InkCount()
{
    int n = 0;
    for (uint8_t c : platform::Pc().video.pixels) n += c != 0 ? 1 : 0;
    return n;
}

// The vertical radius the library gives a circle of horizontal radius r.
inline int VerticalRadius(int r)
{
    uint16_t xasp = 0;
    uint16_t yasp = 0;
    platform::GetAspectRatio(xasp, yasp);
    return r * xasp / yasp;
}

}  // namespace drawing_test
