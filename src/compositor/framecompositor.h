#pragma once

#include <QMetaType>
#include <QString>

// Turns a project snapshot at a time into a GPU scene and a picture.
class FrameCompositor {
public:
    // What a caller hands the compositor with each request.
    struct RenderOptions {
        // Render scale relative to the project size; clamped to 0.1 .. 1.0 when rendering.
        double scale = 1.0;
        // Upper bound on the past frames the time-echo effect may blend: negative for none, 0 for
        // the current frame only.
        int maxEchoFrames = -1;
        // Prefetch distance handed to the media readers before each composite.
        qint64 readAheadUs = 0;
        // One clip to leave out of the picture (the clip being edited on the canvas).
        QString hiddenClipId;
    };
};

Q_DECLARE_METATYPE(FrameCompositor::RenderOptions)
