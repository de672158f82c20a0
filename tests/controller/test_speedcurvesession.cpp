// The speed-curve session with the real clip preview player on a generated clip (sound to the
// private null output): opening, the normalised point rows, audition and seeking, applying as a
// retimed copy with its keyframes moved, the moved-clip refusal, and removing a clip's curve.
#include "controller/controllerharness.h"
#include "controller/keyframeretiming.h"
#include "model/keyframetrack.h"
#include "model/speedcurve.h"
#include "support/eventwait.h"
#include "support/mediafixtures.h"

#include <QSignalSpy>

using namespace tovel;
using namespace tovel::test;

namespace {

// TimeUs counts whole microseconds, so 2 * kSec is exactly 2 s and lengths can be compared without
// a tolerance.
constexpr TimeUs kSec = 1000000;

// Gives a row with only its position and speed. The handle and corner keys are left out, so the
// session has to fill them in itself.
QVariantMap point(double pos, double speed)
{
    return {{"pos", pos}, {"speed", speed}};
}

// Drops the handles and the corner flag of each row. What is left is compared with ==, so the
// expected numbers in the tests must be exact doubles.
QList<QPair<double, double>> posAndSpeed(const QVariantList &rows)
{
    QList<QPair<double, double>> out;
    for (const QVariant &row : rows)
        out.append({row.toMap().value("pos").toDouble(), row.toMap().value("speed").toDouble()});
    return out;
}

class SpeedCurveSessionTest : public ControllerTest {
protected:
    void SetUp() override
    {
        ControllerTest::SetUp();
        VideoFixture fixture;
        fixture.seconds = 4.0;
        fixture.withAudio = true;
        QString error;
        video = makeVideo(fixture, &error);
        // A fatal failure in SetUp keeps the test body from running, so no test reaches a
        // controller that was never made. The fixture's own error text goes into the report.
        ASSERT_FALSE(video.isEmpty()) << error.toStdString();
        c = makeController();
    }

    // Track 0: a text clip; track 1: the video clip at 1 s over the whole 4 s source at the speed,
    // with opacity keys at 0 and 2 s and a linked partner on track 2.
    void load(double speed = 1.0)
    {
        Project p = ProjectBuilder()
                        .track(TrackType::Text)
                        .clip(0.0, 1.0, "Title")
                        .track(TrackType::Video)
                        .clip(1.0, 4.0, "Run")
                        .track(TrackType::Audio)
                        .clip(1.0, 4.0, "Run sound")
                        .build();
        Clip &clip = p.tracks[1].clips[0];
        clip.path = video;
        clip.filmstripPath = QStringLiteral("/strips/run.png");
        // The source end is set by hand to the full 4 s, whatever the speed is. The length on the
        // timeline is worked out separately below.
        clip.srcOutUs = 4 * kSec;
        clip.speed = speed;
        // Source length divided by speed: 2.0 gives 2 s and 0.5 gives 8 s. A speed of zero or less
        // counts as 1.0 and gives 4 s, which also avoids dividing by zero.
        clip.timelineDurationUs = TimeUs(4 * kSec / (speed > 0.0 ? speed : 1.0));
        clip.linkId = newId();
        // The linked clip on track 2 carries the sound, so the video's own is switched off. The
        // applying test checks that the copy drops both the link and this flag.
        clip.suppressEmbeddedAudio = true;
        setKeyframe(clip.opacity.keyframes, 0, 1.0);
        setKeyframe(clip.opacity.keyframes, 2 * kSec, 0.5);
        EffectInstance effect;
        effect.catalogId = QStringLiteral("color_tint");
        // A key inside an effect's parameter, at the same 2 s as the second opacity key, so that a
        // test can see both kinds of track being moved.
        setKeyframe(effect.paramKeyframes[QStringLiteral("amount")].keyframes, 2 * kSec, 0.25);
        clip.effects.append(effect);
        p.tracks[2].clips[0].path = video;
        // Both clips must hold the same id to count as partners, so it is copied from the video
        // clip rather than made anew.
        p.tracks[2].clips[0].linkId = clip.linkId;
        AppControllerTestAccess::loadProject(*c, p);
    }

    QString video;
    std::unique_ptr<AppController> c;
};

TEST_F(SpeedCurveSessionTest, OpeningOnAClipShowsItsSpeedAsTwoPoints)
{
    load(2.0);
    // The main playback is started first, so that the check for it being stopped after opening
    // means something.
    c->setPlaying(true);
    QSignalSpy session(c.get(), &AppController::speedCurveSessionChanged);
    QSignalSpy curve(c.get(), &AppController::speedCurveChanged);
    c->beginSpeedCurveSession(1, 0);
    EXPECT_FALSE(c->playing());
    EXPECT_TRUE(c->speedCurveSessionActive());
    EXPECT_GE(session.count(), 1);
    EXPECT_GE(curve.count(), 1);
    const QVariantList rows = c->speedCurvePoints();
    EXPECT_EQ(posAndSpeed(rows), (QList<QPair<double, double>>{{0.0, 2.0}, {1.0, 2.0}}));
    // A QVariantMap returns its keys sorted, hence the alphabetical list. Every row carries all
    // seven keys, even though this clip had no curve to take handles from.
    EXPECT_EQ(rows.first().toMap().keys(), (QStringList{"corner", "inDx", "inDy", "outDx", "outDy", "pos", "speed"}));
    EXPECT_DOUBLE_EQ(c->speedCurveSourceDuration(), 4.0);
    // 4 s of source at a constant 2.0 play in 2 s.
    EXPECT_NEAR(c->speedCurveRetimedDuration(), 2.0, 1e-6);
    EXPECT_EQ(c->speedCurveClipName(), QStringLiteral("Run"));
    EXPECT_EQ(c->speedCurveClipPath(), video);
    EXPECT_EQ(c->speedCurveFilmstripPath(), QStringLiteral("/strips/run.png"));
    EXPECT_EQ(c->speedCurvePosition(), 0.0);
    // The player's first picture arrives.
    const int revision = c->speedCurveRevision();
    // The revision was read before waiting, so only a picture that arrives afterwards ends the
    // wait. ASSERT is used because the frame size below means nothing without one.
    ASSERT_TRUE(waitUntil([&] { return c->speedCurveRevision() > revision; }));
    EXPECT_EQ(c->speedCurveFrameSize(), QSize(320, 180));

    // Closing must leave nothing of the clip behind: the rows, path and duration read as empty or
    // zero again.
    c->endSpeedCurveSession();
    EXPECT_FALSE(c->speedCurveSessionActive());
    EXPECT_TRUE(c->speedCurvePoints().isEmpty());
    EXPECT_EQ(c->speedCurveClipPath(), QString());
    EXPECT_EQ(c->speedCurveSourceDuration(), 0.0);
}

TEST_F(SpeedCurveSessionTest, OpeningRefusesClipsWithoutMedia)
{
    struct Case {
        const char *what;
        // Changes a copy of the freshly loaded project, which is then loaded in place of the
        // first. Cases that need no change pass an empty function.
        std::function<void(Project &)> prepare;
        int track;
        QString message;
    };
    // A clip of the wrong kind and a clip without usable media each give their own message, while
    // an address outside the project is refused silently. The empty range is made by pulling the
    // source end back to 0.
    const QList<Case> cases = {
        {"a text clip", [](Project &) {}, 0, "Custom speed works on video and audio clips"},
        {"no media", [](Project &p) { p.tracks[1].clips[0].path.clear(); }, 1,
         "This clip has no media to speed up or slow down"},
        {"an empty range", [](Project &p) { p.tracks[1].clips[0].srcOutUs = 0; }, 1,
         "This clip has no media to speed up or slow down"},
        {"out of range", [](Project &) {}, 5, ""},
    };
    for (const Case &k : cases) {
        // Loaded anew for each case, so that a path or range cleared by one case does not reach
        // the next.
        load();
        Project p = c->project();
        k.prepare(p);
        AppControllerTestAccess::loadProject(*c, p);
        // Puts an empty message in place before opening. Otherwise text from the previous case
        // could satisfy the check, or spoil the last case, which expects none.
        AppControllerTestAccess::refuse(*c, QString());
        c->beginSpeedCurveSession(k.track, 0);
        EXPECT_EQ(c->lastMessage(), k.message) << k.what;
        EXPECT_FALSE(c->speedCurveSessionActive()) << k.what;
    }
    // An audio clip is fine.
    c->beginSpeedCurveSession(2, 0);
    // The last case changes nothing in the project, so the audio clip still has the media path
    // that load() gave it.
    EXPECT_TRUE(c->speedCurveSessionActive());
}

TEST_F(SpeedCurveSessionTest, PointsComeBackNormalised)
{
    load();
    c->beginSpeedCurveSession(1, 0);
    struct Case {
        const char *what;
        QVariantList given;
        QList<QPair<double, double>> expected;
    };
    // In the first case the points are sorted to 0.1, 0.4, 0.7; then the first moves to 0 and the
    // last to 1, each with its own speed. A single point cannot span the clip, so the result is no
    // curve at all rather than a constant one.
    const QList<Case> cases = {
        {"out of order, ends pinned",
         {point(0.7, 1.0), point(0.1, 2.0), point(0.4, 3.0)},
         {{0.0, 2.0}, {0.4, 3.0}, {1.0, 1.0}}},
        {"speeds held to 0.1 .. 8", {point(0.0, 20.0), point(1.0, 0.01)}, {{0.0, 8.0}, {1.0, 0.1}}},
        {"a missing speed reads 1", {QVariantMap{{"pos", 0.0}}, point(1.0, 2.0)}, {{0.0, 1.0}, {1.0, 2.0}}},
        {"one point empties the curve", {point(0.5, 2.0)}, {}},
    };
    for (const Case &k : cases) {
        // A new spy for each case, so that the count covers this one call. Even the case that
        // empties the curve must announce a change.
        QSignalSpy changed(c.get(), &AppController::speedCurveChanged);
        c->setSpeedCurvePoints(k.given);
        EXPECT_GE(changed.count(), 1) << k.what;
        EXPECT_EQ(posAndSpeed(c->speedCurvePoints()), k.expected) << k.what;
    }
    // The player follows the curve: a constant 0.5 doubles the length.
    c->setSpeedCurvePoints({point(0.0, 0.5), point(1.0, 0.5)});
    EXPECT_NEAR(c->speedCurveRetimedDuration(), 8.0, 1e-6);
    // Handles are kept inside the gaps to the neighbours.
    c->setSpeedCurvePoints({QVariantMap{{"pos", 0.0}, {"speed", 1.0}, {"outDx", 0.9}, {"corner", true}},
                            QVariantMap{{"pos", 0.5}, {"speed", 1.0}, {"inDx", -0.8}}, point(1.0, 1.0)});
    const QVariantList rows = c->speedCurvePoints();
    // The handle asked for 0.9, but the next point is only 0.5 away, so it stops at 0.5. The
    // inward handle of the second point is held the same way, from -0.8 to -0.5.
    EXPECT_NEAR(rows.at(0).toMap().value("outDx").toDouble(), 0.5, 1e-12);
    EXPECT_TRUE(rows.at(0).toMap().value("corner").toBool());
    EXPECT_NEAR(rows.at(1).toMap().value("inDx").toDouble(), -0.5, 1e-12);
}

TEST_F(SpeedCurveSessionTest, SeeksWorkInRetimedAndSourceTimeAndTheAuditionPlays)
{
    load(2.0);
    c->beginSpeedCurveSession(1, 0);
    c->seekSpeedCurvePreviewAtSource(0.5); // on a constant 2.0: a quarter of the source duration
    // The argument is a fraction of the source, not seconds: 0.5 of 4 s is source second 2, which
    // at speed 2.0 is reached after 1 s of playing.
    EXPECT_NEAR(c->speedCurvePosition(), 1.0, 1e-6);
    EXPECT_NEAR(c->speedCurveSourcePosition(), 0.5, 1e-6);
    c->seekSpeedCurvePreviewAtSource(1.5);
    // A fraction above 1 is held to the end: the whole 4 s of source, which is 2 s of retimed
    // time.
    EXPECT_NEAR(c->speedCurvePosition(), 2.0, 1e-6);
    c->seekSpeedCurvePreview(0.5);
    // This seek takes retimed seconds. After 0.5 s at speed 2.0 the source stands at 1 s, a
    // fraction of 0.25.
    EXPECT_NEAR(c->speedCurvePosition(), 0.5, 1e-6);
    EXPECT_NEAR(c->speedCurveSourcePosition(), 0.25, 1e-6);

    // The timeline is set playing again so that starting the audition has something to stop; the
    // two must not play at once.
    c->setPlaying(true);
    QSignalSpy playing(c.get(), &AppController::speedCurvePlayingChanged);
    c->playSpeedCurvePreview();
    EXPECT_FALSE(c->playing());
    EXPECT_TRUE(c->speedCurvePlaying());
    // The audition starts from the 0.5 s of the last seek, so passing 0.7 shows that it really
    // moves on and does not merely report that it plays.
    ASSERT_TRUE(waitUntil([&] { return c->speedCurvePosition() > 0.7; }, 10000));
    c->pauseSpeedCurvePreview();
    EXPECT_FALSE(c->speedCurvePlaying());
    // At least one signal for starting and one for pausing.
    EXPECT_GE(playing.count(), 2);
    const double stopped = c->speedCurvePosition();
    // The condition is never true, so this just lets time pass. A player still running after the
    // pause would move the position and fail the exact comparison below.
    waitUntil([] { return false; }, 200);
    EXPECT_EQ(c->speedCurvePosition(), stopped);

    // Without a session the seeks do nothing.
    c->endSpeedCurveSession();
    c->seekSpeedCurvePreview(1.0);
    c->playSpeedCurvePreview();
    // Starting the audition after the session has ended must not leave the playing flag set.
    EXPECT_FALSE(c->speedCurvePlaying());
}

TEST_F(SpeedCurveSessionTest, ApplyingAddsARetimedCopyAboveWithItsKeyframesMoved)
{
    load();
    c->beginSpeedCurveSession(1, 0);
    c->setSpeedCurvePoints({point(0.0, 2.0), point(1.0, 2.0)});
    // A copy, not a reference, because it is compared with the project after both the edit and the
    // undo.
    const Project before = c->project();
    QSignalSpy applied(c.get(), &AppController::speedCurveApplied);
    c->applySpeedCurve();
    ASSERT_EQ(applied.count(), 1);
    EXPECT_TRUE(c->lastMessage().isEmpty());
    const Project &p = c->project();
    // The copy gets a new track of its own, inserted at index 1, which pushes the source clip's
    // track to index 2. The sizes are asserted first because the lines below index into the list.
    ASSERT_EQ(p.tracks.size(), 4);
    EXPECT_EQ(p.tracks.at(1).type, TrackType::Video);
    EXPECT_EQ(p.tracks.at(2), before.tracks.at(1)); // the clip itself is left as it was
    const Clip &copy = p.tracks.at(1).clips.at(0);
    const Clip &source = before.tracks.at(1).clips.at(0);
    EXPECT_EQ(copy.name, QStringLiteral("Run (retimed)"));
    EXPECT_NE(copy.id, source.id);
    // The copy stands alone: it leaves the link group of its source and plays its own sound again,
    // as no separate audio clip belongs to it.
    EXPECT_TRUE(copy.linkId.isEmpty());
    EXPECT_FALSE(copy.suppressEmbeddedAudio);
    EXPECT_EQ(copy.timelineDurationUs, 2 * kSec);
    EXPECT_EQ(copy.speedCurve.points.size(), 2);
    // The key at 2 s was set at speed 1.0, so it belongs to source second 2. At a constant 2.0
    // that moment comes after 1 s. Only the time changes; the value 0.5 stays.
    EXPECT_EQ(copy.opacity.keyframes.keys(), (QList<TimeUs>{0, kSec}));
    EXPECT_EQ(copy.opacity.keyframes.value(kSec).value, 0.5);
    EXPECT_EQ(copy.effects.at(0).paramKeyframes.value("amount").keyframes.keys(), (QList<TimeUs>{kSec}));
    EXPECT_EQ(c->selectedTrack(), 1);
    EXPECT_EQ(c->selectedClip(), 0);
    EXPECT_EQ(AppControllerTestAccess::undoStack(*c).undoText(), QStringLiteral("Custom speed applied"));
    // Applying does not close the session, and one undo takes back the new track and the copy
    // together.
    EXPECT_TRUE(c->speedCurveSessionActive());

    AppControllerTestAccess::undoStack(*c).undo();
    EXPECT_EQ(c->project(), before);
}

TEST_F(SpeedCurveSessionTest, ApplyingAfterTheClipMovedIsRefused)
{
    load();
    c->beginSpeedCurveSession(1, 0);
    c->editProject(QStringLiteral("Move"), [](Project &p) {
        // After the swap the session's address, track 1 clip 0, holds the sound clip instead.
        // Applying by address alone would retime the wrong clip.
        p.tracks.move(1, 2);
        return true;
    });
    // Both the project and the step count are taken after the move, so that the checks below see
    // only what applying did.
    const Project before = c->project();
    const int steps = AppControllerTestAccess::undoStack(*c).count();
    c->applySpeedCurve();
    EXPECT_EQ(c->lastMessage(), QStringLiteral("That clip moved \u2014 open Custom speed again"));
    EXPECT_EQ(c->project(), before);
    EXPECT_EQ(AppControllerTestAccess::undoStack(*c).count(), steps);
}

TEST_F(SpeedCurveSessionTest, RemovingACurveRestoresTheLengthOfTheClipsOwnSpeed)
{
    struct Case {
        double speed;
        TimeUs length;
    };
    // Speeds 2.0 and 0.5 turn the 4 s of source into 2 s and 8 s. A stored speed of 0.0 counts as
    // 1.0 and gives 4 s.
    for (const Case &k : {Case{2.0, 2 * kSec}, Case{0.0, 4 * kSec}, Case{0.5, 8 * kSec}}) {
        load(1.0);
        c->editProject(QStringLiteral("Curve"), [&](Project &p) {
            Clip &clip = p.tracks[1].clips[0];
            clip.speed = k.speed;
            setSpeedCurvePoints(clip.speedCurve, {SpeedCurvePoint{0.0, 0.5}, SpeedCurvePoint{1.0, 3.0}});
            // The length first follows the curve, so that removing the curve has to work out a new
            // one.
            clip.timelineDurationUs = speedCurveTimelineDuration(clip.speedCurve, 4 * kSec);
            return true;
        });
        // Copied before the call, as a reference would show the track after the edit. Removing a
        // curve this way leaves the keys at their times, unlike applying one.
        const KeyframeTrack keys = c->project().tracks.at(1).clips.at(0).opacity;
        c->clearClipSpeedCurve(1, 0);
        const Clip &clip = c->project().tracks.at(1).clips.at(0);
        EXPECT_TRUE(clip.speedCurve.points.isEmpty()) << k.speed;
        EXPECT_EQ(clip.timelineDurationUs, k.length) << k.speed;
        EXPECT_EQ(clip.opacity, keys) << k.speed;
        EXPECT_EQ(AppControllerTestAccess::undoStack(*c).undoText(), QStringLiteral("Speed curve removed"));
    }
    // A clip without a curve: no step.
    const int steps = AppControllerTestAccess::undoStack(*c).count();
    c->clearClipSpeedCurve(1, 0);
    c->clearClipSpeedCurve(9, 0);
    // Neither a clip without a curve nor an address outside the project may add an undo step.
    EXPECT_EQ(AppControllerTestAccess::undoStack(*c).count(), steps);
}

TEST(KeyframeRetiming, KeysStayOnTheSourceMomentTheyWereSetOn)
{
    Clip old;
    old.srcOutUs = 8 * kSec;
    old.speed = 2.0;
    // Each key's value is its time in seconds, so a key can still be recognised after it has
    // moved. At speed 2.0 the keys at 0, 1 and 2 s stand on source seconds 0, 2 and 4.
    for (TimeUs t : {TimeUs(0), kSec, 2 * kSec})
        setKeyframe(old.opacity.keyframes, t, double(t) / kSec);
    Clip retimed = old;
    setSpeedCurvePoints(retimed.speedCurve,
                        {SpeedCurvePoint{0.0, 0.5}, SpeedCurvePoint{0.5, 4.0}, SpeedCurvePoint{1.0, 1.0}});
    // The first clip is changed in place; the second only tells which source moment each old key
    // time meant. It must therefore still have the old speed and no curve.
    retimeClipKeyframes(retimed, old);
    // Source offsets 0, 2 s and 4 s under the new curve.
    QList<TimeUs> expected;
    for (TimeUs s : {TimeUs(0), 2 * kSec, 4 * kSec})
        expected.append(mapSpeedCurveTimeInverse(retimed.speedCurve, s, 8 * kSec));
    EXPECT_EQ(retimed.opacity.keyframes.keys(), expected);
    EXPECT_EQ(retimed.opacity.keyframes.values().at(2).value, 2.0);

    // From a curve back to no curve: the offsets the old curve reached.
    Clip plain = retimed;
    clearSpeedCurve(plain.speedCurve);
    // The roles are turned round: the old timing now comes from the curve of the second clip.
    retimeClipKeyframes(plain, retimed);
    const QList<TimeUs> back = plain.opacity.keyframes.keys();
    ASSERT_EQ(back.size(), 3);
    // Key times are whole microseconds, so going through the curve and back can shift one
    // slightly; hence the tolerance of 2.
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(double(back.at(i)), double(2 * i * kSec), 2.0) << i;

    // Two keys landing on one time: the later one stays; empty tracks stay as they are.
    Clip squeezed;
    squeezed.srcOutUs = kSec;
    setKeyframe(squeezed.rotation.keyframes, 0, 1.0);
    setKeyframe(squeezed.rotation.keyframes, 1, 2.0);
    squeezed.rotation.enabled = false;
    Clip target = squeezed;
    // At a constant 8.0 the key at 1 us would fall at an eighth of a microsecond, which a whole
    // number cannot hold, so it lands on 0 with the first key.
    setSpeedCurvePoints(target.speedCurve, {SpeedCurvePoint{0.0, 8.0}, SpeedCurvePoint{1.0, 8.0}});
    retimeClipKeyframes(target, squeezed);
    EXPECT_EQ(target.rotation.keyframes.size(), 1);
    EXPECT_EQ(target.rotation.keyframes.first().value, 2.0);
    // The track was switched off before; a track whose keys were moved comes out enabled.
    EXPECT_TRUE(target.rotation.enabled);
    EXPECT_TRUE(target.x.keyframes.isEmpty());
}

} // namespace
