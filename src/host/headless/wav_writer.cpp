// SPDX-License-Identifier: GPL-3.0-or-later
// A mono 16-bit PCM WAV file: the RIFF header, then the samples, the sizes filled in at the end.
#include "host/headless/wav_writer.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace host {
namespace {

// Turns float samples into 16-bit PCM and streams them to a file through one fixed buffer. The
// constructor opens the file and writes a header with zero sizes, Write converts samples into the
// buffer and calls Flush each time it fills, and Finish flushes the rest, seeks back and writes
// the header again with the real sizes. The first failure stays in error_, and from then on Write
// takes no more samples.
void Put32(uint8_t* at, uint32_t v)
{
    for (int i = 0; i < 4; ++i) at[i] = static_cast<uint8_t>((v >> (8 * i)) & 0xFF);
}

void Put16(uint8_t* at, uint16_t v)
{
    at[0] = static_cast<uint8_t>(v & 0xFF);
    at[1] = static_cast<uint8_t>(v >> 8);
}

// One sample in -1..1 to 16-bit PCM: clamped, times 32767, rounded towards zero.
inline int16_t Pcm(float s)
{
    const float clamped = s < -1.0f ? -1.0f : (s > 1.0f ? 1.0f : s);
    return static_cast<int16_t>(clamped * 32767.0f);
}

// Samples to little-endian 16-bit PCM, a block at a time; with SSE2 four at once: max(-1, s)
// and min(1, s) are the two clamps as Pcm makes them.
void ConvertSamples(const float* samples, size_t count, uint8_t* out)
{
    // Both loops below copy 16-bit values as they lie in memory, so the host's order ends up in
    // the file.
    static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "the file's byte order is the host's");
    size_t i = 0;
#if defined(__SSE2__)
    const __m128 low = _mm_set1_ps(-1.0f);
    const __m128 high = _mm_set1_ps(1.0f);
    const __m128 scale = _mm_set1_ps(32767.0f);
    for (; i + 8 <= count; i += 8) {
        auto convert = [&](const float* p) {
            const __m128 clamped = _mm_min_ps(high, _mm_max_ps(low, _mm_loadu_ps(p)));
            return _mm_cvttps_epi32(_mm_mul_ps(clamped, scale));
        };
        // Two groups of four 32-bit results become eight 16-bit ones; the clamps already hold them
        // within ±32767, so the saturating pack changes nothing.
        const __m128i pcm = _mm_packs_epi32(convert(samples + i), convert(samples + i + 4));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 2 * i), pcm);
    }
#endif
    // The up to seven samples left over, or all of them without SSE2.
    for (; i < count; ++i) {
        const int16_t v = Pcm(samples[i]);
        std::memcpy(out + 2 * i, &v, 2);
    }
}

}  // namespace

// Halving the byte limit drops an odd byte: a limit of 5 bytes allows 2 samples.
WavWriter::WavWriter(const std::string& path, int rate_hz, uint64_t limit_bytes)
    : file_(std::fopen(path.c_str(), "wb"), &std::fclose),
      rate_hz_(rate_hz),
      limit_samples_((limit_bytes < MaxDataBytes ? limit_bytes : MaxDataBytes) / 2)
{
    if (!file_) {
        Fail();
        return;
    }
    buffer_.resize(BufferSamples * 2);
    WriteHeader(0);
}

WavWriter::~WavWriter() = default;

void WavWriter::Fail()
{
    // Keeps the first error only. The fallback text matters: Ok() tests for an empty string, so a
    // failure with errno at 0 must still leave one.
    if (error_.empty()) error_ = errno != 0 ? std::strerror(errno) : "write error";
}

void WavWriter::WriteHeader(uint32_t data_bytes)
{
    uint8_t h[44] = {};
    std::memcpy(h, "RIFF", 4);
    // The RIFF size leaves out its own first 8 bytes: 44 - 8 = 36, so 1000 samples give 2036 here
    // and 2000 at the end.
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
        // Tested only while samples remain, so a write that ends exactly at the limit does not set
        // full_.
        if (samples_ == limit_samples_) {
            full_ = true;
            break;
        }
        const size_t room = BufferSamples - buffered_;
        // Never 0: a full buffer is flushed at once and the limit was tested above, so the loop
        // always gets on.
        const size_t n =
            static_cast<size_t>(std::min<uint64_t>({count, room, limit_samples_ - samples_}));
        ConvertSamples(samples, n, buffer_.data() + 2 * buffered_);
        buffered_ += n;
        samples += n;
        count -= n;
        samples_ += n;
        peak_buffered_ = std::max(peak_buffered_, buffered_);
        if (buffered_ == BufferSamples) Flush();
    }
}

void WavWriter::Flush()
{
    errno = 0;
    if (buffered_ != 0 && std::fwrite(buffer_.data(), 2, buffered_, file_.get()) != buffered_)
        Fail();
    buffered_ = 0;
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
    // Released first, so that the unique_ptr does not close the file a second time. The close may
    // still write data held by stdio, so its result counts too.
    if (std::fclose(file_.release()) != 0) Fail();
    return Ok();
}

}  // namespace host
