// Seeking, play and pause against the engine's own state, snapping, the hidden text clip and the
// view flags with their persistence.
#include "controller/controllerharness.h"
#include "controller/settingskeys.h"

#include <QElapsedTimer>
#include <QSettings>
#include <QSignalSpy>

using namespace tovel;
using namespace tovel::test;

namespace {

class PlaybackControl : public ControllerTest {
protected:
    void SetUp() override
    {
        ControllerTest::SetUp();
        c = makeController();
    }

    // A 10-second project: a video clip, then a text clip from 4 s to 6 s on its own track.
    void loadTenSeconds()
    {
        AppControllerTestAccess::loadProject(*c, ProjectBuilder()
                                                     .track(TrackType::Text).clip(4, 2, "title")
                                                     .track(TrackType::Video).clip(0, 10, "shot")
                                                     .build());
    }

    // The clip the engine leaves out of its next picture (none while playing).
    QString hiddenClipId() const { return c->playback()->renderOptions().hiddenClipId; }

    std::unique_ptr<AppController> c;
};

TEST_F(PlaybackControl, SeeksAreClampedToTheTimelineAndRoundedToTheMicrosecond)
{
    loadTenSeconds();
    struct Case {
        double seconds;
        TimeUs wantUs;
    };
    // 8.2 s is 8199999.999... microseconds in doubles: it comes back as 8200000.
    const Case cases[] = {{-3, 0}, {1e9, 10000000}, {2.0000009, 2000001}, {2.0000004, 2000000}, {9.9999999, 10000000},
                          {8.2, 8200000}, {1e300, 10000000}, {-1e300, 0}, {std::nan(""), 0}, {0.5, 500000}};
    for (const Case &k : cases) {
        SCOPED_TRACE(k.seconds);
        c->setProperty("playheadSeconds", k.seconds);
        EXPECT_EQ(AppControllerTestAccess::playheadUs(*c), k.wantUs);
        EXPECT_EQ(c->playback()->playheadUs(), k.wantUs);
        EXPECT_DOUBLE_EQ(c->playheadSeconds(), double(k.wantUs) / 1e6);
    }
    // The same place again announces nothing.
    QSignalSpy moved(c.get(), &AppController::playheadSecondsChanged);
    c->setPlayheadSeconds(0.5);
    EXPECT_EQ(moved.count(), 0);
    c->setPlayheadSeconds(0.6);
    EXPECT_EQ(moved.count(), 1);
}

TEST_F(PlaybackControl, AnEmptyProjectKeepsThePlayheadAtZero)
{
    c->setPlayheadSeconds(4);
    EXPECT_EQ(c->playheadSeconds(), 0.0);
    c->setPlaying(true);
    EXPECT_TRUE(c->playback()->isPlaying());
    EXPECT_EQ(c->playheadSeconds(), 0.0);
    EXPECT_EQ(c->durationSeconds(), 0.0);
}

TEST_F(PlaybackControl, PlayingFromTheEndStartsAgainAtTheBeginning)
{
    loadTenSeconds();
    struct Case {
        TimeUs startUs;
        TimeUs wantUs;
    };
    const Case cases[] = {{10000000, 0}, {9999999, 9999999}, {3000000, 3000000}};
    for (const Case &k : cases) {
        SCOPED_TRACE(k.startUs);
        c->setPlayheadSeconds(double(k.startUs) / 1e6);
        QSignalSpy playing(c.get(), &AppController::playingChanged);
        QElapsedTimer sincePlay;
        sincePlay.start();
        c->setPlaying(true);
        // The clock runs from the start: the playhead may have moved on by the time passed since.
        const TimeUs atPlayheads[] = {AppControllerTestAccess::playheadUs(*c), c->playback()->playheadUs()};
        const TimeUs passedUs = sincePlay.nsecsElapsed() / 1000 + 1;
        EXPECT_EQ(playing.count(), 1);
        for (const TimeUs at : atPlayheads) {
            EXPECT_GE(at, k.wantUs);
            EXPECT_LE(at, k.wantUs + passedUs);
        }
        EXPECT_TRUE(c->playback()->isPlaying());
        c->setPlaying(true); // already playing: nothing
        EXPECT_EQ(playing.count(), 1);
        c->setPlaying(false);
        EXPECT_FALSE(c->playback()->isPlaying());
        EXPECT_EQ(playing.count(), 2);
    }
}

TEST_F(PlaybackControl, TheEngineDrivesThePlayheadWhilePlayingAndReportsItsStop)
{
    loadTenSeconds();
    QSignalSpy moved(c.get(), &AppController::playheadSecondsChanged);
    // Paused, the engine's reports do not move the editor's playhead.
    emit c->playback()->playheadUsChanged(3000000);
    EXPECT_EQ(c->playheadSeconds(), 0.0);
    c->setPlaying(true);
    moved.clear();
    emit c->playback()->playheadUsChanged(2500000);
    EXPECT_EQ(c->playheadSeconds(), 2.5);
    emit c->playback()->playheadUsChanged(2500000);
    EXPECT_EQ(moved.count(), 1);
    // Reports are taken as they come, without clamping.
    emit c->playback()->playheadUsChanged(12000000);
    EXPECT_EQ(c->playheadSeconds(), 12.0);

    // The engine stops by itself (the end of the timeline): the controller follows.
    QSignalSpy playing(c.get(), &AppController::playingChanged);
    c->playback()->pause();
    EXPECT_FALSE(c->playing());
    EXPECT_EQ(playing.count(), 1);
}

TEST_F(PlaybackControl, ToggleFollowsTheEngineNotTheRequestedState)
{
    loadTenSeconds();
    c->togglePlayback();
    EXPECT_TRUE(c->playing());
    c->togglePlayback();
    EXPECT_FALSE(c->playing());

    // The engine is still playing while the controller has already let go (it is stopping): the
    // toggle goes by the engine and does not ask for playback again.
    c->playback()->play();
    ASSERT_FALSE(c->playing());
    QSignalSpy playing(c.get(), &AppController::playingChanged);
    c->togglePlayback();
    EXPECT_FALSE(c->playing());
    EXPECT_EQ(playing.count(), 0);
    c->setPlaying(true);
    c->setPlaying(false);
    EXPECT_FALSE(c->playback()->isPlaying());
}

TEST_F(PlaybackControl, SnappingFindsTheNearestEdgeWithinTheWindow)
{
    loadTenSeconds();
    c->setPlayheadSeconds(7.0);
    struct Case {
        bool snap;
        double seconds;
        double want;
        bool playheadOut = false; // as a scrub asks, which moves the playhead
    };
    const Case cases[] = {
        {true, 4.1, 4.0},    // the text clip's start
        {true, 6.149, 6.0},  // its end, just inside the window
        {true, 6.15, 6.15},  // the window is open at its edge
        {true, 7.05, 7.0},   // the playhead
        {true, 0.1, 0.0},    // the timeline start
        {true, 9.9, 10.0},   // the video clip's end
        {true, 2.0, 2.0},    // nothing near
        {true, -0.05, 0.0},
        {false, 4.1, 4.1},
        {false, -3.0, 0.0},
        {true, 7.05, 7.05, true},  // the playhead left out pulls nothing
        {true, 6.9, 6.9, true},
        {true, 6.1, 6.0, true},    // the clip edges still do
        {true, 0.1, 0.0, true},    // and the timeline start
        {false, 7.05, 7.05, true},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(testing::Message() << k.snap << " " << k.seconds << " " << k.playheadOut);
        c->setSnapEnabled(k.snap);
        // Seconds are taken to the nearest microsecond.
        EXPECT_NEAR(k.playheadOut ? c->snapTime(k.seconds, {}, true) : c->snapTime(k.seconds), k.want, 1e-6);
    }
    // Kept, it pulls as before.
    c->setSnapEnabled(true);
    EXPECT_NEAR(c->snapTime(7.05, QVariantList{}, false), 7.0, 1e-6);
}

TEST_F(PlaybackControl, TheSelectedTextClipUnderTheStoppedPlayheadIsLeftOutOfThePicture)
{
    loadTenSeconds();
    const QString titleId = c->project().tracks.at(0).clips.at(0).id;
    c->selectClip(0, 0);
    c->setPlayheadSeconds(5.0);
    EXPECT_EQ(hiddenClipId(), titleId);
    // Playing shows it again; stopping hides it again.
    c->setPlaying(true);
    EXPECT_TRUE(hiddenClipId().isEmpty());
    c->setPlaying(false);
    EXPECT_EQ(hiddenClipId(), titleId);
    // Its end is outside its span.
    c->setPlayheadSeconds(6.0);
    EXPECT_TRUE(hiddenClipId().isEmpty());
    c->setPlayheadSeconds(4.0);
    EXPECT_EQ(hiddenClipId(), titleId);
    // A video clip is never hidden.
    c->selectClip(1, 0);
    c->setPlayheadSeconds(4.5);
    EXPECT_TRUE(hiddenClipId().isEmpty());
    // While the inline editor is open it keeps the clip hidden itself.
    c->selectClip(0, 0);
    c->setPlayheadSeconds(5.0);
    AppControllerTestAccess::setInlineTextEditing(*c, true);
    c->clearSelection();
    EXPECT_EQ(hiddenClipId(), titleId);
    AppControllerTestAccess::setInlineTextEditing(*c, false);
    c->setPlayheadSeconds(5.5);
    EXPECT_TRUE(hiddenClipId().isEmpty());
}

TEST_F(PlaybackControl, ASelectedTitleWithAccentsHighlightOrUnderlineStaysInThePicture)
{
    // The canvas's crisp copy cannot draw these, so the picture keeps them; a plain style is hidden,
    // and an open inline edit hides the title whatever its style.
    loadTenSeconds();
    const QString titleId = c->project().tracks.at(0).clips.at(0).id;
    c->selectClip(0, 0);
    c->setPlayheadSeconds(5.0);
    ASSERT_EQ(hiddenClipId(), titleId);
    const struct {
        const char *what;
        QVariantMap style;
    } styles[] = {
        {"underline", {{"underlineEnabled", true}}},
        {"word highlight", {{"wordHighlight", QVariantMap{{"enabled", true}}}}},
        {"accent rule", {{"accent", QVariantMap{{"rule", "everyOther"}}}}},
    };
    for (const auto &k : styles) {
        SCOPED_TRACE(k.what);
        c->setTextStyle(0, 0, k.style);
        EXPECT_TRUE(hiddenClipId().isEmpty());
        c->clearSelection();
        c->selectClip(0, 0);
        EXPECT_TRUE(hiddenClipId().isEmpty()) << "selected again";
        c->beginTextEdit(0, 0);
        EXPECT_EQ(hiddenClipId(), titleId) << "while edited";
        c->cancelPreviewDrag();
        c->endTextEdit();
        EXPECT_TRUE(hiddenClipId().isEmpty());
        c->undo();
        EXPECT_EQ(hiddenClipId(), titleId) << "plain again";
    }
}

TEST_F(PlaybackControl, ViewFlagsAnnounceChangesOnlyAndPersistWhereTheyShould)
{
    struct Case {
        const char *property;
        QVariant value;
        const char *signal;
        const char *settingsKey; // "" when the flag is not stored
    };
    const Case cases[] = {
        {"snapEnabled", false, "snapEnabledChanged", ""},
        {"rippleEnabled", true, "rippleEnabledChanged", ""},
        {"autoKeyEnabled", true, "autoKeyEnabledChanged", "editor/autoKeyEnabled"},
        {"guidesEnabled", true, "guidesChanged", "preview/guidesEnabled"},
        {"guideType", "safe", "guidesChanged", "preview/guideType"},
        {"canvasCropMode", true, "canvasCropModeChanged", ""},
        {"beatGridVisible", true, "beatAnalysisChanged", ""},
        {"onsetsVisible", true, "beatAnalysisChanged", ""},
        {"subtitleEditing", true, "subtitleEditingChanged", ""},
        {"draggingAssetIndex", 3, "draggingAssetIndexChanged", ""},
        {"selectedSubtitleCue", 5, "selectedSubtitleCueChanged", ""},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.property);
        SignalRecorder rec(c.get());
        const QVariant initial = c->property(k.property);
        ASSERT_NE(initial, k.value);
        ASSERT_TRUE(c->setProperty(k.property, k.value));
        ASSERT_TRUE(c->setProperty(k.property, k.value));
        EXPECT_EQ(c->property(k.property), k.value);
        EXPECT_EQ(rec.names(), QStringList{k.signal});
        if (*k.settingsKey) {
            EXPECT_EQ(QSettings().value(k.settingsKey).toString(), k.value.toString());
        }
        auto next = makeController();
        EXPECT_EQ(next->property(k.property), *k.settingsKey ? k.value : initial);
    }
}

TEST_F(PlaybackControl, GuideTypesAreTrimmedAndBlankMeansThirds)
{
    QSignalSpy guides(c.get(), &AppController::guidesChanged);
    c->setGuideType("  crosshair \t");
    EXPECT_EQ(c->guideType(), "crosshair");
    c->setGuideType("  ");
    EXPECT_EQ(c->guideType(), "thirds");
    EXPECT_EQ(QSettings().value(settingskeys::guideType).toString(), "thirds");
    c->setGuideType("");
    c->setGuideType("thirds");
    EXPECT_EQ(guides.count(), 2);
    // Any text is kept.
    c->setGuideType("golden");
    EXPECT_EQ(makeController()->guideType(), "golden");
}

} // namespace
