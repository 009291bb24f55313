// SPDX-License-Identifier: GPL-3.0-or-later
// The runner's frames and video: each picture at the refresh that first showed it, as PNGs and as
// an APNG.
#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "host/headless/headless_host.h"
#include "host/screen_image.h"
#include "platform/console.h"
#include "platform/machine.h"
#include "support/test_machine.h"

namespace {

using testing_support::TestMachine;

// Fills rows and columns of the graphics page with a colour index.
void Fill(int left, int top, int right, int bottom, uint8_t colour)
{
    platform::Video& v = platform::Pc().video;
    for (int y = top; y <= bottom; ++y)
        for (int x = left; x <= right; ++x) v.pixels[static_cast<size_t>(y * v.width + x)] = colour;
    platform::ScreenChanged();
}

// Green for 100 ms; red, and 5 ms later a pixel for 5 ms, too soon after red for the display;
// red again (the picture already shown) for 100 ms, then a yellow block for 50 ms.
void Program()
{
    platform::SetVideoHardware(platform::VideoKind::CgaGraphics, 0);
    Fill(0, 0, 319, 199, 1);
    platform::Delay(100);
    Fill(0, 0, 319, 199, 2);
    platform::Delay(5);
    Fill(0, 0, 0, 0, 3);
    platform::Delay(5);
    Fill(0, 0, 0, 0, 2);
    platform::Delay(100);
    Fill(10, 5, 19, 14, 3);
    platform::Delay(50);
}

constexpr uint32_t Green = 0x55FF55, Red = 0xFF5555, Yellow = 0xFFFF55;

struct Chunk {
    std::string type;
    std::vector<uint8_t> data;
};

uint32_t Be32(const uint8_t* p)
{
    return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3];
}

// The file's chunks, each checked against its CRC.
std::vector<Chunk> ReadChunks(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                     std::istreambuf_iterator<char>());
    std::vector<Chunk> chunks;
    EXPECT_GE(bytes.size(), 8u);
    for (size_t at = 8; at + 12 <= bytes.size();) {
        const uint32_t length = Be32(&bytes[at]);
        EXPECT_LE(at + 12 + length, bytes.size());
        if (at + 12 + length > bytes.size()) break;
        const uint32_t crc = static_cast<uint32_t>(crc32(0, &bytes[at + 4], length + 4));
        EXPECT_EQ(Be32(&bytes[at + 8 + length]), crc) << "chunk at " << at;
        chunks.push_back({std::string(bytes.begin() + static_cast<long>(at) + 4,
                                      bytes.begin() + static_cast<long>(at) + 8),
                          {bytes.begin() + static_cast<long>(at) + 8,
                           bytes.begin() + static_cast<long>(at + 8 + length)}});
        at += 12 + length;
    }
    return chunks;
}

// One frame's part, decoded by libpng from a PNG made of its size and image data.
std::vector<uint32_t> DecodePart(uint32_t w, uint32_t h, const std::vector<uint8_t>& idat)
{
    std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    const auto chunk = [&png](const char* type, const std::vector<uint8_t>& data) {
        std::vector<uint8_t> c;
        for (int i = 3; i >= 0; --i) c.push_back(static_cast<uint8_t>(data.size() >> (8 * i)));
        c.insert(c.end(), type, type + 4);
        c.insert(c.end(), data.begin(), data.end());
        const uint32_t crc =
            static_cast<uint32_t>(crc32(0, c.data() + 4, static_cast<uInt>(c.size() - 4)));
        for (int i = 3; i >= 0; --i) c.push_back(static_cast<uint8_t>(crc >> (8 * i)));
        png.insert(png.end(), c.begin(), c.end());
    };
    std::vector<uint8_t> ihdr;
    for (uint32_t v : {w, h})
        for (int i = 3; i >= 0; --i) ihdr.push_back(static_cast<uint8_t>(v >> (8 * i)));
    ihdr.insert(ihdr.end(), {8, 2, 0, 0, 0});
    chunk("IHDR", ihdr);
    chunk("IDAT", idat);
    chunk("IEND", {});
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    std::vector<uint32_t> pixels;
    if (png_image_begin_read_from_memory(&image, png.data(), png.size()) == 0) return pixels;
    image.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
    if (png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr) == 0) return pixels;
    for (size_t i = 0; i + 2 < rgb.size(); i += 3)
        pixels.push_back(uint32_t{rgb[i]} << 16 | uint32_t{rgb[i + 1]} << 8 | rgb[i + 2]);
    return pixels;
}

TEST(FramesAndVideo, EachNewPictureAtTheRefreshThatFirstShowedIt)
{
    const auto dir = std::filesystem::temp_directory_path() / "gtn_frames_video_test";
    std::filesystem::remove_all(dir);
    const std::string video = (dir / "run.png").string();
    host::HeadlessConfig config;
    config.frames_dir = (dir / "frames").string();
    config.video_path = video;
    {
        TestMachine pc(platform::Display::Cga, {}, 9ull * 3600 * 1000000, config);
        pc.RecordFrames();
        EXPECT_EQ(pc.Run(Program), 0);
        pc.Host().Finish(0);
        // Each picture shows as soon as time passes with it, a refresh after the last one;
        // the pixel that was gone before the refresh is never seen, and red comes once.
        const auto& frames = pc.Frames();
        ASSERT_EQ(frames.size(), 3u);
        EXPECT_EQ(frames[0].micros, 0u);
        EXPECT_EQ(frames[1].micros, 100000u);
        EXPECT_EQ(frames[2].micros, 210000u);
        EXPECT_EQ(frames[0].At(0, 0), Green);
        EXPECT_EQ(frames[1].At(0, 0), Red);
        EXPECT_EQ(frames[2].At(10, 5), Yellow);
        EXPECT_EQ(frames[2].At(20, 5), Red);
    }

    std::ifstream list(dir / "frames" / "frames.txt");
    std::vector<std::string> lines;
    for (std::string line; std::getline(list, line);) lines.push_back(line);
    EXPECT_EQ(lines, (std::vector<std::string>{"0 0 000000_0.png", "1 100000 000001_100000.png",
                                               "2 210000 000002_210000.png"}));
    for (const char* name : {"000000_0.png", "000001_100000.png", "000002_210000.png"})
        EXPECT_GT(std::filesystem::file_size(dir / "frames" / name), 50u) << name;

    // The video: a 640x400 canvas, three frames lasting to the next picture at 60 a second,
    // the last to the end of the run at 260 ms; the yellow block alone is stored in the third.
    const std::vector<Chunk> chunks = ReadChunks(video);
    ASSERT_GE(chunks.size(), 4u);
    EXPECT_EQ(chunks[0].type, "IHDR");
    EXPECT_EQ(Be32(&chunks[0].data[0]), 640u);
    EXPECT_EQ(Be32(&chunks[0].data[4]), 400u);
    EXPECT_EQ(chunks[1].type, "acTL");
    EXPECT_EQ(Be32(&chunks[1].data[0]), 3u);
    EXPECT_EQ(chunks.back().type, "IEND");
    struct Part {
        uint32_t w, h, x, y, delay_num, delay_den;
        std::vector<uint8_t> data;
    };
    std::vector<Part> parts;
    uint32_t sequence = 0;
    for (const Chunk& c : chunks) {
        if (c.type == "fcTL") {
            EXPECT_EQ(Be32(&c.data[0]), sequence++);
            const uint8_t* d = c.data.data();
            parts.push_back({Be32(d + 4),
                             Be32(d + 8),
                             Be32(d + 12),
                             Be32(d + 16),
                             uint32_t{d[20]} << 8 | d[21],
                             uint32_t{d[22]} << 8 | d[23],
                             {}});
        } else if (c.type == "IDAT" || c.type == "fdAT") {
            ASSERT_FALSE(parts.empty()) << c.type << " before any fcTL";
            const size_t skip = c.type == "fdAT" ? 4 : 0;
            if (skip != 0) {
                EXPECT_EQ(Be32(&c.data[0]), sequence++);
            }
            parts.back().data.insert(parts.back().data.end(),
                                     c.data.begin() + static_cast<long>(skip), c.data.end());
        }
    }
    ASSERT_EQ(parts.size(), 3u);
    const std::vector<std::array<uint32_t, 5>> expected = {
        {640, 400, 0, 0, 6}, {640, 400, 0, 0, 6}, {20, 20, 20, 10, 3}};
    const std::vector<uint32_t> colours = {Green, Red, Yellow};
    for (size_t i = 0; i < parts.size(); ++i) {
        const Part& p = parts[i];
        EXPECT_EQ((std::array<uint32_t, 5>{p.w, p.h, p.x, p.y, p.delay_num}), expected[i])
            << "frame " << i;
        EXPECT_EQ(p.delay_den, 60u);
        const std::vector<uint32_t> pixels = DecodePart(p.w, p.h, p.data);
        ASSERT_EQ(pixels.size(), size_t{p.w} * p.h) << "frame " << i;
        EXPECT_TRUE(
            std::all_of(pixels.begin(), pixels.end(), [&](uint32_t c) { return c == colours[i]; }))
            << "frame " << i;
    }
    std::filesystem::remove_all(dir);
}

}  // namespace
