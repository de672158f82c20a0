// Times the controller gives out as seconds (microseconds / 1e6) come back as the same microsecond
// through every invokable that takes interface seconds. 8200000 / 1e6 * 1e6 is 8199999.999... in
// doubles: a clip snapped onto a neighbour's end at 8.2 s must land there, not 1 µs inside it.
#include "controller/controllerharness.h"

#include <QVariantList>
#include <QVariantMap>

#include <cmath>
#include <functional>

using namespace tovel;
using namespace tovel::test;

namespace {

// It has type TimeUs, so products with it are worked out in that type: 10800 * kSec is
// 10800000000, which no longer fits in 32 bits.
constexpr TimeUs kSec = 1000000;

// The new user's joint at 8.2 s, the values of everyday editing (0.3 s, a third of a second, a
// minute at 59.94 frames, three hours) and more times that are a hair under their microsecond in
// doubles (4.1 s, 16.4 s, 33.3 s, 1.001 s).
const struct {
    const char *name;
    // The whole microsecond that each round trip must come back to. 333333 is the one odd value in
    // the list, so it also exercises the halvings below, where t / 2 drops a half.
    TimeUs us;
} kTimes[] = {
    {"8.2 s", 8200000},        {"0.3 s", 300000},     {"1/3 s", 333333},    {"59.94 s", 59940000},
    {"3 h", 10800 * kSec},     {"3 h 8.2 s", 10808200000}, {"4.1 s", 4100000}, {"16.4 s", 16400000},
    {"33.3 s", 33300000},      {"1.001 s", 1001000},
};

// The source range starts at 0 and is exactly as long as the clip, so nothing is left over at
// either end. A test that needs spare source changes srcInUs and srcOutUs afterwards. Each call
// takes a new id, which transitions use to refer to their clips.
Clip clipOf(ClipType type, const QString &name, TimeUs start, TimeUs length)
{
    Clip clip;
    clip.id = newId();
    clip.type = type;
    clip.name = name;
    clip.timelineStartUs = start;
    clip.timelineDurationUs = length;
    clip.srcInUs = 0;
    clip.srcOutUs = length;
    return clip;
}

Track trackOf(TrackType type, const QList<Clip> &clips = {})
{
    Track track;
    track.type = type;
    track.clips = clips;
    return track;
}

// Microseconds of a time in seconds that the controller gave out (exact: it is a whole number of
// microseconds divided by 1e6).
TimeUs usOf(double seconds)
{
    // A cast would cut 8199999.999... down to 8199999 and report a mistake that the controller did
    // not make. Rounding to the nearest gives 8200000.
    return std::llround(seconds * 1e6);
}

TimeUs endOf(const Clip &clip)
{
    return clip.timelineStartUs + clip.timelineDurationUs;
}

// Finds a clip that an add command has just made, wherever it landed. That is unambiguous because
// loadAround puts in video clips alone, so the first text, shape or subtitle clip is the new one.
const Clip &firstOfType(const Project &p, ClipType type)
{
    for (const Track &track : p.tracks) {
        for (const Clip &clip : track.clips) {
            if (clip.type == type)
                return clip;
        }
    }
    // A reference has to be returned even when nothing matches, so an empty clip that outlives the
    // call stands in for it. The failure is recorded without stopping the test, and the remaining
    // rows still run.
    static const Clip none;
    ADD_FAILURE() << "no clip of that kind";
    return none;
}

// The rows of the tables below reach the fixture through a reference: its helpers are public.
class InterfaceTimes : public ControllerTest {
public:
    void SetUp() override
    {
        ControllerTest::SetUp();
        c = makeController(&assets);
    }

    // A project holding the time t in every form that the tests give out and take back:
    // track 0 "left" ends at t; track 1 "at" starts at t; track 2 "keyed" has an opacity key at t;
    // track 3 "mover" lies later; track 4 is empty; track 5 "cut" spans t with source to spare;
    // a bookmark at t; a one-second video asset.
    void loadAround(TimeUs t)
    {
        Project p;
        p.tracks.clear();
        const TimeUs before = std::min(t, kSec);
        // The keyed clip starts halfway to t, so that clip time and timeline time differ. For t =
        // 8.2 s it runs from 4.1 s to 10.2 s. For 333333 it starts at 166666 and the key sits at
        // 166667; the two add up to t however the halving rounds.
        const TimeUs keyedStart = t / 2;
        Clip keyed = clipOf(ClipType::Video, "keyed", keyedStart, t - keyedStart + 2 * kSec);
        // Keys are held in the clip's own time, so the clip's start is taken off here, and every
        // check that reads a key back adds it again.
        setKeyframe(keyed.opacity.keyframes, t - keyedStart, 0.4);
        // The clip starts half a second before t, or at 0 when t is smaller than that, and ends
        // one second after t. For 8.2 s it runs from 7.7 s to 9.2 s; for 0.3 s it runs from 0 to
        // 1.3 s. Trims and splits at t therefore fall strictly inside it.
        Clip cut = clipOf(ClipType::Video, "cut", t - std::min(t, kSec / 2), std::min(t, kSec / 2) + kSec);
        cut.srcInUs = kSec;
        cut.srcOutUs = kSec + cut.timelineDurationUs;
        // "left" is shortened to t when t is under a second, so that it never starts below 0: for
        // 0.3 s it covers 0 to 0.3 s. "mover" starts ten seconds after t, so finding it at t
        // proves that the call really moved it.
        p.tracks = {trackOf(TrackType::Video, {clipOf(ClipType::Video, "left", t - before, before)}),
                    trackOf(TrackType::Video, {clipOf(ClipType::Video, "at", t, 2 * kSec)}),
                    trackOf(TrackType::Video, {keyed}),
                    trackOf(TrackType::Video, {clipOf(ClipType::Video, "mover", t + 10 * kSec, kSec)}),
                    trackOf(TrackType::Video),
                    trackOf(TrackType::Video, {cut})};
        p.bookmarks = {Bookmark{t, "mark"}};
        Asset asset;
        asset.kind = AssetKind::Video;
        asset.name = "shot";
        asset.path = tempPath("shot.mp4");
        asset.durationUs = kSec;
        addAsset(p, asset);
        AppControllerTestAccess::loadProject(*c, p);
        // Has to be set on each load, because the loop switches snapping off before it hands a
        // time back. The reader that asks for a time 0.05 s to the right needs it on: 8.25 s has
        // to be pulled back to 8.2 s.
        c->setSnapEnabled(true);
    }

    QVariantMap clipMap(int track, int clip) const
    {
        // An index or key that does not exist gives an empty map, and numbers read from that are
        // 0. A wrong address thus shows up as a wrong time and not as a crash.
        return c->tracks().value(track).toMap().value("clips").toList().value(clip).toMap();
    }
    const Project &project() const { return c->project(); }
    TimeUs playheadUs() const { return AppControllerTestAccess::playheadUs(*c); }

    // Declared before the controller, which is given a pointer to it. Members are destroyed in
    // reverse order, so the library outlives the controller; swapping the two would leave that
    // pointer dangling during destruction.
    FixtureAssetLibrary assets;
    std::unique_ptr<AppController> c;
};

// Every time on the timeline that the interface reads (a clip's start, a clip's end as start plus
// length, a snapped time, the playhead, a bookmark, a key), handed to every invokable that takes a
// timeline time, is stored as the microsecond it was. Snapping is off while it is handed back, so
// that nothing but the conversion decides where it lands.
TEST_F(InterfaceTimes, TimelineTimesComeBackAsTheSameMicrosecond)
{
    const struct {
        const char *name;
        std::function<double(InterfaceTimes &)> read;
    } givenOut[] = {
        {"a clip's start", [](InterfaceTimes &f) { return f.clipMap(1, 0).value("start").toDouble(); }},
        {"a clip's end",
         [](InterfaceTimes &f) {
             // Adding two doubles can round once more on top of the two divisions, so this end may
             // differ in its last bits from the start of the clip that touches it. Both must still
             // stand for the same microsecond.
             const QVariantMap left = f.clipMap(0, 0);
             return left.value("start").toDouble() + left.value("duration").toDouble();
         }},
        {"a time snapped onto both",
         [](InterfaceTimes &f) { return f.c->snapTime(f.clipMap(1, 0).value("start").toDouble() + 0.05); }},
        {"the playhead moved to the bookmark",
         [](InterfaceTimes &f) {
             f.c->goToBookmark(0);
             return f.c->playheadSeconds();
         }},
        {"a bookmark", [](InterfaceTimes &f) { return f.c->bookmarks().value(0).toMap().value("seconds").toDouble(); }},
        {"a key", [](InterfaceTimes &f) { return f.c->clipKeyframes(2, 0, "opacity").value(0).toMap().value("seconds").toDouble(); }},
    };
    const struct {
        const char *name;
        // Gives the seconds to one invokable and returns the microsecond found in the project or
        // the playhead afterwards. A row whose result has the wrong shape returns -1, which none
        // of the times can equal.
        std::function<TimeUs(InterfaceTimes &, double)> handBack;
    } takenIn[] = {
        {"moveClip",
         [](InterfaceTimes &f, double s) {
             f.c->moveClip(3, 0, s);
             return clipNamed(f.project(), "mover").timelineStartUs;
         }},
        {"moveClipToTrack",
         [](InterfaceTimes &f, double s) {
             // Track 4 is the empty one, so no neighbour gets in the way. The clip is looked up by
             // name because its track and index are no longer those it was loaded with.
             f.c->moveClipToTrack(3, 0, 4, s);
             return clipNamed(f.project(), "mover").timelineStartUs;
         }},
        {"setClipStart",
         [](InterfaceTimes &f, double s) {
             f.c->setClipStart(3, 0, s);
             return clipNamed(f.project(), "mover").timelineStartUs;
         }},
        {"trimClipLeft",
         [](InterfaceTimes &f, double s) {
             f.c->trimClipLeft(5, 0, s);
             return clipNamed(f.project(), "cut").timelineStartUs;
         }},
        {"trimClipRight",
         [](InterfaceTimes &f, double s) {
             // The end is not stored but is the sum of start and length, so this check fails if
             // the trim disturbs either of them.
             f.c->trimClipRight(5, 0, s);
             return endOf(clipNamed(f.project(), "cut"));
         }},
        {"splitClipAt",
         [](InterfaceTimes &f, double s) {
             // Of the two pieces, the second must begin at the cut. The two variants below are
             // read through piece 0: after the left one it must start at the cut, after the right
             // one it must end there.
             f.c->splitClipAt(5, 0, s);
             return f.project().tracks.at(5).clips.value(1).timelineStartUs;
         }},
        {"splitClipLeftAt",
         [](InterfaceTimes &f, double s) {
             f.c->splitClipLeftAt(5, 0, s);
             return f.project().tracks.at(5).clips.value(0).timelineStartUs;
         }},
        {"splitClipRightAt",
         [](InterfaceTimes &f, double s) {
             f.c->splitClipRightAt(5, 0, s);
             return endOf(f.project().tracks.at(5).clips.value(0));
         }},
        {"playheadSeconds",
         [](InterfaceTimes &f, double s) {
             f.c->setPlayheadSeconds(s);
             return f.playheadUs();
         }},
        {"addBookmark",
         [](InterfaceTimes &f, double s) {
             // Bookmark 0 is the one loaded at the same time, so the added one makes a second
             // entry even though both mark the same microsecond.
             f.c->addBookmark(s, "again");
             return f.project().bookmarks.value(1).timeUs;
         }},
        {"snapTime", [](InterfaceTimes &f, double s) { return usOf(f.c->snapTime(s)); }},
        {"addClipFromAssetAt",
         [](InterfaceTimes &f, double s) {
             f.c->addClipFromAssetAt(0, 4, s);
             return f.project().tracks.at(4).clips.value(0).timelineStartUs;
         }},
        {"addTextClip",
         [](InterfaceTimes &f, double s) {
             f.c->addTextClip("Title", s);
             return firstOfType(f.project(), ClipType::Text).timelineStartUs;
         }},
        {"addShapeClipAt",
         [](InterfaceTimes &f, double s) {
             f.c->addShapeClipAt("rectangle", -1, s);
             return firstOfType(f.project(), ClipType::Shape).timelineStartUs;
         }},
        {"addSubtitleClip",
         [](InterfaceTimes &f, double s) {
             f.c->addSubtitleClip(s);
             return firstOfType(f.project(), ClipType::Subtitle).timelineStartUs;
         }},
        {"setClipKeyframe",
         [](InterfaceTimes &f, double s) {
             f.c->setClipKeyframe(2, 0, "x", s, 10);
             const Clip &keyed = clipNamed(f.project(), "keyed");
             // loadAround gives x no keys, so exactly one must exist now. Its time is in clip
             // time; with t = 8.2 s the clip starts at 4100000 and the key must be at 4100000,
             // which adds up to 8200000.
             return keyed.x.keyframes.size() == 1 ? keyed.timelineStartUs + keyed.x.keyframes.firstKey() : -1;
         }},
        {"previewMoveClipKeyframe",
         [](InterfaceTimes &f, double s) {
             // The key is addressed by the time the controller shows for it, and s is that same
             // microsecond, possibly with other last bits. The move must therefore keep one key at
             // t and change its value alone, not leave a second key beside it.
             const double from = f.c->clipKeyframes(2, 0, "opacity").value(0).toMap().value("seconds").toDouble();
             f.c->previewMoveClipKeyframe(2, 0, "opacity", from, s, 0.7);
             f.c->commitPreviewDrag();
             const Clip &keyed = clipNamed(f.project(), "keyed");
             return keyed.opacity.keyframes.size() == 1 ? keyed.timelineStartUs + keyed.opacity.keyframes.firstKey()
                                                        : -1;
         }},
    };
    for (const auto &time : kTimes) {
        for (const auto &out : givenOut) {
            for (const auto &in : takenIn) {
                SCOPED_TRACE(testing::Message() << time.name << ", " << out.name << ", through " << in.name);
                // Reloaded for every combination, because handing a time back edits the project
                // and the next row relies on the track and clip indices of a fresh one.
                loadAround(time.us);
                const double seconds = out.read(*this);
                // Tells the two directions apart: if the reader already gave a wrong time, that is
                // reported by itself and the invokable is not blamed for it.
                if (usOf(seconds) != time.us) {
                    ADD_FAILURE() << "given out as " << seconds << " s";
                    continue;
                }
                // Comes after the read, since one of the readers depends on snapping. From here
                // on, snapTime too has to return the time it was given.
                c->setSnapEnabled(false);
                EXPECT_EQ(in.handBack(*this, seconds), time.us);
            }
        }
    }
}

// Lengths and clip-local times that the interface reads come back whole too: a clip's length, its
// in and out points, its fades, a transition's length, a title's animation, a key's tangent and a
// subtitle cue's times.
TEST_F(InterfaceTimes, LengthsAndClipTimesComeBackAsTheSameMicrosecond)
{
    const struct {
        const char *name;
        // 0 stands for no limit.
        TimeUs longest; // the longest value the field takes
        bool evenOnly;  // a butted transition's window is split in whole halves
        std::function<void(Project &, TimeUs)> prepare;
        // Reads the field as the interface sees it, hands that straight back, and returns what the
        // project then holds. Rows that cover two fields return -1 when the two no longer agree,
        // so one number checks both.
        std::function<TimeUs(InterfaceTimes &)> roundTrip;
    } fields[] = {
        {"setClipDuration with the clip's length", 0, false,
         [](Project &p, TimeUs d) {
             Clip clip = clipOf(ClipType::Video, "clip", 0, d);
             clip.srcOutUs = d + kSec;
             p.tracks = {trackOf(TrackType::Video, {clip})};
         },
         [](InterfaceTimes &f) {
             f.c->setClipDuration(0, 0, f.clipMap(0, 0).value("duration").toDouble());
             return f.project().tracks.at(0).clips.at(0).timelineDurationUs;
         }},
        {"setClipTrim with the in and out points", 0, false,
         [](Project &p, TimeUs d) {
             Clip clip = clipOf(ClipType::Video, "clip", 0, kSec);
             // In and out points are a second apart and both off zero. For d = 8.2 s they are 8.2
             // s and 9.2 s, and the gap must still be exactly 1000000 afterwards.
             clip.srcInUs = d;
             clip.srcOutUs = d + kSec;
             p.tracks = {trackOf(TrackType::Video, {clip})};
         },
         [](InterfaceTimes &f) {
             const QVariantMap clip = f.clipMap(0, 0);
             f.c->setClipTrim(0, 0, clip.value("inPoint").toDouble(), clip.value("outPoint").toDouble());
             const Clip &after = f.project().tracks.at(0).clips.at(0);
             return after.srcOutUs - after.srcInUs == kSec ? after.srcInUs : -1;
         }},
        {"setClipFade with the fades", 0, false,
         [](Project &p, TimeUs d) {
             // Long enough for both fades with a second between them: d = 8.2 s gives a clip of
             // 17.4 s, so neither fade has to be shortened for the other.
             Clip clip = clipOf(ClipType::Video, "clip", 0, 2 * d + kSec);
             clip.fadeInUs = d;
             clip.fadeOutUs = d;
             p.tracks = {trackOf(TrackType::Video, {clip})};
         },
         [](InterfaceTimes &f) {
             const QVariantMap clip = f.clipMap(0, 0);
             f.c->setClipFade(0, 0, clip.value("fadeIn").toDouble(), clip.value("fadeOut").toDouble());
             const Clip &after = f.project().tracks.at(0).clips.at(0);
             return after.fadeInUs == after.fadeOutUs ? after.fadeInUs : -1;
         }},
        {"previewSetClipFade with the fades", 0, false,
         [](Project &p, TimeUs d) {
             Clip clip = clipOf(ClipType::Video, "clip", 0, 2 * d + kSec);
             clip.fadeInUs = d;
             clip.fadeOutUs = d;
             p.tracks = {trackOf(TrackType::Video, {clip})};
         },
         [](InterfaceTimes &f) {
             const QVariantMap clip = f.clipMap(0, 0);
             f.c->previewSetClipFade(0, 0, clip.value("fadeIn").toDouble(), clip.value("fadeOut").toDouble());
             f.c->commitPreviewDrag();
             const Clip &after = f.project().tracks.at(0).clips.at(0);
             return after.fadeInUs == after.fadeOutUs ? after.fadeInUs : -1;
         }},
        {"addTransition and setTransitionDuration with a transition's length", 0, true,
         [](Project &p, TimeUs d) {
             // Each clip is a second longer than the transition, so half the window fits on either
             // side of the joint. For 8.2 s the joint is at 9.2 s and the window reaches 4.1 s
             // into each clip.
             const Clip a = clipOf(ClipType::Video, "a", 0, d + kSec);
             const Clip b = clipOf(ClipType::Video, "b", d + kSec, d + kSec);
             Transition t;
             t.id = "joint";
             t.fromClipId = a.id;
             t.toClipId = b.id;
             t.durationUs = d;
             Track track = trackOf(TrackType::Video, {a, b});
             track.transitions = {t};
             p.tracks = {track};
         },
         [](InterfaceTimes &f) {
             // A function and not a stored value, so that addTransition receives the length as
             // shown after setTransitionDuration. The result has then made the trip through both
             // commands.
             const auto shown = [&f] {
                 return f.c->tracks().value(0).toMap().value("transitions").toList().value(0).toMap().value("duration").toDouble();
             };
             f.c->setTransitionDuration(0, "joint", shown());
             f.c->addTransition(0, 0, "crossfade", shown());
             return f.project().tracks.at(0).transitions.value(0).durationUs;
         }},
        {"setTextStyle with a title's animation length", 10 * kSec, false,
         [](Project &p, TimeUs d) {
             Clip title = clipOf(ClipType::Text, "title", 0, 20 * kSec);
             title.textStyle.animIn.durationUs = d;
             p.tracks = {trackOf(TrackType::Text, {title})};
         },
         [](InterfaceTimes &f) {
             const QVariantMap animIn = f.clipMap(0, 0).value("textStyle").toMap().value("animIn").toMap();
             f.c->setTextStyle(0, 0, {{"animIn", QVariantMap{{"duration", animIn.value("duration").toDouble()}}}});
             return f.project().tracks.at(0).clips.at(0).textStyle.animIn.durationUs;
         }},
        {"setKeyframeTangents with a key's tangent", 0, false,
         [](Project &p, TimeUs d) {
             // The key sits at d with handles of length d, which reach back to the clip's start
             // and forward to 2 * d, still a second inside the clip.
             Clip clip = clipOf(ClipType::Video, "clip", 0, 2 * d + kSec);
             Keyframe key;
             key.value = 0.5;
             key.inDx = -double(d);
             key.outDx = double(d);
             clip.opacity.keyframes.insert(d, key);
             p.tracks = {trackOf(TrackType::Video, {clip})};
         },
         [](InterfaceTimes &f) {
             const QVariantMap key = f.c->clipKeyframes(0, 0, "opacity").value(0).toMap();
             f.c->setKeyframeTangents(0, 0, "opacity", key.value("seconds").toDouble(), key.value("inDx").toDouble(),
                                      0.1, key.value("outDx").toDouble(), 0.1, false);
             const Keyframe after = f.project().tracks.at(0).clips.at(0).opacity.keyframes.first();
             return after.inDx == -after.outDx ? TimeUs(after.outDx) : -1;
         }},
        {"setSubtitleCues with the cues' times", 0, false,
         [](Project &p, TimeUs d) {
             // The clip starts at half a second, so mixing up clip time and timeline time in a cue
             // would shift the result by 500000.
             Clip subtitles = clipOf(ClipType::Subtitle, "subtitles", kSec / 2, d + 2 * kSec);
             subtitles.subtitleCues = {{d, d + kSec, "line"}};
             p.tracks = {trackOf(TrackType::Subtitle, {subtitles})};
         },
         [](InterfaceTimes &f) {
             QVariantList cues = f.clipMap(0, 0).value("subtitleCues").toList();
             QVariantMap cue = cues.value(0).toMap();
             // The new text proves that the command took effect: without it, a call that did
             // nothing would leave the right times in place and pass.
             cue.insert("text", "changed");
             cues = {cue};
             f.c->setSubtitleCues(0, 0, cues);
             const SubtitleCue after = f.project().tracks.at(0).clips.at(0).subtitleCues.value(0);
             return after.endUs - after.startUs == kSec && after.text == "changed" ? after.startUs : -1;
         }},
        {"previewSetSubtitleCues with the cues' times", 0, false,
         [](Project &p, TimeUs d) {
             Clip subtitles = clipOf(ClipType::Subtitle, "subtitles", kSec / 2, d + 2 * kSec);
             subtitles.subtitleCues = {{d, d + kSec, "line"}};
             p.tracks = {trackOf(TrackType::Subtitle, {subtitles})};
         },
         [](InterfaceTimes &f) {
             f.c->previewSetSubtitleCues(0, 0, f.clipMap(0, 0).value("subtitleCues").toList());
             f.c->commitPreviewDrag();
             const SubtitleCue after = f.project().tracks.at(0).clips.at(0).subtitleCues.value(0);
             return after.endUs - after.startUs == kSec ? after.startUs : -1;
         }},
    };
    for (const auto &time : kTimes) {
        for (const auto &field : fields) {
            // The animation row takes at most 10 s, so 16.4 s and longer are left out there. An
            // odd length is left out for the transition: 333333 would split into 166666 and
            // 166667.
            if ((field.longest > 0 && time.us > field.longest) || (field.evenOnly && time.us % 2 != 0))
                continue;
            SCOPED_TRACE(testing::Message() << time.name << ", " << field.name);
            Project p;
            field.prepare(p, time.us);
            AppControllerTestAccess::loadProject(*c, p);
            EXPECT_EQ(field.roundTrip(*this), time.us);
        }
    }
}

} // namespace
