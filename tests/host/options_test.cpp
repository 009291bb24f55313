// The machine options: what is ours, what is the system's, and what is refused.
#include "host/options.h"

#include <gtest/gtest.h>

#include "host/headless/headless_host.h"

namespace {

using host::ParseOptions;

TEST(Options, MachineOptionsAreTakenOutOfTheSystemsCommandLine)
{
    std::string error;
    const auto o = ParseOptions(
        {"--headless", "/1V", "--display=hercules", "--keys=a b", "--start-time=23:59:59",
         "--max-ticks=40", "/2", "--frames=f", "--video=v.png"},
        error);
    ASSERT_TRUE(o.has_value()) << error;
    EXPECT_TRUE(o->headless);
    EXPECT_EQ(o->display, platform::Display::Hercules);
    EXPECT_EQ(o->keys, "a b");
    EXPECT_EQ(o->start_time_of_day_us, 86399ull * 1000000);
    EXPECT_EQ(o->max_ticks, 40u);
    EXPECT_EQ(o->frames, "f");
    EXPECT_EQ(o->video, "v.png");
    EXPECT_EQ(o->params, (std::vector<std::string>{"/1V", "/2"}));
}

TEST(Options, UnknownOptionsAndBadValuesAreNamedInOneLine)
{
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
    for (const char c : error)
        EXPECT_TRUE(c >= 0x20 && c <= 0x7E) << "byte " << int{static_cast<unsigned char>(c)};
    EXPECT_FALSE(host::ParseKeyScript("space \x1b[31m", error).has_value());
    EXPECT_NE(error.find("'\\x1b[31m'"), std::string::npos) << error;
}

TEST(Options, ValuesInRangeAreTaken)
{
    std::string error;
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
