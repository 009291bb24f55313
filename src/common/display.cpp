// SPDX-License-Identifier: GPL-3.0-or-later
// The shell's display globals, and opening graphics with the game palette.
#include "common/display.h"

#include "platform/console.h"
#include "platform/system.h"

namespace common {

// Holds the display state that drawing code shares, and switches the program into graphics from
// it. EnterGraphics asks ColourDriver about GraphDriver: a colour card gets the mode chosen by
// PaletteSwitch and then the palette, anything else, the initial Detect included, gets mode 0 and
// no palette. OpenGraphics does the switch itself and ends the program on failure, so the limits
// and the aspect ratio are read only once graphics are open.
int16_t GraphDriver = platform::Detect;
int16_t GraphMode = 0;
uint16_t MaxX = 0;
uint16_t MaxY = 0;
uint16_t MaxColour = 0;
uint16_t Xasp = 0;
uint16_t Yasp = 0;
double AspectRatio = 0.0;

uint8_t StartVideoMode = 0;
uint16_t VideoSegment = 0xB800;
uint8_t TextColour = 0x0E;
uint8_t KeyColour = 0x0B;
uint8_t AccentColour = 0x0C;

uint8_t Ink0 = 0;
uint8_t Ink1 = 1;
uint8_t Ink2 = 2;
uint8_t Ink3 = 3;

std::string CommandParameter = "/0";
platform::PaletteType GamePalette;

bool OnHercules()
{
    return GraphDriver == HercDriver;
}

bool ColourDriver(int16_t driver)
{
    return driver == platform::CGA || driver == platform::MCGA || driver == platform::EGA ||
           driver == platform::EGA64 || driver == platform::VGA;
}

void MenuTextMode()
{
    platform::TextMode(StartVideoMode == platform::Mono ? platform::Mono : platform::CO40);
}

bool PaletteSwitch()
{
    // The size test guards the two index reads. "/1" and "/12" both select palette 1, while "1"
    // and "/0" do not.
    const std::string first = platform::ParamStr(1);
    return platform::ParamCount() >= 1 && first.size() >= 2 && first[0] == '/' && first[1] == '1';
}

void OpenGraphics(int16_t mode)
{
    // Console output goes through the BIOS while graphics are on.
    platform::SetDirectVideo(false);
    // CgaDriver still counts as a colour driver, so opening graphics again takes the same path.
    if (ColourDriver(GraphDriver)) GraphDriver = CgaDriver;
    if (GraphDriver == CgaDriver && platform::RegisterBGIdriver(platform::BuiltinDriver::Cga) < 0)
        GraphicsAbort("CGA");
    // Registered on colour displays too, so a failure here ends the program there as well.
    if (platform::RegisterBGIdriver(platform::BuiltinDriver::Herc) < 0) GraphicsAbort("Hercules");
    GraphMode = mode;
    platform::InitGraph(GraphDriver, GraphMode, "");
    const int16_t result = platform::GraphResult();
    if (result != platform::grOk) {
        platform::Write("Graphics error: ");
        platform::WriteLn(platform::GraphErrorMsg(result));
        platform::Halt(1);
    }
    MaxColour = platform::GetMaxColor();
    MaxX = platform::GetMaxX();
    MaxY = platform::GetMaxY();
}

void SetGamePalette(uint8_t background)
{
    // Light green, light red and yellow; the CGA takes only the background from it.
    GamePalette.size = 4;
    GamePalette.colors[0] = background;
    GamePalette.colors[1] = 10;
    GamePalette.colors[2] = 12;
    GamePalette.colors[3] = 14;
    platform::SetAllPalette(GamePalette);
}

void GraphicsAbort(std::string_view name)
{
    platform::Write(name);
    platform::Write(": ");
    // Reads the result itself, so call this before another graphics call can replace the error.
    platform::WriteLn(platform::GraphErrorMsg(platform::GraphResult()));
    platform::Halt(1);
}

void EnterGraphics(uint8_t background)
{
    if (ColourDriver(GraphDriver)) {
        OpenGraphics(PaletteSwitch() ? 1 : 0);
        SetGamePalette(background);
    } else {
        OpenGraphics(0);
    }
    platform::GetAspectRatio(Xasp, Yasp);
    // Without the cast, integer division would give 0 whenever Xasp is below Yasp.
    AspectRatio = static_cast<double>(Xasp) / Yasp;
}

}  // namespace common
