// SPDX-License-Identifier: GPL-3.0-or-later
// TANGLEWICK's scene: the round's state, its twelve sprites, the background pieces and the effects.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "platform/system.h"

namespace tanglewick {

// Places and sizes of the scene, computed from MaxX and MaxY with truncating division,
// in the coordinates of the play viewport.
struct Layout {
    uint16_t c = 0;     // column width: column k (1..5) has its centre at (k + 1) * c
    uint16_t r = 0;     // row height: the targets' centres at y = r, the dart's at 5r
    uint16_t s = 0;     // a target's size
    uint16_t item = 0;  // an item's half-width, and the figure's size
    uint16_t step = 0;  // how far the dart rises at each step of its flight
};

// The layout for the open graphics mode.
Layout MakeLayout();

// The round's sprites. Target and Item each name the first of five images.
enum class Sprite : uint8_t { Figure = 0, Target = 1, Dart = 6, Item = 7 };
constexpr size_t SpriteCount = 12;

// The value a target takes once it is solved.
constexpr uint16_t SolvedValue = 9999;

// Everything a round needs, made afresh at the start of every round; the sprites are released
// at its end.
struct RoundState {
    uint8_t play_type = 1;  // 1 Shapes, 2 Dominoes, 3 Numbers
    Layout layout;
    std::array<uint16_t, 5> target_value{};   // targets 1..5, left to right (index k - 1)
    std::array<uint16_t, 5> ordered_value{};  // the same values ascending: the order to hit
    uint8_t next_index = 1;                   // 1..5: ordered_value[next_index - 1] is wanted
    uint8_t hits = 0;                         // targets solved, 0..5
    uint8_t misses = 0;                       // wrong targets hit, 0..3
    int16_t dart_x = 0;                       // the dart's centre: one of 2c .. 6c
    int16_t dart_y = 0;                       // always 5r
    std::array<platform::Image, SpriteCount> sprites;
};

// The round being played; the child's side of a test reads it to aim.
extern RoundState Round;

// The image of a sprite; k (1..5) picks one of the five target or item images.
platform::Image& SpriteImage(Sprite sprite, int k = 1);
// Puts a sprite with its top-left corner at (x, y), with XORPut or NormalPut.
void PutSprite(Sprite sprite, int k, int x, int y, uint16_t op);

// Puts item sprite m (1..5) where the m-th solved item lies in the side strip's stack, the first
// at the bottom: with XORPut as it is solved, plainly (NormalPut) after the win.
void PutStackItem(int m, uint16_t op);
// The centre x of column k (1..5).
int ColumnX(int k);

// Draws a parachutist at the first column's place, captures it and erases it.
void BuildFigureSprite();
// Draws the five targets in their row and captures them; they stay on the screen.
void BuildTargetSprites();
// Draws, captures and erases the dart, then the items of the five values in ascending order.
void BuildDartSprites();

// The solid strip left of the first column, where the solved items stack up.
void DrawSideStrip();
// The thick hill line across the play area, with the ground below it filled except on
// Hercules.
void DrawHorizon();
// Chance marker n (1 left, 2 right; 3 draws nothing) on its flat stretch of the hill, shown or
// painted out.
void DrawChanceMarker(uint8_t n, bool show);
// Target k at (x, y): a disc with a hatched box below it and the item on it, or for Shapes the
// polygon of its value alone.
void DrawDartTarget(int x, int y, int k, int s);

// Puts the figure over each of the five columns with XOR, its top at y: drawn, or removed again.
void DrawFigureRow(int y);
// The row of figures sinks from the top row to the ground in eight steps, with a tune whose
// length unit is t ticks.
void DescendFigures(uint8_t t);

// Fifty random sparks over solved target k.
void Sparkle(int k);
// "Ouch!" under the figure at the dart's column for 12 ticks.
void SayOuch();
// The solved items stacked plainly in the side strip, a rising note for each, labelled with
// their values unless they are numbers.
void ShowStack();
// Clears the upper third of the play area pixel by pixel, row by row from the top, in about a
// second.
void Wipe();

}  // namespace tanglewick
