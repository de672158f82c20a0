#pragma once

#include "ai/modelfoldersearch.h"

#include <QImage>
#include <QList>
#include <QPointF>
#include <QSize>
#include <QString>

#include <memory>
#include <vector>

class Sam2Tracker;

// The image embedding of one encoded frame: the vision encoder's outputs, kept by the caller and
// reused for every prompt on that frame.
struct Sam2Embedding {
    std::vector<float> feats0;         // high-resolution features [1, 32, 256, 256]
    std::vector<float> feats1;         // [1, 64, 128, 128]
    std::vector<float> feats2;         // the frame's image features [1, 256, 64, 64]
    std::vector<float> feats2NoMem;    // the image embedding without memory [1, 256, 64, 64]
    std::vector<float> visionPosEmbed; // positional encoding of the feature map [1, 256, 64, 64]
    QSize frameSize{-1, -1};           // the encoded frame's own size
    bool valid = false;                // all five filled
};

// Clicked points in pixels of the encoded frame, with a label each (1 include, 0 exclude).
struct Sam2Prompt {
    QList<QPointF> points;
    QList<int> labels;
};

struct Sam2MaskResult {
    QImage mask;               // Grayscale8 at the frame size, every pixel 0 or 255
    double coverage = 0.0;     // share of 255 pixels
    float iou = 0.0f;          // the decoder's predicted mask quality
    bool objectAbsent = false; // the decoder's object score was not above 0; the mask is all 0
    bool valid = false;
    QString error;
};

// Subject cut-out with a SAM 2.1 video model on ONNX Runtime: five models ("vision_encoder.onnx",
// "mask_decoder.onnx", "memory_encoder.onnx", "memory_attention.onnx", "pointer_tpos.onnx") and a
// "constants.json" in one folder, found with TOVEL_SAM2_MODEL_DIR, "models/sam2" and the add-on kind
// "sam2-model"; the model files may sit in an "onnx" folder beside "constants.json". A frame is
// encoded once into an embedding; clicked points on it give a mask, and a tracker follows the subject
// through later frames.
//
// The first load that finds a model and a runtime decides for good; a missing model or runtime is
// searched again on the next call. After loading, the sessions and constants are only read, so
// predictions and trackers may run on several threads at once; the first load is serialised.
class Sam2Segmenter {
public:
    // The process-wide engine, made on first call and never destroyed.
    static Sam2Segmenter *instance();

    // An engine of its own (the process uses instance(); tests make fresh ones). Its trackers must
    // not outlive it.
    Sam2Segmenter();
    ~Sam2Segmenter();
    Sam2Segmenter(const Sam2Segmenter &) = delete;
    Sam2Segmenter &operator=(const Sam2Segmenter &) = delete;

    bool ensureLoaded();
    QString lastError() const;

    // Whether a model folder is found; loads nothing and touches no engine state.
    static bool isModelInstalled();
    // The last "-"-separated part of the found model's name ("plus" for "sam2.1-hiera-base-plus");
    // empty when there is none.
    static QString modelVariant();

    // The embedding of one frame (loads the engine first); not valid on failure, with the reason in
    // lastError() (a null frame leaves the error text as it was).
    Sam2Embedding encodeFrame(const QImage &frame);
    // The mask for prompt points on an encoded frame; failures are reported in the result only.
    Sam2MaskResult predict(const Sam2Embedding &embedding, const Sam2Prompt &prompt);
    // A new, unseeded tracker bound to this engine; null when the engine cannot be loaded.
    std::unique_ptr<Sam2Tracker> createTracker();

    // The model search and its files.
    static QString findModelDir();
    // Where model folders are looked for (the .onnx files may also lie in an "onnx" folder there).
    static ModelFolderSearch modelFolderSearch();
    static QString onnxFileDir(const QString &directory);
    static QString readModelName(const QString &directory);

    // A 256-channel 64 x 64 feature map, channel by channel, as 4096 tokens of 256 channels; empty
    // when the map does not hold 1,048,576 values.
    static std::vector<float> channelsToTokens(const std::vector<float> &map);

    // The engine's state and model runs, shared with its trackers (sam2segmenterimpl.h).
    struct Impl;

private:
    std::unique_ptr<Impl> d;
};
