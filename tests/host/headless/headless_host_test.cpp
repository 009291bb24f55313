// SPDX-License-Identifier: GPL-3.0-or-later
// The headless host: when scripted keys are typed, how virtual time moves, what it captures.
#include "host/headless/headless_host.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <fstream>
#include <vector>

#include "platform/bios.h"
#include "platform/console.h"
#include "support/test_machine.h"

namespace {

using namespace platform;
using testing_support::Child;
namespace Key = testing_support::Key;
using testing_support::TestMachine;

// FlushKeys as the program does it: drop every key that waits.
void FlushKeys()
{
    // Goes through the host's own discard rather than reading keys in a loop, since a discard and
    // a KeyPressed look are counted differently by the key script.
    DiscardKeys();
}

// Both keys are in the script from the start, yet each has to arrive after the flush that stands
// before its read. A key typed any earlier would be dropped and the read after it would get the
// wrong key or none.
TEST(KeyScript, AFlushBeforeAReadDoesNotEatTheNextKey)
{
    TestMachine pc;
    Child(pc).Then("a b");
    std::string typed;
    pc.Run([&] {
        FlushKeys();
        typed += static_cast<char>(ReadKey());
        FlushKeys();
        typed += static_cast<char>(ReadKey());
    });
    EXPECT_EQ(typed, "ab");
}

// The mode change and the text between the two flushes must not bring the key on either, or the
// second flush would drop it.
TEST(KeyScript, FlushesOnEitherSideOfDrawingDoNotEatTheNextKey)
{
    TestMachine pc;
    Child(pc).Then("a");
    uint8_t key = 0;
    pc.Run([&] {
        FlushKeys();
        TextMode(CO40);
        Write("menu");
        FlushKeys();
        key = ReadKey();
    });
    EXPECT_EQ(key, 'a');
}

// The wait polls only the tick count. If those polls counted as looks for a key, b would be typed
// during the wait and lost to the second flush.
TEST(KeyScript, AFlushBeforeATickWaitIsNoLookForKeys)
{
    TestMachine pc;
    Child(pc).Then("a b");
    std::string typed;
    pc.Run([&] {
        typed += static_cast<char>(ReadKey());
        FlushKeys();
        const uint32_t start = BiosTicks();
        // The empty body is enough because reading the ticks is itself what lets virtual time move
        // on.
        while (BiosTicks() - start < 4) {
        }
        FlushKeys();
        typed += static_cast<char>(ReadKey());
    });
    EXPECT_EQ(typed, "ab");
}

// The child sees the first look find nothing and types: the second look, a millisecond
// later, finds the key, well inside the tick.
TEST(KeyScript, ALoopWithShortDelaysGetsItsKeyAtItsNextLook)
{
    TestMachine pc;
    Child(pc).Then("a");
    uint64_t waited_us = 0;
    int looks = 0;
    pc.Run([&] {
        // The comma counts a look before making it, so the one that succeeds is included: look 1
        // at 0 us fails, the delay runs, look 2 at 1000 us finds the key.
        const uint64_t start = pc.Host().Now();
        while (++looks, !KeyPressed()) Delay(1);
        waited_us = pc.Host().Now() - start;
    });
    EXPECT_EQ(looks, 2);
    EXPECT_EQ(waited_us, 1000u);
}

// A program that looks at the keyboard only between long stretches of work (a shot that takes
// a fifth of a second) gets each token at its next look, however it looked the time before;
// the looks of a discard are no such look.
TEST(KeyScript, TheNextTokenComesAtTheLookAfterALookThatFoundNoKey)
{
    struct Case {
        const char* name;
        std::function<void()> first_look;
        int key_presses;  // the KeyPressed calls that find the key at last
    };
    // After KeyPressed or a read of the flags has found nothing, the first KeyPressed of the loop
    // has the key. A discard leaves no such mark, so there the first KeyPressed is the look that
    // fails and the second finds it.
    const Case cases[] = {
        {"KeyPressed", [] { KeyPressed(); }, 1},
        {"the Shift flags", [] { BiosKeyboardFlags(); }, 1},
        {"a discard", [] { DiscardKeys(); }, 2},
    };
    for (const Case& c : cases) {
        TestMachine pc;
        Child(pc).Then("a b");
        int presses = 0;
        std::string typed;
        pc.Run([&] {
            // The second round starts just after a successful read, so it checks that the earlier
            // find does not change the count.
            for (int key = 0; key < 2; ++key) {
                c.first_look();
                Delay(200);
                presses = 0;
                while (++presses, !KeyPressed()) Delay(200);
                typed += static_cast<char>(ReadKey());
                EXPECT_EQ(presses, c.key_presses) << c.name << ", key " << key;
            }
        });
        EXPECT_EQ(typed, "ab") << c.name;
    }
}

TEST(KeyScript, WaitLetsTicksPassBeforeTheNextKey)
{
    TestMachine pc;
    Child(pc).Then("a wait:10 b");
    uint32_t after_a = 0;
    uint32_t after_b = 0;
    pc.Run([&] {
        ReadKey();
        after_a = BiosTicks();
        ReadKey();
        after_b = BiosTicks();
    });
    // Exactly 10, not at least 10: the read of b may add no tick of its own to the wait.
    EXPECT_EQ(after_b - after_a, 10u);
}

TEST(KeyScript, APollingLoopGetsTheKeyAfterAWholeTickAndSeesEveryTick)
{
    TestMachine pc;
    Child(pc).Then("wait:5 q");
    std::vector<uint32_t> ticks;
    pc.Run([&] {
        const uint32_t start = BiosTicks();
        while (!KeyPressed()) ticks.push_back(BiosTicks() - start);
    });
    // Stops here when no look failed, as back() on an empty vector is undefined.
    ASSERT_FALSE(ticks.empty());
    // Neighbouring samples may be equal or one apart; a larger step would mean the loop was made
    // to skip a tick.
    for (size_t i = 1; i < ticks.size(); ++i) EXPECT_LE(ticks[i] - ticks[i - 1], 1u) << i;
    EXPECT_GE(ticks.back(), 5u);
    EXPECT_LE(ticks.back(), 7u);
    // KeyPressed left the key in the buffer, so it can still be read after the run, as long as the
    // machine lives.
    EXPECT_EQ(ReadKey(), 'q');
}

TEST(KeyScript, TickWaitsAreExact)
{
    TestMachine pc;
    pc.Run([&] {
        const uint32_t start = BiosTicks();
        while (BiosTicks() - start < 4) {
        }
    });
    EXPECT_EQ(pc.Host().ElapsedTicks(), 4u);
}

// A tune that holds a note over two waits, with nothing drawn or sounded between them,
// holds it for the sum of the two, as a PC does.
TEST(KeyScript, AWaitRightAfterAWaitStartsOnTheTickTheFirstEndedOn)
{
    TestMachine pc;
    std::vector<uint32_t> ends;
    pc.Run([&] {
        for (const uint32_t n : {6u, 3u, 1u}) {
            const uint32_t start = BiosTicks();
            while (BiosTicks() - start < n) {
            }
            ends.push_back(static_cast<uint32_t>(pc.Host().ElapsedTicks()));
        }
    });
    // Running totals: 6, 6 + 3 = 9, 9 + 1 = 10. One tick lost between waits would already make the
    // second 10.
    EXPECT_EQ(ends, (std::vector<uint32_t>{6, 9, 10}));
}

TEST(KeyScript, TimeMovesWhileATypedKeyWaitsUnread)
{
    TestMachine pc;
    Child(pc).Then("a");
    pc.Run([&] {
        while (!KeyPressed()) {
        }
        const uint32_t start = BiosTicks();
        while (BiosTicks() - start < 4) {
        }
    });
    // The second loop had to end with the key still waiting, and nothing in it may have taken the
    // key.
    EXPECT_TRUE(KeyPressed());
    EXPECT_EQ(ReadKey(), 'a');
}

TEST(KeyScript, HeldShiftKeysReachTheFlagsByte)
{
    TestMachine pc;
    Child(pc).Then("down:lshift a up:lshift down:rshift b");
    uint8_t with_a = 0;
    uint8_t with_b = 0;
    pc.Run([&] {
        ReadKey();
        with_a = BiosKeyboardFlags();
        ReadKey();
        with_b = BiosKeyboardFlags();
    });
    EXPECT_EQ(with_a, LeftShiftBit);
    // Equality with the one bit also shows that up:lshift cleared the left one before b came.
    EXPECT_EQ(with_b, RightShiftBit);
}

TEST(KeyScript, TokensGiveTheirBiosCodes)
{
    struct Case {
        const char* token;
        uint8_t ch;
        uint8_t scan;
    };
    // Keys without a character have ch 0 and are told apart by scan code alone, while a pair such
    // as comma and < shares scan 51 and differs in ch.
    const Case cases[] = {
        {"a", 'a', 30},    {"A", 'A', 30},       {"1", '1', 2},        {",", ',', 51},
        {"<", '<', 51},    {"space", 32, 57},    {"enter", 13, 28},    {"esc", 27, 1},
        {"bksp", 8, 14},   {"left", 0, 75},      {"pgdn", 0, 81},      {"f1", 0, 59},
        {"f10", 0, 68},    {"alt+n", 0, 49},     {"alt+m", 0, 50},     {"alt+1", 0, 120},
        {"ctrl+c", 3, 46}, {"shift+tab", 0, 15}, {"shift+a", 'A', 30},
    };
    for (const Case& c : cases) {
        std::string error;
        const auto steps = host::ParseKeyScript(c.token, error);
        ASSERT_TRUE(steps.has_value()) << c.token;
        ASSERT_EQ(steps->size(), 1u);
        EXPECT_EQ((*steps)[0].key.ch, c.ch) << c.token;
        EXPECT_EQ((*steps)[0].key.scan, c.scan) << c.token;
    }
    std::string error;
    // One bad token fails the whole script, even after a good one, and the message has to name it.
    EXPECT_FALSE(host::ParseKeyScript("a bogus", error).has_value());
    EXPECT_NE(error.find("bogus"), std::string::npos);
    EXPECT_FALSE(host::ParseKeyScript("shot:../x", error).has_value());
    EXPECT_FALSE(host::ParseKeyScript("wait:x", error).has_value());
}

TEST(KeyScript, AUsedUpScriptEndsTheRunWithCode3AndMaxTicksWith4)
{
    {
        TestMachine pc;
        Child(pc).Then("a");
        EXPECT_EQ(pc.Run([] {
            ReadKey();
            ReadKey();
        }),
                  3);
    }
    {
        // The fourth field is the tick limit, here 50. The program never returns by itself, so
        // only that limit can end the run.
        TestMachine pc(Display::Vga, {}, 9ull * 3600 * 1000000, {"", "", "", 50, {}, "", ""});
        EXPECT_EQ(pc.Run([] {
            for (;;) BiosTicks();
        }),
                  4);
        EXPECT_EQ(pc.Host().ElapsedTicks(), 50u);
    }
}

TEST(KeyScript, ShotsWriteTheScreenAsPngTextAndAttributes)
{
    const auto dir = std::filesystem::temp_directory_path() / "gtn_shot_test";
    std::filesystem::create_directories(dir);
    TestMachine pc(Display::Vga, {}, 9ull * 3600 * 1000000, {dir.string(), "", "", 0, {}, "", ""});
    // The shot stands before the key, so it is taken when the program comes to read, with the menu
    // already drawn.
    Child(pc).Then("shot:menu a");
    pc.Run([] {
        TextMode(CO40);
        SetTextAttr(0x1E);
        WriteChar(201);
        Write("Hi");
        ReadKey();
    });
    std::ifstream txt(dir / "menu.txt");
    std::string first;
    std::getline(txt, first);
    // Character 201 is the double-line corner, three bytes in UTF-8, so with "Hi" the prefix is
    // five bytes.
    EXPECT_EQ(first.substr(0, 5), "\u2554Hi");
    std::ifstream attr(dir / "menu.attr");
    std::getline(attr, first);
    // Two hex digits a cell: three cells written in 1E, then the first untouched one, still 07
    // from the mode change.
    EXPECT_EQ(first.substr(0, 8), "1E1E1E07");
    EXPECT_GT(std::filesystem::file_size(dir / "menu.png"), 100u);
    std::filesystem::remove_all(dir);
}

}  // namespace

namespace {

TEST(KeyScript, WavAndTraceRecordWhatThePcDid)
{
    const auto dir = std::filesystem::temp_directory_path() / "gtn_wav_test";
    std::filesystem::create_directories(dir);
    const std::string wav = (dir / "out.wav").string();
    const std::string trace = (dir / "out.trace").string();
    {
        TestMachine pc(Display::Vga, {}, 9ull * 3600 * 1000000, {"", trace, wav, 0, {}, "", ""});
        Child(pc).Then("a");
        pc.Run([] {
            Sound(440);
            Delay(500);
            NoSound();
            ReadKey();
        });
        // Must come before the files are read; the closing brace then destroys the machine as
        // well.
        pc.Host().Finish(0);
    }
    // 48000 samples a second, 16 bits each, after a 44-byte header: at least half a second.
    EXPECT_GE(std::filesystem::file_size(wav), 44u + 48000u);
    std::ifstream in(wav, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    int loud = 0;
    // Half a second is 24000 samples of two bytes, the 48000 bytes after the header.
    for (size_t i = 44; i + 1 < 44 + 48000; i += 2) {
        // Low byte first. It goes through uint8_t because a negative char would be sign-extended
        // and overwrite the high byte in the OR.
        const auto s = static_cast<int16_t>(static_cast<uint8_t>(bytes[i]) | (bytes[i + 1] << 8));
        loud += s > 8000 || s < -8000;
    }
    EXPECT_GT(loud, 20000) << "the tone is in the file";
    std::ifstream lines(trace);
    std::string all((std::istreambuf_iterator<char>(lines)), std::istreambuf_iterator<char>());
    // Each line begins with the microseconds of the run and the BIOS tick count. Nine hours at
    // about 18.2065 ticks a second is 589891, and 500 ms adds nine whole ticks, giving 589900.
    EXPECT_NE(all.find("0 589891 sound 440\n"), std::string::npos) << all;
    EXPECT_NE(all.find("500000 589900 nosound\n"), std::string::npos) << all;
    EXPECT_NE(all.find(" key 97 30\n"), std::string::npos) << all;
    EXPECT_NE(all.find(" exit 0\n"), std::string::npos) << all;
    std::filesystem::remove_all(dir);
}

}  // namespace
