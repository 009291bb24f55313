// SPDX-License-Identifier: GPL-3.0-or-later
// The graphics library on the emulated page: set-up, drawing state, drawing, images and text.
#include "platform/graphics.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/fonts/font8x8.h"
#include "platform/fonts/triplex.h"
#include "platform/machine.h"
#include "platform/raster.h"

namespace platform {
namespace {

// What DetectGraph reports for each card: its driver and its best mode.
struct CardReport {
    Display display;
    int16_t driver;
    int16_t mode;
};

// The monochrome display's entry carries an error code in place of a driver; DetectGraph tells it
// from the others by its negative value.
constexpr std::array<CardReport, 7> CardReports = {{
    {Display::Cga, CGA, 4},
    {Display::Mcga, MCGA, 5},
    {Display::Ega, EGA, 1},
    {Display::Ega64, EGA64, 1},
    {Display::Hercules, HercMono, 0},
    {Display::Vga, VGA, 2},
    {Display::Mda, grNotDetected, 0},
}};

struct ErrorText {
    int16_t code;
    const char* text;
};

constexpr std::array<ErrorText, 15> ErrorTexts = {{
    {grOk, "No error"},
    {grNoInitGraph, "Graphics mode is not open"},
    {grNotDetected, "No graphics hardware found for this driver"},
    {grFileNotFound, "Graphics driver is not built in"},
    {grInvalidDriver, "Unknown graphics driver"},
    {grNoLoadMem, "No memory to load the graphics driver"},
    {grNoScanMem, "No memory for the scan fill"},
    {grNoFloodMem, "No memory for the flood fill"},
    {grFontNotFound, "Font is not built in"},
    {grNoFontMem, "No memory to load the font"},
    {grInvalidMode, "The graphics driver has no such mode"},
    {grError, "Bad graphics call"},
    {grIOerror, "Graphics input or output failed"},
    {grInvalidFont, "Unknown font"},
    {grInvalidFontNum, "Unknown font number"},
}};

// The patterns of the fill styles EmptyFill .. CloseDotFill, bit 7 leftmost.
constexpr std::array<FillPatternType, 12> FillPatterns = {{
    {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00},  // empty
    {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},  // solid
    {0xFF, 0xFF, 0x00, 0x00, 0xFF, 0xFF, 0x00, 0x00},  // horizontal lines
    {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80},  // thin /
    {0x03, 0x06, 0x0C, 0x18, 0x30, 0x60, 0xC0, 0x81},  // thick /
    {0xC0, 0x60, 0x30, 0x18, 0x0C, 0x06, 0x03, 0x81},  // thick backslash
    {0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01},  // thin backslash
    {0xFF, 0x88, 0x88, 0x88, 0xFF, 0x88, 0x88, 0x88},  // square hatch
    {0x81, 0x42, 0x24, 0x18, 0x18, 0x24, 0x42, 0x81},  // diagonal cross hatch
    {0xCC, 0x33, 0xCC, 0x33, 0xCC, 0x33, 0xCC, 0x33},  // interleaved
    {0x80, 0x00, 0x08, 0x00, 0x80, 0x00, 0x08, 0x00},  // sparse dots
    {0x88, 0x00, 0x22, 0x00, 0x88, 0x00, 0x22, 0x00},  // dense dots
}};

// The pixel patterns of SolidLn .. DashedLn, bit 15 first.
constexpr std::array<uint16_t, 4> LinePatterns = {0xFFFF, 0xCCCC, 0xFC3C, 0xFFF0};

// SetTextStyle lowers larger sizes to this one instead of refusing them.
constexpr uint16_t MaxTextSize = 10;
constexpr uint16_t MaxCharScale = 32;  // SetUserCharSize enlarges at most this much
// An image starts with its width and height, 16 bits each, followed by its rows with one byte a
// pixel and no padding.
constexpr uint32_t ImageHeaderBytes = 4;

BgiState& Bgi()
{
    return Pc().bgi;
}

// Asks the driver stored in the state, which CloseGraph leaves in place, so the size and colour
// queries still answer for the last opened driver after closing.
bool Hercules()
{
    return Bgi().driver == HercMono;
}

// The colour index a colour number leaves on the page: two bits on CGA; on
// Hercules any colour but 0 lights the pixel.
uint8_t PageColour(uint16_t colour)
{
    // Colour 6 gives 1 on Hercules and 6 & 3 = 2 on CGA.
    if (Hercules()) return colour != 0 ? 1 : 0;
    return static_cast<uint8_t>(colour & 3);
}

// Only the latest failure is kept: a later one overwrites it, and a call that succeeds does not
// clear it, apart from InitGraph, which starts with a fresh state. GraphResult hands it out.
void Fail(int16_t result)
{
    Bgi().result = result;
}

// Describes the page for the raster calls: the surface points at the page's own pixels, so drawing
// on it changes the screen directly. It is built anew for each drawing call to pick up the current
// viewport.
Surface Page()
{
    Video& v = Pc().video;
    const BgiState& g = Bgi();
    Surface s{v.pixels.data(), v.width, v.height, ClipBox{}};
    if (!g.open) return s;  // nothing can be drawn while graphics mode is closed
    if (g.viewport.clip) {
        s.clip = {g.viewport.x1, g.viewport.y1, g.viewport.x2, g.viewport.y2};
    } else {
        // Turning clipping off widens the limit to the page's edges, not beyond. The viewport's
        // corner still shifts the coordinates through ScreenX and ScreenY.
        s.clip = {0, 0, v.width - 1, v.height - 1};
    }
    return s;
}

// Viewport coordinates to screen coordinates.
int ScreenX(int16_t x)
{
    // The sum is an int, so a coordinate far off the page does not wrap round 16 bits and come
    // back into view.
    return Bgi().viewport.x1 + x;
}
int ScreenY(int16_t y)
{
    return Bgi().viewport.y1 + y;
}

FillPaint CurrentFillPaint()
{
    const BgiState& g = Bgi();
    // The user pattern has no entry in the table, so UserFill must be sorted out before indexing.
    // SetFillStyle refuses numbers above UserFill, which keeps the index inside the table.
    const FillPatternType& pattern =
        g.fill_style == UserFill ? g.user_pattern : FillPatterns[g.fill_style];
    return MakeFillPaint(pattern, PageColour(g.fill_colour));
}

uint16_t VerticalRadius(uint16_t radius)
{
    uint16_t xasp = 0;
    uint16_t yasp = 0;
    GetAspectRatio(xasp, yasp);
    // Makes circles look round although the pixels are not square: radius 100 becomes 100 * 8333 /
    // 10000 = 83 rows on CGA and 75 on Hercules, rounded down. The product needs 32 bits.
    return static_cast<uint16_t>(static_cast<uint32_t>(radius) * xasp / yasp);
}

void SetPage(bool hercules, int16_t mode)
{
    Video& v = Pc().video;
    // The mode number doubles as the palette number. Palette and background are stored before the
    // switch; the text mode is passed on unchanged.
    v.cga_palette = static_cast<uint8_t>(mode);
    v.cga_background = 0;
    SetVideoHardware(hercules ? VideoKind::HercGraphics : VideoKind::CgaGraphics, v.text_mode);
}

// The drawing defaults of a freshly opened mode; the scratch space is kept.
void ResetDrawingState(int16_t driver, int16_t mode)
{
    BgiState& g = Bgi();
    BgiState fresh;
    // The vectors are moved into the fresh state and come back with it below, so their memory
    // survives. Everything not carried over returns to its default, the pending result included.
    fresh.fill_scratch = std::move(g.fill_scratch);
    fresh.arc_quarter = std::move(g.arc_quarter);
    // When graphics mode is already open, the text mode remembered at the first opening is kept,
    // so that CloseGraph still returns to it after several InitGraph calls.
    fresh.text_mode_before = g.open ? g.text_mode_before : Pc().video.text_mode;
    fresh.open = true;
    fresh.driver = driver;
    fresh.mode = mode;
    g = std::move(fresh);
    // These queries read the driver from the shared state, so they must follow the assignment
    // above; before it they would answer for the previous driver.
    g.colour = GetMaxColor();
    g.fill_colour = GetMaxColor();
    g.viewport = {0, 0, GetMaxX(), GetMaxY(), ClipOn};
}

// --- Text -----------------------------------------------------------------

// A ratio by which the stroked font is drawn, across and down.
struct StrokeScale {
    int mult_x = 1;
    int div_x = 1;
    int mult_y = 1;
    int div_y = 1;
};

StrokeScale CurrentStrokeScale()
{
    const BgiState& g = Bgi();
    if (g.user_char_size) return {g.mult_x, g.div_x, g.mult_y, g.div_y};
    // Size 4 draws the stroked font at 1:1, size 1 at a quarter and size 10 at two and a half
    // times. SetTextStyle stores size 0 only together with the user flag, so 0 does not get here.
    return {g.char_size, 4, g.char_size, 4};
}

int BitmapSize()
{
    // Size 0 selects the user ratios, which apply to the stroked font only; the bitmap font then
    // falls back to size 1.
    return std::max<int>(1, Bgi().char_size);
}

// Font units to pixels, to the nearest pixel.
int ScaleUnits(double units, int mult, int div)
{
    // Adding a half before rounding down treats positions left of or above the origin like the
    // others: 7.25 gives 7, 7.5 gives 8 and -1.5 gives -1.
    return static_cast<int>(std::floor(units * mult / div + 0.5));
}

int AdvanceUnits(std::string_view text)
{
    // The sum stays in font units and is scaled once by the caller; rounding each letter's advance
    // by itself would let the error grow with the text.
    int units = 0;
    for (char c : text) units += TriplexGlyph(static_cast<uint8_t>(c)).advance;
    return units;
}

// The part of an image PutImage combines with the page: `height` rows of `width` bytes.
struct ImageRows {
    uint8_t* page;
    // The strides are the full widths of the page and of the image, while `width` counts only the
    // visible part, so a clipped image still steps by whole rows.
    size_t page_stride;
    const uint8_t* image;
    size_t image_stride;
    int width;
    int height;
    uint8_t mask;  // the colour bits of the card
};

// The eight pixels from `dst` combined with the image's from `src` by `op`.
template <typename Op>
uint64_t CombineWord(const uint8_t* dst, const uint8_t* src, uint64_t mask8, Op op)
{
    uint64_t d = 0;
    uint64_t v = 0;
    // Copying through memcpy allows addresses that are not multiples of eight, which any left edge
    // or image width can produce.
    std::memcpy(&d, dst, 8);
    std::memcpy(&v, src, 8);
    return op(d, v) & mask8;
}

// Combines each row by `op`, eight pixels a word. A row of eight or more ends with the word
// of its last eight pixels, worked out from the page as it was before the row's other words
// were stored: where it overlaps them it stores the same values again, so no byte is read or
// written outside the row. Shorter rows go byte by byte.
template <typename Op>
void CombineRows(const ImageRows& r, Op op)
{
    // Repeats the mask in each byte: 3 becomes 0x0303030303030303. NotPut depends on it, since
    // inverting a pixel also sets the bits above the colour.
    const uint64_t mask8 = 0x0101010101010101ull * r.mask;
    for (int row = 0; row < r.height; ++row) {
        uint8_t* dst = r.page + static_cast<size_t>(row) * r.page_stride;
        const uint8_t* src = r.image + static_cast<size_t>(row) * r.image_stride;
        if (r.width < 8) {
            for (int i = 0; i < r.width; ++i)
                dst[i] = static_cast<uint8_t>(op(dst[i], src[i]) & r.mask);
            continue;
        }
        const int last = r.width - 8;
        // With width 20 the loop stores bytes 0..7 and 8..15, and this word covers 12..19. Worked
        // out after the loop, it would apply XOR a second time to bytes 12..15. With width 8 the
        // loop does not run and this word is the whole row.
        const uint64_t tail = CombineWord(dst + last, src + last, mask8, op);
        for (int i = 0; i < last; i += 8) {
            const uint64_t word = CombineWord(dst + i, src + i, mask8, op);
            std::memcpy(dst + i, &word, 8);
        }
        std::memcpy(dst + last, &tail, 8);
    }
}

// For each byte of glyph bits, the eight pixels it lights as 0xFF bytes, bit 7 leftmost.
constexpr std::array<uint64_t, 256> MakeGlyphMasks()
{
    // The leftmost dot goes to the lowest byte, the first in memory on a little-endian host: bits
    // 0x80 give 0xFF, and bits 0x01 give 0xFF in the top byte. DrawBitmapText relies on this order
    // when it stores a word.
    std::array<uint64_t, 256> masks{};
    for (size_t bits = 0; bits < 256; ++bits)
        for (int col = 0; col < 8; ++col)
            if ((bits & (0x80u >> col)) != 0) masks[bits] |= uint64_t{0xFF} << (8 * col);
    return masks;
}
constexpr std::array<uint64_t, 256> GlyphMasks = MakeGlyphMasks();

void DrawBitmapText(const Surface& s, int left, int top, std::string_view text, uint8_t colour)
{
    const int size = BitmapSize();
    const int cell = 8 * size;
    const FillPaint paint = MakeFillPaint(FillPatterns[SolidFill], colour);
    const uint64_t colour8 = 0x0101010101010101ull * colour;
    for (size_t i = 0; i < text.size(); ++i) {
        const int gx = left + static_cast<int>(i) * cell;
        // Skips a character whose whole cell misses the clip box; one that is partly inside goes
        // on to be drawn and clipped.
        if (gx > s.clip.x2 || gx + cell <= s.clip.x1 || top > s.clip.y2 || top + cell <= s.clip.y1)
            continue;
        const Glyph& glyph = Glyph8x8(static_cast<uint8_t>(text[i]));
        // Two opposite corners inside the box mean the whole cell is inside, so the eight-byte
        // stores below need no clipping of their own.
        if (size == 1 && s.clip.Contains(gx, top) && s.clip.Contains(gx + 7, top + 7)) {
            // A glyph row in one store: its lit pixels take the colour, the others stay.
            uint8_t* row = s.pixels + static_cast<size_t>(top) * s.width + gx;
            for (size_t r = 0; r < 8; ++r, row += s.width) {
                const uint64_t lit = GlyphMasks[glyph[r]];
                uint64_t pixels = 0;
                std::memcpy(&pixels, row, 8);
                pixels = (pixels & ~lit) | (colour8 & lit);
                std::memcpy(row, &pixels, 8);
            }
            continue;
        }
        // Enlarged or partly visible characters go dot by dot: each lit dot becomes a box of size
        // by size pixels, clipped by the surface. Unlit dots are skipped, so the background shows
        // through as on the fast path.
        for (int row = 0; row < 8; ++row) {
            for (int col = 0; col < 8; ++col) {
                if ((glyph[static_cast<size_t>(row)] & (0x80 >> col)) == 0) continue;
                const int x = gx + col * size;
                const int y = top + row * size;
                RasterBox(s, x, y, x + size - 1, y + size - 1, paint);
            }
        }
    }
}

// Each stroke is drawn with a pen as wide and as tall as one font unit at
// this scale, so that enlarged letters stay solid instead of falling apart
// into separate hairlines.
void DrawStrokedText(const Surface& s, int left, int top, std::string_view text, uint8_t colour)
{
    const StrokeScale k = CurrentStrokeScale();
    // Rounded up and at least one pixel: size 10 gives (10 + 3) / 4 = 3, sizes 1 to 4 give 1.
    const int pen_w = std::max(1, (k.mult_x + k.div_x - 1) / k.div_x);
    const int pen_h = std::max(1, (k.mult_y + k.div_y - 1) / k.div_y);
    // Some strokes reach a little outside the advance and the capital height.
    const int margin_x = ScaleUnits(4, k.mult_x, k.div_x) + pen_w;
    const int margin_y = ScaleUnits(4, k.mult_y, k.div_y) + pen_h;
    const int bottom =
        ScaleUnits(TriplexAscent + TriplexCapHeight + TriplexDescent, k.mult_y, k.div_y);
    // Leaves early when the whole line of text lies above or below the clip box, before any glyph
    // is looked up.
    if (top - margin_y > s.clip.y2 || top + bottom + margin_y < s.clip.y1) return;
    int units = 0;
    for (char c : text) {
        const StrokeGlyph& glyph = TriplexGlyph(static_cast<uint8_t>(c));
        const int origin = units;
        // Must come before the test that skips a glyph, or the letters after a skipped one would
        // move left.
        units += glyph.advance;
        if (left + ScaleUnits(origin, k.mult_x, k.div_x) - margin_x > s.clip.x2 ||
            left + ScaleUnits(units, k.mult_x, k.div_x) + margin_x < s.clip.x1)
            continue;
        auto pixel = [&](const StrokePoint& p) {
            // Positions are scaled from the start of the text, not from the glyph's own rounded
            // origin, so the spacing errors of small sizes do not add up.
            return RasterPoint{left + ScaleUnits(origin + p.x, k.mult_x, k.div_x),
                               top + ScaleUnits(TriplexAscent + p.y, k.mult_y, k.div_y)};
        };
        auto draw = [&](RasterPoint a, RasterPoint b) {
            // The pen is made by repeating the line at each offset: a 3 by 3 pen draws nine lines.
            // They are solid whatever line style is set.
            for (int oy = 0; oy < pen_h; ++oy)
                for (int ox = 0; ox < pen_w; ++ox)
                    RasterLine(s, a.x + ox, a.y + oy, b.x + ox, b.y + oy, colour, 0xFFFF, false);
        };
        for (const Stroke& stroke : glyph.strokes) {
            // A stroke of one point is a dot: the line runs from the point to itself, and the loop
            // below has no pair to join.
            if (stroke.size() == 1) draw(pixel(stroke[0]), pixel(stroke[0]));
            for (size_t i = 1; i < stroke.size(); ++i) draw(pixel(stroke[i - 1]), pixel(stroke[i]));
        }
    }
}

}  // namespace

// --- Set-up ---------------------------------------------------------------

void DetectGraph(int16_t& driver, int16_t& mode)
{
    const Display display = Pc().display;
    for (const CardReport& card : CardReports) {
        if (card.display != display) continue;
        driver = card.driver;
        mode = card.mode;
        // The caller receives the negative code as its driver number, and the same code is kept
        // for GraphResult.
        if (driver < 0) Fail(driver);
        return;
    }
}

// Loads nothing: it accepts only the two built-in drivers and gives back their number. For others
// the error code is both returned and stored for GraphResult.
int16_t RegisterBGIdriver(BuiltinDriver driver)
{
    if (driver == BuiltinDriver::Cga || driver == BuiltinDriver::Herc)
        return static_cast<int16_t>(driver);
    Fail(grInvalidDriver);
    return grInvalidDriver;
}

int16_t RegisterBGIfont(BuiltinFont font)
{
    if (font == BuiltinFont::Triplex) return static_cast<int16_t>(font);
    Fail(grInvalidFont);
    return grInvalidFont;
}

void InitGraph(int16_t& driver, int16_t& mode, std::string_view /*path*/)
{
    // The checks run in the order driver, card, mode, and each one returns before the state or the
    // page is touched, so a failed call keeps an open screen as it was. `driver` and `mode` are
    // written only for Detect.
    const Display display = Pc().display;
    const bool herc_card = display == Display::Hercules;
    const bool colour_card = !herc_card && display != Display::Mda;
    if (driver == Detect) {
        if (!herc_card && !colour_card) {
            driver = grNotDetected;
            Fail(grNotDetected);
            return;
        }
        // Every colour card is driven as a CGA: that is the colour driver built in.
        driver = herc_card ? HercMono : CGA;
        mode = herc_card ? HercMonoHi : CGAC0;
    }
    if (driver != CGA && driver != HercMono) {
        Fail(grInvalidDriver);
        return;
    }
    const bool herc = driver == HercMono;
    // The driver must match the card: HercMono needs a Hercules display, and CGA needs one that is
    // neither Hercules nor monochrome text.
    if (herc ? !herc_card : !colour_card) {
        Fail(grNotDetected);
        return;
    }
    if (herc ? mode != HercMonoHi : (mode != CGAC0 && mode != CGAC1)) {
        Fail(grInvalidMode);
        return;
    }
    // The state comes first because it notes the text mode to return to before the page is
    // switched.
    ResetDrawingState(driver, mode);
    SetPage(herc, mode);
}

int16_t GraphResult()
{
    const int16_t result = Bgi().result;
    // Reading the result clears it, so a second call in a row gives grOk; a caller that needs the
    // code twice must keep it.
    Bgi().result = grOk;
    return result;
}

std::string GraphErrorMsg(int16_t code)
{
    for (const ErrorText& e : ErrorTexts)
        if (e.code == code) return e.text;
    return "Graphics error " + std::to_string(code);
}

void CloseGraph()
{
    BgiState& g = Bgi();
    if (!g.open) return;
    // Once this is false, Page hands out an empty clip box and a second CloseGraph does nothing.
    // The other settings stay until the next InitGraph.
    g.open = false;
    SetVideoHardware(VideoKind::Text, g.text_mode_before);
}

int16_t GetMaxX()
{
    return Hercules() ? HercWidth - 1 : CgaWidth - 1;
}
int16_t GetMaxY()
{
    return Hercules() ? HercHeight - 1 : CgaHeight - 1;
}
uint16_t GetMaxColor()
{
    return Hercules() ? 1 : 3;
}

void GetAspectRatio(uint16_t& xasp, uint16_t& yasp)
{
    // The ratio xasp / yasp is below 1 because a pixel is taller than it is wide; VerticalRadius
    // shrinks the vertical radius by it.
    xasp = Hercules() ? 7500 : 8333;
    yasp = 10000;
}

void SetAllPalette(const PaletteType& palette)
{
    const BgiState& g = Bgi();
    if (!g.open || Hercules()) return;
    if (palette.size == 0 || palette.size > MaxColors + 1) {
        Fail(grError);
        return;
    }
    Video& v = Pc().video;
    // Only entry 0 has an effect here, as the background colour in its low four bits; a negative
    // value leaves the background as it is.
    if (palette.colors[0] >= 0) v.cga_background = static_cast<uint8_t>(palette.colors[0] & 0x0F);
    SetVideoHardware(VideoKind::CgaGraphics, v.text_mode);
}

// --- Drawing state --------------------------------------------------------

void SetColor(uint16_t colour)
{
    // The number is stored as given and reduced by PageColour only when something is drawn, so
    // GetColor returns exactly what was set.
    Bgi().colour = colour;
}
uint16_t GetColor()
{
    return Bgi().colour;
}

void SetLineStyle(uint16_t style, uint16_t pattern, uint16_t thickness)
{
    if (style > UserBitLn || (thickness != NormWidth && thickness != ThickWidth)) {
        Fail(grError);
        return;
    }
    BgiState& g = Bgi();
    g.line_style = style;
    // The caller's pattern counts only for UserBitLn; the other styles take theirs from the table,
    // which the check above keeps in range.
    g.line_pattern = style == UserBitLn ? pattern : LinePatterns[style];
    g.line_thickness = thickness;
}

void SetFillStyle(uint16_t pattern, uint16_t colour)
{
    // UserFill itself is accepted and selects the pattern last given to SetFillPattern, or the
    // solid default when there was none.
    if (pattern > UserFill) {
        Fail(grError);
        return;
    }
    Bgi().fill_style = pattern;
    Bgi().fill_colour = colour;
}

void SetFillPattern(const FillPatternType& pattern, uint16_t colour)
{
    BgiState& g = Bgi();
    g.user_pattern = pattern;
    g.fill_style = UserFill;
    g.fill_colour = colour;
}

void SetViewPort(int16_t x1, int16_t y1, int16_t x2, int16_t y2, bool clip)
{
    // The corners are absolute screen coordinates, not relative to the old viewport, and must be
    // in order and on the page. A refused call changes neither the viewport nor the current
    // position.
    if (x1 < 0 || y1 < 0 || x1 > x2 || y1 > y2 || x2 > GetMaxX() || y2 > GetMaxY()) {
        Fail(grError);
        return;
    }
    BgiState& g = Bgi();
    g.viewport = {x1, y1, x2, y2, clip};
    g.cp_x = 0;
    g.cp_y = 0;
}

void GetViewSettings(ViewPortType& viewport)
{
    viewport = Bgi().viewport;
}

void MoveTo(int16_t x, int16_t y)
{
    Bgi().cp_x = x;
    Bgi().cp_y = y;
}

int16_t GetX()
{
    return Bgi().cp_x;
}
int16_t GetY()
{
    return Bgi().cp_y;
}

// --- Drawing --------------------------------------------------------------

uint16_t GetPixel(int16_t x, int16_t y)
{
    const Video& v = Pc().video;
    const int sx = ScreenX(x);
    const int sy = ScreenY(y);
    // The limit is the page, not the viewport, so pixels outside the clip box can be read. The
    // value is the index on the page: after drawing with colour 6 on CGA it is 2.
    if (sx < 0 || sy < 0 || sx >= v.width || sy >= v.height) return 0;
    return v.pixels[static_cast<size_t>(sy) * v.width + sx];
}

void ClearDevice()
{
    if (!Bgi().open) return;
    Video& v = Pc().video;
    // Clears the whole page whatever the viewport is. The viewport stays, so the position set
    // below is its top left corner.
    std::fill(v.pixels.begin(), v.pixels.begin() + v.width * v.height, uint8_t{0});
    MoveTo(0, 0);
    ScreenChanged();
}

void Line(int16_t x1, int16_t y1, int16_t x2, int16_t y2)
{
    const BgiState& g = Bgi();
    RasterLine(Page(), ScreenX(x1), ScreenY(y1), ScreenX(x2), ScreenY(y2), PageColour(g.colour),
               g.line_pattern, g.line_thickness == ThickWidth);
    ScreenChanged();
}

void Rectangle(int16_t x1, int16_t y1, int16_t x2, int16_t y2)
{
    Line(x1, y1, x2, y1);
    Line(x2, y1, x2, y2);
    Line(x2, y2, x1, y2);
    Line(x1, y2, x1, y1);
}

void Bar(int16_t x1, int16_t y1, int16_t x2, int16_t y2)
{
    // Uses the fill style and fill colour only; the drawing colour plays no part and no outline is
    // added.
    RasterBox(Page(), ScreenX(x1), ScreenY(y1), ScreenX(x2), ScreenY(y2), CurrentFillPaint());
    ScreenChanged();
}

void Circle(int16_t x, int16_t y, uint16_t radius)
{
    const BgiState& g = Bgi();
    RasterEllipse(Page(), ScreenX(x), ScreenY(y), radius, VerticalRadius(radius),
                  PageColour(g.colour), g.line_thickness == ThickWidth);
    ScreenChanged();
}

void Arc(int16_t x, int16_t y, int16_t start_angle, int16_t end_angle, uint16_t radius)
{
    // Going through Ellipse also records the end points that GetArcCoords returns; Circle does not
    // touch them.
    Ellipse(x, y, start_angle, end_angle, radius, VerticalRadius(radius));
}

void Ellipse(int16_t x, int16_t y, int16_t start_angle, int16_t end_angle, uint16_t x_radius,
             uint16_t y_radius)
{
    BgiState& g = Bgi();
    const int sx = ScreenX(x);
    const int sy = ScreenY(y);
    const ArcEnds ends =
        RasterEllipseArc(Page(), sx, sy, x_radius, y_radius, start_angle, end_angle,
                         PageColour(g.colour), g.line_thickness == ThickWidth, g.arc_quarter);
    // The rasteriser works in screen coordinates, while the centre was given relative to the
    // viewport, so the ends are shifted back to match it.
    auto relative = [](int v, int origin) { return static_cast<int16_t>(v - origin); };
    g.last_arc = {x,
                  y,
                  relative(ends.start.x, g.viewport.x1),
                  relative(ends.start.y, g.viewport.y1),
                  relative(ends.end.x, g.viewport.x1),
                  relative(ends.end.y, g.viewport.y1)};
    ScreenChanged();
}

void GetArcCoords(ArcCoordsType& coords)
{
    coords = Bgi().last_arc;
}

void FloodFill(int16_t x, int16_t y, uint16_t border)
{
    // The border is compared as it looks on the page, so it goes through PageColour too: on CGA,
    // border 5 stops at pixels of index 1.
    RasterFloodFill(Page(), ScreenX(x), ScreenY(y), PageColour(border), CurrentFillPaint(),
                    Bgi().fill_scratch);
    ScreenChanged();
}

// --- Images ---------------------------------------------------------------

uint32_t ImageSize(int16_t x1, int16_t y1, int16_t x2, int16_t y2)
{
    // Both corners belong to the box and may come in any order: (0, 0) to (9, 4) takes 10 * 5 + 4
    // = 54 bytes. The 64-bit sums cannot overflow before the limits are checked.
    const uint64_t w = static_cast<uint64_t>(std::abs(x2 - x1)) + 1;
    const uint64_t h = static_cast<uint64_t>(std::abs(y2 - y1)) + 1;
    const uint64_t bytes = ImageHeaderBytes + w * h;
    // The header keeps each side in 16 bits: a box 65536 pixels across cannot be held.
    if (w > 0xFFFF || h > 0xFFFF || bytes > MaxImageBytes) return 0;
    return static_cast<uint32_t>(bytes);
}

void GetImage(int16_t x1, int16_t y1, int16_t x2, int16_t y2, void* bitmap)
{
    // A size of 0 means the box cannot be held. The buffer must have at least ImageSize bytes for
    // the same corners, since its length is not known here.
    if (bitmap == nullptr || ImageSize(x1, y1, x2, y2) == 0) {
        Fail(grError);
        return;
    }
    const Video& v = Pc().video;
    const int left = ScreenX(std::min(x1, x2));
    const int top = ScreenY(std::min(y1, y2));
    const uint16_t w = static_cast<uint16_t>(std::abs(x2 - x1) + 1);
    const uint16_t h = static_cast<uint16_t>(std::abs(y2 - y1) + 1);
    auto* out = static_cast<uint8_t*>(bitmap);
    std::memcpy(out, &w, 2);
    std::memcpy(out + 2, &h, 2);
    out += ImageHeaderBytes;
    // Parts of the box beyond the page are left at colour 0, as only the rows and columns on the
    // page are copied over this.
    std::memset(out, 0, static_cast<size_t>(w) * h);
    const int xa = std::max(left, 0);
    const int xb = std::min(left + w - 1, v.width - 1);
    for (int row = 0; row < h && xa <= xb; ++row) {
        const int y = top + row;
        if (y < 0 || y >= v.height) continue;
        // For a box of width 10 starting at x = -3, columns 0..6 of the page go to offset 3 of the
        // row, so the picture keeps its place within the box.
        std::memcpy(out + static_cast<size_t>(row) * w + (xa - left),
                    v.pixels.data() + static_cast<size_t>(y) * v.width + xa,
                    static_cast<size_t>(xb - xa + 1));
    }
}

void PutImage(int16_t x, int16_t y, const void* bitmap, uint16_t op)
{
    if (bitmap == nullptr || op > NotPut) {
        Fail(grError);
        return;
    }
    const Surface s = Page();
    const auto* in = static_cast<const uint8_t*>(bitmap);
    uint16_t w = 0;
    uint16_t h = 0;
    std::memcpy(&w, in, 2);
    std::memcpy(&h, in + 2, 2);
    in += ImageHeaderBytes;
    const int left = ScreenX(x);
    const int top = ScreenY(y);
    const int xa = std::max(left, s.clip.x1);
    const int xb = std::min(left + w - 1, s.clip.x2);
    const int ya = std::max(top, s.clip.y1);
    const int yb = std::min(top + h - 1, s.clip.y2);
    // Nothing of the image is visible. An image with a side of 0 ends here too, as its last column
    // or row lies before its first.
    if (xa > xb || ya > yb) {
        ScreenChanged();
        return;
    }
    // The highest colour number, 3 or 1, has all the card's colour bits set, so it serves as the
    // mask as well.
    const uint8_t mask = static_cast<uint8_t>(GetMaxColor());
    // Skips the rows and columns cut off at the top and left; `w` stays the step between image
    // rows however much is cut.
    const uint8_t* src = in + static_cast<size_t>(ya - top) * w + (xa - left);
    uint8_t* dst = s.pixels + static_cast<size_t>(ya) * s.width + xa;
    const ImageRows rows{dst, static_cast<size_t>(s.width), src, w, xb - xa + 1, yb - ya + 1, mask};
    switch (op) {
        case XORPut:
            // Putting the same image twice at the same place restores the page, which suits moving
            // figures.
            CombineRows(rows, [](uint64_t d, uint64_t i) { return d ^ i; });
            break;
        case OrPut:
            CombineRows(rows, [](uint64_t d, uint64_t i) { return d | i; });
            break;
        case AndPut:
            CombineRows(rows, [](uint64_t d, uint64_t i) { return d & i; });
            break;
        case NotPut:
            CombineRows(rows, [](uint64_t, uint64_t i) { return ~i; });
            break;
        default:
            CombineRows(rows, [](uint64_t, uint64_t i) { return i; });
            break;
    }
    ScreenChanged();
}

// --- Text -----------------------------------------------------------------

void SetTextStyle(uint16_t font, uint16_t direction, uint16_t char_size)
{
    if (font != DefaultFont && font != TriplexFont) {
        Fail(grInvalidFontNum);
        return;
    }
    if (direction != HorizDir) {
        Fail(grError);
        return;
    }
    BgiState& g = Bgi();
    g.font = font;
    // Size 0 turns on the ratios of SetUserCharSize, which are 1:1 until it has been called; any
    // other size turns them off.
    g.char_size = std::min(char_size, MaxTextSize);
    g.user_char_size = char_size == 0;
}

void SetUserCharSize(uint16_t mult_x, uint16_t div_x, uint16_t mult_y, uint16_t div_y)
{
    // The zero tests keep the scaling from dividing by 0. The limit is checked by multiplying, so
    // fractions count exactly: 65 / 2 is refused, 64 / 2 is accepted.
    const bool bad = mult_x == 0 || div_x == 0 || mult_y == 0 || div_y == 0 ||
                     mult_x > MaxCharScale * div_x || mult_y > MaxCharScale * div_y;
    if (bad) {
        Fail(grError);
        return;
    }
    BgiState& g = Bgi();
    g.mult_x = mult_x;
    g.div_x = div_x;
    g.mult_y = mult_y;
    g.div_y = div_y;
    g.user_char_size = true;
}

void SetTextJustify(uint16_t horiz, uint16_t vert)
{
    if (horiz > RightText || vert > TopText) {
        Fail(grError);
        return;
    }
    Bgi().justify_h = horiz;
    Bgi().justify_v = vert;
}

uint16_t TextHeight(std::string_view /*text*/)
{
    // The height depends on font and size, not on the text. For the stroked font it leaves out the
    // part below the baseline: size 4 gives 5 + 24 = 29 pixels.
    if (Bgi().font == DefaultFont) return static_cast<uint16_t>(8 * BitmapSize());
    const StrokeScale k = CurrentStrokeScale();
    // Like the capitals of a printed line, the text height keeps some room above them.
    return static_cast<uint16_t>(ScaleUnits(TriplexAscent + TriplexCapHeight, k.mult_y, k.div_y));
}

uint16_t TextWidth(std::string_view text)
{
    if (Bgi().font == DefaultFont) return static_cast<uint16_t>(8 * BitmapSize() * text.size());
    const StrokeScale k = CurrentStrokeScale();
    return static_cast<uint16_t>(ScaleUnits(AdvanceUnits(text), k.mult_x, k.div_x));
}

void OutTextXY(int16_t x, int16_t y, std::string_view text)
{
    const BgiState& g = Bgi();
    const int w = TextWidth(text);
    const int h = TextHeight(text);
    int left = ScreenX(x);
    int top = ScreenY(y);
    // The given point is the text's left and top edge unless the justification moves it: a text 24
    // pixels wide, centred on x = 100, starts at 88.
    if (g.justify_h == CenterText) left -= w / 2;
    if (g.justify_h == RightText) left -= w;
    if (g.justify_v == CenterText) top -= h / 2;
    if (g.justify_v == BottomText) top -= h;
    const Surface s = Page();
    if (g.font == DefaultFont) {
        DrawBitmapText(s, left, top, text, PageColour(g.colour));
    } else {
        DrawStrokedText(s, left, top, text, PageColour(g.colour));
    }
    ScreenChanged();
}

void OutText(std::string_view text)
{
    BgiState& g = Bgi();
    OutTextXY(g.cp_x, g.cp_y, text);
    // Only left-justified text moves the current position, and only across, so that the next
    // OutText continues the line. The move comes after drawing, since the old position is where
    // this text starts.
    if (g.justify_h == LeftText) g.cp_x = static_cast<int16_t>(g.cp_x + TextWidth(text));
}

}  // namespace platform
