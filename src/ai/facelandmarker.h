#pragma once

#include "ai/facelandmarks.h"
#include "ai/modelfoldersearch.h"

#include <QImage>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSize>
#include <QString>

#include <array>
#include <memory>

// The square crop the landmark model looks at: centre and side in frame pixels, its rotation in
// radians, and the detector's score (or the previous face's presence when tracking).
struct FaceRoi {
    double cx = 0.0;
    double cy = 0.0;
    double size = 0.0;
    double angle = 0.0;
    double score = 0.0;
};

// One detector candidate in the letterboxed detector input: its box, its first two key points and
// its score.
struct FaceBox {
    QRectF box;
    QPointF kp0;
    QPointF kp1;
    double score = 0.0;
};

// Finds up to four faces per video frame and describes each by landmark points, an outline ellipse,
// the eye line's angle, an iris radius and a presence score, with two ONNX models: a single-shot
// detector over the whole frame at several grid strides, and a landmark model on one rotated square
// crop per face. track() follows faces from frame to frame in stable slots, running the detector only
// when a slot has been lost.
//
// The model folder ("face_detector.onnx", "face_landmark.onnx", "constants.json") is found with
// TOVEL_FACE_MODEL_DIR, "models/face" and the add-on kind "face-model". A missing model or runtime is
// searched again on the next call; once a model was found, the first load decides for good. One
// caller at a time (the first load is serialised).
class FaceLandmarker {
public:
    // The process-wide engine, made on first call.
    static FaceLandmarker &instance();

    // An engine of its own (the process uses instance(); tests make fresh ones).
    FaceLandmarker();
    ~FaceLandmarker();
    FaceLandmarker(const FaceLandmarker &) = delete;
    FaceLandmarker &operator=(const FaceLandmarker &) = delete;

    // Whether a model folder is found; loads nothing.
    static bool isModelInstalled();
    static QString findModelDir();
    // Where model folders are looked for.
    static ModelFolderSearch modelFolderSearch();

    bool ensureLoaded();
    QString lastError() const;

    // The faces of one frame, at most four; slot i continues slot i of `previous` (null for the first
    // frame and after an empty result). Empty when the engine cannot be loaded or the frame is null.
    // Errors of a frame only set lastError() and leave slots not valid.
    QList<FaceLandmarks> track(const QImage &frame, const QList<FaceLandmarks> *previous);

    // The steps of track, on a frame already converted to RGB888: the faces the detector finds,
    // largest first, and the landmarks of one crop.
    QList<FaceRoi> detectBoxes(const QImage &rgbFrame);
    FaceLandmarks landmarksFor(const QImage &rgbFrame, const FaceRoi &roi);

    // How a frame is fitted into the detector's square of `side` pixels: scaled by `scale` to
    // width x height and placed at padX, padY.
    struct Letterbox {
        double scale = 1.0;
        int width = 0;
        int height = 0;
        int padX = 0;
        int padY = 0;
    };
    static Letterbox letterbox(QSize frame, int side);
    // The candidates of one stride's grid of n x n cells scoring at least `threshold`, in cell order.
    static QList<FaceBox> decodeStride(const float *cls, const float *obj, const float *bbox, const float *kps, int n,
                                       int stride, double threshold);
    // Non-maximum suppression over candidates sorted by score: a candidate overlapping a kept box by
    // more than `threshold` (intersection over union) is dropped; stops once `limit` are kept.
    static QList<FaceBox> suppressOverlaps(const QList<FaceBox> &sorted, double threshold, int limit);
    // Red, green and blue (0 .. 255) between the four pixels around (x, y); the border repeats outside.
    static std::array<float, 3> sampleBilinear(const QImage &rgbFrame, double x, double y);
    // Gives each slot that is not valid the new face nearest to its last position (y distances
    // scaled by the frame's height / width), then appends the new faces left over while there are
    // fewer than four slots.
    static void assignSlots(QList<FaceLandmarks> *faces, const QList<QPointF> &lastPositions,
                            QList<FaceLandmarks> newFaces, double aspect);

private:
    struct Impl;
    bool load();
    bool readConstants(const QString &dir);
    std::unique_ptr<Impl> d;
};
