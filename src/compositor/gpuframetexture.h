#pragma once

#include <QMetaType>
#include <QSize>
#include <QtGui/qopengl.h>

// A composited frame living in the GL runtime's context (shared with the Qt Quick render thread):
// the colour texture of one of the runtime's three output framebuffers, premultiplied RGBA with its
// first row on top. It stays valid until two further frames have been rendered into the ring.
struct GpuFrameTexture {
    // 0 means no frame.
    GLuint textureId = 0;
    // Invalid with texture 0.
    QSize size;

    bool isNull() const { return textureId == 0; }
};

Q_DECLARE_METATYPE(GpuFrameTexture)
