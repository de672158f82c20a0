// Live gestures on the preview: every live operation changes the project at once without an undo
// step, a gesture commits as one step and cancels back to exactly the project it began with, the
// "Auto keyframes" rule blocks transforms with its reason, and the canvas text editor.
#include "controller/controllerharness.h"

#include "compositor/effectcatalog.h"
#include "compositor/transitioncatalog.h"
#include "controller/autosavepath.h"
#include "controller/transitionupkeep.h"
#include "model/projectdocument.h"
#include "model/speedcurve.h"
#include "support/packagefixtures.h"
#include "support/projectfixtures.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QSignalSpy>

#include <functional>

using namespace tovel;
using namespace tovel::test;

namespace {

// Addresses in the rich project.
constexpr int kText = 0;     // "Title" at 1 s for 3 s, its box one keyframe each
constexpr int kSubs = 1;     // three cues
constexpr int kVideo = 2;    // clip-a 0..5 s (two opacity and two x keyframes), clip-b, clip-c
constexpr int kShape = 3;    // a star 2..4 s rotating from 0 to 360, a sticker, a photo
constexpr int kAudio = 4;    // the voice with an equaliser, the music

class LiveGestures : public ControllerTest {
protected:
    void SetUp() override
    {
        ControllerTest::SetUp();
        EffectCatalog::reload({packageFixturePath("effects")});
        TransitionCatalog::reload({packageFixturePath("transitions")});
        c = makeController();
        start = makeRichProject();
        // A colour tint (an installed package with a switch) after the blur, and a wipe between
        // the second and third video clips.
        EffectInstance tint;
        tint.catalogId = "color_tint";
        tint.name = "gpu";
        start.tracks[kVideo].clips[0].effects.append(tint);
        start.tracks[kVideo].transitions[1].kind = "wipe";
        AppControllerTestAccess::loadProject(*c, start);
    }

    void TearDown() override
    {
        EffectCatalog::reload({tempPath("none")});
        TransitionCatalog::reload({tempPath("none")});
        ControllerTest::TearDown();
    }

    const Clip &clip(int track, int index) const { return c->project().tracks.at(track).clips.at(index); }
    int steps() { return AppControllerTestAccess::undoStack(*c).count(); }
    QString lastStep() { return AppControllerTestAccess::undoStack(*c).text(steps() - 1); }

    // The project before and after, as the document that a save writes.
    static void expectSameDocument(const Project &a, const Project &b)
    {
        EXPECT_EQ(a, b);
        EXPECT_EQ(projectToJson(a), projectToJson(b));
    }

    std::unique_ptr<AppController> c;
    Project start;
};

TEST_F(LiveGestures, AGestureThatChangedNothingIsNoStep)
{
    // A click, a drag that came back to where it began.
    const std::vector<std::pair<const char *, std::function<void()>>> gestures = {
        {"a click", [] {}},
        {"a fade there and back",
         [&] {
             c->previewSetClipFade(kShape, 0, 1, 0);
             c->previewSetClipFade(kShape, 0, 0, 0);
         }},
    };
    for (const auto &[name, gesture] : gestures) {
        SCOPED_TRACE(name);
        c->beginPreviewDrag("");
        gesture();
        SignalRecorder rec(c.get());
        c->commitPreviewDrag();
        EXPECT_EQ(steps(), 0);
        EXPECT_FALSE(rec.names().contains("tracksChanged"));
        expectSameDocument(c->project(), start);
    }
    // Nothing open: commit and cancel do nothing.
    SignalRecorder rec(c.get());
    c->commitPreviewDrag();
    c->cancelPreviewDrag();
    EXPECT_EQ(steps(), 0);
    EXPECT_TRUE(rec.names().isEmpty());

    c->beginPreviewDrag();
    c->previewSetClipFade(kShape, 0, 1, 0);
    c->commitPreviewDrag();
    ASSERT_EQ(steps(), 1);
    EXPECT_EQ(lastStep(), "Edit clip");
    c->undo();
    expectSameDocument(c->project(), start);
}

TEST_F(LiveGestures, EveryLiveOperationChangesTheProjectAndCommitsAsOneStep)
{
    const QString forty = "A title that is forty characters long...";
    ASSERT_EQ(forty.size(), 40);
    struct Row {
        const char *step;
        std::function<void(AppController &)> op;
        std::function<void(const Project &)> check;
    };
    const auto clipOf = [](const Project &p, int t, int i) -> const Clip & { return p.tracks.at(t).clips.at(i); };
    const Row rows[] = {
        {"Move clip", [](AppController &a) { a.previewSetClipPosition(kVideo, 0, 50, 60); },
         [&](const Project &p) {
             // Auto keyframes off: on the keyframe at the playhead, and the base of an empty track.
             EXPECT_EQ(keysOf(clipOf(p, kVideo, 0).x), (Keys{{0, 50}, {2000000, 250.5}}));
             EXPECT_EQ(keysOf(clipOf(p, kVideo, 0).y), (Keys{{0, 60}}));
         }},
        {"Transform clip", [](AppController &a) { a.previewSetClipRect(kText, 0, 10, 20, 0.5, 40); },
         [&](const Project &p) {
             const Clip &t = clipOf(p, kText, 0);
             EXPECT_EQ(keysOf(t.x), (Keys{{0, 10}}));
             EXPECT_EQ(keysOf(t.y), (Keys{{0, 20}}));
             EXPECT_EQ(keysOf(t.width), (Keys{{0, 1}})); // at least a pixel
             EXPECT_EQ(keysOf(t.height), (Keys{{0, 40}}));
         }},
        {"Resize clip", [](AppController &a) { a.previewSetClipSize(kShape, 0, -5, 30); },
         [&](const Project &p) {
             EXPECT_EQ(keysOf(clipOf(p, kShape, 0).width), (Keys{{0, 1}}));
             EXPECT_EQ(keysOf(clipOf(p, kShape, 0).height), (Keys{{0, 30}}));
         }},
        {"Rotate clip", [](AppController &a) { a.previewSetClipRotation(kShape, 0, 45); },
         [&](const Project &p) {
             // The playhead (0 s) lies before the star: its first keyframe.
             EXPECT_EQ(keysOf(clipOf(p, kShape, 0).rotation), (Keys{{0, 45}, {2000000, 360}}));
         }},
        {"Resize text", [](AppController &a) { a.previewSetTextRect(kText, 0, 10, 20, 300, 90, 2); },
         [&](const Project &p) {
             const Clip &t = clipOf(p, kText, 0);
             EXPECT_EQ(t.textStyle.pixelSize, 8);
             EXPECT_EQ(keysOf(t.width), (Keys{{0, 300}}));
             EXPECT_EQ(keysOf(t.height), (Keys{{0, 90}}));
         }},
        {"Resize text", [](AppController &a) { a.previewSetTextRect(kSubs, 0, 10, 20, 300, 90, 2000); },
         [&](const Project &p) { EXPECT_EQ(clipOf(p, kSubs, 0).textStyle.pixelSize, 800); }},
        {"Edit keyframe", [](AppController &a) { a.previewSetClipKeyframe(kVideo, 0, "opacity", 1.02, 0.3); },
         [&](const Project &p) { EXPECT_EQ(keysOf(clipOf(p, kVideo, 0).opacity), (Keys{{0, 0}, {1000000, 0.3}})); }},
        {"Edit keyframe", [](AppController &a) { a.previewSetClipKeyframe(kVideo, 0, "fx.1.amount", 2.0, 0.75); },
         [&](const Project &p) {
             const EffectInstance &tint = clipOf(p, kVideo, 0).effects.at(1);
             EXPECT_EQ(tint.parameters.value("amount"), QVariant(0.75));
             EXPECT_TRUE(tint.paramKeyframes.isEmpty());
         }},
        {"Move keyframe", [](AppController &a) { a.previewMoveClipKeyframe(kVideo, 0, "x", 2.03, 3.0, 7); },
         [&](const Project &p) {
             // The moved keyframe starts over without handles.
             EXPECT_EQ(keysOf(clipOf(p, kVideo, 0).x), (Keys{{0, -100}, {3000000, 7}}));
             EXPECT_EQ(clipOf(p, kVideo, 0).x.keyframes.value(3000000), (Keyframe{7, 0, 0, 0, 0, false, false}));
         }},
        {"Move keyframe", [](AppController &a) { a.previewMoveClipKeyframe(kVideo, 0, "x", 1.0, 0.0, 7); },
         [&](const Project &p) {
             // Nothing near the start time: the keyframe at the end time takes the value.
             EXPECT_EQ(keysOf(clipOf(p, kVideo, 0).x), (Keys{{0, 7}, {2000000, 250.5}}));
             EXPECT_TRUE(clipOf(p, kVideo, 0).x.keyframes.value(0).corner);
         }},
        {"Adjust fade", [](AppController &a) { a.previewSetClipFade(kShape, 0, 5, 5); },
         [&](const Project &p) {
             EXPECT_EQ(clipOf(p, kShape, 0).fadeInUs, 2000000);
             EXPECT_EQ(clipOf(p, kShape, 0).fadeOutUs, 0);
         }},
        {"Adjust fade", [](AppController &a) { a.previewSetClipFade(kShape, 0, -1, 1.5000009); },
         [&](const Project &p) {
             EXPECT_EQ(clipOf(p, kShape, 0).fadeInUs, 0);
             EXPECT_EQ(clipOf(p, kShape, 0).fadeOutUs, 1500001);
         }},
        {"Speed changed", [](AppController &a) { a.previewSetClipSpeed(kVideo, 2, 10); },
         [&](const Project &p) {
             // At most 4: the reversed clip runs out of source after 10 s and gets shorter.
             const Clip &clip = clipOf(p, kVideo, 2);
             EXPECT_EQ(clip.speed, 4.0);
             EXPECT_EQ(clip.srcInUs, 20000000);
             EXPECT_EQ(clip.srcOutUs, 30000000);
             EXPECT_EQ(clip.timelineDurationUs, 2500000);
         }},
        {"Speed changed", [](AppController &a) { a.previewSetClipSpeed(kAudio, 0, 0.1); },
         [&](const Project &p) {
             const Clip &clip = clipOf(p, kAudio, 0);
             EXPECT_EQ(clip.speed, 0.25);
             EXPECT_EQ(clip.srcOutUs, 3250000);
             EXPECT_EQ(clip.timelineDurationUs, 5000000);
         }},
        {"Edit text", [&](AppController &a) { a.previewSetClipTextContent(kText, 0, forty); },
         [&](const Project &p) {
             EXPECT_EQ(clipOf(p, kText, 0).textContent, forty);
             EXPECT_EQ(clipOf(p, kText, 0).name, forty.left(32));
         }},
        {"Mask changed",
         [](AppController &a) { a.previewSetClipMask(kVideo, 0, {{"shape", "ellipse"}, {"w", 2}, {"rotation", 400}}); },
         [&](const Project &p) {
             // The whole mask is replaced: the freeform points and the invert flag are gone.
             ClipMask want;
             want.shape = MaskShape::Ellipse;
             want.w = 2;
             want.rotation = 400;
             EXPECT_EQ(clipOf(p, kVideo, 0).mask, want);
         }},
        {"Adjust subtitle timing",
         [](AppController &a) {
             a.previewSetSubtitleCues(kSubs, 0, {QVariantMap{{"start", 2.0}, {"end", 3.0}, {"text", "two"}},
                                                 QVariantMap{{"start", 0.0}, {"end", 1.0}, {"text", "one"}}});
         },
         [&](const Project &p) {
             const Clip &s = clipOf(p, kSubs, 0);
             EXPECT_EQ(s.subtitleCues, (QList<SubtitleCue>{{0, 1000000, "one"}, {2000000, 3000000, "two"}}));
             EXPECT_EQ(s.name, "Subtitles (2)");
         }},
        {"Adjust subtitle timing", [](AppController &a) { a.previewSetSubtitleCues(kSubs, 0, {}); },
         [&](const Project &p) { EXPECT_EQ(clipOf(p, kSubs, 0).name, "Subtitles"); }},
        {"Edit effect", [](AppController &a) { a.previewSetEffectParam(kVideo, 0, 1, "invert", 0.7); },
         [&](const Project &p) {
             EXPECT_EQ(clipOf(p, kVideo, 0).effects.at(1).parameters.value("invert"), QVariant(true));
         }},
        {"Edit effect", [](AppController &a) { a.previewSetEffectParam(kVideo, 0, 1, "amount", 7); },
         [&](const Project &p) {
             // No range is imposed.
             EXPECT_EQ(clipOf(p, kVideo, 0).effects.at(1).parameters.value("amount"), QVariant(7.0));
         }},
        {"Edit effect", [](AppController &a) { a.previewSetEffectParam(kVideo, 0, 0, "enabled", 0.2); },
         [&](const Project &p) {
             // The blur's package is not installed: a number.
             EXPECT_EQ(clipOf(p, kVideo, 0).effects.at(0).parameters.value("enabled"), QVariant(0.2));
         }},
        {"Edit audio effect", [](AppController &a) { a.previewSetAudioEffectParam(kAudio, 0, 0, "low", -6); },
         [&](const Project &p) {
             EXPECT_EQ(clipOf(p, kAudio, 0).audioEffects.at(0).parameters.value("low"), QVariant(-6.0));
         }},
        {"Edit transition", [](AppController &a) { a.previewSetTransitionParam(kVideo, "tr-2", "reverse", 0.7); },
         [&](const Project &p) {
             EXPECT_EQ(p.tracks.at(kVideo).transitions.at(1).parameters.value("reverse"), QVariant(true));
             EXPECT_EQ(p.tracks.at(kVideo).transitions.at(1).parameters.value("softness"), QVariant(0.2));
         }},
        {"Edit transition", [](AppController &a) { a.previewSetTransitionParam(kVideo, "tr-1", "reverse", 0.7); },
         [&](const Project &p) {
             EXPECT_EQ(p.tracks.at(kVideo).transitions.at(0).parameters.value("reverse"), QVariant(0.7));
         }},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.step);
        AppControllerTestAccess::loadProject(*c, start);
        SignalRecorder rec(c.get());
        row.op(*c);
        // Live: changed at once, the timeline told, no step yet.
        row.check(c->project());
        EXPECT_NE(c->project(), start);
        EXPECT_EQ(rec.count("tracksChanged"), 1);
        EXPECT_EQ(rec.count("undoStackChanged"), 0);
        // The transition upkeep waits for the commit.
        Project live = c->project();
        syncTransitions(live);
        c->commitPreviewDrag();
        ASSERT_EQ(steps(), 1);
        EXPECT_EQ(lastStep(), row.step);
        EXPECT_EQ(c->project(), live);
        c->undo();
        expectSameDocument(c->project(), start);
        c->redo();
        EXPECT_EQ(c->project(), live);
    }
}

TEST_F(LiveGestures, TheTransitionUpkeepWaitsForTheCommit)
{
    // The second video clip 4..10 s at constant speed, overlapping the third (from 9.5 s) by 0.5 s.
    Project p = start;
    Clip &b = p.tracks[kVideo].clips[1];
    clearSpeedCurve(b.speedCurve);
    b.srcInUs = 10000000;
    b.srcOutUs = 16000000;
    b.timelineDurationUs = 6000000;
    AppControllerTestAccess::loadProject(*c, p);
    // Four times as fast, its 20 s of source last 5 s: it ends before the third clip begins.
    c->previewSetClipSpeed(kVideo, 1, 4);
    EXPECT_EQ(clip(kVideo, 1).timelineDurationUs, 5000000);
    EXPECT_EQ(c->project().tracks.at(kVideo).transitions, p.tracks.at(kVideo).transitions);
    c->commitPreviewDrag();
    ASSERT_EQ(c->project().tracks.at(kVideo).transitions.size(), 1);
    EXPECT_EQ(c->project().tracks.at(kVideo).transitions.at(0).id, "tr-1");
    c->undo();
    EXPECT_EQ(c->project(), p);
}

TEST_F(LiveGestures, ALiveMoveUndoesToWhereTheFirstMoveBegan)
{
    c->setAutoKeyEnabled(true);
    c->setPlayheadSeconds(1.5);
    for (int i = 1; i <= 5; ++i)
        c->previewSetClipPosition(kVideo, 0, 10.0 * i, 20.0 * i);
    EXPECT_EQ(steps(), 0);
    EXPECT_EQ(clip(kVideo, 0).x.keyframes.value(1500000).value, 50.0);
    c->commitPreviewDrag();
    ASSERT_EQ(steps(), 1);
    EXPECT_EQ(lastStep(), "Move clip");
    c->undo();
    expectSameDocument(c->project(), start);
}

TEST_F(LiveGestures, CancelRestoresExactlyTheProjectTheGestureBeganWith)
{
    c->setAutoKeyEnabled(true);
    c->setPlayheadSeconds(2.5);
    c->beginPreviewDrag("Arrange");
    c->previewSetClipPosition(kVideo, 0, 5, 5);
    c->previewSetClipRect(kText, 0, 1, 2, 3, 4);
    c->previewSetClipRotation(kShape, 0, 12);
    c->previewSetTextRect(kText, 0, 9, 9, 99, 99, 120);
    c->previewSetClipKeyframe(kVideo, 0, "fx.0.radius", 2.5, 30);
    c->previewMoveClipKeyframe(kVideo, 0, "opacity", 1.0, 4.0, 0.5);
    c->previewSetKeyframeTangents(kShape, 0, "rotation", 4.0, -0.5, 1, 0, 0, true);
    c->previewSetClipFade(kVideo, 1, 1, 1);
    c->previewSetClipSpeed(kVideo, 2, 2);
    c->previewSetClipTextContent(kText, 0, "Other words");
    c->previewSetClipMask(kVideo, 1, {});
    c->previewSetSubtitleCues(kSubs, 0, {});
    c->previewSetEffectParam(kVideo, 0, 1, "invert", 1);
    c->previewSetAudioEffectParam(kAudio, 0, 0, "high", 9);
    c->previewSetTransitionParam(kVideo, "tr-2", "softness", 0.4);
    ASSERT_NE(c->project(), start);

    SignalRecorder rec(c.get());
    c->cancelPreviewDrag();
    expectSameDocument(c->project(), start);
    EXPECT_EQ(steps(), 0);
    EXPECT_EQ(rec.count("tracksChanged"), 1);
    EXPECT_EQ(rec.count("undoStackChanged"), 0);
    // The gesture is over.
    c->commitPreviewDrag();
    EXPECT_EQ(steps(), 0);

    // An implicit gesture cancels back to before its first change.
    c->previewSetClipFade(kVideo, 1, 2, 2);
    c->previewSetClipFade(kVideo, 1, 3, 0);
    c->cancelPreviewDrag();
    expectSameDocument(c->project(), start);
}

TEST_F(LiveGestures, ASecondBeginRestartsTheGestureFromTheProjectAsItIs)
{
    c->beginPreviewDrag("First");
    c->previewSetClipFade(kVideo, 1, 1, 0);
    const Project afterFirst = c->project();
    c->beginPreviewDrag("Second");
    c->previewSetClipFade(kVideo, 1, 2, 0);
    c->commitPreviewDrag();
    ASSERT_EQ(steps(), 1);
    EXPECT_EQ(lastStep(), "Second");
    c->undo();
    EXPECT_EQ(c->project(), afterFirst);

    // A live operation inside an open gesture keeps the gesture's own text.
    c->beginPreviewDrag("Mask changed");
    c->previewSetClipMask(kVideo, 0, {{"shape", "rectangle"}});
    c->previewSetClipFade(kVideo, 0, 1, 0);
    c->commitPreviewDrag();
    EXPECT_EQ(lastStep(), "Mask changed");
}

TEST_F(LiveGestures, TransformsRefusedByAutoKeyframesSayWhy)
{
    // Every transform animated with keyframes at 0 s and 2 s.
    Project p = start;
    Clip &star = p.tracks[kShape].clips[0];
    star.timelineStartUs = 0;
    for (KeyframeTrack *track : {&star.x, &star.y, &star.width, &star.height, &star.rotation}) {
        track->keyframes.clear();
        setKeyframe(track->keyframes, 0, 10);
        setKeyframe(track->keyframes, 2000000, 20);
    }
    struct Row {
        const char *reason;
        std::function<void(AppController &)> op;
        std::function<std::vector<const KeyframeTrack *>(const Clip &)> tracks;
    };
    const Row rows[] = {
        {"Turn on Auto keyframes to move this", [](AppController &a) { a.previewSetClipPosition(kShape, 0, 99, 99); },
         [](const Clip &c) { return std::vector<const KeyframeTrack *>{&c.x, &c.y}; }},
        {"Turn on Auto keyframes to change this",
         [](AppController &a) { a.previewSetClipRect(kShape, 0, 99, 99, 99, 99); },
         [](const Clip &c) { return std::vector<const KeyframeTrack *>{&c.x, &c.y, &c.width, &c.height}; }},
        {"Turn on Auto keyframes to resize this", [](AppController &a) { a.previewSetClipSize(kShape, 0, 99, 99); },
         [](const Clip &c) { return std::vector<const KeyframeTrack *>{&c.width, &c.height}; }},
        {"Turn on Auto keyframes to rotate this", [](AppController &a) { a.previewSetClipRotation(kShape, 0, 99); },
         [](const Clip &c) { return std::vector<const KeyframeTrack *>{&c.rotation}; }},
        {"Turn on Auto keyframes to edit this",
         [](AppController &a) { a.previewSetClipKeyframe(kShape, 0, "rotation", a.playheadSeconds(), 99); },
         [](const Clip &c) { return std::vector<const KeyframeTrack *>{&c.rotation}; }},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.reason);
        AppControllerTestAccess::loadProject(*c, p);
        c->setAutoKeyEnabled(false);
        // Between the keyframes: refused, nothing changed, no gesture opened.
        c->setPlayheadSeconds(1.0);
        QSignalSpy blocked(c.get(), &AppController::transformBlocked);
        QSignalSpy tracks(c.get(), &AppController::tracksChanged);
        row.op(*c);
        ASSERT_EQ(blocked.count(), 1);
        EXPECT_EQ(blocked.at(0).at(0).toString(), row.reason);
        EXPECT_EQ(tracks.count(), 0);
        EXPECT_EQ(c->project(), p);
        c->commitPreviewDrag();
        EXPECT_EQ(steps(), 0);

        // On the 2 s keyframe, 20 ms late: that keyframe takes the value.
        c->setPlayheadSeconds(2.02);
        row.op(*c);
        EXPECT_EQ(blocked.count(), 1);
        for (const KeyframeTrack *track : row.tracks(clip(kShape, 0))) {
            EXPECT_EQ(track->keyframes.size(), 2);
            EXPECT_EQ(track->keyframes.value(2000000).value, 99);
        }

        // Auto keyframes on: a new keyframe where the playhead is.
        AppControllerTestAccess::loadProject(*c, p);
        c->setAutoKeyEnabled(true);
        c->setPlayheadSeconds(1.0);
        row.op(*c);
        EXPECT_EQ(blocked.count(), 1);
        for (const KeyframeTrack *track : row.tracks(clip(kShape, 0)))
            EXPECT_EQ(track->keyframes.size(), 3);
        c->cancelPreviewDrag();
    }

    // A property without a track is refused the same way, Auto keyframes or not.
    QSignalSpy blocked(c.get(), &AppController::transformBlocked);
    c->previewSetClipKeyframe(kShape, 0, "blur", 1.0, 1);
    c->previewSetClipKeyframe(kShape, 0, "fx.4.amount", 1.0, 1);
    ASSERT_EQ(blocked.count(), 2);
    EXPECT_EQ(blocked.at(1).at(0).toString(), "Turn on Auto keyframes to edit this");
}

TEST_F(LiveGestures, OperationsThatChangeNothingOpenNoGesture)
{
    struct Row {
        const char *what;
        std::function<void(AppController &)> op;
    };
    const Row rows[] = {
        {"position, no clip", [](AppController &a) { a.previewSetClipPosition(kVideo, 9, 1, 1); }},
        {"text box of a video clip", [](AppController &a) { a.previewSetTextRect(kVideo, 0, 1, 1, 1, 1, 40); }},
        {"text of a subtitle clip", [](AppController &a) { a.previewSetClipTextContent(kSubs, 0, "x"); }},
        {"text as it is", [](AppController &a) { a.previewSetClipTextContent(kText, 1, "Title"); }},
        {"cues of a text clip", [](AppController &a) { a.previewSetSubtitleCues(kText, 0, {}); }},
        {"mask, no clip", [](AppController &a) { a.previewSetClipMask(-1, 0, {}); }},
        {"speed of a picture", [](AppController &a) { a.previewSetClipSpeed(kShape, 2, 2); }},
        {"speed of a shape", [](AppController &a) { a.previewSetClipSpeed(kShape, 0, 2); }},
        {"fade, no track", [](AppController &a) { a.previewSetClipFade(7, 0, 1, 1); }},
        {"effect past the list", [](AppController &a) { a.previewSetEffectParam(kVideo, 0, 2, "amount", 1); }},
        {"effect, empty key", [](AppController &a) { a.previewSetEffectParam(kVideo, 0, 1, "", 1); }},
        {"audio effect past the list", [](AppController &a) { a.previewSetAudioEffectParam(kAudio, 1, 0, "low", 1); }},
        {"transition not on the track", [](AppController &a) { a.previewSetTransitionParam(kShape, "tr-2", "k", 1); }},
        {"transition, empty key", [](AppController &a) { a.previewSetTransitionParam(kVideo, "tr-2", "", 1); }},
        {"move on a missing track", [](AppController &a) { a.previewMoveClipKeyframe(kVideo, 0, "fx.1.amount", 0, 1, 1); }},
        {"move on no property", [](AppController &a) { a.previewMoveClipKeyframe(kVideo, 0, "blur", 0, 1, 1); }},
        {"tangents far from a keyframe",
         [](AppController &a) { a.previewSetKeyframeTangents(kVideo, 0, "opacity", 0.5, -1, 0, 1, 0, false); }},
        {"tangents of an empty track",
         [](AppController &a) { a.previewSetKeyframeTangents(kVideo, 0, "volume", 0, -1, 0, 1, 0, false); }},
    };
    // The title's name already matches its text for the "as it is" row.
    Project p = start;
    Clip named = p.tracks[kText].clips[0];
    named.textContent = "Title";
    p.tracks[kText].clips.append(named);
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        AppControllerTestAccess::loadProject(*c, p);
        SignalRecorder rec(c.get());
        row.op(*c);
        EXPECT_EQ(c->project(), p);
        EXPECT_TRUE(rec.names().isEmpty()) << rec.names().join(' ').toStdString();
        c->commitPreviewDrag();
        EXPECT_EQ(steps(), 0);
    }

    // A text box whose writes are all refused and whose font size stays: nothing at all.
    Clip &title = p.tracks[kText].clips[0];
    for (KeyframeTrack *track : {&title.x, &title.y, &title.width, &title.height})
        setKeyframe(track->keyframes, 2000000, 5);
    AppControllerTestAccess::loadProject(*c, p);
    c->setPlayheadSeconds(2.0); // clip time 1 s, a second from both keyframes
    SignalRecorder rec(c.get());
    c->previewSetTextRect(kText, 0, 1, 2, 3, 4, title.textStyle.pixelSize);
    EXPECT_TRUE(rec.names().isEmpty());
    // Only the size changes: that is a change.
    c->previewSetTextRect(kText, 0, 1, 2, 3, 4, title.textStyle.pixelSize + 1);
    EXPECT_EQ(clip(kText, 0).textStyle.pixelSize, title.textStyle.pixelSize + 1);
    EXPECT_EQ(keysOf(clip(kText, 0).x), keysOf(title.x));
}

TEST_F(LiveGestures, KeyframeTangentsChangeLiveWithoutAGestureOfTheirOwn)
{
    SignalRecorder rec(c.get());
    c->previewSetKeyframeTangents(kShape, 0, "rotation", 2.01, -0.25, 5, 0.5, -5, true);
    const Keyframe key = clip(kShape, 0).rotation.keyframes.value(0);
    EXPECT_EQ(key, (Keyframe{0, -250000, 5, 500000, -5, true, false}));
    EXPECT_EQ(rec.only({"tracksChanged", "selectedClipDataChanged", "projectMutated"}),
              (QStringList{"selectedClipDataChanged", "tracksChanged", "selectedClipDataChanged", "projectMutated"}));
    // No gesture was opened: nothing to commit.
    c->commitPreviewDrag();
    EXPECT_EQ(steps(), 0);

    // Inside a gesture the change belongs to its step.
    AppControllerTestAccess::loadProject(*c, start);
    c->beginPreviewDrag("Keyframe curve changed");
    c->previewSetKeyframeTangents(kShape, 0, "rotation", 4.0, -0.5, 0, 0, 0, false);
    c->commitPreviewDrag();
    EXPECT_EQ(clip(kShape, 0).rotation.keyframes.value(2000000).inDx, -500000.0);
    c->undo();
    expectSameDocument(c->project(), start);
}

TEST_F(LiveGestures, TheCanvasTextEditor)
{
    const auto hidden = [this] { return c->playback()->renderOptions().hiddenClipId; };
    QSignalSpy editing(c.get(), &AppController::inlineTextEditingChanged);
    c->beginTextEdit(kVideo, 0); // not a text clip
    EXPECT_FALSE(c->inlineTextEditing());
    EXPECT_EQ(editing.count(), 0);

    c->beginTextEdit(kText, 0);
    EXPECT_TRUE(c->inlineTextEditing());
    EXPECT_EQ(editing.count(), 1);
    EXPECT_EQ(hidden(), "clip-title");
    c->beginTextEdit(kText, 0);
    EXPECT_EQ(editing.count(), 1);
    // Typing changes the clip live; the commit trims the text and makes one step.
    c->previewSetClipTextContent(kText, 0, "  Hello");
    c->commitTextEdit(kText, 0, "  Hello there, this line is longer than thirty-two characters \n");
    EXPECT_EQ(clip(kText, 0).textContent, "Hello there, this line is longer than thirty-two characters");
    EXPECT_EQ(clip(kText, 0).name, "Hello there, this line is longer");
    ASSERT_EQ(steps(), 1);
    EXPECT_EQ(lastStep(), "Edit text");
    // The editor stays open until it is ended.
    EXPECT_TRUE(c->inlineTextEditing());
    EXPECT_EQ(hidden(), "clip-title");
    c->endTextEdit();
    EXPECT_FALSE(c->inlineTextEditing());
    EXPECT_EQ(editing.count(), 2);
    EXPECT_EQ(hidden(), ""); // the title is not selected
    c->endTextEdit();
    EXPECT_EQ(editing.count(), 2);

    // Selected and under the playhead, the title's accents keep it in the picture once the edit
    // ends, since the canvas's crisp copy cannot draw them.
    c->selectClip(kText, 0);
    c->setPlayheadSeconds(2.0);
    c->beginTextEdit(kText, 0);
    EXPECT_EQ(hidden(), "clip-title");
    c->endTextEdit();
    EXPECT_EQ(hidden(), "");
    c->cancelPreviewDrag();

    // Without a gesture a commit is an edit of its own, and only when something changes.
    c->commitTextEdit(kText, 0, " New words ");
    EXPECT_EQ(steps(), 2);
    EXPECT_EQ(lastStep(), "Text updated");
    c->commitTextEdit(kText, 0, "New words");
    c->commitTextEdit(kVideo, 0, "Not text");
    EXPECT_EQ(steps(), 2);
}

TEST_F(LiveGestures, AReplacedProjectEndsAnOpenGestureAndTheTextEditor)
{
    // Left open, the gesture's base (the old project) would come back with the undo of its commit.
    const struct {
        const char *what;
        std::function<void(AppController &)> replace;
    } rows[] = {
        {"a new project", [](AppController &a) { a.newProject(); }},
        {"recovered work", [](AppController &a) { a.restoreAutosave(); }},
    };
    Project other = makeRichProject();
    other.projectName = "Recovered";
    QDir().mkpath(QFileInfo(autosaveFilePath()).absolutePath());
    for (const auto &row : rows) {
        SCOPED_TRACE(row.what);
        QFile file(autosaveFilePath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QJsonDocument(projectToJson(other)).toJson());
        file.close();
        AppControllerTestAccess::loadProject(*c, start);
        c->beginTextEdit(kText, 0);
        c->previewSetClipFade(kVideo, 0, 1, 1);
        QSignalSpy editing(c.get(), &AppController::inlineTextEditingChanged);
        row.replace(*c);
        EXPECT_FALSE(c->inlineTextEditing());
        EXPECT_EQ(editing.count(), 1);
        EXPECT_EQ(c->playback()->renderOptions().hiddenClipId, "");
        const Project replaced = c->project();
        EXPECT_NE(replaced.projectName, start.projectName);
        c->commitPreviewDrag();
        c->cancelPreviewDrag();
        EXPECT_EQ(steps(), 0);
        EXPECT_EQ(c->project(), replaced);
    }
}

} // namespace
