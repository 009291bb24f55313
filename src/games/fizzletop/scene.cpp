// SPDX-License-Identifier: GPL-3.0-or-later
// FIZZLETOP's hill of stars: the stars, the zones, the hill and its ovals, the shot and the
// flights.
#include "games/fizzletop/scene.h"

#include "common/display.h"
#include "common/helpers.h"
#include "drawing/figures.h"
#include "drawing/items.h"
#include "drawing/sprites.h"
#include "platform/console.h"
#include "platform/graphics.h"
#include "score/score.h"

namespace fizzletop {

// Draws a round in which stars are sorted as less or greater than a reference star. The layout,
// the values and the captured images live in the shared Round, so SetUpRound in play.cpp sets the
// layout and draws the values before BuildSprites runs. Stars, gun and shot come and go by XOR
// puts: a second put at the same place erases the first, so a record must match what is on the
// screen. Stars leaving the row land in slots fixed by their rank, and AnswersDisplay and then
// LineUp close a round that did not end by Esc or time.
RoundState Round;

namespace {

// The tone of a star leaving the row.
constexpr uint16_t LeaveHz = 1047;
constexpr int ReferenceBlinks = 10;
// The pauses of the answers display, in ticks.
constexpr uint8_t AnswerTicks = 9;

// A chance oval's centre: x is MaxX div 12 times x_twelfths, y is MaxY div y_div times the
// display's y_mul. The Hercules ovals sit higher on its lower hill.
struct Oval {
    uint8_t x_twelfths = 0;
    uint8_t y_div = 1;
    uint8_t cga_y_mul = 0;
    uint8_t herc_y_mul = 0;
};
constexpr std::array<Oval, 4> Ovals = {{
    {3, 20, 16, 15},
    {6, 20, 15, 14},
    {8, 40, 35, 32},
    {10, 40, 33, 30},
}};

struct OvalRadii {
    int xr = 0;
    int yr = 0;
};

// The radii of oval n, from the star size.
OvalRadii RadiiOf(int n, int s)
{
    // With S 14 the radii are 35 by 5, 14 by 3, 21 by 4 and 9 by 2. The shifts come before the
    // factor 3, so (14 >> 2) * 3 gives 9, not 10.
    switch (n) {
        case 0:
            return {(5 * s) >> 1, (5 * s) / 12};
        case 1:
            return {s, s >> 2};
        case 2:
            return {(s >> 1) * 3, s / 3};
        default:
            return {(s >> 2) * 3, s / 6};
    }
}

// A slot's column and top, by the star's rank, one row of the table a group of ranks.
struct SlotRow {
    int first_rank = 0;
    int greater_column_add = 0;  // column = rank + this
    int less_column_add = 0;
    int top_in_s = 0;  // top = this times S
};
// LESS uses columns 0 to 3 and GREATER columns 6 to 9. Ranks 0 and 1 take only columns 2 and 3, or
// 8 and 9, because the labels fill the rest of the top row. Ranks 2 to 5 and 6 to 9 fill a whole
// row each.
constexpr std::array<SlotRow, 3> SlotRows = {{
    {0, 8, 2, 0},
    {2, 4, -2, 2},
    {6, 0, -6, 4},
}};

int AspectHeight(int r)
{
    return drawing::RoundHalfAway(r * common::AspectRatio);
}

// The line style stays set in the graphics library after a call, so the shapes here set it
// themselves. The pattern argument counts only for a user-defined style.
void SolidThinLine()
{
    platform::SetLineStyle(platform::SolidLn, 0, platform::NormWidth);
}

// The colours of a star's item: normal, and the blink's hiding colours of the reference.
struct ItemColours {
    uint8_t pip = 0;
    uint8_t number = 0;
};
ItemColours NormalItem()
{
    if (common::OnHercules()) return {common::Ink0, common::Ink0};
    return {common::Ink3, common::Ink1};
}
ItemColours HiddenItem()
{
    if (common::OnHercules()) return {common::Ink3, common::Ink1};
    return {common::Ink0, common::Ink0};
}

// Pips sit on a grid of S div 3 with pips of radius 1, or 3 on Hercules.
uint16_t PipRadius()
{
    return common::OnHercules() ? 3 : 1;
}

// The pip grid comes from Round.layout.s, so the layout must be set first.
void DrawItem(int x, int y, uint16_t value, const ItemColours& colours)
{
    const int s = Round.layout.s;
    if (Round.play_type == 1)
        drawing::DrawPips(x, y, s / 3, PipRadius(), value, colours.pip, colours.pip);
    else
        drawing::DrawNumber(x, y, value, colours.number, 1);
    common::ResetColour();
}

// The part of the screen the zones divide: ten tenths of W = MaxX + 1.
int Tenths(int n)
{
    // Multiplying before dividing keeps the truncation below one pixel: with MaxX 319, Tenths(4)
    // is 128.
    return (n * (common::MaxX + 1)) / 10;
}

std::string ThanText(uint16_t ref)
{
    return "THAN " + common::IntToStr(ref);
}

int StripTop()
{
    return common::MaxY - (platform::TextHeight("M") + 5);
}

// The star leaves the row: its sprite is put over itself, and sparkles stay where it was.
void LeaveRow(int i)
{
    // This erases the star only if it is on the screen at its recorded place; otherwise the XOR
    // put would draw it.
    PutStar(i);
    Sparkle(Round.stars[i].left, Round.stars[i].top,
            Round.sparkle_count);
    Round.stars[i].done = 1;
}

// The record takes over the slot as the star's new place, so anything that needs the old place,
// the erasing and the sparkles, has to come first.
void PutAtSlot(int i, bool greater)
{
    StarRecord& star = Round.stars[i];
    const Place slot = ZoneSlot(RankOf(i), greater);
    drawing::PutImageAt(star.image, slot.left, slot.top, platform::NormalPut);
    star.left = slot.left;
    star.top = slot.top;
}

void MoveToZone(int i, int n, bool greater)
{
    common::ToneTicks(LeaveHz);
    PutStar(i);
    StarRecord& star = Round.stars[i];
    Sparkle(star.left, star.top, n);
    star.done = 1;
    PutAtSlot(i, greater);
}

}  // namespace

Layout MakeLayout()
{
    const int max_x = common::MaxX;
    const int max_y = common::MaxY;
    Layout l;
    l.u = (max_x + 1) / 20;
    l.s = ((max_x + 1) / 10 - 4) >> 1;
    if (common::OnHercules()) l.s = AspectHeight(l.s);
    l.row_y = (max_y / 24) * 13;
    l.gun_y = common::OnHercules() ? (max_y >> 3) * 7 : (max_y / 6) * 5;
    l.lineup_y = (max_y / 24) * 19;
    // The lowest slots start at 4 S and their images end at 6 S, so the line lies one pixel below
    // them.
    l.zone_line = 6 * l.s + 1;
    return l;
}

int StarColumnX(int i)
{
    return (2 * i + 1) * Round.layout.u;
}

// A LESS star of rank 3 falls in the second row: column 3 - 2 = 1, top 2 S. With U 16 and S 14 its
// box starts at 48 - 14 = 34, 28. No two ranks share a slot within a zone.
Place ZoneSlot(int e, bool greater)
{
    const SlotRow* row = &SlotRows[0];
    // The rows ascend by first_rank, so the last one that fits wins.
    for (const SlotRow& r : SlotRows)
        if (e >= r.first_rank) row = &r;
    const int column = e + (greater ? row->greater_column_add : row->less_column_add);
    const int s = Round.layout.s;
    return {StarColumnX(column) - s, row->top_in_s * s};
}

// The rank counts all ten values, the reference included. It is unambiguous because the values are
// pairwise different, and needs sorted_value to be filled; a value not found there gives 0.
int RankOf(int i)
{
    const uint16_t value = Round.star_value[i];
    for (int e = 0; e < StarCount; ++e)
        if (Round.sorted_value[e] == value) return e;
    return 0;
}

void StarShape(int x, int y, int r, uint8_t outline, uint8_t fill)
{
    const int ry = AspectHeight(r);
    const int qx = r >> 2;
    const int qy = ry >> 2;
    platform::SetColor(outline);
    SolidThinLine();
    platform::SetFillStyle(platform::SolidFill, fill);
    const std::array<drawing::Point, 8> points = {{
        {x - r, y},
        {x - qx, y - qy},
        {x, y - ry},
        {x + qx, y - qy},
        {x + r, y},
        {x + qx, y + qy},
        {x, y + ry},
        {x - qx, y + qy},
    }};
    drawing::DrawOutline(points);
    // The fill spreads from the centre until it meets the outline colour, so the eight points have
    // to be joined in order round the star.
    platform::FloodFill(x, y, outline);
}

void StarDisc(int x, int y, int r, uint8_t star_colour, uint8_t disc_colour)
{
    StarShape(x, y, r, star_colour, star_colour);
    const int ry = AspectHeight(r);
    // One pixel beyond the star's inner corners, so that each seed falls in a gap between two
    // points: with r 14 the corner is 3 from the centre and the seed 4.
    const int qx = (r >> 2) + 1;
    const int qy = (ry >> 2) + 1;
    platform::SetColor(disc_colour);
    platform::SetFillStyle(platform::SolidFill, disc_colour);
    platform::Circle(x, y, r - (common::OnHercules() ? 6 : 2));
    // One fill from a gap between the points floods the whole disc on CGA; on Hercules the
    // points are the disc's colour and keep the four gaps apart.
    const std::array<drawing::Point, 4> seeds = {{
        {x + qx, y + qy},
        {x - qx, y + qy},
        {x - qx, y - qy},
        {x + qx, y - qy},
    }};
    for (const drawing::Point& p : seeds)
        platform::FloodFill(p.x, p.y, disc_colour);
    common::ResetColour();
}

void DrawValueStar(int x, int y, int i, int s)
{
    StarDisc(x, y, s, common::Ink3, common::Ink2);
    // The item goes on last, as the disc's fill would cover it.
    DrawItem(x, y, Round.star_value[i], NormalItem());
}

// Wrong lowers chances_left first and passes the new count as n, so the highest oval goes first:
// with 3 chances, ovals 0 to 2 show and the first mistake hides oval 2. Hiding paints the same
// ellipse in the hill's colour.
void DrawChanceOval(int n, uint8_t show)
{
    const Oval& oval = Ovals[n];
    const OvalRadii radii = RadiiOf(n, Round.layout.s);
    const int x = (common::MaxX / 12) * oval.x_twelfths;
    const int y = (common::MaxY / oval.y_div) *
                  (common::OnHercules() ? oval.herc_y_mul : oval.cga_y_mul);
    // Colour 3 is the hill's colour on every display.
    constexpr uint8_t HillColour = 3;
    uint8_t outline = HillColour;
    uint8_t fill = HillColour;
    if (show == 1) {
        outline = common::OnHercules() ? common::Ink0 : common::Ink1;
        fill = common::OnHercules() ? common::Ink0 : common::Ink2;
    }
    platform::SetColor(outline);
    SolidThinLine();
    platform::SetFillStyle(platform::SolidFill, fill);
    platform::Ellipse(x, y, 0, 360, radii.xr, radii.yr);
    platform::FloodFill(x, y, outline);
    common::ResetColour();
}

void DrawSortZones(uint16_t ref)
{
    const int s = Round.layout.s;
    const int line_y = Round.layout.zone_line;
    const int max_x = common::MaxX;
    // One pixel above the second row of slots, which starts at 2 S, so a star put there leaves the
    // label box's lower line whole.
    const int box_y = 2 * s - 1;
    platform::SetColor(common::Ink2);
    SolidThinLine();
    platform::Line(0, line_y, max_x, line_y);
    platform::Line(Tenths(4), line_y, Tenths(4), 0);
    platform::Line(Tenths(6), line_y, Tenths(6), 0);
    platform::SetFillStyle(platform::SolidFill, common::Ink3);
    // The two uprights and the zone line, all in Ink2, bound this fill to the middle zone.
    platform::FloodFill(Tenths(5), 3 * s, common::Ink2);

    platform::Line(0, box_y, Tenths(2), box_y);
    platform::Line(Tenths(2), box_y, Tenths(2), 0);
    platform::SetTextStyle(platform::DefaultFont, platform::HorizDir, 1);
    platform::SetTextJustify(platform::CenterText, platform::CenterText);
    const int first_line = s >> 1;
    const int second_line = (3 * s) >> 1;
    platform::SetColor(common::Ink1);
    platform::OutTextXY(Tenths(1), first_line, "LESS");
    platform::OutTextXY(Tenths(1), second_line, ThanText(ref));

    platform::SetColor(common::Ink2);
    platform::Line(Tenths(6), box_y, Tenths(8), box_y);
    platform::Line(Tenths(8), box_y, Tenths(8), 0);
    platform::SetColor(common::Ink1);
    platform::OutTextXY(Tenths(7), first_line, "GREATER");
    platform::OutTextXY(Tenths(7), second_line, ThanText(ref));
    common::ResetColour();
}

// Leaves the text at size 2. SetUpRound sets size 1 again afterwards, since the strips' places are
// computed from TextHeight.
void DrawReferenceStar(uint16_t ref)
{
    const int s = Round.layout.s;
    const int x = Tenths(5);
    const int y = 3 * s;
    if (common::OnHercules())
        StarShape(x, y, 3 * s - 5, common::Ink0, common::Ink2);
    else
        StarShape(x, y, 2 * s, common::Ink2, common::Ink2);
    platform::SetTextStyle(platform::DefaultFont, platform::HorizDir, 2);
    platform::SetTextJustify(platform::CenterText, platform::CenterText);
    platform::SetColor(common::Ink0);
    platform::OutTextXY(x, y, common::IntToStr(ref));
    common::ResetColour();
}

void CountdownFooter(std::string_view left, std::string_view right, uint8_t frame_colour)
{
    // The strip of the footer panel, with a text at either end instead of one in the middle.
    common::FooterPanel("", frame_colour);
    common::FullViewport();
    const int text_y = common::MaxY - (platform::TextHeight("M") + 2);
    platform::SetColor(common::Ink3);
    platform::SetTextJustify(platform::LeftText, platform::TopText);
    platform::OutTextXY(5, text_y, left);
    platform::SetTextJustify(platform::RightText, platform::TopText);
    platform::OutTextXY(common::MaxX - 5, text_y, right);
    // Leaves the viewport between the two strips. WriteCountdown switches back to the full screen,
    // so its callers set the play viewport after it.
    platform::SetViewPort(1, platform::TextHeight("M") + 5, common::MaxX - 1, StripTop(),
                          platform::ClipOn);
}

// Colour 0 erases a number by writing it again, so CountdownStep passes the old number with 0
// before the new one with 3, such as 90 and then 89.
void WriteCountdown(uint8_t number, uint8_t colour)
{
    common::FullViewport();
    platform::SetTextStyle(platform::DefaultFont, platform::HorizDir, 1);
    platform::SetTextJustify(platform::CenterText, platform::TopText);
    platform::SetColor(colour);
    platform::OutTextXY(common::MaxX >> 1, common::MaxY - (platform::TextHeight("M") + 2),
                        common::IntToStr(number));
}

// Runs on the freshly cleared screen, so the captured boxes hold background around the figures and
// XOR puts leave the surroundings alone. The ten stars stay on the screen, while the shot and the
// gun are erased after capture.
void BuildSprites()
{
    const Layout& l = Round.layout;
    const int y = l.row_y;
    const int s = l.s;
    for (int i = 0; i < StarCount; ++i) {
        const int x = StarColumnX(i);
        DrawValueStar(x, y, i, l.s);
        StarRecord& star = Round.stars[i];
        drawing::CaptureImage(star.image, x - s, y - s, x + s, y + s);
        star.left = x - s;
        star.top = y - s;
        star.done = 0;
    }

    const int x = 3 * l.u;
    const int yc = (common::MaxY / 5) * 4;
    const int q = l.s >> 2;
    drawing::DrawDisc(x, yc, l.s >> 2, common::Ink3, common::Ink3);
    drawing::CaptureAndErase(Round.shot, x - q, yc - q, x + q, yc + q);

    drawing::DrawGun(x, yc, l.s, common::Ink3, common::Ink2);
    // The gun's box reaches S above its centre but only half of S below; PutGun relies on the S
    // above.
    drawing::CaptureAndErase(Round.gun, x - s, yc - s, x + s, yc + (s >> 1));
}

void DrawHill()
{
    const int max_x = common::MaxX;
    const int max_y = common::MaxY;
    common::ResetColour();
    SolidThinLine();
    // The upper half of an ellipse as wide as the screen twice over: a low, wide hill.
    platform::Ellipse(max_x >> 1, (max_y / 10) * 9, 0, 180, max_x, max_y >> 2);
    platform::SetFillStyle(platform::SolidFill, common::Ink3);
    // With MaxY 199 the arc peaks at y 122 and the seed is at 152, inside the hill. The ovals and
    // stars follow, so that the fill cannot cover them.
    platform::FloodFill(max_x >> 1, (max_y / 10) * 8, common::MaxColour);
    for (int n = 0; n < Round.chances_left; ++n) DrawChanceOval(n, 1);
    for (const StarRecord& star : Round.stars)
        drawing::PutImageAt(star.image, star.left, star.top, platform::NormalPut);
}

void ShowReference()
{
    const int i = Round.reference;
    const uint16_t ref = Round.reference_value;
    DrawSortZones(ref);
    const int x = StarColumnX(i);
    const int y = Round.layout.row_y;
    for (int blink = 0; blink < ReferenceBlinks; ++blink) {
        DrawItem(x, y, ref, HiddenItem());
        common::WaitTicks(1);
        // Each blink ends in the normal colours, so the star on the screen equals its captured
        // image again and the XOR put after the loop erases it completely.
        DrawItem(x, y, ref, NormalItem());
        common::WaitTicks(1);
    }
    PutStar(i);
    common::ToneTicks(LeaveHz);
    const StarRecord& star = Round.stars[i];
    Sparkle(star.left, star.top, Round.sparkle_count);
    // Counts the reference as sorted, so it is never picked as the star on show and AllDone need
    // not wait for it.
    Round.stars[i].done = 1;
    DrawSortZones(ref);
    // The star comes after the zones because their middle fill starts at the star's own centre.
    DrawReferenceStar(ref);
}

// MoveGun calls this before and after changing gun_x; changing it without the first call would
// leave the old gun behind.
void PutGun()
{
    const int s = Round.layout.s;
    drawing::PutImageAt(Round.gun, Round.gun_x - s, Round.gun_y - s, platform::XORPut);
}

void PutStar(int i)
{
    const StarRecord& star = Round.stars[i];
    drawing::PutImageAt(star.image, star.left, star.top, platform::XORPut);
}

void Sparkle(int left, int top, int n)
{
    const int s = Round.layout.s;
    for (int k = 0; k < n; ++k) {
        if (common::OnHercules()) {
            // MakeLayout scaled S by the aspect ratio on Hercules; dividing takes that back to get
            // the width of the sparkles.
            const int across = drawing::RoundHalfAway(s / common::AspectRatio) * 2;
            const int dx = platform::Random(across);
            const int dy = platform::Random(2 * s);
            platform::PutPixel(left + dx, top + dy + 5, common::Ink3);
        } else {
            const int dx = platform::Random(2 * s);
            const int dy = platform::Random(2 * s);
            platform::PutPixel(left + dx, top + dy, common::Ink3);
        }
    }
}

void FireShot()
{
    const int q = Round.layout.s >> 2;
    const int s = Round.layout.s;
    const int left = Round.gun_x - q;
    int top = Round.gun_y - s - q;
    // The gun starts on a column and moves by whole columns, so one matches. With no match
    // hit_column would keep its former value.
    for (int i = 0; i < StarCount; ++i)
        if (StarColumnX(i) == left + q) Round.hit_column = i;
    // With row y 104, gun y 165 and S 14 the shot starts at 148 and rises 4 a step: 144, 140 and
    // so on to 100, twelve steps. The two XOR puts of a step restore what lies beneath, the star
    // included.
    while (top >= Round.layout.row_y) {
        top = top - q - 1;
        drawing::PutImageAt(Round.shot, left, top, platform::XORPut);
        common::CrackleSound();
        drawing::PutImageAt(Round.shot, left, top, platform::XORPut);
    }
}

// Does not check the value; JudgeGreater and JudgeLess compare before they call.
void MoveToGreater(int i, int n)
{
    MoveToZone(i, n, true);
}

void MoveToLess(int i, int n)
{
    MoveToZone(i, n, false);
}

void AnswersDisplay()
{
    PutGun();
    const StarRecord& on_show = Round.stars[Round.current];
    // The star on show vanishes with the rest; one sorted in the last pass is already in its zone.
    if (on_show.done == 0) PutStar(Round.current);
    common::WaitTicks(AnswerTicks);
    // Remembered before the moves, because LeaveRow sets done. These stars are shown together
    // first, which LeaveRow needs in order to erase them.
    std::array<bool, StarCount> left_over{};
    for (int i = 0; i < StarCount; ++i) {
        left_over[i] = Round.stars[i].done == 0;
        if (left_over[i]) PutStar(i);
    }
    common::WaitTicks(AnswerTicks);
    for (int i = 0; i < StarCount; ++i) {
        if (!left_over[i]) continue;
        LeaveRow(i);
        common::ToneTicks(LeaveHz);
        // Only the reference equals the reference value, and it is already done, so everything
        // else here is plainly greater or less.
        PutAtSlot(i, Round.star_value[i] > Round.reference_value);
        common::WaitTicks(AnswerTicks);
    }
    // Clears all four whatever the speed level began with, which leaves plain hill for LineUp's
    // XOR puts.
    for (int n = 0; n < 4; ++n) DrawChanceOval(n, 0);
}

void LineUp()
{
    const int s = Round.layout.s;
    const int y = Round.layout.lineup_y;
    const int label_y = y - s - 2;
    const bool pips = Round.play_type == 1;
    for (int m = 0; m < StarCount; ++m) {
        int j = 0;
        for (int i = 0; i < StarCount; ++i)
            if (Round.star_value[i] ==
                Round.sorted_value[m])
                j = i;
        const int x = StarColumnX(m);
        StarRecord& star = Round.stars[j];
        // The place is set before PutStar, which draws from the record. The copy in the zone stays
        // on the screen.
        star.left = x - s;
        star.top = y - s;
        // From here AllDone would return false; PlayRound has already stored the win in
        // counters.RoundWon.
        star.done = 0;
        const uint16_t value = Round.star_value[j];
        if (j == Round.reference) {
            // The reference's sprite went with it to the middle zone: it is drawn afresh.
            if (common::OnHercules())
                StarShape(x, y, s + 7, common::Ink0, common::Ink3);
            else
                StarShape(x, y, s, common::Ink2, common::Ink2);
            if (pips) {
                drawing::DrawPips(x, y, s / 3, PipRadius(), value, common::Ink0, common::Ink0);
                drawing::DrawNumber(x, label_y, value, common::Ink0, 1);
            } else {
                drawing::DrawNumber(x, y, value, common::Ink0, 1);
            }
            common::ResetColour();
        } else {
            PutStar(j);
            if (pips) drawing::DrawNumber(x, label_y, value, common::Ink0, 1);
        }
        score::PlayPhrase(score::Game::Fizzletop, m);
    }
    platform::NoSound();
}

// PlayRound's ReleasedOnExit guard calls this on each way out. The stars, shot and gun can be put
// again only after BuildSprites has captured them anew.
void ReleaseSprites()
{
    for (StarRecord& star : Round.stars) star.image.Release();
    Round.shot.Release();
    Round.gun.Release();
}

}  // namespace fizzletop
