// SPDX-License-Identifier: GPL-3.0-or-later
// The drawing and recording goals: each operation timed beside its yardstick in one run (a
// memset of the page, a plain loop, or today's routine from bench/baseline), and the table of
// ratios printed at the end with whether each goal is met.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "host/headless/apng_writer.h"
#include "host/headless/headless_host.h"
#include "host/headless/png_file.h"
#include "host/headless/wav_writer.h"
#include "host/screen_image.h"
#include "host/speaker_synth.h"
#include "platform/console.h"
#include "platform/graphics.h"
#include "platform/machine.h"
#include "platform/raster.h"
#include "shell/startup.h"
#include "todays_apng_writer.h"
#include "todays_graphics.h"
#include "todays_recording.h"

namespace {

using platform::Pc;

// Puts the one shared machine into a known state: reset with no host attached, then graphics
// opened on the chosen card. The benchmarks that draw on the page start here, directly or through
// Sprite or Scene, so none inherits the drawing state or pixels of the one before. Anything read
// from Pc().video, such as the page's address or size, has to be read after this call.
void Open(bool hercules)
{
    platform::ResetMachine(hercules ? platform::Display::Hercules : platform::Display::Cga,
                           nullptr);
    int16_t driver = hercules ? platform::HercMono : platform::CGA;
    int16_t mode = 0;
    platform::InitGraph(driver, mode, "");
}

// A page holds one byte a pixel, so width times height is its size in bytes: 320 x 200 gives
// 64,000 for CGA. The answer depends on the card last opened, so call it after Open.
size_t PageBytes()
{
    return static_cast<size_t>(Pc().video.width) * static_cast<size_t>(Pc().video.height);
}

// Files go to memory where the machine has it (/dev/shm), so that other work on the disk does
// not blur the figures; they are removed at the end.
std::string TempPath(const std::string& name)
{
    // Fixed names under one prefix, so "frame.png" becomes gtn_goals_frame.png. Benchmarks that
    // pass the same name overwrite each other's file, which works because they run one after
    // another and each removes its own.
    const std::filesystem::path shm = "/dev/shm";
    std::error_code error;
    // With the error code passed in, a missing /dev/shm gives false instead of an exception, and
    // the system's temporary directory is taken.
    const auto dir =
        std::filesystem::is_directory(shm, error) ? shm : std::filesystem::temp_directory_path();
    return (dir / ("gtn_goals_" + name)).string();
}

// --- Flood fill -----------------------------------------------------------

void PageMemset(benchmark::State& state, bool hercules)
{
    // The yardstick for the fills: main divides by this time and also subtracts it from theirs, so
    // it must clear exactly the bytes that FillWholePage clears.
    Open(hercules);
    uint8_t colour = 1;
    for (auto _ : state) {
        std::memset(Pc().video.pixels.data(), colour, PageBytes());
        // Flips 1 to 2 and 2 back to 1, so successive passes store different bytes.
        colour ^= 3;
        // Makes the compiler treat the page as read by someone else, so that it cannot drop or
        // merge the stores of successive passes.
        benchmark::ClobberMemory();
    }
}

// The whole page blanked with a memset, then filled up to the card's last colour, which
// nothing on it has; the table takes the memset's own time off.
void FillWholePage(benchmark::State& state, bool hercules, uint16_t style)
{
    Open(hercules);
    // Must be a colour absent from the blanked page, so that the fill is bounded by the page's
    // edges alone and covers all of it.
    const uint16_t border = platform::GetMaxColor();
    platform::SetFillStyle(style, 1);
    for (auto _ : state) {
        // Needed on every pass, not just the first. On two-colour Hercules the fill colour 1 is
        // the border colour as well, so a second fill without this would start on a border pixel.
        std::memset(Pc().video.pixels.data(), 0, PageBytes());
        platform::FloodFill(10, 10, border);
        benchmark::ClobberMemory();
    }
}

// --- PutPixel -------------------------------------------------------------

struct PixelSet {
    // Parallel arrays: entry i of x, y and offset describes the same pixel, as coordinates for
    // PutPixel and as a ready index into the page for the plain stores.
    std::vector<int16_t> x, y;
    std::vector<uint32_t> offset;
};

// Built once, on the first call, and shared by PutPixels and PlainStores, so both touch the same
// million pixels in the same order and their ratio compares only the work per pixel.
const PixelSet& RandomPixels()
{
    static const PixelSet set = [] {
        PixelSet s;
        // A fixed seed gives the same pixels in every run, which keeps figures from separate runs
        // comparable.
        std::mt19937 rng(5);
        for (int i = 0; i < 1000000; ++i) {
            const auto x = static_cast<int16_t>(std::uniform_int_distribution<int>(0, 319)(rng));
            const auto y = static_cast<int16_t>(std::uniform_int_distribution<int>(0, 199)(rng));
            s.x.push_back(x);
            s.y.push_back(y);
            // Row times 320 plus column, for CGA's page only: x 10, y 2 is 2 * 320 + 10 = 650, and
            // the last pixel is 199 * 320 + 319 = 63,999.
            s.offset.push_back(static_cast<uint32_t>(y * 320 + x));
        }
        return s;
    }();
    return set;
}

// One iteration is the whole million calls. The colour is the low two bits of the index, cycling
// 0, 1, 2, 3, the same bytes that PlainStores writes. The points are all on the page, so the
// clipping test is paid for but never rejects one.
void PutPixels(benchmark::State& state)
{
    Open(false);
    const PixelSet& set = RandomPixels();
    for (auto _ : state)
        for (size_t i = 0; i < set.x.size(); ++i)
            platform::PutPixel(set.x[i], set.y[i], static_cast<uint16_t>(i & 3));
}

// The yardstick for PutPixels: the same colours to the same places, with the address worked out
// beforehand and no clipping, so what remains is the cost of the memory access itself.
void PlainStores(benchmark::State& state)
{
    Open(false);
    const PixelSet& set = RandomPixels();
    // Taken after Open, which resets the machine, and held outside the loop so that looking it up
    // is not timed.
    uint8_t* page = Pc().video.pixels.data();
    for (auto _ : state) {
        for (size_t i = 0; i < set.offset.size(); ++i)
            page[set.offset[i]] = static_cast<uint8_t>(i & 3);
        benchmark::ClobberMemory();
    }
}

// --- PutImage -------------------------------------------------------------

struct Sprite {
    // The picture in the form GetImage writes and PutImage reads. Constructing a Sprite opens the
    // CGA page and draws on it, so the benchmarks that use one need no Open of their own.
    std::vector<uint8_t> image;
    Sprite()
    {
        Open(false);
        // Centre 14 and radius 14 reach from 0 to 28 both ways, which is the 29x29 square captured
        // below.
        platform::Circle(14, 14, 14);
        platform::SetFillStyle(platform::HatchFill, 2);
        // The fill stops at colour 3, so it relies on the circle having been drawn in that colour,
        // the drawing colour Open leaves on CGA. With another outline the hatch would run out over
        // the page.
        platform::FloodFill(14, 14, 3);
        // The corners are inclusive, so 0 to 28 is 29 pixels a side. The buffer must have its full
        // size before GetImage writes through the bare pointer.
        image.resize(platform::ImageSize(0, 0, 28, 28));
        platform::GetImage(0, 0, 28, 28, image.data());
    }
};

// Putting the same image at the same place with XOR draws it on one pass and takes it away on the
// next, so the page alternates between two states however many iterations run.
void XorPut(benchmark::State& state)
{
    Sprite sprite;
    for (auto _ : state) platform::PutImage(100, 80, sprite.image.data(), platform::XORPut);
}

// The yardstick for XorPut: the same image at the same place, 100, 80, with no clipping and no
// reading of the image's header.
void PlainXor(benchmark::State& state)
{
    Sprite sprite;
    // Steps over the 4 bytes that come before the pixels. From there the rows follow each other
    // without padding, 29 bytes each, which is what the r * 29 + c index below depends on.
    const auto* image = static_cast<const uint8_t*>(sprite.image.data()) + 4;
    uint8_t* page = Pc().video.pixels.data();
    for (auto _ : state) {
        // The first byte changed is at 80 * 320 + 100 = 25,700, and each row begins 320 bytes
        // after the last.
        for (int r = 0; r < 29; ++r)
            for (int c = 0; c < 29; ++c) page[(80 + r) * 320 + 100 + c] ^= image[r * 29 + c];
        benchmark::ClobberMemory();
    }
}

// --- Text and lines -------------------------------------------------------

constexpr const char* Forty = "GLIMP TORVA NESK 0123456789 abcdefghijkl";

// Both versions draw at the left edge with the default font that Open leaves selected; the
// baseline knows only that font, so setting another style here would make the comparison unequal.
// Forty characters of 8 pixels span exactly the 320-pixel width, so none is cut off.
void Text(benchmark::State& state, bool today)
{
    Open(false);
    for (auto _ : state) {
        if (today)
            baseline::OutTextXY8x8(0, 80, Forty);
        else
            platform::OutTextXY(0, 80, Forty);
        benchmark::ClobberMemory();
    }
}

// The lines are drawn straight onto a surface, below the graphics library's own call, so that both
// versions get identical arguments and only the line routines are compared.
void Lines(benchmark::State& state, bool today)
{
    Open(false);
    // The seed is fixed and each number is drawn in its own statement, so both versions, and every
    // repetition, get the same hundred lines.
    std::mt19937 rng(9);
    std::vector<int> ends;
    for (int i = 0; i < 100; ++i) {
        ends.push_back(std::uniform_int_distribution<int>(0, 319)(rng));
        ends.push_back(std::uniform_int_distribution<int>(0, 199)(rng));
        ends.push_back(std::uniform_int_distribution<int>(0, 319)(rng));
        ends.push_back(std::uniform_int_distribution<int>(0, 199)(rng));
    }
    // The last four numbers are the clip rectangle, whose right and bottom edges are inclusive:
    // 319 and 199, not 320 and 200.
    const platform::Surface s{Pc().video.pixels.data(), 320, 200, {0, 0, 319, 199}};
    for (auto _ : state) {
        // Four numbers make one line, in the order they were pushed: x1, y1, x2, y2.
        for (size_t i = 0; i < ends.size(); i += 4) {
            if (today)
                baseline::Line(s, ends[i], ends[i + 1], ends[i + 2], ends[i + 3], 3, 0xFFFF, false);
            else
                platform::RasterLine(s, ends[i], ends[i + 1], ends[i + 2], ends[i + 3], 3, 0xFFFF,
                                     false);
        }
        benchmark::ClobberMemory();
    }
}

// --- Frames and video -----------------------------------------------------

// A game scene: a ground, a sky of hatched fill, circles, text and a sprite at `step`.
host::ScreenImage Scene(bool hercules, int step)
{
    // Starting from a reset machine makes a picture depend only on the card and `step`, not on the
    // scenes drawn before it.
    Open(hercules);
    platform::SetFillStyle(platform::SolidFill, 1);
    platform::Bar(0, platform::GetMaxY() - 30, platform::GetMaxX(), platform::GetMaxY());
    platform::SetFillStyle(platform::HatchFill, 2);
    platform::Bar(0, 0, platform::GetMaxX(), 40);
    for (int i = 0; i < 6; ++i) platform::Circle(static_cast<int16_t>(30 + 45 * i), 100, 18);
    platform::OutTextXY(8, 60, "SCORE 12  SHOTS 3");
    platform::SetFillStyle(platform::SolidFill, 3);
    // A 29-pixel square that moves 2 pixels a step: it spans 10 to 38 at step 0 and 128 to 156 at
    // step 59, so it stays on the page for all the steps Video asks for.
    platform::Bar(static_cast<int16_t>(10 + 2 * step), 130, static_cast<int16_t>(38 + 2 * step),
                  158);
    host::ScreenImage image;
    host::RenderScreen(Pc(), host::Phosphor::White, true, true, image);
    return image;
}

void FramePng(benchmark::State& state, bool hercules, bool today)
{
    // Drawn once, before the timing, so that a pass covers only the encoding and the writing of
    // the file. Both writers get the same picture and overwrite the same path.
    const host::ScreenImage picture = Scene(hercules, 0);
    const std::string path = TempPath("frame.png");
    for (auto _ : state) {
        if (today)
            baseline::WritePngRgb(picture, path);
        else
            host::WritePng(picture, path);
    }
    std::filesystem::remove(path);
}

// A sprite moving across the scene, a picture a frame; the time is per frame.
template <typename Writer>
void Video(benchmark::State& state, bool hercules)
{
    // All sixty pictures are made before the loop, so that drawing the scenes is not counted as
    // part of the writer's time per frame.
    std::vector<host::ScreenImage> pictures;
    for (int step = 0; step < 60; ++step) pictures.push_back(Scene(hercules, step));
    int width = 0;
    int height = 0;
    // Fills in the width and height for the card, which the writer needs before its first frame.
    host::VideoCanvas(hercules, width, height);
    const std::string path = TempPath("video.png");
    Writer writer(path, width, height, 60);
    uint64_t frame = 0;
    for (auto _ : state) {
        // Multiplying before dividing keeps the rounding from adding up: frames 1, 2 and 3 fall at
        // 16,666, 33,333 and 50,000 microseconds, and frame 60 at exactly one second. The picture
        // index wraps after sixty, so the square jumps back to its start however many iterations
        // are run.
        writer.Add(frame * 1000000 / 60, pictures[frame % pictures.size()]);
        ++frame;
    }
    // Here `frame` is one past the last frame added, so the time given is that frame's end.
    // Closing the file happens outside the timed loop and does not enter the figure per frame.
    writer.Finish(frame * 1000000 / 60);
    std::filesystem::remove(path);
}

// --- Sound ----------------------------------------------------------------

constexpr int WavRateHz = 48000;

// One virtual second of game sound, as the synthesis makes it: a tune of short notes.
const std::vector<float>& SecondOfSound()
{
    // Synthesised once and kept, so that the WAV timings carry none of the synthesis, which
    // SynthSecond measures apart.
    static const std::vector<float> samples = [] {
        host::SpeakerSynth synth(WavRateHz, 0.7f, false);
        for (int note = 0; note < 10; ++note)
            synth.Push(static_cast<uint64_t>(note) * 100000,
                       static_cast<uint16_t>(note % 3 == 2 ? 0 : 300 + 97 * note));
        // As many samples as the rate, which is one second: the ten notes, 100,000 microseconds
        // apart, fill it exactly. Notes 2, 5 and 8 push 0 in place of a frequency; the others
        // climb from 300 to 1173.
        std::vector<float> out(WavRateHz);
        synth.Render(out.data(), out.size());
        return out;
    }();
    return samples;
}

// The WAV writer's side of --wav: the samples of one virtual second converted and written.
void WavSecond(benchmark::State& state, bool today)
{
    const std::vector<float>& second = SecondOfSound();
    const std::string path = TempPath("sound.wav");
    host::WavWriter writer(path, WavRateHz);
    std::vector<uint8_t> bytes;
    std::FILE* file = std::fopen(path.c_str(), "wb");
    for (auto _ : state) {
        if (today) {
            // Clearing keeps the vector's memory, so passes after the first do not pay for growing
            // it again.
            bytes.clear();
            baseline::ConvertSamples(second.data(), second.size(), bytes);
            std::fwrite(bytes.data(), 1, bytes.size(), file);
        } else {
            writer.Write(second.data(), second.size());
        }
    }
    std::fclose(file);
    writer.Finish();
    std::filesystem::remove(path);
}

// The synthesis of that second, for comparison: the other half of a --wav run's cost.
void SynthSecond(benchmark::State& state)
{
    // One synthesiser serves all iterations, so its sound runs on from second to second. Every
    // pass must therefore push notes later than those of the pass before.
    host::SpeakerSynth synth(WavRateHz, 0.7f, false);
    std::vector<float> out(WavRateHz);
    uint64_t second_us = 0;
    for (auto _ : state) {
        for (int note = 0; note < 10; ++note)
            synth.Push(second_us + static_cast<uint64_t>(note) * 100000,
                       static_cast<uint16_t>(note % 3 == 2 ? 0 : 300 + 97 * note));
        // Rendering 48,000 samples uses up the second whose notes were just pushed, and second_us
        // then moves on by the same amount. The two must advance together, or the notes would
        // drift away from the samples being made.
        synth.Render(out.data(), out.size());
        second_us += 1000000;
    }
}

// --- Trace ----------------------------------------------------------------

// FIZZLETOP played for 30,000 ticks by a random key script that reaches its rounds, whose
// stars crackle: a speaker line every few milliseconds. With the trace or without; the
// runner's own lines on standard error are kept out of the output.
constexpr const char* FizzletopKeys =
    "space 4 up:lshift down:lshift f1 , 5 enter space enter wait:9 wait:30 up:rshift f2 f5 f3 "
    "enter f10 f4 enter f6 up:lshift f1 f10 f8 wait:30 , f7 wait:9 f6 down:lshift enter 3 space "
    "right f5 space f1 f3 down space space f9 wait:30 left space up:rshift wait:2 enter , "
    "up:rshift down:lshift f9 1 wait:30 wait:30 3 left 2 up enter 1 right f4 down wait:2 space "
    "wait:30 2 . 3 f2 down:rshift , down:rshift 5 down 3 f1 1 space f5 down:rshift up:rshift f9 "
    "f3 up:lshift enter f2 4 wait:30 f3 f1 2 space f7 down:rshift f5 f7 wait:30 f6 f1 wait:2 "
    "right 3 enter wait:9 wait:30 wait:30 down:rshift f9 right wait:9 left space space f10 f2 "
    "f7 , ";

// GRUMBLINS played by a random key script through its menus and rounds, as a typical run.
constexpr const char* GrumblinsKeys =
    "space 3 2 f3 up f2 f10 3 5 wait:2 5 4 wait:9 down:lshift f3 f4 down:lshift f3 wait:30 4 3 "
    "f4 down:lshift , wait:9 f8 wait:30 down right f5 2 1 enter up:rshift left up down "
    "up:rshift left wait:30 down f8 up:lshift f6 f1 down up f10 right up:lshift f10 wait:9 f2 5 "
    "1 left space . right 4 left . enter f9 enter f7 up:lshift f8 enter f1 . . f8 f1 space "
    "wait:9 f3 space f1 f8 f1 wait:9 enter . enter f1 enter down:rshift 3 f7 down:rshift right "
    "f7 enter f5 2 f9 up . space f1 f7 1 2 space up 3 up down:lshift enter 4 left , f9 f2 f1 2 "
    "f5 wait:30 left f1 . left enter wait:30 f9 left f8 5 enter , space enter 3 up:rshift f3 "
    "left wait:9 wait:2 f4 down:rshift wait:30 up:lshift 1 . f8 5 f1 space f10 enter up:rshift "
    "f7 down:lshift f3 f1 wait:2 f3 f1 4 2 f4 up 4 up up:rshift up down down right wait:9 f4 "
    "space space 5 4 up:rshift space f4 left f4 f5 space left 1 , up 5 f7 f1 f5 f1 wait:9 2 "
    "space , up:lshift , space down wait:2 down 3 5 down:lshift , enter wait:30 3 f4 f6 f1 "
    "down:lshift up:lshift wait:2 left up:rshift enter f4 f6 4 up:lshift space wait:9 enter f9 "
    "up:rshift right enter up:rshift enter , down:lshift up:lshift right left up:rshift 5 , f4 "
    "f7 f3 f8 5 f2 down:rshift wait:30 enter f1 f7 , f10 f2 wait:2 up f1 , wait:9 f10 up:rshift "
    "wait:2 enter f8 up:lshift wait:2 space 4 1 3 up:rshift 5 space f8 wait:30 down:rshift f6 . "
    "up:lshift right wait:9 f3 f1 f6 f9 down f5 f9 . 2 3 down , wait:9 down wait:2 left "
    "down:lshift f9 left f7 down f2 4 f4 , enter enter f5 space up 5 down:rshift f4 4 3 space "
    "left space down . 4 space 4 f3 space up:rshift f9 down left f9 down up left down , wait:2 "
    "f8 f7 f7 4 f2 wait:30 5 space up:lshift f9 left f1 f5 wait:30 . enter . 4 up:rshift f7 f2 "
    "down:rshift 1 5 down:rshift left right . wait:2 wait:30 enter f2 f8 wait:2 2 f6 space "
    "down:lshift 2 f10 4 down:rshift down:lshift f9 f6 f4 up:rshift f8 up:rshift 4 up:rshift "
    "right wait:30 wait:30 space f6 enter f4 space down f1 f7 right f5 down:rshift 3 ";

// Each iteration is a complete game with a fresh host and a reset machine, and setting those up is
// part of the time. The script is parsed once, before the loop, and appended to each new host.
void GameRun(benchmark::State& state, const char* keys, bool trace)
{
    const std::string script = keys;
    std::string error;
    const auto steps = host::ParseKeyScript(script, error);
    const std::string path = TempPath("trace.txt");
    // A null buffer makes std::cerr drop whatever is written to it. Setting the saved buffer again
    // after the loop also clears the error state that the null one leaves.
    std::streambuf* const cerr = std::cerr.rdbuf(nullptr);
    uint64_t lines = 0;
    for (auto _ : state) {
        host::HeadlessConfig config;
        if (trace) config.trace_path = path;
        config.max_ticks = 30000;
        config.keep_speaker_log = false;
        host::HeadlessHost host(config);
        host.Append(*steps);
        platform::ResetMachine(platform::Display::Cga, &host);
        // The program may end by throwing ProgramExit instead of returning. Catching it here lets
        // the run go on to the finishing steps, the same for both ways out.
        try {
            shell::RunProgram();
        } catch (const platform::ProgramExit&) {
        }
        // Has to come while the host is still attached and before it is finished, so that the
        // sound's end still belongs to this run.
        platform::NoSound();
        host.Finish(0);
        // Detaches the host before it goes out of scope at the end of the iteration; otherwise the
        // machine would be left holding a pointer to a destroyed object.
        platform::ResetMachine(platform::Display::Vga, nullptr);
    }
    std::cerr.rdbuf(cerr);
    // Counted after the timing, from the file on disk. Without a trace the counter stays 0.
    if (trace) {
        std::ifstream in(path);
        lines = static_cast<uint64_t>(std::count(std::istreambuf_iterator<char>(in), {}, '\n'));
    }
    state.counters["trace_lines"] = static_cast<double>(lines);
    std::filesystem::remove(path);
}

// The same runs as a user starts them: gtn itself, from its start to its exit, with the trace
// or without. This is the time a run of the runner takes.
void GtnRun(benchmark::State& state, const char* game, const char* keys, bool trace)
{
    // The game's name is part of the file names, so the two games keep separate key and trace
    // files.
    const std::string key_file = TempPath(std::string("keys_") + game + ".txt");
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before gtn is started to read it.
    std::ofstream(key_file) << keys;
    const std::string trace_path = TempPath(std::string("trace_") + game + ".txt");
    std::vector<std::string> args = {GTN_BINARY, "--headless", "--keys=@" + key_file,
                                     "--max-ticks=30000"};
    if (trace) args.push_back("--trace=" + trace_path);
    std::vector<char*> argv;
    // These pointers reach into the strings of `args`, so `args` must not change from here on:
    // adding an argument could move the strings and leave the pointers dangling. The optional
    // trace argument is therefore added first.
    for (std::string& a : args) argv.push_back(a.data());
    // posix_spawn finds the end of the argument list by this null pointer.
    argv.push_back(nullptr);
    posix_spawn_file_actions_t quiet;
    posix_spawn_file_actions_init(&quiet);
    // Descriptors 1 and 2 of the child, its standard output and error, go to /dev/null, which
    // keeps its text out of the benchmark's own report.
    posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&quiet, 2, "/dev/null", O_WRONLY, 0);
    for (auto _ : state) {
        pid_t pid = 0;
        int status = 0;
        // Waiting for the child makes its whole life part of the iteration and keeps two runs from
        // overlapping. The wait is reached only if the spawn succeeded. A child ended by a signal
        // counts as a failure, while one that exits counts whatever its exit code is.
        if (posix_spawn(&pid, argv[0], &quiet, nullptr, argv.data(), environ) != 0 ||
            waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) {
            // An errored benchmark must leave its loop, hence the break. Collector ignores its
            // time, so the table rows that need it are left out.
            state.SkipWithError("gtn could not be run");
            break;
        }
    }
    posix_spawn_file_actions_destroy(&quiet);
    std::filesystem::remove(key_file);
    std::filesystem::remove(trace_path);
}

// --- The table ------------------------------------------------------------

struct Timed {
    // The key by which main looks up the time. It must match the string used there exactly,
    // because a name that is not found only drops the row and counts it as not run.
    std::string name;
    std::function<void(benchmark::State&)> run;
    // Affects only how the library prints the time; Collector turns everything back into
    // nanoseconds.
    benchmark::TimeUnit unit = benchmark::kNanosecond;
};

// Every benchmark the table draws on, in the order they are registered. A new row in main needs
// its operation and its yardstick here.
const std::vector<Timed>& AllTimed()
{
    static const std::vector<Timed> all = {
        {"memset/cga", [](auto& s) { PageMemset(s, false); }},
        {"memset/hercules", [](auto& s) { PageMemset(s, true); }},
        {"fill_solid/cga", [](auto& s) { FillWholePage(s, false, platform::SolidFill); }},
        {"fill_solid/hercules", [](auto& s) { FillWholePage(s, true, platform::SolidFill); }},
        {"fill_hatch/cga", [](auto& s) { FillWholePage(s, false, platform::HatchFill); }},
        {"fill_hatch/hercules", [](auto& s) { FillWholePage(s, true, platform::HatchFill); }},
        {"putpixel/1M", PutPixels, benchmark::kMillisecond},
        {"plain_store/1M", PlainStores, benchmark::kMillisecond},
        {"xor_put/29x29", XorPut},
        {"plain_xor/29x29", PlainXor},
        {"text/now", [](auto& s) { Text(s, false); }},
        {"text/today", [](auto& s) { Text(s, true); }},
        {"lines100/now", [](auto& s) { Lines(s, false); }},
        {"lines100/today", [](auto& s) { Lines(s, true); }},
        {"frame_png/cga/now", [](auto& s) { FramePng(s, false, false); }, benchmark::kMicrosecond},
        {"frame_png/cga/today", [](auto& s) { FramePng(s, false, true); }, benchmark::kMicrosecond},
        {"frame_png/hercules/now", [](auto& s) { FramePng(s, true, false); },
         benchmark::kMicrosecond},
        {"frame_png/hercules/today", [](auto& s) { FramePng(s, true, true); },
         benchmark::kMicrosecond},
        {"video/cga/now", [](auto& s) { Video<host::ApngWriter>(s, false); },
         benchmark::kMicrosecond},
        {"video/cga/today", [](auto& s) { Video<baseline::TodaysApngWriter>(s, false); },
         benchmark::kMicrosecond},
        {"video/hercules/now", [](auto& s) { Video<host::ApngWriter>(s, true); },
         benchmark::kMicrosecond},
        {"video/hercules/today", [](auto& s) { Video<baseline::TodaysApngWriter>(s, true); },
         benchmark::kMicrosecond},
        {"wav_second/now", [](auto& s) { WavSecond(s, false); }, benchmark::kMicrosecond},
        {"wav_second/today", [](auto& s) { WavSecond(s, true); }, benchmark::kMicrosecond},
        {"synth_second", SynthSecond, benchmark::kMicrosecond},
        {"grumblins/no_trace", [](auto& s) { GameRun(s, GrumblinsKeys, false); },
         benchmark::kMillisecond},
        {"grumblins/trace", [](auto& s) { GameRun(s, GrumblinsKeys, true); },
         benchmark::kMillisecond},
        {"fizzletop/no_trace", [](auto& s) { GameRun(s, FizzletopKeys, false); },
         benchmark::kMillisecond},
        {"fizzletop/trace", [](auto& s) { GameRun(s, FizzletopKeys, true); },
         benchmark::kMillisecond},
        {"gtn/grumblins/no_trace", [](auto& s) { GtnRun(s, "grumblins", GrumblinsKeys, false); },
         benchmark::kMillisecond},
        {"gtn/grumblins/trace", [](auto& s) { GtnRun(s, "grumblins", GrumblinsKeys, true); },
         benchmark::kMillisecond},
        {"gtn/fizzletop/no_trace", [](auto& s) { GtnRun(s, "fizzletop", FizzletopKeys, false); },
         benchmark::kMillisecond},
        {"gtn/fizzletop/trace", [](auto& s) { GtnRun(s, "fizzletop", FizzletopKeys, true); },
         benchmark::kMillisecond},
    };
    return all;
}

// Keeps each benchmark's real time per iteration, in nanoseconds: the median of its five
// repetitions, so that one disturbed repetition does not decide a row.
class Collector : public benchmark::ConsoleReporter {
   public:
    // Gathers times across calls, since the library may report a benchmark's runs and its
    // aggregates separately, then passes the runs on so that the usual console output still
    // appears. Real time is used because gtn's work is done in a child process, which this
    // process's own processor time would not show.
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            // Repetitions also produce aggregate entries such as the mean and the deviation.
            // Letting those in would mix them with the five real measurements and shift the
            // median.
            if (run.run_type != Run::RT_Iteration || run.error_occurred) continue;
            // The adjusted time is per iteration in the benchmark's own unit. Dividing by the
            // unit's multiplier gives seconds: 2.5 in milliseconds is 2.5 / 1000 = 0.0025 s, or
            // 2,500,000 ns.
            const double ns =
                run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit) * 1e9;
            // The function name is the registered name without the suffix for the repetitions, so
            // it equals the name in AllTimed.
            repetitions[run.run_name.function_name].push_back(ns);
        }
        ConsoleReporter::ReportRuns(runs);
    }
    // Sorts the stored times in place and takes the middle one, index 2 of five. An entry exists
    // only once a time has been pushed, so the index is always valid; a benchmark that did not run
    // has no entry at all.
    std::map<std::string, double> Medians()
    {
        std::map<std::string, double> medians;
        for (auto& [name, times] : repetitions) {
            std::sort(times.begin(), times.end());
            medians[name] = times[times.size() / 2];
        }
        return medians;
    }
    std::map<std::string, std::vector<double>> repetitions;
};

struct Row {
    std::string operation;
    std::string measure;  // what the ratio is
    double value;
    std::string goal;
    // Also decides the exit code, so a row without a goal has to set it to true.
    bool met;
    bool has_goal = true;  // false: a figure shown beside a goal's row
};

}  // namespace

int main(int argc, char** argv)
{
    // Registration has to come before the benchmarks are run, and the five repetitions are what
    // give Collector a median to take.
    for (const Timed& t : AllTimed())
        benchmark::RegisterBenchmark(t.name.c_str(), t.run)->Unit(t.unit)->Repetitions(5);
    benchmark::Initialize(&argc, argv);
    Collector collector;
    benchmark::RunSpecifiedBenchmarks(&collector);
    std::map<std::string, double> t = collector.Medians();
    int not_run = 0;  // rows whose benchmarks a --benchmark_filter left out
    // Guards every row: indexing the map with a missing name would insert a zero and give a
    // meaningless ratio. It stops at the first missing name, so a row counts once in not_run even
    // when both of its times are absent.
    auto have = [&](std::initializer_list<const char*> names) {
        for (const char* n : names) {
            if (t.find(n) == t.end()) {
                ++not_run;
                return false;
            }
        }
        return true;
    };
    std::vector<Row> rows;
    // For costs measured against a yardstick: `a` is the operation, `b` the yardstick, and smaller
    // is better. With 3 ms for the million PutPixels and 1 ms for the plain stores the ratio is 3,
    // which meets a goal of 4.
    auto at_most = [&](const std::string& op, const std::string& measure, const char* a,
                       const char* b, double goal) {
        if (!have({a, b})) return;
        const double r = t[a] / t[b];
        char g[32];
        std::snprintf(g, sizeof g, "<= %gx", goal);
        rows.push_back({op, measure, r, g, r <= goal});
    };
    // For speed-ups, so the order is turned round: `a` is today's time and `b` the new one, and
    // larger is better. 800 ns against 200 ns gives 4, which just meets a goal of 4.
    auto at_least = [&](const std::string& op, const std::string& measure, const char* a,
                        const char* b, double goal) {
        if (!have({a, b})) return;
        const double r = t[a] / t[b];
        char g[32];
        std::snprintf(g, sizeof g, ">= %gx", goal);
        rows.push_back({op, measure, r, g, r >= goal});
    };
    // Each fill starts with a memset of the page, which the ratio does not count.
    auto fill = [&](const std::string& op, const char* filled, const char* memset, double goal) {
        if (!have({filled, memset})) return;
        // With a memset of 2 microseconds and a timed fill of 12, the fill itself took 10, and the
        // ratio is 5.
        const double r = (t[filled] - t[memset]) / t[memset];
        char g[32];
        std::snprintf(g, sizeof g, "<= %gx", goal);
        rows.push_back({op, "x a memset of the page", r, g, r <= goal});
    };
    fill("FloodFill whole CGA page, solid", "fill_solid/cga", "memset/cga", 10);
    fill("FloodFill whole Hercules page, solid", "fill_solid/hercules", "memset/hercules", 10);
    fill("FloodFill whole CGA page, hatch", "fill_hatch/cga", "memset/cga", 15);
    fill("FloodFill whole Hercules page, hatch", "fill_hatch/hercules", "memset/hercules", 15);
    at_most("PutPixel, clipped, 1,000,000 random", "x plain byte stores", "putpixel/1M",
            "plain_store/1M", 4);
    at_most("XOR PutImage 29x29 on CGA", "x a plain XOR loop", "xor_put/29x29", "plain_xor/29x29",
            3);
    at_least("OutTextXY, 8x8 font, 40 characters", "x faster than today", "text/today", "text/now",
             4);
    at_least("Line, 100 random lines", "x faster than today", "lines100/today", "lines100/now",
             2.5);
    // The recording goals are in time per frame; the ratio to today's is shown beside them.
    auto per_frame = [&](const std::string& op, const char* now, const char* today) {
        if (!have({now, today})) return;
        // Nanoseconds to milliseconds: 400,000 ns is 0.4 ms and meets the goal. The speed-up goes
        // only into the description and has no part in whether the goal is met.
        const double ms = t[now] / 1e6;
        char measure[64];
        std::snprintf(measure, sizeof measure, "ms a frame (%.1fx faster than today)",
                      t[today] / t[now]);
        rows.push_back({op, measure, ms, "<= 0.5 ms", ms <= 0.5});
    };
    per_frame("--frames, CGA", "frame_png/cga/now", "frame_png/cga/today");
    per_frame("--frames, Hercules", "frame_png/hercules/now", "frame_png/hercules/today");
    per_frame("--video, CGA", "video/cga/now", "video/cga/today");
    per_frame("--video, Hercules", "video/hercules/now", "video/hercules/today");
    if (have({"wav_second/now", "wav_second/today", "synth_second"})) {
        // Each iteration handles one virtual second, so a billion divided by its nanoseconds is
        // the virtual seconds handled per real second. The goal of 20,000 therefore allows 50,000
        // ns a pass.
        const double rate = 1e9 / t["wav_second/now"];
        char measure[96];
        std::snprintf(measure, sizeof measure,
                      "virtual s / real s (today %.0f; synthesis alone %.0f)",
                      1e9 / t["wav_second/today"], 1e9 / t["synth_second"]);
        rows.push_back({"--wav, the writer's conversion and writes", measure, rate, ">= 20000",
                        rate >= 20000});
    }
    // The trace's goal is on gtn as it is run. Beside it, the run alone inside one process,
    // without the start-up: there the kernel's taking in of the file is a larger share (the
    // crackling run writes 200 KB in a quarter of a millisecond), which no buffering changes.
    auto beside = [&](const std::string& op, const std::string& measure, const char* a,
                      const char* b) {
        if (!have({a, b})) return;
        // Met is set to true and has_goal to false, so the row prints dashes and can never turn
        // the overall result.
        rows.push_back({op, measure, t[a] / t[b], "-", true, false});
    };
    at_most("--trace, a GRUMBLINS run of gtn", "x the run without, start to exit",
            "gtn/grumblins/trace", "gtn/grumblins/no_trace", 1.2);
    beside("  the same run alone, in one process", "x the run without", "grumblins/trace",
           "grumblins/no_trace");
    at_most("--trace, a crackling FIZZLETOP run of gtn", "x the run without, start to exit",
            "gtn/fizzletop/trace", "gtn/fizzletop/no_trace", 1.2);
    beside("  the same run alone, in one process", "x the run without", "fizzletop/trace",
           "fizzletop/no_trace");

    std::printf("\n%-44s %12s  %-8s %-5s %s\n", "operation", "figure", "goal", "met", "measure");
    bool all_met = true;
    for (const Row& r : rows) {
        std::printf("%-44s %12.2f  %-8s %-5s %s\n", r.operation.c_str(), r.value, r.goal.c_str(),
                    !r.has_goal ? "-"
                    : r.met     ? "yes"
                                : "NO",
                    r.measure.c_str());
        // Once false it stays false, so a single missed goal decides the result. Rows that were
        // not run are not in the list and do not count against it.
        all_met = all_met && r.met;
    }
    if (not_run > 0) std::printf("%d rows not run (left out by --benchmark_filter)\n", not_run);
    // A missed goal is reported first, whether or not rows were left out; "every goal met" is
    // printed only when no row was skipped.
    std::printf("%s\n", !all_met      ? "some goals NOT met"
                        : not_run > 0 ? "every goal run is met"
                                      : "every goal met");
    benchmark::Shutdown();
    // The exit code lets a script act on the result: 1 when a goal that was run is missed,
    // otherwise 0, even if some rows were left out.
    return all_met ? 0 : 1;
}
