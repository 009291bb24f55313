// SPDX-License-Identifier: GPL-3.0-or-later
// The shell's display globals and colour roles, and the graphics set-up every screen uses.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/graphics.h"

namespace common {

// The suite's makers, as the usage text, the title strip and the farewell name them.
// The farewell writes it with two blanks after it in a 26-column window.
constexpr std::string_view MakerNotice = "(c) The GTN Team";
static_assert(MakerNotice.size() + 2 < 26,
              "the blanks after it must not reach the window's last cell");
constexpr std::string_view ProgramName = "GLIMP-TORVA-NESK";
constexpr std::string_view ProgramVersion = "v1.5";

// Graphics drivers the shell tells apart.
constexpr int16_t CgaDriver = 1;
constexpr int16_t HercDriver = 7;

// Set by detection and by every OpenGraphics; read by everything that draws.
extern int16_t GraphDriver;  // 1 on every CGA-class display once graphics opened, 7 Hercules
extern int16_t GraphMode;    // CGA palette mode 0 or 1; 0 on Hercules
extern uint16_t MaxX;        // 319 on CGA, 719 on Hercules
extern uint16_t MaxY;        // 199 on CGA, 347 on Hercules
extern uint16_t MaxColour;   // 3 on CGA, 1 on Hercules: the colour every drawing ends with
extern uint16_t Xasp;
extern uint16_t Yasp;
extern double AspectRatio;  // Xasp / Yasp: about 0.8333 on CGA, 0.75 on Hercules

// The text screen found at start, and the text attributes chosen for it.
extern uint8_t StartVideoMode;  // 7 on a monochrome display
extern uint16_t VideoSegment;   // 0xB800, or 0xB000 when StartVideoMode is 7
extern uint8_t TextColour;      // ordinary text: yellow, or mono normal
extern uint8_t KeyColour;       // keys and choices: light cyan, or mono bright
extern uint8_t AccentColour;    // titles and accents: light red, or mono reverse
constexpr uint8_t BlinkBit = 0x80;

// Drawing colours; Ink0 is always the background. Hercules has only 0 and 1.
extern uint8_t Ink0;
extern uint8_t Ink1;
extern uint8_t Ink2;
extern uint8_t Ink3;

// The validated first command-line parameter, "/0" without one.
extern std::string CommandParameter;
// The palette record SetGamePalette fills.
extern platform::PaletteType GamePalette;

// True while the Hercules card draws: one lit colour, 720x348.
bool OnHercules();

// True for the drivers of CGA-class colour cards: CGA, MCGA, EGA, EGA64 and VGA.
bool ColourDriver(int16_t driver);

// The text mode of the menus: 80x25 monochrome on a monochrome display, else 40x25 colour.
void MenuTextMode();

// True when a colour display runs CGA palette 1: the first parameter begins "/1".
// Read afresh from the command line every time graphics open.
bool PaletteSwitch();

// Enters graphics with GraphDriver and the given CGA mode and sets MaxColour, MaxX, MaxY.
// A failing driver registration or InitGraph ends the program with exit code 1.
void OpenGraphics(int16_t mode);

// Sets the four-entry palette with the given background colour number (0..15).
void SetGamePalette(uint8_t background);

// Writes "<name>: <library message>" and ends the program with exit code 1.
[[noreturn]] void GraphicsAbort(std::string_view name);

// Opens graphics for the title screen or a game: on a colour display in the palette the
// command line asks for and with this background, on Hercules as it is; then AspectRatio.
void EnterGraphics(uint8_t background);

}  // namespace common
