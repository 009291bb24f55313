// Capturing a sprite's rectangle into its own image block.
#include "common/sprites.h"

namespace common {

platform::Image CaptureImage(int16_t x1, int16_t y1, int16_t x2, int16_t y2)
{
    platform::Image image(platform::ImageSize(x1, y1, x2, y2));
    platform::GetImage(x1, y1, x2, y2, image.Data());
    return image;
}

}  // namespace common
