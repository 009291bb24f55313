// SPDX-License-Identifier: GPL-3.0-or-later
// How colours look to people with colour vision deficiencies, and how far apart two colours
// look: the measure the colour-safe view is chosen and checked by.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace host {

enum class Vision : uint8_t { Normal, Protanopia, Deuteranopia, Tritanopia };
constexpr std::array<Vision, 4> AllVisions = {Vision::Normal, Vision::Protanopia,
                                              Vision::Deuteranopia, Vision::Tritanopia};
const char* VisionName(Vision v);

// The colour (0xRRGGBB, sRGB) as a person with this vision sees it: the model of Machado,
// Oliveira and Fernandes (2009) at full severity, applied in linear light.
uint32_t SimulateVision(uint32_t rgb, Vision v);

// CIE L*a*b* under D65.
struct Lab {
    double l = 0;
    double a = 0;
    double b = 0;
};
Lab ToLab(uint32_t rgb);

// The CIEDE2000 colour difference (kL = kC = kH = 1).
double Ciede2000(const Lab& x, const Lab& y);

// The CIEDE2000 difference of two sRGB colours as a person with this vision sees them.
double SeenDifference(uint32_t x, uint32_t y, Vision v);

// Two of the 16 colour numbers that the games show on or beside each other.
struct ColourPair {
    uint8_t a = 0;
    uint8_t b = 0;
};

// Every such pair: each CGA palette's three inks among themselves and on each background the
// games and the title use (black, blue, brown). The menus' text colours (yellow, light cyan,
// light red on black) are among them.
std::vector<ColourPair> GameColourPairs();

// The smallest number the colour-safe view keeps every pair apart by, for every vision.
constexpr double SafeDifference = 20;

}  // namespace host
