#include "model/subripfile.h"

#include "model/subtitlecues.h"

#include <QFile>
#include <QRegularExpression>
#include <QSaveFile>

#include <algorithm>

namespace tovel {

namespace {

constexpr qint64 kMinCueUs = 1000;

bool fail(QString *error, const char *message)
{
    if (error)
        *error = QLatin1String(message);
    return false;
}

const QRegularExpression &timingLinePattern()
{
    static const QRegularExpression pattern(QStringLiteral("^\\s*(.+?)\\s*-->\\s*(.+?)\\s*(?:X1:.*)?$"));
    return pattern;
}

const QRegularExpression &timestampPattern()
{
    static const QRegularExpression pattern(QStringLiteral("^\\s*(\\d{1,3}):(\\d{2}):(\\d{2})[,.](\\d{1,3})\\s*$"));
    return pattern;
}

bool isBlank(const QString &line)
{
    return line.trimmed().isEmpty();
}

// A blank line inside a cue's text would end its block in the file and make the rest unreadable (a
// line of white space as well, here and in other programs), so such lines are left out.
QString exportableText(QString text)
{
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QStringList lines = text.split(QLatin1Char('\n'));
    lines.removeIf(isBlank);
    return lines.join(QLatin1Char('\n'));
}

} // namespace

bool parseSrtTimestamp(QStringView text, qint64 *us)
{
    const QRegularExpressionMatch m = timestampPattern().match(text);
    if (!m.hasMatch())
        return false;
    const qint64 hours = m.capturedView(1).toLongLong();
    const qint64 minutes = m.capturedView(2).toLongLong();
    const qint64 seconds = m.capturedView(3).toLongLong();
    const qint64 millis = m.captured(4).leftJustified(3, QLatin1Char('0')).toLongLong();
    if (minutes >= 60 || seconds >= 60)
        return false;
    if (us)
        *us = (((hours * 60 + minutes) * 60 + seconds) * 1000 + millis) * 1000;
    return true;
}

bool parseSrt(const QString &input, QList<SubtitleCue> *cues, QString *error)
{
    if (!cues)
        return fail(error, "Missing output");
    QString text = input;
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    if (text.startsWith(QChar(0xfeff)))
        text.remove(0, 1);
    // A separator line holding white space ends a block like an empty one.
    QStringList allLines = text.split(QLatin1Char('\n'));
    for (QString &line : allLines) {
        if (isBlank(line))
            line.clear();
    }
    text = allLines.join(QLatin1Char('\n'));
    text = text.trimmed();
    if (text.isEmpty())
        return fail(error, "Subtitle file is empty");

    QList<SubtitleCue> parsed;
    const QStringList blocks = text.split(QLatin1String("\n\n"), Qt::SkipEmptyParts);
    for (const QString &block : blocks) {
        QStringList lines = block.split(QLatin1Char('\n'));
        while (!lines.isEmpty() && isBlank(lines.first()))
            lines.removeFirst();
        while (!lines.isEmpty() && isBlank(lines.last()))
            lines.removeLast();
        if (lines.isEmpty())
            continue;

        // An optional cue number; its value is not used.
        qsizetype timingIndex = 0;
        const QString first = lines.first().trimmed();
        const bool numbered = !first.isEmpty() && lines.size() >= 2
            && std::all_of(first.cbegin(), first.cend(), [](QChar c) { return c >= u'0' && c <= u'9'; });
        if (numbered)
            timingIndex = 1;

        const QRegularExpressionMatch timing = timingLinePattern().match(lines.at(timingIndex).trimmed());
        if (!timing.hasMatch())
            return fail(error, "Invalid subtitle timing line");
        qint64 start = 0;
        qint64 end = 0;
        if (!parseSrtTimestamp(timing.capturedView(1), &start) || !parseSrtTimestamp(timing.capturedView(2), &end))
            return fail(error, "Invalid subtitle timestamp");
        if (end <= start)
            end = start + kMinCueUs;

        QStringList body = lines.mid(timingIndex + 1);
        while (!body.isEmpty() && isBlank(body.first()))
            body.removeFirst();
        while (!body.isEmpty() && isBlank(body.last()))
            body.removeLast();
        parsed.append({start, end, body.join(QLatin1Char('\n'))});
    }
    if (parsed.isEmpty())
        return fail(error, "No subtitle cues found");
    sortSubtitleCues(parsed);
    *cues = parsed;
    return true;
}

bool importSrtFile(const QString &path, QList<SubtitleCue> *cues, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return fail(error, "Could not open subtitle file");
    const QByteArray bytes = file.readAll();
    QString text = QString::fromUtf8(bytes);
    if (text.contains(QChar(QChar::ReplacementCharacter)))
        text = QString::fromLatin1(bytes);
    return parseSrt(text, cues, error);
}

QString formatSrtTimestamp(qint64 us)
{
    const qint64 ms = std::max<qint64>(us, 0) / 1000;
    return QStringLiteral("%1:%2:%3,%4")
        .arg(ms / 3600000, 2, 10, QLatin1Char('0'))
        .arg((ms / 60000) % 60, 2, 10, QLatin1Char('0'))
        .arg((ms / 1000) % 60, 2, 10, QLatin1Char('0'))
        .arg(ms % 1000, 3, 10, QLatin1Char('0'));
}

QString formatSrt(const QList<SubtitleCue> &input)
{
    QList<SubtitleCue> cues = input;
    sortSubtitleCues(cues);
    QString out;
    int counter = 1;
    for (const SubtitleCue &cue : std::as_const(cues)) {
        const QString text = exportableText(cue.text);
        if (cue.endUs <= cue.startUs && text.trimmed().isEmpty())
            continue;
        const qint64 end = cue.endUs > cue.startUs ? cue.endUs : cue.startUs + kMinCueUs;
        out += QString::number(counter) + QLatin1Char('\n') + formatSrtTimestamp(cue.startUs)
            + QLatin1String(" --> ") + formatSrtTimestamp(end) + QLatin1Char('\n') + text + QLatin1String("\n\n");
        ++counter;
    }
    return out;
}

bool exportSrtFile(const QString &path, const QList<SubtitleCue> &cues, QString *error)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return fail(error, "Could not write subtitle file");
    const QByteArray bytes = formatSrt(cues).toUtf8();
    if (file.write(bytes) != bytes.size() || !file.commit())
        return fail(error, "Could not write subtitle file");
    return true;
}

} // namespace tovel
