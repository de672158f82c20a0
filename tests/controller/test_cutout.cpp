// Subject cut-out: the session (frame, clicks, live mask and its burst rule) and the tracking job on
// the stand-in SAM 2.1 models with a generated moving-box clip, its two output modes as one undo step
// each, and its refusals, cancel, a subject found nowhere and a clip deleted meanwhile. A scripted
// engine stands in where a test has to hold predictions back.
#include "controller/controllerharness.h"
#include "toolfixtures.h"
#include "ai/mattereader.h"
#include "support/eventwait.h"
#include "support/standinmodels.h"

#include <QDir>
#include <QMutex>
#include <QSemaphore>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QThreadPool>

using namespace tovel;
using namespace tovel::test;

namespace {

constexpr TimeUs kSec = 1000000;

// A change of the project as one undo step, as an edit elsewhere in the editor makes it.
void editProject(AppController &c, const std::function<void(Project &)> &change)
{
    c.editProject(QStringLiteral("Edit"), [&](Project &p) {
        change(p);
        return true;
    });
}

// Every frame encodes at once; each prediction waits until the test lets it go, and the prompts and
// the most predictions ever running at once are recorded.
class ScriptedCutout : public CutoutEngine {
public:
    bool isModelInstalled() override { return true; }
    QString modelVariant() override { return QStringLiteral("scripted"); }
    bool ensureLoaded() override { return true; }
    QString lastError() const override { return {}; }
    Sam2Embedding encodeFrame(const QImage &frame) override
    {
        Sam2Embedding e;
        e.frameSize = frame.size();
        e.valid = true;
        return e;
    }
    Sam2MaskResult predict(const Sam2Embedding &embedding, const Sam2Prompt &prompt) override
    {
        {
            QMutexLocker lock(&m_mutex);
            m_prompts.append(prompt);
            m_maxRunning = std::max(m_maxRunning, ++m_running);
        }
        m_release.acquire();
        {
            QMutexLocker lock(&m_mutex);
            --m_running;
        }
        Sam2MaskResult r;
        r.mask = QImage(embedding.frameSize, QImage::Format_Grayscale8);
        r.mask.fill(int(prompt.points.size()));
        r.valid = true;
        return r;
    }
    std::unique_ptr<CutoutTracker> createTracker() override { return nullptr; }

    void release(int n = 1) { m_release.release(n); }
    QList<Sam2Prompt> prompts() const
    {
        QMutexLocker lock(&m_mutex);
        return m_prompts;
    }
    int maxRunning() const
    {
        QMutexLocker lock(&m_mutex);
        return m_maxRunning;
    }

private:
    mutable QMutex m_mutex;
    QList<Sam2Prompt> m_prompts;
    int m_running = 0;
    int m_maxRunning = 0;
    QSemaphore m_release;
};

class Cutout : public ControllerTest {
protected:
    void SetUp() override
    {
        ControllerTest::SetUp();
        qputenv("TOVEL_SAM2_MODEL_DIR", QFile::encodeName(standinModelDir(QStringLiteral("sam2"))));
        c = makeController(nullptr, &views);
        AiEngines engines;
        engines.cutout = std::make_shared<Sam2CutoutEngine>(std::make_unique<Sam2Segmenter>());
        c->setAiEngines(engines);
        box = boxVideo();
        ASSERT_FALSE(box.isEmpty());
    }
    void TearDown() override
    {
        c.reset();
        qunsetenv("TOVEL_SAM2_MODEL_DIR");
        ControllerTest::TearDown();
    }

    // One video track (index 0) holding the box clip from srcIn to srcOut at 5 fps, then an audio
    // track with a clip without media.
    void loadBoxProject(TimeUs srcIn = 0, TimeUs srcOut = kSec, const QString &path = QString())
    {
        Project p = ProjectBuilder().canvas(320, 180, 5).track(TrackType::Video).clip(1.0, 1.0, "Box")
                        .track(TrackType::Audio).clip(0.0, 1.0, "Tone").build();
        Clip &clip = p.tracks[0].clips[0];
        clip.path = path.isEmpty() ? box : path;
        clip.srcInUs = srcIn;
        clip.srcOutUs = srcOut;
        clip.timelineDurationUs = srcOut - srcIn;
        AppControllerTestAccess::loadProject(*c, p);
    }

    bool waitForFrame() { return waitUntil([&] { return !c->segmentEncoding(); }); }

    QStringList mattes() const
    {
        return QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/mattes"))
            .entryList(QDir::Files);
    }

    // Runs the session's job to its end; the finished signal's arguments.
    QList<QVariant> runSession(const QString &mode)
    {
        QSignalSpy finished(c.get(), &AppController::segmentationFinished);
        c->runSegmentationSession(mode);
        EXPECT_TRUE(waitUntil([&] { return finished.count() == 1; }, 60000));
        return finished.isEmpty() ? QList<QVariant>() : finished.first();
    }

    // A session on the box clip at its start, with one click at x pixels (on the box when the clip
    // starts at the source's start).
    void clickTheBox(double x = 50.0)
    {
        c->beginSegmentationSession(0, 0, 1.0);
        ASSERT_TRUE(waitForFrame());
        c->addSegmentationPoint(x / 320.0, 0.5, true);
    }

    // Lets every task still running land its result.
    static void settle()
    {
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::processEvents();
    }

    RecordingViews views;
    std::unique_ptr<AppController> c;
    QString box;
};

TEST_F(Cutout, TheSessionShowsTheFrameAndTheMaskAroundAClick)
{
    loadBoxProject();
    QSignalSpy session(c.get(), &AppController::segmentSessionChanged);
    c->beginSegmentationSession(0, 0, 1.0);
    EXPECT_TRUE(c->segmentSessionActive());
    EXPECT_FALSE(c->segmentationForTemplate());
    EXPECT_TRUE(c->segmentEncoding());
    ASSERT_TRUE(waitForFrame());
    EXPECT_EQ(c->segmentFrameSize(), QSize(320, 180));
    ASSERT_FALSE(views.segmentFrame.isNull());
    EXPECT_GT(qGray(views.segmentFrame.pixel(50, 90)), 200); // the box at the clip's start
    EXPECT_TRUE(views.segmentMask.isNull());
    EXPECT_TRUE(c->lastMessage().isEmpty());

    const int revision = c->segmentRevision();
    c->addSegmentationPoint(50.0 / 320.0, 0.5, true);
    const QVariantList points = c->segmentPoints();
    ASSERT_EQ(points.size(), 1);
    EXPECT_EQ(points.first().toMap().keys(), (QStringList{"include", "x", "y"}));
    EXPECT_TRUE(points.first().toMap().value("include").toBool());
    ASSERT_TRUE(waitUntil([&] { return !views.segmentMask.isNull(); }));
    EXPECT_GT(c->segmentRevision(), revision);
    EXPECT_EQ(views.segmentMask.size(), QSize(320, 180));
    EXPECT_EQ(qGray(views.segmentMask.pixel(50, 90)), 255);
    EXPECT_EQ(qGray(views.segmentMask.pixel(300, 170)), 0);
    EXPECT_EQ(c->segmentationModelVariant(), QStringLiteral("plus"));
    EXPECT_TRUE(c->segmentationAvailable());

    // Clearing the points takes the mask away at once.
    c->clearSegmentationPoints();
    EXPECT_TRUE(views.segmentMask.isNull());
    EXPECT_TRUE(c->segmentPoints().isEmpty());

    c->endSegmentationSession();
    EXPECT_FALSE(c->segmentSessionActive());
    EXPECT_TRUE(views.segmentFrame.isNull());
    EXPECT_EQ(c->segmentFrameSize(), QSize());
    EXPECT_GE(session.count(), 4);
}

TEST_F(Cutout, MovingTheFrameClearsThePointsAndWaitsForTheFrameInFlight)
{
    loadBoxProject();
    c->beginSegmentationSession(0, 0, 1.0);
    // Refused while the first frame is on its way: the session keeps the clip's start.
    c->setSegmentationFrame(1.4);
    ASSERT_TRUE(waitForFrame());
    EXPECT_GT(qGray(views.segmentFrame.pixel(50, 90)), 200);
    c->addSegmentationPoint(0.2, 0.5, true);
    ASSERT_EQ(c->segmentPoints().size(), 1);

    c->setSegmentationFrame(1.4);
    EXPECT_TRUE(c->segmentPoints().isEmpty());
    // No clicks while the frame is encoded.
    c->addSegmentationPoint(0.2, 0.5, true);
    EXPECT_TRUE(c->segmentPoints().isEmpty());
    ASSERT_TRUE(waitForFrame());
    EXPECT_LT(qGray(views.segmentFrame.pixel(50, 90)), 40);  // the box has moved on
    EXPECT_GT(qGray(views.segmentFrame.pixel(290, 90)), 200);
}

TEST_F(Cutout, AFrameArrivingAfterTheSessionClosedIsIgnored)
{
    loadBoxProject();
    c->beginSegmentationSession(0, 0, 1.0);
    c->endSegmentationSession();
    settle();
    EXPECT_TRUE(views.segmentFrame.isNull());
    EXPECT_FALSE(c->segmentEncoding());
    EXPECT_EQ(c->segmentFrameSize(), QSize());
}

TEST_F(Cutout, ANewSessionShowsItsOwnClipEvenWhileThePreviousFrameIsOnItsWay)
{
    loadBoxProject();
    // A second clip on another track, whose frame has no box.
    editProject(*c, [&](Project &p) {
        Clip other = p.tracks[0].clips[0];
        other.id = newId();
        other.path = blackVideo();
        insertTrackAt(p, 0, ClipType::Video);
        p.tracks[0].clips.append(other);
    });
    c->beginSegmentationSession(1, 0, 1.0); // the box clip, now on track 1
    c->beginSegmentationSession(0, 0, 1.0); // at once the black one
    EXPECT_TRUE(c->segmentEncoding());
    ASSERT_TRUE(waitForFrame());
    settle(); // the first frame's result lands too
    ASSERT_FALSE(views.segmentFrame.isNull());
    EXPECT_LT(qGray(views.segmentFrame.pixel(50, 90)), 40);
}

TEST_F(Cutout, BurstsOfClicksRunOnePredictionAtATimeAndEndWithTheFinalPoints)
{
    auto scripted = std::make_shared<ScriptedCutout>();
    AiEngines engines;
    engines.cutout = scripted;
    c->setAiEngines(engines);
    loadBoxProject();
    c->beginSegmentationSession(0, 0, 1.0);
    ASSERT_TRUE(waitForFrame());

    c->addSegmentationPoint(0.1, 0.1, true);
    ASSERT_TRUE(waitUntil([&] { return scripted->prompts().size() == 1; }));
    c->addSegmentationPoint(0.2, 0.2, false);
    c->addSegmentationPoint(0.3, 0.3, true);
    c->removeSegmentationPoint(0);
    c->addSegmentationPoint(0.4, 0.4, true);
    EXPECT_EQ(scripted->prompts().size(), 1);

    scripted->release();
    ASSERT_TRUE(waitUntil([&] { return scripted->prompts().size() == 2; }));
    // The superseded result shows nothing; the next prediction has the final three points.
    EXPECT_TRUE(views.segmentMask.isNull());
    const Sam2Prompt last = scripted->prompts().last();
    EXPECT_EQ(last.points, (QList<QPointF>{{0.2 * 320, 0.2 * 180}, {0.3 * 320, 0.3 * 180}, {0.4 * 320, 0.4 * 180}}));
    EXPECT_EQ(last.labels, (QList<int>{0, 1, 1}));
    scripted->release();
    ASSERT_TRUE(waitUntil([&] { return !views.segmentMask.isNull(); }));
    EXPECT_EQ(qGray(views.segmentMask.pixel(0, 0)), 3);
    waitUntil([] { return false; }, 200);
    EXPECT_EQ(scripted->prompts().size(), 2);
    EXPECT_EQ(scripted->maxRunning(), 1);

    // A session closed and opened again while a prediction is out still runs one at a time.
    c->addSegmentationPoint(0.5, 0.5, true);
    ASSERT_TRUE(waitUntil([&] { return scripted->prompts().size() == 3; }));
    c->endSegmentationSession();
    c->beginSegmentationSession(0, 0, 1.0);
    ASSERT_TRUE(waitForFrame());
    c->addSegmentationPoint(0.6, 0.6, true);
    waitUntil([] { return false; }, 200);
    EXPECT_EQ(scripted->prompts().size(), 3);
    scripted->release(2);
    ASSERT_TRUE(waitUntil([&] { return scripted->prompts().size() == 4; }));
    EXPECT_EQ(scripted->prompts().last().points, (QList<QPointF>{{0.6 * 320, 0.6 * 180}}));
    ASSERT_TRUE(waitUntil([&] { return !views.segmentMask.isNull(); }));
    EXPECT_EQ(scripted->maxRunning(), 1);
}

TEST_F(Cutout, PointEditsShowAtOnceWhileTheMaskIsStillBeingPredicted)
{
    auto scripted = std::make_shared<ScriptedCutout>();
    AiEngines engines;
    engines.cutout = scripted;
    c->setAiEngines(engines);
    loadBoxProject();
    c->beginSegmentationSession(0, 0, 1.0);
    ASSERT_TRUE(waitForFrame());
    const auto xs = [&] {
        QList<double> out;
        for (const QVariant &p : c->segmentPoints())
            out.append(p.toMap().value("x").toDouble());
        return out;
    };

    QSignalSpy changed(c.get(), &AppController::segmentSessionChanged);
    c->addSegmentationPoint(0.1, 0.1, true);
    ASSERT_TRUE(waitUntil([&] { return scripted->prompts().size() == 1; }));
    c->addSegmentationPoint(0.2, 0.2, true);
    c->addSegmentationPoint(0.3, 0.3, false);
    // The window draws the markers from the published list while the prediction is held: each edit
    // is announced with the list as it now is, so a marker's index names its own point.
    EXPECT_EQ(changed.count(), 3);
    EXPECT_EQ(xs(), (QList<double>{0.1, 0.2, 0.3}));
    c->removeSegmentationPoint(0);
    EXPECT_EQ(changed.count(), 4);
    EXPECT_EQ(xs(), (QList<double>{0.2, 0.3}));
    // The marker now drawn at index 1 is the point at 0.3.
    c->removeSegmentationPoint(1);
    EXPECT_EQ(xs(), (QList<double>{0.2}));
    scripted->release(2);
    ASSERT_TRUE(waitUntil([&] { return !views.segmentMask.isNull(); }));
    EXPECT_EQ(scripted->prompts().last().points, (QList<QPointF>{{0.2 * 320, 0.2 * 180}}));
}

TEST_F(Cutout, CommandsRefuseWithTheirMessages)
{
    loadBoxProject();
    const QVariantList click{QVariantMap{{"x", 0.15}, {"y", 0.5}}};
    struct Case {
        const char *what;
        std::function<void()> prepare;
        std::function<void()> command;
        QString message;
    };
    const QList<Case> cases = {
        {"session on an audio clip", [] {}, [&] { c->beginSegmentationSession(1, 0, 0.0); },
         "Select a video clip to cut out"},
        {"session out of range", [] {}, [&] { c->beginSegmentationSession(0, 5, 0.0); }, ""},
        {"job on an audio clip", [] {}, [&] { c->segmentClip(1, 0, click, "clips"); },
         "Select a video clip to cut out"},
        {"job out of range", [] {}, [&] { c->segmentClip(2, 0, click, "clips"); }, ""},
        {"job without media", [&] { editProject(*c, [](Project &p) { p.tracks[0].clips[0].path.clear(); }); },
         [&] { c->segmentClip(0, 0, click, "clips"); }, "This clip has no video to cut out"},
        {"job on an empty range",
         [&] { editProject(*c, [](Project &p) { p.tracks[0].clips[0].srcOutUs = p.tracks[0].clips[0].srcInUs; }); },
         [&] { c->segmentClip(0, 0, click, "clips"); }, "This clip has no video to cut out"},
        {"job without points", [] {}, [&] { c->segmentClip(0, 0, {}, "clips"); }, "Click the subject first"},
    };
    for (const Case &k : cases) {
        loadBoxProject();
        k.prepare();
        AppControllerTestAccess::refuse(*c, QString());
        const Project before = c->project();
        k.command();
        EXPECT_EQ(c->lastMessage(), k.message) << k.what;
        EXPECT_EQ(c->project(), before) << k.what;
        EXPECT_FALSE(c->segmenting()) << k.what;
        EXPECT_FALSE(c->segmentSessionActive()) << k.what;
    }

    // A second job while one runs.
    loadBoxProject();
    QSignalSpy finished(c.get(), &AppController::segmentationFinished);
    c->segmentClip(0, 0, click, "mask");
    ASSERT_TRUE(c->segmenting());
    c->segmentClip(0, 0, click, "mask");
    EXPECT_EQ(c->lastMessage(), QStringLiteral("Cutout is already running"));
    ASSERT_TRUE(waitUntil([&] { return finished.count() == 1; }, 60000));
}

TEST_F(Cutout, ClipsModeAddsASubjectAndABackgroundCopyOnTopInOneStep)
{
    // From 0.2 s to 1.0 s: four frames, the box in the first two.
    loadBoxProject(200000, kSec);
    clickTheBox(170.0);
    QStringList statuses;
    QObject::connect(c.get(), &AppController::segmentStatusChanged, [&] { statuses.append(c->segmentStatus()); });
    const Project before = c->project();
    const QList<QVariant> result = runSession(QString());
    ASSERT_EQ(result.size(), 2);
    EXPECT_TRUE(result.at(0).toBool());
    const QString message = QStringLiteral("Cutout complete \u2014 subject cut out on 2 of 4 frames");
    EXPECT_EQ(result.at(1).toString(), message);
    EXPECT_EQ(c->lastMessage(), message);
    EXPECT_FALSE(c->lastMessageIsError());
    EXPECT_EQ(statuses.first(), QStringLiteral("Getting ready\u2026"));
    EXPECT_TRUE(statuses.contains(QStringLiteral("Processing frame 4 of 4\u2026")));
    EXPECT_EQ(statuses.last(), QStringLiteral("Done"));
    EXPECT_EQ(c->segmentProgress(), 1.0);
    EXPECT_FALSE(c->segmenting());

    const Project &p = c->project();
    ASSERT_EQ(p.tracks.size(), before.tracks.size() + 2);
    EXPECT_EQ(p.tracks.at(2), before.tracks.at(0)); // the clip cut out stays as it was
    const Clip &fg = p.tracks.at(0).clips.last();
    const Clip &bg = p.tracks.at(1).clips.last();
    EXPECT_EQ(fg.name, QStringLiteral("Box (foreground)"));
    EXPECT_EQ(bg.name, QStringLiteral("Box (background)"));
    for (const Clip *part : {&fg, &bg}) {
        EXPECT_EQ(part->mask.shape, MaskShape::Matte);
        EXPECT_EQ(part->mask.matteSrcOffsetUs, 200000);
        EXPECT_NE(part->id, before.tracks.at(0).clips.at(0).id);
        EXPECT_EQ(part->timelineStartUs, before.tracks.at(0).clips.at(0).timelineStartUs);
    }
    EXPECT_FALSE(fg.mask.invert);
    EXPECT_TRUE(bg.mask.invert);
    EXPECT_EQ(fg.mask.mattePath, bg.mask.mattePath);
    EXPECT_EQ(c->selectedTrack(), 0);
    EXPECT_EQ(c->selectedClip(), 0);

    // The matte: one frame per frame period, white where the box was, black once it is gone.
    const mattereader::Matte matte = mattereader::read(fg.mask.mattePath);
    ASSERT_TRUE(matte.error.isEmpty()) << matte.error.toStdString();
    ASSERT_EQ(matte.pictures.size(), 4);
    EXPECT_EQ(QSize(matte.width, matte.height), QSize(320, 180));
    EXPECT_EQ(matte.frameRate.num, 5);
    const auto luma = [&](int frame, int x, int y) { return quint8(matte.pictures.at(frame).luma.at(y * 320 + x)); };
    EXPECT_EQ(luma(0, 140 + 30, 90), 255); // the box at 0.2 s: x 140 .. 200
    EXPECT_EQ(luma(0, 20, 10), 0);
    for (int frame = 2; frame < 4; ++frame)
        EXPECT_EQ(matte.pictures.at(frame).luma.count(char(0)), 320 * 180) << frame;

    AppControllerTestAccess::undoStack(*c).undo();
    EXPECT_EQ(c->project(), before);
    EXPECT_TRUE(QFile::exists(fg.mask.mattePath)); // undo may bring it back
}

TEST_F(Cutout, MaskModeChangesOnlyTheClipsMaskAndAnyOtherModeMakesClips)
{
    // One microsecond of source is one frame.
    loadBoxProject(0, 1);
    clickTheBox();
    const Project before = c->project();
    const QList<QVariant> result = runSession(QStringLiteral("mask"));
    ASSERT_EQ(result.size(), 2);
    EXPECT_EQ(result.at(1).toString(), QStringLiteral("Cutout complete"));
    const Clip &clip = c->project().tracks.at(0).clips.at(0);
    EXPECT_EQ(clip.mask.shape, MaskShape::Matte);
    EXPECT_FALSE(clip.mask.invert);
    EXPECT_EQ(mattereader::read(clip.mask.mattePath).pictures.size(), 1);
    Project expected = before;
    expected.tracks[0].clips[0].mask = clip.mask;
    EXPECT_EQ(c->project(), expected);
    EXPECT_EQ(AppControllerTestAccess::undoStack(*c).count(), 1);
    EXPECT_EQ(AppControllerTestAccess::undoStack(*c).undoText(), QStringLiteral("Cut out subject"));
    EXPECT_EQ(c->selectedTrack(), 0);
    EXPECT_EQ(c->selectedClip(), 0);

    loadBoxProject(0, 1);
    clickTheBox();
    runSession(QStringLiteral("cut it out"));
    EXPECT_EQ(c->project().tracks.size(), 4);
    EXPECT_EQ(c->project().tracks.at(0).clips.last().name, QStringLiteral("Box (foreground)"));
}

TEST_F(Cutout, ASubjectFoundOnNoFrameFailsAndLeavesNoMatte)
{
    loadBoxProject(0, kSec, blackVideo());
    c->beginSegmentationSession(0, 0, 1.0);
    ASSERT_TRUE(waitForFrame());
    c->addSegmentationPoint(0.5, 0.5, true);
    const Project before = c->project();
    const QList<QVariant> result = runSession(QStringLiteral("mask"));
    ASSERT_EQ(result.size(), 2);
    EXPECT_FALSE(result.at(0).toBool());
    EXPECT_EQ(result.at(1).toString(), QStringLiteral("Subject not found in this clip"));
    EXPECT_EQ(c->lastMessage(), QStringLiteral("Subject not found in this clip"));
    EXPECT_TRUE(c->lastMessageIsError());
    EXPECT_EQ(c->segmentStatus(), QStringLiteral("Subject not found in this clip"));
    EXPECT_EQ(c->segmentProgress(), 0.0);
    EXPECT_EQ(c->project(), before);
    EXPECT_EQ(AppControllerTestAccess::undoStack(*c).count(), 0);
    EXPECT_TRUE(mattes().isEmpty()) << mattes().join(' ').toStdString();
}

TEST_F(Cutout, CancellingStopsBeforeTheNextFrameAndLeavesNothing)
{
    loadBoxProject(0, 2 * kSec); // ten frames
    clickTheBox();
    QObject::connect(c.get(), &AppController::segmentProgressChanged, [&] {
        if (c->segmentProgress() > 0.0)
            c->cancelSegmentation();
    });
    const Project before = c->project();
    const QList<QVariant> result = runSession(QStringLiteral("clips"));
    ASSERT_EQ(result.size(), 2);
    EXPECT_FALSE(result.at(0).toBool());
    EXPECT_EQ(result.at(1).toString(), QStringLiteral("Cutout cancelled"));
    EXPECT_FALSE(c->lastMessageIsError());
    EXPECT_EQ(c->project(), before);
    EXPECT_TRUE(mattes().isEmpty());
    // The session stays open for another try.
    EXPECT_TRUE(c->segmentSessionActive());
}

TEST_F(Cutout, TheJobFindsItsClipByIdAndAGoneClipTakesTheMatteWithIt)
{
    loadBoxProject();
    clickTheBox();
    QSignalSpy finished(c.get(), &AppController::segmentationFinished);
    c->runSegmentationSession(QStringLiteral("mask"));
    // A track added above while it runs moves the clip to track 1.
    editProject(*c, [](Project &p) { insertTrackAt(p, 0, ClipType::Video); });
    ASSERT_EQ(c->project().tracks.at(1).clips.at(0).name, QStringLiteral("Box"));
    ASSERT_TRUE(waitUntil([&] { return finished.count() == 1; }, 60000));
    EXPECT_TRUE(finished.first().at(0).toBool());
    EXPECT_EQ(c->project().tracks.at(1).clips.at(0).mask.shape, MaskShape::Matte);

    // Deleted while the job runs: the matte goes and the job does not report success.
    loadBoxProject();
    const QStringList kept = mattes();
    clickTheBox();
    c->runSegmentationSession(QStringLiteral("clips"));
    editProject(*c, [](Project &p) { p.tracks[0].clips.removeAt(0); });
    const Project before = c->project();
    ASSERT_TRUE(waitUntil([&] { return finished.count() == 2; }, 60000));
    EXPECT_FALSE(finished.last().at(0).toBool());
    EXPECT_EQ(finished.last().at(1).toString(), QStringLiteral("That clip no longer exists"));
    EXPECT_EQ(c->lastMessage(), QStringLiteral("That clip no longer exists"));
    EXPECT_TRUE(c->lastMessageIsError());
    EXPECT_EQ(c->project(), before);
    EXPECT_EQ(mattes(), kept);
}

} // namespace
