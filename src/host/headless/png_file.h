// Writes a screen image as a PNG file: the headless runner's captures, and the package's icons.
#pragma once

#include <string>

#include "host/screen_image.h"

namespace host {

// Writes an image as an 8-bit RGB PNG (RGBA when the image has alpha); false when the file cannot
// be written.
bool WritePng(const ScreenImage& image, const std::string& path);

}  // namespace host
