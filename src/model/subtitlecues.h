#pragma once

#include "model/project.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace tovel {

// A cue list is in whatever time base the caller uses; for a clip's cues, time since its start.
// A timed word is a SubtitleCue whose text is one word with the white space before it.

// Sorts by start, then end.
void sortSubtitleCues(QList<SubtitleCue> &cues);

// The first cue in list order covering t (start <= t < end), or null / -1.
const SubtitleCue *subtitleCueAt(const QList<SubtitleCue> &cues, TimeUs t);
int cueIndexAt(const QList<SubtitleCue> &cues, TimeUs t);

// Words with the white space that precedes each; trailing white space belongs to none.
QStringList splitSubtitleWords(const QString &text);

// The cue's words sharing its interval in proportion to their lengths; each lasts at least 1 us and
// the last ends at the cue's end.
QList<SubtitleCue> timedSubtitleWords(const SubtitleCue &cue);

// The timed words of every cue that has text and a non-empty interval, in list order.
QList<SubtitleCue> timedWordsOfCues(const QList<SubtitleCue> &cues);

// The word showing at t: -1 before the cue, for an empty interval or without words; the last word
// from its end on.
int subtitleWordIndexAt(const QString &text, TimeUs startUs, TimeUs endUs, TimeUs t);

// Re-cuts the words of the cues into one-line cues holding at most maxLines lines' worth of at most
// maxChars characters each; a pause of more than 3 s between word starts always opens a new cue.
QList<SubtitleCue> reflowSubtitleCues(const QList<SubtitleCue> &cues, int maxChars, int maxLines);

// "Subtitles (N)" for N cues, "Subtitles" for none.
QString subtitleClipName(const QList<SubtitleCue> &cues);

} // namespace tovel
