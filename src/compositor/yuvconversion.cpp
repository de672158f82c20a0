/*
 * Builds the offset, scale and matrix that turn normalised YUV samples into RGB for a given range
 * and colour matrix.
 */
#include "compositor/yuvconversion.h"

YuvConversion YuvConversion::make(Nv12ColorRange range, Nv12ColorMatrix matrix)
{
    // r = y + rv v; g = y - gu u - gv v; b = y + bu u.
    float rv = 1.5748f, gu = 0.1873f, gv = 0.4681f, bu = 1.8556f;
    switch (matrix) {
    case Nv12ColorMatrix::Bt601:
        rv = 1.402f, gu = 0.344136f, gv = 0.714136f, bu = 1.772f;
        break;
    case Nv12ColorMatrix::Bt2020:
        rv = 1.4746f, gu = 0.164553f, gv = 0.571353f, bu = 1.8814f;
        break;
    // Keeps the coefficients set at the declaration.
    case Nv12ColorMatrix::Bt709:
        break;
    }
    YuvConversion c;
    if (range == Nv12ColorRange::Limited) {
        // With these, luma 235 becomes (235 - 16) / 219 = 1 and chroma 240 becomes (240 - 128) /
        // 224 = 0.5.
        c.offset = QVector3D(16.0f / 255.0f, 128.0f / 255.0f, 128.0f / 255.0f);
        c.scale = QVector3D(255.0f / 219.0f, 255.0f / 224.0f, 255.0f / 224.0f);
    } else {
        c.offset = QVector3D(0.0f, 0.5f, 0.5f);
        c.scale = QVector3D(1.0f, 1.0f, 1.0f);
    }
    const float values[9] = {1.0f, 0.0f, rv, 1.0f, -gu, -gv, 1.0f, bu, 0.0f}; // row-major
    c.toRgb = QMatrix3x3(values);
    return c;
}
