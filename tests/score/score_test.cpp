// SPDX-License-Identifier: GPL-3.0-or-later
// The score record of the three scoring games: the rounds, the header, the record and the tunes.
#include "score/score.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "common/display.h"
#include "host/bios_keys.h"
#include "platform/console.h"
#include "platform/graphics.h"
#include "platform/keyboard.h"
#include "shell/startup.h"
#include "support/listening.h"
#include "support/screen_text.h"
#include "support/test_machine.h"

namespace {

using platform::BiosKey;
using platform::Display;
using score::Game;
using testing_support::Child;
using testing_support::GraphicText;
using testing_support::SpeakerSpy;
using testing_support::TestMachine;
using testing_support::Tone;
using testing_support::TonesSince;
namespace Key = testing_support::Key;

using Keys = std::vector<BiosKey>;

// Graphics as a scoring game's entry opens them (GRUMBLINS's brown background), then `body`.
int RunInGraphics(TestMachine& pc, const std::function<void()>& body)
{
    // Detection comes before the graphics are opened, and the helpers below rely on what both
    // leave in common's globals: Hercules() reads GraphDriver, the screen readers use MaxX, MaxY
    // and MaxColour. Tests go on using these after Run has returned.
    return pc.Run([&] {
        shell::DetectDisplay();
        common::EnterGraphics(6);
        body();
    });
}

// Answers from a global, not from a test's Display value, so it describes the machine that ran
// last. Call it only after detection has run on the machine under test; before that it still tells
// of an earlier one.
bool Hercules()
{
    return common::GraphDriver == common::HercDriver;
}

// A look at the screen while the program waits for a key; no key is typed.
std::function<Keys()> Look(std::function<void()> look)
{
    // The empty key list lets the script move on to its next step while the program is still
    // waiting, so Look followed by 'c' reads the screen first and then types. The returned
    // function outlives this call and therefore owns `look`; what `look` itself captures by
    // reference must last until the run is over.
    return [look = std::move(look)] {
        look();
        return Keys{};
    };
}

// The three texts of the title strip: left, centre, right. On CGA they are told apart by
// colour and side, on Hercules, with one colour, by thirds of the width.
struct StripTexts {
    // On CGA the left and right texts are those in colour 3 and the centre is whatever the strip
    // holds in colour 1. A text drawn in another colour is read as missing from its place, not as
    // misplaced.
    std::string left;
    std::string centre;
    std::string right;
};

StripTexts TitleStrip(const TestMachine& pc)
{
    // Rows 1 to 11 lie above the strip's frame line at row 12. With a MaxX of 719 the Hercules
    // thirds are columns 1 to 239, 240 to 479 and 480 to 718; with 319 the CGA halves meet at
    // column 159.
    const int w = common::MaxX;
    if (Hercules())
        return {GraphicText(pc, 1, 1, w / 3, 11, 1),
                GraphicText(pc, w / 3 + 1, 1, 2 * w / 3, 11, 1),
                GraphicText(pc, 2 * w / 3 + 1, 1, w - 1, 11, 1)};
    return {GraphicText(pc, 1, 1, w / 2, 11, 3), GraphicText(pc, 1, 1, w - 1, 11, 1),
            GraphicText(pc, w / 2, 1, w - 1, 11, 3)};
}

std::string Footer(const TestMachine& pc)
{
    // Reads the eleven rows just above the bottom edge, for a MaxY of 199 rows 188 to 198. Only
    // MaxColour is matched, so a footer in another colour comes back as a different text and fails
    // the comparison.
    return GraphicText(pc, 1, common::MaxY - 11, common::MaxX - 1, common::MaxY - 1,
                       static_cast<uint8_t>(common::MaxColour));
}

// The four summary lines, each read around its row: k sixths of the height into the viewport.
std::array<std::string, 4> SummaryShown(const TestMachine& pc)
{
    // The summary is read at double text size on Hercules, and the height of the band read around
    // each line grows with it.
    const int size = Hercules() ? 2 : 1;
    std::array<std::string, 4> lines;
    for (int k = 1; k <= 4; ++k) {
        // 13 is the top row of the play viewport, which turns a viewport row into a screen row.
        // The division comes first and drops its remainder: a MaxY of 199 gives steps of 33 and
        // centres at 46, 79, 112 and 145, each read from 8 rows above to 7 below.
        const int centre = 13 + k * (common::MaxY / 6);
        lines[k - 1] = GraphicText(pc, 1, centre - 8 * size, common::MaxX - 1,
                                   centre + 8 * size - 1, common::Ink3, size);
    }
    return lines;
}

// ---- The header ---------------------------------------------------------------------------

struct HeaderCase {
    // One header to draw and the three texts expected from it. The level is the number in
    // brackets, so level 5 with one round won reads "Score: 1[5]".
    Game game;
    uint8_t level;
    int16_t played;
    int16_t won;
    StripTexts shown;
};

TEST(ScoreHeader, ShowsRoundsPlayedTheNameAndTheScoreWhenScoring)
{
    // The cases cover a score of nothing played, a two-digit level in the brackets and a game with
    // every round so far won.
    const HeaderCase cases[] = {
        {Game::Grumblins, 5, 2, 1, {"Played: 2", "GRUMBLINS", "Score: 1[5]"}},
        {Game::Fizzletop, 10, 9, 7, {"Played: 9", "FIZZLETOP", "Score: 7[10]"}},
        {Game::Deepwallow, 10, 0, 0, {"Played: 0", "DEEPWALLOW", "Score: 0[10]"}},
        {Game::Deepwallow, 5, 4, 4, {"Played: 4", "DEEPWALLOW", "Score: 4[5]"}},
    };
    for (const Display display : {Display::Cga, Display::Hercules})
        for (const HeaderCase& c : cases) {
            SCOPED_TRACE(testing::Message()
                         << "display " << int(display) << " " << score::GameName(c.game)
                         << " level " << int(c.level) << " played " << c.played);
            TestMachine pc(display);
            // ScoreHeader takes the level from this global and not from its arguments, so it has
            // to be set before the run.
            score::ScoreLevel = c.level;
            platform::ViewPortType view;
            RunInGraphics(pc, [&] {
                score::Counters counters;
                counters.RoundsPlayed = c.played;
                counters.RoundsWon = c.won;
                score::ScoreHeader(c.game, counters);
                // The viewport is fetched inside the run, right after the header has set it, while
                // the pixels can still be read from the machine once the run is over.
                platform::GetViewSettings(view);
            });
            const StripTexts shown = TitleStrip(pc);
            EXPECT_EQ(shown.left, c.shown.left);
            EXPECT_EQ(shown.centre, c.shown.centre);
            EXPECT_EQ(shown.right, c.shown.right);
            // The strip's frame in Ink2 under it, and the play viewport below.
            EXPECT_EQ(pc.PixelAt(common::MaxX / 2, 12), common::Ink2);
            EXPECT_EQ(view.x1, 1);
            EXPECT_EQ(view.y1, 13);
            EXPECT_EQ(view.x2, common::MaxX - 1);
            EXPECT_EQ(view.y2, common::MaxY - 1);
            EXPECT_EQ(platform::GetColor(), common::MaxColour);
        }
    // The level is shared by the whole test program; putting it back keeps the next test from
    // starting with scoring on.
    score::ScoreLevel = score::NoScoring;
}

TEST(ScoreHeader, IsThePlainTitleWithScoringOff)
{
    // The counters are given values other than zero on purpose: if the header used them with
    // scoring off, their digits would turn up in the strip.
    for (const Display display : {Display::Cga, Display::Hercules}) {
        TestMachine pc(display);
        score::ScoreLevel = score::NoScoring;
        RunInGraphics(pc, [&] {
            score::Counters counters;
            counters.RoundsPlayed = 3;
            counters.RoundsWon = 2;
            score::ScoreHeader(Game::Fizzletop, counters);
        });
        const uint8_t lit = static_cast<uint8_t>(common::MaxColour);
        // Reading the full width in one go shows that the name stands alone. A "Played:" or
        // "Score:" text in the same colour would be part of the result.
        EXPECT_EQ(GraphicText(pc, 1, 1, common::MaxX - 1, 11, lit), "FIZZLETOP");
        // Colour 1 is where the scoring header puts the name on CGA. Hercules has a single colour,
        // so there the same reading would find the title itself.
        if (!Hercules()) {
            EXPECT_EQ(GraphicText(pc, 1, 1, common::MaxX - 1, 11, 1), "");
        }
    }
}

// ---- The rounds ---------------------------------------------------------------------------

// A scoring game's round loop as a play operation runs it, winning the rounds `wins` marks,
// with the header of every round read off the screen.
struct Game5Or10 {
    // `level` and `wins` go in, the other three come out of PlayRounds. `headers` and `plain` get
    // one entry a round, and `level` may also be NoScoring.
    uint8_t level;
    std::vector<bool> wins;
    std::vector<StripTexts> headers;
    std::vector<std::string> plain;  // the whole strip's text in MaxColour
    score::Counters at_end;
};

void PlayRounds(TestMachine& pc, Game5Or10& g)
{
    score::ScoreLevel = g.level;
    RunInGraphics(pc, [&] {
        score::Counters counters;
        const score::Settings settings = {2, 1, 1, 0};
        size_t round = 0;
        // RoundBookkeeping runs before each round and once more after the last. It books the
        // result left in RoundWon by the round before, and the call that ends the game also shows
        // the record and waits for C. The call before the first round counts nothing, so the first
        // header says 0 played.
        while (!score::RoundBookkeeping(Game::Grumblins, counters, settings)) {
            // The header goes on an empty screen, so the texts read off belong to this round and
            // hold no remains of the last one.
            platform::ClearDevice();
            score::ScoreHeader(Game::Grumblins, counters);
            g.headers.push_back(TitleStrip(pc));
            g.plain.push_back(GraphicText(pc, 1, 1, common::MaxX - 1, 11,
                                          static_cast<uint8_t>(common::MaxColour)));
            // The result is set after the header has been read, as in a real round, and is counted
            // by the next RoundBookkeeping. Rounds beyond the end of `wins` are lost; the size
            // check also keeps the index in range.
            counters.RoundWon = round < g.wins.size() && g.wins[round] ? 1 : 0;
            ++round;
        }
        // Copied after the closing call, so the counts include the last round.
        g.at_end = counters;
    });
    score::ScoreLevel = score::NoScoring;
}

TEST(ScoreRounds, AGameIsExactlyScoreLevelRoundsWithTheCountsInEveryHeader)
{
    // The same ten marks serve both levels. At 5 the first five are used, which gives 3 wins and
    // the header scores 0, 1, 1, 2, 3; at 10 there are 7 wins. Neither game is won outright, so no
    // full marks tune comes into it.
    for (const uint8_t level : {5, 10}) {
        SCOPED_TRACE(testing::Message() << "level " << int(level));
        TestMachine pc(Display::Cga);
        // The single 'c' is for the record at the end of the game. The rounds themselves wait for
        // no key, so ScriptDone below shows that the record did ask for one.
        Child(pc).Then('c');
        Game5Or10 g{
            level, {true, false, true, true, false, true, true, true, true, false}, {}, {}, {}};
        PlayRounds(pc, g);
        // Stops the test on a wrong count, as the loop below uses the header's index on `wins`,
        // which has ten entries.
        ASSERT_EQ(g.headers.size(), level);
        int won = 0;
        for (size_t r = 0; r < g.headers.size(); ++r) {
            EXPECT_EQ(g.headers[r].left, "Played: " + std::to_string(r)) << "round " << r;
            EXPECT_EQ(g.headers[r].centre, "GRUMBLINS") << "round " << r;
            EXPECT_EQ(g.headers[r].right,
                      "Score: " + std::to_string(won) + "[" + std::to_string(level) + "]")
                << "round " << r;
            // Added after the comparison because a header shows the score before its own round:
            // after a win in round 0 it is header 1 that says 1.
            won += g.wins[r] ? 1 : 0;
        }
        EXPECT_EQ(g.at_end.RoundsPlayed, level);
        EXPECT_EQ(g.at_end.RoundsWon, won);
        EXPECT_TRUE(pc.Host().ScriptDone());
    }
}

TEST(ScoreRounds, WithScoringOffTheRecordComesAfterThe255thRound)
{
    TestMachine pc(Display::Cga);
    std::array<std::string, 4> summary;
    // The first wait for a key in this run is the record screen, so the look lands there, and the
    // 'c' after it closes the record.
    Child(pc).Then(Look([&] { summary = SummaryShown(pc); })).Then('c');
    Game5Or10 g{score::NoScoring, std::vector<bool>(255, true), {}, {}, {}};
    // One lost round, the eighth, makes the two numbers in the score line differ and keeps the
    // game from full marks.
    g.wins[7] = false;
    PlayRounds(pc, g);
    ASSERT_EQ(g.headers.size(), 255u);
    // The first round, one well on and the last stand for the rest. The size has been checked
    // above, so index 254 exists.
    for (const size_t r : {0, 200, 254}) {
        EXPECT_EQ(g.plain[r], "GRUMBLINS") << "round " << r;
        EXPECT_EQ(g.headers[r].centre, "") << "round " << r << ": nothing in Ink1";
    }
    EXPECT_EQ(summary[3], "Score:  254 out of 255");
}

// ---- The record screen --------------------------------------------------------------------

struct RecordCase {
    Display display;
    Game game;
    // The four numbers choose, in order, the kind of play, the range, the speed and the order. The
    // meaning of a range depends on the game: range 1 is "1 to 5" in GRUMBLINS and "0 to 9" in the
    // other two.
    score::Settings settings;
    const char* title;
    // Top to bottom as on the screen, without trailing blanks.
    std::array<std::string, 4> lines;
};

// Holds no state of its own; it only ties the cases below to the test.
class ScoreRecord : public ::testing::TestWithParam<RecordCase> {};

// googletest finds this overload through the type's namespace and uses it to describe a failing
// case by game and display, where it would otherwise dump the bytes of the struct.
void PrintTo(const RecordCase& c, std::ostream* os)
{
    *os << score::GameName(c.game) << (c.display == Display::Hercules ? " Hercules" : " CGA");
}

// Three of five won: the summary, the footer at once, no tune, on a black background.
TEST_P(ScoreRecord, SumsTheGameUpAndWaitsForC)
{
    const RecordCase& c = GetParam();
    TestMachine pc(c.display);
    // Emptied first because the Hercules check below wants a palette of size 0, and one left
    // behind by an earlier test would spoil it.
    common::GamePalette = {};
    StripTexts title;
    std::array<std::string, 4> lines;
    std::string footer;
    // The three readings are made during the record's wait, when the screen is complete. The
    // capital C then closes it; other tests here use the small one.
    Child(pc)
        .Then(Look([&] {
            title = TitleStrip(pc);
            lines = SummaryShown(pc);
            footer = Footer(pc);
        }))
        .Then('C');
    score::ScoreLevel = 5;
    RunInGraphics(pc, [&] {
        score::Counters counters;
        counters.RoundsPlayed = 5;
        // Three of five is short of full marks, which is why the speaker log is expected to stay
        // empty.
        counters.RoundsWon = 3;
        score::ScoreRecordScreen(c.game, counters, c.settings);
    });
    score::ScoreLevel = score::NoScoring;
    // The record's title is one long text in colour 3 on CGA, so it is read across the full width;
    // TitleStrip's halves would cut it in two. On Hercules it fits the middle third.
    EXPECT_EQ(Hercules() ? title.centre : GraphicText(pc, 1, 1, common::MaxX - 1, 11, 3), c.title);
    EXPECT_EQ(lines, c.lines);
    EXPECT_EQ(footer, "Press C to Continue...");
    EXPECT_TRUE(pc.SpeakerLog().empty());
    if (Hercules()) {
        EXPECT_EQ(common::GamePalette.size, 0) << "no palette on Hercules";
    } else {
        EXPECT_EQ(pc.Pc().video.cga_background, 0);
    }
}

// Each game appears on both displays. DEEPWALLOW has no speed line and puts its order third, so
// its play and range lines stand one place higher than in the other two games.
INSTANTIATE_TEST_SUITE_P(
    Games, ScoreRecord,
    ::testing::Values(
        RecordCase{
            Display::Cga,
            Game::Grumblins,
            {2, 5, 2, 0},
            "GRUMBLINS - Score Record",
            {"Speed:  APPRENTICE", "Play :  NUMBERS", "Range:  0 to 99", "Score:  3 out of 5"}},
        RecordCase{Display::Hercules,
                   Game::Grumblins,
                   {2, 1, 4, 0},
                   "GRUMBLINS - Score Record",
                   {"Speed:  EXPERT", "Play :  NUMBERS", "Range:  1 to 5", "Score:  3 out of 5"}},
        RecordCase{
            Display::Cga,
            Game::Fizzletop,
            {1, 1, 0, 0},
            "FIZZLETOP - Score Record",
            {"Speed:  NO TIME LIMIT", "Play :  DOMINOES", "Range:  0 to 9", "Score:  3 out of 5"}},
        RecordCase{
            Display::Hercules,
            Game::Fizzletop,
            {2, 3, 3, 0},
            "FIZZLETOP - Score Record",
            {"Speed:  QUALIFIED", "Play :  NUMBERS", "Range:  0 to 999", "Score:  3 out of 5"}},
        RecordCase{
            Display::Cga,
            Game::Deepwallow,
            {2, 2, 0, 1},
            "DEEPWALLOW - Score Record",
            {"Play :  NUMBERS", "Range:  0 to 99", "Order:  NUMBER ORDER", "Score:  3 out of 5"}},
        RecordCase{
            Display::Hercules,
            Game::Deepwallow,
            {1, 1, 0, 2},
            "DEEPWALLOW - Score Record",
            {"Play :  DOMINOES", "Range:  0 to 9", "Order:  RANDOM ORDER", "Score:  3 out of 5"}}));

// What the screen cannot show: the blank after NUMBERS in two games and not in the third.
TEST(ScoreSummary, NumbersCarriesItsTrailingBlankExceptInDeepwallow)
{
    // SummaryTexts only builds strings, so no machine or graphics are needed here, and a perfect
    // score starts no tune.
    score::Counters counters;
    counters.RoundsPlayed = 10;
    counters.RoundsWon = 10;
    // The 2 in front selects NUMBERS. Its line is index 1 in the two games that begin with the
    // speed and index 0 in DEEPWALLOW.
    const score::Settings numbers = {2, 2, 1, 2};
    EXPECT_EQ(score::SummaryTexts(Game::Grumblins, counters, numbers)[1], "Play :  NUMBERS ");
    EXPECT_EQ(score::SummaryTexts(Game::Fizzletop, counters, numbers)[1], "Play :  NUMBERS ");
    EXPECT_EQ(score::SummaryTexts(Game::Deepwallow, counters, numbers)[0], "Play :  NUMBERS");
    EXPECT_EQ(score::SummaryTexts(Game::Deepwallow, counters, numbers)[3], "Score:  10 out of 10");
}

// Only C or c leaves the record; an extended key counts as its second code, so F9, whose
// second code is C's, leaves it too.
TEST(ScoreRecordKeys, OnlyCLeavesTheRecord)
{
    // `ignored` is a list of key tokens separated by blanks, typed in order before the key that is
    // expected to end the record.
    struct Case {
        const char* ignored;
        BiosKey leaving;
    };
    // Alt+C stays among the ignored keys although it is the C key: as an extended key it counts by
    // its second code, 46, which is a full stop. F9 has 67, the code of 'C'.
    const Case cases[] = {{"a x esc enter space f1 alt+c", *host::CharKey('c')},
                          {"q 1 shift+x", *host::CharKey('C')},
                          {"b", Key::F9}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ignored);
        TestMachine pc(Display::Cga);
        std::vector<std::string> footers;
        auto look = Look([&] { footers.push_back(Footer(pc)); });
        Child child(pc);
        std::istringstream ignored(c.ignored);
        // A look goes in front of every key, so a footer is read at each wait. The row "q 1
        // shift+x" makes four readings, the last one just before the leaving key.
        for (std::string token; ignored >> token;) child.Then(look).Then(token);
        child.Then(look).Then(c.leaving);
        // Set only when the record screen returns by itself. Run also comes back when the script
        // is used up and the program is still waiting, and this flag tells the two apart.
        bool returned = false;
        RunInGraphics(pc, [&] {
            score::Counters counters;
            counters.RoundsPlayed = 5;
            counters.RoundsWon = 2;
            score::ScoreRecordScreen(Game::Deepwallow, counters, {});
            returned = true;
        });
        EXPECT_TRUE(returned);
        EXPECT_TRUE(pc.Host().ScriptDone());
        for (const std::string& f : footers) EXPECT_EQ(f, "Press C to Continue...");
    }
}

// ---- The tunes ----------------------------------------------------------------------------

// Notes written as the tables write them, "hz length [off], ...", lengths in `unit` ticks,
// as the speaker sounds them: a note that follows the same note without an off runs on.
std::vector<Tone> Heard(const std::string& notes, int unit = 1)
{
    // With a unit of 3, "392 2 off, 392 2" becomes 392 for 6 ticks, a silence of 0 ticks and 392
    // for 6 more. "494 1, 494 1 off" becomes one 494 of 6 ticks and then the silence.
    std::vector<Tone> tones;
    std::istringstream in(notes);
    std::string item;
    while (std::getline(in, item, ',')) {
        std::istringstream words(item);
        int hz = 0;
        int length = 0;
        std::string off;
        words >> hz >> length >> off;
        const uint64_t ticks = static_cast<uint64_t>(length * unit);
        // After an "off" the last entry has hz 0, so a repeated note starts a new tone. Without
        // one the speaker sees no change, and the two lengths add up.
        if (!tones.empty() && tones.back().hz == hz)
            tones.back().ticks += ticks;
        else
            tones.push_back({static_cast<uint16_t>(hz), ticks});
        // The gap has no length: the next note follows in the same tick, but the change is still
        // recorded.
        if (off == "off") tones.push_back({0, 0});
    }
    return tones;
}

std::vector<Tone> Concat(const std::vector<std::string>& parts, int unit = 1)
{
    // The parts are joined as text and read in one pass, so a note repeated across the seam of two
    // parts would run on just as it does within one.
    std::string all;
    for (const std::string& p : parts) all += (all.empty() ? "" : ", ") + p;
    return Heard(all, unit);
}

// Lengths are in units of the tempo. The opening 392 belongs to no verse and is put in front by
// the tests. The verses differ partly in their offs alone: in the third the second and third 392
// sound as one note of 4 units, in the first as two of 2.
const std::vector<std::string> GrumblinsVerses = {
    "330 2, 392 2 off, 392 2 off, 392 2, 349 2, 440 2 off, 440 2 off, 440 1 off, 440 1, "
    "494 1 off, 494 1 off, 494 2, 440 2, 494 2, 523 2, 587 2, 659 4",
    "330 2, 392 2 off, 392 2 off, 392 2, 349 2, 440 2 off, 440 2, 440 1 off, 440 1, "
    "494 1, 494 1 off, 494 2, 440 2, 494 2, 523 2, 392 2, 523 4",
    "330 2, 392 2 off, 392 2, 392 2, 349 2, 440 2 off, 440 2, 440 1, 440 1, "
    "494 1 off, 494 1 off, 494 2, 440 2, 494 2, 523 2, 587 2, 659 4",
    "330 2, 392 2 off, 392 2, 392 2, 349 2, 440 2 off, 440 2, 440 1, 440 1, "
    "494 1 off, 494 1 off, 494 2, 440 2, 494 2, 587 2, 523 2 off, 523 4",
};

// The position in the list is the phrase number, 0 to 13. The first ten frame the tune and the
// last four are its repeated middle part, as the full marks test puts them together.
const std::vector<std::string> FizzletopPhrases = {
    "698 8 off, 698 8",   "1047 8 off, 1047 8", "1174 8 off",       "1174 8", "1047 16",
    "932 8 off, 932 8",   "880 8 off, 880 8",   "784 8 off",        "784 8",  "698 16",
    "1047 8 off, 1047 8", "932 8 off, 932 8",   "880 8 off, 880 8", "784 16"};

// Also numbered 0 to 13, with lengths in plain ticks. Phrases 0 and 4 are alike, yet both are
// listed, as the index has to match the number given to PlayPhrase.
const std::vector<std::string> DeepwallowPhrases = {
    "784 4 off, 784 2 off, 784 2 off, 784 4 off, 784 2 off, 784 2 off",
    "784 4, 523 4, 622 4, 784 4",
    "698 4 off, 698 2 off, 698 2 off, 698 4 off, 698 2 off, 698 2 off",
    "698 4, 466 4, 587 4, 698 4",
    "784 4 off, 784 2 off, 784 2 off, 784 4 off, 784 2 off, 784 2 off",
    "784 4, 880 4, 932 4, 1047 4",
    "932 4, 784 4",
    "698 4, 587 4",
    "523 8 off",
    "523 8",
    "784 8 off, 784 6 off, 784 2 off, 784 4, 523 4, 622 4, 784 4",
    "698 8 off, 698 6 off, 698 2 off, 698 4, 466 4, 587 4, 698 4",
    "784 8 off, 784 6 off, 784 2 off, 784 4, 880 4, 932 4, 1047 4",
    "932 4, 784 4, 698 4, 587 4, 523 8 off, 523 8"};

// The tones of a tune or phrase, played on its own from silence, ending silent.
std::vector<Tone> Played(const std::function<void()>& tune)
{
    // A new machine for each tune starts with an empty speaker log. NoSound closes a last note
    // that is still sounding, and the silence it leaves is dropped again, so phrases with and
    // without a final off compare alike.
    TestMachine pc(Display::Cga);
    pc.Run([&] {
        tune();
        platform::NoSound();
    });
    std::vector<Tone> tones = TonesSince(pc);
    if (!tones.empty() && tones.back() == Tone{0, 0}) tones.pop_back();
    return tones;
}

// A tune as heard, silent at its end.
std::vector<Tone> EndingSilent(std::vector<Tone> tones)
{
    // Gives an expected list the same trimming as Played gives the real one: "523 8 off" and "523
    // 8" both end as one tone of 8 ticks.
    if (!tones.empty() && tones.back() == Tone{0, 0}) tones.pop_back();
    return tones;
}

TEST(Tunes, GrumblinsPlaysFourVersesOnItsNoteTableAtTheTempoItIsGiven)
{
    // 3 is the tempo of the full marks tune. The others show that the lengths scale while the
    // pitches stay: the closing 523 of 4 units lasts 4 ticks at 1 and 20 at 5.
    for (const int t : {3, 1, 5}) {
        SCOPED_TRACE(testing::Message() << "t " << t);
        std::vector<std::string> parts = {"392 2"};
        parts.insert(parts.end(), GrumblinsVerses.begin(), GrumblinsVerses.end());
        EXPECT_EQ(Played([t] { score::GrumblinsTune(static_cast<uint8_t>(t)); }),
                  EndingSilent(Concat(parts, t)));
    }
    // Looks for membership, not order. 262 and 294 do not occur in the verses, so the table holds
    // more than this tune needs.
    for (const uint16_t hz : {262, 294, 330, 349, 392, 440, 494, 523, 587, 659})
        EXPECT_NE(std::find(score::GrumblinsNotesHz.begin(), score::GrumblinsNotesHz.end(), hz),
                  score::GrumblinsNotesHz.end());
}

TEST(Tunes, PhrasesOfFizzletopAndDeepwallowAreAsTabledAndOthersAreSilent)
{
    const std::pair<Game, const std::vector<std::string>*> games[] = {
        {Game::Fizzletop, &FizzletopPhrases}, {Game::Deepwallow, &DeepwallowPhrases}};
    for (const auto& [game, phrases] : games)
        for (uint8_t m = 0; m < 14; ++m) {
            SCOPED_TRACE(testing::Message() << score::GameName(game) << " phrase " << int(m));
            // `game = game` makes a copy with a name of its own, as C++17 does not let a lambda
            // capture a structured binding directly.
            EXPECT_EQ(Played([game = game, m] { score::PlayPhrase(game, m); }),
                      EndingSilent(Heard((*phrases)[m])));
        }
    // 14 is the first number past the tables and 255 the largest a uint8_t can hold.
    for (const Game game : {Game::Fizzletop, Game::Deepwallow, Game::Grumblins})
        for (const uint8_t m : {14, 99, 255}) {
            EXPECT_TRUE(Played([game, m] { score::PlayPhrase(game, m); }).empty());
        }
}

TEST(Tunes, FullMarksTunesPlayTheirPhrasesInOrder)
{
    // Phrases 0 to 9, then 10 to 13 twice, then 0 to 9 again: 28 phrases in all. DEEPWALLOW plays
    // its 14 once, in order.
    std::vector<std::string> fizzletop(FizzletopPhrases.begin(), FizzletopPhrases.begin() + 10);
    for (int twice = 0; twice < 2; ++twice)
        fizzletop.insert(fizzletop.end(), FizzletopPhrases.begin() + 10, FizzletopPhrases.end());
    fizzletop.insert(fizzletop.end(), FizzletopPhrases.begin(), FizzletopPhrases.begin() + 10);
    EXPECT_EQ(Played([] { score::FullMarksTune(Game::Fizzletop); }),
              EndingSilent(Concat(fizzletop)));
    EXPECT_EQ(Played([] { score::FullMarksTune(Game::Deepwallow); }),
              EndingSilent(Concat(DeepwallowPhrases)));
    std::vector<std::string> grumblins = {"392 2"};
    grumblins.insert(grumblins.end(), GrumblinsVerses.begin(), GrumblinsVerses.end());
    EXPECT_EQ(Played([] { score::FullMarksTune(Game::Grumblins); }),
              EndingSilent(Concat(grumblins, 3)));
}

// Every round won: "Full marks!" over the tune, keys typed meanwhile dropped, then the C wait.
TEST(ScoreRecordFullMarks, PlaysTheGamesTuneAndDropsKeysTypedDuringIt)
{
    // Here the expected tones keep their end, as the silence after the tune is part of the
    // comparison.
    const std::pair<Game, std::vector<Tone>> cases[] = {
        {Game::Grumblins,
         [] {
             std::vector<std::string> parts = {"392 2"};
             parts.insert(parts.end(), GrumblinsVerses.begin(), GrumblinsVerses.end());
             return Concat(parts, 3);
         }()},
        {Game::Deepwallow, Concat(DeepwallowPhrases)},
    };
    for (const Display display : {Display::Cga, Display::Hercules})
        for (const auto& [game, tune] : cases) {
            SCOPED_TRACE(testing::Message()
                         << score::GameName(game) << " display " << int(display));
            TestMachine pc(display);
            std::string footer_in_tune;
            int changes = 0;
            SpeakerSpy spy(pc, [&](uint16_t) {
                // The third change of the speaker falls well inside both tunes. Acting on that one
                // alone reads the footer once and types the two keys once.
                if (++changes != 3) return;
                footer_in_tune = Footer(pc);
                platform::PushKey(*host::CharKey('c'));
                platform::PushKey(*host::CharKey('C'));
            });
            std::string footer_after;
            // The look comes at the first real wait, after the tune. If a C typed during the music
            // survived, the record would close with 'x' and 'c' still in the script, and
            // ScriptDone would fail.
            Child(pc).Then(Look([&] { footer_after = Footer(pc); })).Then('x').Then('c');
            score::ScoreLevel = 10;
            RunInGraphics(pc, [&, game = game] {
                score::Counters counters;
                counters.RoundsPlayed = 10;
                counters.RoundsWon = 10;
                score::ScoreRecordScreen(game, counters, {2, 1, 1, 1});
            });
            score::ScoreLevel = score::NoScoring;
            EXPECT_EQ(footer_in_tune, "Full marks!  Listen to the music...");
            EXPECT_EQ(footer_after, "Press C to Continue...");
            EXPECT_TRUE(pc.Host().ScriptDone()) << "the keys of the tune were taken for the C";
            std::vector<Tone> heard = TonesSince(pc);
            ASSERT_FALSE(heard.empty());
            EXPECT_EQ(heard.back().hz, 0);
            // The final silence lasts as long as the record waits, which is no part of the tune,
            // so its length is set to 0 to match the entry added to the expected tones.
            heard.back().ticks = 0;
            std::vector<Tone> expected = tune;
            expected.push_back({0, 0});
            EXPECT_EQ(heard, expected);
        }
}

}  // namespace
