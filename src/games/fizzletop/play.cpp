// SPDX-License-Identifier: GPL-3.0-or-later
// FIZZLETOP play: the round, the play loop with its countdown, the keys and the Shift keys.
#include "games/fizzletop/play.h"

#include <array>

#include "common/display.h"
#include "common/helpers.h"
#include "drawing/sprites.h"
#include "games/fizzletop/scene.h"
#include "platform/bios.h"
#include "platform/console.h"
#include "platform/graphics.h"
#include "platform/machine.h"
#include "platform/round_report.h"
#include "platform/system.h"
#include "platform/wanted_keys.h"
#include "score/score.h"

namespace fizzletop {
namespace {

constexpr uint8_t LessKey = ',';
constexpr uint8_t GreaterKey = '.';

constexpr uint8_t CountdownStart = 90;
// The last countdown steps, those that bring it below this, buzz.
constexpr uint8_t BuzzBelow = 10;

// What a speed level sets: the chances and the ticks of a countdown step; the strip shows the
// level's name from score::SpeedNames.
struct Speed {
    uint8_t chances = 4;
    uint16_t step_ticks = 0;
};
constexpr std::array<Speed, score::SpeedNames.size()> Speeds = {{
    {4, 65535},  // a step an hour: no limit in practice
    {4, 9},
    {3, 6},
    {2, 3},
    {1, 2},
}};

// The speed levels are 0 to 4; anything else plays as 0.
uint8_t KnownSpeed(uint8_t speed_level)
{
    return speed_level < Speeds.size() ? speed_level : 0;
}

// Values are drawn from 0 up to one less than this, by range; Dominoes always 0..9.
constexpr std::array<uint16_t, 3> RangeSizes = {10, 100, 1000};

uint16_t RangeSize(uint8_t play_type, uint8_t range_choice)
{
    if (play_type == 1 || range_choice < 1 || range_choice > RangeSizes.size()) return 10;
    return RangeSizes[range_choice - 1u];
}

bool AllDone()
{
    for (const StarRecord& star : Round.stars)
        if (star.done == 0) return false;
    return true;
}

// The play viewport: under the title strip, and above the countdown strip when it shows.
void PlayViewport(bool strip)
{
    const int h = platform::TextHeight("M");
    const int bottom = strip ? common::MaxY - (h + 5) : common::MaxY - 1;
    platform::SetViewPort(0, h + 5, common::MaxX, bottom, platform::ClipOn);
}

void Wrong()
{
    common::WrongBuzz(3);
    // A key and a Shift key judged wrong in the same pass of the last chance must not wrap the
    // count round to 255 and play on.
    if (Round.chances_left == 0) return;
    --Round.chances_left;
    DrawChanceOval(Round.chances_left, 0);
}

void JudgeGreater()
{
    const int i = Round.current;
    if (Round.star_value[i] > Round.reference_value)
        MoveToGreater(i, Round.sparkle_count);
    else
        Wrong();
}

void JudgeLess()
{
    const int i = Round.current;
    if (Round.star_value[i] < Round.reference_value)
        MoveToLess(i, Round.sparkle_count);
    else
        Wrong();
}

// Fires at the gun's column; a shot at any other column than the star on show only buzzes.
bool ShotHitsTheStarOnShow()
{
    FireShot();
    if (Round.hit_column == Round.current) return true;
    common::WrongBuzz(3);
    return false;
}

void MoveGun(int step)
{
    const int u = Round.layout.u;
    PutGun();
    common::WrapAdd(Round.gun_x, step, u, 19 * u);
    PutGun();
}

void ShowNextStar()
{
    if (Round.stars[Round.current].done == 0) return;
    do {
        Round.current = platform::Random(StarCount);
    } while (Round.stars[Round.current].done != 0);
    PutStar(Round.current);
}

void CountdownStep(bool strip)
{
    if (common::TickDistance(platform::BiosTicks(), Round.tick_stamp) < Round.step_ticks) return;
    WriteCountdown(Round.countdown, 0);
    --Round.countdown;
    if (Round.countdown < BuzzBelow) common::WrongBuzz(1);
    WriteCountdown(Round.countdown, 3);
    PlayViewport(strip);
    // Read afresh: the buzz's ticks count towards the next step, as a shot's do.
    Round.tick_stamp = platform::BiosTicks();
}

// One key of the play loop; returns the key, 0 when none was waiting.
uint8_t PlayKey()
{
    if (!platform::KeyPressed()) return 0;
    uint8_t key = platform::UpCase(platform::ReadKey());
    if (key == 0) key = platform::ReadKey();
    const int column_step = ((common::MaxX + 1) * 2) / 20;
    if (key == common::SpaceKey || key == common::RightKey) {
        MoveGun(column_step);
    } else if (key == common::LeftKey) {
        MoveGun(-column_step);
    } else if (key == LessKey) {
        if (ShotHitsTheStarOnShow()) JudgeLess();
    } else if (key == GreaterKey) {
        if (ShotHitsTheStarOnShow()) JudgeGreater();
    }
    return key;
}

// A held Shift key fires once a pass; with both held GREATER is judged first, then LESS.
void ShiftKeys()
{
    ShiftFire& fire = Round.shift_fire;
    if (RightShiftDown() || LeftShiftDown() || fire.greater || fire.less) {
        fire.greater = RightShiftDown();
        fire.less = LeftShiftDown();
        if (ShotHitsTheStarOnShow()) {
            if (fire.greater) JudgeGreater();
            if (fire.less) JudgeLess();
        }
    }
    fire = {};
}

// How a round ended.
enum class Ending : uint8_t { Esc, TimeUp, Next };

void SetUpRound(uint8_t play_type, uint8_t range_choice, uint8_t speed_level,
                const score::Counters& counters)
{
    const Speed& speed = Speeds[KnownSpeed(speed_level)];
    const bool strip = speed_level != 0;
    Round.play_type = play_type;
    Round.chances_left = speed.chances;
    Round.step_ticks = speed.step_ticks;
    Round.sparkle_count = common::OnHercules() ? 75 : 25;
    Round.hit_column = 0;

    platform::ClearDevice();
    score::ScoreHeader(score::Game::Fizzletop, counters);
    PlayViewport(false);
    if (strip) {
        CountdownFooter(score::SpeedNames[KnownSpeed(speed_level)], "COUNTDOWN", common::Ink2);
        WriteCountdown(Round.countdown, common::Ink3);
        PlayViewport(true);
    }

    Round.layout = MakeLayout();
    platform::Randomize();
    PickTenValues(play_type, range_choice);
    BuildSprites();
    Round.sorted_value = Round.star_value;
    common::SortTen(Round.sorted_value);
    DrawHill();

    // Never the smallest or the largest value, so that both zones get a star.
    do {
        Round.reference = platform::Random(StarCount);
    } while (Round.star_value[Round.reference] == Round.sorted_value[0] ||
             Round.star_value[Round.reference] == Round.sorted_value[StarCount - 1]);
    Round.reference_value = Round.star_value[Round.reference];
    ShowReference();
    platform::SetTextStyle(platform::DefaultFont, platform::HorizDir, 1);
    platform::SetTextJustify(platform::CenterText, platform::TopText);

    Round.gun_x = StarColumnX(platform::Random(StarCount));
    Round.gun_y = Round.layout.gun_y;
    PutGun();
    do {
        Round.current = platform::Random(StarCount);
    } while (Round.stars[Round.current].done != 0);
}

// One round from a fresh screen to its end.
Ending PlayRound(uint8_t play_type, uint8_t range_choice, uint8_t speed_level,
                 score::Counters& counters)
{
    const drawing::ReleasedOnExit release(ReleaseSprites);
    const bool strip = speed_level != 0;
    SetUpRound(play_type, range_choice, speed_level, counters);
    platform::RoundBegins();

    common::FlushKeys();
    if (platform::ReadKey() == common::EscKey) {
        platform::RoundEnds(platform::RoundResult::Left, 0);
        return Ending::Esc;
    }
    // All the stars vanish but the one on show.
    for (int i = 0; i < StarCount; ++i)
        if (Round.stars[i].done == 0) PutStar(i);
    PutStar(Round.current);

    // The second code of an arrow key that started the round goes too.
    common::FlushKeys();
    while (!platform::KeyPressed() && !LeftShiftDown() && !RightShiftDown()) {
    }
    Round.shift_fire = {RightShiftDown(), LeftShiftDown()};
    Round.tick_stamp = platform::BiosTicks();

    uint8_t key = 0;
    do {
        ShowNextStar();
        CountdownStep(strip);
        key = PlayKey();
        ShiftKeys();
        counters.RoundWon = AllDone() ? 1 : 0;
    } while (key != common::EscKey && counters.RoundWon == 0 && Round.chances_left != 0 &&
             Round.countdown != 0);
    platform::RoundEnds(
        platform::ResultOf(key == common::EscKey, counters.RoundWon != 0, Round.countdown == 0),
        Speeds[KnownSpeed(speed_level)].chances - Round.chances_left);

    if (key == common::EscKey) return Ending::Esc;
    if (Round.countdown == 0) return Ending::TimeUp;
    AnswersDisplay();
    if (counters.RoundWon != 0) LineUp();
    platform::NoSound();
    common::FlushKeys();
    return common::ReadGameKey() == common::EscKey ? Ending::Esc : Ending::Next;
}

// The keys a round takes, for a host that shows them as buttons.
constexpr std::array<platform::WantedKey, 5> PlayKeys = {{
    {"left", "\u2190", "Move Gun"},
    {"right", "\u2192", "Move Gun"},
    {",", "<", "LESS"},
    {".", ">", "GREATER"},
    {"esc", "Esc", "Restart"},
}};

}  // namespace

void PickTenValues(uint8_t play_type, uint8_t range_choice)
{
    const uint16_t size = RangeSize(play_type, range_choice);
    common::DrawDistinct(Round.star_value, [size] { return platform::Random(size); });
}

bool LeftShiftDown()
{
    return (platform::BiosKeyboardFlags() & platform::LeftShiftBit) != 0;
}

bool RightShiftDown()
{
    return (platform::BiosKeyboardFlags() & platform::RightShiftBit) != 0;
}

void PlayFizzletop(uint8_t play_type, uint8_t range_choice, uint8_t speed_level)
{
    platform::WantKeys(PlayKeys);
    score::Counters counters;
    const score::Settings settings = {play_type, range_choice, speed_level, 0};
    while (true) {
        Round.countdown = CountdownStart;
        Round.shift_fire = {};
        if (score::RoundBookkeeping(score::Game::Fizzletop, counters, settings)) return;
        if (PlayRound(play_type, range_choice, speed_level, counters) == Ending::Esc) return;
    }
}

}  // namespace fizzletop
