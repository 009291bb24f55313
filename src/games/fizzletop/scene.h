// SPDX-License-Identifier: GPL-3.0-or-later
// FIZZLETOP's hill of stars: the round's state, its twelve sprites, the zones and the flights.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "platform/system.h"

namespace fizzletop {

constexpr int StarCount = 10;

// Places and sizes of the scene, computed from MaxX and MaxY with truncating division at the
// start of every round, in the coordinates of the play viewport.
struct Layout {
    uint16_t u = 0;          // column unit: star i stands at x = (2i + 1) u
    uint16_t s = 0;          // star size: the star's radius, the gun's half-width
    uint16_t row_y = 0;      // the row of stars
    uint16_t gun_y = 0;      // the gun's row
    uint16_t lineup_y = 0;   // the row the stars of a won round line up on
    uint16_t zone_line = 0;  // the line under the LESS, middle and GREATER zones
};

// The layout for the open graphics mode.
Layout MakeLayout();

// One star: where its sprite's top-left corner is now, the sprite, and whether it has left the
// row (the reference, a sorted star, or one the answers display moved).
struct StarRecord {
    int16_t left = 0;
    int16_t top = 0;
    platform::Image image;
    uint8_t done = 0;
};

// The two fire requests of the Shift keys.
struct ShiftFire {
    bool greater = false;
    bool less = false;
};

// Everything a round needs, set afresh at the start of every round; the sprites are released at
// its end.
struct RoundState {
    uint8_t play_type = 2;  // 1 Dominoes, 2 Numbers
    Layout layout;
    std::array<uint16_t, StarCount> star_value{};    // the value of the star in column i
    std::array<uint16_t, StarCount> sorted_value{};  // the same values in ascending order
    uint8_t reference = 0;                           // the star whose value is the reference
    uint16_t reference_value = 0;
    std::array<StarRecord, StarCount> stars;
    platform::Image shot;
    platform::Image gun;
    uint8_t current = 0;     // the star on show, always one not done
    int16_t gun_x = 0;       // the gun's centre: a column centre
    int16_t gun_y = 0;       // the gun row
    uint8_t hit_column = 0;  // the column of the last shot
    uint8_t chances_left = 0;
    uint8_t countdown = 90;
    uint16_t step_ticks = 0;  // ticks per countdown step
    uint32_t tick_stamp = 0;  // the BIOS tick count at the last countdown step
    ShiftFire shift_fire;
    uint8_t sparkle_count = 25;
};

// The round being played; the child's side of a test reads it to aim.
extern RoundState Round;

// The centre x of column i, 0..9.
int StarColumnX(int i);
// Where a star of rank e (0 the smallest value) lands in the GREATER or the LESS zone.
struct Place {
    int left = 0;
    int top = 0;
};
Place ZoneSlot(int e, bool greater);
// The rank of star i's value among the round's ten.
int RankOf(int i);

// A four-pointed star of horizontal radius r, filled; the drawing colour stays outline.
void StarShape(int x, int y, int r, uint8_t outline, uint8_t fill);
// A star whose middle is a filled disc, its four points showing round the disc's edge.
void StarDisc(int x, int y, int r, uint8_t star_colour, uint8_t disc_colour);
// Star i's disc with the pip face or number of its value.
void DrawValueStar(int x, int y, int i, int s);
// Chance oval n (0..3) on the hill; show 0 paints it out in the hill's colour.
void DrawChanceOval(int n, uint8_t show);
// The LESS, middle and GREATER zones with their labels "LESS", "GREATER" and "THAN " + ref.
void DrawSortZones(uint16_t ref);
// The reference star in the middle zone with its value written large.
void DrawReferenceStar(uint16_t ref);
// The strip at the bottom with a text at either end; leaves the play viewport above it.
void CountdownFooter(std::string_view left, std::string_view right, uint8_t frame_colour);
// Writes a countdown number in the middle of the strip, in screen coordinates; the viewport is
// the whole screen afterwards.
void WriteCountdown(uint8_t number, uint8_t colour);

// Draws and captures the ten stars (they stay on the screen), then the shot and the gun (they
// are erased again).
void BuildSprites();
// The hill, the round's chance ovals, and the stars put whole again.
void DrawHill();
// The reference star's item blinks ten times, leaves the row with a tone and a sparkle, and
// shows in the middle zone.
void ShowReference();

// Puts the gun at its centre with XOR; the same call again erases it.
void PutGun();
// Puts star i at its place with XOR: it shows in the row, or vanishes again.
void PutStar(int i);
// n random pixels over a star's place, with (left, top) its sprite's corner.
void Sparkle(int left, int top, int n);

// The shot rises from the gun to the row of stars with a crackle; sets the hit column.
void FireShot();
// Star i, answered right, flies to its slot in the GREATER or the LESS zone.
void MoveToGreater(int i, int n);
void MoveToLess(int i, int n);

// Shows where every star not sorted belonged, and paints the ovals out.
void AnswersDisplay();
// After a won round: the stars line up in ascending order, star m with phrase m of the game's
// tune.
void LineUp();

// Frees the twelve sprites.
void ReleaseSprites();

}  // namespace fizzletop
