// Beat analysis of the timeline's mix: tempo and beats of a click track, the stored result and what
// drops it (clearing, edits that move the audio, undo), snap targets from the shown layers, and the
// bounds of the buffer it mixes into.
#include "controller/controllerharness.h"
#include "support/eventwait.h"
#include "support/mediafixtures.h"
#include "addressspacelimit.h"
#include "controller/joblink.h"
#include "model/speedcurve.h"

#include <QSignalSpy>
#include <QThreadPool>

#include <cmath>

using namespace tovel;
using namespace tovel::test;

namespace {

class BeatAnalysis : public ControllerTest {
protected:
    void SetUp() override
    {
        ControllerTest::SetUp();
        AudioFixture clicks;
        clicks.signal = QStringLiteral("clicks");
        clicks.bpm = 120.0;
        clicks.seconds = 8.0;
        QString error;
        clickPath = makeAudio(clicks, &error);
        ASSERT_FALSE(clickPath.isEmpty()) << error.toStdString();

        // The click track starts 1 s into the timeline, beside a text clip.
        Project p = ProjectBuilder().track(TrackType::Text).clip(0, 2, "title").track(TrackType::Audio).clip(1, 8, "clicks").build();
        p.tracks[1].clips[0].path = clickPath;
        c = makeController();
        AppControllerTestAccess::loadProject(*c, p);
    }

    bool analyse(double start, double duration)
    {
        c->analyzeBeats(start, duration);
        return waitUntil([&] { return !c->beatAnalysisRunning(); });
    }

    bool edit(const std::function<void(Project &)> &change)
    {
        return c->editProject(QStringLiteral("Edit"), [&](Project &p) {
            change(p);
            return true;
        });
    }

    // Lets every task still running end and its report arrive.
    static void settle()
    {
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::processEvents();
    }

    static QList<double> numbers(const QVariant &list)
    {
        QList<double> out;
        for (const QVariant &v : list.toList())
            out.append(v.toDouble());
        return out;
    }

    QString clickPath;
    std::unique_ptr<AppController> c;
};

TEST_F(BeatAnalysis, AClickTrackGivesItsTempoAndBeatsInTimelineSeconds)
{
    SignalRecorder rec(c.get());
    c->analyzeBeats(0.0, 9.0);
    EXPECT_TRUE(c->beatAnalysisRunning());
    EXPECT_TRUE(c->beatAnalysis().isEmpty());
    ASSERT_TRUE(waitUntil([&] { return !c->beatAnalysisRunning(); }));
    EXPECT_EQ(rec.count("beatAnalysisChanged"), 2); // started, stored

    const QVariantMap a = c->beatAnalysis();
    EXPECT_EQ(a.value("rangeStart").toDouble(), 0.0);
    EXPECT_EQ(a.value("rangeDuration").toDouble(), 9.0);
    EXPECT_NEAR(a.value("bpm").toDouble(), 120.0, 1.5);
    EXPECT_GT(a.value("confidence").toDouble(), 0.0);
    EXPECT_EQ(a.value("beatsPerBar").toInt(), 4);
    const QList<double> beats = numbers(a.value("beats"));
    ASSERT_GE(beats.size(), 12);
    for (qsizetype i = 1; i < beats.size(); ++i)
        EXPECT_NEAR(beats[i] - beats[i - 1], 0.5, 0.03) << i;
    const int downbeat = a.value("firstDownbeat").toInt();
    EXPECT_GE(downbeat, 0);
    EXPECT_LT(downbeat, 4);

    // Onsets at the clicks, which start a second into the timeline.
    const QVariantList onsets = a.value("onsets").toList();
    ASSERT_GE(onsets.size(), 14);
    EXPECT_NEAR(onsets.first().toMap().value("seconds").toDouble(), 1.0, 0.03);
    for (const QVariant &o : onsets) {
        const double t = o.toMap().value("seconds").toDouble();
        EXPECT_NEAR(std::remainder(t - 1.0, 0.5), 0.0, 0.03) << t;
        const double strength = o.toMap().value("strength").toDouble();
        EXPECT_GT(strength, 0.0);
        EXPECT_LE(strength, 1.0);
    }
    EXPECT_TRUE(AppControllerTestAccess::snapMarks(*c).isEmpty()); // no layer shown yet
}

TEST_F(BeatAnalysis, TheStoredRangeIsNotAnalysedAgainUntilAnEditMovesTheAudio)
{
    ASSERT_TRUE(analyse(0.0, 9.0));
    c->setBeatGridVisible(true);
    c->setOnsetsVisible(true);
    const QVariantMap first = c->beatAnalysis();

    SignalRecorder rec(c.get());
    c->analyzeBeats(0.0, 9.0);
    c->analyzeBeats(1e-14, 9.0 + 1e-14); // the same range within the fuzzy comparison
    EXPECT_FALSE(c->beatAnalysisRunning());
    EXPECT_EQ(rec.count("beatAnalysisChanged"), 0);

    // Moving the text clip changes no sound: the analysis and both layers stay.
    ASSERT_TRUE(edit([](Project &p) { p.tracks[0].clips[0].timelineStartUs = 3000000; }));
    EXPECT_EQ(c->beatAnalysis(), first);
    EXPECT_TRUE(c->beatGridVisible());
    EXPECT_TRUE(c->onsetsVisible());
    EXPECT_FALSE(AppControllerTestAccess::snapMarks(*c).isEmpty());

    // Muting the music drops all of it.
    rec.clear();
    ASSERT_TRUE(edit([](Project &p) { p.tracks[1].muted = true; }));
    EXPECT_TRUE(c->beatAnalysis().isEmpty());
    EXPECT_FALSE(c->beatGridVisible());
    EXPECT_FALSE(c->onsetsVisible());
    EXPECT_TRUE(AppControllerTestAccess::snapMarks(*c).isEmpty());
    EXPECT_GE(rec.count("beatAnalysisChanged"), 1);

    // The same range is analysed again, now of a silent mix.
    c->analyzeBeats(0.0, 9.0);
    EXPECT_TRUE(c->beatAnalysisRunning());
    ASSERT_TRUE(waitUntil([&] { return !c->beatAnalysisRunning(); }));
    EXPECT_TRUE(c->beatAnalysis().value("onsets").toList().isEmpty());
    EXPECT_EQ(c->beatAnalysis().value("bpm").toDouble(), 0.0);
    EXPECT_EQ(c->beatAnalysis().value("rangeDuration").toDouble(), 9.0);
}

TEST_F(BeatAnalysis, EditsThatMoveTheAudioDropTheResult)
{
    const std::pair<const char *, std::function<void(Project &)>> edits[] = {
        {"move the clip", [](Project &p) { p.tracks[1].clips[0].timelineStartUs = 2000000; }},
        {"speed", [](Project &p) { p.tracks[1].clips[0].speed = 2.0; }},
        {"reverse", [](Project &p) { p.tracks[1].clips[0].reverse = true; }},
        {"speed curve points",
         [](Project &p) {
             setSpeedCurvePoints(p.tracks[1].clips[0].speedCurve,
                                 {SpeedCurvePoint{0.0, 0.5, 0, 0, 0, 0, false}, SpeedCurvePoint{1.0, 2.0, 0, 0, 0, 0, false}});
         }},
    };
    for (const auto &[name, change] : edits) {
        SCOPED_TRACE(name);
        AppControllerTestAccess::loadProject(*c, c->project());
        // A ramp already on the clip: only its points change in the last case.
        ASSERT_TRUE(edit([](Project &p) {
            setSpeedCurvePoints(p.tracks[1].clips[0].speedCurve,
                                {SpeedCurvePoint{0.0, 1.0, 0, 0, 0, 0, false}, SpeedCurvePoint{1.0, 1.0, 0, 0, 0, 0, false}});
        }));
        ASSERT_TRUE(analyse(0.0, 9.0));
        ASSERT_FALSE(c->beatAnalysis().isEmpty());
        ASSERT_TRUE(edit(change));
        EXPECT_TRUE(c->beatAnalysis().isEmpty());
        // Undo brings back the audio the analysis was not made of either; an analysis of the edited
        // state does not survive it.
        ASSERT_TRUE(analyse(0.0, 9.0));
        ASSERT_FALSE(c->beatAnalysis().isEmpty());
        c->undo();
        EXPECT_TRUE(c->beatAnalysis().isEmpty());
        c->clearBeatAnalysis();
    }
}

TEST_F(BeatAnalysis, AFirstAnalysisOfAudioThatMovedMeanwhileIsMadeAgain)
{
    // Nothing is stored yet, so the edit drops nothing; the result that arrives describes the
    // audio before the edit and must not be published.
    c->analyzeBeats(0.0, 9.0);
    ASSERT_TRUE(edit([](Project &p) { p.tracks[1].muted = true; }));
    EXPECT_TRUE(c->beatAnalysisRunning());
    settle();
    ASSERT_TRUE(waitUntil([&] { return !c->beatAnalysisRunning(); }));
    const QVariantMap a = c->beatAnalysis();
    ASSERT_FALSE(a.isEmpty());
    EXPECT_TRUE(a.value("onsets").toList().isEmpty());
    EXPECT_TRUE(a.value("beats").toList().isEmpty());

    // The analysis kept is of the audio as it is now: the next edit of the sound drops it.
    ASSERT_TRUE(edit([](Project &p) { p.tracks[1].muted = false; }));
    EXPECT_TRUE(c->beatAnalysis().isEmpty());
}

TEST_F(BeatAnalysis, ClearingDropsTheResultAndTheRunningTask)
{
    SignalRecorder rec(c.get());
    c->clearBeatAnalysis(); // nothing to clear: no signal
    EXPECT_EQ(rec.count("beatAnalysisChanged"), 0);

    c->analyzeBeats(0.0, 9.0);
    c->analyzeBeats(0.0, 4.0); // ignored while running
    c->clearBeatAnalysis();
    EXPECT_FALSE(c->beatAnalysisRunning());
    settle();
    EXPECT_TRUE(c->beatAnalysis().isEmpty());
    EXPECT_EQ(rec.count("beatAnalysisChanged"), 2); // started, cleared; the late result is dropped

    ASSERT_TRUE(analyse(0.0, 9.0));
    c->setOnsetsVisible(true);
    rec.clear();
    c->clearBeatAnalysis();
    EXPECT_TRUE(c->beatAnalysis().isEmpty());
    EXPECT_FALSE(c->onsetsVisible());
    EXPECT_TRUE(AppControllerTestAccess::snapMarks(*c).isEmpty());
    EXPECT_EQ(rec.count("beatAnalysisChanged"), 1);
    // Shown layers alone are cleared too.
    c->setBeatGridVisible(true);
    rec.clear();
    c->clearBeatAnalysis();
    EXPECT_FALSE(c->beatGridVisible());
    EXPECT_EQ(rec.count("beatAnalysisChanged"), 1);

    // A range that is not positive starts nothing.
    for (double duration : {0.0, -1.0, std::nan("")}) {
        c->analyzeBeats(0.0, duration);
        EXPECT_FALSE(c->beatAnalysisRunning()) << duration;
    }
}

TEST_F(BeatAnalysis, AControllerGoneBeforeItsAnalysisEndsIsNotReached)
{
    // The way back to the controller, which the task holds while it runs.
    const std::shared_ptr<JobLink> link = AppControllerTestAccess::jobLink(*c);
    c->analyzeBeats(0.0, 9.0);
    ASSERT_TRUE(c->beatAnalysisRunning());
    c.reset();
    // The task ends and lets go of the link; what it or anyone posts now reaches nobody.
    settle();
    EXPECT_EQ(link.use_count(), 1);
    bool ran = false;
    EXPECT_FALSE(link->post([&] { ran = true; }));
    QCoreApplication::processEvents();
    EXPECT_FALSE(ran);
    EXPECT_TRUE(link->stopRequested(std::atomic<int>(0)));
}

TEST_F(BeatAnalysis, SnapTargetsFollowTheShownLayers)
{
    OnsetAnalysis result;
    result.beats = {1.0, 1.5, 2.0};
    // 2.5 and 2.625 lie within 150 ms of each other, 1.625 within 150 ms of the beat at 1.5.
    result.onsets = {{1.625, 1.0f}, {2.5, 0.5f}, {2.625, 0.4f}, {3.0, 0.2f}};
    result.bpm = 120.0;
    AppControllerTestAccess::setBeatResult(*c, result, 0.0, 4.0);

    struct Case {
        bool grid;
        bool onsets;
        QList<TimeUs> marks;
    };
    const Case cases[] = {
        {false, false, {}},
        {true, false, {1000000, 1500000, 2000000}},
        {false, true, {1625000, 2500000, 3000000}},
        {true, true, {1000000, 1500000, 2000000, 2500000, 3000000}},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(testing::Message() << "grid " << k.grid << " onsets " << k.onsets);
        c->setBeatGridVisible(k.grid);
        c->setOnsetsVisible(k.onsets);
        EXPECT_EQ(AppControllerTestAccess::snapMarks(*c), k.marks);
    }

    // The marks are snap targets: 2.56 s goes to the onset at 2.5 s, 7 s (beyond every mark, clip
    // edge and the playhead's window) stays.
    EXPECT_DOUBLE_EQ(c->snapTime(2.56), 2.5);
    EXPECT_DOUBLE_EQ(c->snapTime(7.0), 7.0);

    // Writing the same value changes nothing.
    SignalRecorder rec(c.get());
    c->setBeatGridVisible(true);
    c->setOnsetsVisible(true);
    EXPECT_EQ(rec.count("beatAnalysisChanged"), 0);
}

TEST_F(BeatAnalysis, TheMixBufferIsBounded)
{
    // More than an hour is refused with a message before any buffer is made.
    SignalRecorder rec(c.get());
    c->analyzeBeats(0.0, 3600.5);
    EXPECT_FALSE(c->beatAnalysisRunning());
    EXPECT_EQ(rec.count("beatAnalysisChanged"), 0);
    EXPECT_EQ(c->lastMessage(), "Beat analysis covers at most an hour at a time");
    EXPECT_TRUE(c->lastMessageIsError());

    // Memory that cannot be had ends the analysis with a message instead of taking the process down.
    ASSERT_TRUE(analyse(0.0, 2.0)); // the pool's threads exist before the limit
    {
        AddressSpaceLimit limit(256LL << 20);
        if (!limit.active())
            GTEST_SKIP() << "the address-space limit does not bite in this build";
        c->analyzeBeats(0.0, 3000.0); // about 0.5 GB of stereo at 22050 Hz
        ASSERT_TRUE(waitUntil([&] { return !c->beatAnalysisRunning(); }));
    }
    EXPECT_EQ(c->lastMessage(), "Not enough memory to analyse the beats of this range");
    EXPECT_TRUE(c->lastMessageIsError());
    // The analysis stored before is still there.
    EXPECT_EQ(c->beatAnalysis().value("rangeDuration").toDouble(), 2.0);
}

} // namespace
