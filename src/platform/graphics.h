// SPDX-License-Identifier: GPL-3.0-or-later
// The BGI-style graphics library: the CGA and Hercules drivers, drawing, images and text on the
// page.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/bgi_state.h"
#include "platform/machine.h"

namespace platform {

// Graphics drivers, as DetectGraph reports them and InitGraph takes them.
constexpr int16_t Detect = 0;
constexpr int16_t CGA = 1;
constexpr int16_t MCGA = 2;
constexpr int16_t EGA = 3;
constexpr int16_t EGA64 = 4;
constexpr int16_t HercMono = 7;
constexpr int16_t VGA = 9;

// Modes of the built-in drivers: CGA 320x200 with palette C0 or C1, Hercules 720x348.
constexpr int16_t CGAC0 = 0;
constexpr int16_t CGAC1 = 1;
constexpr int16_t HercMonoHi = 0;

// Results of GraphResult; negative values are failures.
constexpr int16_t grOk = 0;
constexpr int16_t grNoInitGraph = -1;
constexpr int16_t grNotDetected = -2;
constexpr int16_t grFileNotFound = -3;
constexpr int16_t grInvalidDriver = -4;
constexpr int16_t grNoLoadMem = -5;
constexpr int16_t grNoScanMem = -6;
constexpr int16_t grNoFloodMem = -7;
constexpr int16_t grFontNotFound = -8;
constexpr int16_t grNoFontMem = -9;
constexpr int16_t grInvalidMode = -10;
constexpr int16_t grError = -11;
constexpr int16_t grIOerror = -12;
constexpr int16_t grInvalidFont = -13;
constexpr int16_t grInvalidFontNum = -14;

// Line styles and widths.
constexpr uint16_t SolidLn = 0;
constexpr uint16_t DottedLn = 1;
constexpr uint16_t CenterLn = 2;
constexpr uint16_t DashedLn = 3;
constexpr uint16_t UserBitLn = 4;  // the pattern given to SetLineStyle
constexpr uint16_t NormWidth = 1;
constexpr uint16_t ThickWidth = 3;

// Fill patterns.
constexpr uint16_t EmptyFill = 0;  // everything in colour 0
constexpr uint16_t SolidFill = 1;
constexpr uint16_t LineFill = 2;
constexpr uint16_t LtSlashFill = 3;
constexpr uint16_t SlashFill = 4;
constexpr uint16_t BkSlashFill = 5;
constexpr uint16_t LtBkSlashFill = 6;
constexpr uint16_t HatchFill = 7;
constexpr uint16_t XHatchFill = 8;
constexpr uint16_t InterleaveFill = 9;
constexpr uint16_t WideDotFill = 10;
constexpr uint16_t CloseDotFill = 11;
constexpr uint16_t UserFill = 12;  // the pattern given to SetFillPattern

// How PutImage combines an image with the page.
constexpr uint16_t CopyPut = 0;
constexpr uint16_t NormalPut = 0;
constexpr uint16_t XORPut = 1;
constexpr uint16_t OrPut = 2;
constexpr uint16_t AndPut = 3;
constexpr uint16_t NotPut = 4;

// Fonts, direction and justification.
constexpr uint16_t DefaultFont = 0;  // the 8x8 bitmap font, scaled by whole sizes
constexpr uint16_t TriplexFont = 1;  // the stroked font; size 4 is 1:1
constexpr uint16_t HorizDir = 0;
constexpr uint16_t LeftText = 0;
constexpr uint16_t CenterText = 1;
constexpr uint16_t RightText = 2;
constexpr uint16_t BottomText = 0;
constexpr uint16_t TopText = 2;

constexpr bool ClipOn = true;
constexpr bool ClipOff = false;

// The largest image GetImage takes, in bytes: room for a whole Hercules page.
constexpr uint32_t MaxImageBytes = 1u << 20;

constexpr int MaxColors = 15;

// A palette as SetAllPalette takes it: the number of entries used, then the
// colours; an entry of -1 leaves that colour as it is.
struct PaletteType {
    uint8_t size = 0;
    std::array<int8_t, MaxColors + 1> colors{};
};

// The drivers and the font built into the library, for registration.
enum class BuiltinDriver : int16_t { Cga = CGA, Herc = HercMono };
enum class BuiltinFont : int16_t { Triplex = TriplexFont };

// --- Set-up ---------------------------------------------------------------

// Reports the display card: its driver number and its best mode, or
// grNotDetected as the driver (and as the graph result) on a card without
// graphics.
void DetectGraph(int16_t& driver, int16_t& mode);
// Makes a built-in driver or font known; the driver or font number, or a
// negative graph result for something that is not built in. The built-ins
// need no registration to work: nothing is ever read from a file.
int16_t RegisterBGIdriver(BuiltinDriver driver);
int16_t RegisterBGIfont(BuiltinFont font);
// Enters graphics mode: CGA (modes 0 and 1) on any colour card, HercMono
// (mode 0) on a Hercules card; Detect picks the card's driver with its first
// mode and writes both back. Clears the page and sets the defaults: the whole
// screen as viewport, colour GetMaxColor, solid fill in that colour, solid
// thin lines, DefaultFont size 1, left-top justification. `path` is not used.
void InitGraph(int16_t& driver, int16_t& mode, std::string_view path);
// The result of the last failing call, or grOk; reading it resets it.
int16_t GraphResult();
std::string GraphErrorMsg(int16_t code);
// Leaves graphics mode for the text mode that was active before InitGraph.
void CloseGraph();

int16_t GetMaxX();
int16_t GetMaxY();
uint16_t GetMaxColor();
// Pixel aspect: yasp is 10000, xasp 8333 on CGA and 7500 on Hercules.
void GetAspectRatio(uint16_t& xasp, uint16_t& yasp);
// On CGA only entry 0 acts: its low four bits become the background. Like the
// card, this sets the mode afresh and so blanks the page. No effect on Hercules.
void SetAllPalette(const PaletteType& palette);

// --- Drawing state --------------------------------------------------------

void SetColor(uint16_t colour);
uint16_t GetColor();
// A line style (SolidLn .. UserBitLn, `pattern` used by UserBitLn) and a
// width, NormWidth or ThickWidth.
void SetLineStyle(uint16_t style, uint16_t pattern, uint16_t thickness);
void SetFillStyle(uint16_t pattern, uint16_t colour);
// A user pattern of 8 rows, bit 7 leftmost; makes UserFill the fill style.
void SetFillPattern(const FillPatternType& pattern, uint16_t colour);
// The viewport in screen coordinates; later coordinates are relative to its
// top-left corner and, with clip on, nothing is drawn outside it. Also moves
// the current position to (0, 0).
void SetViewPort(int16_t x1, int16_t y1, int16_t x2, int16_t y2, bool clip);
void GetViewSettings(ViewPortType& viewport);
void MoveTo(int16_t x, int16_t y);
int16_t GetX();
int16_t GetY();

// --- Drawing --------------------------------------------------------------
// Coordinates are relative to the viewport; everything is clipped.

// Inline, as games plot many pixels one at a time: the drawing state is read once, straight
// from the PC.
inline void PutPixel(int16_t x, int16_t y, uint16_t colour)
{
    Machine& m = Pc();
    const BgiState& g = m.bgi;
    Video& v = m.video;
    if (!g.open) return;
    const int sx = g.viewport.x1 + x;
    const int sy = g.viewport.y1 + y;
    // The clip box: the viewport, or with clipping off the whole page.
    const int x1 = g.viewport.clip ? g.viewport.x1 : 0;
    const int y1 = g.viewport.clip ? g.viewport.y1 : 0;
    const int x2 = g.viewport.clip ? g.viewport.x2 : v.width - 1;
    const int y2 = g.viewport.clip ? g.viewport.y2 : v.height - 1;
    const bool inside = (static_cast<unsigned>(sx - x1) <= static_cast<unsigned>(x2 - x1)) &
                        (static_cast<unsigned>(sy - y1) <= static_cast<unsigned>(y2 - y1));
    // The colour index the page keeps: two bits on CGA; on Hercules any colour but 0 lights it.
    const bool herc = g.driver == HercMono;
    // In 32 bits: the page holds fewer than 2^32 pixels, and no widening is needed.
    if (inside)
        v.pixels[static_cast<unsigned>(sy) * static_cast<unsigned>(v.width) +
                 static_cast<unsigned>(sx)] = static_cast<uint8_t>(herc ? colour != 0 : colour & 3);
    // Counted without a branch: in a loop of calls the compiler then keeps the count in a
    // register. (The pixels stand after every field PutPixel reads, for the same reason.)
    v.serial += inside ? 1 : 0;
}
// The colour of a page pixel; 0 off the page.
uint16_t GetPixel(int16_t x, int16_t y);
// Blanks the whole page and moves the current position to (0, 0).
void ClearDevice();
void Line(int16_t x1, int16_t y1, int16_t x2, int16_t y2);
void Rectangle(int16_t x1, int16_t y1, int16_t x2, int16_t y2);
// A filled box in the fill style, without an outline.
void Bar(int16_t x1, int16_t y1, int16_t x2, int16_t y2);
// Horizontal radius `radius`, vertical radius radius * xasp div yasp.
void Circle(int16_t x, int16_t y, uint16_t radius);
// Angles in degrees, counter-clockwise from three o'clock; the end may be
// below the start (the arc then passes three o'clock), 0 to 360 is the whole turn.
void Arc(int16_t x, int16_t y, int16_t start_angle, int16_t end_angle, uint16_t radius);
void Ellipse(int16_t x, int16_t y, int16_t start_angle, int16_t end_angle, uint16_t x_radius,
             uint16_t y_radius);
// The centre and end points of the last Arc or Ellipse; the end points are drawn pixels.
void GetArcCoords(ArcCoordsType& coords);
// Fills the area around (x, y) bounded by pixels of colour `border` (and the
// viewport) with the fill style. A seed on a border pixel or outside the
// viewport fills nothing.
void FloodFill(int16_t x, int16_t y, uint16_t border);

// --- Images ---------------------------------------------------------------

// The bytes GetImage needs for the box: a 4-byte header (width, height) and
// one byte a pixel; 0 for a box over MaxImageBytes or 65536 pixels across or down.
uint32_t ImageSize(int16_t x1, int16_t y1, int16_t x2, int16_t y2);
// Captures the box (corners in any order) into a block of ImageSize bytes;
// pixels off the page read as 0.
void GetImage(int16_t x1, int16_t y1, int16_t x2, int16_t y2, void* bitmap);
// Puts a captured image with its top-left corner at (x, y), combined with
// the page by `op` (CopyPut, XORPut, OrPut, AndPut, NotPut).
void PutImage(int16_t x, int16_t y, const void* bitmap, uint16_t op);

// --- Text -----------------------------------------------------------------

// A font, HorizDir, and a size: 1..10 for DefaultFont (an 8x8 cell times the
// size); for TriplexFont size 4 is 1:1, each step a quarter more, and 0 keeps
// the ratios of SetUserCharSize.
void SetTextStyle(uint16_t font, uint16_t direction, uint16_t char_size);
// Scales the stroked font by mult_x/div_x across and mult_y/div_y down.
void SetUserCharSize(uint16_t mult_x, uint16_t div_x, uint16_t mult_y, uint16_t div_y);
// LeftText, CenterText or RightText; BottomText, CenterText or TopText.
void SetTextJustify(uint16_t horiz, uint16_t vert);
// The height of the capitals (of the 8x8 cell for DefaultFont), whatever the text.
uint16_t TextHeight(std::string_view text);
uint16_t TextWidth(std::string_view text);
// Draws text in the drawing colour, justified about (x, y).
void OutTextXY(int16_t x, int16_t y, std::string_view text);
// Draws text at the current position; with LeftText the position moves past it.
void OutText(std::string_view text);

}  // namespace platform
