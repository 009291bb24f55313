// SPDX-License-Identifier: GPL-3.0-or-later
// GRUMBLINS's field: the invaders, the jug and its shot, the trees, the number stack, the flight.
#include "games/grumblins/scene.h"

#include <span>

#include "common/display.h"
#include "common/helpers.h"
#include "drawing/figures.h"
#include "drawing/items.h"
#include "drawing/sprites.h"
#include "platform/console.h"
#include "platform/graphics.h"
#include "score/score.h"

namespace grumblins {

RoundState Round;

namespace {

constexpr int TreeCount = 20;

// The tones of the end-of-round scale, one as each stacked number lights up, bottom to top.
constexpr std::array<uint16_t, 5> ScaleHz = {523, 587, 659, 698, 784};
constexpr uint8_t ScaleNoteTicks = 10;
constexpr uint8_t ScalePauseTicks = 4;

// The celebration flight: one pass is a list of actions on the half-column grid, its jug
// places counted from the pass's start. Notes name entries of the game's note table.
enum class Act : uint8_t { Note, Off, Jug, Tree, Wait };
struct Action {
    Act act = Act::Off;
    uint8_t value = 0;  // Note: table index; Jug: place before the pass's shift; Wait: units of t
};
constexpr uint8_t E4 = 2;
constexpr uint8_t F4 = 3;
constexpr uint8_t G4 = 4;
constexpr uint8_t A4 = 5;
constexpr uint8_t B4 = 6;
constexpr uint8_t C5 = 7;
constexpr uint8_t D5 = 8;
constexpr uint8_t E5 = 9;
constexpr Action N(uint8_t pitch)
{
    return {Act::Note, pitch};
}
constexpr Action J(uint8_t place)
{
    return {Act::Jug, place};
}
constexpr Action W(uint8_t units)
{
    return {Act::Wait, units};
}
constexpr Action T = {Act::Tree, 0};
constexpr Action Off = {Act::Off, 0};

// Steps 1 to 11 of either pass.
constexpr auto FlightSteps = std::to_array<Action>({
    N(E4), J(13), T,     W(2),                 // 1
    N(G4), T,     W(2),  Off,                  // 2
    N(G4), T,     W(4),                        // 3
    T,     N(F4), J(13), J(12), T, W(2),       // 4
    N(A4), T,     W(2),  Off,                  // 5
    N(A4), T,     W(4),                        // 6
    T,     N(B4), J(12), J(11), T, W(1), Off,  // 7
    N(B4), T,     W(1),  Off,                  // 8
    N(B4), T,     W(2),  Off,                  // 9
    N(A4), T,     W(2),                        // 10
    N(B4), T,     W(2),                        // 11
});
// Step 12: the first pass climbs to E5 and takes the jug away; the second comes home to C5.
constexpr auto FirstPassEnd = std::to_array<Action>(
    {N(C5), J(11), J(10), T, W(2), N(D5), J(10), J(9), T, W(2), N(E5), J(9), J(8), T, W(4), J(8)});
constexpr auto SecondPassEnd = std::to_array<Action>(
    {N(D5), J(11), J(10), T, W(2), N(C5), J(10), J(9), T, W(2), Off, N(C5), J(9), T, W(4)});
// The second pass starts six half columns further left.
constexpr std::array<uint8_t, 2> PassShift = {0, 6};

void Capture(Sprite sprite, int k, int x1, int y1, int x2, int y2)
{
    drawing::CaptureImage(SpriteImage(sprite, k), x1, y1, x2, y2);
}

void CaptureAndErase(Sprite sprite, int k, int x1, int y1, int x2, int y2)
{
    drawing::CaptureAndErase(SpriteImage(sprite, k), x1, y1, x2, y2);
}

// A box of half-side `half` round (x, y).
void CaptureSquareAndErase(Sprite sprite, int x, int y, int half)
{
    CaptureAndErase(sprite, 1, x - half, y - half, x + half, y + half);
}

uint16_t NumberTextSize()
{
    return common::OnHercules() ? 2 : 1;
}

// Half the height of a number image's box.
int NumberHalfHeight()
{
    return Round.layout.unit / 2 - 1;
}

// The tree places: a column's centre plus half a column, on one of three rows of the field.
int TreeY()
{
    const uint16_t rows = common::OnHercules() ? common::MaxY / 6 : common::MaxY / 7;
    return (platform::Random(3) + 3) * rows - Round.layout.radius;
}

void PutTree(int x, int y)
{
    const int r = Round.layout.radius;
    PutSprite(Sprite::Tree, 1, x - r, y - r, platform::XORPut);
}

// The top-left corner of the k-th number's place in the stack.
int StackLeft()
{
    return Round.layout.half_column - Round.layout.radius;
}
int StackTop(int k)
{
    return (6 - k) * Round.layout.row - Round.layout.radius;
}

// On Hercules the strip's border is drawn dark, so that it shows between two lit areas.
void DarkStripBorder()
{
    if (!common::OnHercules()) return;
    const int c = Round.layout.column_width;
    platform::Line(c, 0, c, common::MaxY);
}

void FillTopBand(uint16_t colour)
{
    platform::SetFillStyle(platform::SolidFill, colour);
    platform::FloodFill(common::MaxX / 2, 2 * (common::MaxY / 10), platform::GetColor());
}

void RunFlightPass(std::span<const Action> actions, uint8_t shift, uint8_t t)
{
    for (const Action& a : actions) {
        switch (a.act) {
            case Act::Note:
                platform::Sound(score::GrumblinsNotesHz[a.value]);
                break;
            case Act::Off:
                platform::NoSound();
                break;
            case Act::Jug:
                PutFlyingJug(a.value - shift);
                break;
            case Act::Tree:
                PutRandomTree();
                break;
            case Act::Wait:
                common::WaitTicks(a.value * t);
                break;
        }
    }
}

}  // namespace

Layout MakeLayout()
{
    const int max_x = common::MaxX;
    const int max_y = common::MaxY;
    Layout l;
    l.column_width = max_x / 7;
    l.half_column = max_x / 14;
    l.unit = (l.column_width - 4) / 2;
    l.radius = 2 * (l.unit / 3);
    l.row = max_y / 6;
    l.band_line = 3 * (max_y / 10);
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

int ColumnX(int i)
{
    return (i + 1) * Round.layout.column_width;
}

void DrawInvader(int x, int y, int radius, int index, uint8_t outline, uint8_t fill,
                 uint8_t cup_colour)
{
    drawing::DrawCanopy(x, y, radius, outline, fill);
    drawing::DrawCup(x, y + drawing::HerculesHeight(radius), radius / 2, cup_colour);
    if (Round.play_type == 2) {
        const uint8_t colour = common::OnHercules() ? common::Ink0 : common::Ink1;
        drawing::DrawNumber(x, y - radius / 3, Round.numbers[index - 1], colour, NumberTextSize());
    }
    common::ResetColour();
}

void DrawLeftStrip()
{
    const int c = Round.layout.column_width;
    common::ResetColour();
    platform::SetLineStyle(platform::SolidLn, 0, platform::NormWidth);
    platform::Line(c, 0, c, common::MaxY);
    platform::SetFillStyle(platform::SolidFill, common::Ink2);
    platform::FloodFill(Round.layout.half_column, common::MaxY / 2, platform::GetColor());
    common::ResetColour();
}

void DrawGround()
{
    const int band = Round.layout.band_line;
    common::ResetColour();
    platform::SetLineStyle(platform::SolidLn, 0, platform::NormWidth);
    platform::Line(Round.layout.column_width, band, common::MaxX, band);
    platform::SetFillStyle(platform::SolidFill, common::Ink3);
    platform::FloodFill(common::MaxX / 2, 8 * (common::MaxY / 10), platform::GetColor());
    common::ResetColour();
}

void DrawRound()
{
    const Layout& l = Round.layout;
    const int r = l.radius;
    const int c = l.column_width;
    const int row = l.row;

    drawing::DrawTree(c, row, l.radius, common::Ink3, common::Ink2);
    CaptureSquareAndErase(Sprite::Tree, c, row, r);
    drawing::DrawJug(c, row, l.radius, common::Ink3);
    CaptureSquareAndErase(Sprite::Jug, c, row, r);

    for (int i = 1; i <= 5; ++i) {
        const int x = ColumnX(i);
        DrawInvader(x, row, l.radius, i, common::Ink3, common::Ink2, common::Ink3);
        // The invader's record keeps its corner in 16 bits.
        const int16_t left = x - r;
        const int16_t top = row - r;
        Capture(Sprite::Invader, i, left, top, x + r, row + 3 * (r / 2));
        Round.invaders[i - 1] = {left, top, 0};
    }

    // The shot and the numbers are drawn in the lower field, where nothing stands yet.
    const int x = 3 * c;
    const int y = 5 * row;
    drawing::DrawDisc(x, y, l.unit / 6, common::Ink3, common::Ink3);
    CaptureSquareAndErase(Sprite::Shot, x, y, l.unit / 4);
    const int h = NumberHalfHeight();
    for (int k = 1; k <= 5; ++k) {
        drawing::DrawNumber(x, y, Round.targets[k - 1], common::Ink1,
                            NumberTextSize());
        CaptureAndErase(Sprite::Number, k, x - r, y - h, x + r, y + h);
    }

    DrawLeftStrip();
    DrawGround();
    platform::SetColor(common::Ink0);
    DarkStripBorder();
    common::ResetColour();

    // Twenty of the eighteen places: a tree put twice on one place is gone again.
    for (int n = 0; n < TreeCount; ++n) {
        const auto tree_x = (platform::Random(6) + 1) * c + Round.layout.half_column;
        PutTree(tree_x, TreeY());
    }

    Round.jug_x = (platform::Random(5) + 2) * c;
    Round.jug_y = 5 * row;
    PutJug(Round.jug_x, Round.jug_y);
}

void PutJug(int x, int y)
{
    const int r = Round.layout.radius;
    PutSprite(Sprite::Jug, 1, x - r, y - r, platform::XORPut);
}

void StepInvader(int i)
{
    Invader& inv = Round.invaders[i - 1];
    PutSprite(Sprite::Invader, i, inv.left, inv.top, platform::XORPut);
    inv.top = inv.top + common::MaxY / 24;
    PutSprite(Sprite::Invader, i, inv.left, inv.top, platform::XORPut);
}

void ShotFlight(int stop_y)
{
    const Layout& l = Round.layout;
    const int quarter = l.unit / 4;
    const int left = Round.jug_x - quarter;
    int top = Round.jug_y - 2 * (l.radius / 3) - quarter;
    do {
        top = top - (quarter + 1);
        PutSprite(Sprite::Shot, 1, left, top, platform::XORPut);
        common::HighBeep();
        PutSprite(Sprite::Shot, 1, left, top, platform::XORPut);
    } while (top >= stop_y);
}

void RemoveInvader(int i)
{
    const Invader& inv = Round.invaders[i - 1];
    PutSprite(Sprite::Invader, i, inv.left, inv.top, platform::XORPut);
}

void StackNumber(int k)
{
    PutSprite(Sprite::Number, k, StackLeft(), StackTop(k), platform::XORPut);
}

void PutRandomTree()
{
    Round.jug_x = (platform::Random(5) + 2) * Round.layout.column_width + Round.layout.half_column;
    Round.jug_y = TreeY();
    PutTree(Round.jug_x, Round.jug_y);
}

void PutFlyingJug(int k)
{
    const int r = Round.layout.radius;
    Round.jug_x = k * (Round.layout.half_column) - r;
    Round.jug_y = common::MaxY / 7 - r;
    PutSprite(Sprite::Jug, 1, Round.jug_x, Round.jug_y, platform::XORPut);
}

void EndOfRoundScale()
{
    PutJug(Round.jug_x, Round.jug_y);
    common::WaitTicks(ScalePauseTicks);
    for (int k = 1; k <= 5; ++k) {
        platform::Sound(ScaleHz[k - 1]);
        // A copy puts the number on a dark box instead of mixing it with the strip.
        PutSprite(Sprite::Number, k, StackLeft(), StackTop(k), platform::CopyPut);
        common::WaitTicks(ScaleNoteTicks);
        platform::NoSound();
    }
    common::WaitTicks(ScalePauseTicks);
}

void CelebrationFlight(uint8_t t)
{
    const Layout& l = Round.layout;
    const int c = l.column_width;
    const int band = l.band_line;
    const int max_x = common::MaxX;

    // The top band lights up, its border line dark.
    platform::SetLineStyle(platform::SolidLn, 0, platform::NormWidth);
    FillTopBand(3);
    platform::SetColor(0);
    platform::Line(c, band, max_x, band);
    DarkStripBorder();

    for (size_t pass = 0; pass < PassShift.size(); ++pass) {
        RunFlightPass(FlightSteps, PassShift[pass], t);
        if (pass == 0)
            RunFlightPass(FirstPassEnd, PassShift[pass], t);
        else
            RunFlightPass(SecondPassEnd, PassShift[pass], t);
    }
    platform::NoSound();

    // The band goes dark again inside a dark border.
    platform::SetColor(0);
    platform::Line(c, band, max_x, band);
    platform::Line(max_x, band, max_x, 0);
    platform::Line(max_x, 0, c, 0);
    platform::Line(c, 0, c, band);
    FillTopBand(0);
    DarkStripBorder();
    common::ResetColour();
}

}  // namespace grumblins
