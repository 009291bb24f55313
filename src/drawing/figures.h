// SPDX-License-Identifier: GPL-3.0-or-later
// The recurring figures of the scenes: gun, discs, creature, dart, parachutist, tree, jug, cup,
// train.
#pragma once

#include <cstdint>

#include "platform/bgi_state.h"

namespace drawing {

// The height h of the figures that are shortened on Hercules: s, or there s x AspectRatio rounded.
int HerculesHeight(int s);

// Each figure is drawn at a centre (x, y) with a size s, sets its own colours, uses solid
// thin lines unless it says otherwise, fills with flood fills bounded by the drawing colour,
// and ends with the drawing colour at MaxColour. Some figures are shortened vertically on
// Hercules: their height h is Round(s * AspectRatio) there and s elsewhere.

// Fill patterns: a 50% checkerboard, and every pixel set.
constexpr platform::FillPatternType HalfPattern = {0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55};
constexpr platform::FillPatternType FullPattern = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

// A block 2s wide and s high with a barrel s/2 wide rising to y - s.
void DrawGun(int x, int y, int s, uint8_t outline, uint8_t fill);
// A circle filled from its centre, its outline in the line style in force.
void DrawDisc(int x, int y, int r, uint8_t outline, uint8_t fill);
// An ellipse with radii xr and yr, filled.
void DrawOval(int x, int y, int xr, int yr, uint8_t outline, uint8_t fill);
// A creature's head with two antennae and two eyes, outlined in MaxColour; a smiling flag
// of 0 frowns, anything else smiles.
void DrawCreature(int x, int y, int s, uint8_t knob_fill, uint8_t head_fill, uint8_t eye_fill,
                  uint8_t mouth_colour, uint8_t smiling);
// A dart pointing up: an oval head crossed by a band, a shaft and a tail. Leaves the line
// width at 3.
void DrawDart(int x, int y, int s, uint8_t outline, uint8_t fill, uint8_t shaft_colour,
              uint8_t band_colour);
// A stick figure with a filled round head; its lines are 3 pixels wide on Hercules.
void DrawStickFigure(int x, int y, int s, uint8_t colour);
// A half-ellipse canopy above y, filled, with two cords meeting at (x, y + h).
void DrawCanopy(int x, int y, int s, uint8_t outline, uint8_t fill);
// A solid canopy with a stick figure of half its size hanging below it.
void DrawParachutist(int x, int y, int s, uint8_t canopy_colour, uint8_t figure_colour);
// A solid trunk under a crown of three tiers; on Hercules the crown is a checkerboard.
void DrawTree(int x, int y, int s, uint8_t trunk_colour, uint8_t crown_colour);
// A solid jug with its spout to the left and an empty handle opening to the right.
void DrawJug(int x, int y, int s, uint8_t colour);
// A solid half-ellipse cup below y with a handle to the right.
void DrawCup(int x, int y, int s, uint8_t colour);
// Railway vehicles on two wheels: an engine with a sloping front, a chimney and a cab on
// the right; a carriage with bevelled roof corners; a tall van.
void DrawEngine(int x, int y, int s, uint8_t outline, uint8_t fill);
void DrawCarriage(int x, int y, int s, uint8_t outline, uint8_t fill);
void DrawVan(int x, int y, int s, uint8_t outline, uint8_t fill);

}  // namespace drawing
