// SPDX-License-Identifier: GPL-3.0-or-later
// The headless runner over long runs and lost outputs: the streamed WAV, timed keys, exit codes.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "host/headless/headless_host.h"
#include "platform/bios.h"
#include "platform/console.h"
#include "platform/keyboard.h"
#include "platform/system.h"
#include "support/test_machine.h"

namespace {

using namespace platform;
using testing_support::Child;
using testing_support::TestMachine;
namespace fs = std::filesystem;

// Checks the headless runner from two sides. Some tests run a lambda in-process on a TestMachine,
// whose virtual clock moves with calls such as Delay, and then question its host; others start the
// gtn program through a shell and compare its exit code and standard error word for word.
// In-process runs must call Finish before a WAV's header and size are checked. The codes expected
// here are 0 for a normal end, 2 for a refused option, 3 for a used-up script, 4 for the tick
// limit and 5 for a lost output. Files live in a Scratch folder, so relative names in a command
// need that folder as its working directory.
constexpr uint64_t NineOClockUs = 9ull * 3600 * 1000000;

// A fresh folder for one test, removed again at its end.
struct Scratch {
    // The process's id in the name: another build's run of the same test may be under way.
    explicit Scratch(const std::string& name)
        : dir(fs::temp_directory_path() / (name + "_" + std::to_string(getpid())))
    {
        // Process ids come round again, so a run that died may have left a folder of this very
        // name; its old files would let the checks for existing shots pass wrongly.
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    // A failed ASSERT returns from the test early, and the destructor still clears the folder
    // then.
    ~Scratch() { fs::remove_all(dir); }
    std::string At(const std::string& file) const { return (dir / file).string(); }
    fs::path dir;
};

// The fields of a WAV header that the tests compare; tags_ok tells whether the numbers can be
// believed.
struct WavHeader {
    uint32_t riff_bytes = 0;
    uint32_t rate_hz = 0;
    uint32_t data_bytes = 0;
    bool tags_ok = false;
};

// Reads four bytes, lowest first: 00 77 01 00 gives 0x77 << 8 plus 1 << 16, which is 30464 + 65536
// = 96000. The caller must see to it that at + 3 lies inside the vector.
uint32_t Le32(const std::vector<uint8_t>& b, size_t at)
{
    // A byte is promoted to int before a shift, so a top byte of 0x80 or more would run into the
    // sign bit; the cast keeps that shift unsigned.
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}

WavHeader ReadHeader(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    // Zeroed at full size, so a missing or short file yields zeros to decode instead of reads past
    // the end.
    std::vector<uint8_t> b(44);
    in.read(reinterpret_cast<char*>(b.data()), 44);
    WavHeader h;
    const std::string tags(b.begin(), b.end());
    // The byte count tells a short file from a full header. "data" stands at 36 only when the
    // format chunk has its plain 16 bytes: 12 + 8 + 16.
    h.tags_ok = in.gcount() == 44 && tags.substr(0, 4) == "RIFF" &&
                tags.substr(8, 8) == "WAVEfmt " && tags.substr(36, 4) == "data";
    // This size leaves out the 8 bytes of the RIFF tag and the size itself, so it is 36 more than
    // the sample bytes.
    h.riff_bytes = Le32(b, 4);
    h.rate_hz = Le32(b, 24);
    h.data_bytes = Le32(b, 40);
    return h;
}

// A tone of a second every minute, for ever.
void BeepEveryMinute()
{
    // Does not return by itself: the run needs a tick limit to end it. The two delays make up
    // 60000 ms.
    for (;;) {
        Sound(440);
        Delay(1000);
        NoSound();
        Delay(59000);
    }
}

TEST(Runner, AVirtualDayOfWavStreamsThroughABoundedBuffer)
{
    Scratch scratch("gtn_runner_day");
    host::HeadlessConfig config;
    config.wav_path = scratch.At("day.wav");
    // The only thing that ends this run, hence the code 4 expected from Run.
    config.max_ticks = TicksPerDay;
    config.wav_rate_hz = 500;  // a day's samples in a test's time; the writer is the same
    // A log kept for a whole day would grow with each beep; switched off, it has to be empty at
    // the end.
    config.keep_speaker_log = false;
    TestMachine pc(Display::Vga, {}, NineOClockUs, config);
    EXPECT_EQ(pc.Run(BeepEveryMinute), 4);
    // Getting the same 4 back shows that finishing the WAV lost nothing, which would have turned
    // it into 5.
    EXPECT_EQ(pc.Host().Finish(4), 4);
    EXPECT_LE(pc.Host().WavPeakBuffered(), host::WavWriter::BufferSamples);
    EXPECT_TRUE(pc.Host().SpeakerLog().empty());
    // At 500 Hz a sample lasts 2000 us, so a day of 86400 s makes 43200000 of them. The check
    // below allows one less for rounding down.
    const uint64_t samples = pc.Host().Now() * 500 / 1000000;
    EXPECT_GE(samples, 86400u * 500 - 1);
    const WavHeader h = ReadHeader(config.wav_path);
    EXPECT_TRUE(h.tags_ok);
    EXPECT_EQ(h.rate_hz, 500u);
    // Exact, not near: each 16-bit sample due by the end of the run must be in the file, with the
    // header patched to match.
    EXPECT_EQ(h.data_bytes, samples * 2);
    EXPECT_EQ(h.riff_bytes, 36 + samples * 2);
    EXPECT_EQ(fs::file_size(config.wav_path), 44 + samples * 2);
}

TEST(Runner, ARunPastTheWavLimitStopsWritingAtItWithAValidHeader)
{
    // The RIFF size field has 32 bits and counts 36 bytes besides the samples. The two asserts pin
    // the limit from both sides: it fits, and one more 2-byte sample would not.
    static_assert(host::WavWriter::MaxDataBytes + 36 <= 0xFFFFFFFFull);
    static_assert(host::WavWriter::MaxDataBytes + 36 + 2 > 0xFFFFFFFFull);
    Scratch scratch("gtn_runner_limit");
    host::HeadlessConfig config;
    config.wav_path = scratch.At("full.wav");
    config.wav_limit_bytes = 96001;  // a second at 48 kHz, and a byte that makes no sample
    // About 5.5 s at some 55 ms a tick, well past the one second the limit leaves room for.
    config.max_ticks = 100;
    TestMachine pc(Display::Vga, {}, NineOClockUs, config);
    // Capturing starts before Run and ends after Finish, so the lines of both are counted below.
    testing::internal::CaptureStderr();
    pc.Run([] {
        Sound(440);
        for (;;) Delay(100);
    });
    const int code = pc.Host().Finish(4);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(code, 4) << "the file holds what the format can: nothing is lost";
    // One second is about 0.0003 hours, which prints as 0.0.
    EXPECT_NE(err.find("full.wav holds the first 0.0 hours of sound, as much as a WAV file can"),
              std::string::npos)
        << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 2) << err;  // and the --max-ticks line
    const WavHeader h = ReadHeader(config.wav_path);
    EXPECT_TRUE(h.tags_ok);
    // The odd byte of 96001 is dropped: half a sample would leave the data size out of step with
    // the samples.
    EXPECT_EQ(h.data_bytes, 96000u);
    EXPECT_EQ(h.riff_bytes, 36u + 96000u);
    EXPECT_EQ(fs::file_size(config.wav_path), 44u + 96000u);
}

// Runs gtn with `args`; returns its exit code and sets `err` to what it wrote on standard error.
int RunGtn(const std::string& args, std::string& err, const std::string& cwd = "")
{
    // An absolute path, since the command may change folder first. Calls in one process share this
    // file, so they must come one after another.
    const std::string err_file =
        (fs::temp_directory_path() / ("gtn_runner_stderr_" + std::to_string(getpid()))).string();
    // The folder and paths stand in single quotes and must not contain one themselves. The
    // arguments go to the shell as they are, so a caller has to quote a key script that holds
    // spaces.
    const std::string command = (cwd.empty() ? "" : "cd '" + cwd + "' && ") + "'" GTN_BINARY "' " +
                                args + " >/dev/null 2>'" + err_file + "'";
    const int status = std::system(command.c_str());
    std::ifstream in(err_file);
    err.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    fs::remove(err_file);
    // system returns a wait status, not an exit code. -1 stands for an end without an exit code,
    // such as by a signal, and matches none of the codes expected.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(Runner, EachOutputThatCannotBeWrittenEndsTheRunWithItsLineAndCode5)
{
    Scratch scratch("gtn_runner_lost");
    // A shot whose file is a folder cannot be written: the line names that file.
    fs::create_directories(scratch.dir / "shots" / "menu.png");
    // One shot writes a .png, a .txt and a .attr file. Each folder here blocks a single one of
    // them, so each of the three writes is seen to fail on its own.
    fs::create_directories(scratch.dir / "txt" / "menu.txt");
    fs::create_directories(scratch.dir / "attr" / "menu.attr");
    const std::string shots = scratch.At("shots");
    const std::string txt = scratch.At("txt");
    const std::string attr = scratch.At("attr");
    struct Case {
        std::string option;
        std::string line;
    };
    // Two kinds of failure: nothing can be created under /proc/nope, so opening fails at once,
    // while /dev/full opens well and refuses the bytes when they are written out. A folder is
    // needed for --frames, so there /dev/full fails as not being one.
    const std::vector<Case> cases = {
        {"--trace=/proc/nope/t.txt",
         "gtn: cannot write /proc/nope/t.txt: No such file or directory\n"},
        {"--trace=/dev/full", "gtn: cannot write /dev/full: No space left on device\n"},
        {"--wav=/proc/nope/x.wav",
         "gtn: cannot write /proc/nope/x.wav: No such file or directory\n"},
        {"--wav=/dev/full", "gtn: cannot write /dev/full: No space left on device\n"},
        {"--shots=/proc/nope", "gtn: cannot write /proc/nope: No such file or directory\n"},
        {"--shots=" + shots, "gtn: cannot write " + shots + "/menu.png: Is a directory\n"},
        {"--shots=" + txt, "gtn: cannot write " + txt + "/menu.txt: Is a directory\n"},
        {"--shots=" + attr, "gtn: cannot write " + attr + "/menu.attr: Is a directory\n"},
        {"--frames=/proc/nope", "gtn: cannot write /proc/nope: No such file or directory\n"},
        {"--frames=/dev/full", "gtn: cannot write /dev/full: Not a directory\n"},
        {"--video=/proc/nope/v.png",
         "gtn: cannot write /proc/nope/v.png: No such file or directory\n"},
        {"--video=/dev/full", "gtn: cannot write /dev/full: No space left on device\n"},
    };
    for (const Case& c : cases) {
        std::string err;
        EXPECT_EQ(RunGtn("--headless --keys='space shot:menu 1 wait:40' " + c.option, err), 5)
            << c.option;
        // The whole of standard error is compared, so a second line, such as the one about a
        // used-up script, would fail the case.
        EXPECT_EQ(err, c.line) << c.option;
    }
}

TEST(Runner, AScriptComesFromAFileAndAFileThatCannotBeReadIsABadOption)
{
    Scratch scratch("gtn_runner_file");
    // Newlines, a tab and leading spaces all part tokens. The unnamed stream closes at the end of
    // the statement, so the file is complete before gtn reads it.
    std::ofstream(scratch.At("keys.txt")) << "space\n1\n  wait:3\tshot:menu\n";
    std::string err;
    EXPECT_EQ(RunGtn("--headless --keys=@keys.txt --shots=out", err, scratch.dir.string()), 3);
    EXPECT_TRUE(fs::exists(scratch.dir / "out" / "menu.png"));
    EXPECT_EQ(RunGtn("--headless --keys=@nope.txt", err, scratch.dir.string()), 2);
    EXPECT_EQ(
        err, "gtn: cannot read 'nope.txt': No such file or directory in --keys (try gtn --help)\n");
    // The control byte must come back spelled out as \x01, keeping the message printable and on
    // one line.
    std::ofstream(scratch.At("bad.txt")) << "space\nbogus\x01\n";
    EXPECT_EQ(RunGtn("--headless --keys=@bad.txt", err, scratch.dir.string()), 2);
    EXPECT_EQ(err, "gtn: unknown key token 'bogus\\x01' in 'bad.txt' in --keys (try gtn --help)\n");
}

// A key file past the stated size is refused in one line; one at the size is read; a UTF-8
// byte-order mark at the start is skipped.
TEST(Runner, KeyFilesAreReadUpToTheirSizeAndAByteOrderMarkIsSkipped)
{
    Scratch scratch("gtn_runner_key_files");
    std::string err;
    // A hex escape in C++ takes in all hex digits that follow. The s of "space" ends it; a token
    // starting with a to f would be swallowed.
    std::ofstream(scratch.At("bom.txt")) << "\xEF\xBB\xBFspace shot:title\n";
    EXPECT_EQ(RunGtn("--headless --keys=@bom.txt --shots=out", err, scratch.dir.string()), 3);
    EXPECT_EQ(err, "gtn: the key script is used up and the program waits for a key\n");
    EXPECT_TRUE(fs::exists(scratch.dir / "out" / "title.png"));
    // The mark counts only at the start.
    std::ofstream(scratch.At("mid.txt")) << "space \xEF\xBB\xBF\n";
    EXPECT_EQ(RunGtn("--headless --keys=@mid.txt", err, scratch.dir.string()), 2);
    EXPECT_EQ(err, "gtn: unknown key token '\\xef\\xbb\\xbf' in 'mid.txt' in --keys (try gtn "
                   "--help)\n");

    // One token padded with spaces to the exact limit, 262144 bytes for the 256 KiB named in the
    // message.
    std::string at_limit(host::MaxKeyFileBytes, ' ');
    at_limit.replace(0, 5, "space");
    std::ofstream(scratch.At("limit.txt")) << at_limit;
    EXPECT_EQ(RunGtn("--headless --keys=@limit.txt", err, scratch.dir.string()), 3) << err;
    // One byte over. q is a good token by itself, so only the length can be the reason for the
    // refusal.
    std::ofstream(scratch.At("long.txt")) << at_limit << 'q';
    EXPECT_EQ(RunGtn("--headless --keys=@long.txt", err, scratch.dir.string()), 2);
    EXPECT_EQ(err, "gtn: 'long.txt' is longer than a key file may be (256 KiB) in --keys (try "
                   "gtn --help)\n");
}

TEST(Runner, TwoOutputsOnOneFileEndTheRunBeforeItStartsWithCode2)
{
    Scratch scratch("gtn_runner_one_file");
    std::string err;
    // The two names differ as text but lead to the same file, so comparing the strings alone would
    // let them through.
    EXPECT_EQ(RunGtn("--headless --keys=q --trace=f --wav=./f", err, scratch.dir.string()), 2);
    EXPECT_EQ(err, "gtn: --trace and --wav name one file 'f' (try gtn --help)\n");
    // The refusal has to come before an output is opened, or an empty file would be left behind.
    EXPECT_FALSE(fs::exists(scratch.dir / "f"));
}

// The trace of a burst: a key line for each key the buffer took, a dropped line for the rest.
TEST(Runner, ABurstTracesTheKeysTheBufferTookAndDropped)
{
    Scratch scratch("gtn_runner_burst");
    std::string err;
    EXPECT_EQ(RunGtn("--headless --keys='space burst:40:a' --trace=t.txt", err,
                     scratch.dir.string()),
              3);
    std::ifstream in(scratch.At("t.txt"));
    std::string line;
    // Holds the lines for a (character 97, scan code 30) without their first two fields, the time
    // and the tick, so that they can be compared as fixed text.
    std::vector<std::string> a_lines;
    while (std::getline(in, line))
        if (line.find(" 97 30") != std::string::npos) a_lines.push_back(line.substr(line.find(' ', line.find(' ') + 1) + 1));
    // Of the 40 typed, 15 are taken and 25 dropped; none may go without a line.
    ASSERT_EQ(a_lines.size(), 40u);
    for (size_t i = 0; i < a_lines.size(); ++i)
        EXPECT_EQ(a_lines[i], i < 15 ? "key 97 30" : "dropped 97 30") << i;
}

// With a Shift key held FIZZLETOP fires on every pass and looks at the keyboard only between
// shots: each token still comes at its next look, and the script ends the run by its own keys.
TEST(Runner, AScriptTypedBetweenHeldShiftShotsEndsByItsOwnKeys)
{
    Scratch scratch("gtn_runner_shift_shots");
    const std::string keys = "space 4 space 0 1 right down:rshift space c up:rshift esc";
    std::string err;
    // 20000 ticks are some 18 minutes of virtual time, a backstop: a script that got stuck would
    // end with 4 and not 0.
    EXPECT_EQ(RunGtn("--headless --max-ticks=20000 --trace=a.txt --keys='" + keys +
                         " esc q q q'",
                     err, scratch.dir.string()),
              0)
        << err;
    EXPECT_EQ(RunGtn("--headless --max-ticks=20000 --trace=b.txt --keys='" + keys +
                         " esc q q q'",
                     err, scratch.dir.string()),
              0)
        << err;
    auto read = [&](const char* name) {
        std::ifstream in(scratch.At(name));
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    };
    const std::string trace = read("a.txt");
    EXPECT_EQ(trace, read("b.txt")) << "a run is repeatable";
    size_t key_lines = 0;
    for (size_t at = trace.find(" key "); at != std::string::npos; at = trace.find(" key ", at + 1))
        ++key_lines;
    // Nine typed keys in the shared script and the four added ones. The down: and up: tokens for
    // Shift make no key line.
    EXPECT_EQ(key_lines, 13u);
    // Cut after the Shift is let go and Esc typed: the script is used up, not the ticks.
    EXPECT_EQ(RunGtn("--headless --max-ticks=20000 --keys='" + keys + "'", err,
                     scratch.dir.string()),
              3)
        << err;
    // Cut while the Shift is held: the game shoots on and waits for keys at each pass, so the
    // run ends there too.
    EXPECT_EQ(RunGtn("--headless --max-ticks=20000 --keys='space 4 space 0 1 right down:rshift "
                     "space'",
                     err, scratch.dir.string()),
              3)
        << err;
}

TEST(Runner, TimedAndBurstTokensParseAndMalformedOnesAreRefused)
{
    std::string error;
    // The prefixes combine in one order only, after: outside and burst: inside; the reverse is
    // among the refused ones below.
    const auto steps =
        host::ParseKeyScript("after:250:space burst:20:a after:0:burst:3:alt+x", error);
    ASSERT_TRUE(steps.has_value()) << error;
    ASSERT_EQ(steps->size(), 3u);
    EXPECT_TRUE((*steps)[0].timed);
    EXPECT_EQ((*steps)[0].after_ms, 250u);
    EXPECT_EQ((*steps)[0].key.ch, ' ');
    EXPECT_FALSE((*steps)[1].timed);
    EXPECT_EQ((*steps)[1].count, 20u);
    EXPECT_TRUE((*steps)[2].timed);
    EXPECT_EQ((*steps)[2].count, 3u);
    // The scan code of the X key, by which Alt+X is told.
    EXPECT_EQ((*steps)[2].key.scan, 0x2D);
    for (const char* bad : {"after:", "after:5", "after:5:", "after:x:a", "after:1234567890:a",
                            "after:5:wait:3", "after:5:after:5:a", "burst:0:a", "burst:1000:a",
                            "burst:2:burst:2:a", "burst:2:after:5:a", "burst:3:shot:x"}) {
        EXPECT_FALSE(host::ParseKeyScript(bad, error).has_value()) << bad;
        // The error text goes into a one-line message of gtn, so it must not break the line.
        EXPECT_EQ(error.find('\n'), std::string::npos);
    }
}

TEST(Runner, ATimedKeyComesAtItsMomentWhileTheProgramIsBusy)
{
    TestMachine pc;
    Child(pc).Then("a after:300:b after:0:c");
    uint64_t typed_a_us = 0;
    uint64_t b_seen_us = 0;
    uint8_t buffered = 0;
    pc.Run([&] {
        // Taking a starts the count for b: due 300 ms later, with c straight after it, both inside
        // the 1000 ms delay.
        ReadKey();
        typed_a_us = pc.Host().Now();
        Delay(1000);  // busy: not a look for keys
        while (KeyPressed()) {
            ++buffered;
            ReadKey();
        }
        b_seen_us = pc.Host().Now();
    });
    EXPECT_EQ(buffered, 2) << "b and c came while the program was busy";
    EXPECT_GE(b_seen_us - typed_a_us, 1000000u);
    EXPECT_TRUE(pc.Host().ScriptDone());
}

TEST(Runner, ATimedKeyIsTypedAfterItsDelayNotAtTheNextLook)
{
    TestMachine pc;
    Child(pc).Then("a after:300:b");
    uint64_t waited_us = 0;
    pc.Run([&] {
        ReadKey();
        const uint64_t start = pc.Host().Now();
        while (!KeyPressed()) Delay(1);
        // Looks are 1 ms apart, so b is seen at 300 ms or a little later. A key typed at the next
        // look would give a wait near 0.
        waited_us = pc.Host().Now() - start;
    });
    EXPECT_GE(waited_us, 300000u);
    EXPECT_LE(waited_us, 302000u);
}

TEST(Runner, OfTwentyKeysTypedAtOnceTheBiosBufferKeepsFifteen)
{
    TestMachine pc;
    Child(pc).Then("burst:20:a after:100:burst:20:b");
    int first = 0;
    int second = 0;
    pc.Run([&] {
        // Looking is what makes the script type; the whole burst arrives at one look, before
        // anything is read.
        while (!KeyPressed()) {
        }
        for (; KeyPressed(); ReadKey()) ++first;
        // Long enough for the 100 ms of the second burst, which meets a buffer emptied by the loop
        // above and so fits 15 again.
        Delay(500);
        for (; KeyPressed(); ReadKey()) ++second;
    });
    EXPECT_EQ(first, 15);
    EXPECT_EQ(second, 15);
}

TEST(Runner, ImageBlocksAliveAtTheEndAreReportedInOneLine)
{
    TestMachine pc;
    void* block = nullptr;
    // The block is kept past the end of Run on purpose, so that Finish finds it alive and replaces
    // the 0 it was given.
    pc.Run([&] { block = GetMem(64); });
    testing::internal::CaptureStderr();
    EXPECT_EQ(pc.Host().Finish(0), host::ExitBlocksAlive);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "gtn: 1 image block was still alive at the end of the run\n");
    // Finish counts the blocks afresh at each call, so after this release the same 0 comes back
    // unchanged.
    FreeMem(block, 64);
    EXPECT_EQ(pc.Host().Finish(0), 0);
}

}  // namespace
