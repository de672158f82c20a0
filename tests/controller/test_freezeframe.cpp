// Freeze frame: the frame under the playhead becomes a five-second still clip, its picture taken at
// the clip's source time (through reverse, speed and a speed curve), and the playhead's source time
// in a clip map.
#include "controller/controllerharness.h"
#include "model/speedcurve.h"
#include "support/eventwait.h"
#include "support/framecounter.h"
#include "support/mediafixtures.h"

#include <QImage>

using namespace tovel;
using namespace tovel::test;

namespace {

constexpr TimeUs kSec = 1000000;

class FreezeFrame : public ControllerTest {
protected:
    void SetUp() override
    {
        ControllerTest::SetUp();
        c = makeController();
        VideoFixture fixture;
        fixture.seconds = 4.0;
        fixture.frameRate = QStringLiteral("25");
        fixture.width = 640; // the still keeps the video's size, not a thumbnail's
        fixture.height = 360;
        QString error;
        video = makeVideo(fixture, &error);
        ASSERT_FALSE(video.isEmpty()) << error.toStdString();
    }

    // A video clip of the fixture at 2 s on the timeline, playing its source from 1 s.
    void loadVideo(double speed, bool reverse, const QList<SpeedCurvePoint> &curve = {})
    {
        Project p = ProjectBuilder().track(TrackType::Video).clip(2, 2, "film").build();
        Clip &clip = p.tracks[0].clips[0];
        clip.path = video;
        clip.srcInUs = 1 * kSec;
        clip.srcOutUs = 3 * kSec;
        clip.speed = speed;
        clip.reverse = reverse;
        setSpeedCurvePoints(clip.speedCurve, curve);
        AppControllerTestAccess::loadProject(*c, p);
    }

    bool waitForStep(int count)
    {
        return waitUntil([&] { return AppControllerTestAccess::undoStack(*c).count() >= count; });
    }

    QString video;
    std::unique_ptr<AppController> c;
};

TEST_F(FreezeFrame, TheFrameUnderThePlayheadBecomesAFiveSecondStill)
{
    loadVideo(1.0, false);
    c->setPlayheadSeconds(2.6); // 0.6 s into the clip: source 1.6 s, frame 40
    AppControllerTestAccess::select(*c, 0, 0, {{0, 0}});
    c->freezeFrameAtPlayhead();
    EXPECT_EQ(c->lastMessage(), "Capturing freeze frame\u2026");
    c->setPlayheadSeconds(0.5); // the still still goes where the playhead was
    ASSERT_TRUE(waitForStep(1));

    const Project &p = c->project();
    // No track took pictures: a shape track is added at the bottom.
    ASSERT_EQ(p.tracks.size(), 2);
    EXPECT_EQ(p.tracks[1].type, TrackType::Shape);
    ASSERT_EQ(p.tracks[1].clips.size(), 1);
    const Clip &still = p.tracks[1].clips[0];
    EXPECT_EQ(still.type, ClipType::Image);
    EXPECT_EQ(still.name, "Freeze frame");
    EXPECT_EQ(still.timelineStartUs, 2600000);
    EXPECT_EQ(still.timelineDurationUs, 5 * kSec);
    EXPECT_EQ(still.srcInUs, 0);
    EXPECT_EQ(still.srcOutUs, 5 * kSec);
    EXPECT_FALSE(still.path.isEmpty());
    EXPECT_EQ(still.thumbnailPath, still.path);
    EXPECT_EQ(still.filmstripPath, still.path);
    const QImage picture(still.path);
    EXPECT_EQ(picture.size(), QSize(640, 360));
    EXPECT_EQ(readFrameCounter(picture), 40); // between key frames (one a second)
    EXPECT_EQ(AppControllerTestAccess::undoStack(*c).text(0), "Freeze frame added");
    EXPECT_TRUE(c->lastMessage().isEmpty());
    EXPECT_EQ(c->selectedTrack(), 0); // the selection stays
    EXPECT_EQ(c->selectedClip(), 0);

    // A second one there does not overlap the first.
    c->setPlayheadSeconds(2.6);
    c->freezeFrameAtPlayhead();
    ASSERT_TRUE(waitForStep(2));
    ASSERT_EQ(c->project().tracks[1].clips.size(), 2);
    EXPECT_EQ(c->project().tracks[1].clips[1].timelineStartUs, 7600000);

    c->undo();
    c->undo();
    EXPECT_EQ(c->project().tracks.size(), 1);
}

TEST_F(FreezeFrame, ThePictureComesFromWhereTheClipPlaysItsSource)
{
    struct Case {
        const char *name;
        double speed;
        bool reverse;
        QList<SpeedCurvePoint> curve;
        int frame; // 25 frames a second
        double playhead = 2.5; // 0.5 s into the clip
    };
    const auto constant = [](double s) { return QList<SpeedCurvePoint>{{0, s, 0, 0, 0, 0, false}, {1, s, 0, 0, 0, 0, false}}; };
    const Case cases[] = {
        {"forwards", 1.0, false, {}, 37},      // source 1.5 s
        {"reversed", 1.0, true, {}, 62},       // source 3 - 0.5 = 2.5 s
        {"twice as fast", 2.0, false, {}, 50}, // source 2 s
        {"a speed curve of 2, speed 1", 1.0, false, constant(2.0), 50},
        // Source 3 - 1 = 2 s, where frame 50 begins: played backwards, the frame shown is the one
        // before it, as in the preview.
        {"a speed curve of 2 on a reversed clip", 1.0, true, constant(2.0), 49},
        {"reversed, 1 s into the clip", 1.0, true, {}, 49, 3.0}, // source 3 - 1 = 2 s
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        loadVideo(k.speed, k.reverse, k.curve);
        c->setPlayheadSeconds(k.playhead);
        c->freezeFrameAtPlayhead();
        ASSERT_TRUE(waitForStep(1));
        const Clip &still = c->project().tracks.constLast().clips.at(0);
        EXPECT_EQ(readFrameCounter(QImage(still.path)), k.frame);
    }
}

TEST_F(FreezeFrame, RefusalsAndFailures)
{
    struct Case {
        const char *name;
        std::function<void(Project &)> prepare;
        QString message;
        bool error;
    };
    const Case cases[] = {
        {"nothing under the playhead", [](Project &p) { p.tracks[0].clips[0].timelineStartUs = 8 * kSec; },
         "No video at the current time", true},
        {"only a hidden track", [](Project &p) { p.tracks[0].hidden = true; }, "No video at the current time", true},
        {"a picture on the video track", [](Project &p) { p.tracks[0].clips[0].type = ClipType::Image; },
         "No video at the current time", true},
        {"a clip without media", [](Project &p) { p.tracks[0].clips[0].path.clear(); }, "Couldn\u2019t capture a still frame",
         true},
        {"media without pictures",
         [this](Project &p) { p.tracks[0].clips[0].path = tempPath(QStringLiteral("missing.mp4")); },
         "Couldn\u2019t capture a still frame", true},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        loadVideo(1.0, false);
        Project p = c->project();
        p.tracks[0].clips[0].timelineDurationUs = 20 * kSec; // the project reaches past 8 s
        k.prepare(p);
        AppControllerTestAccess::loadProject(*c, p);
        c->setPlayheadSeconds(3.0);
        c->freezeFrameAtPlayhead();
        ASSERT_TRUE(waitUntil([&] { return c->lastMessage() != "Capturing freeze frame\u2026"; }));
        EXPECT_EQ(c->lastMessage(), k.message);
        EXPECT_EQ(c->lastMessageIsError(), k.error);
        EXPECT_EQ(AppControllerTestAccess::undoStack(*c).count(), 0);
    }
}

TEST_F(FreezeFrame, TheSourceTimeOfThePlayheadInAClipMap)
{
    loadVideo(1.0, false);
    c->setPlayheadSeconds(1.0);
    struct Case {
        const char *name;
        QVariantMap clip;
        double seconds;
    };
    const Case cases[] = {
        {"an empty map", {}, 0.0},
        {"reversed at speed 2", {{"start", 0.0}, {"inPoint", 2.0}, {"outPoint", 10.0}, {"speed", 2.0}, {"reverse", true}}, 8.0},
        {"forwards", {{"start", 0.5}, {"inPoint", 2.0}, {"outPoint", 10.0}, {"speed", 1.0}}, 2.5},
        {"no speed reads 1", {{"start", 0.5}, {"inPoint", 2.0}}, 2.5},
        {"a speed of 0 reads 1", {{"start", 0.5}, {"inPoint", 2.0}, {"speed", 0.0}}, 2.5},
        {"not clamped to the clip", {{"start", 2.5}, {"inPoint", 2.0}, {"speed", 1.0}}, 0.5},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        EXPECT_DOUBLE_EQ(c->sourceTimeForClip(k.clip), k.seconds);
    }

    // A clip with a speed curve maps through the curve its map does not carry.
    loadVideo(1.0, false, {{0, 2.0, 0, 0, 0, 0, false}, {1, 2.0, 0, 0, 0, 0, false}});
    c->setPlayheadSeconds(2.5);
    const QVariantMap map{{"id", c->project().tracks[0].clips[0].id}, {"start", 2.0}, {"inPoint", 1.0}, {"outPoint", 3.0},
                          {"speed", 1.0}, {"hasSpeedCurve", true}};
    EXPECT_DOUBLE_EQ(c->sourceTimeForClip(map), 2.0);
    EXPECT_DOUBLE_EQ(c->sourceTimeAtPlayhead(), 2.0);
    c->setPlayheadSeconds(9.0);
    EXPECT_DOUBLE_EQ(c->sourceTimeAtPlayhead(), 0.0); // nothing under the playhead
}

} // namespace
