// SPDX-License-Identifier: GPL-3.0-or-later
// The pause while nobody looks, on the headless runner: hide:N stops the PC, not the sound card.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "host/pause.h"
#include "platform/bios.h"
#include "platform/console.h"
#include "support/test_machine.h"

namespace {

namespace fs = std::filesystem;
using testing_support::Child;
using testing_support::TestMachine;

// A folder of this test process's own: several test runs may share the machine's temp folder.
fs::path Scratch(const std::string& name)
{
    return fs::temp_directory_path() / (name + "_" + std::to_string(getpid()));
}

std::string Slurp(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The WAV's samples (16-bit mono after a 44-byte header).
std::vector<int16_t> Samples(const fs::path& wav)
{
    const std::string bytes = Slurp(wav);
    std::vector<int16_t> out;
    for (size_t i = 44; i + 1 < bytes.size(); i += 2)
        out.push_back(static_cast<int16_t>(static_cast<uint8_t>(bytes[i]) |
                                           static_cast<uint8_t>(bytes[i + 1]) << 8));
    return out;
}

// The WAV as stretches of sound and silence, in milliseconds of 1 ms windows: {loud, ms}.
std::vector<std::pair<bool, int>> Stretches(const std::vector<int16_t>& samples, int rate_hz)
{
    std::vector<std::pair<bool, int>> out;
    const size_t window = static_cast<size_t>(rate_hz / 1000);
    for (size_t at = 0; at + window <= samples.size(); at += window) {
        int peak = 0;
        for (size_t i = at; i < at + window; ++i) peak = std::max(peak, std::abs(int{samples[i]}));
        const bool loud = peak > 2000;
        if (out.empty() || out.back().first != loud)
            out.push_back({loud, 1});
        else
            ++out.back().second;
    }
    return out;
}

TEST(Pause, ThePcsClockStandsWhileHiddenAndTheToneTakesUpAgainAfter)
{
    host::Pause pause;
    pause.Speaker(440);
    EXPECT_EQ(pause.PcUs(5000), 5000u);
    const auto cut = pause.Hide(5000);
    ASSERT_TRUE(cut.has_value());
    EXPECT_EQ(cut->host_us, 5000u);
    EXPECT_EQ(cut->hz, 0);
    EXPECT_FALSE(pause.Hide(7000).has_value()) << "hidden twice is hidden once";
    EXPECT_EQ(pause.PcUs(9000), 5000u) << "no time passes while hidden";
    EXPECT_EQ(pause.AwayUs(9000), 4000u);
    const auto again = pause.Show(15000);
    ASSERT_TRUE(again.has_value());
    EXPECT_EQ(again->host_us, 15000u);
    EXPECT_EQ(again->hz, 440);
    EXPECT_EQ(pause.PcUs(15000), 5000u);
    EXPECT_EQ(pause.PcUs(16000), 6000u);
    EXPECT_EQ(pause.HostUs(6000), 16000u) << "a change made now reaches the card now";
    EXPECT_FALSE(pause.Show(17000).has_value()) << "shown twice is shown once";
    // A silent speaker has nothing to cut or take up.
    pause.Speaker(0);
    EXPECT_FALSE(pause.Hide(20000).has_value());
    EXPECT_FALSE(pause.Show(21000).has_value());
    EXPECT_EQ(pause.PcUs(21000), 10000u);
}

TEST(Pause, HideTokensParseAndMalformedOnesAreRefused)
{
    std::string error;
    const auto steps = host::ParseKeyScript("hide:10000 hide:0", error);
    ASSERT_TRUE(steps.has_value()) << error;
    ASSERT_EQ(steps->size(), 2u);
    EXPECT_EQ((*steps)[0].kind, host::ScriptStep::Kind::Hide);
    EXPECT_EQ((*steps)[0].hidden_ms, 10000u);
    EXPECT_EQ((*steps)[1].hidden_ms, 0u);
    for (const char* bad : {"hide:", "hide:x", "hide:-5", "hide:1234567890", "hide:5:a",
                            "after:5:hide:3", "burst:2:hide:3"})
        EXPECT_FALSE(host::ParseKeyScript(bad, error).has_value()) << bad;
}

TEST(Pause, AToneCutByHidingSoundsForTheRestOfItsLengthAfter)
{
    const fs::path dir = Scratch("gtn_pause_tone");
    fs::create_directories(dir);
    const fs::path wav = dir / "tone.wav";
    uint32_t ticks_hidden = 1;
    {
        host::HeadlessConfig config;
        config.wav_path = wav.string();
        TestMachine pc(platform::Display::Vga, {}, testing_support::NineOClockUs, config);
        // A tone of 10 ticks timed by the clock, as the games time theirs; a second's hiding
        // comes a few ticks in.
        Child(pc).Then("wait:3 hide:1000 q");
        pc.Run([&] {
            platform::Sound(440);
            const uint32_t start = platform::BiosTicks();
            uint32_t before = start;
            while (platform::BiosTicks() - start < 10) {
                platform::KeyPressed();
                const uint32_t now = platform::BiosTicks();
                if (now - before > 1) ticks_hidden = now - before;
                before = now;
            }
            platform::NoSound();
            platform::ReadKey();
        });
        pc.Host().Finish(0);
    }
    EXPECT_EQ(ticks_hidden, 1u) << "the clock never jumped";
    const auto stretches = Stretches(Samples(wav), 48000);
    ASSERT_GE(stretches.size(), 3u);
    // Sound, the second of hiding in silence, the rest of the tone, silence to the end.
    EXPECT_TRUE(stretches[0].first);
    EXPECT_FALSE(stretches[1].first);
    EXPECT_TRUE(stretches[2].first);
    EXPECT_NEAR(stretches[1].second, 1000, 2);
    // Ten ticks are 549 ms: the two parts of the tone make them up together.
    EXPECT_NEAR(stretches[0].second + stretches[2].second, 549, 3)
        << stretches[0].second << " + " << stretches[2].second;
    // Cut in its middle: a good part of it before the hiding and after.
    EXPECT_GT(stretches[0].second, 110);
    EXPECT_GT(stretches[2].second, 110);
    fs::remove_all(dir);
}

// GRUMBLINS at EXPERT, its invaders under way, hidden 10 s: no step taken, the round goes on.
TEST(Pause, GrumblinsAtExpertHiddenTenSecondsTakesNoStepAndPlaysOn)
{
    const fs::path dir = Scratch("gtn_pause_grumblins");
    fs::remove_all(dir);
    fs::create_directories(dir);
    const std::string script =
        "space 3 space 4 a space wait:30 shot:before hide:10000 shot:after wait:30 shot:later";
    const std::string command = "'" GTN_BINARY "' --headless --keys='" + script + "' --shots='" +
                                (dir / "shots").string() + "' --trace='" +
                                (dir / "trace").string() + "' --wav='" + (dir / "run.wav").string() +
                                "' 2>/dev/null";
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 3) << "the script is used up in the round, not at its end";
    const std::string before = Slurp(dir / "shots" / "before.png");
    ASSERT_FALSE(before.empty());
    EXPECT_EQ(before, Slurp(dir / "shots" / "after.png")) << "the invaders took no step";
    EXPECT_NE(before, Slurp(dir / "shots" / "later.png")) << "and step on after";
    // The trace: hidden and shown at the same moment of the PC's time and the same tick.
    std::istringstream trace(Slurp(dir / "trace"));
    std::string line;
    std::string hid;
    std::string shown;
    std::string last;
    while (std::getline(trace, line)) {
        last = line;
        if (line.find(" hide 10000") != std::string::npos) hid = line.substr(0, line.find(" hide"));
        if (line.find(" show") != std::string::npos) shown = line.substr(0, line.find(" show"));
    }
    ASSERT_FALSE(hid.empty());
    EXPECT_EQ(hid, shown);
    // The sound card's timeline ran on through the 10 s: the WAV is that much longer than
    // the PC's time at the end (the trace's last line, "exit 3").
    const double pc_s = std::stod(last) / 1e6;
    const double wav_s = static_cast<double>(Samples(dir / "run.wav").size()) / 48000;
    EXPECT_NEAR(wav_s - pc_s, 10.0, 0.01);
    fs::remove_all(dir);
}

}  // namespace
