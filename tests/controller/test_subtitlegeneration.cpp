// Subtitle generation: the job on the stand-in speech models, the recognised times mapped onto the
// clip (reverse, speed, a speed curve), the new clip in one step, and the job's refusals, cancel and
// failure texts with their error flag. The scripted engine stands in where a test needs cues or a
// failure of its own choosing.
#include "controller/controllerharness.h"
#include "model/speedcurve.h"
#include "model/subtitlecues.h"
#include "model/textstylepresets.h"
#include "support/eventwait.h"
#include "support/mediafixtures.h"
#include "support/messagecapture.h"
#include "support/standinmodels.h"
#include "addressspacelimit.h"

#include <QDir>
#include <QMutex>
#include <QSignalSpy>
#include <QThread>

#include <atomic>

using namespace tovel;
using namespace tovel::test;

namespace {

constexpr TimeUs kSec = 1000000;

// Hands back the cues or the failure it is given, and can hold on until it is told to stop.
class ScriptedSpeech : public SpeechEngine {
public:
    bool loads = true;
    QString error;
    bool fails = false;
    bool holdUntilStopped = false;
    QList<SubtitleCue> cues;

    bool isModelInstalled() override { return true; }
    bool ensureLoaded() override { return loads; }
    QString lastError() const override { return error; }
    QVariantList languages() override
    {
        return {QVariantMap{{"code", "en"}, {"label", "English"}}, QVariantMap{{"code", "fr"}, {"label", "French"}}};
    }
    WhisperResult transcribe(const std::vector<float> &samples, const std::function<bool(double, const QString &)> &progress,
                             const QString &language) override
    {
        {
            QMutexLocker lock(&m_mutex);
            m_samples = qint64(samples.size());
            m_language = language;
        }
        WhisperResult r;
        if (holdUntilStopped) {
            for (int i = 0; i < 2000; ++i) {
                if (!progress(0.5, QStringLiteral("Listening\u2026"))) {
                    r.cancelled = true;
                    return r;
                }
                QThread::msleep(5);
            }
        }
        if (!progress(1.0, QStringLiteral("Finishing up\u2026"))) {
            r.cancelled = true;
            return r;
        }
        r.ok = !fails;
        r.error = fails ? error : QString();
        r.cues = fails ? QList<SubtitleCue>{} : cues;
        return r;
    }

    qint64 samples() const
    {
        QMutexLocker lock(&m_mutex);
        return m_samples;
    }
    QString language() const
    {
        QMutexLocker lock(&m_mutex);
        return m_language;
    }

private:
    mutable QMutex m_mutex;
    qint64 m_samples = -1;
    QString m_language;
};

struct Status {
    double progress;
    QString text;
};

class SubtitleGeneration : public ControllerTest {
protected:
    void SetUp() override
    {
        ControllerTest::SetUp();
        c = makeController();
        speech = std::make_shared<ScriptedSpeech>();
        AiEngines engines;
        engines.speech = speech;
        c->setAiEngines(engines);
        QObject::connect(c.get(), &AppController::subtitleGenStatusChanged, [this] {
            statuses.push_back({c->subtitleGenProgress(), c->subtitleGenStatus()});
        });
    }
    void TearDown() override
    {
        qunsetenv("TOVEL_WHISPER_MODEL_DIR");
        ControllerTest::TearDown();
    }

    // A 20 s sine, long enough for every source range below.
    static QString sine()
    {
        AudioFixture fixture;
        fixture.seconds = 20.0;
        QString error;
        const QString path = makeAudio(fixture, &error);
        EXPECT_FALSE(path.isEmpty()) << error.toStdString();
        return path;
    }

    // One audio clip on an audio track, with the timing given.
    void loadClip(const Clip &timing)
    {
        Project p = ProjectBuilder().track(TrackType::Audio).clip(0, 1, "voice").build();
        Clip &clip = p.tracks[0].clips[0];
        const QString id = clip.id;
        clip = timing;
        clip.id = id;
        clip.type = ClipType::Audio;
        AppControllerTestAccess::loadProject(*c, p);
    }

    // Runs the job on track 0, clip 0 and waits for its end; the finished signal's arguments.
    QList<QVariant> generate(const QString &language = QString())
    {
        QSignalSpy finished(c.get(), &AppController::subtitleGenerationFinished);
        c->generateSubtitlesForClip(0, 0, language);
        if (!c->subtitleGenerating())
            return {};
        EXPECT_TRUE(waitUntil([&] { return !finished.isEmpty(); }));
        return finished.isEmpty() ? QList<QVariant>{} : finished.takeFirst();
    }

    const Clip *newSubtitleClip() const
    {
        for (const Track &t : c->project().tracks) {
            if (t.type == TrackType::Subtitle && !t.clips.isEmpty())
                return &t.clips.constLast();
        }
        return nullptr;
    }

    std::unique_ptr<AppController> c;
    std::shared_ptr<ScriptedSpeech> speech;
    std::vector<Status> statuses;
};

TEST_F(SubtitleGeneration, SpeechOfTheStandInModelBecomesOneSubtitleClipOverTheSource)
{
    // A 10 s recording with a 4 kHz tone at its start: the stand-in's script of two words there.
    const QString voice = tempPath(QStringLiteral("voice.wav"));
    QString error;
    ASSERT_TRUE(runFfmpeg({"-f", "lavfi", "-i", "sine=f=4000:d=0.1:sample_rate=48000", "-af", "apad=whole_dur=10", "-ac",
                           "2", voice},
                          &error))
        << error.toStdString();
    qputenv("TOVEL_WHISPER_MODEL_DIR", QFile::encodeName(standinModelDir(QStringLiteral("whisper-scripted"))));
    AiEngines engines;
    engines.speech = std::make_shared<WhisperSpeechEngine>(std::make_unique<WhisperTranscriber>());
    c->setAiEngines(engines);

    Clip timing;
    timing.path = voice;
    timing.timelineStartUs = 5 * kSec;
    timing.timelineDurationUs = 10 * kSec;
    timing.srcOutUs = 10 * kSec;
    loadClip(timing);
    c->setPlaying(true);

    SignalRecorder rec(c.get());
    MessageCapture log;
    const QList<QVariant> finished = generate(QStringLiteral(" EN "));
    ASSERT_EQ(finished.size(), 2);
    EXPECT_TRUE(finished.at(0).toBool()) << finished.at(1).toString().toStdString();
    EXPECT_EQ(finished.at(1).toString(), "Subtitles generated");
    EXPECT_FALSE(c->playing()); // the job stopped playback

    // A new subtitle track at the top holds the clip, at the source's place and length.
    const Project &p = c->project();
    ASSERT_EQ(p.tracks.size(), 2);
    EXPECT_EQ(p.tracks[0].type, TrackType::Subtitle);
    ASSERT_EQ(p.tracks[0].clips.size(), 1);
    const Clip &subs = p.tracks[0].clips[0];
    EXPECT_EQ(subs.type, ClipType::Subtitle);
    EXPECT_EQ(subs.timelineStartUs, 5 * kSec);
    EXPECT_EQ(subs.timelineDurationUs, 10 * kSec);
    EXPECT_EQ(subs.srcInUs, 0);
    EXPECT_EQ(subs.srcOutUs, 10 * kSec);
    EXPECT_EQ(subs.textStyle, *findTextStylePreset(QStringLiteral("subtitle")));
    EXPECT_EQ(subs.x.keyframes.value(0).value, 0.0);
    EXPECT_DOUBLE_EQ(subs.y.keyframes.value(0).value, 0.78 * p.height);
    EXPECT_DOUBLE_EQ(subs.width.keyframes.value(0).value, p.width);
    EXPECT_DOUBLE_EQ(subs.height.keyframes.value(0).value, 0.18 * p.height);
    // The recogniser's lines, as it groups them, at the times it heard them.
    QList<SubtitleCue> raw{{0, 1500000, "Hello"}, {1520000, 3 * kSec, "world"}};
    const QList<SubtitleCue> expected = reflowSubtitleCues(raw, 42, 1);
    ASSERT_EQ(subs.subtitleCues.size(), expected.size());
    for (qsizetype i = 0; i < expected.size(); ++i) {
        EXPECT_NEAR(subs.subtitleCues[i].startUs, expected[i].startUs, 2);
        EXPECT_NEAR(subs.subtitleCues[i].endUs, expected[i].endUs, 2);
        EXPECT_EQ(subs.subtitleCues[i].text, expected[i].text);
    }
    EXPECT_EQ(subs.name, subtitleClipName(subs.subtitleCues));

    // One step, the new clip selected, the outcome shown.
    ASSERT_EQ(AppControllerTestAccess::undoStack(*c).count(), 1);
    EXPECT_EQ(AppControllerTestAccess::undoStack(*c).text(0), "Subtitles generated");
    EXPECT_EQ(c->selectedTrack(), 0);
    EXPECT_EQ(c->selectedClip(), 0);
    EXPECT_EQ(c->lastMessage(), "Subtitles generated");
    EXPECT_FALSE(c->lastMessageIsError());
    EXPECT_FALSE(c->subtitleGenerating());
    EXPECT_EQ(c->subtitleGenProgress(), 1.0);
    EXPECT_EQ(c->subtitleGenStatus(), "Done");
    const QStringList decoded = log.warnings().filter("[subtitles] decoded mono samples:");
    ASSERT_EQ(decoded.size(), 1) << log.warnings().join('\n').toStdString();
    EXPECT_TRUE(decoded[0].endsWith("language: \"en\"")) << decoded[0].toStdString();

    // The reports: ready, reading, transcribing in the language asked for, building; then done.
    QStringList texts;
    double last = -1.0;
    for (const Status &s : statuses) {
        texts << s.text;
        if (s.text != "Done") {
            EXPECT_GE(s.progress, last - 1e-12) << s.text.toStdString();
        }
        last = s.progress;
    }
    EXPECT_EQ(texts.first(), "Starting\u2026");
    EXPECT_TRUE(texts.contains("Getting speech recognition ready\u2026"));
    EXPECT_TRUE(texts.contains("Reading audio\u2026 100%"));
    EXPECT_TRUE(texts.contains("Transcribing (en)\u2026"));
    EXPECT_TRUE(texts.contains("Building caption track\u2026"));
    EXPECT_EQ(texts.last(), "Done");
    EXPECT_EQ(rec.only({"lastMessageChanged"}).size(), 3); // creating, cleared by the edit, generated

    // Undo takes the clip and the track it made away together.
    c->undo();
    EXPECT_EQ(c->project().tracks.size(), 1);

    // The engine's languages follow the automatic row.
    const QVariantList languages = c->whisperLanguages();
    ASSERT_GE(languages.size(), 2);
    EXPECT_EQ(languages[0].toMap(), (QVariantMap{{"code", ""}, {"label", "Auto-detect"}}));
    EXPECT_EQ(languages[1].toMap().value("label").toString(), "English");
}

TEST_F(SubtitleGeneration, RecognisedTimesLandWhereTheSoundPlaysInTheClip)
{
    const QString path = sine();
    // Heard at 1-2 s, 8-9.5 s and 9.8-10 s of a 10 s source range.
    speech->cues = {{1 * kSec, 2 * kSec, "a"}, {8 * kSec, 9500000, "b"}, {9800000, 10 * kSec, "c"}};
    struct Case {
        const char *name;
        double speed;
        bool reverse;
        QList<SpeedCurvePoint> curve;
        TimeUs length; // on the timeline
        QList<SubtitleCue> cues;
    };
    const auto constant = [](double s) { return QList<SpeedCurvePoint>{{0, s, 0, 0, 0, 0, false}, {1, s, 0, 0, 0, 0, false}}; };
    const Case cases[] = {
        {"as recorded", 1.0, false, {}, 10 * kSec, {{1 * kSec, 2 * kSec, "a"}, {8 * kSec, 9500000, "b"}, {9800000, 10 * kSec, "c"}}},
        {"a speed of 0 plays at 1", 0.0, false, {}, 10 * kSec,
         {{1 * kSec, 2 * kSec, "a"}, {8 * kSec, 9500000, "b"}, {9800000, 10 * kSec, "c"}}},
        {"reversed: the start of the source at the end", 1.0, true, {}, 10 * kSec,
         {{0, 200000, "c"}, {500000, 2 * kSec, "b"}, {8 * kSec, 9 * kSec, "a"}}},
        {"twice as fast", 2.0, false, {}, 5 * kSec, {{500000, 1 * kSec, "a"}, {4 * kSec, 4750000, "b"}, {4900000, 5 * kSec, "c"}}},
        {"twice as fast, trimmed: clamped, and a cue left without length dropped", 2.0, false, {}, 4500000,
         {{500000, 1 * kSec, "a"}, {4 * kSec, 4500000, "b"}}},
        {"a speed curve replaces the speed", 3.0, false, constant(2.0), 5 * kSec,
         {{500000, 1 * kSec, "a"}, {4 * kSec, 4750000, "b"}, {4900000, 5 * kSec, "c"}}},
        {"a speed curve on a reversed clip", 1.0, true, constant(2.0), 5 * kSec,
         {{0, 100000, "c"}, {250000, 1 * kSec, "b"}, {4 * kSec, 4500000, "a"}}},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        Clip timing;
        timing.path = path;
        timing.timelineStartUs = 3 * kSec;
        timing.timelineDurationUs = k.length;
        timing.srcInUs = 2 * kSec;
        timing.srcOutUs = 12 * kSec;
        timing.speed = k.speed;
        timing.reverse = k.reverse;
        setSpeedCurvePoints(timing.speedCurve, k.curve);
        loadClip(timing);
        const QList<QVariant> finished = generate();
        ASSERT_EQ(finished.size(), 2);
        ASSERT_TRUE(finished.at(0).toBool()) << finished.at(1).toString().toStdString();
        const Clip *subs = newSubtitleClip();
        ASSERT_NE(subs, nullptr);
        EXPECT_EQ(subs->timelineStartUs, 3 * kSec);
        EXPECT_EQ(subs->timelineDurationUs, k.length);
        ASSERT_EQ(subs->subtitleCues.size(), k.cues.size());
        for (qsizetype i = 0; i < k.cues.size(); ++i) {
            EXPECT_NEAR(subs->subtitleCues[i].startUs, k.cues[i].startUs, 1) << i;
            EXPECT_NEAR(subs->subtitleCues[i].endUs, k.cues[i].endUs, 1) << i;
            EXPECT_EQ(subs->subtitleCues[i].text, k.cues[i].text) << i;
        }
        // The source range was read whole, at 16 kHz, and no language was asked for.
        EXPECT_NEAR(speech->samples(), 160000, 2);
        EXPECT_TRUE(speech->language().isEmpty());
    }
}

TEST_F(SubtitleGeneration, FailuresAndCancelEndTheJobWithTheirTextAndFlag)
{
    const QString path = sine();
    const QString picture = makeImage(32, 32);
    struct Case {
        const char *name;
        std::function<void(ScriptedSpeech &, Clip &)> prepare;
        QString message;
        bool error;
    };
    const Case cases[] = {
        {"the models are not there",
         [](ScriptedSpeech &s, Clip &) {
             s.loads = false;
             s.error = QStringLiteral("Whisper model not found.");
         },
         "Whisper model not found.", true},
        {"nothing decoded", [&](ScriptedSpeech &, Clip &clip) { clip.path = picture; }, "No audio decoded", true},
        {"the recogniser failed",
         [](ScriptedSpeech &s, Clip &) {
             s.fails = true;
             s.error = QStringLiteral("The decoder's run failed");
         },
         "The decoder's run failed", true},
        {"no speech", [](ScriptedSpeech &s, Clip &) { s.cues.clear(); }, "No speech detected", true},
        {"speech only beyond the clip's length",
         [](ScriptedSpeech &s, Clip &) { s.cues = {{12 * kSec, 13 * kSec, "late"}}; }, "No speech detected", true},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        auto engine = std::make_shared<ScriptedSpeech>();
        engine->cues = {{0, kSec, "fine"}};
        Clip timing;
        timing.path = path;
        timing.timelineDurationUs = timing.srcOutUs = 10 * kSec;
        k.prepare(*engine, timing);
        AiEngines engines;
        engines.speech = engine;
        c->setAiEngines(engines);
        loadClip(timing);
        const QList<QVariant> finished = generate();
        ASSERT_EQ(finished.size(), 2);
        EXPECT_FALSE(finished.at(0).toBool());
        EXPECT_EQ(finished.at(1).toString(), k.message);
        EXPECT_EQ(c->lastMessage(), k.message);
        EXPECT_EQ(c->lastMessageIsError(), k.error);
        EXPECT_EQ(c->subtitleGenStatus(), k.message);
        EXPECT_EQ(c->subtitleGenProgress(), 0.0);
        EXPECT_FALSE(c->subtitleGenerating());
        EXPECT_EQ(AppControllerTestAccess::undoStack(*c).count(), 0);
    }
}

TEST_F(SubtitleGeneration, CancellingDuringTranscription)
{
    Clip timing;
    timing.path = sine();
    timing.timelineDurationUs = timing.srcOutUs = 10 * kSec;
    loadClip(timing);
    speech->holdUntilStopped = true;
    QSignalSpy finished(c.get(), &AppController::subtitleGenerationFinished);
    c->cancelSubtitleGeneration(); // not running: nothing to cancel
    c->generateSubtitlesForClip(0, 0);
    ASSERT_TRUE(waitUntil([&] { return c->subtitleGenStatus() == "Listening\u2026"; }));
    // A second start while it runs is refused; the status stays.
    c->generateSubtitlesForClip(0, 0);
    EXPECT_EQ(c->lastMessage(), "Subtitle generation already in progress");
    EXPECT_EQ(c->subtitleGenStatus(), "Listening\u2026");
    c->cancelSubtitleGeneration();
    ASSERT_TRUE(waitUntil([&] { return !finished.isEmpty(); }));
    EXPECT_FALSE(finished.at(0).at(0).toBool());
    EXPECT_EQ(finished.at(0).at(1).toString(), "Subtitle generation cancelled");
    EXPECT_EQ(c->subtitleGenStatus(), "Subtitle generation cancelled");
    EXPECT_EQ(c->subtitleGenProgress(), 0.0);
    EXPECT_EQ(c->lastMessage(), "Subtitle generation cancelled");
    EXPECT_FALSE(c->lastMessageIsError()); // asked for, not a failure
    EXPECT_EQ(AppControllerTestAccess::undoStack(*c).count(), 0);
}

TEST_F(SubtitleGeneration, RefusalsBeforeTheJob)
{
    const QString path = sine();
    Project p = ProjectBuilder()
                    .track(TrackType::Text).clip(0, 2, "title")
                    .track(TrackType::Audio).clip(0, 5, "no file").clip(5, 5, "no range").clip(10, 5, "too long")
                    .build();
    p.tracks[1].clips[1].path = path;
    p.tracks[1].clips[1].srcInUs = p.tracks[1].clips[1].srcOutUs = 2 * kSec;
    p.tracks[1].clips[2].path = path;
    p.tracks[1].clips[2].srcOutUs = 4 * 3600 * kSec + 1;
    AppControllerTestAccess::loadProject(*c, p);
    struct Case {
        int track, clip;
        QString message;
        bool error;
    };
    const Case cases[] = {
        {0, 0, "Select a video or audio clip to create captions", true},
        {1, 0, "This clip has no sound", true},
        {1, 1, "This clip has no sound", true},
        {1, 2, "Captions are made for at most 4 hours of a clip at a time", true},
        {1, 3, "", false}, // no such clip: silent
        {-1, 0, "", false},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(testing::Message() << k.track << "," << k.clip);
        AppControllerTestAccess::refuse(*c, QString());
        c->generateSubtitlesForClip(k.track, k.clip);
        EXPECT_FALSE(c->subtitleGenerating());
        EXPECT_EQ(c->lastMessage(), k.message);
        EXPECT_EQ(c->lastMessageIsError(), k.error);
        EXPECT_TRUE(c->subtitleGenStatus().isEmpty());
    }
}

TEST_F(SubtitleGeneration, TheNewClipGoesWhereTheSourceWasWhenTheJobStarted)
{
    Clip timing;
    timing.path = sine();
    timing.timelineStartUs = 4 * kSec;
    timing.timelineDurationUs = timing.srcOutUs = 6 * kSec;
    loadClip(timing);
    // A subtitle track below already: the clip goes there, over what it holds.
    ASSERT_TRUE(c->editProject("Add", [](Project &p) {
        Track t;
        t.type = TrackType::Subtitle;
        Clip old;
        old.id = newId();
        old.type = ClipType::Subtitle;
        old.timelineStartUs = 5 * kSec;
        old.timelineDurationUs = 2 * kSec;
        t.clips.append(old);
        p.tracks.append(t);
        return true;
    }));
    speech->cues = {{0, kSec, "hi"}};
    speech->holdUntilStopped = false;
    QSignalSpy finished(c.get(), &AppController::subtitleGenerationFinished);
    c->generateSubtitlesForClip(0, 0);
    // The source is deleted while the job runs.
    ASSERT_TRUE(c->editProject("Delete", [](Project &p) {
        p.tracks[0].clips.clear();
        return true;
    }));
    ASSERT_TRUE(waitUntil([&] { return !finished.isEmpty(); }));
    ASSERT_TRUE(finished.at(0).at(0).toBool());
    const Track &subs = c->project().tracks.at(1);
    ASSERT_EQ(subs.clips.size(), 2);
    EXPECT_EQ(subs.clips[1].timelineStartUs, 4 * kSec);
    EXPECT_EQ(subs.clips[1].timelineDurationUs, 6 * kSec);
    EXPECT_EQ(c->selectedTrack(), 1);
    EXPECT_EQ(c->selectedClip(), 1);
}

TEST_F(SubtitleGeneration, SoundThatDoesNotFitInMemoryEndsTheJobWithAMessage)
{
    // The job before the limit reads hours of samples, which takes minutes under ThreadSanitizer.
    if (!AddressSpaceLimit::available())
        GTEST_SKIP() << "the address-space limit does not bite in this build";
    Clip timing;
    timing.path = sine();
    timing.timelineDurationUs = 10 * kSec;
    timing.srcOutUs = 3 * 3600 * kSec; // three hours: about 0.7 GB of samples at 16 kHz
    loadClip(timing);
    speech->cues = {{0, kSec, "hi"}};
    ASSERT_EQ(generate().size(), 2); // the pool's threads exist before the limit
    c->undo();
    QList<QVariant> finished;
    {
        AddressSpaceLimit limit(256LL << 20);
        if (!limit.active())
            GTEST_SKIP() << "the address-space limit does not bite in this build";
        finished = generate();
    }
    ASSERT_EQ(finished.size(), 2);
    EXPECT_FALSE(finished.at(0).toBool());
    EXPECT_EQ(finished.at(1).toString(), "Not enough memory to read the clip's sound");
    EXPECT_TRUE(c->lastMessageIsError());
}

} // namespace
