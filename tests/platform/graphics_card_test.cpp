// SPDX-License-Identifier: GPL-3.0-or-later
// Test cards of the graphics library on CGA palette 0, palette 1 and Hercules, captured as PNG.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <utility>

#include "graphics_support.h"
#include "host/headless/png_file.h"
#include "host/screen_image.h"
#include "platform/graphics.h"
#include "platform/machine.h"
#include "platform/system.h"

namespace platform {
namespace {

struct CardDisplay {
    const char* name;
    Display display;
    int16_t driver;
    int16_t mode;
    int8_t background;
};

void PrintTo(const CardDisplay& d, std::ostream* os)
{
    *os << d.name;
}

constexpr std::array<CardDisplay, 3> CardDisplays = {{
    {"cga0", Display::Cga, CGA, CGAC0, 1},
    {"cga1", Display::Vga, CGA, CGAC1, 0},
    {"herc", Display::Hercules, HercMono, HercMonoHi, 0},
}};

void Open(const CardDisplay& d)
{
    ASSERT_NO_FATAL_FAILURE(OpenGraphicsOn(d.display, d.driver, d.mode));
    PaletteType palette;
    palette.size = 4;
    palette.colors = {d.background, 10, 12, 14};
    SetAllPalette(palette);
}

// Writes the screen as NAME.png into $GTN_SHOTS_DIR, when it is set.
void Shot(const std::string& name)
{
    const char* dir = std::getenv("GTN_SHOTS_DIR");
    if (dir == nullptr) return;
    host::ScreenImage image;
    host::RenderScreen(Pc(), host::Phosphor::Amber, true, false, image);
    EXPECT_TRUE(host::WritePng(image, std::string(dir) + "/" + name + ".png"));
}

// Positions scale with the page: (x, y) are given for a 320x200 screen.
int16_t Sx(int x)
{
    return static_cast<int16_t>(x * (GetMaxX() + 1) / 320);
}
int16_t Sy(int y)
{
    return static_cast<int16_t>(y * (GetMaxY() + 1) / 200);
}
uint16_t Ink(int n)
{
    return static_cast<uint16_t>(n > static_cast<int>(GetMaxColor()) ? 1 : n);
}

void Label(int x, int y, const char* text)
{
    SetColor(GetMaxColor());
    SetTextStyle(DefaultFont, HorizDir, 1);
    SetTextJustify(CenterText, TopText);
    OutTextXY(Sx(x), Sy(y), text);
}

void DrawShapes()
{
    SetColor(GetMaxColor());
    Rectangle(0, 0, GetMaxX(), GetMaxY());
    // A fan of lines, every slope from flat to steep.
    for (int i = 0; i <= 12; ++i) {
        SetColor(Ink(1 + i % 3));
        Line(Sx(6), Sy(58), Sx(6 + 4 * i), Sy(8));
        Line(Sx(6), Sy(58), Sx(56), Sy(8 + 4 * i));
    }
    // Concentric circles; the vertical radius follows the aspect.
    for (int r = 4; r <= 24; r += 5) {
        SetColor(Ink(1 + r % 3));
        Circle(Sx(88), Sy(33), static_cast<uint16_t>(Sx(r)));
    }
    // Filled ellipses: solid, and hatched up to a different outline colour.
    SetColor(Ink(3));
    Ellipse(Sx(145), Sy(33), 0, 360, static_cast<uint16_t>(Sx(25)), static_cast<uint16_t>(Sy(14)));
    SetFillStyle(SolidFill, Ink(2));
    FloodFill(Sx(145), Sy(33), Ink(3));
    SetColor(Ink(1));
    Ellipse(Sx(190), Sy(33), 0, 360, static_cast<uint16_t>(Sx(12)), static_cast<uint16_t>(Sy(25)));
    SetFillStyle(HatchFill, Ink(3));
    FloodFill(Sx(190), Sy(33), Ink(1));
    // Arcs with their end points marked.
    const std::array<std::array<int, 3>, 4> arcs = {
        {{0, 90, 26}, {90, 225, 20}, {200, 340, 14}, {300, 60, 8}}};
    for (const auto& a : arcs) {
        SetColor(Ink(1 + a[2] % 3));
        Arc(Sx(265), Sy(36), static_cast<int16_t>(a[0]), static_cast<int16_t>(a[1]),
            static_cast<uint16_t>(Sx(a[2])));
        ArcCoordsType ends;
        GetArcCoords(ends);
        SetColor(GetMaxColor());
        Circle(ends.xstart, ends.ystart, 1);
        Circle(ends.xend, ends.yend, 1);
    }
    // The fill patterns, each flood-filled inside its own frame.
    for (int p = 0; p <= static_cast<int>(UserFill); ++p) {
        const int x = 4 + p * 24;
        SetColor(Ink(3));
        Rectangle(Sx(x), Sy(72), Sx(x + 21), Sy(96));
        if (p == static_cast<int>(UserFill)) {
            SetFillPattern({0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55}, Ink(1));
        } else {
            SetFillStyle(static_cast<uint16_t>(p), Ink(1 + p % 3));
        }
        FloodFill(Sx(x + 10), Sy(84), Ink(3));
    }
    Label(160, 100, "LINES CIRCLES ELLIPSES ARCS FILLS");
    // Thick outlines, filled.
    SetLineStyle(SolidLn, 0, ThickWidth);
    SetColor(Ink(3));
    Line(Sx(10), Sy(190), Sx(40), Sy(120));
    Line(Sx(40), Sy(120), Sx(75), Sy(190));
    Line(Sx(75), Sy(190), Sx(10), Sy(190));
    SetFillStyle(SlashFill, Ink(2));
    FloodFill(Sx(40), Sy(170), Ink(3));
    Circle(Sx(105), Sy(155), static_cast<uint16_t>(Sx(24)));
    SetFillStyle(XHatchFill, Ink(1));
    FloodFill(Sx(105), Sy(155), Ink(3));
    SetLineStyle(SolidLn, 0, NormWidth);
    // XOR sprites over a striped ground: two overlapping puts mix their
    // colours, a third put twice at one place leaves nothing.
    SetFillStyle(LineFill, Ink(1));
    Bar(Sx(140), Sy(118), Sx(312), Sy(192));
    SetFillStyle(EmptyFill, 0);
    Bar(Sx(145), Sy(122), Sx(175), Sy(152));
    SetColor(Ink(3));
    Circle(Sx(160), Sy(137), static_cast<uint16_t>(Sx(14)));
    SetFillStyle(SolidFill, Ink(2));
    FloodFill(Sx(160), Sy(137), Ink(3));
    Line(Sx(148), Sy(137), Sx(172), Sy(137));
    Image sprite(ImageSize(Sx(145), Sy(122), Sx(175), Sy(152)));
    GetImage(Sx(145), Sy(122), Sx(175), Sy(152), sprite.Data());
    PutImage(Sx(200), Sy(125), sprite.Data(), XORPut);
    PutImage(Sx(215), Sy(140), sprite.Data(), XORPut);
    PutImage(Sx(260), Sy(125), sprite.Data(), XORPut);
    PutImage(Sx(260), Sy(125), sprite.Data(), XORPut);
    PutImage(Sx(270), Sy(150), sprite.Data(), CopyPut);
}

void DrawText()
{
    SetColor(GetMaxColor());
    Rectangle(0, 0, GetMaxX(), GetMaxY());
    const bool herc = GetMaxX() > 319;
    // The title words, as the title screen shows them: enlarged and normal.
    SetTextStyle(TriplexFont, HorizDir, 4);
    SetTextJustify(CenterText, CenterText);
    SetColor(Ink(3));
    if (herc)
        SetUserCharSize(4, 1, 3, 2);
    else
        SetUserCharSize(5, 3, 1, 1);
    OutTextXY(GetMaxX() / 2, Sy(22), "GLIMP");
    SetUserCharSize(2, 3, 2, 3);
    SetColor(Ink(1));
    OutTextXY(GetMaxX() / 2, Sy(52), "TORVA");
    SetColor(Ink(2));
    if (herc)
        SetUserCharSize(7, 1, 3, 2);
    else
        SetUserCharSize(7, 2, 1, 1);
    OutTextXY(GetMaxX() / 2, Sy(82), "NESK");
    // Triplex at sizes 1 to 4 and the bitmap font at 1 to 3, left-justified.
    SetTextJustify(LeftText, TopText);
    SetColor(GetMaxColor());
    const std::array<const char*, 4> triplex = {"Triplex 1: Quick brown fox 0123",
                                                "Triplex 2: Abc xyz 0123", "Triplex 3: Abc 0123",
                                                "Triplex 4: Ag"};
    const std::array<int, 4> triplex_y = {100, 108, 122, 144};
    for (size_t i = 0; i < triplex.size(); ++i) {
        SetTextStyle(TriplexFont, HorizDir, static_cast<uint16_t>(i + 1));
        OutTextXY(Sx(4), Sy(triplex_y[i]), triplex[i]);
    }
    const std::array<const char*, 3> bitmap = {"Size 1", "Sz 2", "S3"};
    for (size_t i = 0; i < bitmap.size(); ++i) {
        SetTextStyle(DefaultFont, HorizDir, static_cast<uint16_t>(i + 1));
        OutTextXY(Sx(236), Sy(100 + static_cast<int>(i * (i + 1)) * 7), bitmap[i]);
    }
    // Centred text on a cross.
    SetColor(Ink(2));
    Line(Sx(240), Sy(178), Sx(310), Sy(178));
    Line(Sx(275), Sy(164), Sx(275), Sy(192));
    SetColor(GetMaxColor());
    SetTextStyle(TriplexFont, HorizDir, 2);
    SetTextJustify(CenterText, CenterText);
    OutTextXY(Sx(275), Sy(178), "Mid");
}

void DrawCharacterSet()
{
    SetColor(GetMaxColor());
    SetTextStyle(TriplexFont, HorizDir, 4);
    SetTextJustify(LeftText, TopText);
    std::string row;
    int y = 6;
    for (int c = ' '; c <= '~'; ++c) {
        row += static_cast<char>(c);
        if (TextWidth(row) > GetMaxX() - 24 || c == '~') {
            OutTextXY(8, static_cast<int16_t>(y), row);
            row.clear();
            y += 40;
        }
    }
    SetUserCharSize(2, 1, 3, 2);
    OutTextXY(8, static_cast<int16_t>(y), "Quick brown fox, 1987?");
}

// The first and last columns holding a colour in a band of rows.
std::pair<int, int> ColumnsOf(uint16_t colour, int top, int bottom)
{
    int first = GetMaxX() + 1;
    int last = -1;
    for (int y = top; y <= bottom; ++y) {
        for (int x = 1; x < GetMaxX(); ++x) {
            if (GetPixel(static_cast<int16_t>(x), static_cast<int16_t>(y)) != colour) continue;
            first = std::min(first, x);
            last = std::max(last, x);
        }
    }
    return {first, last};
}

class GraphicsCard : public testing::TestWithParam<CardDisplay> {};

TEST_P(GraphicsCard, ShapesShowTheirFillsAndTheSpritesXorCleanly)
{
    const CardDisplay& d = GetParam();
    Open(d);
    DrawShapes();
    // The user pattern's checker: every pixel inside its frame alternates.
    const int x = Sx(4 + 12 * 24 + 10);
    const int y = Sy(84);
    EXPECT_NE(GetPixel(static_cast<int16_t>(x), static_cast<int16_t>(y)),
              GetPixel(static_cast<int16_t>(x + 1), static_cast<int16_t>(y)));
    EXPECT_EQ(GetPixel(static_cast<int16_t>(x), static_cast<int16_t>(y)),
              GetPixel(static_cast<int16_t>(x + 1), static_cast<int16_t>(y + 1)));
    // The sprite put twice at one place left the stripes as they were.
    const int sx = Sx(260);
    const int sy = Sy(125);
    for (int row = 0; row <= Sy(152) - Sy(122); ++row) {
        const uint16_t expect = ((sy + row) & 2) == 0 ? Ink(1) : 0;
        EXPECT_EQ(GetPixel(static_cast<int16_t>(sx + 5), static_cast<int16_t>(sy + row)), expect)
            << "row " << row;
    }
    EXPECT_EQ(LiveHeapBlocks(), 0);
    Shot(std::string("card_shapes_") + d.name);
}

TEST_P(GraphicsCard, TitleWordsFitAndCentre)
{
    const CardDisplay& d = GetParam();
    Open(d);
    DrawText();
    SetTextStyle(TriplexFont, HorizDir, 4);
    if (GetMaxX() > 319)
        SetUserCharSize(7, 1, 3, 2);
    else
        SetUserCharSize(7, 2, 1, 1);
    EXPECT_LE(TextWidth("NESK"), GetMaxX() - 1);
    // The centred words leave about as much room on the left as on the right
    // (the letters' own side bearings differ by a few pixels).
    for (int y : {22, 52, 82}) {
        const auto [first, last] = ColumnsOf(y == 52   ? Ink(1)
                                             : y == 22 ? Ink(3)
                                                       : Ink(2),
                                             Sy(y - 8), Sy(y + 8));
        EXPECT_LE(std::abs(first - (GetMaxX() - last)), Sx(8)) << "word at " << y;
    }
    Shot(std::string("card_text_") + d.name);
    if (d.display == Display::Hercules) {
        ClearDevice();
        DrawCharacterSet();
        Shot("card_charset_herc");
    }
}

INSTANTIATE_TEST_SUITE_P(Displays, GraphicsCard, testing::ValuesIn(CardDisplays),
                         [](const testing::TestParamInfo<CardDisplay>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
}  // namespace platform
