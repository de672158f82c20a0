/*
 * Checks the decoding layer beneath the transcriber on hand-written token lists and logit rows, so
 * no model has to run. The tests follow a window's data: a vocabulary turns token ids into UTF-8
 * text, the logit rules pick the next id, the fallback loop judges whole token lists and retries,
 * and the window functions turn the accepted list into cues and a distance to move on. Several
 * tests share the small table from vocab(), whose id 2 serves as the repeated word in degenerate
 * texts. Cases sit in tables, with a trace, name or index to tell which one failed.
 */
#include "ai/whisperdecoding.h"
#include "ai/whispertokenizer.h"
#include "support/messagecapture.h"
#include "whisperfixtures.h"
#include "support/tempdirtest.h"

#include <gtest/gtest.h>

#include <QFile>

#include <cmath>
#include <limits>
#include <map>

namespace {

using namespace tovel;
using namespace tovel::whisper;
using tovel::test::MessageCapture;

constexpr int kTs0 = kFirstTimestamp;
// Gives the timestamp id for a time within a window, in steps of 0.02 s: ts(1.5) lies 75 ids after
// the first. The quotient is rounded because binary fractions can land it just under a whole
// number, where a plain cast would give the id before.
int ts(double seconds)
{
    return kFirstTimestamp + static_cast<int>(std::lround(seconds / 0.02));
}

// A small table written in the byte alphabet: "Ġ" is the space, "Ã" and "©" the two bytes of "é".
WhisperVocab vocab()
{
    // The entries hold raw bytes, as a loaded table does, so ids 4 and 5 are half a character each
    // and give readable text only when joined.
    WhisperVocab v;
    const std::map<int, QByteArray> entries{{0, "Hello"}, {1, " world"}, {2, " word"}, {3, " caf"}, {4, "\xC3"},
                                            {5, "\xA9"},  {6, " a"},     {7, " b"},    {8, " c"}};
    for (const auto &[id, bytes] : entries)
        v.tokenBytes.insert(id, bytes);
    // Set by hand because loadVocab, which sets the flag on success, is not run here.
    v.loaded = true;
    return v;
}

class WhisperVocabFile : public tovel::test::TempDirTest {
protected:
    QString write(const QByteArray &json)
    {
        // All calls within a test use this one path, so a new document replaces the one before it.
        const QString path = tempPath(QStringLiteral("vocab.json"));
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // The bytes are flushed when f closes at the end of the scope, before the caller hands the
        // path to loadVocab.
        f.write(json);
        return path;
    }
};

TEST(WhisperTokenizer, ByteDecoderInvertsTheByteAlphabet)
{
    const QHash<char16_t, uint8_t> d = buildByteDecoder();
    EXPECT_EQ(d.size(), 256);
    // Printable bytes stand for themselves; the other 68 take the characters from U+0100 upwards
    // in byte order. Bytes 0 to 32 use U+0100 to U+0120, 127 uses U+0121, 128 to 160 use U+0122 to
    // U+0142, and 173 uses U+0143. The cases sit at the ends of these runs.
    const std::vector<std::pair<char16_t, int>> cases{
        {u'!', 33}, {u'~', 126}, {u'\u00a1', 161}, {u'\u00ac', 172}, {u'\u00ae', 174}, {u'\u00ff', 255},
        {u'\u0100', 0}, {u'\u0120', 32}, {u'\u0121', 127}, {u'\u0142', 160}, {u'\u0143', 173}};
    // The default 0xEE (238) is not expected by any case, so a missing key cannot pass as a match.
    for (const auto &[unit, byte] : cases)
        EXPECT_EQ(d.value(unit, 0xEE), byte) << int(unit);
    EXPECT_FALSE(d.contains(u'\u0144'));
    EXPECT_FALSE(d.contains(u' '));
}

TEST_F(WhisperVocabFile, TableSkipsBadEntriesAndCharacters)
{
    WhisperVocab v;
    ASSERT_TRUE(loadVocab(v, write(R"({"Hello":0,"\u0120world":1,"bad":-3,"text":"7","\u4e00x":9,"\u00c3":10,"\u00a9":11})")));
    EXPECT_TRUE(v.loaded);
    EXPECT_EQ(v.tokenBytes.size(), 5);
    EXPECT_EQ(v.tokenBytes.value(1), QByteArray(" world"));
    EXPECT_EQ(v.tokenBytes.value(9), QByteArray("x"));
    EXPECT_FALSE(v.tokenBytes.contains(7));
    // Ids 10 and 11 carry the bytes C3 and A9, which become one letter when decoded together.
    EXPECT_EQ(decodeTokens(v, {0, 1, 10, 11}), QStringLiteral("Hello world\u00e9"));

    // An array, an object without a usable entry and malformed text must all fail. The first of
    // them meets the table filled above, so it also shows that a failed load drops the old entries
    // and the loaded flag.
    for (const QByteArray &bad : {QByteArray("[1, 2]"), QByteArray("{\"a\": -1}"), QByteArray("{not json")}) {
        SCOPED_TRACE(bad.toStdString());
        EXPECT_FALSE(loadVocab(v, write(bad)));
        EXPECT_FALSE(v.loaded);
        EXPECT_TRUE(v.tokenBytes.isEmpty());
    }
    EXPECT_FALSE(loadVocab(v, tempPath(QStringLiteral("missing.json"))));
}

TEST(WhisperTokenizer, TokensDecodeAsOneUtf8Text)
{
    const WhisperVocab v = vocab();
    struct Case {
        std::vector<int> ids;
        QString text;
    };
    // Special ids, timestamps and unknown ids add no bytes, and the bytes of the rest are joined
    // before UTF-8 decoding. That is why {3, 4, 5} gives a whole letter, while {3, 4} ends in a
    // lone lead byte and shows the replacement character.
    const std::vector<Case> cases{
        {{}, QString()},
        {{kEndOfText, kStartOfTranscript, 50259, kTs0, ts(3.0)}, QString()},
        {{9999, -5, 40000}, QString()},
        {{3, 4, 5}, QStringLiteral(" caf\u00e9")},
        {{0, kTs0, 1}, QStringLiteral("Hello world")},
        {{3, 4}, QStringLiteral(" caf\ufffd")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(decodeTokens(v, c.ids), c.text);
}

TEST(WhisperTokenizer, CacheNamesAndLanguageCodes)
{
    // The leading "present" is swapped for "past_key_values" and the rest is kept, even when a
    // letter follows directly, as in "presents.0". A name that holds just part of the prefix stays
    // as it is.
    const std::vector<std::pair<std::string, std::string>> names{
        {"present.3.decoder.key", "past_key_values.3.decoder.key"},
        {"present", "past_key_values"},
        {"presents.0", "past_key_valuess.0"},
        {"logits", "logits"},
        {"prese", "prese"}};
    for (const auto &[in, out] : names)
        EXPECT_EQ(pastNameFor(in), out) << in;
    // The marks are stripped only as a pair: "<|haw" lacks the closing one and comes back
    // unchanged, and "<||>" leaves an empty code.
    const std::vector<std::pair<QString, QString>> codes{{QStringLiteral("<|en|>"), QStringLiteral("en")},
                                                         {QStringLiteral("en"), QStringLiteral("en")},
                                                         {QStringLiteral("<||>"), QString()},
                                                         {QStringLiteral("<|haw"), QStringLiteral("<|haw")}};
    for (const auto &[in, out] : codes)
        EXPECT_EQ(languageCodeFromToken(in), out) << in.toStdString();
}

TEST(WhisperText, DegenerateTextAndCompression)
{
    const auto repeat = [](const QString &w, int n) {
        QStringList l;
        for (int i = 0; i < n; ++i)
            l << w;
        return l.join(QLatin1Char(' '));
    };
    struct Case {
        QString text;
        bool degenerate;
    };
    // One word making up half of the text is enough at 12 words (6 of 12), but 6 of 13 falls
    // short. The 320 letters of the last case form a single word, so there the compression ratio
    // has to decide.
    const std::vector<Case> cases{
        {QString(), true},
        {QStringLiteral("   \n"), true},
        {QStringLiteral("The quick brown fox jumps over the lazy dog."), false},
        {repeat(QStringLiteral("la"), 7), false},       // seven words never trip the word rule
        {repeat(QStringLiteral("yes"), 8), true},
        {QStringLiteral("go go go go go go a b c d e f"), true},   // 12 words, one 6 times
        {QStringLiteral("go go go go go go a b c d e f g"), false}, // 13 words
        {repeat(QStringLiteral("abcdefgh"), 40).remove(QLatin1Char(' ')), true}, // compresses far too well
    };
    for (const Case &c : cases)
        EXPECT_EQ(isDegenerateText(c.text), c.degenerate) << c.text.toStdString();
    // Zero is below the limit, so the empty text counts as degenerate above for being blank and
    // not for its ratio.
    EXPECT_EQ(compressionRatio(QString()), 0.0);

    // Around the limit of 2.4, with no word 6 times, so that the ratio alone decides.
    struct Ratio {
        QString text;
        double ratio; // UTF-8 bytes over zlib bytes
        bool degenerate;
    };
    // The second text gives 55/23, about 2.39, and passes. The third gives 60/25, exactly 2.4, and
    // still passes, so a text is rejected only above the limit; 99/40, about 2.48, is rejected.
    const std::vector<Ratio> ratios{
        {QStringLiteral("I think so, I think so, I think so, I think so,"), 47.0 / 23.0, false},
        {QStringLiteral("step by step, step by step, step by step, step by step,"), 55.0 / 23.0, false},
        {QStringLiteral("on and on, on and on, on and on, on and on, on and on, okay?"), 60.0 / 25.0, false},
        {QStringLiteral("I said hello, I said hello, I said hello, I said hello, I said hello, I said hello, and that is "
                        "all"),
         99.0 / 40.0, true},
        {QStringLiteral("I think so, I think so, I think so, I think so, I think so,"), 59.0 / 23.0, true},
    };
    for (const Ratio &r : ratios) {
        SCOPED_TRACE(r.text.toStdString());
        // The divisors are compressed sizes, so they hold for the deflate output of the zlib in
        // use; a library that matches differently could give other sizes.
        EXPECT_DOUBLE_EQ(compressionRatio(r.text), r.ratio);
        EXPECT_EQ(isDegenerateText(r.text), r.degenerate);
    }
    const QByteArray bytes = QStringLiteral("Hello world").toUtf8();
    // qCompress puts a four-byte length before the zlib stream, and those bytes must not count
    // towards the ratio.
    EXPECT_DOUBLE_EQ(compressionRatio(QStringLiteral("Hello world")),
                     double(bytes.size()) / double(qCompress(bytes, 9).size() - 4));
}

TEST(WhisperText, ClosedSegmentsNeedTextBetweenTimestamps)
{
    const WhisperVocab v = vocab();
    struct Case {
        std::vector<int> tokens;
        int closed;
    };
    // A segment counts when a timestamp, acceptable text and a later timestamp follow one another.
    // In the fifth case the repeated 1.0 s closes the first segment and opens the second, which
    // gives 2.
    const std::vector<Case> cases{
        {{}, 0},
        {{0, 1}, 0},                                  // text without timestamps
        {{kTs0, 0, 1}, 0},                            // never closed
        {{0, kTs0, 1, ts(1.0)}, 1},                   // text before the first timestamp counts for nothing
        {{kTs0, 0, ts(1.0), ts(1.0), 1, ts(2.0)}, 2},
        {{kTs0, kEndOfText, ts(1.0)}, 0},             // specials are not text
        {{kTs0, 2, 2, 2, 2, 2, 2, 2, 2, ts(3.0)}, 0}, // degenerate text
    };
    for (size_t i = 0; i < cases.size(); ++i)
        EXPECT_EQ(countClosedSegments(v, cases[i].tokens), cases[i].closed) << "case " << i;
}

// Logit rows of the full vocabulary with a few ids raised.
std::vector<float> row(std::initializer_list<std::pair<int, float>> raised, int length = kVocabulary, float base = 0.0f)
{
    std::vector<float> r(length, base);
    // The ids index the row directly, so they must lie below length.
    for (const auto &[id, v] : raised)
        r[id] = v;
    return r;
}

TEST(WhisperLogitRules, ChooseTheNextTokenByTheRules)
{
    // A 1 in the mask bars that id at any position, while the begin list applies to the first
    // token alone.
    std::vector<uint8_t> mask(kVocabulary, 0);
    mask[kNoTimestamps] = 1;
    mask[42] = 1;
    const std::vector<int> begin{220, kEndOfText};
    const LogitTables tables{mask, begin};
    std::mt19937 rng(1);
    struct Case {
        const char *name;
        std::vector<float> logits;
        std::vector<int> tokens;
        int minTimestamp;
        bool first;
        int expected;
    };
    // Timestamps are weighed by their summed probability, so the floor must stay negligible in
    // bulk: about 1500 ids at -100 add up to a log mass near -92.7, still far below the raised
    // ids.
    const float low = -100.0f; // a flat floor far below the raised ids
    // The token list sets what may follow: after text and a closing timestamp no text may come,
    // and after two timestamps, or the opening one, no timestamp. In the mass case the floor is 0,
    // so some 1500 timestamps sum to a log mass of about 7.3, beat the text's 3.0, and the lowest
    // one allowed, 0.02 s, is taken.
    const std::vector<Case> cases{
        {"first token is a timestamp", row({{5, 10.0f}, {kEndOfText, 9.0f}, {ts(0.4), 2.0f}}, kVocabulary, low), {}, kTs0, true, ts(0.4)},
        {"suppressed id", row({{42, 10.0f}, {43, 9.0f}}, kVocabulary, low), {kTs0}, kTs0, false, 43},
        {"no-timestamps id", row({{kNoTimestamps, 10.0f}, {7, 1.0f}}, kVocabulary, low), {kTs0}, kTs0, false, 7},
        {"timestamps below the floor", row({{ts(1.0), 10.0f}, {ts(1.5), 9.0f}}, kVocabulary, low), {kTs0, 5}, ts(1.02), false, ts(1.5)},
        {"no text after a closing timestamp", row({{5, 10.0f}, {ts(2.0), 1.0f}}, kVocabulary, low), {kTs0, 5, ts(1.0)}, ts(1.02), false, ts(2.0)},
        {"no timestamp after two", row({{ts(2.0), 10.0f}, {5, 1.0f}}, kVocabulary, low), {kTs0, 5, ts(1.0), ts(1.0)}, ts(1.0), false, 5},
        {"no timestamp right after the first", row({{ts(2.0), 10.0f}, {5, 1.0f}}, kVocabulary, low), {kTs0}, kTs0, false, 5},
        {"timestamp mass wins over the best text", row({{5, 3.0f}}, kVocabulary, 0.0f), {kTs0, 5}, ts(0.02), false, ts(0.02)},
        {"ties go to the lowest id", row({{9, 4.0f}, {7, 4.0f}}, kVocabulary, low), {kTs0}, kTs0, false, 7},
        {"nothing left gives end of text", std::vector<float>(kVocabulary, -std::numeric_limits<float>::infinity()), {kTs0}, kTs0, false, kEndOfText},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<float> before = c.logits;
        EXPECT_EQ(applyLogitRules(c.logits.data(), kVocabulary, c.tokens, c.minTimestamp, c.first, 0.0f, tables, rng),
                  c.expected);
        // The rules must work without changing the caller's row. Minus infinity equals itself, so
        // the comparison also holds for the last case.
        EXPECT_EQ(c.logits, before);
    }

    // A begin-suppress list naming a timestamp bars it from the first token, and only from that.
    const std::vector<int> beginTimestamp{220, kTs0};
    const LogitTables timestampBarred{mask, beginTimestamp};
    const std::vector<float> early = row({{kTs0, 10.0f}, {ts(0.2), 5.0f}}, kVocabulary, low);
    // The three calls read the same row. The first is refused the best id, 0.00 s, by the list and
    // takes 0.2 s; the second has a list without it; the third has the barring list but is past
    // the first token.
    EXPECT_EQ(applyLogitRules(early.data(), kVocabulary, {}, kTs0, true, 0.0f, timestampBarred, rng), ts(0.2));
    EXPECT_EQ(applyLogitRules(early.data(), kVocabulary, {}, kTs0, true, 0.0f, tables, rng), kTs0);
    EXPECT_EQ(applyLogitRules(early.data(), kVocabulary, {kTs0, 5}, kTs0, false, 0.0f, timestampBarred, rng), kTs0);
}

TEST(WhisperLogitRules, RowsShorterOrLongerThanTheVocabulary)
{
    const std::vector<uint8_t> mask(kVocabulary, 0);
    const std::vector<int> begin;
    const LogitTables tables{mask, begin};
    std::mt19937 rng(2);
    // An English-only row of 51864 values: its last timestamp does not exist and is never read.
    const std::vector<float> english = row({{kLastTimestamp - 1, 5.0f}}, kVocabulary - 1, -50.0f);
    EXPECT_EQ(applyLogitRules(english.data(), static_cast<int>(english.size()), {}, kTs0, true, 0.0f, tables, rng),
              kLastTimestamp - 1);
    // Sampling must also stop at the row's end. The raised id leads by 55, which at temperature
    // 0.7 is about 79 in the exponent, so the draw cannot realistically give another id.
    EXPECT_EQ(applyLogitRules(english.data(), static_cast<int>(english.size()), {}, kTs0, true, 0.7f, tables, rng),
              kLastTimestamp - 1);
    // Ids past 51864 are never chosen.
    const std::vector<float> longer = row({{kVocabulary + 3, 50.0f}, {12, 1.0f}}, kVocabulary + 10, -50.0f);
    // Id 51868 has the highest value by far, yet the choice falls on id 12 with 1.0.
    EXPECT_EQ(applyLogitRules(longer.data(), static_cast<int>(longer.size()), {kTs0}, kTs0, false, 0.0f, tables, rng), 12);
}

TEST(WhisperLogitRules, SamplingFollowsTheTemperature)
{
    const std::vector<uint8_t> mask(kVocabulary, 0);
    const std::vector<int> begin;
    const LogitTables tables{mask, begin};
    std::mt19937 rng(3);
    const float removed = -std::numeric_limits<float>::infinity();
    std::vector<float> two(kVocabulary, removed);
    two[10] = 1.0f;
    two[11] = 1.0f;
    std::map<int, int> seen;
    // Two equal ids should be drawn about 200 times each, with a standard deviation of 10, so the
    // bound of 140 lies six deviations below the mean.
    for (int i = 0; i < 400; ++i)
        ++seen[applyLogitRules(two.data(), kVocabulary, {kTs0}, kTs0, false, 1.0f, tables, rng)];
    // The size is read before seen[10] and seen[11], since indexing a map inserts a missing key.
    EXPECT_EQ(seen.size(), 2u);
    EXPECT_GT(seen[10], 140);
    EXPECT_GT(seen[11], 140);
    // A low temperature all but always takes the best.
    two[11] = 0.0f;
    // A lead of 1.0 divided by 0.05 is 20 in the exponent, so the second id has odds of about 2 in
    // a billion per draw.
    int best = 0;
    for (int i = 0; i < 200; ++i)
        best += applyLogitRules(two.data(), kVocabulary, {kTs0}, kTs0, false, 0.05f, tables, rng) == 10;
    EXPECT_EQ(best, 200);
    const std::vector<float> none(kVocabulary, removed);
    // With no id left there are no weights to draw from, and sampling ends the text just as the
    // greedy choice does.
    EXPECT_EQ(applyLogitRules(none.data(), kVocabulary, {kTs0}, kTs0, false, 0.6f, tables, rng), kEndOfText);
}

TEST(WhisperFallback, AttemptsAtRisingTemperaturesUntilOneIsAccepted)
{
    const WhisperVocab v = vocab();
    const std::vector<int> good{kTs0, 0, 1, ts(2.0)};
    const std::vector<int> unclosed{kTs0, 0, 1};
    const std::vector<int> degenerate{kTs0, 2, 2, 2, 2, 2, 2, 2, 2, ts(2.0)};
    // "Hello" closes one good segment; the nine repeats after it make the attempt as a whole fail.
    const std::vector<int> oneClosedDegenerateRest{kTs0, 0, ts(1.0), 2, 2, 2, 2, 2, 2, 2, 2, 2, ts(3.0)};
    const std::vector<int> silent{kTs0};
    struct Case {
        const char *name;
        std::vector<std::vector<int>> attempts; // by temperature; the last repeats
        std::vector<int> expected;
        int runs;
    };
    // When all six attempts fail, the one with the most closed segments is kept: the fourth case
    // has counts 0, 1, 0, 0, 0, 0 and returns the second. In the last case all counts are 0, so
    // the first attempt stays.
    const std::vector<Case> cases{
        {"greedy accepted", {good}, good, 1},
        {"empty text accepted at once", {silent}, silent, 1},
        {"second attempt accepted", {unclosed, good}, good, 2},
        {"all rejected: most closed segments", {unclosed, oneClosedDegenerateRest, degenerate}, oneClosedDegenerateRest, 6},
        {"all rejected, ties: the earliest", {unclosed, degenerate}, unclosed, 6},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<float> temperatures;
        int statuses = 0;
        MessageCapture capture;
        std::vector<int> tokens;
        QString error;
        EXPECT_TRUE(decodeWithFallback(
            v,
            [&](float t, std::vector<int> *found, QString *) {
                // Recording the temperature first makes size() the number of this attempt. With
                // two scripted attempts the third run reads index min(3, 2) - 1 = 1, so the last
                // one repeats.
                temperatures.push_back(t);
                *found = c.attempts[std::min(temperatures.size(), c.attempts.size()) - 1];
                return true;
            },
            [&](const QString &text) {
                EXPECT_EQ(text, QStringLiteral("Difficult audio \u2014 trying another pass\u2026"));
                ++statuses;
            },
            &tokens, &error));
        EXPECT_EQ(tokens, c.expected);
        // This must stop the test on a mismatch, because runs next serves as an offset into the
        // six temperatures.
        ASSERT_EQ(static_cast<int>(temperatures.size()), c.runs);
        const std::vector<float> all{0.0f, 0.2f, 0.4f, 0.6f, 0.8f, 1.0f};
        EXPECT_EQ(temperatures, std::vector<float>(all.begin(), all.begin() + c.runs));
        // The notice goes out before a retry, so the first attempt sends none.
        EXPECT_EQ(statuses, c.runs - 1);
        // An accepted last attempt logs no rejection, which leaves runs - 1 lines; when all six
        // are rejected there are six.
        EXPECT_EQ(capture.count(QStringLiteral("[whisper] reject decode temperature")),
                  c.runs == 6 && c.expected != good ? 6 : c.runs - 1);
    }
    std::vector<int> tokens;
    QString error;
    // A run that returns false is a failure and not a rejected attempt: the whole call fails and
    // passes on the run's message.
    EXPECT_FALSE(decodeWithFallback(
        v,
        [](float, std::vector<int> *, QString *why) {
            *why = QStringLiteral("the run failed");
            return false;
        },
        {}, &tokens, &error));
    EXPECT_EQ(error, QStringLiteral("the run failed"));
}

TEST(WhisperWindow, CuesAndAdvanceOfOneWindow)
{
    const WhisperVocab v = vocab();
    struct Case {
        const char *name;
        std::vector<int> tokens;
        double t0, duration;
        QList<SubtitleCue> cues;
        double advance;
    };
    // Cue times are in microseconds from the start of the input: a window at 10.0 s turns 1.5 s
    // into 11'500'000. The advance is the last closing time; without one it is the 30 s window or
    // what remains of the input, and never under 1 s, so 0.5 s left still moves on by 1.0. Cutting
    // a cue to the input leaves the advance alone: 56.4 + 9.0 is cut to 65.0 but still advances
    // 9.0.
    const std::vector<Case> cases{
        {"two segments", {kTs0, 0, ts(1.5), ts(1.52), 1, ts(3.0), kEndOfText}, 10.0, 100.0,
         {{10'000'000, 11'500'000, QStringLiteral("Hello")}, {11'520'000, 13'000'000, QStringLiteral("world")}}, 3.0},
        {"one segment", {kTs0, 0, ts(1.5)}, 0.0, 100.0, {{0, 1'500'000, QStringLiteral("Hello")}}, 1.5},
        {"zero length", {kTs0, 0, ts(1.52), 1, ts(1.52)}, 0.0, 100.0, {{0, 1'520'000, QStringLiteral("Hello")}}, 1.52},
        {"never closed", {kTs0, 0, 1}, 0.0, 100.0, {}, 30.0},
        {"never closed near the end", {kTs0, 0}, 95.0, 100.0, {}, 5.0},
        {"short tail still advances", {}, 99.5, 100.0, {}, 1.0},
        {"degenerate text moves on", {kTs0, 2, 2, 2, 2, 2, 2, 2, 2, ts(4.0)}, 0.0, 100.0, {}, 4.0},
        {"end cut to the input", {kTs0, 0, ts(9.0)}, 56.4, 65.0, {{56'400'000, 65'000'000, QStringLiteral("Hello")}}, 9.0},
        {"start past the input", {kTs0, 1, ts(2.0), 0, ts(9.0)}, 60.0, 61.0, {{60'000'000, 61'000'000, QStringLiteral("world")}}, 9.0},
        {"only early timestamps", {kTs0, ts(0.04)}, 0.0, 100.0, {}, 30.0},
        // A last segment without words still moves the window to its end.
        {"no words at all", {kTs0, ts(2.0), kEndOfText}, 0.0, 100.0, {}, 2.0},
        {"a last segment without words", {kTs0, 0, ts(1.0), ts(2.0), kEndOfText}, 0.0, 100.0,
         {{0, 1'000'000, QStringLiteral("Hello")}}, 2.0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // windowCues also reports the last timestamp it found, and windowAdvance works from that
        // even when no cue came out.
        const WindowCues w = windowCues(v, c.tokens, c.t0, c.duration);
        expectSameCues(w.cues, c.cues);
        EXPECT_NEAR(windowAdvance(w.last, c.t0, c.duration), c.advance, 1e-9);
    }
}

TEST(WhisperWindow, TimeTexts)
{
    // Seconds are rounded to the nearest, so 59.5 carries into the minutes; minutes run past 60
    // without an hour field, and negative times show as zero.
    const std::vector<std::pair<double, QString>> cases{{0.0, QStringLiteral("0:00")},  {75.4, QStringLiteral("1:15")},
                                                        {3725.0, QStringLiteral("62:05")}, {-3.0, QStringLiteral("0:00")},
                                                        {59.5, QStringLiteral("1:00")}};
    for (const auto &[seconds, text] : cases)
        EXPECT_EQ(formatTime(seconds), text) << seconds;
}

} // namespace
