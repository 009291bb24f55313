// SPDX-License-Identifier: GPL-3.0-or-later
// Writes APNG chunks (acTL, fcTL, fdAT) around the image data libpng compresses.
#include "host/headless/apng_writer.h"

#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

namespace host {
namespace {

constexpr std::array<uint8_t, 8> PngSignature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
// Where the frame count of acTL stands in the file: after the signature, IHDR
// (4 + 4 + 13 + 4 bytes) and acTL's own length and type.
constexpr long FrameCountOffset = 8 + 25 + 8;
// fcTL gives a frame's length in 16 bits of frames.
constexpr uint64_t LongestFrame = 0xFFFF;

void Put32(std::vector<uint8_t>& out, uint32_t v)
{
    out.push_back(static_cast<uint8_t>(v >> 24));
    out.push_back(static_cast<uint8_t>(v >> 16));
    out.push_back(static_cast<uint8_t>(v >> 8));
    out.push_back(static_cast<uint8_t>(v));
}

void Put16(std::vector<uint8_t>& out, uint16_t v)
{
    out.push_back(static_cast<uint8_t>(v >> 8));
    out.push_back(static_cast<uint8_t>(v));
}

uint32_t Get32(const std::vector<uint8_t>& in, size_t at)
{
    return uint32_t{in[at]} << 24 | uint32_t{in[at + 1]} << 16 | uint32_t{in[at + 2]} << 8 |
           uint32_t{in[at + 3]};
}

void AppendBytes(png_structp png, png_bytep data, png_size_t length)
{
    auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

void NoFlush(png_structp) {}

}  // namespace

void VideoCanvas(bool hercules, int& width, int& height)
{
    width = hercules ? platform::HercWidth : 640;
    height = hercules ? platform::HercHeight : 400;
}

ApngWriter::ApngWriter(const std::string& path, int width, int height, uint32_t fps)
    : file_(std::fopen(path.c_str(), "wb"), &std::fclose),
      width_(width),
      height_(height),
      fps_(fps == 0 ? 60 : fps)
{
    ok_ = file_ != nullptr && width_ > 0 && height_ > 0;
    if (!ok_) return;
    ok_ = std::fwrite(PngSignature.data(), 1, PngSignature.size(), file_.get()) ==
          PngSignature.size();
    std::vector<uint8_t> ihdr;
    Put32(ihdr, static_cast<uint32_t>(width_));
    Put32(ihdr, static_cast<uint32_t>(height_));
    ihdr.insert(ihdr.end(), {8, PNG_COLOR_TYPE_RGB, 0, 0, 0});
    WriteChunk("IHDR", ihdr);
    // The frame count is written again at the end, when it is known; the run plays once.
    std::vector<uint8_t> actl;
    Put32(actl, 0);
    Put32(actl, 1);
    WriteChunk("acTL", actl);
    held_.assign(static_cast<size_t>(width_) * static_cast<size_t>(height_), 0);
    shown_ = held_;
}

ApngWriter::~ApngWriter() = default;

uint64_t ApngWriter::FrameAt(uint64_t micros) const
{
    return micros * fps_ / 1000000;
}

void ApngWriter::Add(uint64_t micros, const ScreenImage& picture)
{
    if (!ok_ || picture.width <= 0 || picture.height <= 0) return;
    const uint64_t frame = FrameAt(micros);
    if (holding_ && frame > held_frame_) WriteHeld(frame - held_frame_);
    holding_ = true;
    held_frame_ = frame;
    // Nearest-pixel scaling: the source column of each canvas column, worked out once a
    // picture width; a canvas row that shows the same source row as the one above is a copy.
    if (column_map_width_ != picture.width) {
        column_map_width_ = picture.width;
        column_map_.resize(static_cast<size_t>(width_));
        for (int x = 0; x < width_; ++x)
            column_map_[static_cast<size_t>(x)] = static_cast<uint32_t>(x * picture.width / width_);
    }
    const size_t row_bytes = static_cast<size_t>(width_) * sizeof(uint32_t);
    size_t last_from_row = SIZE_MAX;
    for (int y = 0; y < height_; ++y) {
        uint32_t* out = &held_[static_cast<size_t>(y) * static_cast<size_t>(width_)];
        const size_t from_row = static_cast<size_t>(y * picture.height / height_);
        if (from_row == last_from_row) {
            std::memcpy(out, out - width_, row_bytes);
            continue;
        }
        last_from_row = from_row;
        const uint32_t* from = &picture.pixels[from_row * static_cast<size_t>(picture.width)];
        for (size_t x = 0; x < column_map_.size(); ++x) out[x] = from[column_map_[x]];
    }
}

void ApngWriter::WriteHeld(uint64_t frames)
{
    // The part that changed: the rows and columns where held_ and shown_ differ.
    int top = height_, bottom = -1, left = width_, right = -1;
    if (frames_written_ == 0) {
        top = 0, bottom = height_ - 1, left = 0, right = width_ - 1;
    } else {
        const size_t row_bytes = static_cast<size_t>(width_) * sizeof(uint32_t);
        for (int y = 0; y < height_; ++y) {
            const uint32_t* held = &held_[static_cast<size_t>(y) * static_cast<size_t>(width_)];
            const uint32_t* shown = &shown_[static_cast<size_t>(y) * static_cast<size_t>(width_)];
            if (std::memcmp(held, shown, row_bytes) == 0) continue;  // most rows stay as they were
            top = std::min(top, y);
            bottom = y;
            int x = 0;
            while (held[x] == shown[x]) ++x;
            left = std::min(left, x);
            x = width_ - 1;
            while (held[x] == shown[x]) --x;
            right = std::max(right, x);
        }
    }
    // An unchanged picture still needs a frame of its own: one pixel, as it was.
    if (bottom < 0) top = bottom = left = right = 0;
    while (frames > 0 && ok_) {
        const uint64_t now = std::min(frames, LongestFrame);
        WriteFrame(left, top, right - left + 1, bottom - top + 1, static_cast<uint16_t>(now));
        frames -= now;
        top = bottom = left = right = 0;
    }
    // The held picture is now the one shown; the next Add writes every pixel of held_ afresh,
    // so the two can change places instead of being copied.
    shown_.swap(held_);
}

void ApngWriter::WriteFrame(int x, int y, int w, int h, uint16_t frames)
{
    std::vector<uint8_t> fctl;
    Put32(fctl, sequence_++);
    Put32(fctl, static_cast<uint32_t>(w));
    Put32(fctl, static_cast<uint32_t>(h));
    Put32(fctl, static_cast<uint32_t>(x));
    Put32(fctl, static_cast<uint32_t>(y));
    Put16(fctl, frames);
    Put16(fctl, static_cast<uint16_t>(fps_));
    fctl.push_back(0);  // APNG_DISPOSE_OP_NONE: the next frame draws over this one
    fctl.push_back(0);  // APNG_BLEND_OP_SOURCE: its pixels replace what was there
    WriteChunk("fcTL", fctl);
    const std::vector<uint8_t> png = Compress(x, y, w, h);
    // Take the compressed image data out of the PNG libpng made of this part.
    for (size_t at = PngSignature.size(); ok_ && at + 12 <= png.size();) {
        const uint32_t length = Get32(png, at);
        const std::string type(png.begin() + static_cast<long>(at) + 4,
                               png.begin() + static_cast<long>(at) + 8);
        const auto data = png.begin() + static_cast<long>(at) + 8;
        if (type == "IDAT") {
            std::vector<uint8_t> chunk;
            if (frames_written_ > 0) Put32(chunk, sequence_++);
            chunk.insert(chunk.end(), data, data + length);
            WriteChunk(frames_written_ == 0 ? "IDAT" : "fdAT", chunk);
        }
        at += 12 + length;
    }
    ++frames_written_;
}

std::vector<uint8_t> ApngWriter::Compress(int x, int y, int w, int h)
{
    std::vector<uint8_t> out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    volatile bool done = false;  // set after setjmp: kept in memory across a longjmp
    if (info != nullptr && setjmp(png_jmpbuf(png)) == 0) {
        png_set_write_fn(png, &out, &AppendBytes, &NoFlush);
        png_set_IHDR(png, info, static_cast<png_uint_32>(w), static_cast<png_uint_32>(h), 8,
                     PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                     PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png, info);
        std::vector<png_byte> row(static_cast<size_t>(w) * 3);
        for (int r = 0; r < h; ++r) {
            const uint32_t* src = &held_[static_cast<size_t>((y + r) * width_ + x)];
            for (int c = 0; c < w; ++c) {
                row[static_cast<size_t>(c) * 3] = static_cast<png_byte>(src[c] >> 16);
                row[static_cast<size_t>(c) * 3 + 1] = static_cast<png_byte>(src[c] >> 8);
                row[static_cast<size_t>(c) * 3 + 2] = static_cast<png_byte>(src[c]);
            }
            png_write_row(png, row.data());
        }
        png_write_end(png, nullptr);
        done = true;
    }
    png_destroy_write_struct(&png, &info);
    if (!done) ok_ = false;
    return out;
}

void ApngWriter::WriteChunk(const char* type, const std::vector<uint8_t>& data)
{
    if (!ok_) return;
    std::vector<uint8_t> chunk;
    Put32(chunk, static_cast<uint32_t>(data.size()));
    chunk.insert(chunk.end(), type, type + 4);
    chunk.insert(chunk.end(), data.begin(), data.end());
    const uLong crc = crc32(0, chunk.data() + 4, static_cast<uInt>(chunk.size() - 4));
    Put32(chunk, static_cast<uint32_t>(crc));
    ok_ = std::fwrite(chunk.data(), 1, chunk.size(), file_.get()) == chunk.size();
}

bool ApngWriter::Finish(uint64_t end_us)
{
    if (!ok_) return false;
    if (!holding_) {
        // A run that never showed a picture: one black frame.
        holding_ = true;
        held_frame_ = FrameAt(end_us);
    }
    const uint64_t end_frame = std::max(FrameAt(end_us), held_frame_ + 1);
    WriteHeld(end_frame - held_frame_);
    holding_ = false;
    WriteChunk("IEND", {});
    if (!ok_) return false;
    std::vector<uint8_t> actl;
    Put32(actl, frames_written_);
    Put32(actl, 1);
    std::vector<uint8_t> crc_input = {'a', 'c', 'T', 'L'};
    crc_input.insert(crc_input.end(), actl.begin(), actl.end());
    Put32(actl,
          static_cast<uint32_t>(crc32(0, crc_input.data(), static_cast<uInt>(crc_input.size()))));
    ok_ = std::fseek(file_.get(), FrameCountOffset, SEEK_SET) == 0 &&
          std::fwrite(actl.data(), 1, actl.size(), file_.get()) == actl.size();
    FILE* f = file_.release();
    ok_ = std::fclose(f) == 0 && ok_;
    return ok_;
}

}  // namespace host
