// DEEPWALLOW's sea and sky: ships, submarine, chests, the zones, the torpedo and the parade.
#include "games/deepwallow/scene.h"

#include <string>

#include "common/display.h"
#include "common/helpers.h"
#include "drawing/figures.h"
#include "drawing/items.h"
#include "drawing/sprites.h"
#include "platform/console.h"
#include "platform/graphics.h"
#include "score/score.h"

namespace deepwallow {

RoundState Round;

namespace {

constexpr int RevealFlashes = 10;

// A zone place: the column the ship's box stands in and its top, in ship radii.
struct ZonePlace {
    uint8_t column = 0;
    uint8_t top_radii = 0;
};

// The places of ranks 0..9 in each zone. The top row of a zone has room for two ships beside
// its label, so the smallest two of a zone's ranks go up there.
constexpr std::array<ZonePlace, ShipCount> LessPlaces = {{
    {2, 0},
    {3, 0},
    {0, 2},
    {1, 2},
    {2, 2},
    {3, 2},
    {0, 4},
    {1, 4},
    {2, 4},
    {3, 4},
}};
constexpr std::array<ZonePlace, ShipCount> GreaterPlaces = {{
    {8, 0},
    {9, 0},
    {6, 2},
    {7, 2},
    {8, 2},
    {9, 2},
    {6, 4},
    {7, 4},
    {8, 4},
    {9, 4},
}};

// The two colours a secret number or domino flashes in when it was not found.
struct FlashPaint {
    uint8_t first = 0;
    uint8_t second = 0;
};

int16_t I16(int v)
{
    return static_cast<int16_t>(v);
}

bool Dominoes()
{
    return Round.play_type == 1;
}

void SolidLines()
{
    platform::SetLineStyle(platform::SolidLn, 0, platform::NormWidth);
}

// Lines from each point to the next and from the last back to the first.
void Outline(std::initializer_list<drawing::Point> points)
{
    drawing::DrawOutline(std::span<const drawing::Point>(points.begin(), points.size()));
}

// The number or domino of a value in a superstructure, in the given colour: the look of the
// ships and of the flashes.
void DrawShipItem(int16_t x, int16_t y, uint16_t value, uint8_t colour)
{
    const uint16_t c = Round.layout.ship_radius;
    if (!Dominoes())
        drawing::DrawNumber(x, y, value, colour, 1);
    else if (common::OnHercules())
        drawing::DrawPips(x, y, c / 4, 3, static_cast<uint8_t>(value), colour, colour);
    else
        drawing::DrawPips(x, y, c / 3, 1, static_cast<uint8_t>(value), colour, colour);
}

// Colours of the flashes: the ship's own colour for the item, and one that stands out on the
// superstructure.
FlashPaint Flashes()
{
    if (common::OnHercules())
        return Dominoes() ? FlashPaint{common::Ink3, common::Ink0}
                          : FlashPaint{common::Ink0, common::Ink1};
    return Dominoes() ? FlashPaint{common::Ink0, common::Ink3}
                      : FlashPaint{common::Ink1, common::Ink0};
}

// The label's second row, at x, rewritten: the old text in the background, the new in colour 1.
void RenameLabel(int16_t x, const std::string& text)
{
    const int16_t y = I16((3 * Round.layout.ship_radius) / 2);
    platform::SetColor(0);
    platform::OutTextXY(x, y, "THAN SET");
    platform::SetColor(1);
    platform::OutTextXY(x, y, text);
}

// The rank of ship i's number among the ten: 0 is the smallest.
size_t Rank(int i)
{
    const uint16_t number = Round.numbers[i];
    size_t j = 0;
    while (j + 1 < Round.sorted.size() && Round.sorted[j] != number) ++j;
    return j;
}

}  // namespace

Layout MakeLayout()
{
    Layout l;
    l.w = static_cast<uint16_t>(common::MaxX + 1);
    const uint16_t max_y = common::MaxY;
    l.half_column = l.w / 20;
    l.ship_radius = drawing::HerculesHeight(static_cast<uint16_t>((l.w / 10 - 4) / 2));
    l.chest_radius =
        common::OnHercules() ? static_cast<uint16_t>((l.ship_radius / 5) * 4) : l.ship_radius;
    l.ship_row = static_cast<uint16_t>(13 * (max_y / 24));
    l.sub_y = common::OnHercules() ? static_cast<uint16_t>(7 * (max_y / 8))
                                   : static_cast<uint16_t>(5 * (max_y / 6));
    l.parade_y = static_cast<uint16_t>(19 * (max_y / 24));
    return l;
}

int16_t ColumnX(int i)
{
    return I16((2 * i + 1) * Round.layout.half_column);
}

void ReleaseImages()
{
    for (Ship& ship : Round.ships) ship.image.Release();
    Round.chest.Release();
    Round.torpedo.Release();
    for (platform::Image& image : Round.submarines) image.Release();
}

void DrawShip(int16_t x, int16_t y, uint16_t c, uint8_t box_fill, uint8_t funnel_fill,
              uint8_t hull_fill)
{
    const bool herc = common::OnHercules();
    const int h = drawing::HerculesHeight(c);
    const int k = herc ? 7 : 1;
    const int q = c / 4;
    const int half = h / 2;
    platform::SetColor(common::Ink3);
    SolidLines();
    Outline({{x - c + k, y + half},
             {x - c + k, y - half},
             {x + c - k, y - half},
             {x + c - k, y + half}});
    platform::SetFillStyle(platform::SolidFill, box_fill);
    platform::FloodFill(x, y, common::Ink3);

    // Funnels: up from the superstructure's roof, across, and down again.
    auto funnel = [&](int left, int right, int fill_x) {
        const int top = y - h + 1;
        platform::Line(I16(left), I16(y - half), I16(left), I16(top));
        platform::Line(I16(left), I16(top), I16(right), I16(top));
        platform::Line(I16(right), I16(top), I16(right), I16(y - half));
        platform::SetFillStyle(platform::SolidFill, funnel_fill);
        platform::FloodFill(I16(fill_x), I16(y - half - 1), common::Ink3);
    };
    if (herc) {
        funnel(x - q, x + q, x);
    } else {
        funnel(x - 3 * q, x - q, x - c / 2);
        funnel(x + q, x + 3 * q, x + c / 2);
    }

    Outline({{x + c, y + half}, {x - c, y + half}, {x - c / 2, y + h - 1}, {x + c / 2, y + h - 1}});
    platform::SetFillStyle(platform::SolidFill, hull_fill);
    platform::FloodFill(x, I16(y + half + 2), common::Ink3);

    if (herc) {
        // One lit colour: dark lines part the deck from the hull and the roof from the funnel.
        platform::SetColor(box_fill == common::Ink0 ? common::Ink3 : common::Ink0);
        platform::Line(I16(x - c), I16(y + half), I16(x + c), I16(y + half));
        platform::Line(I16(x - c + k), I16(y - half), I16(x + c - k), I16(y - half));
    }
    platform::SetColor(common::Ink3);
}

void DrawNumberedShip(int16_t x, int16_t y, int i, uint16_t c)
{
    DrawShip(x, y, c, common::Ink2, common::Ink2, common::Ink1);
    const uint16_t number = Round.numbers[i];
    if (common::OnHercules())
        DrawShipItem(x, y, number, common::Ink0);
    else
        DrawShipItem(x, y, number, Dominoes() ? common::Ink3 : common::Ink1);
    common::ResetColour();
}

void DrawSubmarine(int16_t x, int16_t y, uint16_t c, uint8_t outline, uint8_t fill, uint8_t n)
{
    const int q = c / 4;
    platform::SetColor(outline);
    SolidLines();
    platform::Ellipse(x, y, 0, 360, c, c / 3);
    platform::SetFillStyle(platform::SolidFill, fill);
    platform::FloodFill(x, y, outline);
    if (n > 0) {
        constexpr std::array<int, FullTorpedoes> PortholeQuarters = {-3, -1, 1, 3};
        platform::SetColor(common::Ink0);
        platform::SetFillStyle(platform::SolidFill, common::Ink0);
        for (uint8_t p = 0; p < n && p < PortholeQuarters.size(); ++p) {
            const int16_t px = I16(x + PortholeQuarters[p] * q);
            platform::Circle(px, y, c / 6);
            platform::FloodFill(px, y, common::Ink0);
        }
    }
    platform::SetColor(outline);
    const int low = y - c / 3;
    const int high = y - 2 * (c / 3);
    Outline({{x - q, low}, {x - q, high}, {x + q, high}, {x + q, low}});
    platform::SetFillStyle(platform::SolidFill, fill);
    platform::FloodFill(x, I16(y - c / 2), outline);
    common::ResetColour();
}

void DrawChest(int16_t x, int16_t y, uint16_t c, uint8_t outline, uint8_t fill)
{
    int m = c / 5;
    if (!common::OnHercules()) --m;
    if (m < 3) m = 3;
    const int l = x - c;
    const int r = x + c;
    const int t = y - c / 2;
    const int b = y + c / 2;
    platform::SetColor(outline);
    SolidLines();
    Outline({{l, t}, {r, t}, {r, b}, {l, b}});
    platform::SetFillStyle(platform::SolidFill, fill);
    platform::FloodFill(x, y, outline);
    platform::SetColor(common::Ink0);
    Outline({{l + m, t + m}, {r - m, t + m}, {r - m, b - m}, {l + m, b - m}});
    platform::Line(I16(l), I16(t), I16(l + m), I16(t + m));
    platform::Line(I16(r), I16(t), I16(r - m), I16(t + m));
    platform::Line(I16(r), I16(b), I16(r - m), I16(b - m));
    platform::Line(I16(l), I16(b), I16(l + m), I16(b - m));
    common::ResetColour();
}

void DrawSky()
{
    const uint16_t w = Round.layout.w;
    const int s = Round.layout.ship_radius;
    const int16_t sea_top = I16(6 * s + 1);
    const int16_t label_bottom = I16(2 * s - 1);
    platform::SetColor(common::Ink2);
    SolidLines();
    platform::Line(0, sea_top, I16(common::MaxX), sea_top);
    platform::Line(I16(4 * w / 10), sea_top, I16(4 * w / 10), 0);
    platform::Line(I16(6 * w / 10), sea_top, I16(6 * w / 10), 0);
    platform::SetFillStyle(platform::SolidFill, common::Ink2);
    platform::FloodFill(I16(w / 2), I16(3 * s), common::Ink2);

    platform::Line(0, label_bottom, I16(2 * w / 10), label_bottom);
    platform::Line(I16(2 * w / 10), label_bottom, I16(2 * w / 10), 0);
    platform::SetTextStyle(platform::DefaultFont, platform::HorizDir, 1);
    platform::SetTextJustify(platform::CenterText, platform::CenterText);
    platform::SetColor(common::Ink1);
    platform::OutTextXY(I16(w / 10), I16(s / 2), "LESS");
    platform::OutTextXY(I16(w / 10), I16(3 * s / 2), "THAN SET");

    platform::SetColor(common::Ink2);
    platform::Line(I16(6 * w / 10), label_bottom, I16(8 * w / 10), label_bottom);
    platform::Line(I16(8 * w / 10), label_bottom, I16(8 * w / 10), 0);
    platform::SetColor(common::Ink1);
    platform::OutTextXY(I16(7 * w / 10), I16(s / 2), "GREATER");
    platform::OutTextXY(I16(7 * w / 10), I16(3 * s / 2), "THAN SET");
    common::ResetColour();
}

void TorpedoSound()
{
    for (int i = 0; i < 10; ++i) {
        platform::Sound(1800);
        platform::Delay(1);
        platform::Sound(2000);
    }
    platform::NoSound();
}

void DrawRound()
{
    platform::SetViewPort(0, I16(platform::TextHeight("M") + 5), I16(common::MaxX),
                          I16(common::MaxY), platform::ClipOn);
    Round.layout = MakeLayout();
    const Layout& l = Round.layout;
    const int16_t s = I16(l.ship_radius);
    const int16_t row = I16(l.ship_row);

    const int16_t first = ColumnX(0);
    const int16_t cr = I16(l.chest_radius);
    DrawChest(first, row, l.chest_radius, common::Ink3, common::Ink3);
    drawing::CaptureAndErase(Round.chest, I16(first - cr), I16(row - cr), I16(first + cr),
                             I16(row + cr));

    for (int i = 0; i < ShipCount; ++i) {
        const int16_t x = ColumnX(i);
        DrawNumberedShip(x, row, i, l.ship_radius);
        Ship& ship = Round.ships[i];
        drawing::CaptureImage(ship.image, I16(x - s), I16(row - s), I16(x + s), I16(row + s));
        ship.left = I16(x - s);
        ship.top = I16(row - s);
        ship.moved = 0;
    }

    // The torpedo and the submarines are drawn under the second column, where the sea is empty.
    const int16_t x = ColumnX(1);
    const int16_t ty = I16(4 * (common::MaxY / 5));
    const int16_t tr = I16(l.ship_radius / 4);
    drawing::DrawDisc(x, ty, l.ship_radius / 4, common::Ink3, common::Ink3);
    drawing::CaptureAndErase(Round.torpedo, I16(x - tr), I16(ty - tr), I16(x + tr), I16(ty + tr));

    const int16_t sy = I16(l.sub_y);
    for (uint8_t n = 0; n <= FullTorpedoes; ++n) {
        DrawSubmarine(x, sy, l.ship_radius, common::Ink3, common::Ink3, n);
        drawing::CaptureAndErase(Round.submarines[n], I16(x - s), I16(sy - s), I16(x + s),
                                 I16(sy + s / 2));
    }

    DrawSky();

    // The waves: a zigzag 20 pixels long and 4 high just under the ships.
    platform::SetColor(common::Ink2);
    const int y0 = row + s + 4;
    for (int wx = 0; wx < common::MaxX; wx += 20) {
        platform::Line(I16(wx), I16(y0 - 2), I16(wx + 10), I16(y0 + 2));
        platform::Line(I16(wx + 10), I16(y0 + 2), I16(wx + 20), I16(y0 - 2));
    }
    common::ResetColour();
}

void PutSubmarine(uint8_t n)
{
    const Layout& l = Round.layout;
    platform::PutImage(I16(Round.sub_x - l.ship_radius), I16(l.sub_y - l.ship_radius),
                       Round.submarines[n].Data(), platform::XORPut);
}

void TorpedoFlight()
{
    const Layout& l = Round.layout;
    const int quarter = l.ship_radius / 4;
    const int16_t left = I16(Round.sub_x - quarter);
    int top = l.sub_y - 2 * (l.ship_radius / 3) - quarter;
    while (top >= l.ship_row) {
        top -= quarter + 1;
        platform::PutImage(left, I16(top), Round.torpedo.Data(), platform::XORPut);
        TorpedoSound();
        platform::PutImage(left, I16(top), Round.torpedo.Data(), platform::XORPut);
    }
}

void RiseIntoZone(int i, bool less)
{
    Ship& ship = Round.ships[i];
    const ZonePlace& place = (less ? LessPlaces : GreaterPlaces)[Rank(i)];
    const int s = Round.layout.ship_radius;
    platform::PutImage(ship.left, ship.top, ship.image.Data(), platform::XORPut);
    ship.left = I16(ColumnX(place.column) - s);
    ship.top = I16(place.top_radii * s);
    platform::PutImage(ship.left, ship.top, ship.image.Data(), platform::CopyPut);
    ship.moved = 1;
}

void ShipToChest(int i)
{
    Ship& ship = Round.ships[i];
    const Layout& l = Round.layout;
    platform::PutImage(ship.left, ship.top, ship.image.Data(), platform::XORPut);
    platform::PutImage(I16(ColumnX(i) - l.chest_radius), I16(l.ship_row - l.chest_radius),
                       Round.chest.Data(), platform::CopyPut);
    ship.moved = 1;
}

void RevealSecret()
{
    const int i = Round.secret_index;
    const int16_t x = ColumnX(i);
    const int16_t y = I16(Round.layout.ship_row);
    const FlashPaint paint = Flashes();
    for (int flash = 0; flash < RevealFlashes; ++flash) {
        DrawShipItem(x, y, Round.secret_number, paint.first);
        common::WaitTicks(1);
        DrawShipItem(x, y, Round.secret_number, paint.second);
        common::WaitTicks(1);
    }
    ShipToChest(i);
}

void DrawBigChest()
{
    const Layout& l = Round.layout;
    const int16_t x = I16(l.w / 2);
    const int16_t y = I16(3 * l.ship_radius);
    DrawChest(x, y, static_cast<uint16_t>(2 * l.ship_radius),
              common::OnHercules() ? common::Ink0 : common::Ink3, common::Ink3);
    platform::SetColor(0);
    platform::SetTextStyle(platform::DefaultFont, platform::HorizDir, 2);
    platform::SetTextJustify(platform::CenterText, platform::CenterText);
    platform::OutTextXY(x, y, common::IntToStr(Round.secret_number));
}

void NameLabels()
{
    const uint16_t w = Round.layout.w;
    const std::string text = "THAN " + common::IntToStr(Round.secret_number);
    platform::SetTextStyle(platform::DefaultFont, platform::HorizDir, 1);
    platform::SetTextJustify(platform::CenterText, platform::CenterText);
    RenameLabel(I16(w / 10), text);
    RenameLabel(I16(7 * w / 10), text);
    common::ResetColour();
}

void Parade()
{
    const Layout& l = Round.layout;
    const int16_t y = I16(l.parade_y);
    const int16_t s = I16(l.ship_radius);
    for (int i = 0; i < ShipCount; ++i) {
        const int16_t x = ColumnX(i);
        const uint16_t number = Round.numbers[i];
        if (i == Round.secret_index) {
            DrawShip(x, y, l.ship_radius, common::Ink0, common::Ink0, common::Ink0);
            DrawShipItem(x, y, number, common::Ink3);
        } else {
            platform::PutImage(I16(x - s), I16(y - s),
                               Round.ships[i].image.Data(), platform::XORPut);
        }
        if (Dominoes()) drawing::DrawNumber(x, I16(y - s - 3), number, common::Ink3, 1);
        common::ResetColour();
        score::PlayPhrase(score::Game::Deepwallow, static_cast<uint8_t>(i));
    }
}

}  // namespace deepwallow
