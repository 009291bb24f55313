// SPDX-License-Identifier: GPL-3.0-or-later
// TANGLEWICK play: the round, the key loop, the dart's flight at the targets and the won round.
#include "games/tanglewick/play.h"

#include <array>

#include "common/display.h"
#include "common/helpers.h"
#include "drawing/sprites.h"
#include "games/tanglewick/scene.h"
#include "platform/console.h"
#include "platform/graphics.h"
#include "platform/round_report.h"
#include "platform/system.h"
#include "platform/wanted_keys.h"

namespace tanglewick {
namespace {

// The third wrong target loses the round.
constexpr uint8_t ChancesLost = 3;
constexpr uint8_t BuzzTicks = 4;
constexpr uint16_t SolvedToneHz = 1047;
constexpr uint8_t WinPauseTicks = 4;
// The length unit of the sinking figures' tune.
constexpr uint8_t DescentUnitTicks = 5;

// The ranges of the menu's letters A to F. Range 6's count depends on the display.
constexpr std::array<common::ValueRange, 6> ValueRanges = {
    {{5, 1}, {5, 0}, {5, 5}, {10, 0}, {100, 0}, {5, 3}}};
// Hercules draws polygons of up to nine sides.
constexpr uint16_t HercSideCounts = 7;
constexpr uint8_t PolygonRange = 6;

uint16_t DrawValue(uint8_t range_choice)
{
    if (range_choice == PolygonRange && common::OnHercules())
        return platform::Random(HercSideCounts) + ValueRanges[PolygonRange - 1u].first;
    return common::DrawInRange(ValueRanges, range_choice);
}

// Puts the dart with XOR with its centre at (x, y): drawn, or the same call again erases it.
void PutDart(int x, int y)
{
    const int s = Round.layout.s;
    PutSprite(Sprite::Dart, 1, x - s, y - s, platform::XORPut);
}

// One column to the right; from the rightmost back to the leftmost.
void MoveDart()
{
    const int c = Round.layout.c;
    PutDart(Round.dart_x, Round.dart_y);
    common::WrapAdd(Round.dart_x, c, 2 * c, 6 * c);
    PutDart(Round.dart_x, Round.dart_y);
}

// The dart rises from its place to the targets' row, a blip at every step, and is gone.
void Fly()
{
    const Layout& l = Round.layout;
    const int s = l.s;
    const int dx = Round.dart_x - s;
    int dy = Round.dart_y - s;
    PutSprite(Sprite::Dart, 1, dx, dy, platform::XORPut);
    do {
        dy = dy - l.step;
        PutSprite(Sprite::Dart, 1, dx, dy, platform::XORPut);
        common::MidBeep();
        PutSprite(Sprite::Dart, 1, dx, dy, platform::XORPut);
    } while (dy > l.r);
}

// The right target: it vanishes in sparks, its item joins the stack and a figure hangs there.
void SolveTarget(int k)
{
    const Layout& l = Round.layout;
    const int x = ColumnX(k);
    PutSprite(Sprite::Target, k, x - l.s, l.r - l.s, platform::XORPut);
    Sparkle(k);
    common::ToneTicks(SolvedToneHz);
    ++Round.hits;
    PutStackItem(Round.hits, platform::XORPut);
    PutSprite(Sprite::Figure, 1, x - l.item, l.r - l.item, platform::XORPut);
    if (Round.hits < 5) {
        Round.target_value[k - 1] = SolvedValue;
        ++Round.next_index;
    }
}

void Fire()
{
    Fly();
    const int k = Round.dart_x / Round.layout.c - 1;
    const uint16_t value = Round.target_value[k - 1];
    if (value == Round.ordered_value[Round.next_index - 1u]) {
        SolveTarget(k);
        PutDart(Round.dart_x, Round.dart_y);
    } else if (value == SolvedValue) {
        common::WrongBuzz(BuzzTicks);
        SayOuch();
        PutDart(Round.dart_x, Round.dart_y);
    } else {
        PutDart(Round.dart_x, Round.dart_y);
        ++Round.misses;
        DrawChanceMarker(Round.misses, false);
        common::WrongBuzz(BuzzTicks);
    }
}

void SetUpRound(uint8_t play_type, uint8_t range_choice)
{
    platform::ClearDevice();
    Round.play_type = play_type;
    Round.hits = 0;
    Round.misses = 0;
    common::TitlePanel("TANGLEWICK", common::Ink3);
    Round.layout = MakeLayout();

    BuildFigureSprite();
    platform::Randomize();
    PickFiveValues(range_choice);
    BuildTargetSprites();
    Round.ordered_value = Round.target_value;
    common::SortFive(Round.ordered_value);
    BuildDartSprites();

    // Drawn after every capture, so that each sprite holds its figure on the empty background.
    DrawSideStrip();
    DrawHorizon();
    DrawChanceMarker(1, true);
    DrawChanceMarker(2, true);

    Round.next_index = 1;
    Round.dart_x = (platform::Random(5) + 2) * Round.layout.c;
    Round.dart_y = 5 * Round.layout.r;
    PutDart(Round.dart_x, Round.dart_y);
}

void CelebrateWin()
{
    PutDart(Round.dart_x, Round.dart_y);
    common::WaitTicks(WinPauseTicks);
    ShowStack();
    common::WaitTicks(WinPauseTicks);
    DescendFigures(DescentUnitTicks);
    Wipe();
}

// One round, from a fresh screen to the last key; returns that key (Enter after a lost round).
uint8_t PlayRound(uint8_t play_type, uint8_t range_choice)
{
    const drawing::ImagesReleased release(Round.sprites);
    SetUpRound(play_type, range_choice);
    platform::RoundBegins();

    uint8_t key = 0;
    do {
        // Keys typed while the dart flew or a sound ran are lost.
        common::FlushKeys();
        key = common::ReadGameKey();
        if (key == common::SpaceKey)
            MoveDart();
        else if (key == common::EnterKey)
            Fire();
    } while (key != common::EscKey && Round.hits < 5 && Round.misses < ChancesLost);
    platform::RoundEnds(platform::ResultOf(key == common::EscKey, Round.hits == 5), Round.misses);

    if (Round.hits == 5) {
        CelebrateWin();
        common::FlushKeys();
        key = common::ReadGameKey();
    }
    return key;
}

// The keys a round takes, for a host that shows them as buttons.
constexpr std::array<platform::WantedKey, 3> PlayKeys = {{
    {"space", "\u2192", "Move Dart"},
    {"enter", "Fire", "Fire Dart"},
    {"esc", "Esc", "Restart"},
}};

}  // namespace

void PickFiveValues(uint8_t range_choice)
{
    common::DrawDistinct(Round.target_value, [range_choice] { return DrawValue(range_choice); });
}

void PlayTanglewick(uint8_t play_type, uint8_t range_choice)
{
    platform::WantKeys(PlayKeys);
    while (PlayRound(play_type, range_choice) != common::EscKey) {
    }
}

}  // namespace tanglewick
