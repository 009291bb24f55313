// SPDX-License-Identifier: GPL-3.0-or-later
// Items as a person checks them: pip places and order, polygon corners, flattened squares, numbers.
#include "drawing/items.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "drawing_support.h"
#include "platform/console.h"

namespace drawing {
namespace {

using drawing_test::Box;
using drawing_test::InkBox;
using testing_support::TestMachine;

// A fixed centre shared by the tests in place of one taken from the screen limits. It leaves room
// for the largest shape, the polygon with radius 60.
constexpr int16_t X = 160;
constexpr int16_t Y = 100;

// Returns a copy of the screen's pixels, so a page kept for comparison is unaffected by what is
// drawn or cleared later.
std::vector<uint8_t> Page()
{
    return {platform::Pc().video.pixels.begin(), platform::Pc().video.pixels.end()};
}

// The pip places of a face, named as a person reads them, in units of the spacing.
const std::map<std::string, std::pair<int, int>> PlaceOffsets = {
    {"TL", {-1, -1}}, {"TC", {0, -1}}, {"TR", {1, -1}}, {"ML", {-1, 0}}, {"C", {0, 0}},
    {"MR", {1, 0}},   {"BL", {-1, 1}}, {"BC", {0, 1}},  {"BR", {1, 1}},
};

// Splits at white space, so an empty string gives an empty list, which is how the faces without
// pips are written.
std::vector<std::string> Words(const std::string& text)
{
    std::istringstream in(text);
    std::vector<std::string> words;
    for (std::string w; in >> w;) words.push_back(w);
    return words;
}

struct PipCase {
    uint8_t value;
    // The order matters to the overlap test, which replays the names from left to right. The test
    // of places only asks whether a name is in the list.
    const char* places;  // in the order they are drawn
};

constexpr std::array<PipCase, 11> PipCases = {{
    {0, ""},
    {1, "C"},
    {2, "TL BR"},
    {3, "TL C BR"},
    {4, "TL TR BL BR"},
    {5, "TL TR C BL BR"},
    {6, "TL TR ML MR BL BR"},
    {7, "TL TR ML C MR BL BR"},
    {8, "TL TC TR ML MR BL BC BR"},
    {9, "TL TC TR ML C MR BL BC BR"},
    {10, ""},
}};

TEST(Pips, EveryValueFillsExactlyItsPlaces)
{
    TestMachine pc(platform::Display::Cga);
    drawing_test::OpenGraphicsFor();
    constexpr int c = 12;
    constexpr int r = 3;
    // With spacing 12 and radius 3 the pips stay clear of each other, so a centre or rim pixel
    // belongs to one place only. All nine places are checked for each value, and those not listed
    // must be background.
    for (const PipCase& pip_case : PipCases) {
        SCOPED_TRACE("value " + std::to_string(pip_case.value));
        platform::ClearDevice();
        DrawPips(X, Y, c, r, pip_case.value, 3, 1);
        const std::vector<std::string> shown = Words(pip_case.places);
        for (const auto& [name, offset] : PlaceOffsets) {
            const bool wanted = std::find(shown.begin(), shown.end(), name) != shown.end();
            const int px = X + offset.first * c;
            const int py = Y + offset.second * c;
            EXPECT_EQ(pc.PixelAt(px, py), wanted ? 1 : 0) << name << " centre";
            // The rim is read to the right of the centre because the horizontal radius is not
            // changed by the aspect.
            EXPECT_EQ(pc.PixelAt(px + r, py), wanted ? 3 : 0) << name << " rim";
        }
        if (shown.empty()) {
            // The probes cover just two pixels per place; counting all ink shows that a face
            // without pips drew nothing anywhere else either.
            EXPECT_EQ(drawing_test::InkCount(), 0);
        }
    }
}

// With pips overlapping and outline and fill one colour, a pip whose centre lies in a pip
// drawn before it cannot be filled, so the picture shows the order they were drawn in.
TEST(Pips, OverlappingPipsComeOutAsDrawnInTheirOrder)
{
    TestMachine pc(platform::Display::Cga);
    drawing_test::OpenGraphicsFor();
    const auto draw_in_order = [&](const std::vector<std::string>& names, int c, uint16_t r) {
        platform::ClearDevice();
        platform::SetColor(2);
        platform::SetFillStyle(platform::SolidFill, 2);
        for (const std::string& name : names) {
            const auto [dx, dy] = PlaceOffsets.at(name);
            const auto px = static_cast<int16_t>(X + dx * c);
            const auto py = static_cast<int16_t>(Y + dy * c);
            // This draws the expected picture with plain circles and fills. The fill stops at
            // colour 2, which is also the colour it paints, so a fill that starts on ink already
            // there changes nothing. That is what leaves a trace of the order.
            platform::Circle(px, py, r);
            platform::FloodFill(px, py, 2);
        }
        return Page();
    };
    // Neighbours overlapping; and every pip over every other centre, so the first one
    // drawn is the only solid pip.
    constexpr std::array<std::pair<int, uint16_t>, 2> spacings = {{{3, 5}, {2, 7}}};
    for (const auto& [c, r] : spacings) {
        for (const PipCase& pip_case : PipCases) {
            const std::vector<std::string> names = Words(pip_case.places);
            // With fewer than two pips there is no order to show.
            if (names.size() < 2) continue;
            SCOPED_TRACE("value " + std::to_string(pip_case.value) + " with spacing " +
                         std::to_string(c));
            const std::vector<uint8_t> expected = draw_in_order(names, c, r);
            // Guards the test itself: if drawing in reverse gave the same page, the comparison
            // below would prove nothing. It is asked only at spacing 2, where the first pip covers
            // the other centres. The reversed drawing overwrites the screen, but the expected page
            // is already a copy.
            if (c == 2) {
                ASSERT_NE(expected, draw_in_order({names.rbegin(), names.rend()}, c, r))
                    << "the order would not show";
            }
            platform::ClearDevice();
            DrawPips(X, Y, static_cast<uint16_t>(c), r, pip_case.value, 2, 2);
            EXPECT_EQ(Page(), expected);
        }
    }
}

TEST(Pips, ZeroTouchesNothingAndTenOnlySetsTheColours)
{
    TestMachine pc(platform::Display::Cga);
    drawing_test::OpenGraphicsFor();
    platform::SetColor(1);
    platform::SetFillStyle(platform::SolidFill, 1);
    // The colours are set to 1 beforehand and the call asks for 3 and 2, so any change would show.
    // Value 10 draws just as little, but does take over both colours.
    DrawPips(X, Y, 10, 3, 0, 3, 2);
    EXPECT_EQ(platform::GetColor(), 1);
    EXPECT_EQ(pc.Pc().bgi.fill_colour, 1);

    DrawPips(X, Y, 10, 3, 10, 2, 3);
    EXPECT_EQ(platform::GetColor(), 2);
    EXPECT_EQ(pc.Pc().bgi.fill_colour, 3);
    EXPECT_EQ(drawing_test::InkCount(), 0);

    // A face leaves the drawing colour at its outline colour; callers reset it.
    DrawPips(X, Y, 10, 3, 5, 2, 1);
    EXPECT_EQ(platform::GetColor(), 2);
}

struct PolygonCase {
    uint16_t sides;
    // Measured anticlockwise from the right, so 90 is straight up.
    double first_corner_deg;
};

TEST(Polygon, CornersStandAtTheAnglesItsSideCountGives)
{
    TestMachine pc(platform::Display::Cga);
    drawing_test::OpenGraphicsFor();
    constexpr int r = 60;
    const int ry = drawing_test::VerticalRadius(r);
    // A triangle has its apex up, a square stands on a side, a hexagon has a corner on top.
    constexpr std::array<PolygonCase, 3> cases = {{{3, 90}, {4, 135}, {6, 90}}};
    for (const PolygonCase& poly : cases) {
        SCOPED_TRACE(std::to_string(poly.sides) + " sides");
        platform::ClearDevice();
        DrawPolygon(X, Y, r, poly.sides, 0, 1, 2);
        EXPECT_EQ(platform::GetColor(), common::MaxColour);
        // The colour at a point on the ray at `deg`, `scale` times the corner distance out.
        const auto at = [&](double deg, double scale) {
            const double rad = deg * M_PI / 180.0;
            // The row is subtracted because screen rows grow downwards, and it uses ry so that the
            // ray follows the shortened circle. For the square's corner at 135 degrees and scale
            // 0.9, the column is 160 - 38 = 122.
            return pc.PixelAt(X + static_cast<int>(std::lround(scale * r * std::cos(rad))),
                              Y - static_cast<int>(std::lround(scale * ry * std::sin(rad))));
        };
        const double step = 360.0 / poly.sides;
        // How far out the middle of a side lies, as a share of the corner distance.
        const double side_middle = std::cos(M_PI / poly.sides);
        EXPECT_EQ(pc.PixelAt(X, Y), 2);
        for (uint16_t k = 0; k < poly.sides; ++k) {
            const double corner = poly.first_corner_deg + k * step;
            SCOPED_TRACE("corner at " + std::to_string(corner));
            EXPECT_EQ(at(corner, 0.9), 2);
            EXPECT_EQ(at(corner, 1.1), 0);
            // The points are taken on both sides of the edge, away from the outline. For a
            // triangle the side's middle is at cos(60°) = 0.5, so the probes are at 0.4, which
            // must be filled, and 0.75, which must be empty.
            EXPECT_EQ(at(corner + step / 2, side_middle - 0.1), 2);
            EXPECT_EQ(at(corner + step / 2, (side_middle + 1) / 2), 0);
        }
    }
}

TEST(Polygon, ASideCountOutsideTheRangeOnlyWritesItsMessage)
{
    TestMachine pc(platform::Display::Cga);
    drawing_test::OpenGraphicsFor();
    const std::string message = "NoSides must be in range 1..255";
    platform::GotoXY(3, 5);
    platform::Write(message);
    const std::vector<uint8_t> written = Page();
    // The nearest values outside the range at either end.
    for (uint16_t sides : {0, 256}) {
        SCOPED_TRACE(std::to_string(sides) + " sides");
        platform::ClearDevice();
        platform::SetColor(1);
        platform::GotoXY(3, 5);
        DrawPolygon(X, Y, 40, sides, 0, 3, 2);
        EXPECT_EQ(Page(), written);
        // The message has 31 characters, so the cursor moves from column 3 to column 34 and stays
        // on its row. The page comparison needs the same starting place for the reference and for
        // each call.
        EXPECT_EQ(platform::WhereX(), 3 + message.size());
        EXPECT_EQ(platform::WhereY(), 5);
        EXPECT_EQ(platform::GetColor(), 1);
    }
}

struct HeightCase {
    const char* shape;
    platform::Display display;
    // Rows from the centre to the edge for a size of 12. The square gets 12 * 5 / 6 = 10 on CGA
    // and 12 * 3 / 4 = 9 on Hercules; the others keep 12.
    int half_height;
};

TEST(Shapes, OnlyTheSquareIsFlattenedByTheAspect)
{
    constexpr uint16_t s = 12;
    const std::array<HeightCase, 6> cases = {{
        {"square", platform::Display::Cga, 10},
        {"square", platform::Display::Hercules, 9},
        {"rectangle", platform::Display::Cga, 12},
        {"rectangle", platform::Display::Hercules, 12},
        {"triangle", platform::Display::Cga, 12},
        {"triangle", platform::Display::Hercules, 12},
    }};
    for (const HeightCase& hc : cases) {
        SCOPED_TRACE(std::string(hc.shape) +
                     (hc.display == platform::Display::Cga ? " on CGA" : " on Hercules"));
        TestMachine pc(hc.display);
        drawing_test::OpenGraphicsFor();
        // Made a string so that the comparisons below look at the text and not at pointers.
        const std::string shape = hc.shape;
        if (shape == "square") DrawSquare(X, Y, s, 1, 1);
        if (shape == "rectangle") DrawRectangle(X, Y, s, s, 1, 1);
        if (shape == "triangle") DrawTriangle(X, Y, s, 1, 1);
        EXPECT_EQ(InkBox(), (Box{X - s, Y - hc.half_height, X + s, Y + hc.half_height}));
        EXPECT_EQ(pc.PixelAt(X, Y), 1);
        EXPECT_EQ(platform::GetColor(), common::MaxColour);
    }
}

TEST(Shapes, CircleAndSemicircleAreFilledInsideTheirOutlines)
{
    TestMachine pc(platform::Display::Cga);
    drawing_test::OpenGraphicsFor();
    constexpr int r = 20;
    const int ry = drawing_test::VerticalRadius(r);
    DrawCircle(X, Y, r, 1, 2);
    EXPECT_EQ(InkBox(), (Box{X - r, Y - ry, X + r, Y + ry}));
    // The box of the outline colour alone equals the box of all ink, so the fill nowhere reaches
    // beyond the outline.
    EXPECT_EQ(InkBox([](uint8_t c) { return c == 1; }), InkBox());
    EXPECT_EQ(pc.PixelAt(X, Y), 2);
    EXPECT_EQ(platform::GetColor(), common::MaxColour);

    platform::ClearDevice();
    DrawSemicircle(X, Y, r, 1, 2);
    EXPECT_EQ(InkBox(), (Box{X - r, Y - ry, X + r, Y}));
    EXPECT_EQ(pc.PixelAt(X, Y - 1), 2);
    EXPECT_EQ(pc.PixelAt(X, Y), 1);

    // The dome keeps a thick line style in force; the flat side is thin all the same.
    platform::ClearDevice();
    platform::SetLineStyle(platform::SolidLn, 0, platform::ThickWidth);
    DrawSemicircle(X, Y, r, 1, 2);
    // A thick line reaches one pixel past its path, so the dome has ink one row above its usual
    // top. The row under the flat side is empty, which shows that side was drawn thin, and the
    // thin width is what remains set.
    EXPECT_EQ(pc.PixelAt(X, Y - ry - 1), 1);
    EXPECT_EQ(pc.PixelAt(X, Y - 1), 2);
    EXPECT_EQ(pc.PixelAt(X, Y), 1);
    EXPECT_EQ(pc.PixelAt(X, Y + 1), 0);
    EXPECT_EQ(pc.Pc().bgi.line_thickness, platform::NormWidth);
    EXPECT_EQ(platform::GetColor(), common::MaxColour);
}

TEST(Number, IsItsDigitsAloneCentredOnThePoint)
{
    TestMachine pc(platform::Display::Cga);
    drawing_test::OpenGraphicsFor();
    // The smallest and the largest value a uint16_t can hold; a signed conversion would turn the
    // second into -1.
    const std::array<std::pair<uint16_t, const char*>, 2> cases = {{{0, "0"}, {65535, "65535"}}};
    for (const auto& [value, digits] : cases) {
        for (uint16_t size : {1, 2}) {
            SCOPED_TRACE(std::string(digits) + " at size " + std::to_string(size));
            platform::ClearDevice();
            platform::SetColor(2);
            platform::SetTextStyle(platform::DefaultFont, platform::HorizDir, size);
            platform::SetTextJustify(platform::CenterText, platform::CenterText);
            platform::OutTextXY(X, Y, digits);
            const std::vector<uint8_t> expected = Page();
            platform::ClearDevice();
            // Sets the justification away from the centre, so the pages can match only if
            // DrawNumber sets it itself. The checks below show that it then leaves it centred.
            platform::SetTextJustify(platform::LeftText, platform::TopText);
            DrawNumber(X, Y, value, 2, size);
            EXPECT_EQ(Page(), expected);
            EXPECT_EQ(platform::GetColor(), common::MaxColour);
            EXPECT_EQ(pc.Pc().bgi.justify_h, platform::CenterText);
            EXPECT_EQ(pc.Pc().bgi.justify_v, platform::CenterText);
        }
    }
}

}  // namespace
}  // namespace drawing
