/*
 * Adapters forward the speech, cut-out, face and noise-removal interfaces to the concrete AI
 * classes, and two factories at the end pack them into an AiEngines set. Each adapter calls
 * through a raw m_engine pointer, which names either the shared instance or the object held in
 * m_own, so the forwarding methods need not know which it is. lastError asks the same object that
 * ran the failed call. A cut-out tracker is wrapped as well, so callers see only the interface
 * types.
 */
#include "controller/aiengines.h"

#include "ai/denoiser.h"
#include "ai/facelandmarker.h"
#include "ai/sam2tracker.h"

#include <utility>

// m_own stays null here, so destroying the adapter leaves the shared transcriber alone.
WhisperSpeechEngine::WhisperSpeechEngine()
    : m_engine(&tovel::WhisperTranscriber::instance())
{
}

// Members are initialized in declaration order, and the header declares m_own before m_engine, so
// get() reads the pointer already moved in. Swapping those declarations would read m_own before it
// is constructed. own must not be null, since ensureLoaded and transcribe dereference m_engine.
WhisperSpeechEngine::WhisperSpeechEngine(std::unique_ptr<tovel::WhisperTranscriber> own)
    : m_own(std::move(own))
    , m_engine(m_own.get())
{
}

bool WhisperSpeechEngine::isModelInstalled()
{
    return !tovel::WhisperTranscriber::findModelDir().isEmpty();
}

bool WhisperSpeechEngine::ensureLoaded()
{
    return m_engine->ensureLoaded();
}

QString WhisperSpeechEngine::lastError() const
{
    return m_engine->lastError();
}

QVariantList WhisperSpeechEngine::languages()
{
    return m_engine->languages();
}

tovel::WhisperResult WhisperSpeechEngine::transcribe(const std::vector<float> &samples,
                                                     const std::function<bool(double, const QString &)> &progress,
                                                     const QString &language)
{
    return m_engine->transcribe(samples, progress, language);
}

namespace {

// The wrapped tracker is never null, because createTracker tests it first; seed and step therefore
// dereference it directly.
class Sam2CutoutTracker : public CutoutTracker {
public:
    explicit Sam2CutoutTracker(std::unique_ptr<Sam2Tracker> tracker) : m_tracker(std::move(tracker)) {}
    Sam2MaskResult seed(const Sam2Embedding &embedding, const Sam2Prompt &prompt) override
    {
        return m_tracker->seed(embedding, prompt);
    }
    Sam2MaskResult step(const Sam2Embedding &embedding) override { return m_tracker->step(embedding); }

private:
    std::unique_ptr<Sam2Tracker> m_tracker;
};

} // namespace

Sam2CutoutEngine::Sam2CutoutEngine()
    : m_engine(Sam2Segmenter::instance())
{
}

Sam2CutoutEngine::Sam2CutoutEngine(std::unique_ptr<Sam2Segmenter> own)
    : m_own(std::move(own))
    , m_engine(m_own.get())
{
}

bool Sam2CutoutEngine::isModelInstalled()
{
    return Sam2Segmenter::isModelInstalled();
}

QString Sam2CutoutEngine::modelVariant()
{
    return Sam2Segmenter::modelVariant();
}

bool Sam2CutoutEngine::ensureLoaded()
{
    return m_engine->ensureLoaded();
}

QString Sam2CutoutEngine::lastError() const
{
    return m_engine->lastError();
}

Sam2Embedding Sam2CutoutEngine::encodeFrame(const QImage &frame)
{
    return m_engine->encodeFrame(frame);
}

Sam2MaskResult Sam2CutoutEngine::predict(const Sam2Embedding &embedding, const Sam2Prompt &prompt)
{
    return m_engine->predict(embedding, prompt);
}

std::unique_ptr<CutoutTracker> Sam2CutoutEngine::createTracker()
{
    std::unique_ptr<Sam2Tracker> tracker = m_engine->createTracker();
    // Null is passed on as null. Wrapping it would give the caller a non-null tracker and hide the
    // failure until the first seed.
    if (!tracker)
        return nullptr;
    return std::make_unique<Sam2CutoutTracker>(std::move(tracker));
}

LandmarkerFaceEngine::LandmarkerFaceEngine()
    : m_engine(&FaceLandmarker::instance())
{
}

LandmarkerFaceEngine::LandmarkerFaceEngine(std::unique_ptr<FaceLandmarker> own)
    : m_own(std::move(own))
    , m_engine(m_own.get())
{
}

// Defined here because the header only forward-declares FaceLandmarker, and the unique_ptr needs
// the complete type to delete it.
LandmarkerFaceEngine::~LandmarkerFaceEngine() = default;

bool LandmarkerFaceEngine::isModelInstalled()
{
    return FaceLandmarker::isModelInstalled();
}

bool LandmarkerFaceEngine::ensureLoaded()
{
    return m_engine->ensureLoaded();
}

QString LandmarkerFaceEngine::lastError() const
{
    return m_engine->lastError();
}

QList<FaceLandmarks> LandmarkerFaceEngine::track(const QImage &frame, const QList<FaceLandmarks> *previous)
{
    return m_engine->track(frame, previous);
}

DeepFilterDenoiseEngine::DeepFilterDenoiseEngine()
    : m_engine(&Denoiser::instance())
{
}

DeepFilterDenoiseEngine::DeepFilterDenoiseEngine(std::unique_ptr<Denoiser> own)
    : m_own(std::move(own))
    , m_engine(m_own.get())
{
}

// Needs the complete Denoiser, which only the include above provides.
DeepFilterDenoiseEngine::~DeepFilterDenoiseEngine() = default;

bool DeepFilterDenoiseEngine::isModelInstalled()
{
    return Denoiser::isModelInstalled();
}

bool DeepFilterDenoiseEngine::ensureLoaded()
{
    return m_engine->ensureLoaded();
}

QString DeepFilterDenoiseEngine::lastError() const
{
    return m_engine->lastError();
}

int DeepFilterDenoiseEngine::sampleRate() const
{
    // A static call, so the rate does not depend on which denoiser the adapter holds.
    return Denoiser::sampleRate();
}

std::vector<float> DeepFilterDenoiseEngine::process(const std::vector<float> &mono,
                                                    const std::function<bool(double)> &progress)
{
    return m_engine->process(mono, progress);
}

AiEngines processAiEngines()
{
    return withProcessAiEngines({});
}

// Taken by value, so the caller's set keeps its empty slots while the given engines are shared. A
// set holding only speech keeps it and gets three new adapters.
AiEngines withProcessAiEngines(AiEngines engines)
{
    if (!engines.speech)
        engines.speech = std::make_shared<WhisperSpeechEngine>();
    if (!engines.cutout)
        engines.cutout = std::make_shared<Sam2CutoutEngine>();
    if (!engines.faces)
        engines.faces = std::make_shared<LandmarkerFaceEngine>();
    if (!engines.denoise)
        engines.denoise = std::make_shared<DeepFilterDenoiseEngine>();
    return engines;
}
