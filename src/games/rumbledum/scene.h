// SPDX-License-Identifier: GPL-3.0-or-later
// RUMBLEDUM's station: the round's state, the ten vehicle sprites and the picture behind them.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "platform/system.h"

namespace rumbledum {

constexpr size_t TrainLength = 10;

// Places and sizes of the scene, computed from MaxX and MaxY with truncating division,
// in the coordinates of the play viewport.
struct Layout {
    uint16_t slot_unit = 0;                      // half the distance between two slots
    uint16_t track_y = 0;                        // the y of every vehicle's centre on the rails
    uint16_t car_half = 0;                       // half the side of a vehicle's square box
    std::array<uint16_t, TrainLength> slot_x{};  // the x of each slot's centre, slot 0 at the left
};

// The layout for the open graphics mode.
Layout MakeLayout();

// One vehicle as a sprite: its box as captured, and where it was last put.
struct CarSprite {
    int16_t left = 0;
    int16_t top = 0;
    platform::Image image;
};

// Everything a round needs, set afresh at the start of every round. The sprite of index k
// always shows the vehicle whose value is train_values[k]: a move of the values moves the
// sprites with them.
struct RoundState {
    uint8_t play_type = 1;  // 1 Dominoes, 2 Numbers
    Layout layout;
    std::array<uint16_t, TrainLength> train_values{};   // in slot order, ten different values
    std::array<uint16_t, TrainLength> sorted_values{};  // the same, ascending
    std::array<CarSprite, TrainLength> cars;
};

// The round being played; the child's side of a test reads it to play.
extern RoundState Round;

// Where the box of a vehicle standing on the rails in slot k has its top-left corner.
int RailsLeft(size_t k);
int RailsTop();
// The top of a raised vehicle's box, above the rails.
int RaisedTop();

// Puts vehicle k's sprite at its place with XORPut: a vehicle shown there vanishes, one not
// shown appears.
void PutCar(size_t k);
// Moves vehicle k: erased at its place, then put at (left, top).
void MoveCar(size_t k, int left, int top);
// Frees the ten images.
void ReleaseCars();

// The vehicle of train_values[k] in a box centred at (x, y) with half side h: the smallest
// value rides in the engine and the largest in the van, wherever they stand; the value as a
// pip face or a number on it.
void DrawTrainCar(int x, int y, uint16_t h, size_t k);
// The line along the foot of the rails and the ground below it.
void DrawStationGround();
// The station building, its name board, the rails and the roof stripes; on Hercules the
// shaded ground.
void DrawStation();

// After the values are chosen: draws and captures the ten vehicles on the empty screen, then
// the ground and the station, and puts the train on the rails.
void SetUpScene();

}  // namespace rumbledum
