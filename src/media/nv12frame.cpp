/*
 * Checks, mirrors and turns NV12 pictures held as one packed buffer: a full-size Y plane followed
 * by a half-size plane of interleaved U and V. Both operations write into a new buffer and leave
 * the source frame untouched; an invalid frame comes back as it is. The Y plane is moved byte by
 * byte and the chroma plane pair by pair, with the same geometry at half the size.
 */
#include "media/nv12frame.h"

#include <algorithm>

bool Nv12Frame::isValid() const
{
    // One chroma pair covers 2 × 2 pixels, so odd sizes have no whole chroma plane. A 1920 × 1080
    // frame needs (1080 + 540) × 1920 = 3110400 bytes; a longer buffer passes too.
    if (width < 2 || height < 2 || (width & 1) || (height & 1))
        return false;
    return data.size() >= (qsizetype(height) + height / 2) * width;
}

namespace {

// Moved as one pixel, so that U stays before V when the order of the pixels is reversed.
struct UvPair {
    uchar u;
    uchar v;
};

// One plane of width × height pixels, packed, turned clockwise by a quarter turn count of 1, 2 or
// 3 into `target` (packed, of the turned size). Source rows are read in order; a quarter turn writes
// them as columns, in tiles, so that the target rows being written stay in the cache.
template <typename Pixel>
void turnPlane(const uchar *sourceBytes, int width, int height, uchar *targetBytes, int quarterTurns)
{
    const auto *source = reinterpret_cast<const Pixel *>(sourceBytes);
    auto *target = reinterpret_cast<Pixel *>(targetBytes);
    if (quarterTurns == 2) {
        for (int y = 0; y < height; ++y) {
            const Pixel *from = source + qsizetype(y) * width;
            // A half turn reverses rows and columns: the first source row is written backwards
            // from the last target pixel.
            Pixel *to = target + qsizetype(height - 1 - y) * width + (width - 1);
            for (int x = 0; x < width; ++x)
                *to-- = from[x];
        }
        return;
    }
    constexpr int kTile = 32;
    // After a quarter turn a target row is as long as the source is high, so stepping by this
    // moves one row down or up.
    const qsizetype targetWidth = height;
    for (int tileY = 0; tileY < height; tileY += kTile) {
        const int endY = std::min(height, tileY + kTile);
        for (int tileX = 0; tileX < width; tileX += kTile) {
            const int endX = std::min(width, tileX + kTile);
            for (int y = tileY; y < endY; ++y) {
                const Pixel *from = source + qsizetype(y) * width;
                // In a 4 × 2 plane the first source row goes to target indices 1, 3, 5, 7, the
                // right column from top to bottom.
                if (quarterTurns == 1) { // (x, y) goes to (height - 1 - y, x)
                    Pixel *to = target + tileX * targetWidth + (height - 1 - y);
                    for (int x = tileX; x < endX; ++x, to += targetWidth)
                        *to = from[x];
                } else { // (x, y) goes to (y, width - 1 - x)
                    Pixel *to = target + (width - 1 - tileX) * targetWidth + y;
                    for (int x = tileX; x < endX; ++x, to -= targetWidth)
                        *to = from[x];
                }
            }
        }
    }
}

} // namespace

Nv12Frame mirroredNv12Frame(const Nv12Frame &frame)
{
    if (!frame.isValid())
        return frame;
    // Copying the frame first carries over its other fields; the pixel data is then replaced.
    Nv12Frame mirrored = frame;
    mirrored.data = QByteArray(frame.data.size(), Qt::Uninitialized);
    uchar *target = reinterpret_cast<uchar *>(mirrored.data.data());
    const uchar *y = frame.yPlane();
    for (int row = 0; row < frame.height; ++row) {
        const uchar *from = y + qsizetype(row) * frame.width;
        uchar *to = target + qsizetype(row) * frame.width + frame.width - 1;
        for (int x = 0; x < frame.width; ++x)
            *to-- = from[x];
    }
    const UvPair *uv = reinterpret_cast<const UvPair *>(frame.uvPlane());
    UvPair *uvTarget = reinterpret_cast<UvPair *>(target + qsizetype(frame.width) * frame.height);
    const int pairs = frame.width / 2;
    for (int row = 0; row < frame.height / 2; ++row) {
        const UvPair *from = uv + qsizetype(row) * pairs;
        UvPair *to = uvTarget + qsizetype(row) * pairs + pairs - 1;
        for (int x = 0; x < pairs; ++x)
            *to-- = from[x];
    }
    return mirrored;
}

Nv12Frame turnedNv12Frame(const Nv12Frame &frame, int clockwiseDegrees)
{
    // Only exactly 90, 180 and 270 turn the picture; other values, such as -90 or 450, return it
    // unchanged.
    const int quarterTurns = clockwiseDegrees == 90 ? 1 : clockwiseDegrees == 180 ? 2 : clockwiseDegrees == 270 ? 3 : 0;
    if (quarterTurns == 0 || !frame.isValid())
        return frame;
    Nv12Frame turned = frame;
    if (quarterTurns != 2)
        std::swap(turned.width, turned.height);
    turned.data = QByteArray((qsizetype(frame.height) + frame.height / 2) * frame.width, Qt::Uninitialized);
    uchar *target = reinterpret_cast<uchar *>(turned.data.data());
    turnPlane<uchar>(frame.yPlane(), frame.width, frame.height, target, quarterTurns);
    // The chroma plane starts at width × height in source and target alike, since swapping the
    // sides leaves the product the same.
    turnPlane<UvPair>(frame.uvPlane(), frame.width / 2, frame.height / 2, target + qsizetype(frame.width) * frame.height,
                      quarterTurns);
    return turned;
}
