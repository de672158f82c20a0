#pragma once

#include "ai/sam2segmenter.h"

#include <onnxruntime_cxx_api.h>

#include <QMutex>
#include <QString>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// The segmentation engine's state and model runs, shared by the segmenter and its trackers. After a
// successful load everything here but `error` is only read.
struct Sam2Segmenter::Impl {
    // One of the five models with its input and output names.
    struct Model {
        const char *file = nullptr;
        std::unique_ptr<Ort::Session> session;
        std::vector<std::string> inputs;
        std::vector<std::string> outputs;
    };

    // Feature map sizes of the 1024-pixel model.
    static constexpr int kImageSize = 1024;
    static constexpr size_t kFeats0Values = size_t(32) * 256 * 256;
    static constexpr size_t kFeats1Values = size_t(64) * 128 * 128;
    static constexpr size_t kMapValues = size_t(256) * 64 * 64;
    static constexpr size_t kTokens = 4096;
    static constexpr size_t kMemoryValues = kTokens * 64;
    static constexpr int kMemorySlots = 7;
    static constexpr int kPointerSlots = 16;
    static constexpr size_t kGatheredTokens = kMemorySlots * kTokens + kPointerSlots * 4;
    static constexpr size_t kMaskValues = size_t(kImageSize) * kImageSize;

    bool loaded = false;
    bool attempted = false;
    QString error;
    QString modelDir;
    Model visionEncoder{"vision_encoder.onnx"};
    Model maskDecoder{"mask_decoder.onnx"};
    Model memoryEncoder{"memory_encoder.onnx"};
    Model memoryAttention{"memory_attention.onnx"};
    Model pointerEncoder{"pointer_tpos.onnx"};
    std::vector<float> temporalPositionalEncoding; // 7 rows of 64
    float imageMean[3] = {0.485f, 0.456f, 0.406f};
    float imageStd[3] = {0.229f, 0.224f, 0.225f};
    QMutex loadMutex;

    std::array<Model *, 5> models() { return {&visionEncoder, &maskDecoder, &memoryEncoder, &memoryAttention, &pointerEncoder}; }

    bool load();
    bool readConstants(const QString &directory);
    void releaseSessions();

    // Runs a model on `inputs`, bound to its first input names in order, asking for all its outputs.
    // Throws Ort::Exception.
    static std::vector<Ort::Value> run(Model &model, std::vector<Ort::Value> &inputs);

    // A prompt in model pixels: coordinates scaled by 1024 / frame width and height, labels as int32.
    static void encodePrompt(const QSize &frameSize, const Sam2Prompt &prompt, std::vector<float> *coordinates,
                             std::vector<int32_t> *labels);

    // The mask decoder on an embedding's high-resolution features, an image embedding and a prompt.
    // The optional outputs receive the raw mask logits, the object pointer and the object score (0 when
    // the decoder gives none). Errors go into the result only.
    Sam2MaskResult decodeMask(const Sam2Embedding &embedding, const std::vector<float> &imageEmbedding,
                              std::vector<float> &coordinates, std::vector<int32_t> &labels,
                              std::vector<float> *maskLogits, std::vector<float> *objectPointer, float *objectScore);

    // The memory of a segmented frame: its memory tokens and their positions (4096 x 64 values each),
    // stored into `features` and `positions` only on success. False without an error text when the
    // tokens have another size.
    bool encodeMemory(const Sam2Embedding &embedding, std::vector<float> &maskLogits, float objectScore, bool conditioning,
                      std::vector<float> *features, std::vector<float> *positions, QString *error);

    // The frame's features conditioned on the gathered memory, in the image embedding's layout.
    bool attendMemory(const Sam2Embedding &embedding, std::vector<float> &memory, std::vector<float> &memoryPositions,
                      std::vector<float> *conditioned, QString *error);

    // The encodings (16 rows of 64) of the pointers' relative temporal positions.
    bool encodePointers(std::array<float, 16> &relative, std::vector<float> *encodings, QString *error);
};
