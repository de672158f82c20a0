#include "model/subripfile.h"

#include "model/jsonfields.h"
#include "model/subtitlecues.h"

#include <QFile>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStringDecoder>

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
    static const QRegularExpression pattern(QStringLiteral("^\\s*(\\d+):(\\d{2}):(\\d{2})[,.](\\d{1,3})\\s*$"));
    return pattern;
}

bool isBlank(const QString &line)
{
    return line.trimmed().isEmpty();
}

bool isCueNumber(const QString &line)
{
    const QString trimmed = line.trimmed();
    return !trimmed.isEmpty()
        && std::all_of(trimmed.cbegin(), trimmed.cend(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

enum class TimingLine { Not, BadTime, Good };

TimingLine readTimingLine(const QString &line, qint64 *start, qint64 *end)
{
    const QRegularExpressionMatch timing = timingLinePattern().match(line.trimmed());
    if (!timing.hasMatch())
        return TimingLine::Not;
    if (!parseSrtTimestamp(timing.capturedView(1), start) || !parseSrtTimestamp(timing.capturedView(2), end))
        return TimingLine::BadTime;
    return TimingLine::Good;
}

bool isGoodTimingLine(const QString &line)
{
    qint64 start = 0;
    qint64 end = 0;
    return readTimingLine(line, &start, &end) == TimingLine::Good;
}

// Windows-1252 at 0x80..0x9f; the five bytes it leaves undefined keep their Latin-1 meaning.
constexpr char16_t kWindows1252High[32] = {
    0x20ac, 0x0081, 0x201a, 0x0192, 0x201e, 0x2026, 0x2020, 0x2021, 0x02c6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008d, 0x017d, 0x008f, 0x0090, 0x2018, 0x2019, 0x201c, 0x201d, 0x2022,
    0x2013, 0x2014, 0x02dc, 0x2122, 0x0161, 0x203a, 0x0153, 0x009d, 0x017e, 0x0178};

char16_t windows1252(unsigned char byte)
{
    return byte >= 0x80 && byte < 0xa0 ? kWindows1252High[byte - 0x80] : char16_t(byte);
}

// The length of the well-formed UTF-8 sequence at data[i] (no overlong forms, no surrogates, nothing
// above U+10FFFF), or 0 when there is none; *codePoint receives its value.
int utf8SequenceAt(const unsigned char *data, qsizetype size, qsizetype i, char32_t *codePoint)
{
    const unsigned char lead = data[i];
    if (lead < 0x80) {
        *codePoint = lead;
        return 1;
    }
    int length = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xbf;
    if (lead >= 0xc2 && lead <= 0xdf) {
        length = 2;
    } else if (lead >= 0xe0 && lead <= 0xef) {
        length = 3;
        if (lead == 0xe0)
            low = 0xa0;
        else if (lead == 0xed)
            high = 0x9f;
    } else if (lead >= 0xf0 && lead <= 0xf4) {
        length = 4;
        if (lead == 0xf0)
            low = 0x90;
        else if (lead == 0xf4)
            high = 0x8f;
    } else {
        return 0;
    }
    if (size - i < length)
        return 0;
    char32_t value = lead & (0xff >> (length + 1));
    for (int k = 1; k < length; ++k) {
        const unsigned char next = data[i + k];
        if (next < (k == 1 ? low : 0x80) || next > (k == 1 ? high : 0xbf))
            return 0;
        value = (value << 6) | (next & 0x3f);
    }
    *codePoint = value;
    return length;
}

// Files without a byte order mark are mostly UTF-8, but older ones are in the Windows legacy encoding
// and some have been edited by both: well-formed UTF-8 reads as such, every other byte as Windows-1252,
// so one stray byte does not garble the accented letters around it.
QString decodeUtf8OrWindows1252(QByteArrayView bytes)
{
    const auto *data = reinterpret_cast<const unsigned char *>(bytes.data());
    const qsizetype size = bytes.size();
    QString text;
    text.reserve(size);
    for (qsizetype i = 0; i < size;) {
        char32_t codePoint = 0;
        const int length = utf8SequenceAt(data, size, i, &codePoint);
        if (length == 0) {
            text.append(QChar(windows1252(data[i])));
            ++i;
            continue;
        }
        if (QChar::requiresSurrogates(codePoint)) {
            text.append(QChar(QChar::highSurrogate(codePoint)));
            text.append(QChar(QChar::lowSurrogate(codePoint)));
        } else {
            text.append(QChar(char16_t(codePoint)));
        }
        i += length;
    }
    return text;
}

// The text of a subtitle file: a byte order mark of any Unicode form decides the encoding (the
// four-byte marks are tested before the two-byte ones they begin with); without one, UTF-8 with a
// legacy fall-back per byte.
QString decodeSubtitleBytes(const QByteArray &bytes)
{
    const struct {
        const char *mark;
        qsizetype length;
        QStringConverter::Encoding encoding;
    } marks[] = {
        {"\xff\xfe\x00\x00", 4, QStringConverter::Utf32LE},
        {"\x00\x00\xfe\xff", 4, QStringConverter::Utf32BE},
        {"\xff\xfe", 2, QStringConverter::Utf16LE},
        {"\xfe\xff", 2, QStringConverter::Utf16BE},
    };
    for (const auto &m : marks) {
        if (bytes.startsWith(QByteArrayView(m.mark, m.length))) {
            QStringDecoder decoder(m.encoding, QStringConverter::Flag::Stateless);
            return decoder.decode(QByteArrayView(bytes).sliced(m.length));
        }
    }
    QByteArrayView rest(bytes);
    if (rest.startsWith("\xef\xbb\xbf"))
        rest = rest.sliced(3);
    return decodeUtf8OrWindows1252(rest);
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
    // Any number of hour digits: an exported cue may end at 1000 hours or later. Times beyond the
    // document's limit are cut there (in whole milliseconds, as the file holds them).
    constexpr qint64 kMaxMs = json::kMaxDocumentTimeUs / 1000;
    qint64 hours = 0;
    for (const QChar digit : m.capturedView(1)) {
        hours = hours * 10 + (digit.unicode() - u'0');
        if (hours > kMaxMs / 3600000)
            break;
    }
    const qint64 minutes = m.capturedView(2).toLongLong();
    const qint64 seconds = m.capturedView(3).toLongLong();
    const qint64 millis = m.captured(4).leftJustified(3, QLatin1Char('0')).toLongLong();
    if (minutes >= 60 || seconds >= 60)
        return false;
    if (us) {
        const qint64 ms = hours > kMaxMs / 3600000 ? kMaxMs : ((hours * 60 + minutes) * 60 + seconds) * 1000 + millis;
        *us = std::min(ms, kMaxMs) * 1000;
    }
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
    // Only the blank lines around the blocks go: white space at the ends of the first and last lines
    // belongs to them (the last cue's text keeps its trailing spaces).
    while (!allLines.isEmpty() && allLines.first().isEmpty())
        allLines.removeFirst();
    while (!allLines.isEmpty() && allLines.last().isEmpty())
        allLines.removeLast();
    text = allLines.join(QLatin1Char('\n'));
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
        qsizetype timingIndex = lines.size() >= 2 && isCueNumber(lines.first()) ? 1 : 0;
        for (;;) {
            qint64 start = 0;
            qint64 end = 0;
            switch (readTimingLine(lines.at(timingIndex), &start, &end)) {
            case TimingLine::Not:
                return fail(error, "Invalid subtitle timing line");
            case TimingLine::BadTime:
                return fail(error, "Invalid subtitle timestamp");
            case TimingLine::Good:
                break;
            }
            if (end <= start)
                end = start + kMinCueUs;

            // Some programs leave out the blank line between cues: a good timing line, or a number
            // followed by one, starts the next cue. Text that only looks like a timing line stays text.
            qsizetype textEnd = timingIndex + 1;
            qsizetype nextTiming = -1;
            for (; textEnd < lines.size(); ++textEnd) {
                if (isGoodTimingLine(lines.at(textEnd))) {
                    nextTiming = textEnd;
                    break;
                }
                if (textEnd + 1 < lines.size() && isCueNumber(lines.at(textEnd))
                    && isGoodTimingLine(lines.at(textEnd + 1))) {
                    nextTiming = textEnd + 1;
                    break;
                }
            }

            QStringList body = lines.mid(timingIndex + 1, textEnd - timingIndex - 1);
            while (!body.isEmpty() && isBlank(body.first()))
                body.removeFirst();
            while (!body.isEmpty() && isBlank(body.last()))
                body.removeLast();
            parsed.append({start, end, body.join(QLatin1Char('\n'))});
            if (nextTiming < 0)
                break;
            timingIndex = nextTiming;
        }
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
    return parseSrt(decodeSubtitleBytes(file.readAll()), cues, error);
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
