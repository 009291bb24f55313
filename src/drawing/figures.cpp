// SPDX-License-Identifier: GPL-3.0-or-later
// The figures of the scenes, drawn from point lists, circles and ellipses and filled by flood fill.
#include "drawing/figures.h"

#include <array>

#include "common/display.h"
#include "common/helpers.h"
#include "drawing/items.h"
#include "platform/graphics.h"

namespace drawing {
namespace {

// Builds each figure from fractions of one size s laid out as offsets around a centre, with
// integer division dropping the remainders. Drawing colour, line style and fill style are graphics
// state shared by the whole program, so the order inside a figure matters: set the colour, close
// the outline in it, then flood from a seed inside, because the flood takes the current colour as
// its border. The railway bodies pass through one helper that adds the wheels, and the parachutist
// is put together from two other figures.
void LineWidth(uint16_t width)
{
    platform::SetLineStyle(platform::SolidLn, 0, width);
}

// Fills from (x, y), bounded by the drawing colour, in the fill style already set.
void FloodHere(int x, int y)
{
    platform::FloodFill(x, y, platform::GetColor());
}

// Sets the outline colour and thin solid lines, as most figures begin.
void Begin(uint8_t outline)
{
    platform::SetColor(outline);
    LineWidth(platform::NormWidth);
}

// The body of a railway vehicle, filled from its centre, on two wheels.
void DrawVehicle(std::span<const Point> body, int x, int y, int s, uint8_t outline, uint8_t fill)
{
    // With s = 20 the wheels have radius 5 and centres at (x - 10, y + 15) and (x + 10, y + 15), a
    // quarter of s below a body floor at y + 10. A body passed here needs its floor at y + s/2 and
    // (x, y) inside it, where the fill starts.
    const int q = s >> 2;
    const int m = s >> 1;
    DrawFilledOutline(body, x, y, outline, fill);
    DrawCircle(x - m, y + 3 * q, q, outline, fill);
    DrawCircle(x + m, y + 3 * q, q, outline, fill);
}

}  // namespace

// The display is asked on each call. Callers use the result for vertical offsets only and keep s
// for horizontal ones.
int HerculesHeight(int s)
{
    return common::OnHercules() ? RoundHalfAway(s * common::AspectRatio) : s;
}

void DrawGun(int x, int y, int s, uint8_t outline, uint8_t fill)
{
    const int q = s >> 2;
    const int m = s >> 1;
    // With s = 20 the block spans y - 10 to y + 10 and the barrel x - 5 to x + 5, up to y - 20. No
    // line separates the barrel from the block, so the single fill from the centre reaches both.
    const std::array<Point, 8> outline_points = {{
        {x - s, y + m},
        {x - s, y - m},
        {x - q, y - m},
        {x - q, y - s},
        {x + q, y - s},
        {x + q, y - m},
        {x + s, y - m},
        {x + s, y + m},
    }};
    DrawFilledOutline(outline_points, x, y, outline, fill);
}

// The line style is left alone, so a thick width left behind by DrawDart shows in the rim.
void DrawDisc(int x, int y, int r, uint8_t outline, uint8_t fill)
{
    platform::SetColor(outline);
    platform::SetFillStyle(platform::SolidFill, fill);
    platform::Circle(x, y, r);
    FloodHere(x, y);
    common::ResetColour();
}

void DrawOval(int x, int y, int xr, int yr, uint8_t outline, uint8_t fill)
{
    Begin(outline);
    platform::Ellipse(x, y, 0, 360, xr, yr);
    FillFrom(x, y, fill);
    common::ResetColour();
}

void DrawCreature(int x, int y, int s, uint8_t knob_fill, uint8_t head_fill, uint8_t eye_fill,
                  uint8_t mouth_colour, uint8_t smiling)
{
    // With s = 40 these are 4, 8, 5, 10 and 20: knobs at (x ± 28, y - 32), a head 80 wide and 40
    // high, eyes at (x ± 16, y - 5).
    const int a = s / 10;
    const int b = s / 5;
    const int c = s / 7;
    const int q = s >> 2;
    const int m = s >> 1;
    Begin(common::MaxColour);
    platform::SetFillStyle(platform::SolidFill, knob_fill);
    for (const int side : {-1, 1}) {
        platform::Circle(x + side * 7 * a, y - 4 * b, c);
        FloodHere(x + side * 7 * a, y - 4 * b);
    }
    // The stalks end at the knob centres, which are the seeds of the fills above. Drawn earlier,
    // they would put the border colour on the seeds and the knobs would stay empty.
    platform::Line(x - 2 * b, y - 2 * b, x - 7 * a, y - 4 * b);
    platform::Line(x + 2 * b, y - 2 * b, x + 7 * a, y - 4 * b);
    platform::SetFillStyle(platform::SolidFill, head_fill);
    platform::Ellipse(x, y, 0, 360, s, m);
    FloodHere(x, y);
    platform::SetFillStyle(platform::SolidFill, eye_fill);
    for (const int side : {-1, 1}) {
        platform::Circle(x + side * 2 * b, y - c, q);
        FloodHere(x + side * 2 * b, y - c);
    }
    // The mouth comes after the floods, which stop only at MaxColour and would paint over a mouth
    // of another colour.
    platform::SetColor(mouth_colour);
    LineWidth(platform::ThickWidth);
    // With s = 40 the smile is lowest at y + 10 and the frown highest at y + 6, both within the
    // lower half of the head, which ends at y + 20.
    if (smiling != 0) {
        // The lower arc of an ellipse centred just above the mouth.
        platform::Ellipse(x, y - q, 225, 315, s, m);
    } else {
        // The upper arc of an ellipse centred below the mouth.
        platform::Ellipse(x, y + 2 * (s / 3), 45, 135, s, m);
    }
    LineWidth(platform::NormWidth);
    common::ResetColour();
}

void DrawDart(int x, int y, int s, uint8_t outline, uint8_t fill, uint8_t shaft_colour,
              uint8_t band_colour)
{
    // With s = 24 the oval runs from y - 16 to y + 8, the shaft from y + 8 to the tail's notch at
    // y + 12, and the point from y - 16 up to y - 24.
    const int t = s / 3;
    const int q = s >> 2;
    const int m = s >> 1;
    const int head_y = y - s / 6;
    Begin(outline);
    platform::SetFillStyle(platform::SolidFill, fill);
    platform::Ellipse(x, head_y, 0, 360, q, m);
    FloodHere(x, head_y);
    platform::SetColor(outline);
    const std::array<Point, 6> tail = {{
        {x - q, y + s - 2},
        {x - q, y + 2 * t},
        {x, y + m},
        {x + q, y + 2 * t},
        {x + q, y + s - 2},
        {x, y + 3 * q},
    }};
    DrawOutline(tail);
    // The seed must lie between the tail's upper notch and its lower one: with s = 24 it is y +
    // 16, between y + 12 and y + 18.
    FloodHere(x, y + 5 * (s >> 3) + 1);
    platform::SetColor(shaft_colour);
    LineWidth(platform::ThickWidth);
    platform::Line(x, y + t, x, y + m);
    LineWidth(platform::NormWidth);
    platform::Line(x, y - 2 * t, x, y - s);
    // The band is laid over the finished oval; drawn before the flood, it would be painted over
    // or, in the outline colour, would cut the fill in two.
    platform::SetColor(band_colour);
    LineWidth(platform::ThickWidth);
    platform::Line(x - q, head_y, x + q, head_y);
    // The width stays thick: the next figure that wants thin lines sets them.
    common::ResetColour();
}

void DrawStickFigure(int x, int y, int s, uint8_t colour)
{
    const int h = HerculesHeight(s);
    const int b = h / 5;
    const int m = s >> 1;
    Begin(colour);
    platform::SetFillStyle(platform::SolidFill, colour);
    // The radius comes from s, not h, because Circle already shortens the vertical radius for the
    // pixel aspect; only the centre's offset uses h.
    platform::Circle(x, y - 3 * b, 2 * (s / 5));
    FloodHere(x, y - 3 * b);
    LineWidth(common::OnHercules() ? platform::ThickWidth : platform::NormWidth);
    // The trunk starts inside the solid head, so no gap shows at the neck: with h = 20 it begins
    // at y - 10, and the head's centre is at y - 12.
    platform::Line(x, y - (h >> 1), x, y + b);
    platform::Line(x - m, y, x + m, y);
    platform::Line(x, y + b, x - m, y + 4 * b);
    platform::Line(x, y + b, x + m, y + 4 * b);
    LineWidth(platform::NormWidth);
    common::ResetColour();
}

void DrawCanopy(int x, int y, int s, uint8_t outline, uint8_t fill)
{
    const int h = HerculesHeight(s);
    Begin(outline);
    platform::SetFillStyle(platform::SolidFill, fill);
    platform::Ellipse(x, y, 0, 180, s, s);
    // This line closes the half ellipse; without it the flood would run out below the canopy.
    platform::Line(x - s, y, x + s, y);
    FloodHere(x, y - (s >> 1));
    platform::Line(x - s, y, x, y + h);
    platform::Line(x, y + h, x + s, y);
    common::ResetColour();
}

void DrawParachutist(int x, int y, int s, uint8_t canopy_colour, uint8_t figure_colour)
{
    DrawCanopy(x, y, s, canopy_colour, canopy_colour);
    // Where h equals s, the cords meet at (x, y + s), exactly where the figure's arms cross its
    // trunk.
    DrawStickFigure(x, y + s, s >> 1, figure_colour);
}

void DrawTree(int x, int y, int s, uint8_t trunk_colour, uint8_t crown_colour)
{
    // With s = h = 24 the trunk is 6 wide from y + 8 to y + 24, and its seed at y + 12 lies below
    // the crown's base.
    const int h = HerculesHeight(s);
    const int half_trunk = s >> 3;
    const int crown_base = y + h / 3;
    // The trunk keeps the line style in force.
    platform::SetColor(trunk_colour);
    const std::array<Point, 4> trunk = {{
        {x - half_trunk, y + h},
        {x - half_trunk, crown_base},
        {x + half_trunk, crown_base},
        {x + half_trunk, y + h},
    }};
    DrawOutline(trunk);
    FillFrom(x, y + (h >> 1), trunk_colour);

    const int t = s / 3;
    const int k = s / 6;
    const int n = h / 9;
    Begin(crown_colour);
    // The tiers are one outline, open to each other down the middle, so a single seed in the upper
    // part fills all three.
    const std::array<Point, 11> crown = {{
        {x - s, crown_base},
        {x - k, y - n},
        {x - 2 * t, y - n},
        {x - k, y - 5 * n},
        {x - t, y - 5 * n},
        {x, y - h},
        {x + t, y - 5 * n},
        {x + k, y - 5 * n},
        {x + 2 * t, y - n},
        {x + k, y - n},
        {x + s, crown_base},
    }};
    DrawOutline(crown);
    if (common::OnHercules()) {
        // One colour only: the crown shows as a checkerboard beside the solid trunk.
        platform::SetFillPattern(HalfPattern, crown_colour);
        FloodHere(x, y - (h >> 1));
        // The fill pattern is shared state, so a solid one is put back to keep the checkerboard
        // out of a later fill that sets no style.
        platform::SetFillPattern(FullPattern, crown_colour);
    } else {
        FillFrom(x, y - (h >> 1), crown_colour);
    }
    common::ResetColour();
}

void DrawJug(int x, int y, int s, uint8_t colour)
{
    const int t = s / 3;
    const int k = s / 6;
    const int f = 5 * (s / 6);
    const int m = s >> 1;
    Begin(colour);
    platform::SetFillStyle(platform::SolidFill, colour);
    const std::array<Point, 8> body = {{
        {x - 2 * t, y + 2 * t},
        {x - t, y},
        {x - t, y - m},
        {x - 2 * t, y - 2 * t},
        {x + f, y - 2 * t},
        {x + f, y},
        {x + t, y},
        {x + 2 * t, y + 2 * t},
    }};
    const std::array<Point, 4> handle_opening = {{
        {x + t, y - k},
        {x + t, y - m},
        {x + 2 * t, y - m},
        {x + 2 * t, y - k},
    }};
    DrawOutline(body);
    // The opening has to be outlined before the flood, which then flows round it and leaves it
    // empty. With s = 24 it spans x + 8 to x + 16, and the strip out to x + 20 becomes the handle.
    DrawOutline(handle_opening);
    FloodHere(x, y);
    common::ResetColour();
}

void DrawCup(int x, int y, int s, uint8_t colour)
{
    const int m = s >> 1;
    Begin(colour);
    platform::SetFillStyle(platform::SolidFill, colour);
    platform::Ellipse(x, y, 180, 360, s, s);
    platform::Line(x - s, y, x + s, y);
    // The seed is one pixel below the rim, since the rim itself is in the border colour.
    FloodHere(x, y + 1);
    platform::Line(x + s, y, x + s + m, y);
    platform::Line(x + s + m, y, x + s + m, y + m);
    // The line runs on to x so that it surely meets the curved wall; the part inside the bowl has
    // the bowl's colour and does not show.
    platform::Line(x + s + m, y + m, x, y + m);
    common::ResetColour();
}

void DrawEngine(int x, int y, int s, uint8_t outline, uint8_t fill)
{
    const int q = s >> 2;
    const int m = s >> 1;
    const int top = y - s + 2;
    // With s = 20 the chimney spans x - 10 to x - 5 and the cab roof x + 5 to x + 20, both at y -
    // 18. The floor at y + 10 is the closing line from the last point back to the first.
    const std::array<Point, 15> body = {{
        {x - s, y + m},
        {x - s, y - q},
        {x - 3 * q, y - m},
        {x - m, y - m},
        {x - m, top},
        {x - q, top},
        {x - q, y - m},
        {x + q, y - m},
        {x + q, top},
        {x + s, top},
        {x + s, y - 3 * q},
        {x + 3 * q, y - 3 * q},
        {x + 3 * q, y - m},
        {x + s, y - q},
        {x + s, y + m},
    }};
    DrawVehicle(body, x, y, s, outline, fill);
}

void DrawCarriage(int x, int y, int s, uint8_t outline, uint8_t fill)
{
    const int q = s >> 2;
    const int m = s >> 1;
    // With s = 20 the roof is at y - 15 between x - 15 and x + 15, and slopes down to the walls at
    // y - 10.
    const std::array<Point, 6> body = {{
        {x - s, y + m},
        {x - s, y - m},
        {x - 3 * q, y - 3 * q},
        {x + 3 * q, y - 3 * q},
        {x + s, y - m},
        {x + s, y + m},
    }};
    DrawVehicle(body, x, y, s, outline, fill);
}

void DrawVan(int x, int y, int s, uint8_t outline, uint8_t fill)
{
    const int m = s >> 1;
    // The roof is level with the engine's cab, y - 18 for s = 20. The three vehicles share floor,
    // wheels and width 2s, so equal sizes with centres 2s apart stand end to end.
    const std::array<Point, 4> body = {{
        {x - s, y + m},
        {x - s, y - s + 2},
        {x + s, y - s + 2},
        {x + s, y + m},
    }};
    DrawVehicle(body, x, y, s, outline, fill);
}

}  // namespace drawing
