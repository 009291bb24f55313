// SPDX-License-Identifier: GPL-3.0-or-later
// The suite's icon: a few shapes in the CGA's colours, smoothed by sampling each pixel 4x4.
#include "host/icon.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace host {
namespace {

// Shapes in the unit square, (0, 0) top left; later shapes cover earlier ones.
struct Disc {
    double x, y, r;
};

constexpr double TileCorner = 0.18;
constexpr Disc Ball = {0.5, 0.42, 0.3};
constexpr double PipRadius = 0.06;
constexpr std::array<Disc, 3> Pips = {{
    {0.5 - 0.14, 0.42 - 0.14, PipRadius},
    {0.5, 0.42, PipRadius},
    {0.5 + 0.14, 0.42 + 0.14, PipRadius},
}};

bool InDisc(const Disc& d, double x, double y)
{
    return (x - d.x) * (x - d.x) + (y - d.y) * (y - d.y) <= d.r * d.r;
}

// A square tile with rounded corners, inset a little from the icon's edge.
bool InTile(double x, double y)
{
    constexpr double Inset = 0.03;
    const double cx = std::clamp(x, Inset + TileCorner, 1 - Inset - TileCorner);
    const double cy = std::clamp(y, Inset + TileCorner, 1 - Inset - TileCorner);
    return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= TileCorner * TileCorner &&
           x >= Inset && x <= 1 - Inset && y >= Inset && y <= 1 - Inset;
}

// The gun: a triangle pointing up at the ball, standing on the tile's lower edge.
bool InGun(double x, double y)
{
    constexpr double Top = 0.76, Bottom = 0.9, HalfBase = 0.12;
    if (y < Top || y > Bottom) return false;
    return std::abs(x - 0.5) <= HalfBase * (y - Top) / (Bottom - Top);
}

// The colour of one sample, or 0 for the transparent outside.
uint32_t Sample(double x, double y)
{
    constexpr uint32_t Blue = 0xFF0000AA, Yellow = 0xFFFFFF55, Cyan = 0xFF55FFFF,
                       Black = 0xFF000000;
    if (!InTile(x, y)) return 0;
    for (const Disc& pip : Pips)
        if (InDisc(pip, x, y)) return Black;
    if (InDisc(Ball, x, y)) return Yellow;
    if (InGun(x, y)) return Cyan;
    return Blue;
}

}  // namespace

ScreenImage DrawIcon(int size)
{
    ScreenImage icon;
    icon.width = size;
    icon.height = size;
    icon.alpha = true;
    icon.pixels.assign(static_cast<size_t>(size) * static_cast<size_t>(size), 0);
    constexpr int Samples = 4;
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            // Premultiplied sums, so the tile's edge fades into the transparent outside.
            std::array<uint32_t, 4> sum{};
            for (int sy = 0; sy < Samples; ++sy) {
                for (int sx = 0; sx < Samples; ++sx) {
                    const uint32_t c = Sample((x + (sx + 0.5) / Samples) / size,
                                              (y + (sy + 0.5) / Samples) / size);
                    const uint32_t a = c >> 24;
                    sum[0] += a;
                    sum[1] += ((c >> 16) & 0xFF) * a / 255;
                    sum[2] += ((c >> 8) & 0xFF) * a / 255;
                    sum[3] += (c & 0xFF) * a / 255;
                }
            }
            constexpr uint32_t N = Samples * Samples;
            const uint32_t a = sum[0] / N;
            const auto unmultiply = [&](uint32_t s) {
                return sum[0] == 0 ? 0u : std::min<uint32_t>(255, s * 255 / sum[0]);
            };
            icon.pixels[static_cast<size_t>(y * size + x)] =
                a << 24 | unmultiply(sum[1]) << 16 | unmultiply(sum[2]) << 8 | unmultiply(sum[3]);
        }
    }
    return icon;
}

}  // namespace host
