#pragma once

#include "model/project.h"

#include <QList>
#include <QString>
#include <QStringView>

namespace tovel {

// SubRip (.srt) files. Reading tolerates the common variants (CR or CR LF line ends, UTF-8, UTF-16 and
// UTF-32 files with a byte order mark, UTF-8 mixed with Windows-1252 bytes without one, missing cue
// numbers, separator lines of white space or none at all before a timing line, any number of hour
// digits, "." before the milliseconds, position fields) and fails the whole file on any block it
// cannot read. Errors are English messages in *error (may be null); the cue list changes only on
// success.

bool importSrtFile(const QString &path, QList<SubtitleCue> *cues, QString *error);
bool parseSrt(const QString &text, QList<SubtitleCue> *cues, QString *error);
bool parseSrtTimestamp(QStringView text, qint64 *us);

// Written as UTF-8 with LF line ends through a temporary file, so a failed write leaves the old file
// as it was.
bool exportSrtFile(const QString &path, const QList<SubtitleCue> &cues, QString *error);
QString formatSrt(const QList<SubtitleCue> &cues);
QString formatSrtTimestamp(qint64 us);

} // namespace tovel
