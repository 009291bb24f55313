// SPDX-License-Identifier: GPL-3.0-or-later
// RUMBLEDUM play: the round, the function keys that reverse the train, and its departure.
#include "games/rumbledum/play.h"

#include <algorithm>
#include <array>
#include <utility>

#include "common/display.h"
#include "common/helpers.h"
#include "drawing/sprites.h"
#include "games/rumbledum/scene.h"
#include "platform/console.h"
#include "platform/graphics.h"
#include "platform/round_report.h"
#include "platform/system.h"
#include "platform/wanted_keys.h"

namespace rumbledum {
namespace {

// F1 to F10 give 0, then these codes.
constexpr uint8_t F1Code = 59;
constexpr uint8_t F10Code = 68;

// The tone of a vehicle rising or dropping, two ticks long.
constexpr uint16_t MoveToneHz = 1047;
constexpr uint8_t MoveWaitTicks = 2;
// The pause with the front of the train raised, and before the departure.
constexpr uint8_t PauseTicks = 9;
constexpr uint8_t DepartureTempo = 6;

// The ranges of the menu's letters A to C.
constexpr std::array<common::ValueRange, 3> NumberRanges = {{{10, 0}, {100, 0}, {1000, 0}}};

uint16_t DrawValue(uint8_t play_type, uint8_t range_choice)
{
    // The frame passes range 1 with Dominoes, and 1 to 3 with Numbers.
    return common::DrawInRange(NumberRanges, play_type == 2 ? range_choice : 1);
}

// A length of the departure tune, in terms of its tempo T and S = T div 3:
// t * T + s * S + times * ((thirds * T) div 3) ticks.
struct Length {
    uint8_t t = 0;
    uint8_t s = 0;
    uint8_t thirds = 0;
    uint8_t times = 0;
};

constexpr Length Nothing{};
constexpr Length T{1, 0, 0, 0};
constexpr Length S{0, 1, 0, 0};
constexpr Length TPlusS{1, 1, 0, 0};
constexpr Length SPlus8T3{0, 1, 8, 1};
constexpr Length TwoTPlus7T3{2, 0, 7, 1};
constexpr Length FourT3PlusT{1, 0, 4, 1};
constexpr Length TwoOf8T3{0, 0, 8, 2};
constexpr Length TwoT3{0, 0, 2, 1};
constexpr Length FourT3{0, 0, 4, 1};

uint8_t Ticks(const Length& l, uint8_t tempo)
{
    const int s = tempo / 3;
    return l.t * tempo + l.s * s + l.times * ((l.thirds * tempo) / 3);
}

// What one row of the tune does. A note sounds from its row until the next note or silence,
// so it goes on through the holds, the steps and the blinks after it.
enum class Beat : uint8_t {
    Note,     // sound hz, then wait its length
    Hold,     // the note goes on for its length
    Step,     // the train moves one slot to the left
    Silence,  // the speaker stops
    Blink,    // wait its length, then put the last vehicle again: it vanishes or comes back
};

struct TuneRow {
    Beat beat = Beat::Note;
    uint16_t hz = 0;
    Length length;
};

constexpr TuneRow Note(uint16_t hz, Length length)
{
    return {Beat::Note, hz, length};
}
constexpr TuneRow Hold(Length length)
{
    return {Beat::Hold, 0, length};
}
constexpr TuneRow Step{Beat::Step, 0, Nothing};
constexpr TuneRow Silence{Beat::Silence, 0, Nothing};
constexpr TuneRow Blink{Beat::Blink, 0, FourT3};

constexpr std::array<TuneRow, 67> Departure = {{
    // 1
    Note(131, T),
    Note(196, S),
    Note(220, T),
    Note(98, TPlusS),
    Note(196, S),
    Note(220, T),
    Note(196, S),
    Step,
    // 2
    Note(131, T),
    Note(196, S),
    Note(220, T),
    Note(98, TPlusS),
    Note(196, S),
    Note(220, T),
    Note(196, S),
    Step,
    // 3
    Note(659, T),
    Note(698, S),
    Note(740, T),
    Note(784, SPlus8T3),
    Step,
    Hold(T),
    Silence,
    // 4
    Note(784, S),
    Note(880, T),
    Note(988, S),
    Note(1047, T),
    Note(1175, S),
    Note(1047, T),
    Note(659, S),
    Step,
    // 5
    Note(880, T),
    Note(784, TwoTPlus7T3),
    Step,
    Hold(FourT3PlusT),
    // 6
    Note(880, TPlusS),
    Note(784, S),
    Note(659, T),
    Note(587, S),
    Step,
    Hold(TwoOf8T3),
    Step,
    Hold(TwoT3),
    // 7
    Note(880, TwoT3),
    Silence,
    Note(880, TwoT3),
    Silence,
    Note(880, TwoT3),
    Silence,
    Note(880, TwoT3),
    Note(784, TwoT3),
    Note(659, TwoT3),
    Note(523, TwoT3),
    Step,
    // 8
    Note(523, T),
    Note(196, S),
    Note(220, T),
    Note(98, TPlusS),
    Note(196, S),
    Note(220, T),
    Note(196, S),
    Step,
    // 9: the last vehicle, alone in slot 0, blinks out
    Note(131, Nothing),
    Blink,
    Blink,
    Blink,
    Silence,
}};
static_assert(Departure.back().beat == Beat::Silence, "every row of the tune is written");

// Step k of the departure: the vehicles from k on close up one slot to the left, and the
// front one leaves the rails.
void DepartureStep(size_t k)
{
    for (size_t e = k; e < TrainLength; ++e) PutCar(e);
    for (size_t e = k + 1; e < TrainLength; ++e) {
        Round.cars[e].left = RailsLeft(e - k - 1);
        Round.cars[e].top = RailsTop();
        PutCar(e);
    }
}

// Vehicle k, already erased where it was, drops onto the rails in slot k.
void DropToRails(size_t k)
{
    common::WaitTicks(MoveWaitTicks);
    Round.cars[k].left = RailsLeft(k);
    Round.cars[k].top = RailsTop();
    PutCar(k);
    common::ToneTicks(MoveToneHz);
}

// One round, from a fresh screen to the last key; returns that key.
uint8_t PlayRound(uint8_t play_type, uint8_t range_choice)
{
    const drawing::ReleasedOnExit release(ReleaseCars);
    platform::ClearDevice();
    // Hercules has no palette, and the suite never sets one there.
    if (!common::OnHercules()) common::SetGamePalette(0);
    platform::SetViewPort(0, 1, common::MaxX, common::MaxY - 1, platform::ClipOn);
    Round.play_type = play_type;
    Round.layout = MakeLayout();
    platform::Randomize();
    ChooseTrainValues(play_type, range_choice);
    Round.sorted_values = Round.train_values;
    common::SortTen(Round.sorted_values);
    SetUpScene();
    platform::RoundBegins();

    uint8_t key = 0;
    bool in_order = false;
    uint16_t reversals = 0;
    do {
        // Keys typed while the train moved are lost.
        common::FlushKeys();
        key = platform::ReadKey();
        if (key == 0) {
            key = platform::ReadKey();
            if (key >= F1Code && key <= F10Code) {
                ReverseFront(key - F1Code + 1);
                ++reversals;
            }
        }
        // Every key counts: a train that stands in order from the start leaves on the first.
        in_order = Round.train_values == Round.sorted_values;
    } while (key != common::EscKey && !in_order);
    platform::RoundEnds(platform::ResultOf(key == common::EscKey, true), reversals);

    if (key != common::EscKey) {
        common::WaitTicks(PauseTicks);
        DepartureTune(DepartureTempo);
        common::FlushKeys();
        key = common::ReadGameKey();
    }
    return key;
}

// The keys a round takes, for a host that shows them as buttons.
constexpr std::array<platform::WantedKey, 11> PlayKeys = {{
    {"f1", "1", "Reverse 1"},
    {"f2", "2", "Reverse 2"},
    {"f3", "3", "Reverse 3"},
    {"f4", "4", "Reverse 4"},
    {"f5", "5", "Reverse 5"},
    {"f6", "6", "Reverse 6"},
    {"f7", "7", "Reverse 7"},
    {"f8", "8", "Reverse 8"},
    {"f9", "9", "Reverse 9"},
    {"f10", "10", "Reverse 10"},
    {"esc", "Esc", "Restart"},
}};

}  // namespace

void ChooseTrainValues(uint8_t play_type, uint8_t range_choice)
{
    common::DrawDistinct(Round.train_values,
                         [play_type, range_choice] { return DrawValue(play_type, range_choice); });
}

void ReverseFront(uint8_t n)
{
    const size_t count = std::min<size_t>(n, TrainLength);
    if (count == 0) return;
    for (size_t i = 0; i < count; ++i) {
        common::WaitTicks(MoveWaitTicks);
        MoveCar(i, Round.cars[i].left, RaisedTop());
        common::ToneTicks(MoveToneHz);
    }
    common::WaitTicks(PauseTicks);

    // The outermost raised pair drops first; when n is odd the middle vehicle drops back into
    // its own slot.
    const size_t pairs = count / 2 + count % 2;
    for (size_t i = 0; i < pairs; ++i) {
        const size_t j = count - 1 - i;
        PutCar(j);
        if (i != j) {
            CarSprite spare = std::move(Round.cars[i]);
            Round.cars[i] = std::move(Round.cars[j]);
            DropToRails(i);
            Round.cars[j] = std::move(spare);
            PutCar(j);
        }
        DropToRails(j);
    }
    for (size_t i = 0; i < pairs; ++i)
        std::swap(Round.train_values[i], Round.train_values[count - 1 - i]);
}

void DepartureTune(uint8_t tempo)
{
    if (tempo > 8) tempo = 6;
    size_t step = 0;
    for (const TuneRow& row : Departure) {
        switch (row.beat) {
            case Beat::Note:
                platform::Sound(row.hz);
                // The last note has no length of its own: it sounds under the blinks.
                if (Ticks(row.length, tempo) > 0) common::WaitTicks(Ticks(row.length, tempo));
                break;
            case Beat::Hold:
                common::WaitTicks(Ticks(row.length, tempo));
                break;
            case Beat::Step:
                DepartureStep(step++);
                break;
            case Beat::Silence:
                platform::NoSound();
                break;
            case Beat::Blink:
                common::WaitTicks(Ticks(row.length, tempo));
                PutCar(TrainLength - 1);
                break;
        }
    }
}

void PlayRumbledum(uint8_t play_type, uint8_t range_choice)
{
    platform::WantKeys(PlayKeys);
    while (PlayRound(play_type, range_choice) != common::EscKey) {
    }
}

}  // namespace rumbledum
