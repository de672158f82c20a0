// Project setup: clamped canvas and rate, the step it records, and the suggestion made from a
// media item (real files from the fixture maker, probed as the media library does).
#include "controller/controllerharness.h"
#include "support/mediafixtures.h"

#include <QSignalSpy>

using namespace tovel;
using namespace tovel::test;

namespace {

// Each test starts with a new controller that has been handed the fixture library. Media files
// reach it through import(), which probes them and adds them to the project.
class ProjectSetup : public ControllerTest {
protected:
    void SetUp() override
    {
        ControllerTest::SetUp();
        c = makeController(&assets);
    }

    // Adds the file to the media library; returns its index.
    int import(const QString &path)
    {
        EXPECT_FALSE(path.isEmpty());
        AppControllerTestAccess::addAsset(*c, probedAsset(path));
        // The new item is taken to be the last in assetOrder, so the first import of a test gives
        // 0 and the next one 1.
        return int(c->project().assetOrder.size()) - 1;
    }

    // Declared before c because members are destroyed in reverse order: the controller was given
    // this object's address and has to go first.
    FixtureAssetLibrary assets;
    std::unique_ptr<AppController> c;
};

TEST_F(ProjectSetup, ValuesAreClampedAndRecordedAsOneStep)
{
    struct Case {
        int width, height, fps;
        int wantWidth, wantHeight, wantFps;
    };
    // The expected values give the ranges: width 16 to 7680, height 16 to 4320, rate 1 to 240. In
    // the last row 7681x15@241 passes two upper limits and one lower one at once. The rows run on
    // one controller and each result differs from the one before, which is why every row can
    // expect a new step.
    const Case cases[] = {
        {8000, 5000, 500, 7680, 4320, 240},
        {0, -5, 0, 16, 16, 1},
        {1080, 1920, 60, 1080, 1920, 60},
        {16, 4320, 1, 16, 4320, 1},
        {7681, 15, 241, 7680, 16, 240},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(testing::Message() << k.width << "x" << k.height << "@" << k.fps);
        // The count before the call is also the index of the step about to be pushed, so
        // text(steps) below reads the new entry.
        const int steps = AppControllerTestAccess::undoStack(*c).count();
        c->setProjectSetup(k.width, k.height, k.fps);
        EXPECT_EQ(c->projectWidth(), k.wantWidth);
        EXPECT_EQ(c->projectHeight(), k.wantHeight);
        EXPECT_EQ(c->projectFps(), k.wantFps);
        EXPECT_EQ(AppControllerTestAccess::undoStack(*c).count(), steps + 1);
        EXPECT_EQ(AppControllerTestAccess::undoStack(*c).text(steps), "Project setup");
        EXPECT_TRUE(c->lastMessage().isEmpty());
    }
    // The values it has already: no step.
    const int steps = AppControllerTestAccess::undoStack(*c).count();
    // 8000x15@241 is clamped to 7680x16@240, just what the last row left. The comparison with the
    // current setup therefore has to come after clamping, or this call would record a step.
    c->setProjectSetup(8000, 15, 241);
    EXPECT_EQ(AppControllerTestAccess::undoStack(*c).count(), steps);
    // Takes back the last row as a whole, which returns the project to the fourth row, 16x4320 at
    // 1 fps.
    c->undo();
    EXPECT_EQ(c->projectWidth(), 16);
    EXPECT_EQ(c->projectHeight(), 4320);
    // Setting the resolution leaves the rate alone, so it is still the 1 fps that undo restored.
    c->setProjectResolution(1280, 720);
    EXPECT_EQ(c->projectFps(), 1);
    EXPECT_EQ(c->projectWidth(), 1280);
}

TEST_F(ProjectSetup, VisualClipsKeepTheirPixelSizeWhenTheCanvasChanges)
{
    AppControllerTestAccess::loadProject(*c, ProjectBuilder()
                                                 .track(TrackType::Video).clip(0, 2, "follows the canvas")
                                                 .track(TrackType::Audio).clip(0, 2, "sound")
                                                 .build());
    c->setProjectSetup(1920, 1080, 25); // the rate alone: clips untouched
    EXPECT_TRUE(c->project().tracks.at(0).clips.at(0).width.keyframes.isEmpty());

    // A clip without size keyframes follows the canvas. When the canvas changes, such a clip gets
    // one keyframe each for width and height holding the old canvas size, here 1920 and 1080, so
    // it looks as large as before.
    c->setProjectSetup(1080, 1920, 25);
    const Clip &visual = c->project().tracks.at(0).clips.at(0);
    ASSERT_EQ(visual.width.keyframes.size(), 1);
    EXPECT_EQ(visual.width.keyframes.value(0).value, 1920.0);
    EXPECT_EQ(visual.height.keyframes.value(0).value, 1080.0);
    // The sound clip has no picture to preserve and gets no keyframes.
    EXPECT_TRUE(c->project().tracks.at(1).clips.at(0).width.keyframes.isEmpty());
    // One undo reverts the canvas and the keyframes written with it. The clip is then looked up
    // again instead of through the reference taken before the undo.
    c->undo();
    EXPECT_TRUE(c->project().tracks.at(0).clips.at(0).width.keyframes.isEmpty());
}

TEST_F(ProjectSetup, SuggestionsFollowTheMediaAsShown)
{
    struct Case {
        const char *name;
        QString path;
        int width, height, fps;
        const char *aspect;
        const char *kind;
    };
    // The size is that of the stored frames; the rotation variants below copy everything else. A
    // quarter turn swaps the sides, 1080x1920 to 1920x1080, while a half turn keeps them. The rate
    // 30000/1001 is about 29.97 and is suggested as 30.
    VideoFixture portrait;
    portrait.width = 1080;
    portrait.height = 1920;
    portrait.seconds = 0.2;
    portrait.counter = false;
    portrait.frameRate = "30000/1001";
    VideoFixture turned = portrait;
    turned.rotation = 90;
    VideoFixture upsideDown = portrait;
    upsideDown.rotation = 180;
    VideoFixture film;
    // 1918:1080 is about 1.776 and 16:9 about 1.778. That is close enough for the label "16:9",
    // but the suggested width stays 1918. The rate 24000/1001, about 23.98, becomes 24.
    film.width = 1918;
    film.height = 1080;
    film.seconds = 0.2;
    film.counter = false;
    film.frameRate = "24000/1001";
    AudioFixture song;
    song.seconds = 0.5;

    // The aspect is a label beside the size: 2560x1080 matches none of the named ratios and reads
    // "source", and sound, having no size at all, reads "custom".
    const Case cases[] = {
        {"video turned a quarter", makeVideo(turned), 1920, 1080, 30, "16:9", "video"},
        {"video turned a half", makeVideo(upsideDown), 1080, 1920, 30, "9:16", "video"},
        {"near 16:9 is not snapped", makeVideo(film), 1918, 1080, 24, "16:9", "video"},
        {"4:3 picture", makeImage(1440, 1080), 1440, 1080, 30, "4:3", "image"},
        {"square picture", makeImage(1000, 1000, "jpg"), 1000, 1000, 30, "1:1", "image"},
        {"wide picture", makeImage(2560, 1080), 2560, 1080, 30, "source", "image"},
        {"sound has no size", makeAudio(song), 1920, 1080, 30, "custom", "audio"},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        const int index = import(k.path);
        const QVariantMap s = c->suggestedProjectSetupForAsset(index);
        EXPECT_EQ(s.value("width").toInt(), k.width);
        EXPECT_EQ(s.value("height").toInt(), k.height);
        EXPECT_EQ(s.value("fps").toInt(), k.fps);
        EXPECT_EQ(s.value("aspect").toString(), k.aspect);
        EXPECT_EQ(s.value("kind").toString(), k.kind);
        EXPECT_EQ(s.value("name").toString(), c->project().assets.value(c->project().assetOrder.at(index)).name);
    }

    // No such item: the project's own values.
    c->setProjectSetup(1280, 720, 50);
    const QVariantMap none = c->suggestedProjectSetupForAsset(99);
    // The whole map is compared, so a missing item must not bring "kind" or "name" keys. The extra
    // parentheses keep the commas within the braces from splitting the macro's arguments.
    EXPECT_EQ(none, (QVariantMap{{"width", 1280}, {"height", 720}, {"fps", 50}, {"aspect", "custom"}}));
}

TEST_F(ProjectSetup, TheSetupIsOfferedForTheFirstPictureOnly)
{
    AudioFixture song;
    song.seconds = 0.5;
    VideoFixture clip;
    clip.seconds = 0.2;
    const int sound = import(makeAudio(song));
    const int video = import(makeVideo(clip));
    const int picture = import(makeImage(640, 480));

    EXPECT_FALSE(c->shouldConfigureProjectForAsset(sound));
    EXPECT_TRUE(c->shouldConfigureProjectForAsset(video));
    // The video imported earlier does not use up the offer: importing alone leaves it open, and
    // what counts is the timeline.
    EXPECT_TRUE(c->shouldConfigureProjectForAsset(picture));
    EXPECT_FALSE(c->shouldConfigureProjectForAsset(42));

    // An audio clip on the timeline does not count; a video clip does.
    c->editProject("Add clip", [](Project &p) {
        Track audio;
        audio.type = TrackType::Audio;
        Clip music;
        music.type = ClipType::Audio;
        music.timelineDurationUs = 1000000;
        audio.clips.append(music);
        p.tracks.append(audio);
        return true;
    });
    EXPECT_TRUE(c->shouldConfigureProjectForAsset(picture));
    c->editProject("Add clip", [](Project &p) {
        Clip v;
        v.type = ClipType::Video;
        v.timelineDurationUs = 1000000;
        p.tracks[0].clips.append(v);
        return true;
    });
    // The same picture was accepted two edits earlier; the visual clip now on the timeline makes
    // the difference.
    EXPECT_FALSE(c->shouldConfigureProjectForAsset(picture));

    // After a new project the first video asks again, until the layout is chosen.
    c->newProject();
    // Imported again for the new project, with a new index, instead of reusing one from before
    // newProject().
    const int again = import(makeVideo(clip));
    EXPECT_TRUE(c->shouldConfigureProjectForAsset(again));
    // Created after newProject(), so that only signals from the two calls below are counted. The
    // second call finds the layout already chosen and must stay silent.
    QSignalSpy chosen(c.get(), &AppController::projectLayoutChosenChanged);
    c->markProjectLayoutChosen();
    c->markProjectLayoutChosen();
    EXPECT_EQ(chosen.count(), 1);
    EXPECT_FALSE(c->shouldConfigureProjectForAsset(again));
}

} // namespace
