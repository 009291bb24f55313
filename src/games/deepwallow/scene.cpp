// SPDX-License-Identifier: GPL-3.0-or-later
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

// Draws one round's sea, sky, ships and submarine, then plays its shots and its ending by stamping
// captured images on that picture. Round is the state shared by it all: DrawRound stores the
// layout first, since ColumnX and the drawing code read it, and then captures the images the later
// calls put. The ten numbers must be chosen before DrawRound, and the sorted copy before a ship
// rises. Moving things are erased by a second XOR put, so their position may change only after the
// erase. ReleaseImages ends the round, after which nothing here may be put until the next
// DrawRound.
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
// The index is the rank among all ten numbers, not among the ships of this zone. As the numbers
// are distinct, no two ships get the same place, whatever order they rise in.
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

bool Dominoes()
{
    // DrawOneNumber holds this play type to the first range, so the pips only have to show 0 to 9.
    return Round.play_type == 1;
}

void SolidLines()
{
    platform::SetLineStyle(platform::SolidLn, 0, platform::NormWidth);
}

// Lines from each point to the next and from the last back to the first.
void Outline(std::initializer_list<drawing::Point> points)
{
    // The span only borrows the caller's brace list, which lives until the call ends, so it must
    // not be kept.
    drawing::DrawOutline(std::span<const drawing::Point>(points.begin(), points.size()));
}

// The number or domino of a value in a superstructure, in the given colour: the look of the
// ships and of the flashes.
void DrawShipItem(int x, int y, uint16_t value, uint8_t colour)
{
    // The pips are sized from the layout and not from the ship being drawn, so this suits ships of
    // the layout's radius only.
    const int c = Round.layout.ship_radius;
    if (!Dominoes())
        drawing::DrawNumber(x, y, value, colour, 1);
    else if (common::OnHercules())
        drawing::DrawPips(x, y, c / 4, 3, value, colour, colour);
    else
        drawing::DrawPips(x, y, c / 3, 1, value, colour, colour);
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
void RenameLabel(int x, const std::string& text)
{
    // This row, the two x values and the centring have to match DrawSky, or the old text would not
    // be covered pixel for pixel.
    const int y = (3 * Round.layout.ship_radius) / 2;
    platform::SetColor(0);
    platform::OutTextXY(x, y, "THAN SET");
    platform::SetColor(1);
    platform::OutTextXY(x, y, text);
}

// The rank of ship i's number among the ten: 0 is the smallest.
size_t Rank(int i)
{
    const uint16_t number = Round.numbers[i];
    // The search stops at the last index, so a number that is not in the sorted copy yields 9
    // rather than running off the end.
    size_t j = 0;
    while (j + 1 < Round.sorted.size() && Round.sorted[j] != number) ++j;
    return j;
}

}  // namespace

Layout MakeLayout()
{
    Layout l;
    l.w = common::MaxX + 1;
    const int max_y = common::MaxY;
    // With w = 320 the half column is 16, and (32 - 4) / 2 gives a radius of 14 before
    // HerculesHeight. A ship's box is then 29 pixels wide in a 32 pixel column, so neighbours
    // don't touch.
    l.half_column = l.w / 20;
    l.ship_radius = drawing::HerculesHeight((l.w / 10 - 4) / 2);
    l.chest_radius = common::OnHercules() ? (l.ship_radius / 5) * 4 : l.ship_radius;
    // Dividing before multiplying drops the remainder first: a max_y of 199 gives 13 * 8 = 104,
    // not 107.
    l.ship_row = 13 * (max_y / 24);
    l.sub_y = common::OnHercules() ? 7 * (max_y / 8) : 5 * (max_y / 6);
    l.parade_y = 19 * (max_y / 24);
    return l;
}

int ColumnX(int i)
{
    // SubmarineColumn inverts this. With a half column of 16, columns 0 and 9 have their centres
    // at 16 and 304, and (304 - 16) / 32 gives 9 again.
    return (2 * i + 1) * Round.layout.half_column;
}

void ReleaseImages()
{
    // PlayRound runs this through its exit guard, so it also happens when Esc leaves the round
    // early.
    for (Ship& ship : Round.ships) ship.image.Release();
    Round.chest.Release();
    Round.torpedo.Release();
    for (platform::Image& image : Round.submarines) image.Release();
}

// Builds the ship from closed outlines in Ink3, each flooded up to that colour: first the
// superstructure, then the funnels standing on its roof line, then the hull below. (x, y) is the
// middle of the superstructure, and the ship reaches from y - h + 1 to y + h - 1. The item is not
// drawn here, as the fill starts at the very point where it will stand.
void DrawShip(int x, int y, int c, uint8_t box_fill, uint8_t funnel_fill, uint8_t hull_fill)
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
        platform::Line(left, y - half, left, top);
        platform::Line(left, top, right, top);
        platform::Line(right, top, right, y - half);
        platform::SetFillStyle(platform::SolidFill, funnel_fill);
        // The seed lies one pixel above the roof, which forms the funnel's lower border.
        platform::FloodFill(fill_x, y - half - 1, common::Ink3);
    };
    if (herc) {
        funnel(x - q, x + q, x);
    } else {
        funnel(x - 3 * q, x - q, x - c / 2);
        funnel(x + q, x + 3 * q, x + c / 2);
    }

    Outline({{x + c, y + half}, {x - c, y + half}, {x - c / 2, y + h - 1}, {x + c / 2, y + h - 1}});
    platform::SetFillStyle(platform::SolidFill, hull_fill);
    platform::FloodFill(x, y + half + 2, common::Ink3);

    // These lines overwrite parts of the Ink3 borders, so they come after all the fills that need
    // those borders closed.
    if (herc) {
        // One lit colour: dark lines part the deck from the hull and the roof from the funnel.
        platform::SetColor(box_fill == common::Ink0 ? common::Ink3 : common::Ink0);
        platform::Line(x - c, y + half, x + c, y + half);
        platform::Line(x - c + k, y - half, x + c - k, y - half);
    }
    platform::SetColor(common::Ink3);
}

void DrawNumberedShip(int x, int y, int i, int c)
{
    // The ship goes first, because its fill would wipe out or be stopped by an item already there.
    DrawShip(x, y, c, common::Ink2, common::Ink2, common::Ink1);
    const uint16_t number = Round.numbers[i];
    if (common::OnHercules())
        DrawShipItem(x, y, number, common::Ink0);
    else
        DrawShipItem(x, y, number, Dominoes() ? common::Ink3 : common::Ink1);
    common::ResetColour();
}

void DrawSubmarine(int x, int y, int c, uint8_t outline, uint8_t fill, uint8_t n)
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
        // Portholes fill from the left, so spending a torpedo takes away the rightmost. With c =
        // 14 they stand at -9, -3, 3 and 9 from the centre, each with radius 2.
        for (uint8_t p = 0; p < n && p < PortholeQuarters.size(); ++p) {
            const int px = x + PortholeQuarters[p] * q;
            platform::Circle(px, y, c / 6);
            platform::FloodFill(px, y, common::Ink0);
        }
    }
    // The portholes changed both the colour and the fill style, so the tower sets them again. With
    // c = 14 it spans y - 8 to y - 4, and its fill starts inside at y - 7.
    platform::SetColor(outline);
    const int low = y - c / 3;
    const int high = y - 2 * (c / 3);
    Outline({{x - q, low}, {x - q, high}, {x + q, high}, {x + q, low}});
    platform::SetFillStyle(platform::SolidFill, fill);
    platform::FloodFill(x, y - c / 2, outline);
    common::ResetColour();
}

void DrawChest(int x, int y, int c, uint8_t outline, uint8_t fill)
{
    // The rim's width never falls below 3 pixels: off Hercules, c = 14 gives 2, then 1, then 3,
    // while c = 28 gives 4.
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
    platform::Line(l, t, l + m, t + m);
    platform::Line(r, t, r - m, t + m);
    platform::Line(r, b, r - m, b - m);
    platform::Line(l, b, l + m, b - m);
    common::ResetColour();
}

void DrawSky()
{
    const int w = Round.layout.w;
    const int s = Round.layout.ship_radius;
    // Three rows of ships, each two radii high, fit above this line. With a radius of 14 it lies
    // at 85, one pixel below the lowest box, which ends at 84. The label boxes end at 27, just
    // above the second row's top at 28.
    const int sea_top = 6 * s + 1;
    const int label_bottom = 2 * s - 1;
    platform::SetColor(common::Ink2);
    SolidLines();
    platform::Line(0, sea_top, common::MaxX, sea_top);
    platform::Line(4 * w / 10, sea_top, 4 * w / 10, 0);
    platform::Line(6 * w / 10, sea_top, 6 * w / 10, 0);
    platform::SetFillStyle(platform::SolidFill, common::Ink2);
    // Only the middle panel fills: the two uprights and the sea line, all in Ink2, hold the flood
    // off the zones, so they must be drawn first. DrawBigChest later uses this panel.
    platform::FloodFill(w / 2, 3 * s, common::Ink2);

    platform::Line(0, label_bottom, 2 * w / 10, label_bottom);
    platform::Line(2 * w / 10, label_bottom, 2 * w / 10, 0);
    platform::SetTextStyle(platform::DefaultFont, platform::HorizDir, 1);
    platform::SetTextJustify(platform::CenterText, platform::CenterText);
    platform::SetColor(common::Ink1);
    platform::OutTextXY(w / 10, s / 2, "LESS");
    platform::OutTextXY(w / 10, 3 * s / 2, "THAN SET");

    platform::SetColor(common::Ink2);
    platform::Line(6 * w / 10, label_bottom, 8 * w / 10, label_bottom);
    platform::Line(8 * w / 10, label_bottom, 8 * w / 10, 0);
    platform::SetColor(common::Ink1);
    platform::OutTextXY(7 * w / 10, s / 2, "GREATER");
    platform::OutTextXY(7 * w / 10, 3 * s / 2, "THAN SET");
    common::ResetColour();
}

void TorpedoSound()
{
    // The ten one-unit delays are also what keeps each frame of the torpedo on the screen, so
    // shortening them speeds up the flight.
    for (int i = 0; i < 10; ++i) {
        platform::Sound(1800);
        platform::Delay(1);
        platform::Sound(2000);
    }
    platform::NoSound();
}

void DrawRound()
{
    // Everything after this counts from the viewport's corner, and clipping keeps the drawing out
    // of the strip above, where the score header was written.
    platform::SetViewPort(0, platform::TextHeight("M") + 5, common::MaxX, common::MaxY,
                          platform::ClipOn);
    Round.layout = MakeLayout();
    const Layout& l = Round.layout;
    const int s = l.ship_radius;
    const int row = l.ship_row;

    const int first = ColumnX(0);
    const int cr = l.chest_radius;
    // The chest borrows the first ship's place, so it has to be captured and erased before the
    // ships are drawn.
    DrawChest(first, row, l.chest_radius, common::Ink3, common::Ink3);
    drawing::CaptureAndErase(Round.chest, first - cr, row - cr, first + cr, row + cr);

    for (int i = 0; i < ShipCount; ++i) {
        const int x = ColumnX(i);
        DrawNumberedShip(x, row, i, l.ship_radius);
        Ship& ship = Round.ships[i];
        // Unlike the other images, the ships stay on the screen. The recorded corner and the
        // untouched pixels are what let a later XOR put erase them exactly.
        drawing::CaptureImage(ship.image, x - s, row - s, x + s, row + s);
        ship.left = x - s;
        ship.top = row - s;
        // Round outlives a single round, so the flag left by the last one has to be cleared here.
        ship.moved = 0;
    }

    // The torpedo and the submarines are drawn under the second column, where the sea is empty.
    const int x = ColumnX(1);
    const int ty = 4 * (common::MaxY / 5);
    const int tr = l.ship_radius / 4;
    drawing::DrawDisc(x, ty, l.ship_radius / 4, common::Ink3, common::Ink3);
    drawing::CaptureAndErase(Round.torpedo, x - tr, ty - tr, x + tr, ty + tr);

    const int sy = l.sub_y;
    // The images are indexed by the number of torpedoes left, with both 0 and the full count
    // included.
    for (uint8_t n = 0; n <= FullTorpedoes; ++n) {
        DrawSubmarine(x, sy, l.ship_radius, common::Ink3, common::Ink3, n);
        drawing::CaptureAndErase(Round.submarines[n], x - s, sy - s, x + s, sy + s / 2);
    }

    DrawSky();

    // The waves: a zigzag 20 pixels long and 4 high just under the ships.
    platform::SetColor(common::Ink2);
    // The crests lie at row + s + 2, below the ships' boxes, which end at row + s. Erasing a ship
    // or putting the chest therefore leaves the waves whole.
    const int y0 = row + s + 4;
    for (int wx = 0; wx < common::MaxX; wx += 20) {
        platform::Line(wx, y0 - 2, wx + 10, y0 + 2);
        platform::Line(wx + 10, y0 + 2, wx + 20, y0 - 2);
    }
    common::ResetColour();
}

// The first call shows the submarine and the next one with the same n and the same sub_x removes
// it. Changing either in between leaves stray pixels, which is why MoveSubmarine and SpendTorpedo
// put it once before the change and once after.
void PutSubmarine(uint8_t n)
{
    const Layout& l = Round.layout;
    platform::PutImage(Round.sub_x - l.ship_radius, l.sub_y - l.ship_radius,
                       Round.submarines[n].Data(), platform::XORPut);
}

void TorpedoFlight()
{
    const Layout& l = Round.layout;
    const int quarter = l.ship_radius / 4;
    const int left = Round.sub_x - quarter;
    // With sub_y = 165 and a radius of 14, top starts at 165 - 8 - 3 = 154. The first frame is
    // drawn at 150 and covers rows 150 to 156, just clear of the tower's top at 157.
    int top = l.sub_y - 2 * (l.ship_radius / 3) - quarter;
    // The test comes before the step, so the last frame lies just above ship_row: from 154 in
    // steps of 4 down to a row of 104, it is drawn at 102. Two XOR puts per frame restore the
    // waves and the ship beneath.
    while (top >= l.ship_row) {
        top -= quarter + 1;
        platform::PutImage(left, top, Round.torpedo.Data(), platform::XORPut);
        TorpedoSound();
        platform::PutImage(left, top, Round.torpedo.Data(), platform::XORPut);
    }
}

void RiseIntoZone(int i, bool less)
{
    Ship& ship = Round.ships[i];
    const ZonePlace& place = (less ? LessPlaces : GreaterPlaces)[Rank(i)];
    const int s = Round.layout.ship_radius;
    // The erase needs the old corner, so it comes before left and top are changed. As an example,
    // rank 5 among the lesser ships goes to column 3, two radii down.
    platform::PutImage(ship.left, ship.top, ship.image.Data(), platform::XORPut);
    ship.left = ColumnX(place.column) - s;
    ship.top = place.top_radii * s;
    platform::PutImage(ship.left, ship.top, ship.image.Data(), platform::CopyPut);
    // Marks the column as empty, so Fire no longer spends a torpedo there and EndRound passes over
    // the ship.
    ship.moved = 1;
}

void ShipToChest(int i)
{
    Ship& ship = Round.ships[i];
    const Layout& l = Round.layout;
    platform::PutImage(ship.left, ship.top, ship.image.Data(), platform::XORPut);
    // The opaque copy also covers pixels in its box that the XOR did not clear, such as an item
    // RevealSecret left in its flash colour.
    platform::PutImage(ColumnX(i) - l.chest_radius, l.ship_row - l.chest_radius, Round.chest.Data(),
                       platform::CopyPut);
    // Without this EndRound would raise the secret ship too, and into the greater zone, since its
    // number is not less than itself.
    ship.moved = 1;
}

void RevealSecret()
{
    const int i = Round.secret_index;
    const int x = ColumnX(i);
    const int y = Round.layout.ship_row;
    const FlashPaint paint = Flashes();
    // Both colours are painted over the same shape, so nothing is erased between them. The item
    // ends in the second colour, and the chest then replaces the ship.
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
    const int x = l.w / 2;
    const int y = 3 * l.ship_radius;
    DrawChest(x, y, 2 * l.ship_radius, common::OnHercules() ? common::Ink0 : common::Ink3,
              common::Ink3);
    // DrawChest resets the colour on its way out, so the text colour is set after it.
    platform::SetColor(0);
    platform::SetTextStyle(platform::DefaultFont, platform::HorizDir, 2);
    platform::SetTextJustify(platform::CenterText, platform::CenterText);
    platform::OutTextXY(x, y, common::IntToStr(Round.secret_number));
}

void NameLabels()
{
    const int w = Round.layout.w;
    const std::string text = "THAN " + common::IntToStr(Round.secret_number);
    // DrawBigChest left the text at size 2. The old label was written at size 1 and can only be
    // wiped out at that size.
    platform::SetTextStyle(platform::DefaultFont, platform::HorizDir, 1);
    platform::SetTextJustify(platform::CenterText, platform::CenterText);
    RenameLabel(w / 10, text);
    RenameLabel(7 * w / 10, text);
    common::ResetColour();
}

// Shows the ten ships again in column order, each with its own phrase of the tune. EndRound has
// taken the submarine away before this, as the XOR puts need empty sea and the two rows can
// overlap.
void Parade()
{
    const Layout& l = Round.layout;
    const int y = l.parade_y;
    const int s = l.ship_radius;
    for (int i = 0; i < ShipCount; ++i) {
        const int x = ColumnX(i);
        const uint16_t number = Round.numbers[i];
        // The secret ship is drawn anew with dark fills and a bright item, so it stands out from
        // the captured ships.
        if (i == Round.secret_index) {
            DrawShip(x, y, l.ship_radius, common::Ink0, common::Ink0, common::Ink0);
            DrawShipItem(x, y, number, common::Ink3);
        } else {
            platform::PutImage(x - s, y - s, Round.ships[i].image.Data(), platform::XORPut);
        }
        // Dominoes also get their value in digits, three pixels above the ship's box.
        if (Dominoes()) drawing::DrawNumber(x, y - s - 3, number, common::Ink3, 1);
        common::ResetColour();
        score::PlayPhrase(score::Game::Deepwallow, i);
    }
}

}  // namespace deepwallow
