// SPDX-License-Identifier: GPL-3.0-or-later
// BLIMPOLA's night landscape: the round's state, its nineteen sprites and the three animations.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "platform/system.h"

namespace blimpola {

// Places and sizes of the scene, computed from MaxX and MaxY with truncating division,
// in the coordinates of the play viewport.
struct Layout {
    uint16_t c = 0;   // column step: target k stands at x = k * c, and the gun under it
    uint16_t u = 0;   // unit: a target's radius, the gun's half-width
    uint16_t ty = 0;  // the targets' row
    uint16_t gy = 0;  // the gun's row
    uint16_t s = 0;   // a creature's size
    uint16_t px = 0;  // where the gun's sprites are drawn before they are captured
    uint16_t py = 0;
};

// The layout for the open graphics mode.
Layout MakeLayout();

// The round's sprites. Shrink, Target and Item each name the first of five images.
enum class Sprite : uint8_t {
    Shrink = 0,
    Smile = 5,
    Frown = 6,
    Target = 7,
    Shot = 12,
    Gun = 13,
    Item = 14
};
constexpr size_t SpriteCount = 19;

// The value a target takes once it is hit.
constexpr uint16_t HitValue = 9999;

// Everything a round needs. All but the scratch copy is set afresh at the start of every round,
// and the sprites are released at its end.
struct RoundState {
    uint8_t play_type = 1;  // 1 Shapes, 2 Dominoes, 3 Numbers, 4 Dominoes with Number
    Layout layout;
    std::array<uint16_t, 5> v{};  // values of targets 1..5, left to right (index k - 1)
    // The values as they were drawn, which the repeat test of a new draw compares against.
    std::array<uint16_t, 5> scratch = {HitValue, HitValue, HitValue, HitValue, HitValue};
    uint16_t a = 1;          // 1..5: the gun carries the item of value v[a - 1]
    uint16_t current = 0;    // that value, as it was when chosen
    int16_t gun_x = 0;       // the gun's centre: one of c, 2c .. 5c
    uint8_t hits = 0;        // targets hit so far, 0..5
    uint16_t misses = 0;     // shots at a ball with another item, or at a crater
    uint8_t column_hit = 0;  // 1..5: the column under which the last shot rose
    std::array<platform::Image, SpriteCount> sprites;
};

// The round being played; the child's side of a test reads it to aim.
extern RoundState Round;

// The image of a sprite; k (1..5) picks one of the five shrink, target or item images.
platform::Image& SpriteImage(Sprite sprite, int k = 1);
// Puts a sprite with its top-left corner at (x, y), with XORPut or CopyPut.
void PutSprite(Sprite sprite, int k, int x, int y, uint16_t op);

// A circle in outline, flood-filled with fill from its centre.
void BallDisc(int x, int y, int r, uint8_t outline, uint8_t fill);
// The lit ball of target k at (x, y) with the item of its value on it.
void DrawBlimpolaTarget(int x, int y, int k, int u);

// Draws, captures and erases the five shrinking balls and the smiling and frowning creature.
void BuildCreatureSprites();
// Draws the five targets in their row and captures them; they stay on the screen.
void BuildTargetSprites();
// Draws, captures and erases the shot, the gun and the gun's five items.
void BuildGunSprites();
// The ground, the stars and the craters; then the targets again, clean of stars.
void DrawLandscape();

// Puts the gun and its current item at centre x; the same call again erases them.
void PutGun(int x);

// Target k bursts: the ball vanishes in sparks and a shrinking ball, with rising and falling
// tones. (x, y) is the target's left-top corner, t the ticks each step lasts.
void HitBurst(int x, int y, uint8_t t);
// A creature that is shot at frowns for a low two-tone buzz and smiles again. (x, y) is the
// creature's left-top corner.
void SolvedBuzz(int x, int y, uint8_t t);
// After the fifth hit: the gun goes, the creatures blink to random tones, and all five smile.
void WinCelebration();

}  // namespace blimpola
