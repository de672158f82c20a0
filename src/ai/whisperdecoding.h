#pragma once

#include "ai/whispertokenizer.h"
#include "model/project.h"

#include <QList>
#include <QString>

#include <cstdint>
#include <functional>
#include <random>
#include <vector>

// The rules of Whisper window decoding that need no model: choosing the next token from a row of
// logits, judging a decoded text, the temperature fall-back over attempts, and the cues and advance
// of one window.
namespace tovel::whisper {

constexpr int kEndOfText = 50257;
constexpr int kStartOfTranscript = 50258;
constexpr int kDefaultLanguage = 50259;
constexpr int kTranscribe = 50359;
constexpr int kNoTimestamps = 50363;
constexpr int kFirstTimestamp = 50364;
constexpr int kLastTimestamp = 51864;
constexpr int kVocabulary = 51865;
constexpr int kStepLimit = 224;
constexpr int kRepeatLimit = 8;
constexpr double kTimestampStep = 0.02;

inline bool isTimestamp(int id)
{
    return id >= kFirstTimestamp;
}

// What the rules read of the model's tables.
struct LogitTables {
    const std::vector<uint8_t> &suppressMask; // kVocabulary entries, 1: never chosen
    const std::vector<int> &beginSuppressTokens;
};

// The next token from one row of logits (`rowLength` values; ids from rowLength on do not exist
// and are never chosen, nor are ids past 51864). The row itself is not changed.
int applyLogitRules(const float *logits, int rowLength, const std::vector<int> &tokens, int minTimestamp, bool first,
                    float temperature, const LogitTables &tables, std::mt19937 &rng);

// Segments between two timestamps whose text is neither empty nor degenerate.
int countClosedSegments(const WhisperVocab &vocab, const std::vector<int> &tokens);

// UTF-8 bytes over their zlib size (qCompress less its 4-byte header); 0 for no text.
double compressionRatio(const QString &text);
// Empty, compressing better than 2.4, or at least 8 words of which one makes up half and occurs at
// least 6 times.
bool isDegenerateText(const QString &text);

// One decoding attempt at a temperature: true with its tokens, or false with the reason.
using AttemptRunner = std::function<bool(float temperature, std::vector<int> *tokens, QString *error)>;
// Greedy first, then sampling at 0.2 .. 1.0 while the text looks broken; the first accepted attempt,
// else the one with the most closed segments (the earliest on ties). `status` (may be empty) hears
// of each sampled attempt. False with the reason when an attempt fails.
bool decodeWithFallback(const WhisperVocab &vocab, const AttemptRunner &attempt,
                        const std::function<void(const QString &)> &status, std::vector<int> *tokens, QString *error);

// The cues of one window's tokens; `last` is the last timestamp after the window's first one
// (seconds in the window), -1 when there is none.
struct WindowCues {
    QList<SubtitleCue> cues;
    double last = -1.0;
};
WindowCues windowCues(const WhisperVocab &vocab, const std::vector<int> &tokens, double t0, double duration);
// Seconds the next window starts after this one.
double windowAdvance(double last, double t0, double duration);

// "m:ss" of rounded seconds (negative gives 0:00).
QString formatTime(double seconds);

} // namespace tovel::whisper
