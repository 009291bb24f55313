// SPDX-License-Identifier: GPL-3.0-or-later
// The graphics library: set-up and errors, exact pixels, and the properties the drawings rely on.
#include "platform/graphics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>
#include <set>
#include <vector>

#include "graphics_support.h"
#include "platform/machine.h"
#include "platform/system.h"

namespace platform {
namespace {

// Drives the graphics library through its public calls and then judges the result from the bytes
// of the page in Pc().video, so a drawing call is not checked by a reading call that might share
// its mistake. A test first puts the machine in a known state with Open or ResetMachine, then sets
// styles and the viewport, draws, and inspects the page with the helpers below. Mode carries what
// is needed to open one display, and the parameterised properties run once for CGA and once for
// Hercules. The machine and the graphics settings are global, so a test that skipped the opening
// step would inherit what the previous one left.
struct Mode {
    const char* name;
    Display display;
    int16_t driver;
    int16_t mode;
};

// GoogleTest finds this by argument-dependent lookup when it prints a parameter, so a failure
// shows "cga" instead of the raw bytes of the struct. It has to stay in the namespace of Mode.
void PrintTo(const Mode& m, std::ostream* os)
{
    *os << m.name;
}

constexpr Mode Cga{"cga", Display::Cga, CGA, CGAC0};
constexpr Mode Herc{"herc", Display::Hercules, HercMono, HercMonoHi};
constexpr std::array<Mode, 2> BothModes = {Cga, Herc};

// The ASSERT inside OpenGraphicsOn leaves that helper alone: if opening fails, the failure is
// recorded but the calling test carries on.
void Open(const Mode& m)
{
    OpenGraphicsOn(m.display, m.driver, m.mode);
}

// Takes width * height bytes from the front of the pixel store, one byte a pixel and row after
// row. The result is a copy, so it can be held as the "before" state while drawing goes on.
std::vector<uint8_t> PageCopy()
{
    const Video& v = Pc().video;
    return {v.pixels.begin(), v.pixels.begin() + v.width * v.height};
}

// Takes page coordinates, unlike GetPixel, which counts from the viewport's corner. On the
// 320-wide page (103, 54) is index 54 * 320 + 103 = 17383. There is no range check, so callers
// must stay on the page.
uint8_t At(int x, int y)
{
    return Pc().video.pixels[static_cast<size_t>(y * Pc().video.width + x)];
}

// Every page pixel gets a random colour of the mode.
void Scribble(std::mt19937& rng)
{
    // Writes to the page directly, so the viewport and the current fill style have no effect on
    // it.
    Video& v = Pc().video;
    std::uniform_int_distribution<int> colour(0, GetMaxColor());
    for (int i = 0; i < v.width * v.height; ++i)
        v.pixels[static_cast<size_t>(i)] = static_cast<uint8_t>(colour(rng));
}

// The lit pixels of the page, as (x, y) pairs.
std::set<std::pair<int, int>> LitPixels()
{
    // A set has one order whatever the drawing order was, so two drawings can be compared with ==,
    // and its size is the number of lit pixels.
    std::set<std::pair<int, int>> lit;
    const Video& v = Pc().video;
    for (int y = 0; y < v.height; ++y)
        for (int x = 0; x < v.width; ++x)
            if (At(x, y) != 0) lit.insert({x, y});
    return lit;
}

// The box of the lit pixels, with both edges included. It starts inside out, so the first lit
// pixel sets all four sides, and a blank page is left with left greater than right.
struct Extent {
    int left = 1 << 20, top = 1 << 20, right = -1, bottom = -1;
};

// Scans the whole page in page coordinates, so leftovers of an earlier drawing would widen the
// box. Clear the page before drawing what is to be measured.
Extent InkExtent()
{
    Extent e;
    const Video& v = Pc().video;
    for (int y = 0; y < v.height; ++y) {
        for (int x = 0; x < v.width; ++x) {
            if (At(x, y) == 0) continue;
            e.left = std::min(e.left, x);
            e.right = std::max(e.right, x);
            e.top = std::min(e.top, y);
            e.bottom = std::max(e.bottom, y);
        }
    }
    return e;
}

// --- Set-up ---------------------------------------------------------------

TEST(GraphicsSetup, DetectGraphReportsTheCard)
{
    struct Case {
        Display display;
        int16_t driver;
    };
    // The last row expects no driver: DetectGraph then puts the negative error code itself into
    // the driver variable.
    const std::array<Case, 7> cases = {{{Display::Cga, CGA},
                                        {Display::Mcga, MCGA},
                                        {Display::Ega, EGA},
                                        {Display::Ega64, EGA64},
                                        {Display::Hercules, HercMono},
                                        {Display::Vga, VGA},
                                        {Display::Mda, grNotDetected}}};
    for (const Case& c : cases) {
        ResetMachine(c.display, nullptr);
        int16_t driver = Detect;
        int16_t mode = 0;
        DetectGraph(driver, mode);
        EXPECT_EQ(driver, c.driver);
        // A negative expected driver is also the expected result code; for a card that was found
        // the result must be grOk.
        EXPECT_EQ(GraphResult(), c.driver < 0 ? c.driver : grOk);
    }
}

TEST(GraphicsSetup, InitGraphOpensTheModesOfTheBuiltInDrivers)
{
    struct Case {
        Display display;
        int16_t driver;
        int16_t mode;
        VideoKind kind;
        int width;
        int16_t max_x, max_y;
        uint16_t max_colour;
    };
    // The VGA and EGA64 rows ask for the CGA driver and must get the plain 320-wide CGA page: the
    // driver asked for decides the mode, not the best the card could do.
    const std::array<Case, 4> cases = {{
        {Display::Cga, CGA, CGAC0, VideoKind::CgaGraphics, 320, 319, 199, 3},
        {Display::Vga, CGA, CGAC1, VideoKind::CgaGraphics, 320, 319, 199, 3},
        {Display::Ega64, CGA, CGAC0, VideoKind::CgaGraphics, 320, 319, 199, 3},
        {Display::Hercules, HercMono, HercMonoHi, VideoKind::HercGraphics, 720, 719, 347, 1},
    }};
    for (const Case& c : cases) {
        ResetMachine(c.display, nullptr);
        // Dirties the page first. Without this the check for a cleared page below could pass on
        // pixels that were zero already.
        Pc().video.pixels.fill(2);
        EXPECT_GE(RegisterBGIdriver(c.driver == CGA ? BuiltinDriver::Cga : BuiltinDriver::Herc), 0);
        int16_t driver = c.driver;
        int16_t mode = c.mode;
        InitGraph(driver, mode, "");
        EXPECT_EQ(GraphResult(), grOk);
        const Video& v = Pc().video;
        EXPECT_EQ(v.kind, c.kind);
        EXPECT_EQ(v.width, c.width);
        // The mode number doubles as the palette number, so opening CGAC1 must leave that same
        // value here.
        EXPECT_EQ(v.cga_palette, c.mode);
        EXPECT_EQ(v.cga_background, 0);
        EXPECT_EQ(v.pixels[0], 0) << "the page is cleared";
        EXPECT_EQ(GetMaxX(), c.max_x);
        EXPECT_EQ(GetMaxY(), c.max_y);
        EXPECT_EQ(GetMaxColor(), c.max_colour);
        EXPECT_EQ(GetColor(), c.max_colour);
        ViewPortType vp;
        GetViewSettings(vp);
        EXPECT_EQ(vp.x2, c.max_x);
        EXPECT_EQ(vp.y2, c.max_y);
        EXPECT_TRUE(vp.clip);
    }
}

TEST(GraphicsSetup, InitGraphRefusesWhatIsNotThere)
{
    struct Case {
        Display display;
        int16_t driver;
        int16_t mode;
        int16_t result;
    };
    // Three kinds of refusal: a driver whose card is absent, a mode number the driver lacks, and a
    // driver that cannot be opened even though its card is present. Detect on a display without
    // graphics also ends as not detected.
    const std::array<Case, 7> cases = {{
        {Display::Hercules, CGA, CGAC0, grNotDetected},
        {Display::Mda, CGA, CGAC0, grNotDetected},
        {Display::Vga, HercMono, HercMonoHi, grNotDetected},
        {Display::Cga, CGA, 2, grInvalidMode},
        {Display::Hercules, HercMono, 1, grInvalidMode},
        {Display::Vga, VGA, 2, grInvalidDriver},
        {Display::Mda, Detect, 0, grNotDetected},
    }};
    for (const Case& c : cases) {
        ResetMachine(c.display, nullptr);
        int16_t driver = c.driver;
        int16_t mode = c.mode;
        InitGraph(driver, mode, "");
        EXPECT_EQ(GraphResult(), c.result);
        // GraphResult hands over the code and sets it back to grOk, so a caller that needs the
        // code twice must store it.
        EXPECT_EQ(GraphResult(), grOk) << "reading the result resets it";
        EXPECT_EQ(Pc().video.kind, VideoKind::Text);
        Line(0, 0, 10, 10);  // drawing while closed must not reach the page
        EXPECT_EQ(Pc().video.pixels[0], 0);
    }
}

TEST(GraphicsSetup, DetectPicksTheDriverOfTheCard)
{
    for (const Mode& m : BothModes) {
        ResetMachine(m.display, nullptr);
        int16_t driver = Detect;
        int16_t mode = 0;
        // Both arguments are references. Detect is replaced by the driver found, and the mode is
        // set to go with it.
        InitGraph(driver, mode, "");
        EXPECT_EQ(GraphResult(), grOk);
        EXPECT_EQ(driver, m.driver);
        EXPECT_EQ(mode, m.mode);
    }
}

TEST(GraphicsSetup, CloseGraphReturnsToTheTextModeBeforeInitGraph)
{
    // Mode 7 is tried on the Hercules display, and modes 1 and 3 on the VGA one.
    for (uint8_t text_mode : {1, 3, 7}) {
        ResetMachine(text_mode == 7 ? Display::Hercules : Display::Vga, nullptr);
        SetVideoHardware(VideoKind::Text, text_mode);
        int16_t driver = Detect;
        int16_t mode = 0;
        InitGraph(driver, mode, "");
        // If this second call saved the current mode afresh, it would record the graphics mode,
        // and CloseGraph could not get back to text.
        InitGraph(driver, mode, "");  // opening again keeps the mode to go back to
        CloseGraph();
        EXPECT_EQ(Pc().video.kind, VideoKind::Text);
        EXPECT_EQ(Pc().video.text_mode, text_mode);
    }
}

TEST(GraphicsSetup, EveryResultHasItsOwnMessage)
{
    std::set<std::string> messages;
    // The codes run downwards from grOk. Two codes with the same text would collapse into one
    // entry of the set and leave fewer than 15.
    for (int16_t code = grOk; code >= grInvalidFontNum; --code) {
        const std::string msg = GraphErrorMsg(code);
        EXPECT_FALSE(msg.empty());
        messages.insert(msg);
    }
    EXPECT_EQ(messages.size(), 15u);
    // A code without a message of its own must still show its number in the text.
    EXPECT_NE(GraphErrorMsg(-99).find("-99"), std::string::npos);
}

TEST(GraphicsSetup, RegistrationAcceptsOnlyTheBuiltIns)
{
    ResetMachine(Display::Vga, nullptr);
    EXPECT_EQ(RegisterBGIdriver(BuiltinDriver::Cga), CGA);
    EXPECT_EQ(RegisterBGIdriver(BuiltinDriver::Herc), HercMono);
    EXPECT_EQ(RegisterBGIfont(BuiltinFont::Triplex), TriplexFont);
    // Read before the bad registrations, so the error found at the end can come from those alone.
    EXPECT_EQ(GraphResult(), grOk);
    // The casts make enumerator values outside the built-in ones, to reach the refusal that
    // well-typed calls would not.
    EXPECT_LT(RegisterBGIdriver(static_cast<BuiltinDriver>(5)), 0);
    EXPECT_LT(RegisterBGIfont(static_cast<BuiltinFont>(9)), 0);
    EXPECT_LT(GraphResult(), 0);
}

// The ratio turns a circle's horizontal radius into its vertical one: radius 60 on CGA gives 60 *
// 8333 / 10000 = 49 rows after truncation, and on Hercules 60 * 7500 / 10000 = 45.
TEST(GraphicsSetup, AspectRatioOfEachMode)
{
    uint16_t xasp = 0;
    uint16_t yasp = 0;
    Open(Cga);
    GetAspectRatio(xasp, yasp);
    EXPECT_EQ(xasp, 8333);
    EXPECT_EQ(yasp, 10000);
    Open(Herc);
    GetAspectRatio(xasp, yasp);
    EXPECT_EQ(xasp, 7500);
    EXPECT_EQ(yasp, 10000);
}

TEST(GraphicsSetup, SetAllPaletteSetsTheBackgroundAndBlanksTheCgaPage)
{
    Open(Cga);
    PaletteType palette;
    palette.size = 4;
    // 0x19 is 25, one more bit than a four-bit background can hold; masking with 15 leaves 9.
    palette.colors = {0x19, 10, 12, 14};
    PutPixel(5, 5, 3);
    SetAllPalette(palette);
    EXPECT_EQ(Pc().video.cga_background, 9) << "the low four bits of entry 0";
    EXPECT_EQ(GetPixel(5, 5), 0);
    EXPECT_EQ(Pc().video.kind, VideoKind::CgaGraphics);
    // Entry 0 is now -1, and the Hercules part below reuses this same palette.
    palette.colors[0] = -1;
    SetAllPalette(palette);
    EXPECT_EQ(Pc().video.cga_background, 9) << "-1 leaves the entry";

    Open(Herc);
    PutPixel(5, 5, 1);
    SetAllPalette(palette);
    EXPECT_EQ(GetPixel(5, 5), 1) << "no palette on Hercules";
}

TEST(GraphicsSetup, InitGraphRestoresTheDefaults)
{
    // Moves the settings away from their defaults, so that the second InitGraph has something to
    // undo.
    Open(Cga);
    SetColor(1);
    SetLineStyle(SolidLn, 0, ThickWidth);
    SetFillStyle(HatchFill, 2);
    SetViewPort(10, 10, 20, 20, ClipOn);
    SetTextStyle(TriplexFont, HorizDir, 7);
    SetTextJustify(CenterText, CenterText);
    int16_t driver = CGA;
    int16_t mode = CGAC1;
    InitGraph(driver, mode, "");
    // Row 50 lies outside the viewport set above, which ended at 20. The line shows up only if the
    // full-page viewport is back, and a thick line would also light row 49.
    Line(0, 50, 9, 50);
    Bar(100, 100, 103, 103);
    EXPECT_EQ(At(0, 50), 3);
    EXPECT_EQ(At(0, 49), 0) << "thin lines";
    EXPECT_EQ(At(101, 102), 3) << "solid fill in the colour GetMaxColor";
    // With the Triplex font at size 7 gone, a character takes an 8 by 8 cell again, so two of them
    // are 16 wide.
    EXPECT_EQ(TextHeight("M"), 8);
    EXPECT_EQ(TextWidth("MM"), 16);
    ViewPortType vp;
    GetViewSettings(vp);
    EXPECT_EQ(vp.x1, 0);
    EXPECT_EQ(vp.x2, 319);
}

// --- Exact pixels ---------------------------------------------------------

TEST(GraphicsPixels, LinesHaveBothEndPointsAndOnePixelAStep)
{
    // Covers shallow, steep, horizontal, vertical and exactly diagonal lines, opposite directions,
    // and a line of one point.
    const std::array<std::array<int16_t, 4>, 8> lines = {{{10, 20, 50, 35},
                                                          {50, 35, 10, 20},
                                                          {30, 5, 33, 90},
                                                          {200, 150, 120, 10},
                                                          {5, 100, 300, 100},
                                                          {70, 190, 70, 3},
                                                          {40, 40, 40, 40},
                                                          {0, 199, 199, 0}}};
    Open(Cga);
    for (const auto& l : lines) {
        ClearDevice();
        Line(l[0], l[1], l[2], l[3]);
        EXPECT_EQ(At(l[0], l[1]), 3);
        EXPECT_EQ(At(l[2], l[3]), 3);
        // A line takes one step for each unit of its longer side. From (10, 20) to (50, 35) that
        // is max(40, 15) = 40 steps and so 41 pixels; the single point has 0 steps and 1 pixel.
        const size_t steps =
            static_cast<size_t>(std::max(std::abs(l[2] - l[0]), std::abs(l[3] - l[1])));
        const auto lit = LitPixels();
        EXPECT_EQ(lit.size(), steps + 1);
        // The same pixels whichever end comes first.
        ClearDevice();
        // Rounding on the way must not depend on direction. Otherwise erasing a line from its
        // other end would leave stray pixels.
        Line(l[2], l[3], l[0], l[1]);
        EXPECT_EQ(LitPixels(), lit);
    }
}

TEST(GraphicsPixels, ThickLinesAreThreePixelsAcrossTheirMainDirection)
{
    Open(Cga);
    SetLineStyle(SolidLn, 0, ThickWidth);
    // 60 across and 10 down, so the line runs mainly sideways and its thickness is counted down a
    // column. The samples include both end columns.
    Line(20, 50, 80, 60);
    for (int x = 20; x <= 80; x += 15) {
        int lit = 0;
        for (int y = 40; y <= 70; ++y) lit += At(x, y) != 0;
        EXPECT_EQ(lit, 3) << "column " << x;
    }
    ClearDevice();
    // 4 across and 70 down: now the main direction is vertical, and the thickness is counted along
    // a row.
    Line(100, 20, 104, 90);
    for (int y = 20; y <= 90; y += 10) {
        int lit = 0;
        for (int x = 90; x <= 115; ++x) lit += At(x, y) != 0;
        EXPECT_EQ(lit, 3) << "row " << y;
    }
}

TEST(GraphicsPixels, LineStylesMaskThePixelsAlongTheLine)
{
    struct Case {
        uint16_t style, pattern;
        size_t lit;  // of a 32-pixel line
    };
    // A pattern is 16 bits long and so repeats twice over 32 pixels. 0x8000 has one bit set and
    // lights 2 pixels, 0xFF00 has eight and lights 16.
    const std::array<Case, 4> cases = {
        {{SolidLn, 0, 32}, {DottedLn, 0, 16}, {UserBitLn, 0x8000, 2}, {UserBitLn, 0xFF00, 16}}};
    Open(Cga);
    for (const Case& c : cases) {
        ClearDevice();
        SetLineStyle(c.style, c.pattern, NormWidth);
        Line(10, 10, 41, 10);
        EXPECT_EQ(LitPixels().size(), c.lit) << "style " << c.style;
        // For 0x8000 this also fixes the bit order: the highest bit belongs to the first pixel.
        EXPECT_EQ(At(10, 10), 3) << "the pattern starts at the first end";
    }
}

TEST(GraphicsPixels, HugeCirclesStillDrawWhereTheyCrossThePage)
{
    Open(Cga);
    SetViewPort(100, 50, 220, 150, ClipOn);
    // The centre is at x = 60 - 30000 = -29940, so the rightmost point is back at 60. With the
    // viewport's corner at (100, 50) that is (160, 100) on the page. Products of such radii
    // outgrow 16 bits and their squares come close to the limit of 32.
    Circle(static_cast<int16_t>(60 - 30000), 50, 30000);  // its rightmost point
    EXPECT_EQ(At(160, 100), 3);
    ClearDevice();
    Ellipse(60, static_cast<int16_t>(50 + 20000), 0, 360, 30000, 20000);  // its top
    EXPECT_EQ(At(160, 100), 3);
    ClearDevice();
    // The vertical radius is 30000 * 8333 / 10000 = 24999, so the outline passes far outside the
    // viewport on every side.
    Circle(60, 50, 30000);  // all round the viewport: nothing to see
    EXPECT_TRUE(LitPixels().empty());
}

TEST(GraphicsPixels, BarAndRectangleCoverExactlyTheirBox)
{
    Open(Cga);
    SetViewPort(10, 20, 300, 190, ClipOn);
    SetFillStyle(SolidFill, 2);
    // Relative to the corner (10, 20), columns 10 to 30 become 20 to 40 and rows 5 to 25 become 25
    // to 45. Both ends count, which makes 21 by 21 pixels.
    Bar(30, 25, 10, 5);  // corners in either order
    EXPECT_EQ(InkExtent().left, 20);
    EXPECT_EQ(InkExtent().top, 25);
    EXPECT_EQ(InkExtent().right, 40);
    EXPECT_EQ(InkExtent().bottom, 45);
    EXPECT_EQ(LitPixels().size(), 21u * 21u);

    ClearDevice();
    SetColor(1);
    Rectangle(0, 0, 50, 30);
    for (auto [x, y] : std::array<std::pair<int, int>, 4>{{{10, 20}, {60, 20}, {10, 50}, {60, 50}}})
        EXPECT_EQ(At(x, y), 1);
    EXPECT_EQ(At(11, 21), 0) << "inside stays empty";
    // The top and bottom are 51 pixels each. The sides span 31 rows, but their corners are already
    // counted, which leaves 29 each.
    EXPECT_EQ(LitPixels().size(), 2u * 51u + 2u * 29u);
}

TEST(GraphicsPixels, PutPixelAndGetPixelAreViewportRelative)
{
    Open(Cga);
    SetViewPort(100, 50, 200, 150, ClipOn);
    PutPixel(3, 4, 2);
    EXPECT_EQ(At(103, 54), 2);
    EXPECT_EQ(GetPixel(3, 4), 2);
    PutPixel(-1, 4, 2);
    // The viewport is 101 pixels wide, with columns 0 to 100, so 101 is the first one past its
    // right edge.
    PutPixel(101, 4, 2);
    EXPECT_EQ(LitPixels().size(), 1u);
    // -150 from a left edge at 100 is page column -50. The read must give 0 and not fetch some
    // other byte.
    EXPECT_EQ(GetPixel(-150, 0), 0) << "off the page";
    // 7 is 111 in binary; its low two bits are 3.
    PutPixel(0, 0, 7);
    EXPECT_EQ(GetPixel(0, 0), 3) << "colours keep their two bits";
}

TEST(GraphicsPixels, ImageSizeIsTheHeaderAndAByteAPixel)
{
    Open(Cga);
    // The box includes both its edges, so 0 to 28 is 29 pixels a side, and 4 + 841 = 845 bytes.
    // The order of the corners does not matter.
    EXPECT_EQ(ImageSize(0, 0, 28, 28), 4u + 29u * 29u);
    EXPECT_EQ(ImageSize(28, 28, 0, 0), 4u + 29u * 29u);
    EXPECT_EQ(ImageSize(5, 5, 5, 5), 5u);
    // Larger than the open CGA page: the size follows from the corners alone, not from the current
    // mode.
    EXPECT_EQ(ImageSize(0, 0, 719, 347), 4u + 720u * 348u);
    EXPECT_EQ(ImageSize(-32768, -32768, 32767, 32767), 0u) << "too large";
    EXPECT_EQ(ImageSize(-32768, 0, 32767, 0), 0u) << "65536 across does not fit the header";
    EXPECT_EQ(ImageSize(7, 32767, 7, -32768), 0u) << "nor 65536 down";
    // One byte stands in for the buffer, so GetImage must refuse before it writes even a header; a
    // changed guard would give it away.
    uint8_t guard = 0x5A;
    GetImage(-32768, -32768, 32767, 32767, &guard);
    EXPECT_EQ(GraphResult(), grError);
    EXPECT_EQ(guard, 0x5A);
    // The block of a box too large to capture is still safe to put: it holds nothing.
    PutPixel(0, 0, 3);
    const std::vector<uint8_t> before = PageCopy();
    Image empty(ImageSize(-32768, -32768, 32767, 32767));
    GetImage(-32768, -32768, 32767, 32767, empty.Data());
    EXPECT_EQ(GraphResult(), grError);
    // NotPut inverts what it copies, so it would light dark pixels even from an image of zeros. An
    // unchanged page means that nothing was copied.
    PutImage(0, 0, empty.Data(), NotPut);
    EXPECT_EQ(PageCopy(), before);
}

TEST(GraphicsPixels, PutImageCombinesAsTheOperationSays)
{
    struct Case {
        uint16_t op;
        uint8_t page, image, result;
    };
    // Worked on two-bit colours: 3 xor 1 is 2, 1 or 2 is 3, 3 and 2 is 2, 1 and 2 is 0. NotPut
    // ignores the page and inverts the image: 1 becomes 2 because the upper bits are dropped.
    const std::array<Case, 6> cases = {{{CopyPut, 1, 2, 2},
                                        {XORPut, 3, 1, 2},
                                        {OrPut, 1, 2, 3},
                                        {AndPut, 3, 2, 2},
                                        {AndPut, 1, 2, 0},
                                        {NotPut, 0, 1, 2}}};
    Open(Cga);
    for (const Case& c : cases) {
        // (0, 0) is where the one-pixel image is captured and (5, 5) is where it lands, so
        // preparing one does not disturb the other.
        PutPixel(0, 0, c.image);
        Image image(ImageSize(0, 0, 0, 0));
        GetImage(0, 0, 0, 0, image.Data());
        PutPixel(5, 5, c.page);
        PutImage(5, 5, image.Data(), c.op);
        EXPECT_EQ(GetPixel(5, 5), c.result) << "op " << c.op;
    }
}

// --- Properties -----------------------------------------------------------

class GraphicsProperty : public testing::TestWithParam<Mode> {};

TEST_P(GraphicsProperty, ASecondXorPutLeavesThePageAsBefore)
{
    Open(GetParam());
    // A fixed seed, so that a failing round comes up again on the next run.
    std::mt19937 rng(7);
    // Reaches 40 pixels past the page on each side, so captures and puts hang over its edges as
    // well as lying inside.
    std::uniform_int_distribution<int> x(-40, GetMaxX() + 40);
    std::uniform_int_distribution<int> y(-40, GetMaxY() + 40);
    std::uniform_int_distribution<int> size(0, 60);
    for (int round = 0; round < 60; ++round) {
        Scribble(rng);
        // Undoes the small viewport of an odd round. The coordinates drawn below are meant for the
        // full page.
        SetViewPort(0, 0, GetMaxX(), GetMaxY(), ClipOn);
        const int16_t x1 = static_cast<int16_t>(x(rng));
        const int16_t y1 = static_cast<int16_t>(y(rng));
        const int16_t x2 = static_cast<int16_t>(x1 + size(rng));
        const int16_t y2 = static_cast<int16_t>(y1 + size(rng));
        Image image(ImageSize(x1, y1, x2, y2));
        GetImage(x1, y1, x2, y2, image.Data());
        // The viewport shrinks after the capture, so in odd rounds the put is clipped in a
        // different way from the get. Both puts must clip alike, or the second would not cancel
        // the first.
        if (round % 2 == 1)
            SetViewPort(GetMaxX() / 4, GetMaxY() / 4, GetMaxX() / 2, GetMaxY() / 2, ClipOn);
        const std::vector<uint8_t> before = PageCopy();
        const int16_t px = static_cast<int16_t>(x(rng) / 2);
        const int16_t py = static_cast<int16_t>(y(rng) / 2);
        PutImage(px, py, image.Data(), XORPut);
        PutImage(px, py, image.Data(), XORPut);
        ASSERT_EQ(PageCopy(), before) << "round " << round;
    }
    // The images were local to their rounds, so no heap block may be left by now.
    EXPECT_EQ(LiveHeapBlocks(), 0);
}

TEST_P(GraphicsProperty, XorPutOfACaptureAtItsPlaceClearsIt)
{
    Open(GetParam());
    SetColor(GetMaxColor());
    Circle(50, 40, 20);
    SetFillStyle(SolidFill, 1);
    FloodFill(50, 40, GetMaxColor());
    // This box holds the whole drawing: the circle spans columns 30 to 70 and fewer rows than the
    // box, as its vertical radius is 16 on CGA and 15 on Hercules.
    Image image(ImageSize(30, 20, 70, 60));
    GetImage(30, 20, 70, 60, image.Data());
    // A value xor itself is 0, and the rest of the page is blank, so the whole page goes dark. The
    // second put xors onto zeros and brings the drawing back.
    PutImage(30, 20, image.Data(), XORPut);
    EXPECT_TRUE(LitPixels().empty());
    PutImage(30, 20, image.Data(), XORPut);
    EXPECT_EQ(At(50, 40), 1);
}

// Fills from the centre of an outline in a fresh page and checks that the
// fill stayed inside the outline's box: a leak would flood the whole page.
void ExpectFillStaysInside(int left, int top, int right, int bottom, int16_t seed_x, int16_t seed_y,
                           const std::string& what)
{
    const uint16_t border = GetMaxColor();
    // In very small or flat outlines the centre is part of the line itself. A circle of radius 1,
    // for example, has a vertical radius of 0. The fill must then do nothing, and the box check
    // would prove little.
    const bool seed_on_border = GetPixel(seed_x, seed_y) == border;
    SetFillStyle(SolidFill, 1);
    const std::vector<uint8_t> before = PageCopy();
    FloodFill(seed_x, seed_y, border);
    if (seed_on_border) {
        EXPECT_EQ(PageCopy(), before) << what;
        return;
    }
    // Measures outline and fill together, so the box passed in must allow for the thickness of the
    // line, and the page must have been blank before the outline was drawn.
    const Extent e = InkExtent();
    EXPECT_GE(e.left, left) << what;
    EXPECT_GE(e.top, top) << what;
    EXPECT_LE(e.right, right) << what;
    EXPECT_LE(e.bottom, bottom) << what;
}

TEST_P(GraphicsProperty, FillsStayInsideCirclesAndEllipses)
{
    Open(GetParam());
    uint16_t xasp = 0;
    uint16_t yasp = 0;
    GetAspectRatio(xasp, yasp);
    const int16_t cx = GetMaxX() / 2;
    const int16_t cy = GetMaxY() / 2;
    for (uint16_t r = 1; r <= 95; ++r) {
        ClearDevice();
        SetColor(GetMaxColor());
        Circle(cx, cy, r);
        // Integer division, truncating as the library does for the vertical radius; rounding here
        // would allow the fill a row too many.
        const int ry = r * xasp / yasp;
        ExpectFillStaysInside(cx - r, cy - ry, cx + r, cy + ry, cx, cy,
                              "circle " + std::to_string(r));
    }
    // Mostly extremes: outlines so flat or narrow that opposite sides touch or nearly touch, where
    // a gap in the curve would let the fill out.
    const std::array<std::array<uint16_t, 2>, 9> radii = {
        {{1, 1}, {2, 1}, {40, 1}, {150, 2}, {1, 60}, {3, 90}, {90, 3}, {155, 99}, {17, 16}}};
    for (const auto& rr : radii) {
        for (uint16_t thickness : {NormWidth, ThickWidth}) {
            ClearDevice();
            SetColor(GetMaxColor());
            SetLineStyle(SolidLn, 0, thickness);
            Ellipse(cx, cy, 0, 360, rr[0], rr[1]);
            // A thick line is three pixels across and so reaches one pixel beyond the ideal
            // outline on either side.
            const int t = thickness == ThickWidth ? 1 : 0;
            ExpectFillStaysInside(cx - rr[0] - t, cy - rr[1] - t, cx + rr[0] + t, cy + rr[1] + t,
                                  cx, cy,
                                  "ellipse " + std::to_string(rr[0]) + "x" + std::to_string(rr[1]));
        }
    }
}

TEST_P(GraphicsProperty, FillsStayInsidePolygonsOfLines)
{
    Open(GetParam());
    std::mt19937 rng(11);
    std::uniform_int_distribution<int> x(0, GetMaxX());
    std::uniform_int_distribution<int> y(0, GetMaxY());
    // The count goes up in the body, after a triangle has been accepted, so rejected ones do not
    // use up a round.
    for (int round = 0; round < 80;) {
        const std::array<int, 6> p = {x(rng), y(rng), x(rng), y(rng), x(rng), y(rng)};
        // The average of the corners lies inside a triangle whichever way round it runs.
        const int seed_x = (p[0] + p[2] + p[4]) / 3;
        const int seed_y = (p[1] + p[3] + p[5]) / 3;
        // Slivers have no inside to speak of: keep the seed well clear of every side.
        bool clear = true;
        for (int i = 0; i < 3; ++i) {
            const int j = (i + 1) % 3;
            const double dx = p[2 * j] - p[2 * i];
            const double dy = p[2 * j + 1] - p[2 * i + 1];
            // The cross product is the length of the side times the seed's distance from it, so
            // comparing it with 4 * length tests for 4 pixels without dividing. A side of 100 with
            // the seed 3 away gives 300, below 400, and the triangle is rejected.
            const double cross = dx * (seed_y - p[2 * i + 1]) - dy * (seed_x - p[2 * i]);
            if (std::fabs(cross) < 4.0 * std::hypot(dx, dy)) clear = false;
        }
        if (!clear) continue;
        ++round;
        const uint16_t thickness = round % 2 == 0 ? NormWidth : ThickWidth;
        ClearDevice();
        SetColor(GetMaxColor());
        SetLineStyle(SolidLn, 0, thickness);
        for (int i = 0; i < 3; ++i) {
            const int j = (i + 1) % 3;
            Line(static_cast<int16_t>(p[2 * i]), static_cast<int16_t>(p[2 * i + 1]),
                 static_cast<int16_t>(p[2 * j]), static_cast<int16_t>(p[2 * j + 1]));
        }
        const int t = thickness == ThickWidth ? 1 : 0;
        ExpectFillStaysInside(std::min({p[0], p[2], p[4]}) - t, std::min({p[1], p[3], p[5]}) - t,
                              std::max({p[0], p[2], p[4]}) + t, std::max({p[1], p[3], p[5]}) + t,
                              static_cast<int16_t>(seed_x), static_cast<int16_t>(seed_y),
                              "triangle " + std::to_string(round));
    }
}

TEST_P(GraphicsProperty, ASeedOnTheBorderFillsNothing)
{
    Open(GetParam());
    SetColor(GetMaxColor());
    Circle(60, 50, 30);
    const std::vector<uint8_t> before = PageCopy();
    SetFillStyle(SolidFill, 1);
    // The circle's rightmost point is 60 + 30 = 90 on the centre row, so this seed sits on the
    // line.
    FloodFill(90, 50, GetMaxColor());
    EXPECT_EQ(PageCopy(), before);
}

TEST_P(GraphicsProperty, PatternFillsEndAndShowTheirPattern)
{
    Open(GetParam());
    const uint16_t border = GetMaxColor();
    const FillPatternType checker = {0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55};
    std::set<std::array<uint8_t, 64>> cells;
    // The fill colour is the border colour itself: the painted pixels must
    // not stop the fill, nor the background pixels of the pattern leak it.
    for (uint16_t style = EmptyFill; style <= UserFill; ++style) {
        ClearDevice();
        SetColor(border);
        Rectangle(10, 10, 41, 33);
        if (style == UserFill)
            SetFillPattern(checker, border);
        else
            SetFillStyle(style, border);
        FloodFill(20, 20, border);
        // The outline alone spans these edges, so ink further out would mean that the fill had
        // leaked.
        const Extent e = InkExtent();
        EXPECT_EQ(e.left, 10) << "style " << style;
        EXPECT_EQ(e.bottom, 33) << "style " << style;
        // The pattern repeats every 8 pixels, and its cell is its own.
        std::array<uint8_t, 64> cell{};
        int lit = 0;
        // The cell from 16 to 23 and its neighbours 8 further on reach 31 at most, inside the
        // rectangle's interior in both directions, so no outline pixel is compared.
        for (int yy = 16; yy < 24; ++yy) {
            for (int xx = 16; xx < 24; ++xx) {
                cell[static_cast<std::size_t>((yy - 16) * 8 + xx - 16)] = At(xx, yy);
                lit += At(xx, yy) != 0;
                EXPECT_EQ(At(xx, yy), At(xx + 8, yy)) << "style " << style;
                EXPECT_EQ(At(xx, yy), At(xx, yy + 8)) << "style " << style;
            }
        }
        cells.insert(cell);
        if (style == EmptyFill)
            EXPECT_EQ(lit, 0);
        else if (style == SolidFill)
            EXPECT_EQ(lit, 64);
        else
            EXPECT_TRUE(lit > 0 && lit < 64) << "style " << style;
        if (style == UserFill) {
            // The pattern is tied to coordinates, not to the seed at (20, 20). Row 16 uses the
            // first byte, 0xAA, whose top bit lights column 16 and leaves 17 dark; row 17 uses
            // 0x55, the other way round.
            EXPECT_EQ(At(16, 16), border);
            EXPECT_EQ(At(17, 16), 0);
            EXPECT_EQ(At(17, 17), border);
        }
    }
    // Equal cells would merge in the set and bring the count below 13.
    EXPECT_EQ(cells.size(), 13u) << "every style has a pattern of its own";
}

TEST_P(GraphicsProperty, APatternFillBoundedByColourZeroCoversTheLitArea)
{
    // A lit area below a dark line, shaded with a checker whose gaps are the
    // border colour itself.
    Open(GetParam());
    SetFillStyle(SolidFill, GetMaxColor());
    Bar(0, 100, GetMaxX(), GetMaxY());
    SetColor(0);
    // Draws over the top row of the lit bar in colour 0, which gives the fill a dark border to
    // stop at.
    Line(0, 100, GetMaxX(), 100);
    SetFillPattern({0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55}, GetMaxColor());
    // The checker's gaps are painted in colour 0, the very colour that ends the fill. A fill that
    // took its own gaps for border would stop early and leave parts of the area solid.
    FloodFill(1, static_cast<int16_t>(GetMaxY() - 2), 0);
    // The odd steps of 7 and 13 make the samples alternate between set and clear pixels, while
    // keeping the number of checks small.
    for (int yy = 101; yy <= GetMaxY(); yy += 7) {
        for (int xx = 0; xx <= GetMaxX(); xx += 13) {
            // Even rows light even columns and odd rows odd ones, so a pixel is set when the sum
            // is even: (0, 101) is dark and (1, 101) is lit.
            const bool set = ((xx + yy) & 1) == 0;
            ASSERT_EQ(At(xx, yy), set ? GetMaxColor() : 0) << xx << "," << yy;
        }
    }
}

TEST_P(GraphicsProperty, CircleExtentsFollowTheAspect)
{
    Open(GetParam());
    uint16_t xasp = 0;
    uint16_t yasp = 0;
    GetAspectRatio(xasp, yasp);
    const int16_t cx = GetMaxX() / 2;
    const int16_t cy = GetMaxY() / 2;
    for (uint16_t r = 0; r <= 96; ++r) {
        ClearDevice();
        Circle(cx, cy, r);
        const Extent e = InkExtent();
        // The truncation matters at radius 96 on CGA: 96 * 8333 / 10000 is 79.99, and the circle
        // must reach 79 rows up and down, not 80.
        const int ry = r * xasp / yasp;
        EXPECT_EQ(e.left, cx - r) << r;
        EXPECT_EQ(e.right, cx + r) << r;
        EXPECT_EQ(e.top, cy - ry) << r;
        EXPECT_EQ(e.bottom, cy + ry) << r;
    }
}

TEST_P(GraphicsProperty, ArcEndPointsLieOnTheDrawnArcAtTheirAngles)
{
    Open(GetParam());
    uint16_t xasp = 0;
    uint16_t yasp = 0;
    GetAspectRatio(xasp, yasp);
    std::mt19937 rng(3);
    // Includes negative angles, angles beyond a full turn, and starts that lie after the end, so
    // the arc code has to normalise them itself.
    std::uniform_int_distribution<int> angle(-400, 800);
    std::uniform_int_distribution<int> radius(16, 90);
    for (int round = 0; round < 200; ++round) {
        const int16_t a0 = static_cast<int16_t>(angle(rng));
        const int16_t a1 = static_cast<int16_t>(angle(rng));
        const uint16_t r = static_cast<uint16_t>(radius(rng));
        ClearDevice();
        // With the corner away from (0, 0), end points reported in page coordinates would miss the
        // arc when GetPixel reads them relative to the viewport.
        SetViewPort(20, 10, GetMaxX(), GetMaxY(), ClipOn);
        Arc(150, 100, a0, a1, r);
        ArcCoordsType ends;
        GetArcCoords(ends);
        EXPECT_EQ(ends.x, 150);
        EXPECT_EQ(ends.y, 100);
        EXPECT_EQ(GetPixel(ends.xstart, ends.ystart), GetMaxColor()) << a0 << ".." << a1;
        EXPECT_EQ(GetPixel(ends.xend, ends.yend), GetMaxColor()) << a0 << ".." << a1;
        // The end points sit at their angles on the ellipse.
        const double ry = r * xasp / yasp;
        for (auto [px, py, want] :
             {std::tuple{ends.xstart, ends.ystart, a0}, std::tuple{ends.xend, ends.yend, a1}}) {
            // Rows grow downwards, hence 100 - py. Dividing by the two radii turns the ellipse
            // back into a circle: the rightmost point gives 0 degrees and the topmost 90.
            const double got = std::atan2((100 - py) / ry, (px - 150) / static_cast<double>(r)) *
                               180 / std::numbers::pi;
            // Takes out whole turns and leaves a difference between -180 and 180: wanting 730 and
            // getting 10 gives -720, which becomes 0.
            const double diff = std::remainder(got - want, 360.0);
            // End points are whole pixels, and at radius 16 a single pixel is already about 3.6
            // degrees wide, so an exact match cannot be asked for.
            EXPECT_LT(std::fabs(diff), 4.0) << want << " gave " << got;
        }
    }
}

TEST_P(GraphicsProperty, NothingIsWrittenOutsideTheViewport)
{
    Open(GetParam());
    std::mt19937 rng(5);
    Scribble(rng);
    const int16_t vx1 = GetMaxX() / 5;
    const int16_t vy1 = GetMaxY() / 4;
    const int16_t vx2 = GetMaxX() / 2;
    const int16_t vy2 = GetMaxY() / 2;
    Image image(ImageSize(0, 0, 80, 60));
    // Captured before the viewport is set, and before the "before" copy is taken, so that copy is
    // the state the drawing starts from.
    GetImage(0, 0, 80, 60, image.Data());
    const std::vector<uint8_t> before = PageCopy();
    SetViewPort(vx1, vy1, vx2, vy2, ClipOn);
    std::uniform_int_distribution<int> any(-32768, 32767);
    std::uniform_int_distribution<int> near(-150, 450);
    // Picks a coordinate from the full 16-bit range or from one around the page. The order in
    // which C++ evaluates arguments is unspecified, so the same seed may pair the values
    // differently under another compiler.
    auto c = [&](bool huge) { return static_cast<int16_t>(huge ? any(rng) : near(rng)); };
    for (int round = 0; round < 300; ++round) {
        const bool huge = round % 3 == 0;
        SetColor(static_cast<uint16_t>(round % 4));
        SetLineStyle(SolidLn, 0, round % 2 == 0 ? NormWidth : ThickWidth);
        SetFillStyle(static_cast<uint16_t>(round % 13), static_cast<uint16_t>(round % 3 + 1));
        Line(c(huge), c(huge), c(huge), c(huge));
        Rectangle(c(huge), c(huge), c(huge), c(huge));
        Bar(c(huge), c(huge), c(huge), c(huge));
        // A negative value becomes a large radius in the cast: -1 turns into 65535.
        Circle(c(false), c(false), static_cast<uint16_t>(c(huge)));
        Arc(c(false), c(false), c(true), c(true), static_cast<uint16_t>(c(false)));
        Ellipse(c(false), c(false), c(true), c(true), static_cast<uint16_t>(c(huge)),
                static_cast<uint16_t>(c(false)));
        PutPixel(c(huge), c(huge), 3);
        FloodFill(c(false), c(false), static_cast<uint16_t>(round % 4));
        PutImage(c(false), c(false), image.Data(), static_cast<uint16_t>(round % 5));
        SetTextStyle(static_cast<uint16_t>(round % 2), HorizDir, static_cast<uint16_t>(round % 12));
        // The remainder and the divided remainder together go through the nine pairs of horizontal
        // and vertical justification in nine rounds.
        SetTextJustify(static_cast<uint16_t>(round % 3), static_cast<uint16_t>((round / 3) % 3));
        OutTextXY(c(false), c(false), "Wide Text 123");
    }
    const std::vector<uint8_t> after = PageCopy();
    const int w = Pc().video.width;
    size_t changed_inside = 0;
    for (size_t i = 0; i < after.size(); ++i) {
        // Turns the index back into a column and a row, the reverse of what At does.
        const int px = static_cast<int>(i) % w;
        const int py = static_cast<int>(i) / w;
        const bool inside = px >= vx1 && px <= vx2 && py >= vy1 && py <= vy2;
        if (!inside)
            ASSERT_EQ(after[i], before[i]) << px << "," << py;
        else
            changed_inside += after[i] != before[i];
    }
    // Guards against an empty success: if clipping had swallowed everything, the check outside the
    // viewport would pass as well.
    EXPECT_GT(changed_inside, 100u) << "the calls did draw";
}

TEST_P(GraphicsProperty, AFillSeedOutsideTheViewportFillsNothing)
{
    Open(GetParam());
    SetViewPort(50, 50, 100, 100, ClipOn);
    SetFillStyle(SolidFill, 1);
    FloodFill(-1, 10, GetMaxColor());
    // The viewport has rows 0 to 50, so row 51 is just below it, though still on the page. The
    // first seed is just off the left edge.
    FloodFill(10, 51, GetMaxColor());
    EXPECT_TRUE(LitPixels().empty());
    // There is no border anywhere, so the viewport's edges alone stop this fill, at page columns
    // and rows 50 to 100.
    FloodFill(10, 10, GetMaxColor());
    EXPECT_EQ(InkExtent().left, 50);
    EXPECT_EQ(InkExtent().bottom, 100);
}

// Without the name function the instances would be numbered; with it a failing test name ends in
// cga or herc. The names must be unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Modes, GraphicsProperty, testing::ValuesIn(BothModes),
                         [](const testing::TestParamInfo<Mode>& info) {
                             return std::string(info.param.name);
                         });

// --- Bad arguments --------------------------------------------------------

TEST(GraphicsArguments, BadSettingsAreRefusedAndChangeNothing)
{
    Open(Cga);
    SetViewPort(10, 10, 100, 100, ClipOn);
    struct Call {
        const char* what;
        void (*call)();
    };
    // The wrong values sit just outside what is allowed or break a single rule: 320 is one past
    // the last column, 199 is still a valid row, and 40 lies left of 50.
    const std::array<Call, 8> calls = {{
        {"viewport reversed", [] { SetViewPort(50, 10, 40, 100, ClipOn); }},
        {"viewport off the page", [] { SetViewPort(0, 0, 320, 199, ClipOn); }},
        {"line width 2", [] { SetLineStyle(SolidLn, 0, 2); }},
        {"line style 9", [] { SetLineStyle(9, 0, NormWidth); }},
        {"fill style 13", [] { SetFillStyle(13, 1); }},
        {"font 4", [] { SetTextStyle(4, HorizDir, 1); }},
        {"zero divisor", [] { SetUserCharSize(1, 0, 1, 1); }},
        {"justify 3", [] { SetTextJustify(3, TopText); }},
    }};
    for (const Call& c : calls) {
        c.call();
        // Reading the code also resets it, so an error seen here belongs to this call and not to
        // the one before.
        EXPECT_LT(GraphResult(), 0) << c.what;
    }
    ViewPortType vp;
    GetViewSettings(vp);
    EXPECT_EQ(vp.x1, 10);
    EXPECT_EQ(vp.x2, 100);
    // One point at the viewport's corner, page (10, 10). Had a refused call changed the width, the
    // row below would be lit too.
    Line(0, 0, 0, 0);
    EXPECT_EQ(At(10, 10), 3) << "still thin solid lines in the viewport";
    EXPECT_EQ(At(10, 11), 0);
}

}  // namespace
}  // namespace platform
