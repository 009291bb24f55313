// A mono 16-bit PCM WAV file: the RIFF header, then the samples, the sizes filled in at the end.
#include "host/headless/wav_writer.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>

namespace host {
namespace {

void Put32(uint8_t* at, uint32_t v)
{
    for (int i = 0; i < 4; ++i) at[i] = static_cast<uint8_t>((v >> (8 * i)) & 0xFF);
}

void Put16(uint8_t* at, uint16_t v)
{
    at[0] = static_cast<uint8_t>(v & 0xFF);
    at[1] = static_cast<uint8_t>(v >> 8);
}

// Samples in -1..1 to little-endian 16-bit PCM, a block at a time: each sample clamped, times
// 32767, rounded towards zero. The loop has no branch, so the compiler does it many at once.
void ConvertSamples(const float* samples, size_t count, uint8_t* out)
{
    static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "the file's byte order is the host's");
    constexpr size_t Block = 256;
    std::array<int16_t, Block> block{};
    for (size_t done = 0; done < count; done += Block) {
        const size_t n = std::min(Block, count - done);
        for (size_t i = 0; i < n; ++i) {
            const float s = samples[done + i];
            const float clamped = s < -1.0f ? -1.0f : (s > 1.0f ? 1.0f : s);
            block[i] = static_cast<int16_t>(clamped * 32767.0f);
        }
        std::memcpy(out + 2 * done, block.data(), 2 * n);
    }
}

}  // namespace

WavWriter::WavWriter(const std::string& path, int rate_hz, uint64_t limit_bytes)
    : file_(std::fopen(path.c_str(), "wb"), &std::fclose),
      rate_hz_(rate_hz),
      limit_samples_((limit_bytes < MaxDataBytes ? limit_bytes : MaxDataBytes) / 2)
{
    if (!file_) {
        Fail();
        return;
    }
    buffer_.reserve(BufferSamples * 2);
    WriteHeader(0);
}

WavWriter::~WavWriter() = default;

void WavWriter::Fail()
{
    if (error_.empty()) error_ = errno != 0 ? std::strerror(errno) : "write error";
}

void WavWriter::WriteHeader(uint32_t data_bytes)
{
    uint8_t h[44] = {};
    std::memcpy(h, "RIFF", 4);
    Put32(h + 4, 36 + data_bytes);
    std::memcpy(h + 8, "WAVEfmt ", 8);
    Put32(h + 16, 16);
    Put16(h + 20, 1);  // PCM
    Put16(h + 22, 1);  // mono
    Put32(h + 24, static_cast<uint32_t>(rate_hz_));
    Put32(h + 28, static_cast<uint32_t>(rate_hz_) * 2);
    Put16(h + 32, 2);
    Put16(h + 34, 16);
    std::memcpy(h + 36, "data", 4);
    Put32(h + 40, data_bytes);
    errno = 0;
    if (std::fwrite(h, 1, sizeof h, file_.get()) != sizeof h) Fail();
}

void WavWriter::Write(const float* samples, size_t count)
{
    if (!Ok()) return;
    while (count > 0) {
        if (samples_ == limit_samples_) {
            full_ = true;
            break;
        }
        const size_t room = BufferSamples - buffer_.size() / 2;
        const size_t n = static_cast<size_t>(
            std::min<uint64_t>({count, room, limit_samples_ - samples_}));
        const size_t at = buffer_.size();
        buffer_.resize(at + 2 * n);
        ConvertSamples(samples, n, buffer_.data() + at);
        samples += n;
        count -= n;
        samples_ += n;
        peak_buffered_ = std::max(peak_buffered_, buffer_.size() / 2);
        if (buffer_.size() == BufferSamples * 2) Flush();
    }
}

void WavWriter::Flush()
{
    errno = 0;
    if (!buffer_.empty() &&
        std::fwrite(buffer_.data(), 1, buffer_.size(), file_.get()) != buffer_.size())
        Fail();
    buffer_.clear();
}

bool WavWriter::Finish()
{
    if (!file_) return false;
    if (Ok()) {
        Flush();
        errno = 0;
        if (Ok() && std::fseek(file_.get(), 0, SEEK_SET) != 0) Fail();
        if (Ok()) WriteHeader(static_cast<uint32_t>(samples_ * 2));
    }
    errno = 0;
    if (std::fclose(file_.release()) != 0) Fail();
    return Ok();
}

}  // namespace host
