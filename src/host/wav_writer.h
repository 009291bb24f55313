// Writes mono 16-bit PCM WAV files.
#pragma once

#include <string>
#include <vector>

namespace host {

// Samples in -1..1; false when the file cannot be written.
bool WriteWav(const std::string& path, int rate_hz, const std::vector<float>& samples);

}  // namespace host
