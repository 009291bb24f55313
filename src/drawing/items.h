// SPDX-License-Identifier: GPL-3.0-or-later
// The items the games play with: filled shapes, pip faces and numbers, each drawn at a centre.
#pragma once

#include <cstdint>
#include <span>

namespace drawing {

// Every operation here draws in the current viewport, sets its own colours and line style,
// and ends with the drawing colour at MaxColour (DrawPips excepted). Outlines are filled by
// a flood fill from a point inside them, bounded by the outline colour, so an outline and
// fill of the same colour (as on Hercules) give a solid shape. Positions and sizes are ints
// here and in the figures; they narrow to the graphics calls' 16 bits only at those calls.

// A circle of horizontal radius r; its vertical radius is shortened by the pixel aspect.
void DrawCircle(int x, int y, int r, uint8_t outline, uint8_t fill);
// The upper half of a circle of radius r, its flat side on y. The dome takes the line
// width in force; the flat side is always thin.
void DrawSemicircle(int x, int y, int r, uint8_t outline, uint8_t fill);
// A triangle with its apex up, 2s wide and 2s high, not corrected for the aspect.
void DrawTriangle(int x, int y, int s, uint8_t outline, uint8_t fill);
// A square 2s wide whose height is shortened by AspectRatio, so it looks square.
void DrawSquare(int x, int y, int s, uint8_t outline, uint8_t fill);
// A rectangle with half-width w and half-height h, as given.
void DrawRectangle(int x, int y, int w, int h, uint8_t outline, uint8_t fill);
// A regular polygon inscribed in the aspect-corrected circle of radius r: a corner at the
// top, or with 4 sides a square standing on a side. Each side is found by drawing an arc
// in arc_colour (normally the background, so it does not show). A side count outside
// 1..255 writes a message at the console cursor instead and draws nothing.
void DrawPolygon(int x, int y, int r, uint16_t no_sides, uint8_t arc_colour, uint8_t outline,
                 uint8_t fill);
// A pip face: value 1..9 as pips of radius r on a 3x3 grid with spacing c. Value 0 does
// nothing at all; 10 and more set the colours and draw nothing. Leaves the drawing colour
// at the outline colour.
void DrawPips(int x, int y, int c, int r, uint8_t value, uint8_t outline, uint8_t fill);
// The decimal value centred on (x, y) in the default font at a whole size; the text style
// and justification stay set.
void DrawNumber(int x, int y, uint16_t value, uint8_t colour, uint16_t size);

// A corner of an outline, in viewport coordinates.
struct Point {
    int x = 0;
    int y = 0;
};

// Joins the points by lines in the drawing colour, and the last point back to the first.
void DrawOutline(std::span<const Point> points);
// Fills the area around (x, y) with fill, up to pixels of the drawing colour.
void FillFrom(int x, int y, uint8_t fill);
// The common filled shape: a thin solid outline of the points in the outline colour, filled
// from (seed_x, seed_y), and the drawing colour back at MaxColour.
void DrawFilledOutline(std::span<const Point> points, int seed_x, int seed_y, uint8_t outline,
                       uint8_t fill);
// Round(v) of the old arithmetic: to the nearest integer, halves away from zero.
int RoundHalfAway(double v);

}  // namespace drawing
