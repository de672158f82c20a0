#pragma once

#include "ai/modelfoldersearch.h"
#include "model/project.h"

#include <QList>
#include <QString>
#include <QVariantList>

#include <functional>
#include <memory>
#include <vector>

namespace tovel {

// What a transcription gives: cues with times relative to the first sample passed in.
struct WhisperResult {
    QList<SubtitleCue> cues;
    bool cancelled = false; // the progress callback asked to stop; the cues so far are kept as found
    bool ok = false;        // ran to its end (also for an empty input)
    QString error;          // why it did not: the load's error, an unsupported language, a failed model run
};

// Speech to text on the device with a multilingual Whisper model exported as three ONNX models (an
// encoder, a first-step decoder and a decoder continuing from its key/value cache), always on the
// CPU. The model folder is found with TOVEL_WHISPER_MODEL_DIR, "models/whisper-small" and the add-on
// kind "whisper-model": the first holding "encoder_model_fp16.onnx"; it also holds
// "decoder_model_fp16.onnx", "decoder_with_past_model_fp16.onnx", "vocab.json" and
// "generation_config.json". The first load decides for good. One transcription at a time.
class WhisperTranscriber {
public:
    static WhisperTranscriber &instance();

    // An engine of its own (the process uses instance(); tests make fresh ones).
    WhisperTranscriber();
    ~WhisperTranscriber();
    WhisperTranscriber(const WhisperTranscriber &) = delete;
    WhisperTranscriber &operator=(const WhisperTranscriber &) = delete;

    bool ensureLoaded();
    QString lastError() const;

    // `samples`: mono at 16 kHz. `progress` (may be empty) gets a fraction and a status text and
    // returns false to cancel at a window start or during language detection. `language`: a code of
    // the model ("en"), trimmed and lower-cased; empty detects it from the first window.
    WhisperResult transcribe(const std::vector<float> &samples, const std::function<bool(double, const QString &)> &progress,
                             const QString &language);

    // The model's languages as maps of "code" and "label", sorted by label; works without a load.
    QVariantList languages();

    static QString findModelDir();
    // Where model folders are looked for.
    static ModelFolderSearch modelFolderSearch();

private:
    struct Impl;
    bool load();
    bool loadLanguageMap();
    std::unique_ptr<Impl> d;
};

} // namespace tovel
