#include "ai/whispertranscriber.h"
#include "model/subtitlecues.h"
#include "support/messagecapture.h"
#include "whisperfixtures.h"
#include "support/standinmodels.h"
#include "support/tempdirtest.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <cmath>

namespace {

using tovel::SubtitleCue;
using tovel::WhisperResult;
using tovel::WhisperTranscriber;
using tovel::test::MessageCapture;
using tovel::test::standinModelDir;

// Silence with a 0.1 s tone at each given time; the stand-in decoders pick their script by the tone
// at a window's start (see standins.py).
std::vector<float> tonesAt(double seconds, const std::vector<std::pair<double, double>> &tones)
{
    // Times such as 27.4 have no exact binary form, so the product is rounded: 27.4 s is sample
    // 438400.
    std::vector<float> x(static_cast<size_t>(std::llround(seconds * 16000)), 0.0f);
    for (const auto &[at, hz] : tones) {
        const auto start = static_cast<size_t>(std::llround(at * 16000));
        // 1600 samples are 0.1 s; a tone near the end is cut off at the recording's last sample.
        for (size_t i = 0; i < 1600 && start + i < x.size(); ++i)
            x[start + i] = static_cast<float>(0.5 * std::sin(2 * M_PI * hz * static_cast<double>(i) / 16000.0));
    }
    return x;
}

// One progress call as the transcriber made it, kept so that order and wording can be checked
// afterwards.
struct Status {
    double fraction;
    QString text;
};

class WhisperTest : public tovel::test::TempDirTest {
protected:
    // The environment belongs to the whole process, so a value left behind would choose the model
    // folder for later tests.
    void TearDown() override { qunsetenv("TOVEL_WHISPER_MODEL_DIR"); }
    static void useModel(const QString &dir) { qputenv("TOVEL_WHISPER_MODEL_DIR", QFile::encodeName(dir)); }

    // Builds a partial or alterable model folder under the test's temporary directory. QFile::copy
    // does not overwrite, so a name may be used once per test.
    QString copyOf(const QString &name, const QStringList &files)
    {
        const QString dir = tempPath(name);
        QDir().mkpath(dir);
        for (const QString &f : files)
            EXPECT_TRUE(QFile::copy(QDir(standinModelDir(QStringLiteral("whisper-scripted"))).filePath(f),
                                    QDir(dir).filePath(f)));
        return dir;
    }
    static void write(const QString &path, const QByteArray &bytes)
    {
        // Removing the old file first creates a fresh one, instead of opening a copy that may have
        // taken over read-only permissions from its source.
        QFile::remove(path);
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }

    static const QStringList &allFiles()
    {
        static const QStringList files{QStringLiteral("encoder_model_fp16.onnx"), QStringLiteral("decoder_model_fp16.onnx"),
                                       QStringLiteral("decoder_with_past_model_fp16.onnx"), QStringLiteral("vocab.json"),
                                       QStringLiteral("generation_config.json")};
        return files;
    }

    // The 65-second recording: windows at 0, 27.4 and 56.4 s.
    static std::vector<float> sixtyFiveSeconds()
    {
        // The tones stand exactly where windows begin: the first script ends at 27.4 s and the
        // second 29.0 s later, at 56.4 s. If a tone or a script's end moves, the next window no
        // longer starts on its tone.
        return tonesAt(65.0, {{0.0, 500.0}, {27.4, 1500.0}, {56.4, 3000.0}});
    }
    static QList<SubtitleCue> sixtyFiveSecondCues()
    {
        QList<SubtitleCue> raw{{0, 27'400'000, QStringLiteral("Hello world")},
                               {27'400'000, 56'400'000, QStringLiteral("This is a test")},
                               {56'400'000, 65'000'000, QStringLiteral("caf\u00e9")}};
        tovel::sortSubtitleCues(raw);
        // The expected cues go through the program's own sorting and reflow, so these tests pin
        // down the text and times coming from the windows and not how lines are broken.
        return tovel::reflowSubtitleCues(raw, 42, 1);
    }
};

TEST_F(WhisperTest, LoadFailuresGiveTheirMessageForGood)
{
    struct Case {
        QString name;
        // A function, so that a case's folder is built only when its turn comes.
        std::function<QString()> prepare;
        QString error; // a prefix when it ends with ": "
    };
    // The cases follow the order in which loading can fail: model files, tokenizer, language map.
    // Each later case has all that the earlier checks need.
    const std::vector<Case> cases{
        {QStringLiteral("nothing"), [&] { return tempPath(QStringLiteral("nothing")); },
         QStringLiteral("Whisper model not found. Place it in models/whisper-small or set TOVEL_WHISPER_MODEL_DIR.")},
        {QStringLiteral("only the encoder"),
         [&] { return copyOf(QStringLiteral("encoder"), {QStringLiteral("encoder_model_fp16.onnx")}); },
         QStringLiteral("Failed to load Whisper model: ")},
        {QStringLiteral("no vocab"),
         [&] {
             const QString dir = copyOf(QStringLiteral("no-vocab"), allFiles());
             QFile::remove(QDir(dir).filePath(QStringLiteral("vocab.json")));
             return dir;
         },
         QStringLiteral("Failed to load Whisper tokenizer (vocab.json).")},
        {QStringLiteral("vocab not an object"),
         [&] {
             const QString dir = copyOf(QStringLiteral("vocab-array"), allFiles());
             write(QDir(dir).filePath(QStringLiteral("vocab.json")), "[1, 2]");
             return dir;
         },
         QStringLiteral("Failed to load Whisper tokenizer (vocab.json).")},
        {QStringLiteral("no generation config"),
         [&] {
             const QString dir = copyOf(QStringLiteral("no-config"), allFiles());
             QFile::remove(QDir(dir).filePath(QStringLiteral("generation_config.json")));
             return dir;
         },
         QStringLiteral("Failed to load Whisper language map (generation_config.json).")},
        {QStringLiteral("no usable language"),
         [&] {
             const QString dir = copyOf(QStringLiteral("bad-languages"), allFiles());
             // None of the three entries is usable: the first has an empty code, the second a
             // negative id and the third an id that is no number.
             write(QDir(dir).filePath(QStringLiteral("generation_config.json")),
                   R"({"lang_to_id":{"<||>":50259,"<|en|>":-1,"<|de|>":"x"}})");
             return dir;
         },
         QStringLiteral("Failed to load Whisper language map (generation_config.json).")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        useModel(c.prepare());
        WhisperTranscriber engine;
        EXPECT_FALSE(engine.ensureLoaded());
        const QString first = engine.lastError();
        if (c.error.endsWith(QStringLiteral(": "))) {
            EXPECT_TRUE(first.startsWith(c.error)) << first.toStdString();
            // The encoder is present in this case, so the message has to name the decoder as the
            // file that could not be loaded.
            EXPECT_TRUE(first.contains(QStringLiteral("decoder_model_fp16.onnx"))) << first.toStdString();
        } else {
            EXPECT_EQ(first, c.error);
        }
        // Installing the model afterwards changes nothing for this engine.
        useModel(standinModelDir(QStringLiteral("whisper-scripted")));
        EXPECT_FALSE(engine.ensureLoaded());
        // transcribe on an engine that failed to load reports the stored message through its
        // result instead of trying again.
        const WhisperResult r = engine.transcribe(std::vector<float>(100, 0.0f), {}, QString());
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.error, first);
        EXPECT_EQ(engine.lastError(), first);
    }
}

TEST_F(WhisperTest, LanguagesAreListedByLabelWithoutALoad)
{
    useModel(standinModelDir(QStringLiteral("whisper-scripted")));
    WhisperTranscriber engine;
    // ensureLoaded is not called first, so the list has to come without the models being loaded.
    const QVariantList list = engine.languages();
    QStringList codes, labels;
    for (const QVariant &v : list) {
        codes << v.toMap().value(QStringLiteral("code")).toString();
        labels << v.toMap().value(QStringLiteral("label")).toString();
    }
    // The order is that of the labels and not of the codes: German (de) comes after French (fr).
    EXPECT_EQ(labels, (QStringList{QStringLiteral("English"), QStringLiteral("French"), QStringLiteral("German"),
                                   QStringLiteral("Hawaiian"), QStringLiteral("Japanese"), QStringLiteral("Javanese")}));
    EXPECT_EQ(codes, (QStringList{QStringLiteral("en"), QStringLiteral("fr"), QStringLiteral("de"), QStringLiteral("haw"),
                                  QStringLiteral("ja"), QStringLiteral("jw")}));

    useModel(tempPath(QStringLiteral("none")));
    // A folder that does not exist gives an empty list.
    WhisperTranscriber without;
    EXPECT_TRUE(without.languages().isEmpty());
}

TEST_F(WhisperTest, SixtyFiveSecondsInThreeWindows)
{
    // English-only exports give rows of 51864 logits: the same run, reading only what each row holds.
    for (const QString &standin : {QStringLiteral("whisper-scripted"), QStringLiteral("whisper-english-rows")}) {
        SCOPED_TRACE(standin.toStdString());
        useModel(standinModelDir(standin));
        WhisperTranscriber engine;
        ASSERT_TRUE(engine.ensureLoaded()) << engine.lastError().toStdString();
        std::vector<Status> statuses;
        MessageCapture capture;
        // The callback returns true to let the job go on. The language is given as " EN " to show
        // that spaces and capitals do not matter.
        const WhisperResult r = engine.transcribe(
            sixtyFiveSeconds(), [&](double f, const QString &t) { statuses.push_back({f, t}); return true; },
            QStringLiteral(" EN "));
        ASSERT_TRUE(r.ok) << r.error.toStdString();
        EXPECT_FALSE(r.cancelled);
        expectSameCues(r.cues, sixtyFiveSecondCues());

        // The fractions are window starts in samples over the total: 27.4 s is 438400 and 65 s is
        // 1040000. The end shown is 30 s after the start but no later than the recording: 27.4 +
        // 30 gives 0:57, while 56.4 + 30 is cut to 1:05.
        const std::vector<std::pair<double, QString>> expected{
            {0.0, QStringLiteral("Transcribing 0:00\u20130:30 of 1:05\u2026")},
            {438400.0 / 1040000.0, QStringLiteral("Transcribing 0:27\u20130:57 of 1:05\u2026")},
            {902400.0 / 1040000.0, QStringLiteral("Transcribing 0:56\u20131:05 of 1:05\u2026")},
            {1.0, QStringLiteral("Finishing up\u2026")}};
        // The sizes must match before the loop reads both lists by the same index.
        ASSERT_EQ(statuses.size(), expected.size());
        for (size_t i = 0; i < expected.size(); ++i) {
            EXPECT_DOUBLE_EQ(statuses[i].fraction, expected[i].first) << i;
            EXPECT_EQ(statuses[i].text, expected[i].second) << i;
        }
        const QStringList warnings = capture.warnings();
        // Exactly three warnings, one per window, so no attempt was rejected on the way. The cue
        // count in them runs on from window to window.
        ASSERT_EQ(warnings.size(), 3) << warnings.join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(warnings[0], QStringLiteral("[whisper] window 0 tokens 4 cues so far 1 langToken 50259"));
        EXPECT_EQ(warnings[1], QStringLiteral("[whisper] window 27.4 tokens 6 cues so far 2 langToken 50259"));
        EXPECT_EQ(warnings[2], QStringLiteral("[whisper] window 56.4 tokens 5 cues so far 3 langToken 50259"));
    }
}

TEST_F(WhisperTest, LanguageIsDetectedOnceFromTheFirstWindow)
{
    useModel(standinModelDir(QStringLiteral("whisper-scripted")));
    WhisperTranscriber engine;
    std::vector<Status> statuses;
    MessageCapture capture;
    const WhisperResult r = engine.transcribe(
        sixtyFiveSeconds(), [&](double f, const QString &t) { statuses.push_back({f, t}); return true; }, QString());
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    // Guards the reads of statuses[1] and statuses[2] below.
    ASSERT_GE(statuses.size(), 3u);
    EXPECT_EQ(statuses[1].text, QStringLiteral("Detecting language\u2026"));
    EXPECT_EQ(statuses[1].fraction, 0.0);
    EXPECT_EQ(statuses[2].text, statuses[0].text);
    // Two more than with a given language: the detection notice, and the first window's text shown
    // again after it.
    EXPECT_EQ(statuses.size(), 6u);
    // The first window's script favours German; every window keeps it.
    EXPECT_EQ(capture.count(QStringLiteral("langToken 50261")), 3);
}

TEST_F(WhisperTest, ThePromptTheLanguageAndEveryFedBackTokenShapeTheText)
{
    // The 2000 Hz window is spoken French; asked for another language the stand-in translates it. It
    // follows its script only after the prompt start of transcript, language, transcribe, and only
    // while every step is fed the token chosen last; detection finds French only when run from the
    // start of transcript.
    useModel(standinModelDir(QStringLiteral("whisper-scripted")));
    // One engine serves all four cases, so the language of one run must not leak into the next;
    // the last case has to detect French straight after a run in German.
    WhisperTranscriber engine;
    struct Case {
        QString language;
        QString text;
        int tokens;
        int languageToken;
    };
    const Case cases[] = {
        {QStringLiteral("fr"), QStringLiteral("bonjour le monde"), 5, 50265},
        {QStringLiteral("en"), QStringLiteral("Hello world"), 4, 50259},
        {QStringLiteral("de"), QStringLiteral("Hello world"), 4, 50261},
        {QString(), QStringLiteral("bonjour le monde"), 5, 50265},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.language.isEmpty() ? "detected" : c.language.toStdString());
        // A new capture per case keeps the window lines of earlier runs out of the count.
        MessageCapture capture;
        const WhisperResult r = engine.transcribe(tonesAt(10.0, {{0.0, 2000.0}}), {}, c.language);
        ASSERT_TRUE(r.ok) << r.error.toStdString();
        expectSameCues(r.cues, {{0, 2'000'000, c.text}});
        // The counts tell the scripts apart: 5 tokens for the French text and 4 for the
        // translation. The language token shows which id went into the prompt.
        EXPECT_EQ(capture.count(QStringLiteral("[whisper] window 0 tokens %1 cues so far 1 langToken %2")
                                    .arg(c.tokens)
                                    .arg(c.languageToken)),
                  1)
            << capture.warnings().join(QLatin1Char('\n')).toStdString();
    }
}

TEST_F(WhisperTest, CancelUnsupportedLanguageAndEmptyInput)
{
    useModel(standinModelDir(QStringLiteral("whisper-scripted")));
    WhisperTranscriber engine;
    const std::vector<float> audio = sixtyFiveSeconds();

    const WhisperResult unsupported = engine.transcribe(audio, {}, QStringLiteral(" XX "));
    EXPECT_FALSE(unsupported.ok);
    // The message shows the code trimmed and in lower case.
    EXPECT_EQ(unsupported.error, QStringLiteral("Unsupported Whisper language: xx"));

    int calls = 0;
    // Empty audio succeeds at once with no cues. No progress call is made, and with no language
    // given there is no detection notice either.
    const WhisperResult empty = engine.transcribe({}, [&](double, const QString &) { ++calls; return true; }, QString());
    EXPECT_TRUE(empty.ok);
    EXPECT_TRUE(empty.cues.isEmpty());
    EXPECT_EQ(calls, 0);

    struct Case {
        QString language;
        // Counted from 0. With a given language, call 1 opens the second window, so the first
        // window's cue is already there. With detection, calls 0 to 2 all belong to the first
        // window and call 3 opens the second.
        int stopAt; // the call that answers false
        int cues;
    };
    for (const Case &c : {Case{QStringLiteral("en"), 0, 0}, Case{QStringLiteral("en"), 1, 1}, Case{QString(), 1, 0},
                          Case{QString(), 2, 0}, Case{QString(), 3, 1}}) {
        SCOPED_TRACE(c.stopAt);
        int call = 0;
        // The comparison uses the old value of call, so exactly the call numbered stopAt answers
        // false.
        const WhisperResult r = engine.transcribe(audio, [&](double, const QString &) { return call++ != c.stopAt; },
                                                  c.language);
        EXPECT_TRUE(r.cancelled);
        EXPECT_FALSE(r.ok);
        // Cancelling is not a success, but it is no error either: the message stays empty and the
        // cues found so far are returned.
        EXPECT_TRUE(r.error.isEmpty());
        EXPECT_EQ(r.cues.size(), c.cues);
        // After the refusal no further call may come, not even the finishing one.
        EXPECT_EQ(call, c.stopAt + 1);
    }
}

TEST_F(WhisperTest, ScriptedWindowsThroughTheDecodingRules)
{
    useModel(standinModelDir(QStringLiteral("whisper-scripted")));
    WhisperTranscriber engine;
    struct Case {
        const char *name;
        double hz;
        // Cues as the windows give them, before the reflow.
        QList<SubtitleCue> raw;
        // The line stops before the language token, because count also accepts a part of a
        // message.
        QString windowLine;
        // Either 0 or 6, the number of temperatures: these scripts are accepted at once or fail at
        // all of them.
        int rejected;
        std::vector<std::pair<double, double>> laterTones{}; // (seconds, Hz) after the first
    };
    // Where a rule forbids the script's token, the stand-in's second choice is the script's next
    // timestamp and then it loses the thread (see the stand-in script).
    const std::vector<Case> cases{
        // Two segments, then a silent window from 3 s.
        {"two segments", 4000.0,
         {{0, 1'500'000, QStringLiteral("Hello")}, {1'520'000, 3'000'000, QStringLiteral("world")}},
         QStringLiteral("[whisper] window 0 tokens 6 cues so far 2"), 0},
        {"repeat limit", 5000.0, {}, QStringLiteral("[whisper] window 0 tokens 8 cues so far 0"), 6},
        {"step limit", 6500.0, {}, QStringLiteral("[whisper] window 0 tokens 224 cues so far 0"), 6},
        // The first token is read from the prompt's last row (the rows before it rate the prompt's
        // own next ids, which leave the lowest timestamp): this script starts at 0.4 s.
        {"first token from the last row", 750.0, {{400'000, 2'000'000, QStringLiteral("Hello world")}},
         QStringLiteral("[whisper] window 0 tokens 4 cues so far 1"), 0},
        // A segment may open where the one before closed...
        {"touching segments", 1000.0,
         {{0, 1'000'000, QStringLiteral("Hello")}, {1'000'000, 2'000'000, QStringLiteral("world")}},
         QStringLiteral("[whisper] window 0 tokens 6 cues so far 2"), 0},
        // ...but must close after it opened: the closing 1.5 s becomes 1.52 s, and the words stay.
        {"no segment of no length", 1250.0,
         {{0, 1'000'000, QStringLiteral("Hello")}, {1'500'000, 1'520'000, QStringLiteral("world")}},
         QStringLiteral("[whisper] window 0 tokens 6 cues so far 2"), 0},
        // The configuration's suppressed symbol is never chosen: the segment closes without it.
        {"suppressed token", 1750.0, {{0, 2'000'000, QStringLiteral("Hello world")}},
         QStringLiteral("[whisper] window 0 tokens 4 cues so far 1"), 0},
        // Nor is the no-timestamps token.
        {"no-timestamps token", 2500.0, {{0, 3'000'000, QStringLiteral("Hello world")}},
         QStringLiteral("[whisper] window 0 tokens 4 cues so far 1"), 0},
        // Four repeats before a timestamp and four after it: the count starts again at the timestamp.
        {"repeats counted per segment", 3500.0,
         {{0, 2'000'000, QStringLiteral("This is a test again again again again")},
          {2'000'000, 4'000'000, QStringLiteral("again again again again and more bonjour le monde")}},
         QStringLiteral("[whisper] window 0 tokens 21 cues so far 2"), 0},
        // The window's last segment has no words: the next window starts where it ends, at 2 s,
        // and hears the speech there.
        {"a last segment without words", 2250.0,
         {{0, 1'000'000, QStringLiteral("Hello")}, {2'000'000, 10'000'000, QStringLiteral("Hello world")}},
         QStringLiteral("[whisper] window 2 tokens 4 cues so far 2"), 0, {{2.0, 500.0}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        MessageCapture capture;
        std::vector<Status> statuses;
        std::vector<std::pair<double, double>> tones{{0.0, c.hz}};
        // The main tone always opens the recording. In the case with a later tone the second
        // window starts on 500 Hz at 2.0 s; that script runs for 27.4 s, so its cue is cut at the
        // recording's end, 10 s.
        tones.insert(tones.end(), c.laterTones.begin(), c.laterTones.end());
        const WhisperResult r = engine.transcribe(
            tonesAt(10.0, tones), [&](double f, const QString &t) { statuses.push_back({f, t}); return true; },
            QStringLiteral("en"));
        ASSERT_TRUE(r.ok) << r.error.toStdString();
        QList<SubtitleCue> raw = c.raw;
        expectSameCues(r.cues, tovel::reflowSubtitleCues(raw, 42, 1));
        // Exactly one match means that window was decoded to the end once, with the expected
        // number of tokens and cues.
        EXPECT_EQ(capture.count(c.windowLine), 1) << capture.warnings().join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(capture.count(QStringLiteral("[whisper] reject decode temperature")), c.rejected);
        int retries = 0;
        for (const Status &s : statuses)
            retries += s.text == QStringLiteral("Difficult audio \u2014 trying another pass\u2026");
        // Six rejected attempts give five notices, since the first attempt is not announced.
        EXPECT_EQ(retries, c.rejected ? 5 : 0);
    }
}

TEST_F(WhisperTest, TheConfigurationsBeginSuppressListHoldsForTheFirstToken)
{
    // The 4000 Hz script opens at 0.00 s. A list that names that timestamp leaves the first token to
    // the stand-in's second choice, the script's next timestamp (1.50 s), and the decoder, fed a
    // token it did not give, ends the text there.
    struct Case {
        const char *name;
        const char *beginSuppress;
        QList<SubtitleCue> raw;
        QString windowLine;
    };
    // 50364 is the id of the 0.00 s timestamp. With it barred, the window ends after its single
    // token, 1.50 s, and gives no cue.
    const Case cases[] = {
        {"text and end of text only", "[220, 50257]",
         {{0, 1'500'000, QStringLiteral("Hello")}, {1'520'000, 3'000'000, QStringLiteral("world")}},
         QStringLiteral("[whisper] window 0 tokens 6 cues so far 2")},
        {"the first timestamp too", "[220, 50257, 50364]", {}, QStringLiteral("[whisper] window 0 tokens 1 cues so far 0")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The folder takes its name from the case, so the two configurations do not share files.
        const QString dir = copyOf(QString::fromLatin1(c.name).replace(QLatin1Char(' '), QLatin1Char('-')), allFiles());
        // The language map has to stay in the replaced file, because loading fails without a
        // usable language.
        write(QDir(dir).filePath(QStringLiteral("generation_config.json")),
              QByteArray(R"({"suppress_tokens": [100], "begin_suppress_tokens": )") + c.beginSuppress
                  + R"(, "lang_to_id": {"<|en|>": 50259}})");
        useModel(dir);
        WhisperTranscriber engine;
        MessageCapture capture;
        const WhisperResult r = engine.transcribe(tonesAt(10.0, {{0.0, 4000.0}}), {}, QStringLiteral("en"));
        ASSERT_TRUE(r.ok) << r.error.toStdString();
        QList<SubtitleCue> raw = c.raw;
        expectSameCues(r.cues, tovel::reflowSubtitleCues(raw, 42, 1));
        EXPECT_EQ(capture.count(c.windowLine), 1) << capture.warnings().join(QLatin1Char('\n')).toStdString();
        // A window without text is accepted at the first attempt, so the barred case must not
        // cause retries.
        EXPECT_EQ(capture.count(QStringLiteral("[whisper] reject decode temperature")), 0);
    }
}

TEST_F(WhisperTest, ModelsThatCannotBeReadEndTheJobWithTheirReason)
{
    struct Case {
        QString standin;
        QString error;
    };
    // In the first model the rows end at id 199 while the vocabulary goes up to 220, so some ids
    // would have no logit. In the second, the step decoder asks for a cache input that the
    // decoder's outputs do not supply.
    const std::vector<Case> cases{
        {QStringLiteral("whisper-short-rows"),
         QStringLiteral("decoder_model_fp16.onnx gives 200 logits per token, but vocab.json holds ids up to 220.")},
        {QStringLiteral("whisper-unfed-input"),
         QStringLiteral("decoder_with_past_model_fp16.onnx takes the input past_key_values.9.decoder.key, which no "
                        "decoder output provides.")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.standin.toStdString());
        useModel(standinModelDir(c.standin));
        WhisperTranscriber engine;
        // Loading succeeds for both models; the mismatch is reported once a transcription is asked
        // for.
        ASSERT_TRUE(engine.ensureLoaded()) << engine.lastError().toStdString();
        MessageCapture capture;
        const WhisperResult r = engine.transcribe(sixtyFiveSeconds(), {}, QStringLiteral("en"));
        EXPECT_FALSE(r.ok);
        EXPECT_FALSE(r.cancelled);
        EXPECT_EQ(r.error, c.error);
        // The reason is logged exactly once, in the same words as the result gives it.
        EXPECT_EQ(capture.count(QStringLiteral("[whisper] transcription failed: ") + c.error), 1);
    }
    // A run that fails inside the runtime ends the job with the runtime's message instead of escaping.
    useModel(standinModelDir(QStringLiteral("whisper-failing-run")));
    WhisperTranscriber engine;
    MessageCapture capture;
    const WhisperResult r = engine.transcribe(sixtyFiveSeconds(), {}, QStringLiteral("en"));
    EXPECT_FALSE(r.ok);
    // The runtime's wording is not fixed here, so the test asks for some message and then for the
    // same one in the log.
    EXPECT_FALSE(r.error.isEmpty());
    EXPECT_TRUE(r.cues.isEmpty());
    EXPECT_EQ(capture.count(QStringLiteral("[whisper] transcription failed: ") + r.error), 1) << r.error.toStdString();
}

TEST(Whisper, ProcessWideEngine)
{
    // Two calls must give the same object. The address is enough for that, so no model is needed.
    EXPECT_EQ(&WhisperTranscriber::instance(), &WhisperTranscriber::instance());
}

} // namespace
