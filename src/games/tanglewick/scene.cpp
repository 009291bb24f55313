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
void DrawItem(int16_t x, int16_t y, uint16_t value, uint16_t polygon_radius, const ItemPaint& paint)
{
    const uint16_t s = Round.layout.s;
    switch (Items().kind) {
        case ItemKind::Polygon:
            drawing::DrawPolygon(x, y, polygon_radius, value, common::Ink0, Ink(paint.outline),
                                 Ink(paint.fill));
            break;
        case ItemKind::Pips:
            drawing::DrawPips(x, y, s / 3, s / 7, static_cast<uint8_t>(value), Ink(paint.outline),
                              Ink(paint.fill));
            break;
        case ItemKind::Number:
            drawing::DrawNumber(x, y, value, Ink(paint.outline), paint.text_size);
            break;
    }
    common::ResetColour();
}

// The dart's size: one less on Hercules.
uint16_t DartSize()
{
    return common::OnHercules() ? static_cast<uint16_t>(Round.layout.s - 1) : Round.layout.s;
}

// The hill's measures: its left end L and width W, the unit u = W div 16, the height T of its
// flat stretches and the step H.
struct Hill {
    int16_t l = 0;
    int16_t w = 0;
    int16_t u = 0;
    int16_t t = 0;
    int16_t h = 0;
};

Hill HillMeasures()
{
    const uint16_t w = static_cast<uint16_t>(common::MaxX - Round.layout.c);
    return {static_cast<int16_t>(Round.layout.c), static_cast<int16_t>(w),
            static_cast<int16_t>(w >> 4), static_cast<int16_t>((common::MaxY / 10) * 4),
            static_cast<int16_t>(common::MaxY / 20)};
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
int16_t StackX()
{
    return static_cast<int16_t>(common::MaxX / 14 - Round.layout.item);
}
int16_t StackY(int m)
{
    return static_cast<int16_t>((6 - m) * Round.layout.r - Round.layout.item);
}

}  // namespace

Layout MakeLayout()
{
    Layout l;
    l.c = static_cast<uint16_t>(common::MaxX / 7);
    l.r = static_cast<uint16_t>(common::MaxY / 6);
    l.s = static_cast<uint16_t>((l.c - 4) >> 1);
    l.item = static_cast<uint16_t>((l.s / 3) * 2);
    l.step = static_cast<uint16_t>((l.s >> 2) + 1);
    return l;
}

platform::Image& SpriteImage(Sprite sprite, int k)
{
    return drawing::GroupImage(Round.sprites, sprite, k);
}

void PutSprite(Sprite sprite, int k, int16_t x, int16_t y, uint16_t op)
{
    drawing::PutImageAt(SpriteImage(sprite, k), x, y, op);
}

void PutStackItem(int m, uint16_t op)
{
    PutSprite(Sprite::Item, m, StackX(), StackY(m), op);
}

int16_t ColumnX(int k)
{
    return static_cast<int16_t>((k + 1) * Round.layout.c);
}

void BuildFigureSprite()
{
    const Layout& l = Round.layout;
    const int16_t x = ColumnX(1);
    const int16_t y = static_cast<int16_t>(l.r);
    const int16_t r = static_cast<int16_t>(l.item);
    drawing::DrawParachutist(x, y, l.item, common::Ink3, common::Ink1);
    drawing::CaptureAndErase(SpriteImage(Sprite::Figure, 1), x - r, y - r, x + r, y + (r >> 1) * 3);
}

void BuildTargetSprites()
{
    const Layout& l = Round.layout;
    const int16_t y = static_cast<int16_t>(l.r);
    const int16_t s = static_cast<int16_t>(l.s);
    for (int k = 1; k <= 5; ++k) {
        const int16_t x = ColumnX(k);
        DrawDartTarget(x, y, k, l.s);
        drawing::CaptureImage(SpriteImage(Sprite::Target, k), x - s, y - s, x + s,
                              y + (s >> 1) * 3);
    }
}

void BuildDartSprites()
{
    const Layout& l = Round.layout;
    const int16_t x = ColumnX(2);
    const int16_t y = static_cast<int16_t>(5 * l.r);
    const uint16_t size = DartSize();
    const int16_t d = static_cast<int16_t>(size);
    if (common::OnHercules())
        drawing::DrawDart(x, y, size, common::Ink1, common::Ink1, common::Ink1, common::Ink0);
    else
        drawing::DrawDart(x, y, size, common::Ink3, common::Ink3, common::Ink3, common::Ink2);
    drawing::CaptureAndErase(SpriteImage(Sprite::Dart, 1), x - d, y - d, x + d, y + d);

    const int16_t w = static_cast<int16_t>(l.item);
    const int16_t h = static_cast<int16_t>((l.s >> 1) - 1);
    for (int k = 1; k <= 5; ++k) {
        DrawItem(x, y, Round.ordered_value[k - 1],
                 static_cast<uint16_t>(l.item - 1),
                 common::OnHercules() ? Items().sprite_herc : Items().sprite_cga);
        drawing::CaptureAndErase(SpriteImage(Sprite::Item, k), x - w, y - h, x + w, y + h);
    }
}

void DrawSideStrip()
{
    const uint16_t c = Round.layout.c;
    platform::SetColor(common::Ink3);
    platform::SetLineStyle(platform::SolidLn, 0, platform::NormWidth);
    platform::SetFillStyle(platform::SolidFill, common::Ink2);
    platform::Line(static_cast<int16_t>(c), 0, static_cast<int16_t>(c),
                   static_cast<int16_t>(common::MaxY));
    platform::FloodFill(static_cast<int16_t>(common::MaxX / 14),
                        static_cast<int16_t>(common::MaxY >> 1), common::Ink3);
    common::ResetColour();
}

void DrawHorizon()
{
    const Hill m = HillMeasures();
    const int16_t l = m.l;
    const int16_t w = m.w;
    const int16_t u = m.u;
    const int16_t t = m.t;
    const int16_t h = m.h;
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
        {static_cast<int>(common::MaxX), t + 4 * h},
    }};
    platform::SetColor(common::Ink3);
    platform::SetLineStyle(platform::SolidLn, 0, platform::ThickWidth);
    for (size_t i = 0; i + 1 < hill.size(); ++i)
        platform::Line(static_cast<int16_t>(hill[i].x), static_cast<int16_t>(hill[i].y),
                       static_cast<int16_t>(hill[i + 1].x), static_cast<int16_t>(hill[i + 1].y));
    if (!common::OnHercules()) {
        platform::SetFillStyle(platform::SolidFill, common::Ink1);
        platform::FloodFill(static_cast<int16_t>(common::MaxX >> 1),
                            static_cast<int16_t>((common::MaxY / 10) * 8), common::Ink3);
    }
    platform::SetLineStyle(platform::SolidLn, 0, platform::NormWidth);
    common::ResetColour();
}

void DrawChanceMarker(uint8_t n, bool show)
{
    if (n != 1 && n != 2) return;
    const Hill m = HillMeasures();
    const int16_t g = n == 1 ? 3 : 9;
    const uint8_t colour = show ? common::Ink3 : common::Ink0;
    const int16_t ax = static_cast<int16_t>(m.l + m.u * g);
    const int16_t ay = static_cast<int16_t>(m.t + m.h);
    const int16_t bx = static_cast<int16_t>(ax + (m.w >> 5));
    const int16_t by = static_cast<int16_t>(m.t - (m.h >> 1));
    const int16_t cx = static_cast<int16_t>(m.l + m.u * (g + 1));
    platform::SetColor(colour);
    platform::SetLineStyle(platform::SolidLn, 0, platform::NormWidth);
    platform::Line(ax, ay, bx, by);
    platform::Line(bx, by, cx, ay);
    platform::Line(cx, ay, ax, ay);
    platform::SetFillStyle(platform::SolidFill, colour);
    platform::FloodFill(bx, static_cast<int16_t>(m.t + (m.h >> 1)), colour);
    if (common::OnHercules()) {
        // A dark base keeps the lit marker apart from the lit hill line it stands on.
        platform::SetColor(common::Ink0);
        platform::Line(cx, ay, ax, ay);
    }
    common::ResetColour();
}

void DrawDartTarget(int16_t x, int16_t y, int k, uint16_t s)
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
        const int16_t e = static_cast<int16_t>(s / 3);
        const int16_t top = static_cast<int16_t>(y + s - e);
        const int16_t bottom = static_cast<int16_t>(y + s + e);
        platform::Line(x - e, bottom, x - e, top);
        platform::Line(x - e, top, x + e, top);
        platform::Line(x + e, top, x + e, bottom);
        platform::Line(x + e, bottom, x - e, bottom);
        platform::FloodFill(x, static_cast<int16_t>(y + s), platform::GetColor());
        common::ResetColour();
    }
    DrawItem(x, y, Round.target_value[k - 1], s,
             common::OnHercules() ? Items().target_herc : Items().target_cga);
    common::ResetColour();
}

void DrawFigureRow(int16_t y)
{
    const int16_t c = static_cast<int16_t>(Round.layout.c);
    const int16_t r = static_cast<int16_t>(Round.layout.item);
    for (int j = 2; j <= 6; ++j)
        PutSprite(Sprite::Figure, 1, static_cast<int16_t>(c * j - r), y, platform::XORPut);
}

void DescendFigures(uint8_t t)
{
    const int16_t y0 = static_cast<int16_t>(Round.layout.r - Round.layout.item);
    const int16_t d = static_cast<int16_t>(common::MaxY / 12);
    DrawFigureRow(y0);
    for (size_t i = 0; i < DescentTune.size(); ++i) {
        const int16_t y = static_cast<int16_t>(y0 + static_cast<int16_t>(i) * d);
        DrawFigureRow(y);
        for (const Note& note : DescentTune[i]) {
            if (note.units == 0) break;
            platform::Sound(note.hz);
            common::WaitTicks(static_cast<uint8_t>(note.units * t));
        }
        // The last row stays where it landed.
        if (i + 1 < DescentTune.size()) DrawFigureRow(y);
    }
    platform::NoSound();
}

void Sparkle(int k)
{
    const uint16_t s = Round.layout.s;
    const int16_t left = static_cast<int16_t>(ColumnX(k) - s);
    const int16_t top = static_cast<int16_t>(Round.layout.r - s);
    for (int i = 0; i < SparkCount; ++i) {
        const int16_t dx = static_cast<int16_t>(platform::Random(static_cast<uint16_t>(2 * s)));
        const int16_t dy = static_cast<int16_t>(platform::Random(static_cast<uint16_t>(2 * s)));
        platform::PutPixel(static_cast<int16_t>(left + dx), static_cast<int16_t>(top + dy),
                           SparkColour);
    }
}

void SayOuch()
{
    const int16_t y = static_cast<int16_t>(Round.layout.r + Round.layout.s + 1);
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
    const int16_t r = static_cast<int16_t>(Round.layout.item);
    for (int m = 1; m <= 5; ++m) {
        platform::Sound(StackNotesHz[m - 1]);
        PutStackItem(m, platform::NormalPut);
        if (Items().kind != ItemKind::Number) {
            const uint16_t value = Round.ordered_value[m - 1];
            // Beside the item on Hercules, above it on CGA.
            if (common::OnHercules())
                drawing::DrawNumber(static_cast<int16_t>(StackX() - 10), StackY(m), value,
                                    common::Ink0, 1);
            else
                drawing::DrawNumber(StackX(), static_cast<int16_t>(StackY(m) - (r >> 1)), value,
                                    common::Ink0, 1);
        }
        common::WaitTicks(StackNoteTicks);
        platform::NoSound();
    }
}

void Wipe()
{
    const int16_t last_row = static_cast<int16_t>(common::MaxY / 3);
    const int16_t left = static_cast<int16_t>(Round.layout.c + 1);
    const int16_t right = static_cast<int16_t>(common::MaxX - 2);
    const uint32_t rows = static_cast<uint32_t>(last_row) + 1;
    for (int16_t y = 0; y <= last_row; ++y) {
        for (int16_t x = left; x <= right; ++x) platform::PutPixel(x, y, 0);
        // On the PC this loop was slow enough to be seen sweeping down; today it is paced.
        common::PaceStep(static_cast<uint32_t>(y) + 1, rows, WipeMs);
    }
}

}  // namespace tanglewick
