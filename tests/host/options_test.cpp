// SPDX-License-Identifier: GPL-3.0-or-later
// The machine options: what is ours, what is the system's, and what is refused.
#include "host/options.h"

#include <gtest/gtest.h>

#include "host/headless/headless_host.h"

namespace {

using host::ParseOptions;

// Feeds argument lists to ParseOptions and key scripts to ParseKeyScript, then checks either the
// parsed fields or the exact shape of the error. Both report failure through an empty optional
// plus text written to the caller's `error` string, so a test reads the text only after a refused
// call. The first and last tests cover accepted lines; those between cover refusals, how hostile
// or very long input is echoed, and output paths that collide.
TEST(Options, MachineOptionsAreTakenOutOfTheSystemsCommandLine)
{
    std::string error;
    const auto o = ParseOptions(
        {"--headless", "/1V", "--display=hercules", "--keys=a b", "--start-time=23:59:59",
         "--max-ticks=40", "/2", "--frames=f", "--video=v.png"},
        error);
    // ASSERT rather than EXPECT: the lines below dereference `o`, which is undefined when it is
    // empty.
    ASSERT_TRUE(o.has_value()) << error;
    EXPECT_TRUE(o->headless);
    EXPECT_EQ(o->display, platform::Display::Hercules);
    EXPECT_EQ(o->keys, "a b");
    // 23:59:59 is 23 * 3600 + 59 * 60 + 59 = 86399 s; in microseconds that no longer fits 32 bits,
    // hence the ull.
    EXPECT_EQ(o->start_time_of_day_us, 86399ull * 1000000);
    EXPECT_EQ(o->max_ticks, 40u);
    EXPECT_EQ(o->frames, "f");
    EXPECT_EQ(o->video, "v.png");
    // Arguments without the leading dashes pass through untouched and in their order, even when
    // machine options stand between them.
    EXPECT_EQ(o->params, (std::vector<std::string>{"/1V", "/2"}));
}

TEST(Options, UnknownOptionsAndBadValuesAreNamedInOneLine)
{
    // Each argument is parsed alone, so the error can only be about it. Several sit just past a
    // limit: 17 is one above the accepted scale of 16, and 24:00:00 is one second after the last
    // valid time.
    for (const char* arg :
         {"--scale=0", "--scale=17", "--display=foo", "--volume=300",
          "--volume=", "--phosphor=blue", "--colours=pink", "--start-time=24:00:00", "--start-time=9:00",
          "--max-ticks=-1", "--mute=yes", "--frobnicate", "--keys=", "--video="}) {
        std::string error;
        EXPECT_FALSE(ParseOptions({arg}, error).has_value()) << arg;
        EXPECT_NE(error.find(arg), std::string::npos) << error;
        EXPECT_NE(error.find("--help"), std::string::npos) << error;
        EXPECT_EQ(error.find('\n'), std::string::npos) << error;
    }
}

TEST(Options, ABadValueIsShownOnOneLineWithItsControlCharactersEscaped)
{
    std::string error;
    EXPECT_FALSE(ParseOptions({"--display=vga\n\x1b[2Jx\t\xff"}, error).has_value());
    EXPECT_NE(error.find("'--display=vga\\n\\x1b[2Jx\\t\\xff'"), std::string::npos) << error;
    // Where char is signed, a raw 0xff is -1 and fails the lower bound; where unsigned, it is 255
    // and fails the upper one.
    for (const char c : error)
        EXPECT_TRUE(c >= 0x20 && c <= 0x7E) << "byte " << int{static_cast<unsigned char>(c)};
    // "space" is a valid token, so the message must quote the second token alone.
    EXPECT_FALSE(host::ParseKeyScript("space \x1b[31m", error).has_value());
    EXPECT_NE(error.find("'\\x1b[31m'"), std::string::npos) << error;
}

// A 100 000-character token or value is shown as its first 60 characters and "...".
TEST(Options, ALongBadValueOrTokenIsShownCut)
{
    const std::string long_value(100000, 'z');
    std::string error;
    EXPECT_FALSE(ParseOptions({"--display=" + long_value}, error).has_value());
    // The cut counts the whole argument, not just its value: "--display=" takes 10 characters,
    // leaving 50 of the 60 for the z's.
    const std::string shown_option = "'--display=" + long_value.substr(0, 50) + "...'";
    EXPECT_NE(error.find(shown_option), std::string::npos) << error;
    EXPECT_LT(error.size(), 120u);
    EXPECT_FALSE(host::ParseKeyScript("space " + long_value, error).has_value());
    EXPECT_EQ(error, "unknown key token '" + long_value.substr(0, 60) + "...'");
    // Escapes are made of what is kept, so a cut never splits one.
    EXPECT_FALSE(host::ParseKeyScript(std::string(59, 'y') + "\x01" + long_value, error));
    EXPECT_EQ(error, "unknown key token '" + std::string(59, 'y') + "\\x01...'");
    // Sixty characters are shown whole.
    EXPECT_FALSE(host::ParseKeyScript(std::string(60, 'y'), error));
    EXPECT_EQ(error, "unknown key token '" + std::string(60, 'y') + "'");
}

// Two outputs written into one file would spoil each other: refused, in one line.
TEST(Options, TwoOutputsOnOneFileAreRefused)
{
    struct Case {
        std::vector<std::string> args;
        const char* line;
    };
    // Paths are compared with "." parts and doubled slashes ignored, but the message quotes the
    // first option's path as it was typed, as './t' shows.
    const Case cases[] = {
        {{"--trace=f", "--wav=f"}, "gtn: --trace and --wav name one file 'f' (try gtn --help)"},
        {{"--wav=out/f.wav", "--video=out//./f.wav"},
         "gtn: --wav and --video name one file 'out/f.wav' (try gtn --help)"},
        {{"--trace=./t", "--video=t"}, "gtn: --trace and --video name one file './t' (try gtn --help)"},
        {{"--trace=/tmp/t", "--wav=/tmp/./t"},
         "gtn: --trace and --wav name one file '/tmp/t' (try gtn --help)"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(ParseOptions(c.args, error).has_value()) << c.args[0];
        EXPECT_EQ(error, c.line);
    }
    std::string error;
    // The same file name in different directories is no clash, nor is an absolute path against a
    // relative one.
    EXPECT_TRUE(ParseOptions({"--trace=a/t", "--wav=b/t", "--video=t"}, error).has_value())
        << error;
    EXPECT_TRUE(ParseOptions({"--trace=/t", "--wav=t"}, error).has_value()) << error;
}

TEST(Options, ValuesInRangeAreTaken)
{
    std::string error;
    // Scale 16 and volume 0 are accepted end values, and the two flags stand without a value.
    const auto o = ParseOptions(
        {"--scale=16", "--volume=0", "--phosphor=amber", "--mute", "--fullscreen", "--display=mda",
         "--colours=safe"},
        error);
    ASSERT_TRUE(o.has_value()) << error;
    EXPECT_EQ(o->scale, 16);
    EXPECT_EQ(o->volume, 0);
    EXPECT_EQ(o->phosphor, host::Phosphor::Amber);
    EXPECT_TRUE(o->mute);
    EXPECT_TRUE(o->fullscreen);
    EXPECT_EQ(o->display, platform::Display::Mda);
    EXPECT_EQ(o->colours, host::ColourView::Safe);
}

}  // namespace
