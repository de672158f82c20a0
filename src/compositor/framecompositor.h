#pragma once

#include "compositor/gpuframetexture.h"
#include "compositor/gpuscene.h"
#include "media/clipreaderregistry.h"
#include "model/project.h"

#include <QImage>
#include <QList>
#include <QMetaType>
#include <QSet>
#include <QString>

// Turns a project snapshot at a time into a GPU scene and a picture: the readers a frame needs and
// what they should decode next, the background, the layers from the last track up to the first
// (drawn on top), transitions, placement with keyframes and fades, each clip's source picture
// (NV12 video frame, still, text, shape or time echo), masks and mattes, effects and faces, and
// animated text split into one layer per word, character or line. Keeps nothing between calls but
// the project pointer; one compositor per thread (the preview's worker, an export job).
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

    // The snapshot being rendered; not owned: the caller keeps it alive and unchanged while rendering.
    const tovel::Project *project = nullptr;

    // The picture at full size with default options (straight-alpha RGBA8888); null without a
    // project or when the GPU renderer gives none.
    QImage render(tovel::TimeUs timeUs);
    // The picture in an output texture of the GL runtime; texture 0 and an invalid size without a
    // GL runtime or a project.
    GpuFrameTexture renderToTexture(tovel::TimeUs timeUs, const RenderOptions &options);
    // Prepares the readers (ensures them, sets the read-ahead, queues the frames needed) and, when
    // scene is not null, fills it. Reports the canvas size and the effective scale; false without
    // a project.
    bool buildScene(tovel::TimeUs timeUs, const RenderOptions &options, GpuScene *scene, int *width, int *height,
                    double *scale);

    // The clip's source picture at t, whose effects and mask the GPU applies later: its media
    // frame, or the time-echo blend of it with earlier frames. Null for an empty path, a time echo
    // whose package is missing or a frame that cannot be had.
    QImage layerImage(const tovel::Clip &clip, tovel::TimeUs t, int maxW, int maxH, int frameRate,
                      int maxEchoFrames) const;
    // The finished picture with effects and mask applied on the CPU side (the blurred background).
    QImage clipImage(const tovel::Clip &clip, tovel::TimeUs t, int maxW, int maxH, int frameRate,
                     int maxEchoFrames) const;

    // Scene-building steps, public for the tests that pin them down.
    struct MediaPaths {
        QSet<QString> video;
        QSet<QString> audio;
    };
    MediaPaths mediaPathsAt(tovel::TimeUs t) const;
    QList<VideoFrameRequest> frameRequestsAt(tovel::TimeUs t, int width, int height) const;
    // The first frames of the video clips that begin after t and no later than t + withinUs, each
    // from a file that no clip shows at t (whose reader would otherwise be taken from its place).
    QList<VideoFrameRequest> upcomingFrameRequests(tovel::TimeUs t, tovel::TimeUs withinUs, int width,
                                                   int height) const;
    static double clipOpacityAt(const tovel::Clip &clip, tovel::TimeUs t);
    static int karaokeWordIndexAt(const tovel::Clip &clip, tovel::TimeUs t);

private:
    GpuScene buildSceneItems(tovel::TimeUs t, int width, int height, double scale, const RenderOptions &options) const;
    GpuLayer clipLayer(const tovel::Clip &clip, tovel::TimeUs t, double scale, int width, int height,
                       int maxEchoFrames) const;
    QList<GpuScene::Item> textUnitItems(const tovel::Clip &clip, tovel::TimeUs t, double scale,
                                        tovel::TextAnimUnit unit) const;
};

Q_DECLARE_METATYPE(FrameCompositor::RenderOptions)
