// A round's sprites: rectangles of the screen captured once, moved with PutImage, freed together.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "platform/graphics.h"
#include "platform/system.h"

namespace common {

// Captures the rectangle (x1, y1)-(x2, y2) of the viewport into a new block of ImageSize bytes.
platform::Image CaptureImage(int16_t x1, int16_t y1, int16_t x2, int16_t y2);

// A round's N sprite images, named by an enumeration whose values are the index of a sprite's
// first image; k (1, 2, ...) picks one of the images that follow it. Each is captured into its own
// heap block, so a test can count them, and every one is freed by Release or when the set goes.
template <typename Id, size_t N>
struct SpriteImages {
    std::array<platform::Image, N> images;

    platform::Image& At(Id first, int k = 1)
    {
        return images[static_cast<size_t>(first) + static_cast<size_t>(k - 1)];
    }
    // Captures the rectangle into the image.
    void Capture(Id first, int k, int16_t x1, int16_t y1, int16_t x2, int16_t y2)
    {
        At(first, k) = CaptureImage(x1, y1, x2, y2);
    }
    // Captures the rectangle and clears it again by putting the capture over itself.
    void CaptureAndErase(Id first, int k, int16_t x1, int16_t y1, int16_t x2, int16_t y2)
    {
        Capture(first, k, x1, y1, x2, y2);
        Put(first, k, x1, y1, platform::XORPut);
    }
    // Puts the image with its top-left corner at (x, y), with XORPut or CopyPut.
    void Put(Id first, int k, int16_t x, int16_t y, uint16_t op)
    {
        platform::PutImage(x, y, At(first, k).Data(), op);
    }
    void Release()
    {
        for (platform::Image& image : images) image.Release();
    }
};

// Releases a set of sprite images when the scope ends, however it ends: the round's end, Esc,
// or a Halt unwinding through it.
template <typename Set>
class ReleasedAtExit {
   public:
    explicit ReleasedAtExit(Set& set) : set_(set) {}
    ReleasedAtExit(const ReleasedAtExit&) = delete;
    ReleasedAtExit& operator=(const ReleasedAtExit&) = delete;
    ~ReleasedAtExit() { set_.Release(); }

   private:
    Set& set_;
};

}  // namespace common
