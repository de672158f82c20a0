#include "controller/aiengines.h"

#include <utility>

WhisperSpeechEngine::WhisperSpeechEngine()
    : m_engine(&tovel::WhisperTranscriber::instance())
{
}

WhisperSpeechEngine::WhisperSpeechEngine(std::unique_ptr<tovel::WhisperTranscriber> own)
    : m_own(std::move(own))
    , m_engine(m_own.get())
{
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

AiEngines processAiEngines()
{
    AiEngines engines;
    engines.speech = std::make_shared<WhisperSpeechEngine>();
    return engines;
}
