// SPDX-License-Identifier: GPL-3.0-or-later
// Writes a screen image as a PNG file: the headless runner's captures, and the package's icons.
#pragma once

#include <string>

#include "host/screen_image.h"

namespace host {

// Writes an image as a PNG: with a palette of 1, 2, 4 or 8 bits a pixel when it has at most 256
// colours, else 8-bit RGB (RGBA when the image has alpha); false when the file cannot be written.
bool WritePng(const ScreenImage& image, const std::string& path);

}  // namespace host
