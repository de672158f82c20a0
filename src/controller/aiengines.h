#pragma once

#include "ai/whispertranscriber.h"

#include <QString>
#include <QVariantList>

#include <functional>
#include <memory>
#include <vector>

// The AI engines that the controller's jobs call, behind one seam: by default the process-wide
// engines, in tests scripted stand-ins or fakes. A job copies the shared pointer of the engine it
// uses into its task, so an engine lives as long as any task that calls it. Every call may come
// from a pool thread and blocks until it is done; an engine serves one job at a time.

// Speech to text.
class SpeechEngine {
public:
    virtual ~SpeechEngine() = default;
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

// One slot per kind of engine; the controller fills an empty slot with the process-wide engine.
// Later engines (cut-out, face landmarks, noise removal) get slots of their own beside speech, so a
// test replaces only the engine it scripts.
struct AiEngines {
    std::shared_ptr<SpeechEngine> speech;
};

// Every slot filled with the process-wide engine.
AiEngines processAiEngines();
