/*
 * Checks the import and export of SubRip subtitles, both through files in a temporary folder and
 * directly on strings. The import tests are tables: the bytes of a case go to a file, the import
 * turns them into cues, and the result is compared with a list written out by hand. A failed
 * import must leave the caller's list alone, and a failed export the file on disk. The round trip
 * tests import what was exported, because the writer has to avoid text that the reader would take
 * for the end of a block.
 */
#include "model/subripfile.h"

#include "support/tempdirtest.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QStringEncoder>

#include <csignal>
#include <sys/resource.h>

using namespace tovel;

namespace {

// Cue times are in microseconds, so this is one second and 2500000 is 00:00:02,500.
constexpr qint64 kSec = 1000000;

class SubRipFileTest : public test::TempDirTest {
protected:
    // Opening for writing empties a file that exists, so cases can share one name. The file is
    // closed, and its bytes flushed, when f goes out of scope, which is before the caller gets the
    // path to import.
    QString writeFile(const char *name, const QByteArray &bytes)
    {
        const QString path = tempPath(QLatin1String(name));
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }

    // Reads without text mode, so line ends come back as they are on disk; the checks for carriage
    // returns and for the golden file depend on that.
    static QByteArray readBytes(const QString &path)
    {
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        return f.readAll();
    }
};

} // namespace

TEST_F(SubRipFileTest, FilesAsPeopleMakeThem)
{
    const QList<SubtitleCue> hello = {{kSec, 2500000, "Hello"}};
    struct Case {
        const char *name;
        QByteArray bytes;
        QList<SubtitleCue> cues;
    };
    // A fraction is padded on the right, so .5 is 500 ms and .25 is 250 ms. An end not after its
    // start becomes start plus 1 ms, so 2 s to 1 s ends at 2001000. Cues are sorted by start and
    // then by end, which puts the shorter of two with the same start first. Without a blank line
    // before it, a number starts a new cue just when a timing line follows, so 42 before plain
    // text stays text.
    const Case cases[] = {
        {"CRLF", "1\r\n00:00:01,000 --> 00:00:02,500\r\nHello\r\n\r\n", hello},
        {"CR", "1\r00:00:01,000 --> 00:00:02,500\rHello\r\r", hello},
        {"LF without a final blank line", "1\n00:00:01,000 --> 00:00:02,500\nHello", hello},
        {"UTF-8 byte order mark", "\xef\xbb\xbf" "1\r\n00:00:01,000 --> 00:00:02,500\r\nHello\r\n", hello},
        {"no number", "00:00:01,000 --> 00:00:02,500\nHello\n", hello},
        {"extra spaces in the timing line", "1\n  00:00:01,000   -->    00:00:02,500  \nHello\n", hello},
        {"no spaces around the arrow", "1\n00:00:01,000-->00:00:02,500\nHello\n", hello},
        {"position fields", "1\n00:00:01,000 --> 00:00:02,500 X1:100 X2:200 Y1:10 Y2:20\nHello\n", hello},
        {"full stop and short fractions", "1\n0:00:01.5 --> 0:00:02.25\nx\n", {{1500000, 2250000, "x"}}},
        {"leading blank lines and spaces around blocks", "\n\n  \n1\n00:00:01,000 --> 00:00:02,500\nHello\n\n\n\n", hello},
        {"two text lines, inner spaces kept",
         "7\n00:00:01,000 --> 00:00:02,000\n  indented\nsecond  line \n\n8\n00:00:03,000 --> 00:00:04,000\nend \n",
         {{kSec, 2 * kSec, "  indented\nsecond  line "}, {3 * kSec, 4 * kSec, "end "}}}, // the last cue's too
        {"numbering gaps, repeats and cues out of order",
         "9\n00:00:05,000 --> 00:00:06,000\nlast\n\n3\n00:00:01,000 --> 00:00:03,000\nlonger\n\n3\n"
         "00:00:01,000 --> 00:00:02,000\nshorter\n",
         {{kSec, 2 * kSec, "shorter"}, {kSec, 3 * kSec, "longer"}, {5 * kSec, 6 * kSec, "last"}}},
        {"end not after start", "1\n00:00:02,000 --> 00:00:01,000\nback\n\n2\n00:00:03,000 --> 00:00:03,000\nsame\n",
         {{2 * kSec, 2001000, "back"}, {3 * kSec, 3001000, "same"}}},
        {"number and timing only", "1\n00:00:01,000 --> 00:00:02,000\n", {{kSec, 2 * kSec, ""}}},
        {"a separator of spaces ends the block",
         "1\n00:00:01,000 --> 00:00:02,000\nA\n  \n2\n00:00:03,000 --> 00:00:04,000\nB\n",
         {{kSec, 2 * kSec, "A"}, {3 * kSec, 4 * kSec, "B"}}},
        {"separators of tabs and spaces, with CR LF",
         "1\r\n00:00:01,000 --> 00:00:02,000\r\nA\r\n \t \r\n\t\r\n2\r\n00:00:03,000 --> 00:00:04,000\r\nB\r\n \r\n",
         {{kSec, 2 * kSec, "A"}, {3 * kSec, 4 * kSec, "B"}}},
        {"Latin-1", "1\n00:00:01,000 --> 00:00:02,000\ncaf\xe9\n", {{kSec, 2 * kSec, QString::fromUtf8("café")}}},
        {"UTF-8", "1\n00:00:01,000 --> 00:00:02,000\ncaf\xc3\xa9 \xe2\x82\xac\n",
         {{kSec, 2 * kSec, QString::fromUtf8("café €")}}},
        {"no blank line before the next number",
         "1\n00:00:01,000 --> 00:00:02,000\nA\n2\n00:00:03,000 --> 00:00:04,000\nB\n",
         {{kSec, 2 * kSec, "A"}, {3 * kSec, 4 * kSec, "B"}}},
        {"no blank line before the next timing line, twice",
         "00:00:01,000 --> 00:00:02,000\nA\na\n00:00:03,000 --> 00:00:04,000\n00:00:05,000 --> 00:00:06,000\nC\n",
         {{kSec, 2 * kSec, "A\na"}, {3 * kSec, 4 * kSec, ""}, {5 * kSec, 6 * kSec, "C"}}},
        {"text that only looks like a new cue stays text",
         "1\n00:00:01,000 --> 00:00:02,000\nParis --> London\n42\nthe end\n",
         {{kSec, 2 * kSec, "Paris --> London\n42\nthe end"}}},
        {"hours", "1\n12:34:56,789 --> 99:59:59,999\nlate\n", {{45296789000, 359999999000, "late"}}},
        {"three hour digits", "1\n100:00:01,000 --> 100:00:02,000\nx\n", {{360001000000, 360002000000, "x"}}},
        {"four hour digits", "1\n1000:00:01,000 --> 1000:00:02,000\nx\n", {{3600001000000, 3600002000000, "x"}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The list starts with an old cue, so a successful import must replace the content and not
        // append to it.
        QList<SubtitleCue> cues = {{1, 2, "old"}};
        QString error;
        ASSERT_TRUE(importSrtFile(writeFile("in.srt", c.bytes), &cues, &error)) << error.toStdString();
        EXPECT_EQ(cues, c.cues);
        EXPECT_TRUE(error.isEmpty());
    }
}

// Files from other programs and older systems: every Unicode byte order mark, and without one UTF-8
// mixed with the Windows legacy encoding byte by byte.
TEST_F(SubRipFileTest, EncodingsOfOtherPrograms)
{
    const QString body = QString::fromUtf8("1\r\n00:00:01,000 --> 00:00:02,500\r\ncafé ♪ \U0001F600\r\n\r\n"
                                           "2\r\n00:00:03,000 --> 00:00:04,000\r\nzwei\r\n");
    const QList<SubtitleCue> expected = {{kSec, 2500000, QString::fromUtf8("café ♪ \U0001F600")},
                                         {3 * kSec, 4 * kSec, "zwei"}};
    const auto encoded = [&](QStringConverter::Encoding encoding, const QByteArray &mark) {
        QStringEncoder encoder(encoding);
        return mark + QByteArray(encoder.encode(body));
    };
    // The UTF-32 LE mark begins with the two bytes of the UTF-16 LE mark, so the reader must tell
    // them apart by the next two. The UTF-32 marks hold zero bytes and need an explicit length; as
    // plain C strings they would stop at the first zero, leaving the big endian mark empty.
    const struct {
        const char *name;
        QByteArray bytes;
    } marked[] = {
        {"UTF-8", encoded(QStringConverter::Utf8, "\xef\xbb\xbf")},
        {"UTF-16 LE", encoded(QStringConverter::Utf16LE, "\xff\xfe")},
        {"UTF-16 BE", encoded(QStringConverter::Utf16BE, "\xfe\xff")},
        {"UTF-32 LE", encoded(QStringConverter::Utf32LE, QByteArray("\xff\xfe\x00\x00", 4))},
        {"UTF-32 BE", encoded(QStringConverter::Utf32BE, QByteArray("\x00\x00\xfe\xff", 4))},
    };
    for (const auto &c : marked) {
        SCOPED_TRACE(c.name);
        QList<SubtitleCue> cues;
        QString error;
        ASSERT_TRUE(importSrtFile(writeFile("marked.srt", c.bytes), &cues, &error)) << error.toStdString();
        EXPECT_EQ(cues, expected);
    }

    // Valid UTF-8 sequences are decoded as such, and a byte that belongs to none is read alone in
    // the Windows encoding, so \xc3\xa9 and a lone \xe9 both give é in the same text. Overlong
    // forms, surrogates, values above the Unicode range and cut sequences count as malformed, and
    // each of their bytes becomes one character. A replacement character in the file is itself
    // valid and must survive, so finding one after decoding is no sign of a bad byte.
    const struct {
        const char *name;
        QByteArray text;
        const char *expected; // UTF-8
    } unmarked[] = {
        {"Windows punctuation", "\x93quoted\x94 \x85 \x96 \x97 \x80 \x92s \x99", "“quoted” … – — € ’s ™"},
        {"Windows accents", "caf\xe9 \xc9t\xe9 na\xefve", "café Été naïve"},
        {"UTF-8 with one stray byte", "caf\xc3\xa9 \xe9t\xc3\xa9 \x92 \xe2\x82\xac \xf0\x9f\x98\x80",
         "café été ’ € \U0001F600"},
        {"UTF-8 holding a replacement character", "a \xef\xbf\xbd b \xc3\xa9", "a \xef\xbf\xbd b é"},
        {"malformed UTF-8 reads byte by byte", "\xc0\xaf \xed\xa0\x80 \xf4\x90\x80\x80 \xe2\x82", "À¯ í\u00a0€ ô\u0090€€ â‚"},
        {"bytes Windows leaves undefined", "\x81\x8d\x8f\x90\x9d", "\u0081\u008d\u008f\u0090\u009d"},
    };
    for (const auto &c : unmarked) {
        SCOPED_TRACE(c.name);
        QList<SubtitleCue> cues;
        QString error;
        ASSERT_TRUE(importSrtFile(writeFile("legacy.srt", "1\n00:00:01,000 --> 00:00:02,000\n" + c.text + "\n"), &cues,
                                  &error))
            << error.toStdString();
        ASSERT_EQ(cues.size(), 1);
        EXPECT_EQ(cues.first().text, QString::fromUtf8(c.expected));
    }
}

TEST_F(SubRipFileTest, BrokenFilesFailWhole)
{
    // A block whose timing line is missing or has no arrow gives the timing line message; an arrow
    // with times that do not parse gives the timestamp message. An empty line inside a cue ends
    // its block, so the text after it is taken as a new block without timing. Position fields may
    // follow the end time, but words such as align:start may not.
    const struct {
        const char *name;
        QByteArray bytes;
        const char *message;
    } cases[] = {
        {"empty", "", "Subtitle file is empty"},
        {"white space only", " \n\t\r\n  ", "Subtitle file is empty"},
        {"byte order mark only", "\xef\xbb\xbf", "Subtitle file is empty"},
        {"no arrow", "1\n00:00:01,000 00:00:02,000\nx\n", "Invalid subtitle timing line"},
        {"number only", "1\n", "Invalid subtitle timing line"},
        {"a good block then a number only", "1\n00:00:01,000 --> 00:00:02,000\nx\n\n2\n", "Invalid subtitle timing line"},
        {"empty line inside a cue", "1\n00:00:01,000 --> 00:00:02,000\nfirst\n\nsecond\n", "Invalid subtitle timing line"},
        {"minutes of 60", "1\n00:60:01,000 --> 00:00:02,000\nx\n", "Invalid subtitle timestamp"},
        {"seconds of 60", "1\n00:00:01,000 --> 00:00:60,000\nx\n", "Invalid subtitle timestamp"},
        {"four fraction digits", "1\n00:00:01,0000 --> 00:00:02,000\nx\n", "Invalid subtitle timestamp"},
        {"words after the end", "1\n00:00:01,000 --> 00:00:02,000 align:start\nx\n", "Invalid subtitle timestamp"},
        {"no fraction", "1\n00:00:01 --> 00:00:02\nx\n", "Invalid subtitle timestamp"},
        {"good block, then a bad one", "1\n00:00:01,000 --> 00:00:02,000\nx\n\n2\n00:00:0a,000 --> 00:00:03,000\ny\n",
         "Invalid subtitle timestamp"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The list holds a cue beforehand to show that failure changes nothing. This covers a good
        // block before the bad one too: its cue must not reach the caller.
        const QList<SubtitleCue> before = {{1, 2, "kept"}};
        QList<SubtitleCue> cues = before;
        QString error;
        EXPECT_FALSE(importSrtFile(writeFile("bad.srt", c.bytes), &cues, &error));
        EXPECT_EQ(error, QLatin1String(c.message));
        EXPECT_EQ(cues, before);
    }

    QList<SubtitleCue> cues;
    QString error;
    EXPECT_FALSE(importSrtFile(tempPath("missing.srt"), &cues, &error));
    EXPECT_EQ(error, "Could not open subtitle file");
    // The text is valid, so the null list alone is what makes this fail; it is reported, not
    // dereferenced.
    EXPECT_FALSE(parseSrt("1\n00:00:01,000 --> 00:00:02,000\nx\n", nullptr, &error));
    EXPECT_EQ(error, "Missing output");
    EXPECT_FALSE(parseSrt("", &cues, nullptr)); // a null error pointer is fine
}

TEST_F(SubRipFileTest, Timestamps)
{
    // Hours take one or more digits, minutes and seconds stay below 60, and the fraction has one
    // to three digits counted from the left, so .05 is 50 ms. 640511947:00:13,694 would be
    // 2305843009213694000 us, but is cut to 2305843009213693000, 1 ms less. The 20-digit hour
    // count does not fit 64 bits, so it has to be caught before the hours are turned into
    // microseconds.
    const struct {
        const char *text;
        bool ok;
        qint64 us;
    } parses[] = {
        {"00:00:01,000", true, kSec}, {"0:00:01.5", true, 1500000}, {"0:00:01.05", true, 1050000},
        {" 01:02:03,004 ", true, 3723004000}, {"99:59:59,999", true, 359999999000},
        {"00:00:60,000", false, 0},   {"00:60:00,000", false, 0}, {"000:00:01,000", true, kSec},
        {"999:59:59,999", true, 3599999999000}, {"1000:00:00,000", true, 3600000000000},
        {"0000000002:00:00,000", true, 7200000000}, {"123456:00:00,001", true, 444441600001000},
        // Beyond the document's time limit: cut to it, in whole milliseconds.
        {"640511947:00:00,000", true, 2305843009200000000}, {"640511947:00:13,694", true, 2305843009213693000},
        {"99999999999999999999:00:00,000", true, 2305843009213693000},
        {"00:00:01,0000", false, 0},  {"00:00:01", false, 0},     {"00:0:01,000", false, 0},
        {"-0:00:01,000", false, 0},   {"", false, 0},
    };
    for (const auto &p : parses) {
        // Starts at a value that no row expects, so a parse that returns true without writing its
        // result is caught; on failure the output is not looked at.
        qint64 us = -7;
        EXPECT_EQ(parseSrtTimestamp(QString::fromLatin1(p.text), &us), p.ok) << p.text;
        if (p.ok) {
            EXPECT_EQ(us, p.us) << p.text;
        }
    }
    // Microseconds are cut down to milliseconds, not rounded: 1999 gives 1 ms, and 59999999 stays
    // 59,999 and does not turn into 60 seconds. Negative times become zero, and hours grow past
    // two digits when needed.
    const struct {
        qint64 us;
        const char *text;
    } formats[] = {{-5, "00:00:00,000"},       {0, "00:00:00,000"},          {1999, "00:00:00,001"},
                   {3723004000, "01:02:03,004"}, {360000000000, "100:00:00,000"}, {59999999, "00:00:59,999"}};
    for (const auto &f : formats)
        EXPECT_EQ(formatSrtTimestamp(f.us), QLatin1String(f.text)) << f.us;
}

TEST_F(SubRipFileTest, GoldenExport)
{
    // Given out of order, written sorted and numbered from 1.
    const QList<SubtitleCue> cues = {{3723004000, 3723005000, "Two\nlines"}, {0, 1500000, "Hi"}};
    const QString path = tempPath("out.srt");
    QString error;
    ASSERT_TRUE(exportSrtFile(path, cues, &error)) << error.toStdString();
    QFile golden(QStringLiteral(TOVEL_MODEL_TEST_DATA "/golden.srt"));
    ASSERT_TRUE(golden.open(QIODevice::ReadOnly));
    EXPECT_EQ(readBytes(path), golden.readAll());
    EXPECT_EQ(cues.first().startUs, 3723004000); // the caller's list is not sorted

    // Skipped, stretched and empty cues: numbers count written cues only.
    const QString text = formatSrt({{2 * kSec, 2 * kSec, "x"}, {2 * kSec, kSec, "  "}, {0, kSec, ""}});
    // Sorting puts the cue at 0 first, as number 1 with no text. The cue of two spaces is left out
    // and uses up no number, so x becomes 2, with its end moved from 2,000 to 2,001.
    EXPECT_EQ(text, "1\n00:00:00,000 --> 00:00:01,000\n\n\n2\n00:00:02,000 --> 00:00:02,001\nx\n\n");
    EXPECT_EQ(formatSrt({}), "");
}

// What a file gave must survive exporting and importing again. A cue whose end is not after its
// start ends 1 ms later, which at 999:59:59,999 is 1000 hours (once written with four hour digits
// and refused on import, losing the whole file); the last cue once lost its trailing spaces because
// the reader trimmed the whole file.
TEST_F(SubRipFileTest, ImportedCuesSurviveExportAndImport)
{
    const struct {
        const char *name;
        QByteArray file;
    } files[] = {
        {"end reaching 1000 hours", "1\n999:59:59,999 --> 999:59:59,999\nlate\n"},
        {"end past 1000 hours", "1\n999:59:59,999 --> 1000:00:00,500\nlater\n"},
        {"trailing spaces of the last cue", "1\n00:00:01,000 --> 00:00:02,000\nfirst  \n\n2\n00:00:03,000 --> 00:00:04,000\nlast  \t\n"},
        {"leading spaces of the first text", "\n\n  1\n00:00:01,000 --> 00:00:02,000\n   indented\n\n\n"},
        {"times at the limit", "1\n99999999999:00:00,000 --> 99999999999:00:00,000\nend\n"},
    };
    for (const auto &f : files) {
        SCOPED_TRACE(f.name);
        QList<SubtitleCue> cues;
        QString error;
        ASSERT_TRUE(importSrtFile(writeFile("in.srt", f.file), &cues, &error)) << error.toStdString();
        const QString path = tempPath("out.srt");
        ASSERT_TRUE(exportSrtFile(path, cues, &error));
        QList<SubtitleCue> again;
        ASSERT_TRUE(importSrtFile(path, &again, &error)) << error.toStdString();
        EXPECT_EQ(again, cues);
    }
    QList<SubtitleCue> cues;
    ASSERT_TRUE(parseSrt("1\n999:59:59,999 --> 999:59:59,999\nlate\n", &cues, nullptr));
    // The end equals the start, so 1 ms is added: 3599999999000 becomes 3600000000000, which is
    // 1000 hours and has to be written with four hour digits.
    EXPECT_EQ(cues, (QList<SubtitleCue>{{3599999999000, 3600000000000, "late"}}));
    EXPECT_EQ(formatSrtTimestamp(cues.first().endUs), "1000:00:00,000");
    ASSERT_TRUE(parseSrt("1\n00:00:01,000 --> 00:00:02,000\nlast  \n  \n", &cues, nullptr));
    // The line of two spaces closes the block and is dropped, but the spaces that end the text
    // line belong to the cue.
    EXPECT_EQ(cues.first().text, "last  ");
}

TEST_F(SubRipFileTest, ExportedFilesImportAgain)
{
    // Several of these texts cannot be stored as they are, because an empty or blank line ends a
    // block; the list expected below shows what is left of them.
    const QList<SubtitleCue> cues = {
        {0, kSec, "plain"},
        {kSec, 2 * kSec, "two\nlines"},
        {2 * kSec, 3 * kSec, QString::fromUtf8("ünïcödé € \U0001F600")},
        {3 * kSec, 4 * kSec, ""},
        {4 * kSec, 5 * kSec, "a\n\nb"},                // an empty line inside
        {5 * kSec, 6 * kSec, "\n\nstarts and ends\n\n\n"},
        {6 * kSec, 7 * kSec, "windows\r\n\r\nline ends\r\rold mac"},
        {7 * kSec, 8 * kSec, "x\n  \ny"},              // a line of spaces ends a block too
        {8 * kSec, 9 * kSec, "\t\nindented\n \t"},
        {360000000000, 360001000000, "after 100 hours"},
    };
    const QString path = tempPath("round.srt");
    ASSERT_TRUE(exportSrtFile(path, cues, nullptr));
    QList<SubtitleCue> back;
    QString error;
    ASSERT_TRUE(importSrtFile(path, &back, &error)) << error.toStdString();
    // Blank lines are dropped wherever they stand in a text, and CR LF and lone CR become LF, so
    // the old mac text keeps three lines and loses the empty one. A cue without text stays a cue.
    const QList<SubtitleCue> expected = {
        {0, kSec, "plain"},
        {kSec, 2 * kSec, "two\nlines"},
        {2 * kSec, 3 * kSec, QString::fromUtf8("ünïcödé € \U0001F600")},
        {3 * kSec, 4 * kSec, ""},
        {4 * kSec, 5 * kSec, "a\nb"},
        {5 * kSec, 6 * kSec, "starts and ends"},
        {6 * kSec, 7 * kSec, "windows\nline ends\nold mac"},
        {7 * kSec, 8 * kSec, "x\ny"},
        {8 * kSec, 9 * kSec, "indented"},
        {360000000000, 360001000000, "after 100 hours"},
    };
    EXPECT_EQ(back, expected);
    EXPECT_FALSE(readBytes(path).startsWith("\xef\xbb\xbf"));
    EXPECT_FALSE(readBytes(path).contains('\r'));
    // Other programs end a block at a line of white space as well: the file holds none.
    for (const QByteArray &line : readBytes(path).split('\n'))
        EXPECT_TRUE(line.isEmpty() || !line.trimmed().isEmpty()) << line.toStdString();
}

// A failed export must not destroy the file that was there: the text goes to a temporary file that
// replaces the target only when it is complete. A file size limit makes the write fail, whatever
// rights the test runs with.
TEST_F(SubRipFileTest, FailedExportKeepsTheOldFile)
{
    const QString path = tempPath("keep.srt");
    ASSERT_TRUE(exportSrtFile(path, {{0, kSec, "old"}}, nullptr));
    const QByteArray old = readBytes(path);
    QList<SubtitleCue> many;
    for (int i = 0; i < 2000; ++i)
        many.append({i * kSec, i * kSec + 500000, QStringLiteral("cue number %1 with some words").arg(i)});

    struct rlimit saved;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // By default SIGXFSZ ends the process when a write passes the limit; with the signal ignored,
    // the write fails with an error that the export can report.
    const auto previousHandler = signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    // Just the soft limit is lowered. The hard limit stays, so an unprivileged process can raise
    // the soft one again afterwards.
    small.rlim_cur = 1024;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    QString error;
    const bool ok = exportSrtFile(path, many, &error);
    // Limit and handler hold for the whole process and are put back before the checks, as the test
    // output itself may go to a file.
    setrlimit(RLIMIT_FSIZE, &saved);
    signal(SIGXFSZ, previousHandler);

    EXPECT_FALSE(ok);
    EXPECT_EQ(error, "Could not write subtitle file");
    EXPECT_EQ(readBytes(path), old);
    EXPECT_EQ(QDir(tempPath()).entryList(QDir::Files), QStringList{"keep.srt"}); // no temporary file left

    // A target whose folder does not exist.
    EXPECT_FALSE(exportSrtFile(tempPath("no/such/folder/x.srt"), {{0, kSec, "x"}}, &error));
    // A missing folder gives the same message as a write that fails part way.
    EXPECT_EQ(error, "Could not write subtitle file");
}
