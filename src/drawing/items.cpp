// SPDX-License-Identifier: GPL-3.0-or-later
// Shapes, pip faces and numbers, drawn with lines, arcs and flood fills.
#include "drawing/items.h"

#include <array>
#include <cmath>

#include "common/display.h"
#include "common/helpers.h"
#include "platform/console.h"
#include "platform/graphics.h"

namespace drawing {
namespace {

void SolidThinLines()
{
    platform::SetLineStyle(platform::SolidLn, 0, platform::NormWidth);
}

// A pip place of the 3x3 grid, in units of the spacing from the face's centre.
struct PipPlace {
    int8_t dx = 0;
    int8_t dy = 0;
};

constexpr PipPlace TL{-1, -1}, TC{0, -1}, TR{1, -1};
constexpr PipPlace ML{-1, 0}, C{0, 0}, MR{1, 0};
constexpr PipPlace BL{-1, 1}, BC{0, 1}, BR{1, 1};

// The pips of a value, in the order they are drawn.
struct PipFace {
    uint8_t count = 0;
    std::array<PipPlace, 9> places{};
};

// Row v is the face of value v; value 0 has no pips.
constexpr std::array<PipFace, 10> PipTable = {{
    {0, {}},
    {1, {C}},
    {2, {TL, BR}},
    {3, {TL, C, BR}},
    {4, {TL, TR, BL, BR}},
    {5, {TL, TR, C, BL, BR}},
    {6, {TL, TR, ML, MR, BL, BR}},
    {7, {TL, TR, ML, C, MR, BL, BR}},
    {8, {TL, TC, TR, ML, MR, BL, BC, BR}},
    {9, {TL, TC, TR, ML, C, MR, BL, BC, BR}},
}};

}  // namespace

int RoundHalfAway(double v)
{
    return std::lround(v);
}

void DrawOutline(std::span<const Point> points)
{
    for (size_t i = 0; i < points.size(); ++i) {
        const Point& a = points[i];
        const Point& b = points[(i + 1) % points.size()];
        platform::Line(a.x, a.y, b.x, b.y);
    }
}

void FillFrom(int x, int y, uint8_t fill)
{
    platform::SetFillStyle(platform::SolidFill, fill);
    platform::FloodFill(x, y, platform::GetColor());
}

void DrawFilledOutline(std::span<const Point> points, int seed_x, int seed_y, uint8_t outline,
                       uint8_t fill)
{
    platform::SetColor(outline);
    SolidThinLines();
    DrawOutline(points);
    FillFrom(seed_x, seed_y, fill);
    common::ResetColour();
}

void DrawCircle(int x, int y, int r, uint8_t outline, uint8_t fill)
{
    platform::SetColor(outline);
    SolidThinLines();
    platform::Circle(x, y, r);
    FillFrom(x, y, fill);
    common::ResetColour();
}

void DrawSemicircle(int x, int y, int r, uint8_t outline, uint8_t fill)
{
    platform::SetColor(outline);
    platform::Arc(x, y, 0, 180, r);
    SolidThinLines();
    platform::Line(x - r, y, x + r, y);
    FillFrom(x, y - 1, fill);
    common::ResetColour();
}

void DrawTriangle(int x, int y, int s, uint8_t outline, uint8_t fill)
{
    const std::array<Point, 3> corners = {{{x - s, y + s}, {x, y - s}, {x + s, y + s}}};
    DrawFilledOutline(corners, x, y, outline, fill);
}

void DrawSquare(int x, int y, int s, uint8_t outline, uint8_t fill)
{
    const int h = RoundHalfAway(s * common::AspectRatio);
    const std::array<Point, 4> corners = {
        {{x - s, y + h}, {x - s, y - h}, {x + s, y - h}, {x + s, y + h}}};
    DrawFilledOutline(corners, x, y, outline, fill);
}

void DrawRectangle(int x, int y, int w, int h, uint8_t outline, uint8_t fill)
{
    const std::array<Point, 4> corners = {
        {{x - w, y + h}, {x - w, y - h}, {x + w, y - h}, {x + w, y + h}}};
    DrawFilledOutline(corners, x, y, outline, fill);
}

void DrawPolygon(int x, int y, int r, uint16_t no_sides, uint8_t arc_colour, uint8_t outline,
                 uint8_t fill)
{
    if (no_sides == 0 || no_sides > 255) {
        platform::Write("NoSides must be in range 1..255");
        return;
    }
    SolidThinLines();
    platform::SetFillStyle(platform::SolidFill, fill);
    const double step = 360.0 / no_sides;
    // A square stands on a side; every other polygon has a corner at the top.
    const double start = no_sides == 4 ? 135.0 : 90.0;
    const auto angle = [](double a) {
        int whole = RoundHalfAway(a);
        if (whole > 360) whole -= 360;
        return whole;
    };
    Point from;
    for (uint16_t i = 1; i <= no_sides; ++i) {
        platform::SetColor(arc_colour);
        platform::Arc(x, y, angle(start + (i - 1) * step), angle(start + i * step), r);
        platform::SetColor(outline);
        platform::ArcCoordsType arc;
        platform::GetArcCoords(arc);
        // After the first side every side starts where the last one ended, so rounding of
        // the arc ends cannot leave a gap for the fill to leak through.
        if (i == 1) from = {arc.xstart, arc.ystart};
        platform::Line(from.x, from.y, arc.xend, arc.yend);
        from = {arc.xend, arc.yend};
    }
    platform::FloodFill(x, y, platform::GetColor());
    common::ResetColour();
}

void DrawPips(int x, int y, int c, int r, uint8_t value, uint8_t outline, uint8_t fill)
{
    if (value == 0) return;
    platform::SetColor(outline);
    SolidThinLines();
    platform::SetFillStyle(platform::SolidFill, fill);
    if (value >= PipTable.size()) return;
    const PipFace& face = PipTable[value];
    for (uint8_t i = 0; i < face.count; ++i) {
        const int px = x + face.places[i].dx * c;
        const int py = y + face.places[i].dy * c;
        platform::Circle(px, py, r);
        platform::FloodFill(px, py, outline);
    }
}

void DrawNumber(int x, int y, uint16_t value, uint8_t colour, uint16_t size)
{
    platform::SetColor(colour);
    platform::SetTextStyle(platform::DefaultFont, platform::HorizDir, size);
    platform::SetTextJustify(platform::CenterText, platform::CenterText);
    platform::OutTextXY(x, y, common::IntToStr(value));
    common::ResetColour();
}

}  // namespace drawing
