// SPDX-License-Identifier: GPL-3.0-or-later
// Figures as a person checks them: filled, inside the box of their points, colours as they end.
#include "drawing/figures.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "drawing_support.h"

namespace drawing {
namespace {

using drawing_test::Box;
using drawing_test::InkBox;
using drawing_test::VerticalRadius;
using testing_support::TestMachine;

// The colours a figure is given: on CGA three different ones; on Hercules all are 1, so
// every figure comes out solid.
struct Inks {
    // The defaults differ from each other and from the background 0, so a probe can tell outline,
    // fill and the extra colour apart. The parameter lists further down still pass all three
    // values explicitly.
    uint8_t outline = 3;
    uint8_t fill = 2;
    uint8_t other = 1;
};

// A pixel a person would look at, and the colour it must have.
struct Probe {
    // Printed after a failed colour check, so it should name the part of the figure that the pixel
    // lies in.
    const char* what;
    int x = 0;
    int y = 0;
    // Zero stands for the background: such a probe checks a gap that the drawing must leave open.
    uint8_t colour = 0;
};

// The figure's size and the measures its points are made of, at centre (x, y).
struct Frame {
    int x = 0;
    int y = 0;
    int s = 0;
    int h = 0;  // s, shortened by the aspect on Hercules
    int q = 0;
    int m = 0;
    int pen = 0;  // 1 where thick lines reach a pixel past their end points
};

// One row of the table. The test calls `draw` first, then compares the ink on the screen with
// `box`, then reads the pixels that `probes` lists. All three get the same frame, so the expected
// places follow the size and centre the figure was drawn with.
struct FigureCase {
    const char* name;
    std::function<void(const Frame&, const Inks&)> draw;
    std::function<Box(const Frame&)> box;
    std::function<std::vector<Probe>(const Frame&, const Inks&)> probes;
};

// Frame keeps plain ints so that the box and probe sums stay simple; the narrowing happens here,
// at the call to a drawing function. The cast does no range check, so values must already fit.
int16_t I16(int v)
{
    return static_cast<int16_t>(v);
}
uint16_t U16(int v)
{
    return static_cast<uint16_t>(v);
}

// The table is built on the first call and then shared. Its lambdas capture nothing and take all
// measures and colours as arguments, so one table serves both displays. A figure added here is
// tested on each of them without further changes.
const std::vector<FigureCase>& Figures()
{
    static const std::vector<FigureCase> figures = {
        {"gun",
         [](const Frame& f, const Inks& k) {
             DrawGun(I16(f.x), I16(f.y), U16(f.s), k.outline, k.fill);
         },
         [](const Frame& f) {
             return Box{f.x - f.s, f.y - f.s, f.x + f.s, f.y + f.m};
         },
         [](const Frame& f, const Inks& k) {
             // With s = 40 and m = 20 the barrel probe is 30 rows above the centre, midway between
             // the top of the box at 40 and the row at 20. The last probe is on the same row but
             // 20 columns to the left, where a barrel that is too wide would show.
             return std::vector<Probe>{{"block", f.x, f.y, k.fill},
                                       {"barrel", f.x, f.y - (f.s + f.m) / 2, k.fill},
                                       {"beside the barrel", f.x - f.m, f.y - (f.s + f.m) / 2, 0}};
         }},
        {"disc",
         [](const Frame& f, const Inks& k) {
             DrawDisc(I16(f.x), I16(f.y), U16(f.s), k.outline, k.fill);
         },
         [](const Frame& f) {
             return Box{f.x - f.s, f.y - VerticalRadius(f.s), f.x + f.s, f.y + VerticalRadius(f.s)};
         },
         [](const Frame& f, const Inks& k) {
             return std::vector<Probe>{{"inside", f.x, f.y, k.fill},
                                       {"rim", f.x + f.s, f.y, k.outline}};
         }},
        {"oval",
         [](const Frame& f, const Inks& k) {
             DrawOval(I16(f.x), I16(f.y), U16(f.s), U16(f.m), k.outline, k.fill);
         },
         [](const Frame& f) {
             // The oval takes its two half axes separately, and its height is m exactly on both
             // displays. The disc differs: its vertical extent comes from VerticalRadius.
             return Box{f.x - f.s, f.y - f.m, f.x + f.s, f.y + f.m};
         },
         [](const Frame& f, const Inks& k) {
             return std::vector<Probe>{{"inside", f.x, f.y + f.m - 2, k.fill},
                                       {"rim", f.x, f.y - f.m, k.outline}};
         }},
        {"smiling creature",
         [](const Frame& f, const Inks& k) {
             DrawCreature(I16(f.x), I16(f.y), U16(f.s), k.other, k.fill, k.outline, k.other, 1);
         },
         [](const Frame& f) {
             // The top is that of the knobs: their centres are 4 * (40 / 5) = 32 rows up, and
             // their radius is 40 / 7 = 5 before the vertical correction. Each division is done
             // before the multiplication, and the rounding depends on that order at sizes that
             // don't divide evenly.
             return Box{f.x - f.s, f.y - 4 * (f.s / 5) - VerticalRadius(f.s / 7), f.x + f.s,
                        f.y + f.m};
         },
         [](const Frame& f, const Inks& k) {
             // At s = 40 these are 4, 8 and 5. The knob probes are then 30 columns out and 32 rows
             // up, and the eyes 16 columns out and 5 rows up. The two mouth probes are only 4 rows
             // apart: the smile crosses the middle column 10 rows below the centre, the frown 6
             // rows below. Checking both shows which mouth was drawn.
             const int a = f.s / 10, b = f.s / 5, c = f.s / 7;
             return std::vector<Probe>{{"head", f.x, f.y, k.fill},
                                       // Beside the stalks, which end at the knobs' centres.
                                       {"left knob", f.x - 7 * a - 2, f.y - 4 * b, k.other},
                                       {"right knob", f.x + 7 * a + 2, f.y - 4 * b, k.other},
                                       {"left eye", f.x - 2 * b, f.y - c, k.outline},
                                       {"right eye", f.x + 2 * b, f.y - c, k.outline},
                                       {"smile", f.x, f.y - f.q + f.m, k.other},
                                       {"no frown", f.x, f.y + 2 * (f.s / 3) - f.m, k.fill}};
         }},
        {"frowning creature",
         [](const Frame& f, const Inks& k) {
             DrawCreature(I16(f.x), I16(f.y), U16(f.s), k.other, k.fill, k.outline, k.other, 0);
         },
         [](const Frame& f) {
             return Box{f.x - f.s, f.y - 4 * (f.s / 5) - VerticalRadius(f.s / 7), f.x + f.s,
                        f.y + f.m};
         },
         [](const Frame& f, const Inks& k) {
             // The same two mouth pixels as for the smile, with their colours exchanged. On
             // Hercules fill and mouth are both 1, so these probes tell the mouths apart on CGA
             // only.
             return std::vector<Probe>{{"head", f.x, f.y, k.fill},
                                       {"frown", f.x, f.y + 2 * (f.s / 3) - f.m, k.other},
                                       {"no smile", f.x, f.y - f.q + f.m, k.fill}};
         }},
        {"dart",
         [](const Frame& f, const Inks& k) {
             DrawDart(I16(f.x), I16(f.y), U16(f.s), k.outline, k.fill, k.other, k.outline);
         },
         [](const Frame& f) {
             return Box{f.x - f.q, f.y - f.s, f.x + f.q, f.y + f.s - 2};
         },
         [](const Frame& f, const Inks& k) {
             // At s = 40 head_y is 6 rows above the centre and t is 13. Going down the middle, the
             // probes are at -39 for the point, -6 for the band, +4 for the head and +26 for the
             // tail. The shaft probe is at +16, one column to the left.
             const int head_y = f.y - f.s / 6, t = f.s / 3;
             return std::vector<Probe>{{"head", f.x, head_y + f.m / 2, k.fill},
                                       {"band", f.x, head_y, k.outline},
                                       {"tail", f.x, f.y + 5 * (f.s >> 3) + 1, k.fill},
                                       {"shaft", f.x - 1, f.y + (t + f.m) / 2, k.other},
                                       {"point", f.x, f.y - f.s + 1, k.other}};
         }},
        {"stick figure",
         [](const Frame& f, const Inks& k) {
             DrawStickFigure(I16(f.x), I16(f.y), U16(f.s), k.other);
         },
         [](const Frame& f) {
             // The body is measured in fifths of the shortened height: b is 8 on CGA and 6 on
             // Hercules. The head's radius starts from s instead, because VerticalRadius does its
             // own shortening. The bottom is therefore 32 rows down on CGA, and 24 + 1 on
             // Hercules, where the pen adds a row.
             const int b = f.h / 5;
             return Box{f.x - f.m, f.y - 3 * b - VerticalRadius(2 * (f.s / 5)), f.x + f.m,
                        f.y + 4 * b + f.pen};
         },
         [](const Frame& f, const Inks& k) {
             return std::vector<Probe>{{"head", f.x, f.y - 3 * (f.h / 5), k.other},
                                       {"beside the body", f.x + f.q, f.y + f.h / 10, 0}};
         }},
        {"canopy",
         [](const Frame& f, const Inks& k) {
             DrawCanopy(I16(f.x), I16(f.y), U16(f.s), k.outline, k.fill);
         },
         [](const Frame& f) {
             return Box{f.x - f.s, f.y - f.s, f.x + f.s, f.y + f.h};
         },
         [](const Frame& f, const Inks& k) {
             // The cords end h rows below the centre, 40 on CGA and 30 on Hercules. Halfway down
             // the middle column must be background, which shows that the fill stayed in the
             // canopy.
             return std::vector<Probe>{{"canopy", f.x, f.y - f.m, k.fill},
                                       {"cords meet", f.x, f.y + f.h, k.outline},
                                       {"between the cords", f.x, f.y + f.h / 2, 0}};
         }},
        {"parachutist",
         [](const Frame& f, const Inks& k) {
             DrawParachutist(I16(f.x), I16(f.y), U16(f.s), k.fill, k.other);
         },
         [](const Frame& f) {
             // The person hangs s rows below the centre and follows the stick figure's measures at
             // half height. On CGA the fifth is 40 / 2 / 5 = 4, so the feet are at 40 + 16 = 56
             // rows. On Hercules it is 3, which gives 40 + 12 + 1 = 53.
             return Box{f.x - f.s, f.y - f.s, f.x + f.s, f.y + f.s + 4 * (f.h / 2 / 5) + f.pen};
         },
         [](const Frame& f, const Inks& k) {
             return std::vector<Probe>{{"canopy", f.x, f.y - f.m, k.fill},
                                       {"head", f.x, f.y + f.s - 3 * (f.h / 2 / 5), k.other}};
         }},
        {"tree",
         [](const Frame& f, const Inks& k) {
             DrawTree(I16(f.x), I16(f.y), U16(f.s), k.fill, k.other);
         },
         [](const Frame& f) {
             return Box{f.x - f.s, f.y - f.h, f.x + f.s, f.y + f.h};
         },
         [](const Frame& f, const Inks& k) {
             // The crown has no probe here because on Hercules it is a pattern, in which a single
             // pixel may be set or clear. The Tree tests below look at blocks of crown pixels
             // instead.
             return std::vector<Probe>{{"trunk", f.x, f.y + f.h / 2, k.fill},
                                       {"beside the trunk", f.x - f.q, f.y + f.h - 1, 0}};
         }},
        {"jug",
         [](const Frame& f, const Inks& k) { DrawJug(I16(f.x), I16(f.y), U16(f.s), k.fill); },
         [](const Frame& f) {
             return Box{f.x - 2 * (f.s / 3), f.y - 2 * (f.s / 3), f.x + 5 * (f.s / 6),
                        f.y + 2 * (f.s / 3)};
         },
         [](const Frame& f, const Inks& k) {
             // At s = 40, t is 13 and kk is 6, so the opening is probed 39 / 2 = 19 columns right
             // and 26 / 2 = 13 rows up. It must stay background although the handle's ink
             // surrounds it.
             const int t = f.s / 3, kk = f.s / 6;
             return std::vector<Probe>{
                 {"body", f.x, f.y, k.fill},
                 {"handle opening", f.x + 3 * t / 2, f.y - (kk + f.m) / 2, 0}};
         }},
        {"cup",
         [](const Frame& f, const Inks& k) { DrawCup(I16(f.x), I16(f.y), U16(f.s), k.fill); },
         [](const Frame& f) {
             // The given point is the middle of the cup's top edge, not of its area, so the box
             // starts at y itself. The handle adds m columns on the right side only.
             return Box{f.x - f.s, f.y, f.x + f.s + f.m, f.y + f.s};
         },
         [](const Frame& f, const Inks& k) {
             return std::vector<Probe>{
                 {"bowl", f.x, f.y + f.s - 2, k.fill},
                 {"inside the handle", f.x + f.s + f.m / 2, f.y + f.m / 2, 0}};
         }},
        {"engine",
         [](const Frame& f, const Inks& k) {
             DrawEngine(I16(f.x), I16(f.y), U16(f.s), k.outline, k.fill);
         },
         [](const Frame& f) {
             return Box{f.x - f.s, f.y - f.s + 2, f.x + f.s, f.y + 3 * f.q + VerticalRadius(f.q)};
         },
         [](const Frame& f, const Inks& k) {
             // The three probes near the top share a row, one below the upper edge of the box.
             // Chimney and cab are 15 columns left and 25 columns right of the centre, and the gap
             // between them must be empty, so a body drawn to full height would fail.
             return std::vector<Probe>{{"body", f.x, f.y, k.fill},
                                       {"chimney", f.x - 3 * f.s / 8, f.y - f.s + 3, k.fill},
                                       {"cab", f.x + 5 * f.s / 8, f.y - f.s + 3, k.fill},
                                       {"between chimney and cab", f.x, f.y - f.s + 3, 0},
                                       {"left wheel", f.x - f.m, f.y + 3 * f.q, k.fill},
                                       {"right wheel", f.x + f.m, f.y + 3 * f.q, k.fill}};
         }},
        {"carriage",
         [](const Frame& f, const Inks& k) {
             DrawCarriage(I16(f.x), I16(f.y), U16(f.s), k.outline, k.fill);
         },
         [](const Frame& f) {
             return Box{f.x - f.s, f.y - 3 * f.q, f.x + f.s, f.y + 3 * f.q + VerticalRadius(f.q)};
         },
         [](const Frame& f, const Inks& k) {
             // The corner probe is one pixel inside the box in both directions. A plain rectangle
             // would put ink there, so this is what proves the bevel.
             return std::vector<Probe>{{"body", f.x, f.y, k.fill},
                                       {"bevelled corner", f.x - f.s + 1, f.y - 3 * f.q + 1, 0},
                                       {"left wheel", f.x - f.m, f.y + 3 * f.q, k.fill},
                                       {"right wheel", f.x + f.m, f.y + 3 * f.q, k.fill}};
         }},
        {"van",
         [](const Frame& f, const Inks& k) {
             DrawVan(I16(f.x), I16(f.y), U16(f.s), k.outline, k.fill);
         },
         [](const Frame& f) {
             return Box{f.x - f.s, f.y - f.s + 2, f.x + f.s, f.y + 3 * f.q + VerticalRadius(f.q)};
         },
         [](const Frame& f, const Inks& k) {
             // The van's box equals the engine's, so the box alone can't tell them apart. The
             // filled top corner does: here the body reaches full height at its left end.
             return std::vector<Probe>{{"body", f.x, f.y, k.fill},
                                       {"top corner", f.x - f.s + 1, f.y - f.s + 3, k.fill},
                                       {"left wheel", f.x - f.m, f.y + 3 * f.q, k.fill},
                                       {"right wheel", f.x + f.m, f.y + 3 * f.q, k.fill}};
         }},
    };
    return figures;
}

struct FigureDisplay {
    const char* name;
    platform::Display display;
    Inks inks;
};

class EachFigure : public ::testing::TestWithParam<FigureDisplay> {};

TEST_P(EachFigure, IsFilledInsideTheBoxOfItsPointsAndEndsAtMaxColour)
{
    const FigureDisplay& d = GetParam();
    // The machine must exist before the graphics are opened on it, and the centre is worked out
    // after that, from the screen limits then in force.
    TestMachine pc(d.display);
    drawing_test::OpenGraphicsFor();
    Frame f;
    f.x = common::MaxX / 2;
    f.y = common::MaxY / 2;
    f.s = 40;
    // The shortened height is given as a number, 40 * 3 / 4 = 30, so it doesn't lean on the
    // calculation being tested.
    f.h = d.display == platform::Display::Hercules ? 30 : 40;
    f.q = f.s >> 2;
    f.m = f.s >> 1;
    // The stick figure's lines are thick on Hercules.
    f.pen = d.display == platform::Display::Hercules ? 1 : 0;
    for (const FigureCase& figure : Figures()) {
        SCOPED_TRACE(figure.name);
        // InkBox measures what is on the screen, so ink left by the figure before would widen the
        // box of this one.
        platform::ClearDevice();
        figure.draw(f, d.inks);
        // The boxes must be equal, so a figure that stops short of its points fails just as one
        // that spills over them does.
        EXPECT_EQ(InkBox(), figure.box(f));
        for (const Probe& p : figure.probes(f, d.inks))
            EXPECT_EQ(pc.PixelAt(p.x, p.y), p.colour) << p.what;
        // Figures hand the drawing colour back at its maximum, whatever colours they were given.
        EXPECT_EQ(platform::GetColor(), common::MaxColour);
    }
}

// The lambda supplies the last part of each test's name. GoogleTest wants these unique and made of
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Displays, EachFigure,
                         ::testing::Values(FigureDisplay{"cga", platform::Display::Cga, {3, 2, 1}},
                                           FigureDisplay{
                                               "hercules", platform::Display::Hercules, {1, 1, 1}}),
                         [](const auto& info) { return std::string(info.param.name); });

// How many pixels of `colour` run through (x, y) across a line: along the row, or down the
// column.
int RunAcross(TestMachine& pc, int x, int y, bool along_row, uint8_t colour)
{
    int n = 0;
    // The window is seven pixels wide and the matches need not touch, so other ink of the same
    // colour within three pixels would be counted too. A line three pixels wide, centred on the
    // point, matches at -1, 0 and 1.
    for (int d = -3; d <= 3; ++d)
        n += pc.PixelAt(along_row ? x + d : x, along_row ? y : y + d) == colour;
    return n;
}

struct DisplayLines {
    platform::Display display;
    int width;  // of the stick figure's lines
};

TEST(StickFigure, LinesAreThreePixelsWideOnHerculesOnly)
{
    for (const DisplayLines& d :
         {DisplayLines{platform::Display::Cga, 1}, DisplayLines{platform::Display::Hercules, 3}}) {
        SCOPED_TRACE(d.width);
        TestMachine pc(d.display);
        drawing_test::OpenGraphicsFor();
        const int x = common::MaxX / 2;
        const int y = common::MaxY / 2;
        constexpr int s = 40;
        const int b = (d.display == platform::Display::Hercules ? 30 : 40) / 5;
        DrawStickFigure(static_cast<int16_t>(x), static_cast<int16_t>(y), s, 1);
        // The body is upright, so its width is counted along a row, b / 2 below the arms to keep
        // them out of the count. The arms are level and are counted down a column, 10 to the right
        // of the body.
        EXPECT_EQ(RunAcross(pc, x, y + b / 2, true, 1), d.width) << "body";
        EXPECT_EQ(RunAcross(pc, x + s / 4, y, false, 1), d.width) << "arms";
        EXPECT_EQ(pc.Pc().bgi.line_thickness, platform::NormWidth);
    }
}

TEST(Tree, TheCrownIsACheckerboardOnHerculesAndTheTrunkSolid)
{
    TestMachine pc(platform::Display::Hercules);
    drawing_test::OpenGraphicsFor();
    const int x = common::MaxX / 2;
    const int y = common::MaxY / 2;
    constexpr int h = 30;  // 40 shortened by the Hercules aspect
    DrawTree(static_cast<int16_t>(x), static_cast<int16_t>(y), 40, 1, 1);
    int crown_set = 0;
    int trunk_set = 0;
    for (int dy = 0; dy < 4; ++dy) {
        for (int dx = 0; dx < 4; ++dx) {
            // The 4 by 4 block starts two columns left of the middle and 15 rows above the centre,
            // well inside the crown. Pixels are 0 or 1 on Hercules, so adding them counts those
            // that are set: half of 16 for the crown, all 16 for the trunk.
            const uint8_t c = pc.PixelAt(x - 2 + dx, y - h / 2 + dy);
            crown_set += c;
            // Neighbours across and down differ: a checkerboard.
            if (dx > 0) {
                EXPECT_NE(c, pc.PixelAt(x - 3 + dx, y - h / 2 + dy));
            }
            if (dy > 0) {
                EXPECT_NE(c, pc.PixelAt(x - 2 + dx, y - h / 2 + dy - 1));
            }
            trunk_set += pc.PixelAt(x - 2 + dx, y + h / 2 + dy);
        }
    }
    EXPECT_EQ(crown_set, 8);
    EXPECT_EQ(trunk_set, 16);
    // The next pattern fill is solid again.
    EXPECT_EQ(pc.Pc().bgi.user_pattern, FullPattern);
}

TEST(Tree, TheCrownIsSolidOnCga)
{
    TestMachine pc(platform::Display::Cga);
    drawing_test::OpenGraphicsFor();
    const int x = common::MaxX / 2;
    const int y = common::MaxY / 2;
    constexpr int s = 40;
    DrawTree(static_cast<int16_t>(x), static_cast<int16_t>(y), s, 2, 1);
    // CGA has no shortening here, so the block starts at s / 2 = 20 rows up, and each pixel must
    // have the crown's colour, the last argument.
    for (int dy = 0; dy < 4; ++dy)
        for (int dx = 0; dx < 4; ++dx) EXPECT_EQ(pc.PixelAt(x - 2 + dx, y - s / 2 + dy), 1);
}

TEST(Dart, LeavesThickLinesForTheNextFigureToSetItsOwn)
{
    TestMachine pc(platform::Display::Cga);
    drawing_test::OpenGraphicsFor();
    DrawDart(100, 100, 30, 3, 2, 1, 3);
    // Unlike the stick figure, the dart does not put the line width back. Figures drawn after it
    // must therefore set their own, which the gun below shows.
    EXPECT_EQ(pc.Pc().bgi.line_thickness, platform::ThickWidth);
    // A gun drawn next has thin sides all the same.
    DrawGun(220, 100, 30, 3, 2);
    // The gun's left side is at column 190. The window covers 187 to 193, far from the dart around
    // column 100, so only the gun's line is counted.
    EXPECT_EQ(RunAcross(pc, 220 - 30, 100, true, 3), 1);
}

TEST(Creature, FrownsForZeroAndSmilesForAnyOtherFlag)
{
    TestMachine pc(platform::Display::Cga);
    drawing_test::OpenGraphicsFor();
    constexpr int x = 160;
    constexpr int y = 100;
    constexpr int s = 40;
    // The values 2 and 255 would catch a comparison with 1 in place of a test for non-zero.
    for (const uint8_t flag : {0, 1, 2, 255}) {
        // Without the cast the flag would be printed as a character instead of a number.
        SCOPED_TRACE(static_cast<int>(flag));
        platform::ClearDevice();
        DrawCreature(x, y, s, 2, 1, 3, 2, flag);
        // Here the smile is looked for at row 110 and the frown at row 106. The mouth's colour 2
        // differs from the head's 1, so exactly one of the two matches.
        const bool smiles = pc.PixelAt(x, y - s / 4 + s / 2) == 2;
        const bool frowns = pc.PixelAt(x, y + 2 * (s / 3) - s / 2) == 2;
        EXPECT_EQ(smiles, flag != 0);
        EXPECT_EQ(frowns, flag == 0);
    }
}

}  // namespace
}  // namespace drawing
