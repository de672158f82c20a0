/*
 * Turns a speech model's raw output into subtitle cues. For each next token, rules blank out the
 * ids not allowed at that point, and a token is picked greedily or by sampling. A whole window is
 * decoded by a caller-supplied attempt, repeated at rising temperatures until the text looks
 * plausible. The accepted tokens are then cut into cues at their timestamp tokens, and the last
 * timestamp gives the distance to move on. The functions keep no state between calls apart from
 * the caller's random generator.
 */
#include "ai/whisperdecoding.h"

#include <QHash>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <limits>

namespace tovel::whisper {
namespace {

// Minus infinity loses each maximum and fails the isfinite tests below, so a removed id can
// neither win nor add weight.
constexpr float kRemoved = -std::numeric_limits<float>::infinity();
constexpr float kTemperatures[] = {0.0f, 0.2f, 0.4f, 0.6f, 0.8f, 1.0f};

} // namespace

// The rules work on a copy of the logits and only ever remove ids, so their effects add up. If
// they leave nothing to choose, the answer is kEndOfText, which ends the text instead of yielding
// a forbidden id.
int applyLogitRules(const float *logits, int rowLength, const std::vector<int> &tokens, int minTimestamp, bool first,
                    float temperature, const LogitTables &tables, std::mt19937 &rng)
{
    // Only ids that both the row and the rules know.
    const int count = std::clamp(rowLength, 0, kVocabulary);
    std::vector<float> row(logits, logits + count);
    const auto removeRange = [&](int from, int to) { // [from, to)
        for (int id = std::max(0, from); id < std::min(to, count); ++id)
            row[id] = kRemoved;
    };

    for (int id = 0; id < count; ++id) {
        if (static_cast<size_t>(id) < tables.suppressMask.size() && tables.suppressMask[id])
            row[id] = kRemoved;
    }
    // Keeps time from running backwards: timestamps below minTimestamp go, while minTimestamp
    // itself stays allowed.
    if (minTimestamp > kFirstTimestamp)
        removeRange(kFirstTimestamp, std::min(minTimestamp, kLastTimestamp + 1));
    // The first token must be a timestamp, so that the first segment has a start.
    if (first) {
        removeRange(0, kFirstTimestamp);
        for (const int id : tables.beginSuppressTokens) {
            if (id >= 0 && id < count)
                row[id] = kRemoved;
        }
    }
    // Timestamps come in pairs. After an opening one, or a closing one followed by an opening one,
    // further timestamps are barred; after text and a single closing timestamp, text is barred
    // until the next one opens.
    if (!tokens.empty() && isTimestamp(tokens.back())) {
        if (tokens.size() < 2 || isTimestamp(tokens[tokens.size() - 2]))
            removeRange(kFirstTimestamp, kLastTimestamp + 1);
        else
            removeRange(0, kEndOfText);
    }

    // When all timestamps together are likelier than the best text token, a timestamp must come.
    float largest = kRemoved;
    for (float v : row)
        largest = std::max(largest, v);
    if (std::isfinite(largest)) {
        float maxText = kRemoved;
        for (int id = 0; id < std::min(count, kFirstTimestamp); ++id)
            maxText = std::max(maxText, row[id]);
        // Log of the summed exponentials, taken relative to the largest logit so that exp cannot
        // overflow. Two timestamps at 2.0 against a best text logit of 2.5 give a mass of about
        // 1.21, and ln(1.21) + 2.5 is about 2.69, so text is removed although it holds the highest
        // single value. The 1e-30 floor keeps the logarithm finite when no timestamp is left.
        double mass = 0.0;
        for (int id = kFirstTimestamp; id < count; ++id) {
            if (std::isfinite(row[id]))
                mass += std::exp(static_cast<double>(row[id] - largest));
        }
        if (static_cast<float>(std::log(std::max(mass, 1e-30))) + largest > maxText)
            removeRange(0, kFirstTimestamp);
    }

    // Greedy choice: the random generator is not touched, and on a tie the lowest id wins because
    // the comparison is strict.
    if (temperature <= 0.0f) {
        int best = kEndOfText;
        float bestValue = kRemoved;
        for (int id = 0; id < count; ++id) {
            if (row[id] > bestValue) {
                bestValue = row[id];
                best = id;
            }
        }
        return best;
    }

    float top = kRemoved;
    for (float v : row)
        top = std::max(top, v);
    if (!std::isfinite(top))
        return kEndOfText;
    std::vector<double> weights(count, 0.0);
    double sum = 0.0;
    for (int id = 0; id < count; ++id) {
        if (std::isfinite(row[id])) {
            // Subtracting the top logit first makes the largest weight exactly 1 whatever the
            // temperature. An id 1.0 below the top weighs about 0.007 at temperature 0.2 and about
            // 0.37 at 1.0, so higher temperatures spread the choice.
            weights[id] = std::exp(static_cast<double>((row[id] - top) / temperature));
            sum += weights[id];
        }
    }
    if (!(sum > 0.0))
        return kEndOfText;
    double r = std::uniform_real_distribution<double>(0.0, sum)(rng);
    for (int id = 0; id < count; ++id) {
        r -= weights[id];
        if (r <= 0.0)
            return id;
    }
    // Reached only when rounding in the subtractions leaves a remainder above 0 after the last id.
    return kEndOfText;
}

// Counts stretches of usable text enclosed by two timestamps. Text before the first timestamp or
// after the last one is not counted, and neither is the empty gap between a closing and an opening
// timestamp.
int countClosedSegments(const WhisperVocab &vocab, const std::vector<int> &tokens)
{
    int closed = 0;
    bool seenTimestamp = false;
    std::vector<int> buffer;
    for (const int id : tokens) {
        if (id < kEndOfText) {
            buffer.push_back(id);
        } else if (isTimestamp(id)) {
            if (seenTimestamp && !buffer.empty()) {
                const QString text = decodeTokens(vocab, buffer).trimmed();
                if (!text.isEmpty() && !isDegenerateText(text))
                    ++closed;
            }
            buffer.clear();
            seenTimestamp = true;
        }
    }
    return closed;
}

// Repetitive text compresses well and so scores high. Empty text gives 0, which passes as not
// repetitive.
double compressionRatio(const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    if (bytes.isEmpty())
        return 0.0;
    // qCompress puts a 4-byte length before the zlib data; it is left out of the size.
    const qsizetype compressed = qCompress(bytes, 9).size() - 4;
    return static_cast<double>(bytes.size()) / static_cast<double>(std::max<qsizetype>(compressed, 1));
}

bool isDegenerateText(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return true;
    if (compressionRatio(trimmed) > 2.4)
        return true;
    static const QRegularExpression space(QStringLiteral("\\s+"));
    const QStringList words = trimmed.split(space, Qt::SkipEmptyParts);
    // With so few words a repeat may be normal speech, so only the compression test above applies
    // to them.
    if (words.size() < 8)
        return false;
    QHash<QString, int> counts;
    int maxCount = 0;
    for (const QString &w : words)
        maxCount = std::max(maxCount, ++counts[w]);
    // One word must occur at least six times and make up half of the text: 6 of 12 words is
    // degenerate, 6 of 13 is not. Words are compared exactly, so case and attached punctuation
    // make them differ.
    return maxCount >= 6 && 2 * maxCount >= words.size();
}

// Returns false only when an attempt itself fails, leaving `tokens` as it was. When each
// temperature is rejected it still succeeds, with the attempt that had the most closed segments.
bool decodeWithFallback(const WhisperVocab &vocab, const AttemptRunner &attempt,
                        const std::function<void(const QString &)> &status, std::vector<int> *tokens, QString *error)
{
    std::vector<int> best;
    int bestClosed = -1;
    for (const float t : kTemperatures) {
        if (t > 0.0f && status)
            status(QStringLiteral("Difficult audio \u2014 trying another pass\u2026"));
        std::vector<int> found;
        if (!attempt(t, &found, error))
            return false;
        std::vector<int> textIds;
        for (int id : found) {
            if (id < kEndOfText)
                textIds.push_back(id);
        }
        const QString text = decodeTokens(vocab, textIds).trimmed();
        const int closed = countClosedSegments(vocab, found);
        // Starting from -1, the first attempt is always kept, even with no closed segment. Later
        // ones must be strictly better, so ties stay with the lower temperature.
        if (closed > bestClosed) {
            bestClosed = closed;
            best = found;
        }
        // No text at all is accepted at once as a window without speech; retrying hotter could
        // only invent words. Otherwise at least one closed segment and a text that is not
        // degenerate as a whole are needed.
        if (text.isEmpty() || (closed > 0 && !isDegenerateText(text))) {
            if (t > 0.0f) {
                qWarning() << "[whisper] accepted decode at temperature" << t << "chars" << text.size()
                           << "closedSegments" << closed;
            }
            *tokens = std::move(found);
            return true;
        }
        qWarning() << "[whisper] reject decode temperature" << t << "compression" << compressionRatio(text) << "chars"
                   << text.size() << "closedSegments" << closed << "tokens" << found.size();
    }
    *tokens = std::move(best);
    return true;
}

WindowCues windowCues(const WhisperVocab &vocab, const std::vector<int> &tokens, double t0, double duration)
{
    WindowCues result;
    double open = -1.0;
    std::vector<int> buffer;
    for (const int id : tokens) {
        if (!isTimestamp(id)) {
            if (id != kEndOfText)
                buffer.push_back(id);
            continue;
        }
        // Timestamps count from the window's start; `t0` is added only for the cues, while `last`
        // stays relative to the window.
        const double ts = (id - kFirstTimestamp) * kTimestampStep;
        if (open < 0.0) {
            open = ts;
            continue;
        }
        // Two timestamps in a row: the second opens the next segment, so a pause between them
        // belongs to no cue.
        if (buffer.empty()) {
            open = ts;
            result.last = ts;
            continue;
        }
        const QString text = decodeTokens(vocab, buffer).trimmed();
        const double start = open + t0;
        const double end = ts + t0;
        if (!text.isEmpty() && !isDegenerateText(text) && start < duration) {
            SubtitleCue cue;
            cue.startUs = static_cast<TimeUs>(start * 1e6);
            // A cue running past the end of the audio is clipped: with a duration of 60, one from
            // 58 to 62 ends at 60.
            cue.endUs = static_cast<TimeUs>(std::min(duration, end) * 1e6);
            cue.text = text;
            if (cue.endUs > cue.startUs)
                result.cues.append(cue);
        }
        buffer.clear();
        // The closing timestamp also serves as the next opening, so text that follows without a
        // new opening timestamp still gets a start. `last` moves on even when the cue was dropped.
        open = ts;
        result.last = ts;
    }
    return result;
}

// Moves to the last timestamp, so speech after it is not skipped. Without a usable one it takes
// the remaining audio, between 1 and 30 seconds: at `t0` 90 of 100 it gives 10, at 99.8 it gives
// 1, so the result is never too small to make progress.
double windowAdvance(double last, double t0, double duration)
{
    if (last > 0.05)
        return std::min(last, 30.0);
    return std::min(std::max(duration - t0, 1.0), 30.0);
}

QString formatTime(double seconds)
{
    // Rounding comes before the split, so 59.6 becomes "1:00" and not "0:60". Minutes are not
    // folded into hours: 3725 gives "62:05".
    long long s = std::llround(seconds);
    if (s < 0)
        s = 0;
    return QStringLiteral("%1:%2").arg(s / 60).arg(s % 60, 2, 10, QLatin1Char('0'));
}

} // namespace tovel::whisper
