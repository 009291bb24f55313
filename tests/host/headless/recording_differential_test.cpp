// SPDX-License-Identifier: GPL-3.0-or-later
// The rebuilt recorders against today's, kept in bench/baseline: palette PNGs decode to the
// pixels of the RGB ones, the video comes out byte for byte as before, and the WAV's samples
// are the same numbers.
#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "host/headless/apng_writer.h"
#include "host/headless/png_file.h"
#include "host/headless/wav_writer.h"
#include "host/screen_image.h"
#include "platform/console.h"
#include "platform/machine.h"
#include "support/test_machine.h"
#include "todays_apng_writer.h"
#include "todays_recording.h"

namespace {

int Uniform(std::mt19937& rng, int lo, int hi)
{
    return std::uniform_int_distribution<int>(lo, hi)(rng);
}

std::filesystem::path Scratch(const std::string& name)
{
    const auto dir =
        std::filesystem::temp_directory_path() / ("gtn_recording_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    return dir / name;
}

std::vector<uint8_t> Bytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// The RGBA pixels a PNG decodes to, with its size; empty when libpng cannot read it.
std::vector<uint8_t> Decode(const std::filesystem::path& path, uint32_t& width, uint32_t& height,
                            png_byte& colour_type)
{
    const std::vector<uint8_t> file = Bytes(path);
    colour_type = file.size() > 25 ? file[25] : 0;  // the IHDR's colour type
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    std::vector<uint8_t> rgba;
    if (png_image_begin_read_from_memory(&image, file.data(), file.size()) == 0) return rgba;
    image.format = PNG_FORMAT_RGBA;
    rgba.resize(PNG_IMAGE_SIZE(image));
    if (png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr) == 0) rgba.clear();
    width = image.width;
    height = image.height;
    return rgba;
}

// A picture of `colours` colours (any RGB values) in runs, blocks and single pixels, as screens
// have them, of any size from one pixel up; alpha pictures carry a random alpha byte.
host::ScreenImage RandomPicture(std::mt19937& rng, int colours, bool alpha)
{
    host::ScreenImage image;
    image.width = Uniform(rng, 0, 3) == 0 ? Uniform(rng, 1, 9) : Uniform(rng, 1, 720);
    image.height = Uniform(rng, 0, 3) == 0 ? Uniform(rng, 1, 9) : Uniform(rng, 1, 60);
    image.alpha = alpha;
    std::vector<uint32_t> palette;
    for (int i = 0; i < colours; ++i)
        palette.push_back(static_cast<uint32_t>(rng()) & (alpha ? 0xFFFFFFFFu : 0xFFFFFFu));
    image.pixels.resize(static_cast<size_t>(image.width) * image.height);
    uint32_t colour = palette[0];
    for (uint32_t& p : image.pixels) {
        if (Uniform(rng, 0, 5) == 0)
            colour = palette[static_cast<size_t>(Uniform(rng, 0, colours - 1))];
        p = colour;
    }
    return image;
}

// Palette pictures of 1 to 256 colours (every bit depth, rows ending inside a byte), pictures of
// more colours (RGB as before) and alpha pictures decode to the pixels today's RGB PNG holds.
TEST(RecordingDifferential, PngsDecodeToTodaysPixels)
{
    std::mt19937 rng(2026);
    const auto now_path = Scratch("now.png");
    const auto today_path = Scratch("today.png");
    int palettes = 0;
    for (int n = 0; n < 2000; ++n) {
        const int kind = Uniform(rng, 0, 9);
        const int colours = kind == 0   ? Uniform(rng, 257, 400)
                            : kind == 1 ? 256
                                        : Uniform(rng, 1, Uniform(rng, 0, 1) == 0 ? 16 : 256);
        const host::ScreenImage image = RandomPicture(rng, colours, kind == 2);
        ASSERT_TRUE(host::WritePng(image, now_path.string()));
        ASSERT_TRUE(baseline::WritePngRgb(image, today_path.string()));
        uint32_t w1 = 0, h1 = 0, w2 = 0, h2 = 0;
        png_byte type_now = 0, type_today = 0;
        const auto now = Decode(now_path, w1, h1, type_now);
        const auto today = Decode(today_path, w2, h2, type_today);
        ASSERT_FALSE(now.empty()) << "case " << n;
        ASSERT_EQ(w1, w2);
        ASSERT_EQ(h1, h2);
        ASSERT_EQ(now, today) << "case " << n << ": " << colours << " colours, " << image.width
                              << "x" << image.height;
        // A picture of few colours is a palette PNG; one of many or with alpha is not.
        const std::set<uint32_t> used(image.pixels.begin(), image.pixels.end());
        const bool few = used.size() <= 256 && !image.alpha;
        EXPECT_EQ(type_now == PNG_COLOR_TYPE_PALETTE, few) << "case " << n;
        palettes += type_now == PNG_COLOR_TYPE_PALETTE ? 1 : 0;
    }
    EXPECT_GT(palettes, 1000);
    std::filesystem::remove_all(now_path.parent_path());
}

// Runs of pictures of changing sizes, with changes anywhere from one pixel to all, long and
// short gaps between them, on both canvases: the same file as today's writer makes.
TEST(RecordingDifferential, VideosAreTodaysByteForByte)
{
    std::mt19937 rng(18);
    const auto now_path = Scratch("now_video.png");
    const auto today_path = Scratch("today_video.png");
    for (int n = 0; n < 40; ++n) {
        const bool hercules = n % 2 == 1;
        int width = 0, height = 0;
        host::VideoCanvas(hercules, width, height);
        {
            host::ApngWriter now(now_path.string(), width, height, 60);
            baseline::TodaysApngWriter today(today_path.string(), width, height, 60);
            host::ScreenImage picture;
            uint64_t micros = 0;
            const int pictures = Uniform(rng, 0, 30);
            for (int k = 0; k < pictures; ++k) {
                if (k == 0 || Uniform(rng, 0, 6) == 0) {
                    // A new size: the page, a text screen, or anything else.
                    const int size = Uniform(rng, 0, 3);
                    picture.width = size == 0   ? 320
                                    : size == 1 ? 720
                                    : size == 2 ? 640
                                                : Uniform(rng, 1, 800);
                    picture.height = size == 0   ? 200
                                     : size == 1 ? 348
                                     : size == 2 ? 350
                                                 : Uniform(rng, 1, 500);
                    picture.pixels.assign(static_cast<size_t>(picture.width) * picture.height,
                                          0x000000);
                }
                const int changes = Uniform(rng, 0, 3) == 0 ? 0 : Uniform(rng, 1, 20);
                for (int c = 0; c < changes; ++c) {
                    const int x1 = Uniform(rng, 0, picture.width - 1),
                              y1 = Uniform(rng, 0, picture.height - 1);
                    const int x2 = std::min(
                        picture.width - 1, x1 + Uniform(rng, 0, Uniform(rng, 0, 1) == 0 ? 3 : 300));
                    const int y2 = std::min(picture.height - 1, y1 + Uniform(rng, 0, 40));
                    const uint32_t colour = static_cast<uint32_t>(Uniform(rng, 0, 3)) * 0x555555u;
                    for (int y = y1; y <= y2; ++y)
                        for (int x = x1; x <= x2; ++x)
                            picture.pixels[static_cast<size_t>(y) * picture.width + x] = colour;
                }
                micros += static_cast<uint64_t>(Uniform(rng, 0, 2) == 0 ? Uniform(rng, 0, 20000)
                                                                        : Uniform(rng, 0, 3000000));
                now.Add(micros, picture);
                today.Add(micros, picture);
            }
            micros += static_cast<uint64_t>(Uniform(rng, 0, 100000));
            ASSERT_TRUE(now.Finish(micros));
            ASSERT_TRUE(today.Finish(micros));
        }
        ASSERT_EQ(Bytes(now_path), Bytes(today_path)) << "case " << n;
    }
    std::filesystem::remove_all(now_path.parent_path());
}

// Samples of every kind (inside -1..1, at its ends, past them, tiny, huge, infinite), in
// blocks of every length up to past the writer's buffer: the same file as today's conversion.
TEST(RecordingDifferential, WavSamplesAreTodaysNumbers)
{
    std::mt19937 rng(48000);
    const auto path = Scratch("now.wav");
    std::vector<uint8_t> today;
    {
        host::WavWriter now(path.string(), 48000);
        const float specials[] = {0.0f,
                                  -0.0f,
                                  1.0f,
                                  -1.0f,
                                  1.0000001f,
                                  -1.0000001f,
                                  0.99999994f,
                                  1e-30f,
                                  -1e-30f,
                                  3.0f,
                                  -7.5f,
                                  1e30f,
                                  -1e30f,
                                  std::numeric_limits<float>::infinity(),
                                  -std::numeric_limits<float>::infinity(),
                                  0.5f / 32767,
                                  -0.5f / 32767};
        for (int n = 0; n < 3000; ++n) {
            std::vector<float> block(
                static_cast<size_t>(Uniform(rng, 0, n % 50 == 0 ? 40000 : 40)));
            for (float& s : block) {
                const int kind = Uniform(rng, 0, 3);
                s = kind == 0 ? specials[Uniform(rng, 0, static_cast<int>(std::size(specials)) - 1)]
                    : kind == 1 ? std::uniform_real_distribution<float>(-1.5f, 1.5f)(rng)
                                : std::uniform_real_distribution<float>(-1.0f, 1.0f)(rng);
            }
            now.Write(block.data(), block.size());
            baseline::ConvertSamples(block.data(), block.size(), today);
        }
        ASSERT_TRUE(now.Finish());
    }
    const std::vector<uint8_t> file = Bytes(path);
    ASSERT_EQ(file.size(), 44 + today.size());
    EXPECT_TRUE(std::equal(today.begin(), today.end(), file.begin() + 44));
    std::filesystem::remove_all(path.parent_path());
}

// Counts the lines of a trace file that end with `word` and a number or nothing.
int Lines(const std::filesystem::path& path, const std::string& word, std::string* last = nullptr)
{
    std::ifstream in(path);
    std::string line;
    int n = 0;
    while (std::getline(in, line)) {
        if (line.find(" " + word) != std::string::npos) ++n;
        if (last != nullptr) *last = line;
    }
    return n;
}

// Ten thousand speaker lines, many times the trace's buffer: all of them reach the file when
// the run finishes, and also when the host goes away without finishing, as on a way out of the
// program that never reaches Finish.
TEST(Trace, EveryLineReachesTheFileOnEveryWayOut)
{
    for (const bool finish : {true, false}) {
        const auto path = Scratch(finish ? "finished.trace" : "unfinished.trace");
        {
            testing_support::TestMachine pc(platform::Display::Vga, {}, 0,
                                            {"", path.string(), "", 0, {}, "", ""});
            pc.Run([] {
                for (int i = 0; i < 5000; ++i) {
                    platform::Sound(static_cast<uint16_t>(100 + i % 900));
                    platform::Delay(1);
                    platform::NoSound();
                }
            });
            if (finish) {
                EXPECT_EQ(pc.Host().Finish(0), 0);
            }
        }
        std::string last;
        EXPECT_EQ(Lines(path, "sound "), 5000) << finish;
        EXPECT_EQ(Lines(path, "nosound", &last), 5000) << finish;
        EXPECT_EQ(last.substr(last.rfind(' ') + 1), finish ? "0" : "nosound") << last;
        EXPECT_GT(std::filesystem::file_size(path), 150000u);  // more than two buffers
    }
    std::filesystem::remove_all(Scratch("x").parent_path());
}

}  // namespace
