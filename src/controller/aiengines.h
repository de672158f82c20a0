#pragma once

#include "ai/facelandmarks.h"
#include "ai/sam2segmenter.h"
#include "ai/whispertranscriber.h"

#include <QImage>
#include <QList>
#include <QString>
#include <QVariantList>

#include <functional>
#include <memory>
#include <vector>

class Denoiser;
class FaceLandmarker;

// The AI engines that the controller's jobs call, behind one seam: by default the process-wide
// engines, in tests scripted stand-ins or fakes. A job copies the shared pointer of the engine it
// uses into its task, so an engine lives as long as any task that calls it. Every call may come
// from a pool thread and blocks until it is done; an engine serves one job at a time.

// Speech to text.
class SpeechEngine {
public:
    virtual ~SpeechEngine() = default;
    // Whether a model is found; loads nothing.
    virtual bool isModelInstalled() = 0;
    // Loads the models on first use; false (with lastError) when they are missing or broken.
    virtual bool ensureLoaded() = 0;
    virtual QString lastError() const = 0;
    // {"code", "label"} maps sorted by label; needs no load.
    virtual QVariantList languages() = 0;
    // Mono samples at 16 kHz; progress gets a fraction and a status text and returns false to stop;
    // an empty language detects it.
    virtual tovel::WhisperResult transcribe(const std::vector<float> &samples,
                                            const std::function<bool(double, const QString &)> &progress,
                                            const QString &language) = 0;
};

// A Whisper transcriber as the speech engine: the process-wide one, or one of its own.
class WhisperSpeechEngine : public SpeechEngine {
public:
    WhisperSpeechEngine();
    explicit WhisperSpeechEngine(std::unique_ptr<tovel::WhisperTranscriber> own);

    bool isModelInstalled() override;
    bool ensureLoaded() override;
    QString lastError() const override;
    QVariantList languages() override;
    tovel::WhisperResult transcribe(const std::vector<float> &samples,
                                    const std::function<bool(double, const QString &)> &progress,
                                    const QString &language) override;

private:
    std::unique_ptr<tovel::WhisperTranscriber> m_own;
    tovel::WhisperTranscriber *m_engine = nullptr;
};

// Follows one subject through the frames of a clip; made by a cut-out engine for one job.
class CutoutTracker {
public:
    virtual ~CutoutTracker() = default;
    // The first frame, with the clicked points in its pixels.
    virtual Sam2MaskResult seed(const Sam2Embedding &embedding, const Sam2Prompt &prompt) = 0;
    virtual Sam2MaskResult step(const Sam2Embedding &embedding) = 0;
};

// Subject cut-out: frames encoded once, masks predicted from clicked points, trackers for whole clips.
class CutoutEngine {
public:
    virtual ~CutoutEngine() = default;
    // Whether a model is found; loads nothing.
    virtual bool isModelInstalled() = 0;
    // The installed model's name, empty when none.
    virtual QString modelVariant() = 0;
    virtual bool ensureLoaded() = 0;
    virtual QString lastError() const = 0;
    // Not valid on failure (the reason in lastError).
    virtual Sam2Embedding encodeFrame(const QImage &frame) = 0;
    virtual Sam2MaskResult predict(const Sam2Embedding &embedding, const Sam2Prompt &prompt) = 0;
    // Null with lastError set when the engine cannot be loaded. The tracker must not outlive the engine.
    virtual std::unique_ptr<CutoutTracker> createTracker() = 0;
};

// The SAM 2.1 segmenter as the cut-out engine: the process-wide one, or one of its own.
class Sam2CutoutEngine : public CutoutEngine {
public:
    Sam2CutoutEngine();
    explicit Sam2CutoutEngine(std::unique_ptr<Sam2Segmenter> own);

    bool isModelInstalled() override;
    QString modelVariant() override;
    bool ensureLoaded() override;
    QString lastError() const override;
    Sam2Embedding encodeFrame(const QImage &frame) override;
    Sam2MaskResult predict(const Sam2Embedding &embedding, const Sam2Prompt &prompt) override;
    std::unique_ptr<CutoutTracker> createTracker() override;

private:
    std::unique_ptr<Sam2Segmenter> m_own;
    Sam2Segmenter *m_engine = nullptr;
};

// Face landmarks frame by frame, in stable slots.
class FaceEngine {
public:
    virtual ~FaceEngine() = default;
    virtual bool isModelInstalled() = 0;
    virtual bool ensureLoaded() = 0;
    virtual QString lastError() const = 0;
    // At most four faces; slot i continues slot i of previous (null for none).
    virtual QList<FaceLandmarks> track(const QImage &frame, const QList<FaceLandmarks> *previous) = 0;
};

// The face detector and landmarker as the face engine: the process-wide one, or one of its own.
class LandmarkerFaceEngine : public FaceEngine {
public:
    LandmarkerFaceEngine();
    explicit LandmarkerFaceEngine(std::unique_ptr<FaceLandmarker> own);
    ~LandmarkerFaceEngine() override;

    bool isModelInstalled() override;
    bool ensureLoaded() override;
    QString lastError() const override;
    QList<FaceLandmarks> track(const QImage &frame, const QList<FaceLandmarks> *previous) override;

private:
    std::unique_ptr<FaceLandmarker> m_own;
    FaceLandmarker *m_engine = nullptr;
};

// Noise removal of one channel at the engine's rate.
class DenoiseEngine {
public:
    virtual ~DenoiseEngine() = default;
    virtual bool isModelInstalled() = 0;
    virtual bool ensureLoaded() = 0;
    virtual QString lastError() const = 0;
    virtual int sampleRate() const = 0;
    // The cleaned signal of the same length; empty on failure or when progress returned false.
    virtual std::vector<float> process(const std::vector<float> &mono, const std::function<bool(double)> &progress) = 0;
};

// The DeepFilterNet denoiser as the noise-removal engine: the process-wide one, or one of its own.
class DeepFilterDenoiseEngine : public DenoiseEngine {
public:
    DeepFilterDenoiseEngine();
    explicit DeepFilterDenoiseEngine(std::unique_ptr<Denoiser> own);
    ~DeepFilterDenoiseEngine() override;

    bool isModelInstalled() override;
    bool ensureLoaded() override;
    QString lastError() const override;
    int sampleRate() const override;
    std::vector<float> process(const std::vector<float> &mono, const std::function<bool(double)> &progress) override;

private:
    std::unique_ptr<Denoiser> m_own;
    Denoiser *m_engine = nullptr;
};

// One slot per kind of engine; the controller fills an empty slot with the process-wide engine, so a
// test replaces only the engine it scripts.
struct AiEngines {
    std::shared_ptr<SpeechEngine> speech;
    std::shared_ptr<CutoutEngine> cutout;
    std::shared_ptr<FaceEngine> faces;
    std::shared_ptr<DenoiseEngine> denoise;
};

// Every slot filled with the process-wide engine.
AiEngines processAiEngines();
// The given engines, each empty slot filled with the process-wide engine.
AiEngines withProcessAiEngines(AiEngines engines);
