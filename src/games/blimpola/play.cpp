// SPDX-License-Identifier: GPL-3.0-or-later
// BLIMPOLA play: the round, the key loop, firing at the targets and the won round.
#include "games/blimpola/play.h"

#include <array>

#include "common/display.h"
#include "common/helpers.h"
#include "drawing/sprites.h"
#include "games/blimpola/scene.h"
#include "platform/console.h"
#include "platform/graphics.h"
#include "platform/round_report.h"
#include "platform/system.h"
#include "platform/wanted_keys.h"

namespace blimpola {
namespace {

// The ticks each step of a burst and of a buzz lasts.
constexpr uint8_t EffectTicks = 4;

// The ranges of the menu's letters A to D.
constexpr std::array<common::ValueRange, 4> ValueRanges = {{{5, 1}, {5, 0}, {5, 5}, {10, 0}}};

// The gun takes the item of a target not hit yet.
void ChooseGunItem()
{
    do {
        Round.a = platform::Random(5) + 1;
    } while (Round.v[Round.a - 1u] == HitValue);
    Round.current = Round.v[Round.a - 1u];
}

// One column to the right; from the fifth back to the first.
void MoveGun()
{
    PutGun(Round.gun_x);
    common::WrapAdd(Round.gun_x, Round.layout.c, Round.layout.c, (5 * common::MaxX) / 6);
    PutGun(Round.gun_x);
}

void Fire()
{
    const Layout& l = Round.layout;
    const int quarter = l.u >> 2;
    const int shot_x = Round.gun_x - quarter;
    int shot_y = l.gy - l.u - quarter;  // just above the barrel
    do {
        shot_y = shot_y - (quarter + 1);
        PutSprite(Sprite::Shot, 1, shot_x, shot_y, platform::XORPut);
        common::CrackleSound();
        PutSprite(Sprite::Shot, 1, shot_x, shot_y, platform::XORPut);
    } while (shot_y > l.ty);

    const int k = (shot_x + quarter) / l.c;
    Round.column_hit = k;
    const int x = k * l.c;
    uint16_t& value = Round.v[k - 1];
    if (value == Round.current) {
        HitBurst(x - l.u, l.ty - l.u, EffectTicks);
        PutSprite(Sprite::Smile, 1, x - l.s, l.ty - l.s, platform::CopyPut);
        // The gun's item is taken off and put back, the next one if targets are left.
        PutGun(Round.gun_x);
        ++Round.hits;
        if (Round.hits < 5) {
            value = HitValue;
            ChooseGunItem();
        }
        PutGun(Round.gun_x);
    } else if (value == HitValue) {
        SolvedBuzz(x - l.s, l.ty - l.s, EffectTicks);
        ++Round.misses;
    } else {
        common::WrongBuzz(EffectTicks);
        ++Round.misses;
    }
}

// One round, from a fresh screen to the last key; returns that key.
uint8_t PlayRound(uint8_t play_type, uint8_t range_choice)
{
    const drawing::ImagesReleased release(Round.sprites);
    platform::ClearDevice();
    Round.play_type = play_type;
    Round.layout = MakeLayout();
    Round.hits = 0;
    Round.column_hit = 0;
    Round.misses = 0;
    platform::RoundBegins();
    common::TitlePanel("BLIMPOLA", common::Ink2);

    BuildCreatureSprites();
    platform::Randomize();
    ChooseTargetValues(range_choice);
    BuildTargetSprites();
    BuildGunSprites();
    DrawLandscape();

    ChooseGunItem();
    // The gun starts under one of the first four targets, never the fifth.
    Round.gun_x = (platform::Random(4) + 1) * Round.layout.c;
    PutGun(Round.gun_x);

    uint8_t key = 0;
    do {
        // Keys typed while a shot or a sound ran are lost.
        common::FlushKeys();
        key = common::ReadGameKey();
        if (key == common::SpaceKey)
            MoveGun();
        else if (key == common::EnterKey)
            Fire();
    } while (key != common::EscKey && Round.hits < 5);
    platform::RoundEnds(platform::ResultOf(key == common::EscKey, Round.hits == 5), Round.misses);

    if (Round.hits == 5) {
        WinCelebration();
        common::FlushKeys();
        key = common::ReadGameKey();
    }
    return key;
}

// The keys a round takes, for a host that shows them as buttons.
constexpr std::array<platform::WantedKey, 3> PlayKeys = {{
    {"space", "\u2192", "Move Gun"},
    {"enter", "Fire", "Fire Gun"},
    {"esc", "Esc", "Restart"},
}};

}  // namespace

void ChooseTargetValues(uint8_t range_choice)
{
    common::DrawDistinct(Round.v, Round.scratch,
                         [range_choice] { return common::DrawInRange(ValueRanges, range_choice); });
}

void PlayBlimpola(uint8_t play_type, uint8_t range_choice)
{
    platform::WantKeys(PlayKeys);
    while (PlayRound(play_type, range_choice) != common::EscKey) {
    }
}

}  // namespace blimpola
