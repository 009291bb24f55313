// SPDX-License-Identifier: GPL-3.0-or-later
// A sheet of every item and figure at two sizes on each display: each stays in its cell.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "drawing/figures.h"
#include "drawing/items.h"
#include "drawing_support.h"
#include "host/headless/png_file.h"
#include "host/screen_image.h"

namespace drawing {
namespace {

using drawing_test::Box;

// Needed where an entry shifts its centre, because arithmetic on int16_t gives an int. It does no
// range check.
int16_t I16(int v)
{
    return static_cast<int16_t>(v);
}

// One picture of the sheet, drawn at the centre of its cell with a size.
struct SheetEntry {
    const char* name;
    std::function<void(int16_t x, int16_t y, uint16_t s)> draw;
};

// The inks are read through functions at the moment of drawing. The table of entries is built once
// for all displays, so it must not keep the values that held when it was built.
uint8_t I1()
{
    return common::Ink1;
}
uint8_t I2()
{
    return common::Ink2;
}
uint8_t I3()
{
    return common::Ink3;
}

// An entry's position in the table decides its cell, counted along the rows. The 27 entries fit
// the 28 cells of the grid; with more than 28, Rows or Columns must grow, or the extra cells would
// lie below the screen.
const std::vector<SheetEntry>& Entries()
{
    static const std::vector<SheetEntry> entries = {
        {"circle", [](int16_t x, int16_t y, uint16_t s) { DrawCircle(x, y, s, I3(), I2()); }},
        {"semicircle",
         [](int16_t x, int16_t y, uint16_t s) { DrawSemicircle(x, y, s, I3(), I2()); }},
        {"triangle", [](int16_t x, int16_t y, uint16_t s) { DrawTriangle(x, y, s, I3(), I2()); }},
        {"square", [](int16_t x, int16_t y, uint16_t s) { DrawSquare(x, y, s, I3(), I2()); }},
        {"rectangle",
         [](int16_t x, int16_t y, uint16_t s) { DrawRectangle(x, y, s, s / 2, I3(), I2()); }},
        {"polygon 3",
         [](int16_t x, int16_t y, uint16_t s) { DrawPolygon(x, y, s, 3, 0, I3(), I2()); }},
        {"polygon 4",
         [](int16_t x, int16_t y, uint16_t s) { DrawPolygon(x, y, s, 4, 0, I3(), I2()); }},
        {"polygon 5",
         [](int16_t x, int16_t y, uint16_t s) { DrawPolygon(x, y, s, 5, 0, I3(), I2()); }},
        {"polygon 6",
         [](int16_t x, int16_t y, uint16_t s) { DrawPolygon(x, y, s, 6, 0, I3(), I2()); }},
        {"pips 5",
         [](int16_t x, int16_t y, uint16_t s) { DrawPips(x, y, s / 2, s / 6, 5, I3(), I1()); }},
        {"pips 8",
         [](int16_t x, int16_t y, uint16_t s) { DrawPips(x, y, s / 2, s / 6, 8, I3(), I1()); }},
        {"number",
         [](int16_t x, int16_t y, uint16_t s) { DrawNumber(x, y, 47, I1(), s > 12 ? 2 : 1); }},
        {"gun", [](int16_t x, int16_t y, uint16_t s) { DrawGun(x, y, s, I3(), I2()); }},
        {"disc", [](int16_t x, int16_t y, uint16_t s) { DrawDisc(x, y, s, I3(), I1()); }},
        {"oval", [](int16_t x, int16_t y, uint16_t s) { DrawOval(x, y, s, s / 2, I3(), I1()); }},
        {"smiling creature", [](int16_t x, int16_t y,
                                uint16_t s) { DrawCreature(x, y, s, I1(), I2(), I1(), I3(), 1); }},
        {"frowning creature", [](int16_t x, int16_t y,
                                 uint16_t s) { DrawCreature(x, y, s, I1(), I2(), I1(), I3(), 0); }},
        {"dart",
         [](int16_t x, int16_t y, uint16_t s) { DrawDart(x, y, s, I3(), I2(), I1(), I3()); }},
        {"stick figure", [](int16_t x, int16_t y, uint16_t s) { DrawStickFigure(x, y, s, I3()); }},
        {"canopy", [](int16_t x, int16_t y, uint16_t s) { DrawCanopy(x, y, s, I3(), I2()); }},
        {"parachutist",
         [](int16_t x, int16_t y, uint16_t s) {
             // Canopy and figure are nearly three sizes tall together.
             DrawParachutist(x, I16(y - s / 3), static_cast<uint16_t>(s * 2 / 3), I2(), I3());
         }},
        {"tree", [](int16_t x, int16_t y, uint16_t s) { DrawTree(x, y, s, I2(), I1()); }},
        {"jug", [](int16_t x, int16_t y, uint16_t s) { DrawJug(x, y, s, I3()); }},
        {"cup", [](int16_t x, int16_t y, uint16_t s) { DrawCup(I16(x - s / 4), y, s, I2()); }},
        {"engine", [](int16_t x, int16_t y, uint16_t s) { DrawEngine(x, y, s, I3(), I2()); }},
        {"carriage", [](int16_t x, int16_t y, uint16_t s) { DrawCarriage(x, y, s, I3(), I2()); }},
        {"van", [](int16_t x, int16_t y, uint16_t s) { DrawVan(x, y, s, I3(), I2()); }},
    };
    return entries;
}

struct SheetDisplay {
    // Used both in the test's name and in the picture's file name, so it must suit both and be
    // unique.
    const char* name;
    platform::Display display;
    const char* parameter;  // the palette switch
};

constexpr std::array<SheetDisplay, 3> SheetDisplays = {{
    {"cga0", platform::Display::Cga, "/0"},
    {"cga1", platform::Display::Vga, "/1"},
    {"herc", platform::Display::Hercules, "/0"},
}};

constexpr int Columns = 7;
constexpr int Rows = 4;

class Sheet : public ::testing::TestWithParam<SheetDisplay> {};

TEST_P(Sheet, EveryPictureStaysInsideItsCellAtBothSizes)
{
    const SheetDisplay& d = GetParam();
    testing_support::TestMachine pc(d.display, {d.parameter});
    drawing_test::OpenGraphicsFor(1);
    const platform::Video& video = pc.Pc().video;
    // Whole-number division, so a few columns or rows at the far edges may belong to no cell. A
    // screen 320 wide gives cells of 45 columns, and from them the sizes 45 / 6 = 7 and 135 / 8 =
    // 16.
    const int cell_w = video.width / Columns;
    const int cell_h = video.height / Rows;
    // Sizes in proportion to the cell: a small item, and one filling most of the cell.
    const std::array<uint16_t, 2> sizes = {static_cast<uint16_t>(cell_w / 6),
                                           static_cast<uint16_t>(cell_w * 3 / 8)};
    for (uint16_t s : sizes) {
        // The sheet is put together here and not on the screen, because the screen is cleared
        // before each entry so that InkBox sees one picture alone.
        std::vector<uint8_t> sheet(video.pixels.size(), 0);
        for (size_t i = 0; i < Entries().size(); ++i) {
            // Both ends are inclusive. With cells of 45 by 50, entry 8 is in column 1 of row 1 and
            // covers 45 to 89 across and 50 to 99 down.
            const Box cell{static_cast<int>(i % Columns) * cell_w,
                           static_cast<int>(i / Columns) * cell_h,
                           static_cast<int>(i % Columns + 1) * cell_w - 1,
                           static_cast<int>(i / Columns + 1) * cell_h - 1};
            platform::ClearDevice();
            Entries()[i].draw(static_cast<int16_t>((cell.x1 + cell.x2) / 2),
                              static_cast<int16_t>((cell.y1 + cell.y2) / 2), s);
            const Box ink = drawing_test::InkBox();
            SCOPED_TRACE(std::string(Entries()[i].name) + " at size " + std::to_string(s));
            // An empty screen must stop the test here, since the limits of a box without ink would
            // say nothing about the cell.
            ASSERT_LE(ink.x1, ink.x2) << "nothing drawn";
            // The comparisons are strict, so a picture must leave the outermost pixels of its cell
            // free, and neighbours on the sheet never touch.
            EXPECT_GT(ink.x1, cell.x1);
            EXPECT_GT(ink.y1, cell.y1);
            EXPECT_LT(ink.x2, cell.x2);
            EXPECT_LT(ink.y2, cell.y2);
            // Copies this cell alone, so ink outside it would not reach the sheet; the checks
            // above are what report such ink.
            for (int y = cell.y1; y <= cell.y2; ++y)
                for (int x = cell.x1; x <= cell.x2; ++x)
                    sheet[static_cast<size_t>(y * video.width + x)] =
                        video.pixels[static_cast<size_t>(y * video.width + x)];
        }
        const char* dir = std::getenv("GTN_SHOTS_DIR");
        // The pictures are optional. Without the variable the checks have already run and the loop
        // goes on to the next size.
        if (dir == nullptr) continue;
        // The finished sheet is put back into the machine's pixels because RenderScreen draws from
        // the machine. This is harmless to the next size, which clears the screen before its first
        // entry.
        std::copy(sheet.begin(), sheet.end(), pc.Pc().video.pixels.begin());
        host::ScreenImage image;
        host::RenderScreen(pc.Pc(), host::Phosphor::White, true, false, image);
        EXPECT_TRUE(host::WritePng(
            image, std::string(dir) + "/sheet_" + d.name + "_" + std::to_string(s) + ".png"));
    }
}

INSTANTIATE_TEST_SUITE_P(Displays, Sheet, ::testing::ValuesIn(SheetDisplays),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace drawing
