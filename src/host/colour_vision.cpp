// SPDX-License-Identifier: GPL-3.0-or-later
// Colour vision deficiency simulation (Machado, Oliveira and Fernandes 2009) and CIEDE2000.
#include "host/colour_vision.h"

#include <algorithm>
#include <cmath>

namespace host {
namespace {

using Matrix = std::array<std::array<double, 3>, 3>;

// Machado et al., Table 1, severity 1.0, for linear RGB.
constexpr Matrix Protan = {{{0.152286, 1.052583, -0.204868},
                            {0.114503, 0.786281, 0.099216},
                            {-0.003882, -0.048116, 1.051998}}};
// Rows give the output red, green and blue; columns weight the input channels. Each row adds up to
// 1 within rounding, so greys stay grey.
constexpr Matrix Deutan = {{{0.367322, 0.860646, -0.227968},
                            {0.280085, 0.672501, 0.047413},
                            {-0.011820, 0.042940, 0.968881}}};
constexpr Matrix Tritan = {{{1.255528, -0.076749, -0.178779},
                            {-0.078411, 0.930809, 0.147602},
                            {0.004733, 0.691367, 0.303900}}};

constexpr double Pi = 3.14159265358979323846;

double ToLinear(uint8_t c)
{
    const double v = c / 255.0;
    return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
}

uint8_t FromLinear(double v)
{
    // The matrices have negative weights and weights above 1, so results can leave the range: full
    // red gives 1.2555 and -0.0784 in Tritan's first two rows, which become 1 and 0 here.
    v = std::clamp(v, 0.0, 1.0);
    const double s = v <= 0.0031308 ? v * 12.92 : 1.055 * std::pow(v, 1 / 2.4) - 0.055;
    return static_cast<uint8_t>(std::lround(s * 255));
}

std::array<double, 3> Linear(uint32_t rgb)
{
    return {ToLinear(static_cast<uint8_t>(rgb >> 16)), ToLinear(static_cast<uint8_t>(rgb >> 8)),
            ToLinear(static_cast<uint8_t>(rgb))};
}

// Folds the negative angles of atan2 into 0 to 360, so -90 becomes 270; the hue mean in Ciede2000
// relies on that range.
double Degrees(double radians)
{
    const double d = radians * 180 / Pi;
    return d < 0 ? d + 360 : d;
}

double Radians(double degrees)
{
    return degrees * Pi / 180;
}

}  // namespace

const char* VisionName(Vision v)
{
    switch (v) {
        case Vision::Normal:
            return "normal";
        case Vision::Protanopia:
            return "protanopia";
        case Vision::Deuteranopia:
            return "deuteranopia";
        case Vision::Tritanopia:
            return "tritanopia";
    }
    return "?";
}

uint32_t SimulateVision(uint32_t rgb, Vision v)
{
    // Returns before the trip through linear light, only dropping the bits above the 24 of the
    // colour.
    if (v == Vision::Normal) return rgb & 0xFFFFFF;
    const Matrix& m = v == Vision::Protanopia     ? Protan
                      : v == Vision::Deuteranopia ? Deutan
                                                  : Tritan;
    const std::array<double, 3> c = Linear(rgb);
    uint32_t out = 0;
    for (const auto& row : m)
        out = out << 8 | FromLinear(row[0] * c[0] + row[1] * c[1] + row[2] * c[2]);
    return out;
}

Lab ToLab(uint32_t rgb)
{
    const std::array<double, 3> c = Linear(rgb);
    // sRGB to XYZ, D65, divided by the white point.
    const double x = (0.4124564 * c[0] + 0.3575761 * c[1] + 0.1804375 * c[2]) / 0.95047;
    const double y = 0.2126729 * c[0] + 0.7151522 * c[1] + 0.0721750 * c[2];
    const double z = (0.0193339 * c[0] + 0.1191920 * c[1] + 0.9503041 * c[2]) / 1.08883;
    // The cube root and the straight line meet at E, where both give 6/29. Black takes the line: f
    // is 16/116, which makes l = 0.
    const auto f = [](double t) {
        constexpr double E = 216.0 / 24389, K = 24389.0 / 27;
        return t > E ? std::cbrt(t) : (K * t + 16) / 116;
    };
    return {116 * f(y) - 16, 500 * (f(x) - f(y)), 200 * (f(y) - f(z))};
}

double Ciede2000(const Lab& p, const Lab& q)
{
    const double c1 = std::hypot(p.a, p.b), c2 = std::hypot(q.a, q.b);
    const double c_mean7 = std::pow((c1 + c2) / 2, 7);
    // g runs from 0.5 for greys towards 0 for strong colours and stretches the a axis by that
    // share. The constant in the divisor keeps two greys from dividing 0 by 0.
    const double g = 0.5 * (1 - std::sqrt(c_mean7 / (c_mean7 + std::pow(25.0, 7))));
    const double a1 = (1 + g) * p.a, a2 = (1 + g) * q.a;
    const double cp1 = std::hypot(a1, p.b), cp2 = std::hypot(a2, q.b);
    // A grey has no hue; 0 stands in, so that h1 + h2 further down is simply the other colour's
    // hue.
    const double h1 = cp1 == 0 ? 0 : Degrees(std::atan2(p.b, a1));
    const double h2 = cp2 == 0 ? 0 : Degrees(std::atan2(q.b, a2));

    const double dl = q.l - p.l;
    const double dc = cp2 - cp1;
    double dh = 0;
    if (cp1 * cp2 != 0) {
        dh = h2 - h1;
        // Takes the short way round the circle: from hue 350 to hue 10 the plain difference is
        // -340, which becomes 20.
        if (dh > 180) dh -= 360;
        if (dh < -180) dh += 360;
    }
    const double d_big_h = 2 * std::sqrt(cp1 * cp2) * std::sin(Radians(dh / 2));

    const double l_mean = (p.l + q.l) / 2;
    const double cp_mean = (cp1 + cp2) / 2;
    double h_mean = h1 + h2;
    if (cp1 * cp2 != 0) {
        // Hues more than 180 apart have their mean across the 0 mark: 350 and 20 add up to 370 and
        // give 5, where plain halving would give 185.
        if (std::abs(h1 - h2) <= 180)
            h_mean /= 2;
        else
            h_mean = h_mean < 360 ? (h_mean + 360) / 2 : (h_mean - 360) / 2;
    }
    const double t =
        1 - 0.17 * std::cos(Radians(h_mean - 30)) + 0.24 * std::cos(Radians(2 * h_mean)) +
        0.32 * std::cos(Radians(3 * h_mean + 6)) - 0.20 * std::cos(Radians(4 * h_mean - 63));
    // Peaks at 30 for hue 275 and fades quickly on both sides, so the cross term rt counts only
    // for hues near it.
    const double d_theta = 30 * std::exp(-std::pow((h_mean - 275) / 25, 2));
    const double cp_mean7 = std::pow(cp_mean, 7);
    const double rc = 2 * std::sqrt(cp_mean7 / (cp_mean7 + std::pow(25.0, 7)));
    const double l50 = (l_mean - 50) * (l_mean - 50);
    const double sl = 1 + 0.015 * l50 / std::sqrt(20 + l50);
    const double sc = 1 + 0.045 * cp_mean;
    const double sh = 1 + 0.015 * cp_mean * t;
    const double rt = -std::sin(Radians(2 * d_theta)) * rc;
    const double tl = dl / sl, tc = dc / sc, th = d_big_h / sh;
    // The cross term can be negative, but d_theta is at most 30 and rc below 2, so rt stays above
    // -1.74 and cannot outweigh the squares of tc and th under the root.
    return std::sqrt(tl * tl + tc * tc + th * th + rt * tc * th);
}

double SeenDifference(uint32_t x, uint32_t y, Vision v)
{
    return Ciede2000(ToLab(SimulateVision(x, v)), ToLab(SimulateVision(y, v)));
}

std::vector<ColourPair> GameColourPairs()
{
    constexpr std::array<uint8_t, 3> Backgrounds = {0, 1, 6};  // black, blue, brown
    // Palette 0: light green, light red, yellow; palette 1: light cyan, light magenta, white.
    constexpr std::array<std::array<uint8_t, 3>, 2> Inks = {{{10, 12, 14}, {11, 13, 15}}};
    std::vector<ColourPair> pairs;
    // Each palette gives 3 pairs of inks and 3 * 3 pairs of ink and background, 24 over both.
    // Starting j after i leaves out an ink paired with itself and mirrored pairs.
    for (const auto& inks : Inks) {
        for (size_t i = 0; i < inks.size(); ++i) {
            for (size_t j = i + 1; j < inks.size(); ++j) pairs.push_back({inks[i], inks[j]});
            for (uint8_t bg : Backgrounds) pairs.push_back({inks[i], bg});
        }
    }
    return pairs;
}

}  // namespace host
