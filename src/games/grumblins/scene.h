// SPDX-License-Identifier: GPL-3.0-or-later
// GRUMBLINS's field: the round's state, its thirteen sprites, the number stack and the animations.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "platform/system.h"

namespace grumblins {

// Places and sizes of the scene, computed from MaxX and MaxY with truncating division, in the
// coordinates of the play viewport.
struct Layout {
    uint16_t column_width = 0;  // column i (1..5) has its centre at (i + 1) * column_width
    uint16_t half_column = 0;
    uint16_t unit = 0;
    uint16_t radius = 0;     // SpriteRadius: half a sprite's side
    uint16_t row = 0;        // the invaders start on it, the jug stands on 5 rows
    uint16_t band_line = 0;  // between the top band and the lower field
};

// The layout for the open graphics mode.
Layout MakeLayout();

// The round's sprites. Invader and Number each name the first of five images.
enum class Sprite : uint8_t { Tree = 0, Jug = 1, Invader = 2, Shot = 7, Number = 8 };
constexpr size_t SpriteCount = 13;

// The column value of a column whose invader was hit: no range gives it.
constexpr uint16_t HitValue = 199;

// An invader: the top-left corner of its captured box, which moves down, and whether it was hit.
struct Invader {
    int16_t left = 0;
    int16_t top = 0;
    uint8_t hit = 0;
};

// Everything a round needs, set afresh at the start of every round; the sprites are released at
// its end.
struct RoundState {
    uint8_t play_type = 2;  // always 2: the invaders carry numbers
    Layout layout;
    std::array<uint16_t, 5> numbers{};        // invader i shows numbers[i - 1]
    std::array<uint16_t, 5> targets{};        // the numbers ascending
    uint16_t target_index = 1;                // 1..5: targets[target_index - 1] is shot next
    std::array<uint16_t, 5> column_values{};  // the numbers, HitValue where an invader was hit
    // The values already drawn, which a new draw is compared against.
    std::array<uint16_t, 5> scratch = {HitValue, HitValue, HitValue, HitValue, HitValue};
    std::array<Invader, 5> invaders{};
    uint8_t hits = 0;         // invaders hit this round, 0..5
    uint8_t wrong_shots = 0;  // 1 loses the round
    int16_t jug_x = 0;       // the jug's centre: one of the five column centres, on 5 rows; after a
    int16_t jug_y = 0;       // won round the flight's jug and trees overwrite this position
    uint32_t last_step = 0;  // tick count of the last invader step
    std::array<platform::Image, SpriteCount> sprites;
};

// The round being played; the child's side of a test reads it to aim.
extern RoundState Round;

// The image of a sprite; k (1..5) picks one of the five invader or number images.
platform::Image& SpriteImage(Sprite sprite, int k = 1);
// Puts a sprite with its top-left corner at (x, y), with XORPut or CopyPut.
void PutSprite(Sprite sprite, int k, int x, int y, uint16_t op);

// The centre x of column i (1..5).
int ColumnX(int i);

// A parachuting invader with a cup under its canopy and, in a round of numbers, the index-th
// number of the round on the canopy.
void DrawInvader(int x, int y, int radius, int index, uint8_t outline, uint8_t fill,
                 uint8_t cup_colour);
// The strip left of the first column line, filled in Ink2: where the hit numbers stack.
void DrawLeftStrip();
// The band line and the lower field below it, filled in Ink3.
void DrawGround();

// Draws the round on a screen with its title strip: captures every sprite, leaves the five
// invaders in their row, the strip, the ground and up to 20 trees drawn, and the jug under a
// random column.
void DrawRound();

// Puts the jug with its centre at (x, y); the same call again removes it.
void PutJug(int x, int y);
// Invader i steps down by MaxY div 24.
void StepInvader(int i);
// The shot rises from the jug until its top is above stop_y, showing only while it beeps.
void ShotFlight(int stop_y);
// Invader i vanishes from where it stands.
void RemoveInvader(int i);
// The k-th smallest number takes its place in the stack, k rows up from the bottom.
void StackNumber(int k);

// Toggles a tree at a random place of the lower field, and keeps it as the current position.
void PutRandomTree();
// Toggles the jug at place k of the half-column grid in the top band.
void PutFlyingJug(int k);
// After the fifth hit: the jug goes and the stacked numbers light up to a rising scale.
void EndOfRoundScale();
// The jug flies across the lit top band to the game's tune, tempo unit t ticks.
void CelebrationFlight(uint8_t t);

}  // namespace grumblins
