/*
 * Cuts subtitle cues into timed words and joins timed words back into cues. A cue's text is split
 * into words that keep their leading white space, each word gets a slice of the cue's interval,
 * and reflowing packs those words into new cues of a requested size. The lookup of the word at a
 * time runs the same timing, so it agrees with the reflow on where words begin.
 */
#include "model/subtitlecues.h"

#include <QRegularExpression>

#include <algorithm>

namespace tovel {

namespace {

constexpr TimeUs kReflowPause = 3000000;

const QRegularExpression &wordPattern()
{
    // Without the Unicode option \s covers ASCII white space only, so a no-break space stays
    // inside a word.
    static const QRegularExpression pattern(QStringLiteral("(\\s*\\S+)"));
    return pattern;
}

bool cueLess(const SubtitleCue &a, const SubtitleCue &b)
{
    if (a.startUs != b.startUs)
        return a.startUs < b.startUs;
    return a.endUs < b.endUs;
}

QString oneLine(QString text)
{
    text = text.trimmed();
    // The pair goes first, or one CR LF would leave two spaces.
    text.replace(QLatin1String("\r\n"), QLatin1String(" "));
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    text.replace(QLatin1Char('\r'), QLatin1Char(' '));
    return text;
}

} // namespace

void sortSubtitleCues(QList<SubtitleCue> &cues)
{
    // Stable, so cues with equal intervals keep their relative order.
    std::stable_sort(cues.begin(), cues.end(), cueLess);
}

const SubtitleCue *subtitleCueAt(const QList<SubtitleCue> &cues, TimeUs t)
{
    const int index = cueIndexAt(cues, t);
    // Points into the caller's list, so it is good only until that list changes.
    return index < 0 ? nullptr : &cues.at(index);
}

int cueIndexAt(const QList<SubtitleCue> &cues, TimeUs t)
{
    for (qsizetype i = 0; i < cues.size(); ++i) {
        const SubtitleCue &cue = cues.at(i);
        if (cue.startUs <= t && t < cue.endUs)
            return int(i);
    }
    return -1;
}

QStringList splitSubtitleWords(const QString &text)
{
    QStringList words;
    auto it = wordPattern().globalMatch(text);
    while (it.hasNext())
        words.append(it.next().captured(1));
    return words;
}

QList<SubtitleCue> timedSubtitleWords(const SubtitleCue &cue)
{
    const QStringList words = splitSubtitleWords(cue.text);
    QList<SubtitleCue> timed;
    if (words.isEmpty())
        return timed;
    QList<qsizetype> weights;
    weights.reserve(words.size());
    qsizetype total = 0;
    for (const QString &w : words) {
        // Leading white space does not count. The minimum of 1 covers a word made of no-break
        // spaces, which trims to nothing, and keeps the total above zero.
        const qsizetype weight = std::max<qsizetype>(w.trimmed().size(), 1);
        weights.append(weight);
        total += weight;
    }
    const TimeUs span = std::max<TimeUs>(cue.endUs - cue.startUs, 1);
    timed.reserve(words.size());
    TimeUs t = cue.startUs;
    for (qsizetype i = 0; i < words.size(); ++i) {
        TimeUs end = cue.endUs;
        if (i + 1 < words.size()) {
            // For "ab cdefgh" over 0..800000 the weights are 2 and 6, so the first word gets 2 / 8
            // of the span and ends at 200000; the last takes what remains.
            const auto share = TimeUs(double(weights.at(i)) / double(total) * double(span));
            end = std::min(t + std::max<TimeUs>(share, 1), cue.endUs);
        }
        if (end <= t)
            end = t + 1;
        timed.append({t, end, words.at(i)});
        t = end;
    }
    timed.last().endUs = cue.endUs;
    return timed;
}

QList<SubtitleCue> timedWordsOfCues(const QList<SubtitleCue> &cues)
{
    QList<SubtitleCue> words;
    for (const SubtitleCue &cue : cues) {
        if (cue.text.trimmed().isEmpty() || cue.endUs <= cue.startUs)
            continue;
        words.append(timedSubtitleWords(cue));
    }
    return words;
}

int subtitleWordIndexAt(const QString &text, TimeUs startUs, TimeUs endUs, TimeUs t)
{
    if (endUs <= startUs || t < startUs)
        return -1;
    const QList<SubtitleCue> words = timedSubtitleWords({startUs, endUs, text});
    if (words.isEmpty())
        return -1;
    for (qsizetype i = 0; i < words.size(); ++i) {
        // The words follow each other without gaps, so the first one ending after t is the one
        // showing.
        if (words.at(i).endUs > t)
            return int(i);
    }
    return int(words.size() - 1);
}

QList<SubtitleCue> reflowSubtitleCues(const QList<SubtitleCue> &cues, int maxChars, int maxLines)
{
    if (cues.isEmpty())
        return {};
    if (maxChars < 1 || maxLines < 1)
        return cues;
    const QList<SubtitleCue> words = timedWordsOfCues(cues);
    if (words.isEmpty())
        return {};

    QList<SubtitleCue> result;
    QList<SubtitleCue> pieces;
    qsizetype lineChars = 0;
    int lines = 1;
    TimeUs prevStart = words.first().startUs;

    const auto emitCue = [&] {
        if (!pieces.isEmpty()) {
            QString text;
            for (const SubtitleCue &p : pieces)
                text += p.text;
            SubtitleCue cue{pieces.first().startUs, pieces.last().endUs, oneLine(text)};
            if (!cue.text.isEmpty() && cue.endUs > cue.startUs)
                result.append(cue);
        }
        pieces.clear();
        lineChars = 0;
        lines = 1;
    };

    for (const SubtitleCue &word : words) {
        // Measured from start to start, so a long word counts towards the pause as well.
        const TimeUs gap = word.startUs - prevStart;
        SubtitleCue piece = word;
        // The first word of a cue has no white space before it; joined to the words of an earlier
        // cue it needs a space, or the two words would run together.
        if (!piece.text.isEmpty() && !piece.text.front().isSpace())
            piece.text.prepend(QLatin1Char(' '));
        const qsizetype len = piece.text.size();
        // With maxChars 10, "one" and " two" fill 7; " three" would make 13 and starts a new line.
        // A word longer than maxChars is never split and gets its own line.
        if (lineChars >= 1 && lineChars + len <= maxChars && gap <= kReflowPause) {
            lineChars += len;
        } else {
            piece.text = word.text.trimmed();
            if (!pieces.isEmpty() && (gap > kReflowPause || lines >= maxLines)) {
                emitCue();
            } else if (lineChars > 0) {
                ++lines;
                // Only separates the words: oneLine() turns the break into a space when the cue is
                // emitted.
                piece.text.prepend(QLatin1Char('\n'));
            }
            lineChars = word.text.trimmed().size();
        }
        pieces.append(piece);
        prevStart = word.startUs;
    }
    // The last group has no following word to trigger its output.
    emitCue();
    sortSubtitleCues(result);
    return result;
}

QString subtitleClipName(const QList<SubtitleCue> &cues)
{
    if (cues.isEmpty())
        return QStringLiteral("Subtitles");
    return QStringLiteral("Subtitles (%1)").arg(cues.size());
}

} // namespace tovel
