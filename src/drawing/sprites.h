// Sprites: boxes of the screen captured into images once a round, then moved with PutImage.
#pragma once

#include <cstdint>
#include <span>

#include "platform/system.h"

namespace drawing {

// Captures the box (x1, y1)-(x2, y2) into image, a block of ImageSize bytes.
void CaptureImage(platform::Image& image, int16_t x1, int16_t y1, int16_t x2, int16_t y2);
// Captures the box and clears it again by putting the capture over itself with XORPut.
void CaptureAndErase(platform::Image& image, int16_t x1, int16_t y1, int16_t x2, int16_t y2);
// Frees every image of a round.
void ReleaseImages(std::span<platform::Image> images);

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

}  // namespace drawing
