// SPDX-License-Identifier: GPL-3.0-or-later
// The rebuilt drawing routines against today's, kept in bench/baseline: thousands of random
// pages, shapes, clip windows, viewports and patterns on CGA and Hercules, the same pixels out.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "graphics_support.h"
#include "platform/graphics.h"
#include "platform/machine.h"
#include "platform/raster.h"
#include "todays_graphics.h"

namespace platform {
namespace {

struct Card {
    const char* name;
    Display display;
    int16_t driver;
    int16_t mode;
    int width;
    int height;
    uint8_t max_colour;
};

constexpr Card Cards[] = {
    {"cga", Display::Cga, CGA, CGAC1, CgaWidth, CgaHeight, 3},
    {"hercules", Display::Hercules, HercMono, HercMonoHi, HercWidth, HercHeight, 1},
};

// A page of colour indices with its clip box, as the rasteriser draws on it.
struct TestPage {
    std::vector<uint8_t> pixels;
    Surface surface;
    TestPage(int width, int height) : pixels(static_cast<size_t>(width) * height)
    {
        surface = {pixels.data(), width, height, {0, 0, width - 1, height - 1}};
    }
};

int Uniform(std::mt19937& rng, int lo, int hi)
{
    return std::uniform_int_distribution<int>(lo, hi)(rng);
}

// A clip window anywhere on the page: the whole page, a thin strip, a single pixel, or any box.
ClipBox RandomClip(std::mt19937& rng, int width, int height)
{
    switch (Uniform(rng, 0, 3)) {
        case 0:
            return {0, 0, width - 1, height - 1};
        case 1: {
            const int x = Uniform(rng, 0, width - 1);
            const int y = Uniform(rng, 0, height - 1);
            return {x, y, std::min(width - 1, x + Uniform(rng, 0, 2)), height - 1};
        }
        default: {
            int x1 = Uniform(rng, 0, width - 1), x2 = Uniform(rng, 0, width - 1);
            int y1 = Uniform(rng, 0, height - 1), y2 = Uniform(rng, 0, height - 1);
            return {std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)};
        }
    }
}

// Borders of every kind a fill meets: noise of any density, boxes and their outlines, lines,
// ellipses (closed areas with holes inside), and stripes one pixel apart that make many runs.
void DrawShapes(std::mt19937& rng, const Surface& s, uint8_t max_colour)
{
    const int w = s.width;
    const int h = s.height;
    std::fill(s.pixels, s.pixels + static_cast<size_t>(w) * h,
              static_cast<uint8_t>(Uniform(rng, 0, max_colour)));
    const Surface whole{s.pixels, w, h, {0, 0, w - 1, h - 1}};
    auto colour = [&] { return static_cast<uint8_t>(Uniform(rng, 0, max_colour)); };
    const int density = Uniform(rng, 0, 3) == 0 ? Uniform(rng, 1, 60) : 0;
    if (density > 0)
        for (size_t i = 0; i < s.pixels - s.pixels + static_cast<size_t>(w) * h; ++i)
            if (Uniform(rng, 0, 99) < density) s.pixels[i] = colour();
    const int shapes = Uniform(rng, 0, 25);
    for (int k = 0; k < shapes; ++k) {
        const int x1 = Uniform(rng, -20, w + 20), y1 = Uniform(rng, -20, h + 20);
        const int x2 = Uniform(rng, -20, w + 20), y2 = Uniform(rng, -20, h + 20);
        switch (Uniform(rng, 0, 4)) {
            case 0:
                RasterBox(
                    whole, x1, y1, x2, y2,
                    MakeFillPaint({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, colour()));
                break;
            case 1:
                for (int e = 0; e < 4; ++e)
                    baseline::Line(whole, e < 2 ? x1 : x2, e % 2 == 0 ? y1 : y2,
                                   e == 0 || e == 3 ? x2 : x1, e < 2 ? y1 : y2, colour(), 0xFFFF,
                                   false);
                break;
            case 2:
                baseline::Line(whole, x1, y1, x2, y2, colour(),
                               static_cast<uint16_t>(Uniform(rng, 0, 0xFFFF)),
                               Uniform(rng, 0, 1) == 1);
                break;
            case 3:
                RasterEllipse(whole, x1, y1, Uniform(rng, 0, w / 2), Uniform(rng, 0, h / 2),
                              colour(), Uniform(rng, 0, 1) == 1);
                break;
            default: {
                const uint8_t c = colour();
                const int step = Uniform(rng, 2, 3);
                for (int x = std::max(0, std::min(x1, x2)); x < std::min(w, std::max(x1, x2));
                     x += step)
                    baseline::Line(whole, x, std::min(y1, y2), x, std::max(y1, y2), c, 0xFFFF,
                                   false);
                break;
            }
        }
    }
}

FillPaint RandomPaint(std::mt19937& rng, uint8_t max_colour)
{
    FillPatternType pattern{};
    const int kind = Uniform(rng, 0, 2);
    for (auto& row : pattern)
        row = kind == 0 ? 0xFF : kind == 1 ? 0x00 : static_cast<uint8_t>(Uniform(rng, 0, 255));
    return MakeFillPaint(pattern, static_cast<uint8_t>(Uniform(rng, 0, max_colour)));
}

class RasterDifferential : public ::testing::TestWithParam<Card> {};

// Up to three fills in a row on one page with one scratch each side, so a fill's leftovers
// in the scratch space cannot change the next one.
TEST_P(RasterDifferential, FloodFillPaintsTodaysPixels)
{
    const Card& card = GetParam();
    std::mt19937 rng(20261219);
    TestPage now(card.width, card.height);
    TestPage today(card.width, card.height);
    FillScratch scratch;
    baseline::FillMarks marks;
    int changed = 0;  // fills that changed the page, so the cases are not all trivial
    for (int n = 0; n < 2500; ++n) {
        DrawShapes(rng, now.surface, card.max_colour);
        today.pixels = now.pixels;
        const int fills = Uniform(rng, 1, 3);
        for (int f = 0; f < fills; ++f) {
            const ClipBox clip = RandomClip(rng, card.width, card.height);
            now.surface.clip = today.surface.clip = clip;
            const FillPaint paint = RandomPaint(rng, card.max_colour);
            const auto border = static_cast<uint8_t>(Uniform(rng, 0, card.max_colour));
            // Seeds mostly inside the clip box, some outside it and off the page.
            const bool inside = Uniform(rng, 0, 9) != 0;
            const int x =
                inside ? Uniform(rng, clip.x1, clip.x2) : Uniform(rng, -5, card.width + 5);
            const int y =
                inside ? Uniform(rng, clip.y1, clip.y2) : Uniform(rng, -5, card.height + 5);
            const std::vector<uint8_t> before = now.pixels;
            RasterFloodFill(now.surface, x, y, border, paint, scratch);
            changed += now.pixels != before ? 1 : 0;
            baseline::FloodFill(today.surface, x, y, border, paint, marks);
            ASSERT_EQ(now.pixels, today.pixels)
                << card.name << " case " << n << " fill " << f << " seed " << x << ',' << y
                << " clip " << clip.x1 << ',' << clip.y1 << '-' << clip.x2 << ',' << clip.y2;
        }
    }
    EXPECT_GT(changed, 1000);
}

TEST_P(RasterDifferential, LinesDrawTodaysPixels)
{
    const Card& card = GetParam();
    std::mt19937 rng(1219);
    TestPage now(card.width, card.height);
    TestPage today(card.width, card.height);
    constexpr uint16_t Patterns[] = {0xFFFF, 0xCCCC, 0xFC3C, 0xFFF0, 0x8001, 0x0000};
    for (int n = 0; n < 4000; ++n) {
        std::fill(now.pixels.begin(), now.pixels.end(), uint8_t{0});
        today.pixels = now.pixels;
        now.surface.clip = today.surface.clip = Uniform(rng, 0, 2) == 0
                                                    ? ClipBox{0, 0, -1, -1}  // nothing to draw on
                                                    : RandomClip(rng, card.width, card.height);
        for (int k = 0; k < 8; ++k) {
            // Lines on the page, across its edges, far off it, points, and the axis lines.
            const int reach = Uniform(rng, 0, 3) == 0 ? 3000 : 40;
            const int x1 = Uniform(rng, -reach, card.width + reach);
            const int y1 = Uniform(rng, -reach, card.height + reach);
            int x2 = Uniform(rng, -reach, card.width + reach);
            int y2 = Uniform(rng, -reach, card.height + reach);
            const int shape = Uniform(rng, 0, 5);
            if (shape == 0) y2 = y1;
            if (shape == 1) x2 = x1;
            if (shape == 2) x2 = x1, y2 = y1;
            if (shape == 3) x2 = x1 + (y2 - y1);
            const uint16_t pattern = Uniform(rng, 0, 1) == 0
                                         ? Patterns[Uniform(rng, 0, 5)]
                                         : static_cast<uint16_t>(Uniform(rng, 0, 0xFFFF));
            const bool thick = Uniform(rng, 0, 2) == 0;
            const auto colour = static_cast<uint8_t>(Uniform(rng, 1, card.max_colour));
            RasterLine(now.surface, x1, y1, x2, y2, colour, pattern, thick);
            baseline::Line(today.surface, x1, y1, x2, y2, colour, pattern, thick);
            ASSERT_EQ(now.pixels, today.pixels)
                << card.name << " case " << n << " line " << x1 << ',' << y1 << '-' << x2 << ','
                << y2 << " pattern " << pattern << " thick " << thick;
        }
    }
}

// The longest solid lines the page holds, where the stepping has the most room to drift: from
// each corner to every pixel of the edges across from it, and from the middle to every pixel
// of the edges.
TEST_P(RasterDifferential, LongSolidLinesAtEverySlopeDrawTodaysPixels)
{
    const Card& card = GetParam();
    const int right = card.width - 1;
    const int bottom = card.height - 1;
    TestPage now(card.width, card.height);
    TestPage today(card.width, card.height);
    std::vector<std::pair<int, int>> edge;
    for (int x = 0; x <= right; ++x) edge.insert(edge.end(), {{x, 0}, {x, bottom}});
    for (int y = 1; y < bottom; ++y) edge.insert(edge.end(), {{0, y}, {right, y}});
    const std::pair<int, int> starts[] = {
        {0, 0}, {right, 0}, {0, bottom}, {right, bottom}, {right / 2, bottom / 2}};
    for (const auto& [x1, y1] : starts) {
        for (const auto& [x2, y2] : edge) {
            RasterLine(now.surface, x1, y1, x2, y2, 1, 0xFFFF, false);
            baseline::Line(today.surface, x1, y1, x2, y2, 1, 0xFFFF, false);
            ASSERT_EQ(now.pixels, today.pixels)
                << card.name << " line " << x1 << ',' << y1 << '-' << x2 << ',' << y2;
            RasterLine(now.surface, x1, y1, x2, y2, 0, 0xFFFF, false);
            baseline::Line(today.surface, x1, y1, x2, y2, 0, 0xFFFF, false);
        }
    }
}

// The library's calls on the PC's page, today's and the rebuilt one from the same state.
class CallDifferential : public ::testing::TestWithParam<Card> {
   protected:
    void SetUp() override
    {
        OpenGraphicsOn(GetParam().display, GetParam().driver, GetParam().mode);
        std::mt19937 rng(7);
        noise_.resize(2 * static_cast<size_t>(GetParam().width) * GetParam().height);
        for (uint8_t& p : noise_) p = static_cast<uint8_t>(Uniform(rng, 0, GetParam().max_colour));
    }

    std::vector<uint8_t> Page() const
    {
        const Video& v = Pc().video;
        return {v.pixels.begin(), v.pixels.begin() + v.width * v.height};
    }
    void SetPage(const std::vector<uint8_t>& page)
    {
        std::copy(page.begin(), page.end(), Pc().video.pixels.begin());
    }

    // Random pixels, a random viewport (clipping or not) and a random drawing colour; the
    // colour may be out of the card's range, as the games' colour numbers can be.
    void RandomState(std::mt19937& rng)
    {
        const Card& card = GetParam();
        Video& v = Pc().video;
        const size_t page = static_cast<size_t>(card.width) * card.height;
        if (Uniform(rng, 0, 2) == 0) {
            std::fill(v.pixels.begin(), v.pixels.begin() + static_cast<long>(page), uint8_t{0});
        } else {
            const auto from = noise_.begin() + Uniform(rng, 0, static_cast<int>(page));
            std::copy(from, from + static_cast<long>(page), v.pixels.begin());
        }
        const ClipBox c = RandomClip(rng, card.width, card.height);
        SetViewPort(static_cast<int16_t>(c.x1), static_cast<int16_t>(c.y1),
                    static_cast<int16_t>(c.x2), static_cast<int16_t>(c.y2),
                    Uniform(rng, 0, 3) != 0);
        SetColor(static_cast<uint16_t>(Uniform(rng, 0, 17)));
        ASSERT_EQ(GraphResult(), grOk);
    }

    // Runs `now` and `today` from the same page; both must leave the same page and both
    // must mark the screen changed alike.
    template <typename Now, typename Today>
    void Compare(const std::string& what, Now now, Today today)
    {
        const std::vector<uint8_t> before = Page();
        const uint64_t serial = Pc().video.serial;
        now();
        const std::vector<uint8_t> after_now = Page();
        const uint64_t changes_now = Pc().video.serial - serial;
        SetPage(before);
        Pc().video.serial = serial;
        today();
        ASSERT_EQ(after_now, Page()) << GetParam().name << ' ' << what;
        ASSERT_EQ(changes_now, Pc().video.serial - serial) << GetParam().name << ' ' << what;
        if (after_now != before) ++changed_;
    }

    std::vector<uint8_t> noise_;  // random pixels, twice a page, copied from random offsets
    int changed_ = 0;             // cases that changed the page: the cases reach the page
};

TEST_P(CallDifferential, PutPixelSetsTodaysPixels)
{
    std::mt19937 rng(31);
    for (int n = 0; n < 3000; ++n) {
        RandomState(rng);
        // Mostly on the viewport or just past its edges, some far off it either way.
        ViewPortType vp;
        GetViewSettings(vp);
        const bool near = Uniform(rng, 0, 3) != 0;
        const auto x = static_cast<int16_t>(near ? Uniform(rng, -2, vp.x2 - vp.x1 + 2)
                                                 : Uniform(rng, -800, 800));
        const auto y = static_cast<int16_t>(near ? Uniform(rng, -2, vp.y2 - vp.y1 + 2)
                                                 : Uniform(rng, -400, 400));
        const auto colour = static_cast<uint16_t>(Uniform(rng, 0, 0xFFFF));
        Compare(
            "case " + std::to_string(n), [&] { PutPixel(x, y, colour); },
            [&] { baseline::PutPixel(x, y, colour); });
    }
    EXPECT_GT(changed_, 600);
    CloseGraph();
    Compare(
        "closed", [] { PutPixel(1, 1, 1); }, [] { baseline::PutPixel(1, 1, 1); });
}

TEST_P(CallDifferential, PutImageCombinesAsToday)
{
    std::mt19937 rng(32);
    const Card& card = GetParam();
    for (int n = 0; n < 3000; ++n) {
        RandomState(rng);
        // An image of any size up to a wide strip, its bytes any values (also above the card's
        // colours, as a hand-made image can have), put partly or wholly off the viewport.
        const int w = Uniform(rng, 1, Uniform(rng, 0, 3) == 0 ? card.width : 40);
        const int h = Uniform(rng, 1, 40);
        std::vector<uint8_t> image(4 + static_cast<size_t>(w) * h);
        image[0] = static_cast<uint8_t>(w), image[1] = static_cast<uint8_t>(w >> 8);
        image[2] = static_cast<uint8_t>(h), image[3] = static_cast<uint8_t>(h >> 8);
        for (size_t i = 4; i < image.size(); ++i)
            image[i] = static_cast<uint8_t>(Uniform(rng, 0, 255));
        const auto x = static_cast<int16_t>(Uniform(rng, -w - 5, card.width + 5));
        const auto y = static_cast<int16_t>(Uniform(rng, -h - 5, card.height + 5));
        const auto op = static_cast<uint16_t>(Uniform(rng, 0, 4));
        Compare(
            "case " + std::to_string(n) + " op " + std::to_string(op) + " " + std::to_string(w) +
                "x" + std::to_string(h),
            [&] { PutImage(x, y, image.data(), op); },
            [&] { baseline::PutImage(x, y, image.data(), op); });
    }
    EXPECT_GT(changed_, 600);
}

TEST_P(CallDifferential, BitmapTextDrawsTodaysPixels)
{
    std::mt19937 rng(33);
    for (int n = 0; n < 3000; ++n) {
        RandomState(rng);
        SetTextStyle(DefaultFont, HorizDir,
                     static_cast<uint16_t>(Uniform(rng, 0, 2) == 0 ? Uniform(rng, 0, 11) : 1));
        SetTextJustify(static_cast<uint16_t>(Uniform(rng, 0, 2)),
                       static_cast<uint16_t>(Uniform(rng, 0, 2)));
        std::string text(static_cast<size_t>(Uniform(rng, 0, 50)), ' ');
        for (char& ch : text) ch = static_cast<char>(Uniform(rng, 0, 255));
        const auto x = static_cast<int16_t>(Uniform(rng, -100, GetParam().width));
        const auto y = static_cast<int16_t>(Uniform(rng, -20, GetParam().height));
        Compare(
            "case " + std::to_string(n), [&] { OutTextXY(x, y, text); },
            [&] { baseline::OutTextXY8x8(x, y, text); });
    }
    EXPECT_GT(changed_, 600);
}

INSTANTIATE_TEST_SUITE_P(BothCards, RasterDifferential, ::testing::ValuesIn(Cards),
                         [](const auto& info) { return std::string(info.param.name); });
INSTANTIATE_TEST_SUITE_P(BothCards, CallDifferential, ::testing::ValuesIn(Cards),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace platform
