// SPDX-License-Identifier: GPL-3.0-or-later
// DEEPWALLOW's sea and sky: the round's state, its sprites, the figures and the animations.
#pragma once

#include <array>
#include <cstdint>

#include "platform/system.h"

namespace deepwallow {

// Places and sizes of the scene, computed from MaxX and MaxY with truncating division, in the
// coordinates of the play viewport, which spans the full width under the title strip.
struct Layout {
    uint16_t w = 0;             // MaxX + 1
    uint16_t half_column = 0;   // ship column i has its centre at (2i + 1) * half_column
    uint16_t ship_radius = 0;   // half the side of a ship's box
    uint16_t chest_radius = 0;  // half the side of the small chest's box
    uint16_t ship_row = 0;      // y of the ships' centres on the sea
    uint16_t sub_y = 0;         // y of the submarine's centre
    uint16_t parade_y = 0;      // y of the ships' centres in the parade
};

// The layout for the open graphics mode.
Layout MakeLayout();

// The centre x of ship column i (0..9).
int ColumnX(int i);

// A ship of the round: its captured image and where its box stands.
struct Ship {
    int16_t left = 0;
    int16_t top = 0;
    platform::Image image;
    uint8_t moved = 0;  // 1 once the ship has left the sea row
};

constexpr int ShipCount = 10;
constexpr uint8_t FullTorpedoes = 4;
// The value every entry of the chooser's work array starts as; no draw gives it.
constexpr uint16_t Unchosen = 9999;

// Everything a round needs. All but the work array is set afresh at the start of every round,
// and the images are released at its end.
struct RoundState {
    uint8_t play_type = 2;  // 1 dominoes, 2 numbers
    Layout layout;
    std::array<uint16_t, ShipCount> numbers{};  // ship i carries numbers[i]
    std::array<uint16_t, ShipCount> sorted{};   // the numbers ascending: j is a number's rank
    // The numbers as they were drawn, which the repeat test of a new draw compares against.
    std::array<uint16_t, ShipCount> work = {Unchosen, Unchosen, Unchosen, Unchosen, Unchosen,
                                            Unchosen, Unchosen, Unchosen, Unchosen, Unchosen};
    uint16_t secret_index = 0;
    uint16_t secret_number = 0;
    uint8_t won = 0;                    // set when the secret ship is hit
    uint8_t torpedoes = FullTorpedoes;  // torpedoes left; the submarine shows as many portholes
    int16_t sub_x = 0;                  // the centre of one of the ten columns
    std::array<Ship, ShipCount> ships;
    platform::Image chest;
    platform::Image torpedo;
    std::array<platform::Image, FullTorpedoes + 1> submarines;  // with 0..4 portholes
};

// The round being played; the child's side of a test reads it to aim.
extern RoundState Round;

// Frees the seventeen images of the round.
void ReleaseImages();

// A ship with its superstructure, funnels (one on Hercules, else two) and hull, each filled.
void DrawShip(int x, int y, int c, uint8_t box_fill, uint8_t funnel_fill, uint8_t hull_fill);
// Ship i with its number, or its domino, in the superstructure.
void DrawNumberedShip(int x, int y, int i, int c);
// A submarine: a filled hull with n portholes (0..4) and a conning tower.
void DrawSubmarine(int x, int y, int c, uint8_t outline, uint8_t fill, uint8_t n);
// A bevelled chest 2c wide and c high.
void DrawChest(int x, int y, int c, uint8_t outline, uint8_t fill);
// The sky: the LESS zone on the left, the filled middle, the GREATER zone on the right, and the
// two labels.
void DrawSky();
// The torpedo's hiss for one step of its flight, about 10 ms.
void TorpedoSound();

// Sets the play viewport and the layout, draws and captures the chest, the ships, the torpedo
// and the submarines, then draws the sky and the waves. The ships stay on the sea row.
void DrawRound();

// Puts the submarine with n portholes at its place in XOR mode: once shows it, again erases it.
void PutSubmarine(uint8_t n);
// The torpedo rises from the submarine to the ship row, a hiss at every step.
void TorpedoFlight();
// Takes ship i off the sea row and puts it at its place in the LESS or the GREATER zone, which
// its number's rank among the ten fixes.
void RiseIntoZone(int i, bool less);
// Takes ship i off the sea row and puts the small chest in its place.
void ShipToChest(int i);

// The secret ship's number flashes ten times before the ship turns into the chest.
void RevealSecret();
// The big chest in the middle of the sky, with the secret number on it.
void DrawBigChest();
// Both labels end with the secret number instead of SET.
void NameLabels();
// Every ship again in a row above the submarine's course, phrase i of the tune after ship i;
// the secret ship as an outline.
void Parade();

}  // namespace deepwallow
