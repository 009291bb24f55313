// SPDX-License-Identifier: GPL-3.0-or-later
// The colour-safe view: every pair of colours the games put on each other stays apart for
// normal vision and under the three common colour vision deficiencies.
#include <gtest/gtest.h>

#include <cstdio>

#include "host/colour_vision.h"
#include "host/headless/headless_host.h"
#include "host/screen_image.h"
#include "shell/startup.h"
#include "support/test_machine.h"

namespace {

using host::ColourView;

TEST(ColourVision, TheMeasuresAgreeWithPublishedFigures)
{
    // Sharma, Wu and Dalal's CIEDE2000 test data, pairs 1, 17 and 25.
    EXPECT_NEAR(host::Ciede2000({50, 2.6772, -79.7751}, {50, 0, -82.7485}), 2.0425, 1e-4);
    EXPECT_NEAR(host::Ciede2000({50, 2.5, 0}, {73, 25, -18}), 27.1492, 1e-4);
    EXPECT_NEAR(host::Ciede2000({60.2574, -34.0099, 36.2677}, {60.4626, -34.1751, 39.4387}), 1.2644,
                1e-4);
    // Greys stay grey and white stays white under every simulation.
    for (host::Vision v : host::AllVisions) {
        EXPECT_EQ(host::SimulateVision(0xFFFFFF, v), 0xFFFFFFu) << host::VisionName(v);
        EXPECT_EQ(host::SimulateVision(0x000000, v), 0x000000u) << host::VisionName(v);
    }
    // The card's light green and yellow nearly merge for a protanope.
    EXPECT_LT(host::SeenDifference(0x55FF55, 0xFFFF55, host::Vision::Protanopia), 5);
}

TEST(ColourVision, TheSafeViewKeepsEveryPairApartForEveryVision)
{
    std::printf("pair   vision        safe  normal\n");
    for (const host::ColourPair& p : host::GameColourPairs()) {
        for (host::Vision v : host::AllVisions) {
            const double safe = host::SeenDifference(host::RgbiColour(p.a, ColourView::Safe),
                                                     host::RgbiColour(p.b, ColourView::Safe), v);
            const double normal =
                host::SeenDifference(host::RgbiColour(p.a), host::RgbiColour(p.b), v);
            std::printf("%2d-%-2d  %-12s %5.1f  %5.1f\n", p.a, p.b, host::VisionName(v), safe,
                        normal);
            EXPECT_GE(safe, host::SafeDifference)
                << "colours " << int{p.a} << " and " << int{p.b} << ", " << host::VisionName(v);
        }
    }
}

TEST(ColourVision, TheNormalViewIsTheCardsOwn)
{
    EXPECT_EQ(host::RgbiColour(6), 0xAA5500u);
    EXPECT_EQ(host::RgbiColour(10), 0x55FF55u);
    EXPECT_EQ(host::RgbiColour(0, ColourView::Safe), 0x000000u) << "black stays black";
}

// What a run shows: the framebuffer bytes the program left, and every picture presented.
struct ShownRun {
    std::vector<uint8_t> framebuffer;
    std::vector<testing_support::Frame> frames;
};

ShownRun PlayInView(ColourView view, const std::vector<std::string>& params)
{
    host::HeadlessConfig config;
    config.colours = view;
    testing_support::TestMachine pc(platform::Display::Cga, params, 9ull * 3600 * 1000000, config);
    std::string error;
    // The title, then a BLIMPOLA round of numbers with a shot at the first ball.
    pc.Host().Append(*host::ParseKeyScript("space 1 space 4 a enter", error));
    pc.RecordFrames();
    EXPECT_EQ(pc.Run(shell::RunProgram), 3);
    const auto& pixels = pc.Pc().video.pixels;
    return {std::vector<uint8_t>(pixels.begin(), pixels.end()), pc.Frames()};
}

TEST(ColourView, TheSafeViewChangesOnlyTheColoursTheHostShows)
{
    for (const char* palette : {"/0", "/1"}) {
        const ShownRun normal = PlayInView(ColourView::Normal, {palette});
        const ShownRun safe = PlayInView(ColourView::Safe, {palette});
        EXPECT_EQ(normal.framebuffer, safe.framebuffer) << "the program sees nothing of it";
        ASSERT_EQ(normal.frames.size(), safe.frames.size()) << palette;
        ASSERT_GT(normal.frames.size(), 10u);
        // Every pixel shows the safe stand-in of the colour it showed in the normal view.
        size_t moved = 0;
        for (size_t f = 0; f < normal.frames.size(); ++f) {
            const auto& n = normal.frames[f].picture.pixels;
            const auto& s = safe.frames[f].picture.pixels;
            ASSERT_EQ(n.size(), s.size());
            EXPECT_EQ(normal.frames[f].micros, safe.frames[f].micros);
            for (size_t i = 0; i < n.size(); ++i) {
                uint8_t index = 0;
                while (index < 16 && host::RgbiColour(index) != n[i]) ++index;
                ASSERT_LT(index, 16) << "a colour of the card";
                ASSERT_EQ(s[i], host::RgbiColour(index, ColourView::Safe)) << palette << " " << i;
                moved += s[i] != n[i];
            }
        }
        EXPECT_GT(moved, 0u) << palette;
    }
}

}  // namespace
