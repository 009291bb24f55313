// SPDX-License-Identifier: GPL-3.0-or-later
// TANGLEWICK's scene: targets, dart, items and figures, the strip and the hill, and the effects.
#include "games/tanglewick/scene.h"

#include "common/display.h"
#include "common/helpers.h"
#include "drawing/figures.h"
#include "drawing/items.h"
#include "drawing/sprites.h"
#include "platform/console.h"
#include "platform/graphics.h"

namespace tanglewick {

RoundState Round;

namespace {

// Outline, fill and text size of an item, the colours given as colour roles 0..3 (Ink0..Ink3).
struct ItemPaint {
    uint8_t outline = 0;
    uint8_t fill = 0;
    uint16_t text_size = 1;
};

// How the items are painted, one row a type of play: on a target and on the dart's sprites, on
// CGA and on Hercules. A number takes the outline's colour. Items on a target are dark on the
// lit disc on Hercules.
enum class ItemKind : uint8_t { Polygon, Pips, Number };
struct ItemsRow {
    ItemKind kind = ItemKind::Polygon;
    ItemPaint target_cga;
    ItemPaint target_herc;
    ItemPaint sprite_cga;
    ItemPaint sprite_herc;
};
constexpr std::array<ItemsRow, 3> ItemsByPlayType = {{
    {ItemKind::Polygon, {3, 2, 1}, {1, 1, 1}, {3, 2, 1}, {1, 1, 1}},  // 1 Shapes
    {ItemKind::Pips, {3, 1, 1}, {0, 0, 1}, {3, 1, 1}, {1, 1, 1}},     // 2 Dominoes
    {ItemKind::Number, {3, 3, 1}, {0, 0, 2}, {3, 3, 1}, {1, 1, 2}},   // 3 Numbers
}};

// The colour of a role for the display in use.
uint8_t Ink(uint8_t role)
{
    const std::array<uint8_t, 4> inks = {common::Ink0, common::Ink1, common::Ink2, common::Ink3};
    return inks[role & 3u];
}

// The items row of the round's type of play (the frame passes 1 to 3).
const ItemsRow& Items()
{
    const size_t row = Round.play_type >= 1 && Round.play_type <= ItemsByPlayType.size()
                           ? Round.play_type - 1u
                           : 0;
    return ItemsByPlayType[row];
}

// The item of a value: a polygon of that many sides with the given radius, a pip face, or the
// number.
void DrawItem(int x, int y, uint16_t value, int polygon_radius, const ItemPaint& paint)
{
    const int s = Round.layout.s;
    switch (Items().kind) {
        case ItemKind::Polygon:
            drawing::DrawPolygon(x, y, polygon_radius, value, common::Ink0, Ink(paint.outline),
                                 Ink(paint.fill));
            break;
        case ItemKind::Pips:
            drawing::DrawPips(x, y, s / 3, s / 7, value, Ink(paint.outline), Ink(paint.fill));
            break;
        case ItemKind::Number:
            drawing::DrawNumber(x, y, value, Ink(paint.outline), paint.text_size);
            break;
    }
    common::ResetColour();
}

// The dart's size: one less on Hercules.
int DartSize()
{
    return common::OnHercules() ? Round.layout.s - 1 : Round.layout.s;
}

// The hill's measures: its left end L and width W, the unit u = W div 16, the height T of its
// flat stretches and the step H.
struct Hill {
    int l = 0;
    int w = 0;
    int u = 0;
    int t = 0;
    int h = 0;
};

Hill HillMeasures()
{
    const int w = common::MaxX - Round.layout.c;
    return {Round.layout.c, w, w >> 4, (common::MaxY / 10) * 4, common::MaxY / 20};
}

// A note of a tune: its pitch and its length in units of the tune.
struct Note {
    uint16_t hz = 0;
    uint8_t units = 0;
};
// A step of the sinking figures: up to three notes, a length of 0 ends the step.
using DescentStep = std::array<Note, 3>;
constexpr std::array<DescentStep, 8> DescentTune = {{
    {{{440, 2}, {523, 1}}},
    {{{494, 3}}},
    {{{440, 2}, {523, 1}}},
    {{{494, 3}}},
    {{{440, 2}, {494, 1}}},
    {{{523, 1}, {494, 1}, {440, 1}}},
    {{{494, 2}, {523, 1}}},
    {{{440, 3}}},
}};

// The rising notes of the stack, one for each item, ten ticks each.
constexpr std::array<uint16_t, 5> StackNotesHz = {523, 587, 659, 698, 784};
constexpr uint8_t StackNoteTicks = 10;

constexpr int SparkCount = 50;
// Sparks are drawn in colour 3: yellow or white on CGA, lit on Hercules.
constexpr uint16_t SparkColour = 3;
constexpr uint8_t OuchTicks = 12;
// How long the wipe of the upper play area takes.
constexpr uint32_t WipeMs = 1000;

// The stack's place for the m-th solved item: the top-left corner of its item box.
int StackX()
{
    return common::MaxX / 14 - Round.layout.item;
}
int StackY(int m)
{
    return (6 - m) * Round.layout.r - Round.layout.item;
}

}  // namespace

Layout MakeLayout()
{
    Layout l;
    l.c = common::MaxX / 7;
    l.r = common::MaxY / 6;
    l.s = (l.c - 4) >> 1;
    l.item = (l.s / 3) * 2;
    l.step = (l.s >> 2) + 1;
    return l;
}

platform::Image& SpriteImage(Sprite sprite, int k)
{
    return drawing::GroupImage(Round.sprites, sprite, k);
}

void PutSprite(Sprite sprite, int k, int x, int y, uint16_t op)
{
    drawing::PutImageAt(SpriteImage(sprite, k), x, y, op);
}

void PutStackItem(int m, uint16_t op)
{
    PutSprite(Sprite::Item, m, StackX(), StackY(m), op);
}

int ColumnX(int k)
{
    return (k + 1) * Round.layout.c;
}

void BuildFigureSprite()
{
    const Layout& l = Round.layout;
    const int x = ColumnX(1);
    const int y = l.r;
    const int r = l.item;
    drawing::DrawParachutist(x, y, l.item, common::Ink3, common::Ink1);
    drawing::CaptureAndErase(SpriteImage(Sprite::Figure, 1), x - r, y - r, x + r, y + (r >> 1) * 3);
}

void BuildTargetSprites()
{
    const Layout& l = Round.layout;
    const int y = l.r;
    const int s = l.s;
    for (int k = 1; k <= 5; ++k) {
        const int x = ColumnX(k);
        DrawDartTarget(x, y, k, l.s);
        drawing::CaptureImage(SpriteImage(Sprite::Target, k), x - s, y - s, x + s,
                              y + (s >> 1) * 3);
    }
}

void BuildDartSprites()
{
    const Layout& l = Round.layout;
    const int x = ColumnX(2);
    const int y = 5 * l.r;
    const int size = DartSize();
    const int d = size;
    if (common::OnHercules())
        drawing::DrawDart(x, y, size, common::Ink1, common::Ink1, common::Ink1, common::Ink0);
    else
        drawing::DrawDart(x, y, size, common::Ink3, common::Ink3, common::Ink3, common::Ink2);
    drawing::CaptureAndErase(SpriteImage(Sprite::Dart, 1), x - d, y - d, x + d, y + d);

    const int w = l.item;
    const int h = (l.s >> 1) - 1;
    for (int k = 1; k <= 5; ++k) {
        DrawItem(x, y, Round.ordered_value[k - 1], l.item - 1,
                 common::OnHercules() ? Items().sprite_herc : Items().sprite_cga);
        drawing::CaptureAndErase(SpriteImage(Sprite::Item, k), x - w, y - h, x + w, y + h);
    }
}

void DrawSideStrip()
{
    const int c = Round.layout.c;
    platform::SetColor(common::Ink3);
    platform::SetLineStyle(platform::SolidLn, 0, platform::NormWidth);
    platform::SetFillStyle(platform::SolidFill, common::Ink2);
    platform::Line(c, 0, c, common::MaxY);
    platform::FloodFill(common::MaxX / 14, common::MaxY >> 1, common::Ink3);
    common::ResetColour();
}

void DrawHorizon()
{
    const Hill m = HillMeasures();
    const int l = m.l;
    const int w = m.w;
    const int u = m.u;
    const int t = m.t;
    const int h = m.h;
    const std::array<drawing::Point, 14> hill = {{
        {l, t + h},
        {l + w / 8, t + 4 * h},
        {l + 3 * u, t + h + 1},
        {l + 4 * u, t + h + 1},
        {l + w / 3, t + 3 * h},
        {l + (w / 12) * 5, t + h},
        {l + w / 2, t + 3 * h},
        {l + 9 * u, t + h + 1},
        {l + 10 * u, t + h + 1},
        {l + (w / 4) * 3, t + 4 * h},
        {l + 13 * u, t + 2 * h},
        {l + 14 * u, t + 4 * h},
        {l + 15 * u, t + 3 * h},
        {common::MaxX, t + 4 * h},
    }};
    platform::SetColor(common::Ink3);
    platform::SetLineStyle(platform::SolidLn, 0, platform::ThickWidth);
    for (size_t i = 0; i + 1 < hill.size(); ++i)
        platform::Line(hill[i].x, hill[i].y, hill[i + 1].x, hill[i + 1].y);
    if (!common::OnHercules()) {
        platform::SetFillStyle(platform::SolidFill, common::Ink1);
        platform::FloodFill(common::MaxX >> 1, (common::MaxY / 10) * 8, common::Ink3);
    }
    platform::SetLineStyle(platform::SolidLn, 0, platform::NormWidth);
    common::ResetColour();
}

void DrawChanceMarker(uint8_t n, bool show)
{
    if (n != 1 && n != 2) return;
    const Hill m = HillMeasures();
    const int g = n == 1 ? 3 : 9;
    const uint8_t colour = show ? common::Ink3 : common::Ink0;
    const int ax = m.l + m.u * g;
    const int ay = m.t + m.h;
    const int bx = ax + (m.w >> 5);
    const int by = m.t - (m.h >> 1);
    const int cx = m.l + m.u * (g + 1);
    platform::SetColor(colour);
    platform::SetLineStyle(platform::SolidLn, 0, platform::NormWidth);
    platform::Line(ax, ay, bx, by);
    platform::Line(bx, by, cx, ay);
    platform::Line(cx, ay, ax, ay);
    platform::SetFillStyle(platform::SolidFill, colour);
    platform::FloodFill(bx, m.t + (m.h >> 1), colour);
    if (common::OnHercules()) {
        // A dark base keeps the lit marker apart from the lit hill line it stands on.
        platform::SetColor(common::Ink0);
        platform::Line(cx, ay, ax, ay);
    }
    common::ResetColour();
}

void DrawDartTarget(int x, int y, int k, int s)
{
    if (Items().kind != ItemKind::Polygon) {
        const bool herc = common::OnHercules();
        platform::SetColor(herc ? common::Ink1 : common::Ink3);
        platform::Circle(x, y, s);
        platform::SetFillStyle(platform::SolidFill, herc ? common::Ink1 : common::Ink2);
        platform::FloodFill(x, y, common::Ink3);
        platform::SetColor(herc ? common::Ink1 : common::Ink2);
        platform::SetFillStyle(platform::HatchFill, herc ? common::Ink1 : common::Ink3);
        // A box hanging under the disc; the fill hatches the part of it below the disc.
        const int e = s / 3;
        const int top = y + s - e;
        const int bottom = y + s + e;
        platform::Line(x - e, bottom, x - e, top);
        platform::Line(x - e, top, x + e, top);
        platform::Line(x + e, top, x + e, bottom);
        platform::Line(x + e, bottom, x - e, bottom);
        platform::FloodFill(x, y + s, platform::GetColor());
        common::ResetColour();
    }
    DrawItem(x, y, Round.target_value[k - 1], s,
             common::OnHercules() ? Items().target_herc : Items().target_cga);
    common::ResetColour();
}

void DrawFigureRow(int y)
{
    const int c = Round.layout.c;
    const int r = Round.layout.item;
    for (int j = 2; j <= 6; ++j) PutSprite(Sprite::Figure, 1, c * j - r, y, platform::XORPut);
}

void DescendFigures(uint8_t t)
{
    const int y0 = Round.layout.r - Round.layout.item;
    const int d = common::MaxY / 12;
    DrawFigureRow(y0);
    for (size_t i = 0; i < DescentTune.size(); ++i) {
        const int y = y0 + static_cast<int>(i) * d;
        DrawFigureRow(y);
        for (const Note& note : DescentTune[i]) {
            if (note.units == 0) break;
            platform::Sound(note.hz);
            common::WaitTicks(note.units * t);
        }
        // The last row stays where it landed.
        if (i + 1 < DescentTune.size()) DrawFigureRow(y);
    }
    platform::NoSound();
}

void Sparkle(int k)
{
    const int s = Round.layout.s;
    const int left = ColumnX(k) - s;
    const int top = Round.layout.r - s;
    for (int i = 0; i < SparkCount; ++i) {
        const int dx = platform::Random(2 * s);
        const int dy = platform::Random(2 * s);
        platform::PutPixel(left + dx, top + dy, SparkColour);
    }
}

void SayOuch()
{
    const int y = Round.layout.r + Round.layout.s + 1;
    common::ResetColour();
    platform::SetTextJustify(platform::CenterText, platform::TopText);
    platform::SetTextStyle(platform::DefaultFont, platform::HorizDir, 1);
    platform::OutTextXY(Round.dart_x, y, "Ouch!");
    common::WaitTicks(OuchTicks);
    platform::SetColor(0);
    platform::OutTextXY(Round.dart_x, y, "Ouch!");
    common::ResetColour();
}

void ShowStack()
{
    const int r = Round.layout.item;
    for (int m = 1; m <= 5; ++m) {
        platform::Sound(StackNotesHz[m - 1]);
        PutStackItem(m, platform::NormalPut);
        if (Items().kind != ItemKind::Number) {
            const uint16_t value = Round.ordered_value[m - 1];
            // Beside the item on Hercules, above it on CGA.
            if (common::OnHercules())
                drawing::DrawNumber(StackX() - 10, StackY(m), value, common::Ink0, 1);
            else
                drawing::DrawNumber(StackX(), StackY(m) - (r >> 1), value, common::Ink0, 1);
        }
        common::WaitTicks(StackNoteTicks);
        platform::NoSound();
    }
}

void Wipe()
{
    const int last_row = common::MaxY / 3;
    const int left = Round.layout.c + 1;
    const int right = common::MaxX - 2;
    const uint32_t rows = last_row + 1;
    for (int y = 0; y <= last_row; ++y) {
        for (int x = left; x <= right; ++x) platform::PutPixel(x, y, 0);
        // On the PC this loop was slow enough to be seen sweeping down; today it is paced.
        common::PaceStep(y + 1, rows, WipeMs);
    }
}

}  // namespace tanglewick
