#pragma once

#include <QByteArray>
#include <QMetaType>

// Which byte values of Y and UV stand for black, white and neutral colour. The decoder's own
// statement is passed on; files that say nothing count as limited, as nearly all video is.
enum class Nv12ColorRange : quint8 {
    Limited, // video levels: Y 16..235, U and V 16..240; the GPU expands them to full range
    Full,    // full levels: Y, U and V 0..255 (JPEG-style, many phone recordings)
};

// The YUV to RGB matrix of the source. Files that say nothing get the usual guess by picture size:
// BT.709 from 1280 × 720 up, BT.601 below.
enum class Nv12ColorMatrix : quint8 {
    Bt601, // SD video (also BT.470 BG, SMPTE 170M and FCC)
    Bt709, // HD video (also SMPTE 240M, which is nearly the same)
    Bt2020, // UHD video, constant and non-constant luminance alike
};

// A decoded video frame in NV12 layout: the Y plane, `height` rows of `width` bytes, followed by the
// interleaved chroma plane, `height / 2` rows of `width` bytes (U and V alternating, U first). Rows
// are packed without padding. The empty frame (no data, 0 × 0) is the failure value.
struct Nv12Frame {
    QByteArray data;
    int width = 0;
    int height = 0;
    // How to turn the bytes into RGB: copied from the decoded frame, and always true of `data`
    // (scaling and conversion keep the source's range).
    Nv12ColorRange colorRange = Nv12ColorRange::Limited;
    Nv12ColorMatrix colorMatrix = Nv12ColorMatrix::Bt709;

    // Even sides of at least 2 and at least (height + height / 2) × width bytes of data.
    bool isValid() const;
    const uchar *yPlane() const { return reinterpret_cast<const uchar *>(data.constData()); }
    const uchar *uvPlane() const { return yPlane() + qsizetype(width) * height; }
};

// The frame turned clockwise by 90, 180 or 270 degrees (any other angle, or an invalid frame, gives
// it back unchanged): the display rotation of a video stored turned, as phones record.
Nv12Frame turnedNv12Frame(const Nv12Frame &frame, int clockwiseDegrees);
// The frame mirrored left to right.
Nv12Frame mirroredNv12Frame(const Nv12Frame &frame);

Q_DECLARE_METATYPE(Nv12Frame)
