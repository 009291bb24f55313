// SPDX-License-Identifier: GPL-3.0-or-later
// BLIMPOLA's night landscape: the targets, the gun and its items, the sprites and the animations.
#include "games/blimpola/scene.h"

#include "common/display.h"
#include "common/helpers.h"
#include "drawing/figures.h"
#include "drawing/items.h"
#include "drawing/sprites.h"
#include "platform/console.h"
#include "platform/graphics.h"

namespace blimpola {

RoundState Round;

namespace {

// What an item is drawn as.
enum class ItemKind : uint8_t { Shape, Pips, Number };

// What the targets and the gun show, one row a type of play.
struct ItemsRow {
    ItemKind on_target = ItemKind::Shape;
    ItemKind on_gun = ItemKind::Shape;
};
constexpr std::array<ItemsRow, 4> ItemsByPlayType = {{
    {ItemKind::Shape, ItemKind::Shape},    // 1 Shapes
    {ItemKind::Pips, ItemKind::Pips},      // 2 Dominoes
    {ItemKind::Number, ItemKind::Number},  // 3 Numbers
    {ItemKind::Pips, ItemKind::Number},    // 4 Dominoes with Number
}};

// The shapes of values 1 to 5, sized from the unit u.
using ShapeDraw = void (*)(int x, int y, int u, uint8_t outline, uint8_t fill);
constexpr std::array<ShapeDraw, 5> Shapes = {
    [](int x, int y, int u, uint8_t outline, uint8_t fill) {
        drawing::DrawCircle(x, y, u >> 1, outline, fill);
    },
    [](int x, int y, int u, uint8_t outline, uint8_t fill) {
        drawing::DrawSemicircle(x, y, u >> 1, outline, fill);
    },
    [](int x, int y, int u, uint8_t outline, uint8_t fill) {
        drawing::DrawTriangle(x, y, u / 3, outline, fill);
    },
    [](int x, int y, int u, uint8_t outline, uint8_t fill) {
        drawing::DrawSquare(x, y, u / 3, outline, fill);
    },
    [](int x, int y, int u, uint8_t outline, uint8_t fill) {
        drawing::DrawRectangle(x, y, (2 * u) / 3, u / 3, outline, fill);
    },
};

// A crater: its centre x is MaxX div 12 times x_twelfths, its centre y (MaxY div y_div) times
// y_mul; its radii are (U div xr_div) times xr_mul and U div yr_div.
struct Crater {
    uint8_t x_twelfths = 0;
    uint8_t y_div = 1;
    uint8_t y_mul = 0;
    uint8_t xr_div = 1;
    uint8_t xr_mul = 0;
    uint8_t yr_div = 1;
};
constexpr std::array<Crater, 4> CgaCraters = {{
    {3, 10, 6, 1, 2, 2},
    {6, 10, 5, 1, 1, 4},
    {8, 10, 6, 2, 3, 3},
    {10, 20, 10, 4, 3, 6},
}};
// The Hercules craters are flatter and lower: dark holes in the lit ground.
constexpr std::array<Crater, 4> HercCraters = {{
    {3, 20, 11, 1, 2, 4},
    {6, 40, 20, 1, 1, 8},
    {8, 20, 11, 2, 3, 6},
    {10, 40, 20, 4, 3, 12},
}};

// Tones of the shrinking ball, one as each smaller ball appears.
constexpr std::array<uint16_t, 4> ShrinkTonesHz = {880, 698, 262, 523};

constexpr int StarCount = 2500;
constexpr int SparkCount = 50;
constexpr int CelebrationBlinks = 30;
// Stars and sparks are drawn in colour 3: yellow or white on CGA, lit on Hercules.
constexpr uint16_t StarColour = 3;

// Outline, fill and text of an item.
struct ItemPaint {
    uint8_t outline = 0;
    uint8_t fill = 0;
    uint8_t number_colour = 0;
    uint16_t text_size = 1;
};

// Items on a target are dark on the lit ball on Hercules.
ItemPaint TargetPaint()
{
    if (common::OnHercules()) return {common::Ink0, common::Ink0, common::Ink0, 3};
    return {common::Ink3, common::Ink1, common::Ink1, 2};
}

ItemPaint GunPaint()
{
    if (common::OnHercules()) return {common::Ink1, common::Ink1, common::Ink1, 3};
    return {common::Ink3, common::Ink1, common::Ink1, 2};
}

// The ball of a target, and of the shrinking balls of a burst.
void DrawBall(int x, int y, int r)
{
    if (common::OnHercules())
        BallDisc(x, y, r, common::Ink1, common::Ink1);
    else
        BallDisc(x, y, r, common::Ink3, common::Ink2);
}

void DrawItem(ItemKind kind, int x, int y, uint16_t value, const ItemPaint& paint)
{
    const int u = Round.layout.u;
    switch (kind) {
        case ItemKind::Shape:
            if (value >= 1 && value <= Shapes.size())
                Shapes[value - 1](x, y, u, paint.outline, paint.fill);
            break;
        case ItemKind::Pips:
            drawing::DrawPips(x, y, u / 3, u / 7, value, paint.outline, paint.fill);
            break;
        case ItemKind::Number:
            drawing::DrawNumber(x, y, value, paint.number_colour, paint.text_size);
            break;
    }
    common::ResetColour();
}

// The items row of the round's type of play (the frame passes 1 to 4).
const ItemsRow& Items()
{
    const size_t row = Round.play_type >= 1 && Round.play_type <= ItemsByPlayType.size()
                           ? Round.play_type - 1u
                           : 0;
    return ItemsByPlayType[row];
}

void Capture(Sprite sprite, int k, int x1, int y1, int x2, int y2)
{
    drawing::CaptureImage(SpriteImage(sprite, k), x1, y1, x2, y2);
}

// Captures the box and clears it again by putting the capture over itself.
void CaptureAndErase(Sprite sprite, int k, int x1, int y1, int x2, int y2)
{
    drawing::CaptureAndErase(SpriteImage(sprite, k), x1, y1, x2, y2);
}

// Half the width and the height above the centre of a gun item's box.
int ItemHalfWidth()
{
    return (2 * Round.layout.u) / 3;
}
int ItemHalfHeight()
{
    return (Round.layout.u >> 1) - 1;
}

int ColumnX(int k)
{
    return k * Round.layout.c;
}

}  // namespace

Layout MakeLayout()
{
    const int max_x = common::MaxX;
    const int max_y = common::MaxY;
    Layout l;
    l.c = max_x / 6;
    l.u = (l.c - 4) >> 1;
    l.ty = max_y / 6;
    l.gy = l.ty * 5;
    l.s = (l.u / 3) * 2;
    l.px = 2 * l.c;
    l.py = (max_y / 5) * 4;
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

void BallDisc(int x, int y, int r, uint8_t outline, uint8_t fill)
{
    platform::SetColor(outline);
    platform::Circle(x, y, r);
    platform::SetFillStyle(platform::SolidFill, fill);
    platform::FloodFill(x, y, outline);
    common::ResetColour();
}

void DrawBlimpolaTarget(int x, int y, int k, int u)
{
    DrawBall(x, y, u);
    DrawItem(Items().on_target, x, y, Round.v[k - 1], TargetPaint());
}

void BuildCreatureSprites()
{
    const Layout& l = Round.layout;
    const int x = ColumnX(1);
    const int y = l.ty;
    const int u = l.u;
    for (int k = 1; k <= 5; ++k) {
        DrawBall(x, y, l.u - k * (l.u / 6));
        CaptureAndErase(Sprite::Shrink, k, x - u, y - u, x + u, y + u);
    }
    const int s = l.s;
    for (const uint8_t smiling : {1, 0}) {
        if (common::OnHercules())
            drawing::DrawCreature(x, y, l.s, common::Ink1, common::Ink0, common::Ink1, common::Ink1,
                                  smiling);
        else
            drawing::DrawCreature(x, y, l.s, common::Ink3, common::Ink1, common::Ink0, common::Ink2,
                                  smiling);
        CaptureAndErase(smiling ? Sprite::Smile : Sprite::Frown, 1, x - s, y - s, x + s, y + s);
    }
}

void BuildTargetSprites()
{
    const int y = Round.layout.ty;
    const int u = Round.layout.u;
    for (int k = 1; k <= 5; ++k) {
        const int x = ColumnX(k);
        DrawBlimpolaTarget(x, y, k, Round.layout.u);
        Capture(Sprite::Target, k, x - u, y - u, x + u, y + u);
    }
}

void BuildGunSprites()
{
    const Layout& l = Round.layout;
    const int x = l.px;
    const int y = l.py;
    const int u = l.u;
    const int q = l.u >> 2;

    drawing::DrawDisc(x, y, l.u >> 2, common::Ink1,
                      common::OnHercules() ? common::Ink1 : common::Ink3);
    CaptureAndErase(Sprite::Shot, 1, x - q, y - q, x + q, y + q);

    if (common::OnHercules())
        drawing::DrawGun(x, y, l.u, common::Ink1, common::Ink1);
    else
        drawing::DrawGun(x, y, l.u, common::Ink3, common::Ink2);
    CaptureAndErase(Sprite::Gun, 1, x - u, y - u, x + u, y + (u >> 1));

    const int w = ItemHalfWidth();
    const int h = ItemHalfHeight();
    for (int k = 1; k <= 5; ++k) {
        DrawItem(Items().on_gun, x, y, Round.v[k - 1], GunPaint());
        CaptureAndErase(Sprite::Item, k, x - w, y - h, x + w, y + h);
    }
}

void DrawLandscape()
{
    const int max_x = common::MaxX;
    const int max_y = common::MaxY;
    const int u = Round.layout.u;
    // A huge ellipse whose upper part fills the bottom of the play area from 2/5 of its height.
    drawing::DrawOval(max_x >> 1, (max_y / 10) * 9, max_x, max_y >> 1, common::Ink3, common::Ink3);

    for (int i = 0; i < StarCount; ++i) {
        const int x = platform::Random(max_x);
        const int y = platform::Random(max_y);
        platform::PutPixel(x, y, StarColour);
    }

    const auto& craters = common::OnHercules() ? HercCraters : CgaCraters;
    for (const Crater& crater : craters) {
        const int x = (max_x / 12) * crater.x_twelfths;
        const int y = (max_y / crater.y_div) * crater.y_mul;
        const int xr = (u / crater.xr_div) * crater.xr_mul;
        const int yr = u / crater.yr_div;
        if (common::OnHercules())
            drawing::DrawOval(x, y, xr, yr, common::Ink0, common::Ink0);
        else
            drawing::DrawOval(x, y, xr, yr, common::Ink1, common::Ink2);
    }

    // The stars fell on the balls too: the clean captures wipe them off.
    const int top = Round.layout.ty - u;
    for (int k = 1; k <= 5; ++k)
        PutSprite(Sprite::Target, k, ColumnX(k) - u, top, platform::CopyPut);
}

void PutGun(int x)
{
    const Layout& l = Round.layout;
    const int y = l.gy;
    PutSprite(Sprite::Gun, 1, x - l.u, y - l.u, platform::XORPut);
    PutSprite(Sprite::Item, Round.a, x - ItemHalfWidth(), y - ItemHalfHeight(), platform::XORPut);
}

void HitBurst(int x, int y, uint8_t t)
{
    const int u = Round.layout.u;
    const int k = (x + u) / Round.layout.c;

    platform::Sound(784);
    common::WaitTicks(t);
    PutSprite(Sprite::Target, k, x, y, platform::XORPut);

    for (int i = 0; i < SparkCount; ++i) {
        const int dx = platform::Random(2 * u);
        const int dy = platform::Random(2 * u);
        platform::PutPixel(x + dx, y + dy, StarColour);
    }

    // The first ball is replaced by the second at once: the burst shows four balls.
    PutSprite(Sprite::Shrink, 1, x, y, platform::XORPut);
    for (int ball = 1; ball <= 4; ++ball) {
        platform::Sound(ShrinkTonesHz[ball - 1]);
        PutSprite(Sprite::Shrink, ball, x, y, platform::XORPut);
        PutSprite(Sprite::Shrink, ball + 1, x, y, platform::XORPut);
        common::WaitTicks(t);
    }
    PutSprite(Sprite::Shrink, 5, x, y, platform::XORPut);

    // A last small ring where the ball was.
    const int cx = x + u;
    const int cy = y + u;
    platform::SetColor(common::MaxColour);
    platform::SetLineStyle(platform::SolidLn, 0, platform::NormWidth);
    platform::Circle(cx, cy, u / 12);
    common::WaitTicks(t);
    platform::SetColor(0);
    platform::Circle(cx, cy, u / 12);
    platform::NoSound();
    platform::SetColor(common::MaxColour);
}

void SolvedBuzz(int x, int y, uint8_t t)
{
    platform::Sound(175);
    PutSprite(Sprite::Smile, 1, x, y, platform::XORPut);
    PutSprite(Sprite::Frown, 1, x, y, platform::XORPut);
    common::WaitTicks(t);
    platform::Sound(131);
    common::WaitTicks(t);
    PutSprite(Sprite::Frown, 1, x, y, platform::XORPut);
    PutSprite(Sprite::Smile, 1, x, y, platform::XORPut);
    platform::NoSound();
}

void WinCelebration()
{
    const Layout& l = Round.layout;
    const int top = l.ty - l.s;
    PutGun(Round.gun_x);
    common::WaitTicks(3);
    for (int i = 0; i < CelebrationBlinks; ++i) {
        const int k = platform::Random(5) + 1;
        platform::Sound(platform::Random(1000) + 130);
        // A second put of the same creature makes it vanish, a third brings it back.
        PutSprite(Sprite::Smile, 1, ColumnX(k) - l.s, top, platform::XORPut);
        common::WaitTicks(3);
        platform::NoSound();
    }
    for (int k = 1; k <= 5; ++k)
        PutSprite(Sprite::Smile, 1, ColumnX(k) - l.s, top, platform::CopyPut);
}

}  // namespace blimpola
