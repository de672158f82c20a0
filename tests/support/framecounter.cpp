/*
 * Reads a 16-bit number from the stripe at the top of a picture, sampling one pixel at the centre
 * of each cell. Both overloads supply a way to get the luma at a point and share the decoding.
 */
#include "support/framecounter.h"

namespace tovel::test {
namespace {

constexpr int kBits = 16;

template <typename LumaAt>
int decode(int width, int height, LumaAt lumaAt)
{
    if (width < kBits || height < 8)
        return -1;
    const int y = qMax(1, height / 32); // middle of the stripe (height / 8 tall)
    int value = 0;
    for (int bit = 0; bit < kBits; ++bit) {
        // At a width of 160, bit 0 samples x = 5 and bit 15 x = 155.
        const int x = int((bit + 0.5) * width / kBits);
        if (lumaAt(x, y) > 128)
            value |= 1 << bit;
    }
    return value;
}

} // namespace

int readFrameCounter(const QImage &image)
{
    if (image.isNull())
        return -1;
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    return decode(rgb.width(), rgb.height(), [&](int x, int y) { return qGray(rgb.pixel(x, y)); });
}

int readFrameCounter(const std::uint8_t *luma, int stride, int width, int height)
{
    if (!luma)
        return -1;
    return decode(width, height, [&](int x, int y) { return int(luma[y * stride + x]); });
}

} // namespace tovel::test
