// SPDX-License-Identifier: GPL-3.0-or-later
// Sprites: boxes of the screen captured into images once a round, then moved with PutImage.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/system.h"

namespace drawing {

// Captures the box (x1, y1)-(x2, y2) into image, a block of ImageSize bytes.
void CaptureImage(platform::Image& image, int x1, int y1, int x2, int y2);
// Captures the box and clears it again by putting the capture over itself with XORPut.
void CaptureAndErase(platform::Image& image, int x1, int y1, int x2, int y2);
// Frees every image of a round.
void ReleaseImages(std::span<platform::Image> images);
// Puts image with its top-left corner at (x, y), with op (XORPut, NormalPut ...).
void PutImageAt(const platform::Image& image, int x, int y, uint16_t op);

// Image k (1, 2 ...) of a group of a round's sprites, the group naming its first image's place.
template <typename Group>
platform::Image& GroupImage(std::span<platform::Image> sprites, Group group, int k)
{
    return sprites[static_cast<size_t>(group) + k - 1];
}

// Frees a round's images when the scope ends, however it ends: the round's end, Esc, or a Halt
// unwinding through it.
class ImagesReleased {
   public:
    explicit ImagesReleased(std::span<platform::Image> images) : images_(images) {}
    ImagesReleased(const ImagesReleased&) = delete;
    ImagesReleased& operator=(const ImagesReleased&) = delete;
    ~ImagesReleased() { ReleaseImages(images_); }

   private:
    std::span<platform::Image> images_;
};

// Calls release when the scope ends, however it ends, for a round whose images are not all in
// one array.
class ReleasedOnExit {
   public:
    explicit ReleasedOnExit(void (*release)()) : release_(release) {}
    ReleasedOnExit(const ReleasedOnExit&) = delete;
    ReleasedOnExit& operator=(const ReleasedOnExit&) = delete;
    ~ReleasedOnExit() { release_(); }

   private:
    void (*release_)();
};

}  // namespace drawing
