// Face detection: the scan on the stand-in face models over a generated lossless clip (a face on
// its first three frames), the track saved and attached in one step, the visible-frames text,
// refusals, cancel, no faces, a clip deleted meanwhile, clearing; and the smoothing over time.
#include "controller/controllerharness.h"
#include "controller/facetracksmoothing.h"
#include "ai/facefixtures.h"
#include "ai/facelandmarker.h"
#include "ai/facemodelfixtures.h"
#include "ai/facetrack.h"
#include "support/eventwait.h"
#include "support/mediafixtures.h"
#include "support/standinmodels.h"

#include <QDir>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QUuid>

#include <cmath>

using namespace tovel;
using namespace tovel::test;

namespace {

constexpr TimeUs kSec = 1000000;
// Serves as the size of the drawn pictures, the project canvas and the base for normalised
// positions, so the expected face centre fits the clip only while all three use this one value.
const QSize kFrame(256, 144);

// Five frames at 5 fps, PNG in Matroska so that the detector's marker pixel survives: a face on
// frames 0 to 2, black after. Test processes run side by side, so each draws its frames in a folder
// of its own; the shared maker muxes them under a private name and moves the file into place.
QString faceVideo()
{
    const QString path = QDir(fixtureDirectory()).filePath(QStringLiteral("tool-faces.mkv"));
    // The path is fixed, so a later test or run takes the finished clip from here. A missing file
    // has size 0, as has an empty one, and both go on to be made.
    if (QFileInfo(path).size() > 0)
        return path;
    const QString frames = QDir(fixtureDirectory())
                               .filePath(QStringLiteral("tool-faces-frames-") +
                                         QUuid::createUuid().toString(QUuid::WithoutBraces).left(8));
    QDir().mkpath(frames);
    const facedrawing::Face face = facedrawing::cellFace(kFrame, 16, 4, 4, 48);
    bool drawn = true;
    // The first picture that fails to save ends the loop, ffmpeg is then skipped and the returned
    // path is empty, which the assertion in SetUp reports.
    for (int i = 0; i < 5 && drawn; ++i) {
        const QImage image =
            facedrawing::drawFaces(kFrame, i < 3 ? QList<facedrawing::Face>{face} : QList<facedrawing::Face>{});
        // Numbered from 0 without padding, f0.png to f4.png, to match the f%d.png pattern handed
        // to ffmpeg below.
        drawn = image.save(QDir(frames).filePath(QStringLiteral("f%1.png").arg(i)));
    }
    const QString made =
        drawn ? makeWithFfmpeg(path, {"-framerate", "5", "-i", QDir(frames).filePath("f%d.png"), "-c:v", "png"})
              : QString();
    // Runs after the muxing, which reads these pictures, and also when drawing failed, so no
    // folder is left behind either way.
    QDir(frames).removeRecursively();
    return made;
}

class FaceDetection : public ControllerTest {
protected:
    void SetUp() override
    {
        ControllerTest::SetUp();
        qputenv("TOVEL_FACE_MODEL_DIR", QFile::encodeName(standinModelDir(QStringLiteral("face"))));
        c = makeController();
        AiEngines engines;
        engines.faces = std::make_shared<LandmarkerFaceEngine>(std::make_unique<FaceLandmarker>());
        c->setAiEngines(engines);
        video = faceVideo();
        ASSERT_FALSE(video.isEmpty());
    }
    void TearDown() override
    {
        // The controller goes first, while the model folder variable and the base fixture's set-up
        // are still in place.
        c.reset();
        qunsetenv("TOVEL_FACE_MODEL_DIR");
        ControllerTest::TearDown();
    }

    // Track 0: the face clip over [srcIn, srcOut); track 1: an audio clip.
    void load(TimeUs srcIn, TimeUs srcOut, const QString &path = QString())
    {
        Project p = ProjectBuilder()
                        .canvas(kFrame.width(), kFrame.height(), 5)
                        .track(TrackType::Video)
                        .clip(2.0, 1.0, "Faces")
                        .track(TrackType::Audio)
                        .clip(0.0, 1.0, "Tone")
                        .build();
        Clip &clip = p.tracks[0].clips[0];
        // An empty argument means the fixture clip, not a clip without media. A test that needs no
        // media has to clear the path in the project afterwards, as the refusal cases do.
        clip.path = path.isEmpty() ? video : path;
        clip.srcInUs = srcIn;
        clip.srcOutUs = srcOut;
        AppControllerTestAccess::loadProject(*c, p);
    }

    // Runs one scan to its end and returns the arguments of the finished signal: success, then
    // message. On a timeout it records a failure and returns an empty list, so the size needs
    // checking before the entries are read.
    QList<QVariant> scan(int track = 0, int clip = 0)
    {
        // Connected before the scan starts, so that a signal sent early would be counted too.
        QSignalSpy finished(c.get(), &AppController::faceDetectionFinished);
        c->detectFacesForClip(track, clip);
        EXPECT_TRUE(waitUntil([&] { return finished.count() == 1; }, 60000));
        return finished.isEmpty() ? QList<QVariant>() : finished.first();
    }

    // Lists the whole track folder rather than one clip's file, so an unattached or half-finished
    // file left by a failed scan would show up as well.
    static QStringList trackFiles() { return QDir(FaceTrack::trackDir()).entryList(QDir::Files); }

    std::unique_ptr<AppController> c;
    QString video;
};

TEST_F(FaceDetection, AScanSavesAndAttachesTheTrackInOneStep)
{
    // At 5 fps a frame lasts 200000 us, so 200000 to 1000000 holds four frames. Of these, clip
    // frames 1 and 2 show the face and 3 and 4 are black.
    load(200000, kSec); // frames 1 to 4: the face on two of four
    QStringList statuses;
    // Reads the status at each change, because the passing texts are already replaced by "Done"
    // when the scan returns.
    QObject::connect(c.get(), &AppController::faceDetectStatusChanged, [&] { statuses.append(c->faceDetectStatus()); });
    const Project before = c->project();
    const QList<QVariant> result = scan();
    ASSERT_EQ(result.size(), 2);
    const QString message = QStringLiteral("Face detection complete \u2014 a face was visible in 2 of 4 frames");
    EXPECT_TRUE(result.at(0).toBool());
    EXPECT_EQ(result.at(1).toString(), message);
    EXPECT_EQ(c->lastMessage(), message);
    EXPECT_EQ(statuses.first(), QStringLiteral("Getting ready\u2026"));
    EXPECT_TRUE(statuses.contains(QStringLiteral("Scanning frame 4 of 4\u2026")));
    EXPECT_EQ(statuses.last(), QStringLiteral("Done"));
    EXPECT_EQ(c->faceDetectProgress(), 1.0);

    const Clip &clip = c->project().tracks.at(0).clips.at(0);
    EXPECT_EQ(clip.faceTrackSrcOffsetUs, 200000);
    ASSERT_TRUE(QFile::exists(clip.faceTrackPath));
    // The project from before the scan with just the two track fields filled in: comparing the
    // whole project shows that the scan changed nothing else.
    Project expected = before;
    expected.tracks[0].clips[0].faceTrackPath = clip.faceTrackPath;
    expected.tracks[0].clips[0].faceTrackSrcOffsetUs = 200000;
    EXPECT_EQ(c->project(), expected);
    EXPECT_EQ(AppControllerTestAccess::undoStack(*c).undoText(), QStringLiteral("Detect Faces"));
    EXPECT_EQ(c->selectedTrack(), 0);
    EXPECT_EQ(c->selectedClip(), 0);

    FaceTrack track;
    ASSERT_TRUE(FaceTrack::load(clip.faceTrackPath, &track, nullptr));
    EXPECT_EQ(track.fps, 5);
    EXPECT_EQ(track.startSrcUs, 200000);
    ASSERT_EQ(track.frames.size(), 4);
    ASSERT_FALSE(track.frames.at(0).isEmpty());
    ASSERT_TRUE(track.frames.at(0).at(0).valid);
    // The same arguments as in faceVideo, so this is the face that was drawn. Change both
    // together.
    const facedrawing::Face face = facedrawing::cellFace(kFrame, 16, 4, 4, 48);
    const QPointF centre = facedrawing::normalised(face.centre, kFrame);
    EXPECT_NEAR(track.frames.at(0).at(0).center.x(), centre.x(), 0.02);
    EXPECT_NEAR(track.frames.at(0).at(0).center.y(), centre.y(), 0.03);
    // Track frames count from the start of the scanned range, so 2 and 3 are clip frames 3 and 4,
    // the black ones. A black frame may hold no entries or invalid ones; both pass.
    for (int f = 2; f < 4; ++f) {
        for (const FaceLandmarks &l : track.frames.at(f))
            EXPECT_FALSE(l.valid) << f;
    }

    // Every frame with a face.
    load(0, 600000);
    // 0 to 600000 us is frames 0 to 2, all with the face, and the message then leaves out the
    // count.
    EXPECT_EQ(scan().at(1).toString(), QStringLiteral("Face detection complete"));
}

TEST_F(FaceDetection, CommandsRefuseWithTheirMessages)
{
    struct Case {
        const char *what;
        std::function<void(Project &)> prepare;
        int track;
        int clip;
        QString message;
    };
    const QList<Case> cases = {
        {"an audio clip", [](Project &) {}, 1, 0, "Select a video clip to detect faces in"},
        {"out of range", [](Project &) {}, 0, 3, ""},
        {"no media", [](Project &p) { p.tracks[0].clips[0].path.clear(); }, 0, 0, "Clip has no video to scan"},
        {"an empty range", [](Project &p) { p.tracks[0].clips[0].srcOutUs = 0; }, 0, 0, "Clip has no video to scan"},
    };
    for (const Case &k : cases) {
        load(0, kSec);
        Project p = c->project();
        k.prepare(p);
        AppControllerTestAccess::loadProject(*c, p);
        // The case before leaves its message behind. Replacing it with an empty one lets the
        // out-of-range case, which expects no text, tell silence from a stale message.
        AppControllerTestAccess::refuse(*c, QString());
        c->detectFacesForClip(k.track, k.clip);
        EXPECT_EQ(c->lastMessage(), k.message) << k.what;
        EXPECT_FALSE(c->faceDetecting()) << k.what;
        EXPECT_EQ(c->project(), p) << k.what;
    }

    load(0, kSec);
    QSignalSpy finished(c.get(), &AppController::faceDetectionFinished);
    c->detectFacesForClip(0, 0);
    EXPECT_EQ(c->lastMessage(), QStringLiteral("Detecting faces..."));
    // No events have been processed since the first call, so that scan is still under way and the
    // second request is turned down.
    c->detectFacesForClip(0, 0);
    EXPECT_EQ(c->lastMessage(), QStringLiteral("Face detection already in progress"));
    // Waits out the first scan, so that it does not run on into the teardown.
    ASSERT_TRUE(waitUntil([&] { return finished.count() == 1; }, 60000));
    EXPECT_TRUE(c->faceDetectionAvailable());
}

TEST_F(FaceDetection, FailedScansLeaveTheProjectAndNoFile)
{
    struct Case {
        const char *what;
        TimeUs srcIn;
        bool cancelAtOnce;
        QString message;
        bool error;
    };
    const QList<Case> cases = {
        {"no face on any frame", 600000, false, "No faces found in this clip", true},
        {"cancelled before the first frame", 0, true, "Face detection cancelled", false},
    };
    for (const Case &k : cases) {
        load(k.srcIn, kSec);
        const Project before = c->project();
        QSignalSpy finished(c.get(), &AppController::faceDetectionFinished);
        c->detectFacesForClip(0, 0);
        if (k.cancelAtOnce)
            c->cancelFaceDetection();
        ASSERT_TRUE(waitUntil([&] { return finished.count() == 1; }, 60000)) << k.what;
        EXPECT_FALSE(finished.first().at(0).toBool()) << k.what;
        EXPECT_EQ(finished.first().at(1).toString(), k.message) << k.what;
        EXPECT_EQ(c->lastMessage(), k.message) << k.what;
        EXPECT_EQ(c->lastMessageIsError(), k.error) << k.what;
        EXPECT_EQ(c->faceDetectStatus(), k.message) << k.what;
        EXPECT_EQ(c->faceDetectProgress(), 0.0) << k.what;
        EXPECT_EQ(c->project(), before) << k.what;
        EXPECT_TRUE(trackFiles().isEmpty()) << k.what;
    }
}

TEST_F(FaceDetection, AClipDeletedDuringTheScanTakesItsTrackWithIt)
{
    load(0, kSec);
    QSignalSpy finished(c.get(), &AppController::faceDetectionFinished);
    c->detectFacesForClip(0, 0);
    // The clip goes before the event loop gets to run, so the result arrives for a clip that is no
    // longer there.
    c->editProject(QStringLiteral("Delete"), [](Project &p) {
        p.tracks[0].clips.removeAt(0);
        return true;
    });
    // Taken after the deletion: the late result must neither bring the clip back nor alter what
    // remains.
    const Project before = c->project();
    ASSERT_TRUE(waitUntil([&] { return finished.count() == 1; }, 60000));
    EXPECT_FALSE(finished.first().at(0).toBool());
    EXPECT_EQ(finished.first().at(1).toString(), QStringLiteral("Scanned clip no longer exists"));
    EXPECT_EQ(c->lastMessage(), QStringLiteral("Scanned clip no longer exists"));
    EXPECT_EQ(c->project(), before);
    EXPECT_TRUE(trackFiles().isEmpty());
}

TEST_F(FaceDetection, ClearingDetachesTheTrackAndKeepsTheFile)
{
    load(0, 600000);
    scan();
    const QString path = c->project().tracks.at(0).clips.at(0).faceTrackPath;
    ASSERT_FALSE(path.isEmpty());
    c->clearFaceTrack(0, 0);
    const Clip &clip = c->project().tracks.at(0).clips.at(0);
    EXPECT_TRUE(clip.faceTrackPath.isEmpty());
    EXPECT_EQ(clip.faceTrackSrcOffsetUs, 0);
    // The file has to outlive the clearing, because undo restores just the path and would
    // otherwise point at nothing.
    EXPECT_TRUE(QFile::exists(path));
    EXPECT_EQ(AppControllerTestAccess::undoStack(*c).undoText(), QStringLiteral("Clear Face Track"));
    AppControllerTestAccess::undoStack(*c).undo();
    // Read afresh from the project instead of through the reference above, since undo may have
    // replaced the clip it refers to.
    EXPECT_EQ(c->project().tracks.at(0).clips.at(0).faceTrackPath, path);

    // A clip without a face track, and an address out of range: no step.
    const int steps = AppControllerTestAccess::undoStack(*c).count();
    c->clearFaceTrack(1, 0);
    c->clearFaceTrack(4, 0);
    EXPECT_EQ(AppControllerTestAccess::undoStack(*c).count(), steps);
}

// ---- smoothing

FaceLandmarks invalid()
{
    // A default-constructed entry counts as not valid; the cases below use it for a slot that is
    // present but has no face.
    return FaceLandmarks();
}

FaceLandmarks withAngle(double base, double angle)
{
    FaceLandmarks f = faceFrom(base);
    f.angle = angle;
    return f;
}

// The window is the frame itself and up to two on either side, cut short at the ends of the track
// rather than padded. The divisor is therefore 3 for the first and last of four frames and 4 for
// the second.
TEST(FaceTrackSmoothing, EachValidEntryBecomesTheMeanOfItsWindow)
{
    const FaceLandmarks a = faceFrom(0.0);
    const FaceLandmarks b = faceFrom(0.3);
    const FaceLandmarks c = faceFrom(0.6);
    const FaceLandmarks d = faceFrom(0.9);
    FaceTrack track;
    track.frames = {{a}, {b}, {c}, {d}};
    smoothFaceTrack(track);
    // Frame 0 averages frames 0..2, frame 1 frames 0..3, frame 3 frames 1..3.
    const auto mean = [](const QList<FaceLandmarks> &window) {
        double sum = 0.0;
        for (const FaceLandmarks &f : window)
            sum += f.leftEye.x();
        return sum / window.size();
    };
    EXPECT_NEAR(track.frames.at(0).at(0).leftEye.x(), mean({a, b, c}), 1e-12);
    EXPECT_NEAR(track.frames.at(1).at(0).leftEye.x(), mean({a, b, c, d}), 1e-12);
    EXPECT_NEAR(track.frames.at(3).at(0).leftEye.x(), mean({b, c, d}), 1e-12);
    const FaceLandmarks &s = track.frames.at(1).at(0);
    EXPECT_NEAR(s.chin.y(), (a.chin.y() + b.chin.y() + c.chin.y() + d.chin.y()) / 4, 1e-12);
    EXPECT_NEAR(s.center.x(), (a.center.x() + b.center.x() + c.center.x() + d.center.x()) / 4, 1e-12);
    EXPECT_NEAR(s.rx, (a.rx + b.rx + c.rx + d.rx) / 4, 1e-12);
    EXPECT_NEAR(s.eyeRadius, (a.eyeRadius + b.eyeRadius + c.eyeRadius + d.eyeRadius) / 4, 1e-12);
    // Presence is the frame's own; means are of the frames as they were, not of smoothed ones.
    EXPECT_EQ(s.presence, b.presence);
    EXPECT_TRUE(s.valid);
}

TEST(FaceTrackSmoothing, EntriesWithoutEnoughValidNeighboursAndShortTracksStay)
{
    const FaceLandmarks a = faceFrom(0.1);
    const FaceLandmarks b = faceFrom(0.5);
    struct Case {
        const char *what;
        QList<QList<FaceLandmarks>> frames;
    };
    // Two frames are too short a track even though both are valid. In the others the track is long
    // enough, but no valid entry lies within two frames of another in the same slot.
    const QList<Case> cases = {
        {"two frames", {{a}, {b}}},
        {"isolated among invalid entries", {{invalid()}, {invalid()}, {a}, {invalid()}, {invalid()}}},
        {"isolated among missing slots", {{}, {}, {a}, {}, {}}},
        {"neighbours three frames away", {{b}, {}, {}, {a}, {}, {}, {b}}},
    };
    for (const Case &k : cases) {
        FaceTrack track;
        track.frames = k.frames;
        smoothFaceTrack(track);
        EXPECT_EQ(track.frames, k.frames) << k.what;
    }

    // Slot 1 is smoothed on its own, slot 0 left alone where it has no neighbours.
    FaceTrack track;
    // Slot 1 holds a, b, b, so its first frame becomes (a + 2b) / 3. Slot 0 is valid in the middle
    // frame alone and keeps its value.
    track.frames = {{invalid(), a}, {a, b}, {invalid(), b}};
    smoothFaceTrack(track);
    EXPECT_EQ(track.frames.at(1).at(0), a);
    EXPECT_NEAR(track.frames.at(0).at(1).nose.x(), (a.nose.x() + b.nose.x() + b.nose.x()) / 3, 1e-12);
}

TEST(FaceTrackSmoothing, AnglesAverageAroundTheCircle)
{
    const auto smoothed = [](double first, double second) {
        FaceTrack track;
        // The invalid third frame brings the track to the three frames that smoothing needs and
        // adds nothing to the mean, so the result is the mean of the two given angles.
        track.frames = {{withAngle(0.1, first)}, {withAngle(0.2, second)}, {invalid()}};
        smoothFaceTrack(track);
        return track.frames.at(0).at(0).angle;
    };
    // Either side of the half turn: about plus or minus pi, not 0.
    EXPECT_NEAR(std::abs(smoothed(3.1, -3.1)), M_PI, 1e-9);
    // Away from the half turn the circular mean of two angles equals the plain one: 0.2 and 0.4
    // give 0.3.
    EXPECT_NEAR(smoothed(0.2, 0.4), 0.3, 1e-12);
}

} // namespace
