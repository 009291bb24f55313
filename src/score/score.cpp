// SPDX-License-Identifier: GPL-3.0-or-later
// The score record: round bookkeeping, the score header, the record screen and the reward tunes.
#include "score/score.h"

#include <array>
#include <span>

#include "common/display.h"
#include "common/helpers.h"
#include "platform/console.h"
#include "platform/graphics.h"
#include "platform/round_report.h"
#include "platform/wanted_keys.h"

namespace score {

// Counts finished rounds for a play loop and, once their number equals ScoreLevel, shows a summary
// screen that blocks until C is typed. RoundBookkeeping has to run before ScoreHeader on each
// pass, because it advances the counters the header prints. The caller owns those counters;
// ScoreLevel is the shared state, deciding both the round limit and the header's form. Texts that
// differ per game come from the constant table Games, which also holds two of the tunes as
// phrases; GRUMBLINS's tune is built from verses instead. Both kinds of tune end up in PlayNote,
// which blocks for each note's length.
uint8_t ScoreLevel = NoScoring;

namespace {

// ---- Names of the settings, indexed by the setting's value ----------------------------

using NameTable = std::span<const std::string_view>;

// GRUMBLINS and FIZZLETOP spell Numbers with a blank after it, DEEPWALLOW without.
constexpr std::array<std::string_view, 3> PlayNames = {"", "DOMINOES", "NUMBERS "};
constexpr std::array<std::string_view, 3> DeepwallowPlayNames = {"", "DOMINOES", "NUMBERS"};
// The names start at index 1 in these tables, so a setting left at 0 prints its label with no
// name: range_choice 3 gives "5 to 9" here, 0 gives "".
constexpr std::array<std::string_view, 6> GrumblinsRangeNames = {"",       "1 to 5", "0 to 4",
                                                                 "5 to 9", "0 to 9", "0 to 99"};
constexpr std::array<std::string_view, 4> ThreeRangeNames = {"", "0 to 9", "0 to 99", "0 to 999"};
constexpr std::array<std::string_view, 3> OrderNames = {"", "NUMBER", "RANDOM"};

// A summary line that names a setting: its label, the names of its values, and a word after.
struct SettingLine {
    std::string_view label;
    NameTable names;
    // Which member of Settings the line shows; SummaryTexts reads it as settings.*line.value, so a
    // table entry must not leave it null.
    uint8_t Settings::*value = nullptr;
    std::string_view after;
};

// ---- Tunes -----------------------------------------------------------------------------

// One note of a phrase; off_after silences the speaker when it ends, so that two equal
// notes are heard as two.
struct Note {
    uint16_t hz = 0;
    uint8_t ticks = 0;
    // Sound returns early when the speaker already has the frequency asked for. Without the
    // silence, two 8-tick notes of 698 Hz would run together as one tone of 16 ticks.
    bool off_after = false;
};
using Phrase = std::span<const Note>;

namespace fizzletop_tune {
constexpr std::array<Note, 2> P0 = {{{698, 8, true}, {698, 8, false}}};
constexpr std::array<Note, 2> P1 = {{{1047, 8, true}, {1047, 8, false}}};
// Phrases 2 and 3 are one repeated note cut in two, so the silence between them has to come at the
// end of phrase 2; PlayPhrase adds none of its own.
constexpr std::array<Note, 1> P2 = {{{1174, 8, true}}};
constexpr std::array<Note, 1> P3 = {{{1174, 8, false}}};
constexpr std::array<Note, 1> P4 = {{{1047, 16, false}}};
constexpr std::array<Note, 2> P5 = {{{932, 8, true}, {932, 8, false}}};
constexpr std::array<Note, 2> P6 = {{{880, 8, true}, {880, 8, false}}};
constexpr std::array<Note, 1> P7 = {{{784, 8, true}}};
constexpr std::array<Note, 1> P8 = {{{784, 8, false}}};
constexpr std::array<Note, 1> P9 = {{{698, 16, false}}};
constexpr std::array<Note, 1> P13 = {{{784, 16, false}}};
// Phrases 10, 11 and 12 repeat 1, 5 and 6.
constexpr std::array<Phrase, 14> Phrases = {P0, P1, P2, P3, P4, P5, P6,
                                            P7, P8, P9, P1, P5, P6, P13};
// Indices into Phrases, so each must stay below 14. Phrases 0 to 9 last 128 ticks and 10 to 13
// last 64; with both groups played twice the tune takes 384 ticks.
constexpr std::array<uint8_t, 28> Tune = {0,  1,  2,  3,  4, 5, 6, 7, 8, 9, 10, 11, 12, 13,
                                          10, 11, 12, 13, 0, 1, 2, 3, 4, 5, 6,  7,  8,  9};
}  // namespace fizzletop_tune

namespace deepwallow_tune {
// The last note is silenced too, because phrase 1 opens on the same 784 Hz. Phrase 2 ends that way
// for phrase 3, and the repeat of this phrase does so for phrase 5.
constexpr std::array<Note, 6> P0 = {{{784, 4, true},
                                     {784, 2, true},
                                     {784, 2, true},
                                     {784, 4, true},
                                     {784, 2, true},
                                     {784, 2, true}}};
constexpr std::array<Note, 4> P1 = {
    {{784, 4, false}, {523, 4, false}, {622, 4, false}, {784, 4, false}}};
constexpr std::array<Note, 6> P2 = {{{698, 4, true},
                                     {698, 2, true},
                                     {698, 2, true},
                                     {698, 4, true},
                                     {698, 2, true},
                                     {698, 2, true}}};
constexpr std::array<Note, 4> P3 = {
    {{698, 4, false}, {466, 4, false}, {587, 4, false}, {698, 4, false}}};
constexpr std::array<Note, 4> P5 = {
    {{784, 4, false}, {880, 4, false}, {932, 4, false}, {1047, 4, false}}};
constexpr std::array<Note, 2> P6 = {{{932, 4, false}, {784, 4, false}}};
constexpr std::array<Note, 2> P7 = {{{698, 4, false}, {587, 4, false}}};
constexpr std::array<Note, 1> P8 = {{{523, 8, true}}};
constexpr std::array<Note, 1> P9 = {{{523, 8, false}}};
constexpr std::array<Note, 7> P10 = {{{784, 8, true},
                                      {784, 6, true},
                                      {784, 2, true},
                                      {784, 4, false},
                                      {523, 4, false},
                                      {622, 4, false},
                                      {784, 4, false}}};
constexpr std::array<Note, 7> P11 = {{{698, 8, true},
                                      {698, 6, true},
                                      {698, 2, true},
                                      {698, 4, false},
                                      {466, 4, false},
                                      {587, 4, false},
                                      {698, 4, false}}};
constexpr std::array<Note, 7> P12 = {{{784, 8, true},
                                      {784, 6, true},
                                      {784, 2, true},
                                      {784, 4, false},
                                      {880, 4, false},
                                      {932, 4, false},
                                      {1047, 4, false}}};
// The notes of phrases 6 to 9 joined into one phrase of 32 ticks.
constexpr std::array<Note, 6> P13 = {{{932, 4, false},
                                      {784, 4, false},
                                      {698, 4, false},
                                      {587, 4, false},
                                      {523, 8, true},
                                      {523, 8, false}}};
// Phrase 4 repeats phrase 0.
constexpr std::array<Phrase, 14> Phrases = {P0, P1, P2, P3,  P0,  P5,  P6,
                                            P7, P8, P9, P10, P11, P12, P13};
constexpr std::array<uint8_t, 14> Tune = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13};
}  // namespace deepwallow_tune

// GRUMBLINS's tune is four verses on its note table, in units of the tempo t. A verse note
// names its pitch by the table's index, and the verses after which it is silenced.
enum Pitch : uint8_t { C4, D4, E4, F4, G4, A4, B4, C5, D5, E5 };
// One bit per verse, so that a note can name several verses at once; GrumblinsTune derives the
// same bits as 1 << (verse - 1).
constexpr uint8_t Verse1 = 1;
constexpr uint8_t Verse2 = 2;
constexpr uint8_t Verse3 = 4;
constexpr uint8_t Verse4 = 8;
constexpr uint8_t EveryVerse = Verse1 | Verse2 | Verse3 | Verse4;

struct VerseNote {
    Pitch pitch = C4;
    // Length in tempo units: 2 units at 3 ticks a unit last 6 ticks.
    uint8_t units = 1;
    uint8_t off_in = 0;  // the verses in which the speaker is silenced after it
};

// Shared by the four verses, which differ in how repeated notes are parted. The second and third
// G4 are two notes in verses 1 and 2, but in verses 3 and 4 no silence falls between them and they
// sound as one of 4 units. These notes add up to 24 units, and each ending adds 8.
constexpr std::array<VerseNote, 14> VerseStart = {{
    {E4, 2, 0},
    {G4, 2, EveryVerse},
    {G4, 2, Verse1 | Verse2},
    {G4, 2, 0},
    {F4, 2, 0},
    {A4, 2, EveryVerse},
    {A4, 2, Verse1},
    {A4, 1, Verse1 | Verse2},
    {A4, 1, 0},
    {B4, 1, Verse1 | Verse3 | Verse4},
    {B4, 1, EveryVerse},
    {B4, 2, 0},
    {A4, 2, 0},
    {B4, 2, 0},
}};
// How each verse ends.
constexpr std::array<std::array<VerseNote, 3>, 4> VerseEnds = {{
    {{{C5, 2, 0}, {D5, 2, 0}, {E5, 4, 0}}},
    {{{C5, 2, 0}, {G4, 2, 0}, {C5, 4, 0}}},
    {{{C5, 2, 0}, {D5, 2, 0}, {E5, 4, 0}}},
    {{{D5, 2, 0}, {C5, 2, EveryVerse}, {C5, 4, 0}}},
}};

// ---- What differs per game -------------------------------------------------------------

struct GameRecord {
    std::string_view name;
    std::string_view record_title;
    std::array<SettingLine, 3> lines;  // the fourth line is always the score
    // The spans own nothing; they view the constexpr arrays above, which last as long as the
    // program.
    std::span<const Phrase> phrases;   // empty: the game's tune has no phrases
    std::span<const uint8_t> tune;     // the phrases of the tune, in order
};

// Indexed by the value of Game, so the entries must keep the enum's order: Grumblins, Fizzletop,
// Deepwallow.
constexpr std::array<GameRecord, 3> Games = {{
    {"GRUMBLINS",
     "GRUMBLINS - Score Record",
     {{{"Speed:  ", SpeedNames, &Settings::speed_level, ""},
       {"Play :  ", PlayNames, &Settings::play_type, ""},
       {"Range:  ", GrumblinsRangeNames, &Settings::range_choice, ""}}},
     {},
     {}},
    {"FIZZLETOP",
     "FIZZLETOP - Score Record",
     {{{"Speed:  ", SpeedNames, &Settings::speed_level, ""},
       {"Play :  ", PlayNames, &Settings::play_type, ""},
       {"Range:  ", ThreeRangeNames, &Settings::range_choice, ""}}},
     fizzletop_tune::Phrases,
     fizzletop_tune::Tune},
    {"DEEPWALLOW",
     "DEEPWALLOW - Score Record",
     {{{"Play :  ", DeepwallowPlayNames, &Settings::play_type, ""},
       {"Range:  ", ThreeRangeNames, &Settings::range_choice, ""},
       {"Order:  ", OrderNames, &Settings::order_type, " ORDER"}}},
     deepwallow_tune::Phrases,
     deepwallow_tune::Tune},
}};

// The index is not range-checked: a new Game value needs its entry in Games first.
const GameRecord& Record(Game game)
{
    return Games[static_cast<size_t>(game)];
}

// The tempo of GRUMBLINS's tune on the score record, in ticks.
constexpr uint8_t GrumblinsTempoTicks = 3;

// Blocks for the length of the note. Without off_after the tone goes on sounding after the return,
// until the next Sound or NoSound.
void PlayNote(uint16_t hz, uint8_t ticks, bool off_after)
{
    platform::Sound(hz);
    common::WaitTicks(ticks);
    if (off_after) platform::NoSound();
}

void PlayVerseNote(const VerseNote& note, uint8_t verse_bit, uint8_t t)
{
    // The length is passed on as a uint8_t, so the product must stay within 255: for the longest
    // notes, of 4 units, t may be at most 63.
    PlayNote(GrumblinsNotesHz[note.pitch], note.units * t, (note.off_in & verse_bit) != 0);
}

// A value past the end of the table yields an empty name instead of reading beyond it.
std::string_view NameOf(NameTable names, uint8_t value)
{
    return value < names.size() ? names[value] : std::string_view();
}

// Only the two real levels count; NoScoring, like any other value, gives the plain title strip.
bool ScoringOn()
{
    return ScoreLevel == 5 || ScoreLevel == 10;
}

// The record screen's one key, for a host that shows it as a button.
constexpr std::array<platform::WantedKey, 1> ContinueKeys = {{{"c", "C", "Continue"}}};

}  // namespace

std::string_view GameName(Game game)
{
    return Record(game).name;
}

// With ScoreLevel 5 the first call raises RoundsPlayed from -1 to 0 and returns false; the sixth
// call makes it 5, shows the record and returns true. The test is for equality, so a further call
// with the same counters would count on past the level.
bool RoundBookkeeping(Game game, Counters& counters, const Settings& settings)
{
    if (counters.RoundWon != 0) ++counters.RoundsWon;
    // Cleared here so that a win is counted once, even if the next round never sets the flag.
    counters.RoundWon = 0;
    ++counters.RoundsPlayed;
    // Compared as unsigned: with scoring off the record comes after the 255th round.
    if (common::AsUnsigned16(counters.RoundsPlayed) != ScoreLevel) return false;
    // Only queues the report. It has to come before the record screen, whose wait for a key is
    // when queued reports go to the host.
    platform::ScoreRecordShown(counters.RoundsWon, counters.RoundsPlayed);
    ScoreRecordScreen(game, counters, settings);
    return true;
}

void ScoreHeader(Game game, const Counters& counters)
{
    const std::string_view name = GameName(game);
    if (!ScoringOn()) {
        common::TitlePanel(name, common::Ink2);
        return;
    }
    // After three rounds with two won at level 5 the strip reads "Played: 3" and "Score: 2[5]".
    ScoreTitlePanel(
        "Played: " + common::IntToStr(counters.RoundsPlayed), name,
        "Score: " + common::IntToStr(counters.RoundsWon) + "[" + common::IntToStr(ScoreLevel) + "]",
        common::Ink2);
}

void ScoreTitlePanel(std::string_view left, std::string_view centre, std::string_view right,
                     uint8_t frame_colour)
{
    // The frame and the play viewport of the plain strip, then the three texts on it.
    common::TitlePanel("", frame_colour);
    // The strip lies outside the play viewport TitlePanel leaves, so the texts need full-screen
    // coordinates.
    common::FullViewport();
    platform::SetTextJustify(platform::CenterText, platform::TopText);
    platform::SetColor(common::Ink1);
    platform::OutTextXY(common::MaxX / 2, 2, centre);
    platform::SetTextJustify(platform::LeftText, platform::TopText);
    common::ResetColour();
    platform::OutTextXY(5, 2, left);
    platform::SetTextJustify(platform::RightText, platform::TopText);
    platform::OutTextXY(common::MaxX - 5, 2, right);
    const uint16_t th = platform::TextHeight("M");
    // Puts the play viewport back, just inside the frame and below the strip: a text height of 8
    // puts its top at 13. Right justification stays in force, so later text must set its own.
    platform::SetViewPort(1, th + 5, common::MaxX - 1, common::MaxY - 1, platform::ClipOn);
    common::ResetColour();
}

std::array<std::string, 4> SummaryTexts(Game game, const Counters& counters,
                                        const Settings& settings)
{
    std::array<std::string, 4> lines;
    const auto& setting_lines = Record(game).lines;
    for (size_t i = 0; i < setting_lines.size(); ++i) {
        const SettingLine& line = setting_lines[i];
        // For DEEPWALLOW with order_type 2 the third line becomes "Order:  RANDOM ORDER".
        lines[i] = std::string(line.label) + std::string(NameOf(line.names, settings.*line.value)) +
                   std::string(line.after);
    }
    lines[3] = "Score:  " + common::IntToStr(counters.RoundsWon) + " out of " +
               common::IntToStr(counters.RoundsPlayed);
    return lines;
}

void ScoreSummaryLines(Game game, const Counters& counters, const Settings& settings)
{
    const std::array<std::string, 4> lines = SummaryTexts(game, counters, settings);
    platform::SetTextStyle(platform::DefaultFont, platform::HorizDir, common::OnHercules() ? 2 : 1);
    platform::SetTextJustify(platform::LeftText, platform::CenterText);
    platform::SetColor(common::Ink3);
    // Integer division: with MaxY 479 a row is 79, and the lines sit at 79, 158, 237 and 316.
    const uint16_t row = common::MaxY / 6;
    for (size_t i = 0; i < lines.size(); ++i)
        platform::OutTextXY(common::MaxX / 4, (i + 1) * row, lines[i]);
    // The style outlasts this call, and ScoreTitlePanel measures its strip with TextHeight in the
    // current style, so size 2 must not linger.
    platform::SetTextStyle(platform::DefaultFont, platform::HorizDir, 1);
}

void ScoreRecordScreen(Game game, const Counters& counters, const Settings& settings)
{
    platform::ClearDevice();
    if (!common::OnHercules()) common::SetGamePalette(0);
    common::TitlePanel(Record(game).record_title, common::Ink2);
    ScoreSummaryLines(game, counters, settings);
    // Full marks means no round was lost, such as 5 out of 5. The tune plays to its end before the
    // prompt for C appears.
    if (counters.RoundsWon == counters.RoundsPlayed) {
        common::FooterPanel("Full marks!  Listen to the music...", common::Ink2);
        FullMarksTune(game);
        platform::NoSound();
    }
    common::FooterPanel("Press C to Continue...", common::Ink2);
    // Keys typed during the tune are not taken for the C.
    common::FlushKeys();
    platform::WantKeys(ContinueKeys);
    // An extended key counts as its second code.
    uint8_t key = 0;
    // Other keys are read and dropped; nothing but C or c leaves the screen.
    do {
        key = common::ReadGameKey();
    } while (key != 'C' && key != 'c');
}

void FullMarksTune(Game game)
{
    // GRUMBLINS has no phrases in Games, so the loop below would play nothing for it.
    if (game == Game::Grumblins) {
        GrumblinsTune(GrumblinsTempoTicks);
        return;
    }
    for (const uint8_t phrase : Record(game).tune) PlayPhrase(game, phrase);
    // Both phrase tunes end on a note without off_after, which would otherwise sound on.
    platform::NoSound();
}

// An opening note of 2 units and four verses of 32 make 130 units, or 390 ticks at t = 3.
void GrumblinsTune(uint8_t t)
{
    PlayNote(GrumblinsNotesHz[G4], 2 * t, false);
    for (uint8_t verse = 1; verse <= 4; ++verse) {
        const uint8_t verse_bit = 1u << (verse - 1);
        for (const VerseNote& note : VerseStart) PlayVerseNote(note, verse_bit, t);
        // verse counts from 1 and VerseEnds from 0, hence the subtraction.
        for (const VerseNote& note : VerseEnds[verse - 1u]) PlayVerseNote(note, verse_bit, t);
    }
    platform::NoSound();
}

// Does not silence the speaker afterwards, so that phrases can follow each other without a gap; a
// caller playing a single phrase may have to call NoSound itself.
void PlayPhrase(Game game, uint8_t phrase)
{
    const std::span<const Phrase> phrases = Record(game).phrases;
    // Also covers GRUMBLINS, whose phrase list is empty, so every number is out of range.
    if (phrase >= phrases.size()) return;
    for (const Note& note : phrases[phrase]) PlayNote(note.hz, note.ticks, note.off_after);
}

}  // namespace score
