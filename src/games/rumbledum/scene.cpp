// SPDX-License-Identifier: GPL-3.0-or-later
// RUMBLEDUM's station: the building, the ground and rails, the vehicles and their sprites.
#include "games/rumbledum/scene.h"

#include <span>
#include <string_view>

#include "common/display.h"
#include "common/helpers.h"
#include "drawing/figures.h"
#include "drawing/items.h"
#include "drawing/sprites.h"
#include "platform/graphics.h"

namespace rumbledum {

RoundState Round;

namespace {

constexpr std::string_view StationName = "RUMBLEDUM STATION";

// How a vehicle is painted on the display in use.
struct CarPaint {
    uint8_t body_fill = 0;
    uint16_t number_size = 1;
    uint16_t pip_radius = 1;
};

CarPaint CarPaintForDisplay()
{
    if (common::OnHercules()) return {common::Ink0, 2, 4};
    return {common::Ink2, 1, 1};
}

// A line from (x1, y1) to (x2, y2) in the drawing colour.
struct Segment {
    int x1 = 0;
    int y1 = 0;
    int x2 = 0;
    int y2 = 0;
};

void DrawSegments(std::span<const Segment> segments)
{
    for (const Segment& s : segments) platform::Line(s.x1, s.y1, s.x2, s.y2);
}

void FillSolid(int x, int y, uint8_t colour)
{
    platform::SetFillStyle(platform::SolidFill, colour);
    platform::FloodFill(x, y, platform::GetColor());
}

}  // namespace

Layout MakeLayout()
{
    const int max_x = common::MaxX;
    const int max_y = common::MaxY;
    Layout l;
    l.slot_unit = (max_x + 1u) / 20;
    l.track_y = (max_y / 3) * 2;
    l.car_half = ((max_x + 1u) / 10 - 4) >> 1;
    for (size_t i = 0; i < TrainLength; ++i) l.slot_x[i] = (2 * i + 1) * l.slot_unit;
    return l;
}

int RailsLeft(size_t k)
{
    return Round.layout.slot_x[k] - Round.layout.car_half;
}

int RailsTop()
{
    return Round.layout.track_y - Round.layout.car_half;
}

int RaisedTop()
{
    return (common::MaxY >> 1) - Round.layout.car_half;
}

void PutCar(size_t k)
{
    const CarSprite& car = Round.cars[k];
    platform::PutImage(car.left, car.top, car.image.Data(), platform::XORPut);
}

void MoveCar(size_t k, int left, int top)
{
    PutCar(k);
    Round.cars[k].left = left;
    Round.cars[k].top = top;
    PutCar(k);
}

void ReleaseCars()
{
    for (CarSprite& car : Round.cars) car.image.Release();
}

void DrawTrainCar(int x, int y, uint16_t h, size_t k)
{
    const CarPaint paint = CarPaintForDisplay();
    const uint16_t v = Round.train_values[k];
    if (v == Round.sorted_values.front())
        drawing::DrawEngine(x, y, h, common::Ink3, paint.body_fill);
    else if (v == Round.sorted_values.back())
        drawing::DrawVan(x, y, h, common::Ink3, paint.body_fill);
    else
        drawing::DrawCarriage(x, y, h, common::Ink3, paint.body_fill);

    if (Round.play_type == 1)
        drawing::DrawPips(x, y - (h >> 3), h / 3, paint.pip_radius, v, common::Ink1, common::Ink1);
    else
        drawing::DrawNumber(x, y, v, common::Ink1, paint.number_size);
    common::ResetColour();
}

void DrawStationGround()
{
    const Layout& l = Round.layout;
    const int g = l.track_y + l.car_half - 1;
    platform::SetColor(common::Ink3);
    platform::Line(0, g, common::MaxX, g);
    FillSolid(common::MaxX >> 1, l.track_y + l.car_half + 2, 1);
    common::ResetColour();
}

void DrawStation()
{
    const int max_x = common::MaxX;
    const int max_y = common::MaxY;
    const int u = max_y / 12;
    const int v = max_x / 6;
    const int w = max_y / 24;
    const int q = max_x / 12;
    const int e = max_x / 24;
    const int f = max_x >> 2;

    // The roof meets the screen edges at 3U, with a flat top from V to 5V at U, and a closed
    // wing box at each side from 3U to 5U.
    platform::SetColor(common::Ink3);
    const std::array<Segment, 9> building = {{
        {0, 5 * u, v, 5 * u},
        {v, 5 * u, v, 3 * u},
        {v, 3 * u, 0, 3 * u},
        {0, 3 * u, v, u},
        {v, u, 5 * v, u},
        {5 * v, u, max_x, 3 * u},
        {max_x, 3 * u, 5 * v, 3 * u},
        {5 * v, 3 * u, 5 * v, 5 * u},
        {5 * v, 5 * u, max_x, 5 * u},
    }};
    DrawSegments(building);
    // The roof and the hall down to the ground line; the wing boxes stay background.
    FillSolid(max_x >> 1, max_y / 3, common::Ink2);
    // The eaves close the roof, which becomes solid.
    platform::Line(0, 3 * u, max_x, 3 * u);
    FillSolid(max_x >> 1, max_y / 6, common::Ink3);

    const std::array<Segment, 3> chimney = {{
        {3 * q, u, 3 * q, 1},
        {3 * q, 1, 2 * v, 1},
        {2 * v, 1, 2 * v, u},
    }};
    DrawSegments(chimney);
    FillSolid(7 * e, w, common::Ink2);

    platform::SetColor(common::Ink0);
    const std::array<Segment, 4> board = {{
        {f, 9 * w, f, 7 * w},
        {f, 7 * w, 3 * f, 7 * w},
        {3 * f, 7 * w, 3 * f, 9 * w},
        {3 * f, 9 * w, f, 9 * w},
    }};
    DrawSegments(board);
    FillSolid(max_x >> 1, 8 * w, common::Ink0);

    platform::SetColor(common::Ink1);
    platform::SetTextStyle(platform::DefaultFont, platform::HorizDir, common::OnHercules() ? 2 : 1);
    platform::SetTextJustify(platform::CenterText, platform::CenterText);
    platform::OutTextXY(max_x >> 1, max_y / 3 - 1, StationName);

    // Three rails over the ground line, and the stripes across the roof.
    platform::SetColor(common::Ink0);
    const int foot = Round.layout.track_y + Round.layout.car_half;
    for (int y = foot; y >= foot - 2; --y) platform::Line(0, y, max_x, y);
    for (int y = 3 * w; y <= 5 * w; y += w) platform::Line(1, y, max_x - 1, y);
    common::ResetColour();

    // One lit colour: the ground below the rails is shaded instead of solid.
    if (common::OnHercules()) {
        platform::SetFillPattern(drawing::HalfPattern, common::Ink3);
        platform::FloodFill(1, max_y - 2, common::Ink0);
    }
}

void SetUpScene()
{
    const Layout& l = Round.layout;
    const int h = l.car_half;
    for (size_t k = 0; k < TrainLength; ++k) {
        const int x = l.slot_x[k];
        const int y = l.track_y;
        DrawTrainCar(x, y, l.car_half, k);
        CarSprite& car = Round.cars[k];
        drawing::CaptureImage(car.image, x - h, y - h, x + h, y + h);
        car.left = RailsLeft(k);
        car.top = RailsTop();
        // The capture put over itself clears the screen again for the next vehicle.
        PutCar(k);
    }

    DrawStationGround();
    DrawStation();

    const int wing_foot = (common::MaxY / 12) * 5;
    platform::SetColor(3);
    platform::Line(0, wing_foot, 0, common::MaxY);
    platform::Line(common::MaxX, wing_foot, common::MaxX, common::MaxY);

    for (size_t k = 0; k < TrainLength; ++k) PutCar(k);
}

}  // namespace rumbledum
