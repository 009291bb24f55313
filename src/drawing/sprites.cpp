// SPDX-License-Identifier: GPL-3.0-or-later
// Capturing and releasing the sprites of a round.
#include "drawing/sprites.h"

#include "platform/graphics.h"

namespace drawing {

// Copies screen boxes into images and puts or frees them, sizing each block from the same corners
// GetImage then reads, so the pixels fit.
void CaptureImage(platform::Image& image, int x1, int y1, int x2, int y2)
{
    image = platform::Image(platform::ImageSize(x1, y1, x2, y2));
    platform::GetImage(x1, y1, x2, y2, image.Data());
}

void CaptureAndErase(platform::Image& image, int x1, int y1, int x2, int y2)
{
    CaptureImage(image, x1, y1, x2, y2);
    // A pixel XORed with itself gives 0, so the box is left in colour 0.
    platform::PutImage(x1, y1, image.Data(), platform::XORPut);
}

void ReleaseImages(std::span<platform::Image> images)
{
    for (platform::Image& image : images) image.Release();
}

void PutImageAt(const platform::Image& image, int x, int y, uint16_t op)
{
    platform::PutImage(x, y, image.Data(), op);
}

}  // namespace drawing
