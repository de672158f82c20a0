#pragma once

#include <QImage>

#include <cstdint>

// Reads the frame counter stripe of a video fixture (mediafixtures.h): 16 cells across the top eighth
// of the picture, bit 0 on the left, a light cell for a set bit. Works at any decoded size.
namespace tovel::test {

// From a decoded picture (any format QImage can convert); -1 when the image is null.
int readFrameCounter(const QImage &image);

// From the luma plane of a decoded frame (NV12's Y plane, or any 8-bit luma plane).
int readFrameCounter(const std::uint8_t *luma, int stride, int width, int height);

} // namespace tovel::test
