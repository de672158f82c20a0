#include "model/subtitlecues.h"

#include <gtest/gtest.h>

using namespace tovel;

namespace {

constexpr TimeUs kSec = 1000000;

QStringList texts(const QList<SubtitleCue> &cues)
{
    QStringList out;
    for (const SubtitleCue &c : cues)
        out.append(c.text);
    return out;
}

} // namespace

TEST(SubtitleCues, SortAndLookup)
{
    QList<SubtitleCue> cues = {{3000, 4000, "c"}, {1000, 3000, "b2"}, {1000, 2000, "b1"}, {0, 1000, "a"}};
    sortSubtitleCues(cues);
    EXPECT_EQ(texts(cues), (QStringList{"a", "b1", "b2", "c"}));

    // Half-open intervals; with overlaps the earlier cue in list order wins.
    const struct {
        TimeUs t;
        int index;
    } cases[] = {{-1, -1}, {0, 0}, {999, 0}, {1000, 1}, {1999, 1}, {2000, 2}, {3999, 3}, {4000, -1}};
    for (const auto &c : cases) {
        EXPECT_EQ(cueIndexAt(cues, c.t), c.index) << c.t;
        const SubtitleCue *cue = subtitleCueAt(cues, c.t);
        EXPECT_EQ(cue, c.index < 0 ? nullptr : &cues.at(c.index));
    }
    EXPECT_EQ(cueIndexAt({}, 0), -1);
}

TEST(SubtitleCues, SplitWordsKeepsLeadingWhiteSpace)
{
    const struct {
        QString text;
        QStringList words;
    } cases[] = {
        {"  hello world ", {"  hello", " world"}},
        {"   ", {}},
        {"", {}},
        {"one", {"one"}},
        {"line one\nline\ttwo", {"line", " one", "\nline", "\ttwo"}},
        {"Ünïcödé, ok!", {"Ünïcödé,", " ok!"}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(splitSubtitleWords(c.text), c.words) << c.text.toStdString();
}

TEST(SubtitleCues, TimedWordsShareTheCueByLength)
{
    const struct {
        const char *name;
        SubtitleCue cue;
        QList<SubtitleCue> words;
    } cases[] = {
        {"a bbb", {0, kSec, "a bbb"}, {{0, 250000, "a"}, {250000, kSec, " bbb"}}},
        {"offset start", {kSec, 2 * kSec, "aa bb"}, {{kSec, 1500000, "aa"}, {1500000, 2 * kSec, " bb"}}},
        {"one word", {5, 10, " x"}, {{5, 10, " x"}}},
        {"no words", {0, 10, "  "}, {}},
        // Too short to share: every word still lasts 1 us and the last ends at the cue's end.
        {"two microseconds, three words", {0, 2, "a b c"}, {{0, 1, "a"}, {1, 2, " b"}, {2, 2, " c"}}},
        {"empty interval", {7, 7, "a b"}, {{7, 8, "a"}, {8, 7, " b"}}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(timedSubtitleWords(c.cue), c.words) << c.name;

    const QList<SubtitleCue> all = timedWordsOfCues(
        {{0, 100, "a b"}, {100, 200, "   "}, {300, 300, "skipped"}, {400, 300, "backwards"}, {500, 600, "c"}});
    EXPECT_EQ(texts(all), (QStringList{"a", " b", "c"}));
}

TEST(SubtitleCues, WordIndexAtATime)
{
    const struct {
        TimeUs start, end, t;
        int index;
    } cases[] = {
        {0, kSec, 0, 0},      {0, kSec, 249999, 0}, {0, kSec, 250000, 1}, {0, kSec, 999999, 1},
        {0, kSec, kSec, 1},   {0, kSec, 5 * kSec, 1}, // past the cue: still the last word
        {0, kSec, -1, -1},    {kSec, kSec, kSec, -1}, {kSec, 0, kSec, -1},
    };
    for (const auto &c : cases)
        EXPECT_EQ(subtitleWordIndexAt("a bbb", c.start, c.end, c.t), c.index) << c.start << " " << c.end << " " << c.t;
    EXPECT_EQ(subtitleWordIndexAt("   ", 0, kSec, 10), -1);
}

TEST(SubtitleCues, ReflowIntoShortCues)
{
    // Unusable limits return the input unchanged, even unsorted.
    const QList<SubtitleCue> unsorted = {{5000, 6000, "b"}, {0, 1000, "a"}};
    EXPECT_EQ(reflowSubtitleCues(unsorted, 0, 1), unsorted);
    EXPECT_EQ(reflowSubtitleCues(unsorted, 42, 0), unsorted);
    EXPECT_TRUE(reflowSubtitleCues({}, 42, 1).isEmpty());
    EXPECT_TRUE(reflowSubtitleCues({{0, 100, "  "}, {100, 100, "x"}}, 42, 1).isEmpty());

    // Two lines of ten: the second line joins the first with a space.
    const QList<SubtitleCue> two = reflowSubtitleCues({{0, 5 * kSec, "aaaa bbbb cccc dddd eeee"}}, 10, 2);
    EXPECT_EQ(texts(two), (QStringList{"aaaa bbbb cccc dddd", "eeee"}));
    ASSERT_EQ(two.size(), 2);
    EXPECT_EQ(two.at(0).startUs, 0);
    EXPECT_EQ(two.at(1).endUs, 5 * kSec);
    EXPECT_EQ(two.at(0).endUs, two.at(1).startUs);

    // 42 characters on one line: a word joins until it (with its space) would pass the limit.
    const QString fortyOne = QString(20, 'a') + " " + QString(20, 'b');
    const QList<SubtitleCue> one = reflowSubtitleCues({{0, 4 * kSec, fortyOne + " c dd"}}, 42, 1);
    EXPECT_EQ(texts(one), (QStringList{fortyOne, "c dd"}));
    const QList<SubtitleCue> exact = reflowSubtitleCues({{0, 4 * kSec, QString(20, 'a') + " " + QString(21, 'b')}}, 42, 1);
    EXPECT_EQ(exact.size(), 1);

    // A pause of more than 3 s between word starts opens a new cue, 3 s exactly does not.
    const QList<SubtitleCue> paused = reflowSubtitleCues(
        {{0, kSec, "one"}, {3 * kSec, 4 * kSec, "two"}, {6 * kSec + 1, 7 * kSec, "three"}, {7 * kSec, 8 * kSec, "four"}},
        42, 1);
    EXPECT_EQ(texts(paused), (QStringList{"one two", "three four"}));
    ASSERT_EQ(paused.size(), 2);
    EXPECT_EQ(paused.at(0).startUs, 0);
    EXPECT_EQ(paused.at(0).endUs, 4 * kSec);
    EXPECT_EQ(paused.at(1).startUs, 6 * kSec + 1);

    // Words from separate cues are joined with a space, which counts toward the line length.
    EXPECT_EQ(texts(reflowSubtitleCues({{0, 500000, "Hello"}, {500000, kSec, "world"}}, 42, 1)),
              (QStringList{"Hello world"}));
    EXPECT_EQ(texts(reflowSubtitleCues({{0, 500000, "Hello"}, {500000, kSec, "world"}}, 10, 1)),
              (QStringList{"Hello", "world"}));
    EXPECT_EQ(texts(reflowSubtitleCues({{0, 500000, "Hello"}, {500000, kSec, " world"}}, 42, 1)),
              (QStringList{"Hello world"}));

    // Line breaks inside cues never reach the result.
    const QList<SubtitleCue> joined = reflowSubtitleCues({{0, kSec, "first\nsecond"}}, 42, 1);
    EXPECT_EQ(texts(joined), (QStringList{"first second"}));
}

TEST(SubtitleCues, ClipName)
{
    EXPECT_EQ(subtitleClipName({}), "Subtitles");
    EXPECT_EQ(subtitleClipName({{0, 1, "a"}, {1, 2, "b"}, {2, 3, "c"}}), "Subtitles (3)");
}
