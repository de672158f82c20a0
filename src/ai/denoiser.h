#pragma once

#include "ai/modelfoldersearch.h"

#include <QString>

#include <functional>
#include <memory>
#include <vector>

// Removes noise from speech with a DeepFilterNet3 model on ONNX Runtime. Everything around the
// model is done here: a 960-point short-time Fourier analysis at hop 480, the model's two feature
// streams, the ERB-band gains and the deep filter that the model's outputs describe, and the
// overlap-add synthesis. Long signals go through the model in chunks of 2000 frames with 300 frames
// of left context and 2 of look-ahead, so memory stays bounded while the result equals one pass.
//
// The model folder is found with TOVEL_DENOISE_MODEL_DIR, "models/deepfilternet3" and the add-on kind
// "denoise-model": the first that holds "deepfilter.onnx", "deepfilter-auxiliary.bin" and
// "config.json". The first load decides for good. No lock: one job at a time uses an engine, and its
// first load must not run on two threads at once.
class Denoiser {
public:
    // Where the time of the last process call went, in seconds.
    struct StageTimes {
        double features = 0.0;  // analysis transforms and features
        double model = 0.0;     // tensors, model runs and output checks
        double synthesis = 0.0; // gains, deep filter, inverse transforms and overlap-add
    };

    // The process-wide engine, made on first call.
    static Denoiser &instance();

    // An engine of its own (the process uses instance(); tests make fresh ones).
    Denoiser();
    ~Denoiser();
    Denoiser(const Denoiser &) = delete;
    Denoiser &operator=(const Denoiser &) = delete;

    // Loads the runtime, the model files, the transforms and the session once; false (for good) with
    // the reason in lastError().
    bool ensureLoaded();

    // `samples`: one channel at sampleRate(). The cleaned channel of the same length; empty when the
    // engine is not loaded, the input is empty, `progress` (fraction done, 0 .. 1) returned false to
    // cancel, or inference failed (the reason in lastError()).
    std::vector<float> process(const std::vector<float> &samples, const std::function<bool(double)> &progress);

    QString lastError() const;
    StageTimes lastStageTimes() const;

    // Whether a model folder is found; loads nothing.
    static bool isModelInstalled();
    // Where model folders are looked for.
    static ModelFolderSearch modelFolderSearch();
    static int sampleRate() { return 48000; }

private:
    struct Impl;
    bool load();
    bool checkModelFiles(const QString &dir);
    bool createSession(const QString &modelPath);

    std::unique_ptr<Impl> d;
};
