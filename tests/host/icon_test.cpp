// SPDX-License-Identifier: GPL-3.0-or-later
// The suite's icon: a tile with see-through corners, the yellow ball and its pips inside.
#include "host/icon.h"

#include <gtest/gtest.h>

namespace {

// Looks at five single points given as fractions of the side, so one set of points serves every
// size.
TEST(Icon, CornersAreClearAndTheBallIsOpaqueYellowWithBlackPips)
{
    for (int size : {48, 64, 256}) {
        const host::ScreenImage icon = host::DrawIcon(size);
        ASSERT_TRUE(icon.alpha);
        ASSERT_EQ(icon.pixels.size(), static_cast<size_t>(size * size));
        // Both products are cut down to whole pixels: at size 48 the point (0.5, 0.42) is column
        // 24, row 20, index 984. A fraction must stay below 1.
        const auto at = [&](double x, double y) {
            return icon.pixels[static_cast<size_t>(static_cast<int>(y * size) * size +
                                                   static_cast<int>(x * size))];
        };
        EXPECT_EQ(at(0, 0) >> 24, 0u) << size;
        EXPECT_EQ(at(0.99, 0.99) >> 24, 0u) << size;
        EXPECT_EQ(at(0.5, 0.42), 0xFF000000u) << "the middle pip, at " << size;
        EXPECT_EQ(at(0.3, 0.5), 0xFFFFFF55u) << "the ball, at " << size;
        EXPECT_EQ(at(0.1, 0.5), 0xFF0000AAu) << "the blue tile, at " << size;
    }
}

}  // namespace
