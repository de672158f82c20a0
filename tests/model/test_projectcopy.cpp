/*
 * Tests that a detached copy of a project equals its source yet shares no container storage with
 * it, which is what lets one thread read the copy while another edits the source. SharingCheck
 * walks two projects side by side and records the shared blocks it finds. The second test edits
 * the source and compares the copy with a fresh fixture, and the third edits and reads at the same
 * time on two threads. The contrast is a plain assignment, after which Qt's reference-counted
 * containers share their blocks until one side is written.
 */
#include "model/project.h"
#include "model/timelineedits.h"

#include "support/projectfixtures.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace tovel;

namespace {

// Collects every place where the two projects share container or variant storage. Empty
// containers hold nothing to share and are skipped.
class SharingCheck {
public:
    QStringList shared;

    // Const access matters throughout this class: a non-const begin() or operator[] detaches a
    // shared container, which would remove the very sharing being looked for.
    template<typename C>
    void container(const C &a, const C &b, const QString &where)
    {
        if (!a.isEmpty() && a.isSharedWith(b))
            shared.append(where);
    }

    // Two variants share when their value pointers are equal. Small values live inside the variant
    // itself, so separate variants give different addresses; only values kept in a shared heap
    // block can match.
    void variant(const QVariant &a, const QVariant &b, const QString &where)
    {
        if (a.isValid() && a.constData() == b.constData())
            shared.append(where);
    }

    void variantMap(const QVariantMap &a, const QVariantMap &b, const QString &where)
    {
        container(a, b, where);
        for (auto it = a.cbegin(); it != a.cend(); ++it) {
            // A reference to the variant stored in b is needed, since a copy of it would hold
            // small values at another address. The iterator isn't compared with end(), so b must
            // contain the keys of a.
            const QVariant &other = b.find(it.key()).value();
            variant(it.value(), other, where + "/" + it.key());
            if (it.value().typeId() == QMetaType::QVariantList) {
                // The list inside a copied variant is a copy too.
                const QVariantList la = it.value().toList();
                const QVariantList lb = other.toList();
                if (!la.isEmpty() && la.constData() == lb.constData())
                    shared.append(where + "/" + it.key() + "[]");
            }
            // toMap() hands back a map that still refers to the nested block, so the recursive
            // call sees the real sharing.
            if (it.value().typeId() == QMetaType::QVariantMap)
                variantMap(it.value().toMap(), other.toMap(), where + "/" + it.key());
        }
    }

    void keyframes(const KeyframeTrack &a, const KeyframeTrack &b, const QString &where)
    {
        container(a.keyframes, b.keyframes, where);
    }

    void effect(const EffectInstance &a, const EffectInstance &b, const QString &where)
    {
        variantMap(a.parameters, b.parameters, where + ".parameters");
        container(a.paramKeyframes, b.paramKeyframes, where + ".paramKeyframes");
        // value() returns the track by value, but its keyframe list still points at the block held
        // by b, so sharing is found all the same.
        for (auto it = a.paramKeyframes.cbegin(); it != a.paramKeyframes.cend(); ++it)
            keyframes(it.value(), b.paramKeyframes.value(it.key()), where + "." + it.key());
    }

    void clip(const Clip &a, const Clip &b, const QString &where)
    {
        const KeyframeTrack Clip::*tracks[] = {&Clip::opacity, &Clip::x, &Clip::y, &Clip::width,
                                               &Clip::height, &Clip::rotation, &Clip::volume};
        for (const auto member : tracks)
            keyframes(a.*member, b.*member, where + ".keyframes");
        container(a.speedCurve.points, b.speedCurve.points, where + ".speedCurve.points");
        container(a.speedCurve.speedTable, b.speedCurve.speedTable, where + ".speedTable");
        container(a.speedCurve.integralTable, b.speedCurve.integralTable, where + ".integralTable");
        container(a.mask.points, b.mask.points, where + ".mask.points");
        container(a.subtitleCues, b.subtitleCues, where + ".subtitleCues");
        container(a.effects, b.effects, where + ".effects");
        for (qsizetype i = 0; i < a.effects.size(); ++i)
            effect(a.effects.at(i), b.effects.at(i), where + ".effects");
        container(a.audioEffects, b.audioEffects, where + ".audioEffects");
        for (qsizetype i = 0; i < a.audioEffects.size(); ++i)
            effect(a.audioEffects.at(i), b.audioEffects.at(i), where + ".audioEffects");
    }

    // Expects b to have the same layout as a, since tracks, clips, effects and transitions are
    // paired by position. The labels build up on the way down: a shared radius parameter on the
    // third track reads like "track 2.ID.effects.parameters/radius", with the clip's id as ID.
    void project(const Project &a, const Project &b)
    {
        container(a.tracks, b.tracks, "tracks");
        for (qsizetype t = 0; t < a.tracks.size(); ++t) {
            const Track &ta = a.tracks.at(t);
            const Track &tb = b.tracks.at(t);
            const QString where = QStringLiteral("track %1").arg(t);
            container(ta.clips, tb.clips, where + ".clips");
            for (qsizetype c = 0; c < ta.clips.size(); ++c)
                clip(ta.clips.at(c), tb.clips.at(c), where + "." + ta.clips.at(c).id);
            container(ta.transitions, tb.transitions, where + ".transitions");
            for (qsizetype i = 0; i < ta.transitions.size(); ++i)
                variantMap(ta.transitions.at(i).parameters, tb.transitions.at(i).parameters, where + ".transition");
        }
        container(a.bookmarks, b.bookmarks, "bookmarks");
        container(a.assetOrder, b.assetOrder, "assetOrder");
        container(a.assets, b.assets, "assets");
    }
};

} // namespace

TEST(DetachedProjectCopy, EqualButSharingNoStorage)
{
    const Project live = test::makeRichProject();
    // Serves as the control: both projects are const, so nothing detaches and the shared blocks
    // remain to be found.
    const Project plain = live;
    SharingCheck plainCheck;
    plainCheck.project(live, plain);
    EXPECT_FALSE(plainCheck.shared.isEmpty()); // a plain copy shares, so the check can see it

    const Project copy = detachedProjectCopy(live);
    EXPECT_EQ(copy, live);
    SharingCheck check;
    check.project(live, copy);
    EXPECT_TRUE(check.shared.isEmpty()) << check.shared.join(", ").toStdString();
}

TEST(DetachedProjectCopy, LiveEditsLeaveTheCopyAlone)
{
    Project live = test::makeRichProject();
    const Project copy = detachedProjectCopy(live);
    // Built by a second fixture call instead of copied from live, so the edits have no shared
    // storage through which to reach it.
    const Project reference = test::makeRichProject();

    // The edits go to different depths, from one value in a parameter's keyframe up to whole
    // lists, because a copy detached only at the outer level could still share the inner blocks.
    Clip &a = live.tracks[2].clips[0];
    setKeyframe(a.opacity.keyframes, 0, 0.75);
    a.effects[0].parameters["radius"] = 99.0;
    a.effects[0].paramKeyframes["radius"].keyframes[0].value = 7;
    a.mask.points[0] = QPointF(0.3, 0.3);
    live.tracks[2].transitions[1].parameters["angle"] = 90;
    live.tracks[2].clips[1].effects[0].parameters["offsets"] = QVariantList{0};
    live.tracks[1].clips[0].subtitleCues[0].text = "changed";
    live.assets["asset-video"].durationUs = 1;
    live.bookmarks.clear();
    live.tracks[4].clips.removeFirst();

    Project expected = reference;
    // These three are taken from the copy, so the comparison is about the edited content and not
    // about an id or a clock time.
    expected.id = copy.id;
    expected.createdAt = copy.createdAt;
    expected.modifiedAt = copy.modifiedAt;
    EXPECT_EQ(copy, expected);
}

// The live project is edited on this thread while another thread walks the detached copy: clean
// under ThreadSanitizer only when the copy shares nothing that the edits write.
TEST(DetachedProjectCopy, ReadOnAnotherThreadWhileTheLiveProjectChanges)
{
    Project live = test::makeSizedProject(200);
    const Project rich = test::makeRichProject();
    for (const Track &t : rich.tracks)
        live.tracks.append(t);
    const Project copy = detachedProjectCopy(live);
    const Project expected = copy; // compared at the end, after the reader has stopped

    std::atomic<bool> stop{false};
    std::atomic<int> passes{0};
    // Written only by the reader and read here after join(), which orders the two, so it needs no
    // atomic.
    double sink = 0;
    std::thread reader([&] {
        // Runs until stop is set and at least three passes are done, so a fast editing loop still
        // leaves three full walks. Relaxed order is enough because stop guards no other data;
        // join() does the synchronizing.
        while (!stop.load(std::memory_order_relaxed) || passes.load() < 3) {
            for (const Track &track : copy.tracks) {
                for (const Clip &clip : track.clips) {
                    sink += evaluateKeyframeTrack(clip.opacity, 250000) + evaluateKeyframeTrack(clip.x, 700000);
                    sink += double(mapSpeedCurveTime(clip.speedCurve, 100000, clip.srcOutUs - clip.srcInUs));
                    for (const EffectInstance &e : clip.effects) {
                        for (auto it = e.parameters.cbegin(); it != e.parameters.cend(); ++it)
                            sink += it.value().toDouble();
                        for (const KeyframeTrack &k : e.paramKeyframes)
                            sink += evaluateKeyframeTrack(k, 500000);
                    }
                    for (const SubtitleCue &cue : clip.subtitleCues)
                        sink += double(cue.text.size());
                    for (const QPointF &pt : clip.mask.points)
                        sink += pt.x();
                }
                for (const Transition &tr : track.transitions) {
                    TimeUs s = 0, e = 0;
                    if (transitionWindow(track, tr, &s, &e))
                        sink += double(e - s);
                    sink += tr.parameters.value("softness").toDouble();
                }
            }
            for (const QString &id : copy.assetOrder)
                sink += double(copy.assets.value(id).durationUs);
            for (const Bookmark &b : copy.bookmarks)
                sink += double(b.timeUs);
            ++passes;
        }
    });

    for (int round = 0; round < 200; ++round) {
        for (Track &track : live.tracks) {
            for (Clip &clip : track.clips) {
                setKeyframe(clip.opacity.keyframes, 250000, round * 0.001);
                offsetKeyframes(clip.x, 1.0, 0);
                for (EffectInstance &e : clip.effects) {
                    // Writes the values in place, in the very storage the reader would be walking
                    // if the copy shared it.
                    for (auto it = e.parameters.begin(); it != e.parameters.end(); ++it)
                        it.value() = round;
                    for (KeyframeTrack &k : e.paramKeyframes)
                        setKeyframe(k.keyframes, 500000, round);
                }
                for (SubtitleCue &cue : clip.subtitleCues)
                    cue.text += QLatin1Char('!');
                for (QPointF &pt : clip.mask.points)
                    pt.rx() += 0.001;
                if (clip.speedCurve.points.size() >= 2)
                    setSpeedCurvePoints(clip.speedCurve, clip.speedCurve.points);
            }
            for (Transition &tr : track.transitions)
                tr.parameters.insert("softness", round);
        }
        // operator[] adds a default asset if the key is absent, so the table is written either
        // way.
        live.assets["asset-video"].durationUs = round;
        live.bookmarks.append({round, QString()});
        live.assetOrder.append(QString::number(round));
    }
    // Must precede join(), since the reader leaves its loop only once stop is set.
    stop = true;
    reader.join();
    EXPECT_GE(passes.load(), 3);
    EXPECT_EQ(copy, expected);
    EXPECT_TRUE(std::isfinite(sink));
}
