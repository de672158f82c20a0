#pragma once

#include "media/nv12frame.h"

#include <QGenericMatrix>
#include <QVector3D>

// The YUV-to-RGB conversion of a video frame's 8-bit planes: rgb = toRgb * ((yuv - offset) * scale).
// Limited ("TV") range puts black at 16 and white at 235 (chroma 16 .. 240), so it is expanded here;
// without that, limited-range video shows lifted blacks and dull whites, and a clip changes
// brightness between the NV12 path and the decoder's RGB path.
struct YuvConversion {
    QVector3D offset;
    QVector3D scale;
    QMatrix3x3 toRgb;

    static YuvConversion make(Nv12ColorRange range, Nv12ColorMatrix matrix);
};
