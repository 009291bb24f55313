// SPDX-License-Identifier: GPL-3.0-or-later
// GRUMBLINS play: the rounds, the loop that steps the invaders and takes keys, firing, the win.
#include "games/grumblins/play.h"

#include <array>

#include "common/display.h"
#include "common/helpers.h"
#include "drawing/sprites.h"
#include "games/grumblins/scene.h"
#include "platform/bios.h"
#include "platform/console.h"
#include "platform/graphics.h"
#include "platform/round_report.h"
#include "platform/system.h"
#include "platform/wanted_keys.h"
#include "score/score.h"

namespace grumblins {
namespace {

constexpr uint16_t StepHz = 131;
constexpr uint16_t HitHz = 1047;
constexpr uint8_t WrongBuzzTicks = 4;
constexpr uint8_t FlightTempoTicks = 3;

// The ranges of the menu's letters A to E.
constexpr std::array<common::ValueRange, 5> NumberRanges = {
    {{5, 1}, {5, 0}, {5, 5}, {10, 0}, {100, 0}}};

// How a round ended.
enum class Outcome : uint8_t { Lost, Won, Left };

void MoveJug(int step)
{
    const int c = Round.layout.column_width;
    PutJug(Round.jug_x, Round.jug_y);
    common::WrapAdd(Round.jug_x, step, 2 * c, 6 * c);
    PutJug(Round.jug_x, Round.jug_y);
}

// One invader not yet hit steps down at tick `now`; false when it has landed.
bool InvaderStep(uint32_t now)
{
    int i = 0;
    do {
        i = platform::Random(5) + 1;
    } while (Round.invaders[i - 1].hit != 0);
    StepInvader(i);
    const Layout& l = Round.layout;
    const int ground = 4 * l.row - l.radius;
    if (Round.invaders[i - 1].top >= ground) return false;
    Round.last_step = now;
    platform::Sound(StepHz);
    common::WaitTicks(1);
    platform::NoSound();
    return true;
}

// Fires at the column under the jug; false when the shot lost the round.
bool Fire()
{
    const int i = Round.jug_x / Round.layout.column_width - 1;
    Invader& inv = Round.invaders[i - 1];
    // A live invader stops the shot at its centre; an empty column lets it cross the band.
    ShotFlight(inv.hit == 0 ? inv.top + Round.layout.radius : Round.layout.row);
    uint16_t& value = Round.column_values[i - 1];
    if (value == Round.targets[Round.target_index - 1u]) {
        RemoveInvader(i);
        inv.hit = 1;
        common::ToneTicks(HitHz);
        PutJug(Round.jug_x, Round.jug_y);
        ++Round.hits;
        StackNumber(Round.hits);
        if (Round.hits < 5) {
            value = HitValue;
            ++Round.target_index;
        }
        PutJug(Round.jug_x, Round.jug_y);
        return true;
    }
    common::WrongBuzz(WrongBuzzTicks);
    if (inv.hit != 0) return true;
    ++Round.wrong_shots;
    return Round.wrong_shots < 1;
}

// The invaders drift down while the child moves the jug and fires, until the round ends.
Outcome RunRound(uint8_t step_limit)
{
    while (true) {
        const uint32_t now = platform::BiosTicks();
        if (common::TickDistance(now, Round.last_step) >= step_limit && !InvaderStep(now))
            return Outcome::Lost;
        if (platform::KeyPressed()) {
            const uint8_t key = common::ReadGameKey();
            if (key == common::SpaceKey || key == common::RightKey) {
                MoveJug(Round.layout.column_width);
            } else if (key == common::LeftKey) {
                MoveJug(-Round.layout.column_width);
            } else if (key == common::EnterKey || key == common::UpKey) {
                if (!Fire()) return Outcome::Lost;
            } else if (key == common::EscKey) {
                return Outcome::Left;
            }
        }
        if (Round.hits == 5) return Outcome::Won;
    }
}

// One round, from a fresh screen to its end; after a win, the key that follows decides.
Outcome PlayRound(uint8_t play_type, uint8_t range_choice, uint8_t speed_level,
                  const score::Counters& counters)
{
    const drawing::ImagesReleased release(Round.sprites);
    const uint8_t step_limit = StepLimit(speed_level);
    platform::RoundBegins();
    platform::ClearDevice();
    score::ScoreHeader(score::Game::Grumblins, counters);
    platform::Randomize();

    Round.play_type = play_type;
    Round.layout = MakeLayout();
    ChooseFiveNumbers(range_choice);
    Round.column_values = Round.numbers;
    Round.targets = Round.numbers;
    common::SortFive(Round.targets);
    Round.target_index = 1;
    Round.hits = 0;
    Round.wrong_shots = 0;
    DrawRound();

    // The first key starts the invaders and is not taken here: it acts in the loop too.
    common::FlushKeys();
    Round.last_step = platform::BiosTicks();
    while (!platform::KeyPressed()) {
    }

    const Outcome outcome = RunRound(step_limit);
    platform::RoundEnds(platform::ResultOf(outcome == Outcome::Left, outcome == Outcome::Won),
                        Round.wrong_shots);
    if (outcome != Outcome::Won) return outcome;
    EndOfRoundScale();
    CelebrationFlight(FlightTempoTicks);
    common::FlushKeys();
    return common::ReadGameKey() == common::EscKey ? Outcome::Left : Outcome::Won;
}

// The keys a round takes, for a host that shows them as buttons.
constexpr std::array<platform::WantedKey, 4> PlayKeys = {{
    {"left", "\u2190", "Move Jug"},
    {"right", "\u2192", "Move Jug"},
    {"enter", "Fire", "Fire Jug"},
    {"esc", "Esc", "Restart"},
}};

}  // namespace

uint8_t StepLimit(uint8_t speed_level)
{
    // The frame passes 1 to 4.
    const size_t row = speed_level >= 1 && speed_level <= StepLimits.size() ? speed_level - 1u : 0;
    return StepLimits[row];
}

void ChooseFiveNumbers(uint8_t range_choice)
{
    common::DrawDistinct(Round.numbers, Round.scratch, [range_choice] {
        return common::DrawInRange(NumberRanges, range_choice);
    });
}

void PlayGrumblins(uint8_t play_type, uint8_t range_choice, uint8_t speed_level)
{
    platform::WantKeys(PlayKeys);
    score::Counters counters;
    const score::Settings settings = {play_type, range_choice, speed_level, 0};
    while (!score::RoundBookkeeping(score::Game::Grumblins, counters, settings)) {
        const Outcome outcome = PlayRound(play_type, range_choice, speed_level, counters);
        if (outcome == Outcome::Left) return;
        counters.RoundWon = outcome == Outcome::Won ? 1 : 0;
    }
}

}  // namespace grumblins
