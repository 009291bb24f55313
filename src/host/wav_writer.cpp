// A mono 16-bit PCM WAV file: the RIFF header, then the samples.
#include "host/wav_writer.h"

#include <cstdint>
#include <cstdio>

namespace host {
namespace {

// Low byte first whatever the host's byte order: 0x01020304 goes out as 04 03 02 01.
void Put32(std::FILE* f, uint32_t v)
{
    for (int i = 0; i < 4; ++i) std::fputc(static_cast<int>((v >> (8 * i)) & 0xFF), f);
}

void Put16(std::FILE* f, uint16_t v)
{
    std::fputc(v & 0xFF, f);
    std::fputc(v >> 8, f);
}

}  // namespace

bool WriteWav(const std::string& path, int rate_hz, const std::vector<float>& samples)
{
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) return false;
    const auto data_bytes = static_cast<uint32_t>(samples.size() * 2);
    std::fputs("RIFF", f);
    // Counts the bytes after this field: 4 for WAVE, 24 for the fmt chunk, 8 for the data header,
    // then the samples.
    Put32(f, 36 + data_bytes);
    std::fputs("WAVEfmt ", f);
    Put32(f, 16);
    Put16(f, 1);  // PCM
    Put16(f, 1);  // mono
    Put32(f, static_cast<uint32_t>(rate_hz));
    // Bytes per second, at 2 per sample: 48000 Hz gives 96000.
    Put32(f, static_cast<uint32_t>(rate_hz) * 2);
    Put16(f, 2);
    Put16(f, 16);
    std::fputs("data", f);
    Put32(f, data_bytes);
    for (float s : samples) {
        const float clamped = s < -1.0f ? -1.0f : (s > 1.0f ? 1.0f : s);
        // Scaling by 32767 keeps 1.0 within int16_t; the cast cuts towards zero, so 0.5 gives
        // 16383.
        Put16(f, static_cast<uint16_t>(static_cast<int16_t>(clamped * 32767.0f)));
    }
    return std::fclose(f) == 0;
}

}  // namespace host
