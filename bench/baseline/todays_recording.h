// SPDX-License-Identifier: GPL-3.0-or-later
// The recording routines as they were before they were rebuilt for speed: the --frames PNG
// writer and the WAV writer's sample conversion, timed against the new ones in the benchmarks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "host/screen_image.h"

namespace baseline {

// A full 8-bit RGB PNG of the picture, with libpng's default settings.
bool WritePngRgb(const host::ScreenImage& image, const std::string& path);

// The WAV writer's conversion, one sample at a time into a byte vector: clamped to -1..1,
// times 32767, little-endian 16-bit.
void ConvertSamples(const float* samples, size_t count, std::vector<uint8_t>& out);

}  // namespace baseline
