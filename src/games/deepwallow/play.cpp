// SPDX-License-Identifier: GPL-3.0-or-later
// DEEPWALLOW play: the round, the key loop, the torpedoes and the end of a round.
#include "games/deepwallow/play.h"

#include <array>

#include "common/display.h"
#include "common/helpers.h"
#include "drawing/sprites.h"
#include "games/deepwallow/scene.h"
#include "platform/console.h"
#include "platform/graphics.h"
#include "platform/round_report.h"
#include "platform/system.h"
#include "platform/wanted_keys.h"
#include "score/score.h"

namespace deepwallow {
namespace {

constexpr uint8_t BuzzTicks = 3;
constexpr uint8_t PauseTicks = 9;
constexpr uint16_t RiseHz = 784;
// The phrase of the tune that greets the secret ship.
constexpr uint8_t FoundPhrase = 10;

// The ranges of the menu's letters A to C (the frame passes 1 to 3).
constexpr std::array<common::ValueRange, 3> NumberRanges = {{{10, 0}, {100, 0}, {1000, 0}}};

// Dominoes draw from the first range.
uint16_t DrawOneNumber(uint8_t play_type, uint8_t range_choice)
{
    return common::DrawInRange(NumberRanges, play_type == 1 ? 1 : range_choice);
}

// The column under the submarine.
int SubmarineColumn()
{
    return (Round.sub_x - Round.layout.half_column) / (2 * Round.layout.half_column);
}

// One column either way; past the last column the submarine comes back at the first.
void MoveSubmarine(int direction)
{
    const int32_t w = Round.layout.w;
    const int step = (w * 2 * direction) / 20;
    PutSubmarine(Round.torpedoes);
    common::WrapAdd(Round.sub_x, step, Round.layout.half_column, 19 * Round.layout.half_column);
    PutSubmarine(Round.torpedoes);
}

// One torpedo fewer: the submarine shows one porthole fewer.
void SpendTorpedo()
{
    PutSubmarine(Round.torpedoes);
    --Round.torpedoes;
    PutSubmarine(Round.torpedoes);
}

void Fire()
{
    TorpedoFlight();
    const int i = SubmarineColumn();
    const uint16_t number = Round.numbers[i];
    if (Round.ships[i].moved != 0) {
        // Nothing there: the torpedo is not spent.
        common::WrongBuzz(BuzzTicks);
    } else if (number > Round.secret_number) {
        common::WrongBuzz(BuzzTicks);
        SpendTorpedo();
        RiseIntoZone(i, false);
    } else if (number < Round.secret_number) {
        common::WrongBuzz(BuzzTicks);
        SpendTorpedo();
        RiseIntoZone(i, true);
    } else {
        Round.won = 1;
        SpendTorpedo();
        ShipToChest(i);
        score::PlayPhrase(score::Game::Deepwallow, FoundPhrase);
        common::WaitTicks(2);
        platform::NoSound();
    }
}

// The secret ship shown, the clues named, every ship left on the sea risen into its zone, and
// after a win the parade.
void EndRound()
{
    common::WaitTicks(PauseTicks);
    PutSubmarine(Round.torpedoes);
    if (Round.won == 0) RevealSecret();
    DrawBigChest();
    NameLabels();
    common::WaitTicks(PauseTicks);
    for (int i = 0; i < ShipCount; ++i) {
        if (Round.ships[i].moved != 0) continue;
        common::ToneTicks(RiseHz);
        RiseIntoZone(i, Round.numbers[i] < Round.secret_number);
        common::WaitTicks(PauseTicks);
    }
    if (Round.won != 0) Parade();
}

// One round, from a fresh screen to the last key; returns that key.
uint8_t PlayRound(uint8_t play_type, uint8_t range_choice, uint8_t order_type,
                  const score::Counters& counters)
{
    const drawing::ReleasedOnExit release(ReleaseImages);
    Round.play_type = play_type;
    Round.torpedoes = FullTorpedoes;
    Round.won = 0;
    platform::RoundBegins();
    platform::ClearDevice();
    score::ScoreHeader(score::Game::Deepwallow, counters);

    platform::Randomize();
    ChooseTenNumbers(play_type, range_choice);
    if (order_type == 1) common::SortTen(Round.numbers);
    Round.sorted = Round.numbers;
    common::SortTen(Round.sorted);
    DrawRound();

    Round.secret_index = platform::Random(ShipCount);
    Round.secret_number = Round.numbers[Round.secret_index];
    Round.sub_x = ColumnX(platform::Random(ShipCount));
    PutSubmarine(Round.torpedoes);

    uint8_t key = 0;
    while (Round.won == 0 && Round.torpedoes > 0) {
        // Keys typed while a torpedo flew or a sound ran are lost.
        common::FlushKeys();
        key = common::ReadGameKey();
        if (key == common::SpaceKey || key == common::RightKey)
            MoveSubmarine(1);
        else if (key == common::LeftKey)
            MoveSubmarine(-1);
        else if (key == common::EnterKey || key == common::UpKey)
            Fire();
        else if (key == common::EscKey)
            break;
    }
    platform::RoundEnds(platform::ResultOf(key == common::EscKey, Round.won != 0),
                        FullTorpedoes - Round.torpedoes);
    if (key == common::EscKey) return key;

    EndRound();
    platform::NoSound();
    common::FlushKeys();
    return common::ReadGameKey();
}

// The keys a round takes, for a host that shows them as buttons.
constexpr std::array<platform::WantedKey, 4> PlayKeys = {{
    {"left", "\u2190", "Move Submarine"},
    {"right", "\u2192", "Move Submarine"},
    {"enter", "Fire", "Fire Torpedo"},
    {"esc", "Esc", "Restart"},
}};

}  // namespace

void ChooseTenNumbers(uint8_t play_type, uint8_t range_choice)
{
    common::DrawDistinct(Round.numbers, Round.work, [play_type, range_choice] {
        return DrawOneNumber(play_type, range_choice);
    });
}

void PlayDeepwallow(uint8_t play_type, uint8_t range_choice, uint8_t order_type)
{
    platform::WantKeys(PlayKeys);
    score::Counters counters;
    const score::Settings settings = {play_type, range_choice, 0, order_type};
    while (!score::RoundBookkeeping(score::Game::Deepwallow, counters, settings)) {
        // Esc, in a round or after it, leaves without counting the round.
        if (PlayRound(play_type, range_choice, order_type, counters) == common::EscKey) return;
        counters.RoundWon = Round.won;
    }
}

}  // namespace deepwallow
