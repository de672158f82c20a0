// Noise removal: the preview pair and the whole-clip job on the stand-in DeepFilterNet model with
// generated noisy and ramp signals: where a preview starts (through speed, curve and reverse) and
// how long it is, previews replaced only on success, the clean clip added as a FLAC of exact
// length in one step and in sync after a trim during the job, the progress bands, refusals, and no file left by any
// failure. A scripted engine stands in where a test must stop the model midway or have it fail.
#include "controller/controllerharness.h"
#include "toolfixtures.h"
#include "ai/denoiser.h"
#include "media/clipdecoder.h"
#include "media/denoisecache.h"
#include "model/speedcurve.h"
#include "support/eventwait.h"
#include "support/mediafixtures.h"
#include "support/standinmodels.h"

#include <QDir>
#include <QSignalSpy>
#include <QThread>

#include <cmath>
#include <vector>

using namespace tovel;
using namespace tovel::test;

namespace {

constexpr TimeUs kSec = 1000000;
constexpr int kRate = 48000;

// Holds every channel until it is told to stop, or fails with its own error text.
class ScriptedDenoise : public DenoiseEngine {
public:
    // May be switched between jobs. When set, process() returns nothing at once and lastError()
    // supplies the text that the job is expected to report.
    bool fails = false;

    bool isModelInstalled() override { return true; }
    bool ensureLoaded() override { return true; }
    QString lastError() const override { return fails ? QStringLiteral("Noise model failed to run") : QString(); }
    int sampleRate() const override { return kRate; }
    // An empty result means that the run failed or was stopped; lastError() has a text only in the
    // first case.
    std::vector<float> process(const std::vector<float> &mono, const std::function<bool(double)> &progress) override
    {
        if (fails)
            return {};
        // 4000 rounds of 5 ms hold a channel for at least 20 s unless the callback returns false,
        // which leaves ample time for a cancel to arrive. The repeated 0.5 keeps the progress
        // callback being asked without the channel coming to an end.
        for (int i = 0; i < 4000; ++i) {
            if (!progress(0.5))
                return {};
            QThread::msleep(5);
        }
        return mono;
    }
};

// A 20-second ramp: every sample is its time / 20 s, so a file's first sample tells where it starts.
QString ramp()
{
    // Both channels carry the same ramp. In 16-bit samples one step is about 0.00003, well below
    // the tolerance of 0.0002 used when a start time is read back from a sample.
    return toolFixture(QStringLiteral("tool-ramp-20s.wav"),
                       {"-f", "lavfi", "-i", "aevalsrc=t/20|t/20:s=48000:d=20", "-c:a", "pcm_s16le"});
}

// The whole file as interleaved stereo at 48 kHz.
std::vector<float> decodeAll(const QString &path)
{
    ClipDecoder decoder;
    if (!decoder.open(path))
        return {};
    // Room for 30 s of two channels, more than the 20-second ramp needs. A longer file would be
    // cut at 30 s, so this limit has to grow with the fixtures.
    std::vector<float> all(2 * 30 * std::size_t(kRate));
    const int got = decoder.decodeAudio(0, 30 * kRate, kRate, all.data());
    // The decoder's count is in frames, so it is doubled for the two channels. A negative count
    // gives an empty result instead of a huge size.
    all.resize(2 * std::size_t(std::max(got, 0)));
    return all;
}

class NoiseRemoval : public ControllerTest {
protected:
    void SetUp() override
    {
        ControllerTest::SetUp();
        qputenv("TOVEL_DENOISE_MODEL_DIR", QFile::encodeName(standinModelDir(QStringLiteral("deepfilternet3"))));
        c = makeController();
        AiEngines engines;
        engines.denoise = std::make_shared<DeepFilterDenoiseEngine>(std::make_unique<Denoiser>());
        c->setAiEngines(engines);
        // One report sets the progress and then, when it brings one, the status.
        QObject::connect(c.get(), &AppController::denoiseProgressChanged,
                         [this] { reports.append({c->denoiseProgress(), c->denoiseStatus()}); });
        // The progress signal comes first and records the status of the stage before. The status
        // signal that follows corrects that last entry, so a stage's first progress value is filed
        // under its own name.
        QObject::connect(c.get(), &AppController::denoiseStatusChanged, [this] {
            if (!reports.isEmpty())
                reports.last().status = c->denoiseStatus();
        });
    }
    void TearDown() override
    {
        // The controller goes before the variable is unset and while the list that its signal
        // handlers write to still exists.
        c.reset();
        qunsetenv("TOVEL_DENOISE_MODEL_DIR");
        ControllerTest::TearDown();
    }

    // Track 0 a video track with the clip (type video) over [srcIn, srcOut) of the file, starting at
    // 2 s; track 1 a text track.
    void load(const QString &path, TimeUs srcIn, TimeUs srcOut, double speed = 1.0)
    {
        Project p = ProjectBuilder()
                        .track(TrackType::Video)
                        .clip(2.0, 1.0, "Voice")
                        .track(TrackType::Text)
                        .clip(0.0, 1.0, "Title")
                        .build();
        // The builder's placeholder clip gets its real source here. Path, range, speed and
        // duration are set together because they have to agree with each other.
        Clip &clip = p.tracks[0].clips[0];
        clip.path = path;
        clip.srcInUs = srcIn;
        clip.srcOutUs = srcOut;
        clip.speed = speed;
        // An 18 s range at speed 2 lasts 9 s on the timeline. A speed of 0 is divided as 1, which
        // avoids a division by zero and matches how the preview is expected to treat it.
        clip.timelineDurationUs = TimeUs(double(srcOut - srcIn) / (speed > 0.0 ? speed : 1.0));
        // A volume key of the clip's own, so a clean clip that failed to take over the source's
        // volume would be noticed.
        setKeyframe(clip.volume.keyframes, 0, 0.8);
        AppControllerTestAccess::loadProject(*c, p);
    }

    // Previews and clean clips share this directory, so one listing shows what a job added,
    // replaced or left behind.
    static QStringList denoised() { return QDir(denoiseCacheDir()).entryList(QDir::Files); }

    // Waits for the running job; for a preview the arguments of denoisePreviewReady, else of
    // denoiseFinished.
    QList<QVariant> finish(QSignalSpy &ready, QSignalSpy &finished)
    {
        // The limit is 60 s, above the 20 s or so that the scripted engine can hold one channel.
        EXPECT_TRUE(waitUntil([&] { return !c->denoising(); }, 60000));
        // Delivers signals that are still queued when the controller stops reporting a running
        // job; without this the spies could be read too early.
        QCoreApplication::processEvents();
        // Taking the entry out of the spy lets one pair of spies serve several jobs in a test. The
        // result is empty when neither signal came, so callers check its size before they index
        // it.
        if (!finished.isEmpty())
            return finished.takeFirst();
        return ready.isEmpty() ? QList<QVariant>() : ready.takeFirst();
    }

    struct Report {
        double progress;
        QString status;
    };
    // Grows over all the jobs of one test, in the order the signals came, and starts empty for the
    // next test.
    QList<Report> reports;
    std::unique_ptr<AppController> c;
};

TEST_F(NoiseRemoval, APreviewStartsWhereTheClipPlaysAndLastsAtMostEightSeconds)
{
    const QString source = ramp();
    ASSERT_FALSE(source.isEmpty());
    struct Case {
        double speed;
        double atSeconds;
        double startSeconds;
        int frames;
        bool reverse = false;
        bool curve = false;
    };
    // The clip covers source seconds 1 to 19, and the time asked for counts from the clip's own
    // start, not from its place at 2 s on the timeline. At 15 s the preview starts at 1 + 15 = 16
    // and only 3 s remain. Reversed, 0 s means the last 8 s, starting at 19 - 8 = 11, and 15 s
    // means the stretch from 19 - 15 = 4 back to 1.
    const QList<Case> cases = {
        {1.0, 0.0, 1.0, 8 * kRate},    // near the start of a long clip: exactly 8 s
        {2.0, 2.0, 5.0, 8 * kRate},    // 2 s on the timeline at speed 2 is 4 s into the source
        {1.0, 15.0, 16.0, 3 * kRate},  // the rest of the range
        {0.0, 3.0, 4.0, 8 * kRate},    // a speed of 0 counts as 1
        {1.0, 2.0, 5.0, 8 * kRate, false, true}, // through the clip's curve (2.0), not its speed
        {1.0, 0.0, 11.0, 8 * kRate, true},       // reversed: what plays first is the range's end
        {1.0, 15.0, 1.0, 3 * kRate, true},
    };
    for (const Case &k : cases) {
        load(source, kSec, 19 * kSec, k.speed);
        if (k.reverse || k.curve) {
            Project p = c->project();
            Clip &clip = p.tracks[0].clips[0];
            clip.reverse = k.reverse;
            if (k.curve) {
                // The clip's plain speed stays 1 here. Asked at 2 s, the curve leads to source
                // second 1 + 2 * 2 = 5, while the plain speed would give 3, so the start tells
                // which of the two was used.
                clip.speedCurve = constantSpeedCurve(2.0);
                // The duration has to follow the curve over the 18 s of source, otherwise the clip
                // would contradict itself.
                clip.timelineDurationUs = speedCurveTimelineDuration(clip.speedCurve, 18 * kSec);
            }
            AppControllerTestAccess::loadProject(*c, p);
        }
        QSignalSpy ready(c.get(), &AppController::denoisePreviewReady);
        QSignalSpy finished(c.get(), &AppController::denoiseFinished);
        c->previewDenoise(0, 0, k.atSeconds);
        EXPECT_TRUE(c->denoising());
        const QList<QVariant> args = finish(ready, finished);
        ASSERT_EQ(args.size(), 2) << k.atSeconds;
        ASSERT_TRUE(finished.isEmpty()) << k.atSeconds;
        SCOPED_TRACE(k.reverse ? "reversed" : k.curve ? "curve" : "plain");
        const QString original = args.at(0).toString();
        const QString clean = args.at(1).toString();
        EXPECT_TRUE(original.endsWith(QStringLiteral("-original.flac"))) << original.toStdString();
        EXPECT_TRUE(clean.endsWith(QStringLiteral("-preview.flac"))) << clean.toStdString();
        const std::vector<float> untouched = decodeAll(original);
        // 8 s make 768000 values: 48000 frames a second times two channels. An exact count catches
        // a preview that is off by even one frame.
        ASSERT_EQ(untouched.size(), 2 * std::size_t(k.frames)) << k.atSeconds;
        // The ramp's value is its time divided by 20, so a start at 5 s reads 0.25. The tolerance
        // of 0.0002 allows for 4 ms.
        EXPECT_NEAR(untouched.front(), k.startSeconds / 20.0, 2e-4) << k.atSeconds;
        // The start is read from the untouched file because the model may change the level of the
        // clean one; for that file the length is what counts, so that the two can be compared side
        // by side.
        EXPECT_EQ(decodeAll(clean).size(), 2 * std::size_t(k.frames)) << k.atSeconds;
        EXPECT_EQ(c->denoiseStatus(), QStringLiteral("Ready"));
        EXPECT_EQ(c->denoiseProgress(), 1.0);
        // A finished preview speaks through its signal and status and leaves the general message
        // empty.
        EXPECT_TRUE(c->lastMessage().isEmpty());
    }
}

TEST_F(NoiseRemoval, APreviewReplacesThePreviousPairOnlyWhenItSucceeds)
{
    load(noisySine(), 0, 3 * kSec);
    QSignalSpy ready(c.get(), &AppController::denoisePreviewReady);
    QSignalSpy finished(c.get(), &AppController::denoiseFinished);
    c->previewDenoise(0, 0, 0.5);
    const QList<QVariant> first = finish(ready, finished);
    ASSERT_EQ(first.size(), 2);
    c->previewDenoise(0, 0, 1.0);
    const QList<QVariant> second = finish(ready, finished);
    ASSERT_EQ(second.size(), 2);
    // The second job deletes the first pair once its own is ready, so repeated previews do not
    // pile up in the cache.
    EXPECT_FALSE(QFile::exists(first.at(0).toString()));
    EXPECT_FALSE(QFile::exists(first.at(1).toString()));
    EXPECT_TRUE(QFile::exists(second.at(0).toString()));
    EXPECT_TRUE(QFile::exists(second.at(1).toString()));
    const QStringList kept = denoised();
    EXPECT_EQ(kept.size(), 2);

    // Asked beyond the end: the last microsecond of the range, too short to process.
    c->previewDenoise(0, 0, 10.0);
    const QList<QVariant> failed = finish(ready, finished);
    ASSERT_EQ(failed.size(), 2);
    EXPECT_FALSE(failed.at(0).toBool());
    EXPECT_EQ(failed.at(1).toString(), QStringLiteral("Clip is too short to process"));
    EXPECT_EQ(c->lastMessage(), QStringLiteral("Clip is too short to process"));
    EXPECT_EQ(c->denoiseStatus(), QStringLiteral("Clip is too short to process"));
    EXPECT_EQ(c->denoiseProgress(), 0.0);
    // The same two names as before: the failed request neither removed the pair that can still be
    // played nor added a file.
    EXPECT_EQ(denoised(), kept);
}

TEST_F(NoiseRemoval, ApplyAddsTheCleanClipOnAnAudioTrackInOneStep)
{
    load(noisySine(), 500000, 2500000);
    const Project before = c->project();
    QSignalSpy ready(c.get(), &AppController::denoisePreviewReady);
    QSignalSpy finished(c.get(), &AppController::denoiseFinished);
    c->applyDenoise(0, 0);
    // This message is there as soon as the call returns, before the job has ended.
    EXPECT_EQ(c->lastMessage(), QStringLiteral("Removing noise..."));
    const QList<QVariant> args = finish(ready, finished);
    ASSERT_EQ(args.size(), 2);
    EXPECT_TRUE(args.at(0).toBool());
    EXPECT_EQ(args.at(1).toString(), QStringLiteral("Noise removed"));
    EXPECT_EQ(c->lastMessage(), QStringLiteral("Noise removed"));
    EXPECT_EQ(c->denoiseStatus(), QStringLiteral("Done"));

    const Project &p = c->project();
    // The new audio track goes in at the top, so the source's track moves from 0 to 1 and the text
    // track from 1 to 2. Indexes taken before the job no longer fit.
    ASSERT_EQ(p.tracks.size(), 3);
    EXPECT_EQ(p.tracks.at(0).type, TrackType::Audio);
    EXPECT_EQ(p.tracks.at(1), before.tracks.at(0)); // the source clip is untouched
    ASSERT_EQ(p.tracks.at(0).clips.size(), 1);
    const Clip &clean = p.tracks.at(0).clips.at(0);
    const Clip &source = before.tracks.at(0).clips.at(0);
    EXPECT_EQ(clean.type, ClipType::Audio);
    EXPECT_EQ(clean.name, QStringLiteral("Voice (denoised)"));
    EXPECT_NE(clean.id, source.id);
    // The clean file holds only the source range from 0.5 s to 2.5 s, so the clip plays it from 0
    // to 2 s and not at the source's own times.
    EXPECT_EQ(clean.srcInUs, 0);
    EXPECT_EQ(clean.srcOutUs, 2 * kSec);
    EXPECT_EQ(clean.timelineStartUs, source.timelineStartUs);
    EXPECT_EQ(clean.timelineDurationUs, source.timelineDurationUs);
    EXPECT_EQ(clean.volume, source.volume);
    EXPECT_EQ(clean.mask, ClipMask());
    EXPECT_TRUE(clean.path.startsWith(denoiseCacheDir()));
    EXPECT_TRUE(clean.path.endsWith(QStringLiteral(".flac")));
    // A file with the preview ending would be open to deletion by the next preview, while the
    // project still needs this one.
    EXPECT_FALSE(clean.path.endsWith(QStringLiteral("-preview.flac")));
    EXPECT_EQ(c->selectedTrack(), 0);
    EXPECT_EQ(c->selectedClip(), 0);

    // Exactly the source range, cleaned: the stand-in passes the signal through (scaled).
    const std::vector<float> cleaned = decodeAll(clean.path);
    ASSERT_EQ(cleaned.size(), 2 * std::size_t(2 * kRate));
    const std::vector<float> original = decodeAll(source.path);
    double cross = 0.0;
    double power = 0.0;
    for (std::size_t i = 0; i < cleaned.size(); ++i) {
        // The clean file starts 0.5 s into the source: 24000 frames of two channels are 48000
        // values, which happens to equal kRate.
        cross += double(cleaned[i]) * original[i + std::size_t(kRate)];
        power += double(original[i + std::size_t(kRate)]) * original[i + std::size_t(kRate)];
    }
    // The factor that best fits the source to the clean signal, by least squares. It takes out the
    // model's overall scaling so that only a difference in shape or timing is left.
    const double gain = cross / power;
    EXPECT_GT(gain, 0.5);
    double residual = 0.0;
    for (std::size_t i = 0; i < cleaned.size(); ++i)
        residual += std::pow(cleaned[i] - gain * original[i + std::size_t(kRate)], 2.0);
    // What the scaled source does not explain must stay below 1 % of its power. A shift in time
    // would leave far more than that even if the length were right.
    EXPECT_LT(residual, 0.01 * gain * gain * power);

    // Each stage reports inside its band.
    const QList<QPair<QString, QPair<double, double>>> bands = {
        {QStringLiteral("Reading audio\u2026"), {0.05, 0.25}},
        {QStringLiteral("Removing noise (left)\u2026"), {0.25, 0.6}},
        {QStringLiteral("Removing noise (right)\u2026"), {0.6, 0.95}},
        {QStringLiteral("Writing audio\u2026"), {0.95, 1.0}},
    };
    for (const auto &band : bands) {
        int seen = 0;
        for (const Report &r : reports) {
            // Reports at 1.0 mark the end of the job and are left out, so that they do not count
            // as proof that the writing stage reported.
            if (r.status != band.first || r.progress >= 1.0)
                continue;
            ++seen;
            EXPECT_GE(r.progress, band.second.first - 1e-9) << band.first.toStdString();
            EXPECT_LE(r.progress, band.second.second + 1e-9) << band.first.toStdString();
        }
        // Without this count a stage that never reported would pass, since the range checks above
        // would simply not run.
        EXPECT_GT(seen, 0) << band.first.toStdString();
    }

    // One undo takes back the track, the clip and whatever else came with them, so the whole
    // result was a single step.
    AppControllerTestAccess::undoStack(*c).undo();
    EXPECT_EQ(c->project(), before);
}

TEST_F(NoiseRemoval, TheCleanClipKeepsInSyncWithATrimMadeDuringTheJob)
{
    load(ramp(), 2 * kSec, 6 * kSec);
    QSignalSpy ready(c.get(), &AppController::denoisePreviewReady);
    QSignalSpy finished(c.get(), &AppController::denoiseFinished);
    c->applyDenoise(0, 0);
    // The left edge trimmed in by 1 s while the job reads the range it was given.
    c->editProject(QStringLiteral("Trim"), [](Project &p) {
        // In point, timeline start and duration move together, as a left trim does: the clip now
        // covers source 3 s to 6 s and starts at 3 s on the timeline. The job still works on 2 s
        // to 6 s.
        Clip &clip = p.tracks[0].clips[0];
        clip.srcInUs += kSec;
        clip.timelineStartUs += kSec;
        clip.timelineDurationUs -= kSec;
        return true;
    });
    // A copy, because the finished job puts a new track at index 0 and the trimmed clip is no
    // longer found there.
    const Clip trimmed = c->project().tracks.at(0).clips.at(0);
    const QList<QVariant> args = finish(ready, finished);
    ASSERT_EQ(args.size(), 2);
    EXPECT_TRUE(args.at(0).toBool());
    const Clip &clean = c->project().tracks.at(0).clips.at(0);
    // The file begins at the job's in point (2 s): the trimmed clip plays it from 1 s on.
    EXPECT_EQ(clean.srcInUs, kSec);
    // The out point also counts from the job's in point: 6 s - 2 s = 4 s. The file keeps the whole
    // range that was read, including the second that was trimmed away.
    EXPECT_EQ(clean.srcOutUs, 4 * kSec);
    EXPECT_EQ(clean.timelineStartUs, trimmed.timelineStartUs);
    EXPECT_EQ(clean.timelineDurationUs, trimmed.timelineDurationUs);
    const std::vector<float> file = decodeAll(clean.path);
    ASSERT_EQ(file.size(), 2 * std::size_t(4 * kRate));
    // Two values a frame, so index 2 * 48000 is the frame at 1 s. It holds source second 3, which
    // the ramp gives as 0.15.
    EXPECT_NEAR(file.at(2 * std::size_t(kRate)), 3.0 / 20.0, 2e-4); // source 3 s at file 1 s

    // Trimmed out past the range that was cleaned: nothing of it is placed and no file stays.
    const QStringList kept = denoised();
    load(ramp(), 2 * kSec, 6 * kSec);
    const Project before = c->project();
    c->applyDenoise(0, 0);
    Project widened = before;
    // The clip now needs source 2 s to 7 s, but the job was given only 2 s to 6 s. A clean clip
    // made from that would lack its last second.
    widened.tracks[0].clips[0].srcOutUs = 7 * kSec;
    widened.tracks[0].clips[0].timelineDurationUs = 5 * kSec;
    c->editProject(QStringLiteral("Trim"), [&](Project &p) {
        p = widened;
        return true;
    });
    const QList<QVariant> refused = finish(ready, finished);
    ASSERT_EQ(refused.size(), 2);
    EXPECT_FALSE(refused.at(0).toBool());
    EXPECT_EQ(refused.at(1).toString(),
              QStringLiteral("The clip was trimmed while noise was removed \u2014 remove noise again"));
    EXPECT_EQ(c->project().tracks, widened.tracks);
    // The listing was taken after the first job, so that job's file has to remain while the
    // refused one's is gone.
    EXPECT_EQ(denoised(), kept);
}

TEST_F(NoiseRemoval, CommandsRefuseWithTheirMessages)
{
    struct Case {
        const char *what;
        std::function<void(Project &)> prepare;
        int track;
        int clip;
        QString message;
    };
    // An index without a clip is refused silently, with an empty message. The cases without media
    // and with an empty range are refused for having no audio, before a job starts.
    const QList<Case> cases = {
        {"a text clip", [](Project &) {}, 1, 0, "Select a video or audio clip"},
        {"out of range", [](Project &) {}, 0, 1, ""},
        {"no media", [](Project &p) { p.tracks[0].clips[0].path.clear(); }, 0, 0, "Clip has no audio"},
        {"an empty range", [](Project &p) { p.tracks[0].clips[0].srcOutUs = p.tracks[0].clips[0].srcInUs; }, 0, 0,
         "Clip has no audio"},
    };
    for (const Case &k : cases) {
        for (bool preview : {true, false}) {
            load(noisySine(), 0, kSec);
            Project p = c->project();
            k.prepare(p);
            AppControllerTestAccess::loadProject(*c, p);
            // Clears the message first. Otherwise the text of the case before could pass as this
            // one's, and the silent refusal could not be told from a leftover.
            AppControllerTestAccess::refuse(*c, QString());
            if (preview)
                c->previewDenoise(k.track, k.clip, 0.0);
            else
                c->applyDenoise(k.track, k.clip);
            EXPECT_EQ(c->lastMessage(), k.message) << k.what << preview;
            EXPECT_FALSE(c->denoising()) << k.what << preview;
        }
    }
    // Checked once after all the refusals: since none of them started a job, the cache directory
    // is still empty.
    EXPECT_TRUE(denoised().isEmpty());

    load(noisySine(), 0, kSec);
    QSignalSpy ready(c.get(), &AppController::denoisePreviewReady);
    QSignalSpy finished(c.get(), &AppController::denoiseFinished);
    c->previewDenoise(0, 0, 0.0);
    // Preview and whole-clip run share one job slot, so the second command is turned away although
    // it is of the other kind.
    c->applyDenoise(0, 0);
    EXPECT_EQ(c->lastMessage(), QStringLiteral("Noise removal already in progress"));
    // The first job is allowed to end before the test does; the refused command must not have
    // disturbed it.
    finish(ready, finished);
    EXPECT_TRUE(c->denoiseAvailable());
}

TEST_F(NoiseRemoval, AWholeClipRunCoversAtMostTwentyMinutes)
{
    // The whole source range is held in memory: a longer one is refused before anything is read.
    load(noisySine(), 0, kSec);
    Project p = c->project();
    p.tracks[0].clips[0].srcInUs = 0;
    // One microsecond past 20 minutes, the smallest range that is refused. The file itself is far
    // shorter, so the range in the clip decides, not the length of the media.
    p.tracks[0].clips[0].srcOutUs = 20LL * 60 * kSec + 1;
    AppControllerTestAccess::loadProject(*c, p);
    c->applyDenoise(0, 0);
    EXPECT_EQ(c->lastMessage(), "Noise removal covers at most 20 minutes of a clip at a time");
    EXPECT_TRUE(c->lastMessageIsError());
    EXPECT_FALSE(c->denoising());
    EXPECT_EQ(c->project(), p);
    EXPECT_TRUE(denoised().isEmpty());
}

TEST_F(NoiseRemoval, FailedJobsLeaveNoFileAndTheProjectAsItWas)
{
    VideoFixture silent;
    silent.seconds = 1.0;
    const QString noAudio = makeVideo(silent);
    ASSERT_FALSE(noAudio.isEmpty());
    // One engine serves all the scripted runs, and its flag is set again before each of them.
    auto scripted = std::make_shared<ScriptedDenoise>();
    struct Case {
        const char *what;
        QString path;
        bool scriptedEngine;
        bool fails;
        QString cancelAtStatus;
        QString message;
        bool error;
    };
    // A scripted engine stays in the controller for the cases after it, as nothing puts the real
    // one back. Cases that need the real one therefore have to stand before the scripted ones.
    const QList<Case> cases = {
        {"a file without sound", noAudio, false, false, {}, "No audio decoded", true},
        {"the model fails", noisySine(), true, true, {}, "Noise model failed to run", true},
        {"cancelled during the left channel", noisySine(), true, false, QStringLiteral("Removing noise (left)\u2026"),
         "Noise removal cancelled", false},
    };
    for (const Case &k : cases) {
        for (bool preview : {false, true}) {
            if (k.scriptedEngine) {
                scripted->fails = k.fails;
                AiEngines engines;
                engines.denoise = scripted;
                c->setAiEngines(engines);
            }
            load(k.path, 0, kSec);
            const Project before = c->project();
            QSignalSpy ready(c.get(), &AppController::denoisePreviewReady);
            QSignalSpy finished(c.get(), &AppController::denoiseFinished);
            QMetaObject::Connection cancel;
            if (!k.cancelAtStatus.isEmpty()) {
                // Cancels from within the status signal, so the stop falls in a known stage. The
                // scripted engine is then held in its loop and ends when the progress callback
                // next returns false.
                cancel = QObject::connect(c.get(), &AppController::denoiseStatusChanged, [&] {
                    if (c->denoiseStatus() == k.cancelAtStatus)
                        c->cancelDenoise();
                });
            }
            if (preview)
                c->previewDenoise(0, 0, 0.0);
            else
                c->applyDenoise(0, 0);
            const QList<QVariant> args = finish(ready, finished);
            // The handler refers to variables of this round of the loop, so it must be gone before
            // the next round begins.
            QObject::disconnect(cancel);
            ASSERT_EQ(args.size(), 2) << k.what;
            EXPECT_FALSE(args.at(0).toBool()) << k.what;
            EXPECT_EQ(args.at(1).toString(), k.message) << k.what << preview;
            EXPECT_EQ(c->lastMessage(), k.message) << k.what;
            EXPECT_EQ(c->lastMessageIsError(), k.error) << k.what;
            // Message, status and signal all carry the same text, whichever place the interface
            // reads it from.
            EXPECT_EQ(c->denoiseStatus(), k.message) << k.what;
            EXPECT_EQ(c->project(), before) << k.what;
            // Holds for both kinds of job in each round, so a file left by one round would also
            // show up in the next.
            EXPECT_TRUE(denoised().isEmpty()) << k.what << preview << denoised().join(' ').toStdString();
        }
    }
}

TEST_F(NoiseRemoval, AClipDeletedDuringTheJobTakesTheResultWithIt)
{
    load(noisySine(), 0, kSec);
    QSignalSpy ready(c.get(), &AppController::denoisePreviewReady);
    QSignalSpy finished(c.get(), &AppController::denoiseFinished);
    c->applyDenoise(0, 0);
    // The clip is removed after the job was started, so the job still has its source but no longer
    // a clip to place the result beside.
    c->editProject(QStringLiteral("Delete"), [](Project &p) {
        p.tracks[0].clips.clear();
        return true;
    });
    // Taken after the deletion: the finished job must neither bring the clip back nor add a track
    // of its own.
    const Project before = c->project();
    const QList<QVariant> args = finish(ready, finished);
    ASSERT_EQ(args.size(), 2);
    EXPECT_FALSE(args.at(0).toBool());
    EXPECT_EQ(args.at(1).toString(), QStringLiteral("The clip no longer exists"));
    EXPECT_EQ(c->lastMessage(), QStringLiteral("The clip no longer exists"));
    EXPECT_EQ(c->project(), before);
    // With no clip in the project to use it, the cleaned audio must not stay behind in the cache.
    EXPECT_TRUE(denoised().isEmpty());
}

} // namespace
