// SPDX-License-Identifier: GPL-3.0-or-later
// Streams mono 16-bit PCM WAV files: the samples go to the file as they come, in blocks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace host {

class WavWriter {
   public:
    // The most sample bytes a WAV file can describe: its RIFF size, 36 more, must fit 32 bits.
    static constexpr uint64_t MaxDataBytes = (0xFFFFFFFFull - 36) & ~1ull;
    // Samples kept before they go to the file.
    static constexpr size_t BufferSamples = 16384;

    // Opens `path` and writes a header for an empty file; `limit_bytes` caps the samples' bytes.
    WavWriter(const std::string& path, int rate_hz, uint64_t limit_bytes = MaxDataBytes);
    ~WavWriter();
    WavWriter(const WavWriter&) = delete;
    WavWriter& operator=(const WavWriter&) = delete;

    // False once the file could not be opened or written; Error() says why.
    bool Ok() const { return error_.empty(); }
    const std::string& Error() const { return error_; }
    // Samples in -1..1. Those past the limit are dropped, and Full() turns true.
    void Write(const float* samples, size_t count);
    bool Full() const { return full_; }
    uint64_t SamplesWritten() const { return samples_; }
    // The most samples the writer has held at once.
    size_t PeakBuffered() const { return peak_buffered_; }
    // Writes what is held and the header's sizes, and closes the file. False on a write error.
    bool Finish();

   private:
    void Flush();
    void Fail();
    void WriteHeader(uint32_t data_bytes);

    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file_;
    int rate_hz_ = 0;
    uint64_t limit_samples_ = 0;
    uint64_t samples_ = 0;         // accepted so far, held ones included
    std::vector<uint8_t> buffer_;  // room for BufferSamples, as bytes of the file
    size_t buffered_ = 0;          // samples held in it
    size_t peak_buffered_ = 0;
    bool full_ = false;
    std::string error_;
};

}  // namespace host
