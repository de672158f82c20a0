// The maps through which the interface reads clips, tracks and bookmarks: their keys and values, the
// track list made anew only where the project changed, the clips under the playhead, the preview's
// boxes and the image URLs.
#include "controller/controllerharness.h"

#include "compositor/effectcatalog.h"
#include "compositor/transitioncatalog.h"
#include "model/keyframetrack.h"
#include "model/speedcurve.h"
#include "support/mediafixtures.h"
#include "support/packagefixtures.h"

#include <QDir>
#include <QFile>
#include <QMetaType>
#include <QSignalSpy>
#include <QUrl>

using namespace tovel;
using namespace tovel::test;

namespace {

// Installs no content packages. The tests that load an effect or transition catalogue empty it
// again as their last reload, since the catalogues outlive the controller.
class ClipMaps : public ControllerTest {
protected:
    void SetUp() override
    {
        ControllerTest::SetUp();
        c = makeController();
    }

    std::unique_ptr<AppController> c;
};

// Fills the clip with values that differ from one another, so that two fields mixed up in the map
// would show. The first check covers the full set of keys with their types, the second the plain
// values.
TEST_F(ClipMaps, TheClipDescriptorHasItsKeysAndValues)
{
    Asset media;
    media.id = "asset-2";
    media.kind = AssetKind::Video;
    media.durationUs = 12500000;
    Project p = ProjectBuilder().track(TrackType::Video).clip(2, 3, "shot").build();
    Asset other;
    other.id = "asset-1";
    // Added first only to push asset-2 to index 1; with a single asset, a wrong index of 0 could
    // not be told from a right one.
    addAsset(p, other);
    addAsset(p, media);
    Clip &clip = p.tracks[0].clips[0];
    clip.id = "clip-1";
    clip.assetId = "asset-2";
    clip.linkId = "link-1";
    clip.path = "/media/shot.mp4";
    clip.thumbnailPath = "/cache/shot.jpg";
    clip.filmstripPath = "/cache/shot-strip.jpg";
    clip.textContent = "words";
    clip.blendMode = BlendMode::Screen;
    clip.speed = 2.0;
    clip.speedCurve = constantSpeedCurve(2.0);
    clip.reverse = true;
    clip.flipV = true;
    clip.faceTrackPath = "/data/face.json";
    clip.srcInUs = 1250000;
    clip.srcOutUs = 7250000;
    clip.fadeInUs = 500000;
    clip.fadeOutUs = 250000;
    clip.fadeCurve = FadeCurve::EqualPower;
    // Two levels, so that "volume" can be seen to take the one at the clip's start, 0.2, and not
    // the later 1.0.
    setKeyframe(clip.volume.keyframes, 0, 0.2);
    setKeyframe(clip.volume.keyframes, 1000000, 1.0);
    clip.effects.append(EffectInstance{});
    clip.effects.append(EffectInstance{});
    clip.audioEffects.append(EffectInstance{});
    AppControllerTestAccess::loadProject(*c, p);

    const QVariantMap map = c->clipAt(0, 0);
    expectKeys(map, {{"id", QMetaType::QString},
                     {"name", QMetaType::QString},
                     {"path", QMetaType::QString},
                     {"kind", QMetaType::QString},
                     {"thumbnailPath", QMetaType::QString},
                     {"filmstripPath", QMetaType::QString},
                     {"textContent", QMetaType::QString},
                     {"textStyle", QMetaType::QVariantMap},
                     {"subtitleCues", QMetaType::QVariantList},
                     {"shapeStyle", QMetaType::QVariantMap},
                     {"blendMode", QMetaType::QString},
                     {"speed", QMetaType::Double},
                     {"hasSpeedCurve", QMetaType::Bool},
                     {"reverse", QMetaType::Bool},
                     {"flipH", QMetaType::Bool},
                     {"flipV", QMetaType::Bool},
                     {"mask", QMetaType::QVariantMap},
                     {"hasFaceTrack", QMetaType::Bool},
                     {"start", QMetaType::Double},
                     {"duration", QMetaType::Double},
                     {"inPoint", QMetaType::Double},
                     {"outPoint", QMetaType::Double},
                     {"sourceDuration", QMetaType::Double},
                     {"assetId", QMetaType::QString},
                     {"assetIndex", QMetaType::Int},
                     {"linked", QMetaType::Bool},
                     {"volume", QMetaType::Double},
                     {"fadeIn", QMetaType::Double},
                     {"fadeOut", QMetaType::Double},
                     {"fadeCurve", QMetaType::QString},
                     {"effects", QMetaType::QVariantList},
                     {"audioEffects", QMetaType::QVariantList},
                     {"keyframes", QMetaType::QVariantMap}});

    // Times are stored in microseconds and shown in seconds: srcInUs 1250000 reads 1.25. flipH
    // keeps its default while flipV is set, which would reveal a swap of the two.
    const QVariantMap want{{"id", "clip-1"},
                           {"name", "shot"},
                           {"path", "/media/shot.mp4"},
                           {"kind", "video"},
                           {"thumbnailPath", "/cache/shot.jpg"},
                           {"filmstripPath", "/cache/shot-strip.jpg"},
                           {"textContent", "words"},
                           {"blendMode", "screen"},
                           {"speed", 2.0},
                           {"hasSpeedCurve", true},
                           {"reverse", true},
                           {"flipH", false},
                           {"flipV", true},
                           {"hasFaceTrack", true},
                           {"start", 2.0},
                           {"duration", 3.0},
                           {"inPoint", 1.25},
                           {"outPoint", 7.25},
                           {"sourceDuration", 12.5},
                           {"assetId", "asset-2"},
                           {"assetIndex", 1},
                           {"linked", true},
                           {"volume", 0.2}, // the level at the clip's start
                           {"fadeIn", 0.5},
                           {"fadeOut", 0.25},
                           {"fadeCurve", "equalPower"}};
    for (auto it = want.begin(); it != want.end(); ++it) {
        SCOPED_TRACE(it.key().toStdString());
        EXPECT_EQ(map.value(it.key()), it.value());
    }
    // One row per effect, in list order.
    EXPECT_EQ(map.value("effects").toList().size(), 2);
    EXPECT_EQ(map.value("audioEffects").toList().size(), 1);
}

// Checks the values used when a record has nothing to say: an asset that cannot be found gives
// index -1 and length 0, and a volume without keyframes gives level 1.
TEST_F(ClipMaps, FieldsThatDependOnOtherRecordsFallBack)
{
    struct Case {
        const char *name;
        QString assetId;
        QList<QPair<TimeUs, double>> volume;
        ClipType type;
        double sourceDuration;
        int assetIndex;
        double level;
        const char *kind;
    };
    // The second and third rows have a volume keyframe at time 0, whose value is the level
    // expected. ClipType(42) is outside the enumerators and has to read as a video.
    const Case cases[] = {
        {"asset id names no asset", "gone", {}, ClipType::Audio, 0.0, -1, 1.0, "audio"},
        {"no asset id", "", {{0, 0.5}}, ClipType::Text, 0.0, -1, 0.5, "text"},
        {"asset of the project", "a", {{0, 0.2}, {1000000, 1.0}}, ClipType::Image, 4.0, 0, 0.2, "image"},
        {"type outside the list reads as video", "", {}, ClipType(42), 0.0, -1, 1.0, "video"},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        Project p = ProjectBuilder().track(TrackType::Video).clip(0, 1, k.type, "c").build();
        Asset a;
        a.id = "a";
        a.durationUs = 4000000;
        addAsset(p, a);
        Clip &clip = p.tracks[0].clips[0];
        clip.assetId = k.assetId;
        for (const auto &[t, v] : k.volume)
            setKeyframe(clip.volume.keyframes, t, v);
        AppControllerTestAccess::loadProject(*c, p);
        const QVariantMap map = c->clipAt(0, 0);
        EXPECT_EQ(map.value("sourceDuration").toDouble(), k.sourceDuration);
        EXPECT_EQ(map.value("assetIndex").toInt(), k.assetIndex);
        EXPECT_EQ(map.value("volume").toDouble(), k.level);
        EXPECT_EQ(map.value("kind").toString(), k.kind);
        EXPECT_EQ(map.value("linked").toBool(), false);
        EXPECT_EQ(map.value("hasSpeedCurve").toBool(), false);
    }
}

TEST_F(ClipMaps, AddressesOutsideTheProjectGiveEmptyMaps)
{
    AppControllerTestAccess::loadProject(*c, ProjectBuilder().track(TrackType::Video).clip(0, 1).build());
    // A negative track, a clip index far too high, a negative clip index, and the first track
    // index past the end.
    for (const auto &[track, clip] : {std::pair{-1, 0}, {0, 99}, {0, -1}, {1, 0}}) {
        SCOPED_TRACE(testing::Message() << track << "," << clip);
        EXPECT_TRUE(c->clipAt(track, clip).isEmpty());
    }
    // Shows that the project really has a clip, so that the empty maps above are due to the
    // addresses.
    EXPECT_FALSE(c->clipAt(0, 0).isEmpty());
}

TEST_F(ClipMaps, TrackAndBookmarkRowsHaveTheirKeysAndValues)
{
    Project p = ProjectBuilder()
                    .track(TrackType::Shape).clip(0, 2, "a").clip(2, 2, "b")
                    .track(TrackType::Audio).clip(0, 1, "music")
                    .build();
    Track &shapes = p.tracks[0];
    shapes.muted = true;
    shapes.showWaveform = true;
    shapes.heightScale = 1.5;
    shapes.locked = true;
    Transition t;
    // The transition refers to its clips by id, not by index, so both ids are taken from the built
    // project.
    t.id = "t1";
    t.fromClipId = shapes.clips.at(0).id;
    t.toClipId = shapes.clips.at(1).id;
    t.kind = "no-such-kind";
    t.durationUs = 400000;
    shapes.transitions.append(t);
    p.tracks[1].hidden = true;
    // Stored with the later time first, so that a list sorted by time would fail.
    p.bookmarks = {{2500000, "drop"}, {0, "start"}};
    AppControllerTestAccess::loadProject(*c, p);

    const QVariantList tracks = c->tracks();
    ASSERT_EQ(tracks.size(), 2);
    const QVariantMap top = tracks.at(0).toMap();
    // The locked flag is not listed.
    expectKeys(top, {{"type", QMetaType::QString},
                     {"clips", QMetaType::QVariantList},
                     {"transitions", QMetaType::QVariantList},
                     {"muted", QMetaType::Bool},
                     {"hidden", QMetaType::Bool},
                     {"showWaveform", QMetaType::Bool},
                     {"heightScale", QMetaType::Double}});
    EXPECT_EQ(top.value("type").toString(), "shape");
    EXPECT_TRUE(top.value("muted").toBool());
    EXPECT_FALSE(top.value("hidden").toBool());
    EXPECT_TRUE(top.value("showWaveform").toBool());
    EXPECT_EQ(top.value("heightScale").toDouble(), 1.5);
    // The clips in clip order, each the clip map itself.
    const QVariantList clips = top.value("clips").toList();
    ASSERT_EQ(clips.size(), 2);
    // The track's rows and clipAt have to agree in full, since the interface reads a clip through
    // either.
    EXPECT_EQ(clips.at(0).toMap(), c->clipAt(0, 0));
    EXPECT_EQ(clips.at(1).toMap(), c->clipAt(0, 1));

    // A transition whose kind no package has: its kind as the label, no parameters; butted clips
    // centre the window on the cut.
    const QVariantList transitions = top.value("transitions").toList();
    ASSERT_EQ(transitions.size(), 1);
    const QVariantMap fade = transitions.at(0).toMap();
    expectKeys(fade, {{"id", QMetaType::QString},
                      {"fromClipId", QMetaType::QString},
                      {"toClipId", QMetaType::QString},
                      {"kind", QMetaType::QString},
                      {"duration", QMetaType::Double},
                      {"start", QMetaType::Double},
                      {"end", QMetaType::Double},
                      {"overlapping", QMetaType::Bool},
                      {"label", QMetaType::QString},
                      {"params", QMetaType::QVariantList}});
    EXPECT_EQ(fade.value("label").toString(), "no-such-kind");
    EXPECT_TRUE(fade.value("params").toList().isEmpty());
    // The clips meet at 2 s. Half of the 0.4 s lies on each side of the cut, which gives 1.8 to
    // 2.2.
    EXPECT_EQ(fade.value("start").toDouble(), 1.8);
    EXPECT_EQ(fade.value("end").toDouble(), 2.2);
    EXPECT_EQ(fade.value("duration").toDouble(), 0.4);
    EXPECT_FALSE(fade.value("overlapping").toBool());

    const QVariantMap bottom = tracks.at(1).toMap();
    EXPECT_EQ(bottom.value("type").toString(), "audio");
    EXPECT_TRUE(bottom.value("hidden").toBool());
    EXPECT_EQ(bottom.value("heightScale").toDouble(), 1.0);

    // Bookmarks in the order stored, not by time.
    const QVariantList marks = c->bookmarks();
    ASSERT_EQ(marks.size(), 2);
    expectKeys(marks.at(0).toMap(), {{"seconds", QMetaType::Double}, {"label", QMetaType::QString}});
    EXPECT_EQ(marks.at(0).toMap(), (QVariantMap{{"seconds", 2.5}, {"label", "drop"}}));
    EXPECT_EQ(marks.at(1).toMap(), (QVariantMap{{"seconds", 0.0}, {"label", "start"}}));
}

// The track list reuses the maps of the previous read where nothing they show has changed. The
// test guards both sides of this: unchanged parts must be the very same map, and a reused map must
// never be out of date.
TEST_F(ClipMaps, TheTrackListMakesNewMapsOnlyForWhatChanged)
{
    Asset media;
    media.id = "asset-1";
    media.kind = AssetKind::Video;
    media.durationUs = 5000000;
    Project p = ProjectBuilder()
                    .track(TrackType::Video).clip(0, 2, "a").clip(2, 2, "b")
                    .track(TrackType::Audio).clip(0, 1, "music")
                    .build();
    addAsset(p, media);
    p.tracks[0].clips[1].assetId = "asset-1";
    EffectInstance tint;
    // The effect has both an id and a name of its own, because its label changes between the
    // package's and its own as the catalogue is reloaded below.
    tint.catalogId = "color_tint";
    tint.name = "tint";
    p.tracks[0].clips[1].effects.append(tint);
    Transition t;
    t.id = "t1";
    t.fromClipId = p.tracks[0].clips.at(0).id;
    t.toClipId = p.tracks[0].clips.at(1).id;
    t.kind = "no-such-kind";
    t.durationUs = 400000;
    p.tracks[0].transitions.append(t);
    AppControllerTestAccess::loadProject(*c, p);

    const auto clipIn = [](const QVariantList &tracks, int track, int clip) {
        return tracks.at(track).toMap().value("clips").toList().at(clip).toMap();
    };
    // Every map is what a fresh read of its clip and transition gives.
    const auto current = [&] {
        const QVariantList tracks = c->tracks();
        EXPECT_EQ(tracks.size(), c->project().tracks.size());
        for (int track = 0; track < tracks.size(); ++track) {
            for (int clip = 0; clip < c->project().tracks.at(track).clips.size(); ++clip)
                EXPECT_EQ(clipIn(tracks, track, clip), c->clipAt(track, clip)) << track << " " << clip;
        }
        EXPECT_EQ(tracks.at(0).toMap().value("transitions").toList().value(0), c->transitionBetweenClips(0, 0));
        return tracks;
    };
    const auto edit = [&](const std::function<void(Project &)> &change) {
        ASSERT_TRUE(c->editProject("Change", [&](Project &project) {
            change(project);
            return true;
        }));
    };

    // Kept until the end of the test, so that the first maps stay alive and comparing with them is
    // meaningful.
    const QVariantList first = current();
    // One clip renamed: only its map is new, and the other track keeps its map.
    edit([](Project &project) { project.tracks[0].clips[0].name = "renamed"; });
    const QVariantList renamed = current();
    EXPECT_EQ(clipIn(renamed, 0, 0).value("name"), "renamed");
    // isSharedWith asks whether two maps hold the same data block, not whether they are equal. A
    // map built again with equal contents would fail the checks on the next two lines.
    EXPECT_FALSE(clipIn(renamed, 0, 0).isSharedWith(clipIn(first, 0, 0)));
    EXPECT_TRUE(clipIn(renamed, 0, 1).isSharedWith(clipIn(first, 0, 1)));
    EXPECT_TRUE(renamed.at(1).toMap().isSharedWith(first.at(1).toMap()));

    // What a map reads beside its clip: the transition window from both clips, the media library,
    // the effect catalogue.
    edit([](Project &project) { project.tracks[0].clips[0].timelineDurationUs = 2500000; });
    current();
    // The clip is untouched; only the asset it names changes. Its map must still be made anew,
    // because it shows the asset's length.
    edit([](Project &project) { project.assets["asset-1"].durationUs = 9000000; });
    EXPECT_EQ(clipIn(current(), 0, 1).value("sourceDuration"), 9.0);
    // A catalogue reload does not change the project either, so the reuse has to notice it as
    // well: the label becomes the package's and then falls back to the instance's name.
    EffectCatalog::reload({packageFixturePath("effects")});
    EXPECT_EQ(clipIn(current(), 0, 1).value("effects").toList().value(0).toMap().value("label"), "Colour Tint");
    EffectCatalog::reload({QStringLiteral("/nonexistent")});
    EXPECT_EQ(clipIn(current(), 0, 1).value("effects").toList().value(0).toMap().value("label"), "tint");

    // Undo brings the earlier clip back, and with it its map.
    c->undo();
    c->undo();
    EXPECT_EQ(clipIn(current(), 0, 0).value("name"), "renamed");
    c->undo();
    EXPECT_EQ(clipIn(current(), 0, 0).value("name"), clipIn(first, 0, 0).value("name"));
}

// The same reuse for transitions, whose maps depend on the transition, the two clips beside it and
// the catalogue. The rows build on one another, each compared with the read just before it, so
// their order matters.
TEST_F(ClipMaps, ATransitionGetsANewMapWhenItOrOneOfItsClipsChanged)
{
    // Three overlapping clips with a wipe between each two, and a second video track.
    Project p = ProjectBuilder()
                    .track(TrackType::Video).clip(0, 2, "a").clip(1.5, 2, "b").clip(3, 2, "c")
                    .track(TrackType::Video).clip(0, 2, "other")
                    .build();
    // Clips a, b and c run from 0 to 2, 1.5 to 3.5 and 3 to 5, so neighbours overlap by the 0.5 s
    // of the wipe. t0 joins a and b, and t1 joins b and c.
    for (int i = 0; i < 2; ++i) {
        Transition t;
        t.id = QStringLiteral("t%1").arg(i);
        t.fromClipId = p.tracks[0].clips.at(i).id;
        t.toClipId = p.tracks[0].clips.at(i + 1).id;
        t.kind = "wipe";
        t.durationUs = 500000;
        p.tracks[0].transitions.append(t);
    }
    // Loaded before the first read, so that the first maps already describe the package and the
    // last row has something to lose.
    TransitionCatalog::reload({packageFixturePath("transitions")});
    AppControllerTestAccess::loadProject(*c, p);

    const auto transitionsIn = [](const QVariantList &tracks) {
        return tracks.at(0).toMap().value("transitions").toList();
    };
    const struct {
        const char *what;
        std::function<void()> change;
        QList<bool> kept; // per transition: its map is the one of the read before
    } rows[] = {
        {"the first clip's end", [&] { c->editProject("Trim", [](Project &q) {
             q.tracks[0].clips[0].timelineDurationUs = 1800000;
             return true;
         }); }, {false, true}},
        {"the last clip's start", [&] { c->editProject("Move", [](Project &q) {
             q.tracks[0].clips[2].timelineStartUs = 3200000;
             return true;
         }); }, {true, false}},
        {"the middle clip renamed", [&] { c->editProject("Rename", [](Project &q) {
             // A name moves nothing, yet both transitions have this clip beside them, so both maps
             // are made anew.
             q.tracks[0].clips[1].name = "renamed";
             return true;
         }); }, {false, false}},
        // The second transition keeps its length but not its place.
        {"the last two clips moved together", [&] { c->editProject("Move", [](Project &q) {
             q.tracks[0].clips[1].timelineStartUs += 100000;
             q.tracks[0].clips[2].timelineStartUs += 100000;
             return true;
         }); }, {false, false}},
        {"a parameter of a transition", [&] { c->editProject("Soften", [](Project &q) {
             // Taken back by the second undo further down. The first undo returns the clip on the
             // other track and must leave both maps alone.
             q.tracks[0].transitions[1].parameters.insert("softness", 0.4);
             return true;
         }); }, {true, false}},
        {"a clip of another track", [&] { c->editProject("Move", [](Project &q) {
             q.tracks[1].clips[0].timelineStartUs = 500000;
             return true;
         }); }, {true, true}},
        {"an undo", [&] { c->undo(); }, {true, true}},
        {"an undo of the parameter", [&] { c->undo(); }, {true, false}},
        {"the transition catalogue read again", [&] { TransitionCatalog::reload({tempPath("none")}); },
         {false, false}},
    };
    QVariantList before = transitionsIn(c->tracks());
    for (const auto &row : rows) {
        SCOPED_TRACE(row.what);
        row.change();
        const QVariantList now = transitionsIn(c->tracks());
        ASSERT_EQ(now.size(), 2);
        for (int i = 0; i < 2; ++i) {
            // Whether made anew or kept, each is what a fresh read of it gives.
            EXPECT_EQ(now.at(i).toMap(), c->transitionBetweenClips(0, i)) << i;
            // The flag is an exact demand: a map made anew without need fails here just as a map
            // kept too long does.
            EXPECT_EQ(now.at(i).toMap().isSharedWith(before.at(i).toMap()), row.kept.at(i)) << i;
        }
        // The next row is measured against this read, not against the first.
        before = now;
    }
}

// Looks for the topmost clip of each kind at the playhead. A clip covers its start but not its
// end, hiding a track takes its clips out for both kinds, and muting does so for audio only.
TEST_F(ClipMaps, TheClipsUnderThePlayhead)
{
    // Video tracks 0 and 2 both hold a clip at 1 s; track 1 is audio, track 3 shapes.
    Project p = ProjectBuilder()
                    .track(TrackType::Video).clip(0, 2, "v0")
                    .track(TrackType::Audio).clip(0, 2, "a1").clip(1, 3, "a1b")
                    .track(TrackType::Video).clip(0.5, 1, "v2").clip(1, 1, "v2b")
                    .track(TrackType::Shape).clip(1, 1, "s3")
                    .track(TrackType::Audio).clip(0, 5, "a4")
                    .build();
    AppControllerTestAccess::loadProject(*c, p);
    // An empty map, returned when no clip matches, gives an empty name, which is what the cases
    // write for "none".
    const auto name = [](const QVariantMap &m) { return m.value("name").toString(); };
    // Returns the playhead as the controller reports it, so the assertion in the loop notices if
    // the requested time was moved.
    const auto at = [&](double seconds) {
        c->setPlayheadSeconds(seconds);
        return c->playheadSeconds();
    };

    struct Case {
        const char *name;
        std::function<void(Project &)> change;
        double seconds;
        const char *video;
        const char *audio;
    };
    // At 1 s, v0, v2 and v2b are all under the playhead, and v2b wins by track and then by index.
    // The shape on track 3 lies higher but is not on a video track. At 2 s the video clips have
    // ended, while a4 runs to 5 s.
    const Case cases[] = {
        // The last match: highest track, and on it the highest clip index.
        {"stacked clips", nullptr, 1.0, "v2b", "a4"},
        {"the upper video track hidden", [](Project &q) { q.tracks[2].hidden = true; }, 1.0, "v0", "a4"},
        {"a muted video track still counts", [](Project &q) { q.tracks[2].muted = true; }, 1.0, "v2b", "a4"},
        {"muted and hidden audio tracks do not",
         [](Project &q) {
             q.tracks[4].muted = true;
             q.tracks[1].hidden = true;
         },
         1.0, "v2b", ""},
        {"an end equal to the playhead is outside", nullptr, 2.0, "", "a4"},
        {"a start equal to the playhead is inside", nullptr, 0.5, "v2", "a4"},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        // Each case changes a fresh copy, so a hidden or muted track does not carry over to the
        // next.
        Project q = p;
        if (k.change)
            k.change(q);
        AppControllerTestAccess::loadProject(*c, q);
        ASSERT_EQ(at(k.seconds), k.seconds);
        EXPECT_EQ(name(c->activeVideoClipAtPlayhead()), k.video);
        EXPECT_EQ(name(c->activeAudioClipAtPlayhead()), k.audio);
        if (*k.video) {
            // The number of keys of the full clip descriptor, as listed in
            // TheClipDescriptorHasItsKeysAndValues; a key added there changes it.
            EXPECT_EQ(c->activeVideoClipAtPlayhead().size(), 33);
        }
    }
}

// Of the five clips under the playhead two get a box. The audio track, the audio clip lying on the
// video track and the clip on the hidden shape track are left out.
TEST_F(ClipMaps, PreviewBoxesOfTheVisualClipsUnderThePlayhead)
{
    Project p = ProjectBuilder()
                    .canvas(1280, 720, 30)
                    .track(TrackType::Text).clip(1, 4, "title")
                    .track(TrackType::Audio).clip(0, 10, "music")
                    .track(TrackType::Video).clip(0, 10, "plate").clip(0, 10, ClipType::Audio, "stray sound")
                    .track(TrackType::Shape).clip(0, 10, "hidden shape")
                    .build();
    Clip &title = p.tracks[0].clips[0];
    title.textStyle.pixelSize = 48;
    setKeyframe(title.x.keyframes, 0, 100);
    // The playhead is 1 s into the clip, halfway between the keys at 0 and 2 s, so x is halfway
    // between 100 and 300: 200. The other properties have one key and hold its value.
    setKeyframe(title.x.keyframes, 2000000, 300);
    setKeyframe(title.y.keyframes, 0, 50);
    setKeyframe(title.width.keyframes, 0, 640);
    setKeyframe(title.height.keyframes, 0, 200);
    setKeyframe(title.rotation.keyframes, 0, 15);
    p.tracks[3].hidden = true;
    AppControllerTestAccess::loadProject(*c, p);
    c->setPlayheadSeconds(2.0); // one second into the title

    const QVariantList boxes = c->previewClipsAtPlayhead();
    ASSERT_EQ(boxes.size(), 2);
    const QVariantMap first = boxes.at(0).toMap();
    expectKeys(first, {{"track", QMetaType::Int},
                       {"clip", QMetaType::Int},
                       {"kind", QMetaType::QString},
                       {"name", QMetaType::QString},
                       {"pixelSize", QMetaType::Int},
                       {"x", QMetaType::Double},
                       {"y", QMetaType::Double},
                       {"width", QMetaType::Double},
                       {"height", QMetaType::Double},
                       {"rotation", QMetaType::Double},
                       {"canvasWidth", QMetaType::Int},
                       {"canvasHeight", QMetaType::Int}});
    EXPECT_EQ(first, (QVariantMap{{"track", 0}, {"clip", 0}, {"kind", "text"}, {"name", "title"},
                                  {"pixelSize", 48}, {"x", 200.0}, {"y", 50.0}, {"width", 640.0},
                                  {"height", 200.0}, {"rotation", 15.0}, {"canvasWidth", 1280},
                                  {"canvasHeight", 720}}));
    // Empty tracks mean the whole canvas at its corner.
    const QVariantMap plate = boxes.at(1).toMap();
    EXPECT_EQ(plate.value("track").toInt(), 2);
    EXPECT_EQ(plate.value("clip").toInt(), 0);
    EXPECT_EQ(plate.value("x").toDouble(), 0.0);
    EXPECT_EQ(plate.value("y").toDouble(), 0.0);
    EXPECT_EQ(plate.value("width").toDouble(), 1280.0);
    EXPECT_EQ(plate.value("height").toDouble(), 720.0);
    EXPECT_EQ(plate.value("rotation").toDouble(), 0.0);
    // The size of a text style that was left as it is, reported for a clip of any kind.
    EXPECT_EQ(plate.value("pixelSize").toInt(), 64);

    // A canvas without width has no place for boxes, so the list is empty even though clips are
    // under the playhead.
    p.width = 0;
    AppControllerTestAccess::loadProject(*c, p);
    c->setPlayheadSeconds(2.0);
    EXPECT_TRUE(c->previewClipsAtPlayhead().isEmpty());
}

// The path becomes one percent-encoded piece of the URL. Slashes, colons, question marks and
// hashes are encoded too, as they would otherwise be read as parts of the URL; letters, digits and
// - _ . ~ stay. Other characters are encoded byte by byte as UTF-8.
TEST_F(ClipMaps, ImageAndFileUrls)
{
    struct Case {
        QString path;
        QString image;
    };
    const Case cases[] = {
        {"", ""},
        {"C:/Media Files/clip.mp4", "image://tovel/C%3A%2FMedia%20Files%2Fclip.mp4"},
        {"C:\\clips\\a b.png", "image://tovel/C%3A%5Cclips%5Ca%20b.png"},
        {"/tmp/x-y_z.~1", "image://tovel/%2Ftmp%2Fx-y_z.~1"},
        {"/m/Ünï ?#&%.jpg", "image://tovel/%2Fm%2F%C3%9Cn%C3%AF%20%3F%23%26%25.jpg"},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.path.toStdString());
        EXPECT_EQ(c->imageUrl(k.path), k.image);
        // The provider gets back exactly the path.
        if (!k.path.isEmpty()) {
            EXPECT_EQ(QString::fromUtf8(QByteArray::fromPercentEncoding(k.image.mid(14).toLatin1())), k.path);
        }
    }
    // Frame and count follow as a query. A question mark within a path is encoded as %3F, so the
    // two cannot be confused.
    EXPECT_EQ(c->filmstripFrameUrl("/a b.jpg", 3, 12), "image://tovel/%2Fa%20b.jpg?frame=3&count=12");
    EXPECT_TRUE(c->filmstripFrameUrl("", 3, 12).isEmpty());
    EXPECT_TRUE(c->fileUrl("").isEmpty());
    EXPECT_EQ(c->fileUrl("/media/a b.mp4"), QUrl::fromLocalFile("/media/a b.mp4"));
    // An empty path gives an empty URL and not one that names an empty file, as with the other URL
    // functions above.
    EXPECT_TRUE(c->filmstripTileUrl("", 0, 1).isEmpty());
}

// The first request for a tile gives no URL but starts the rendering; filmstripTileReady then
// tells the caller to ask again. The test goes once through this round with a real video.
TEST_F(ClipMaps, AFilmstripTileUrlAppearsOnceTheTileIsRendered)
{
    QString error;
    const QString video = makeVideo(VideoFixture{}, &error);
    ASSERT_FALSE(video.isEmpty()) << error.toStdString();
    // Has to exist before the first request, or the signal could pass unseen.
    QSignalSpy ready(c.get(), &AppController::filmstripTileReady);
    // Not rendered yet: nothing, and the tile is queued.
    EXPECT_TRUE(c->filmstripTileUrl(video, 0, 0.9).isEmpty());
    // Waits in an event loop for up to 20 s. ASSERT is needed because the signal's arguments are
    // read right after.
    ASSERT_TRUE(ready.wait(20000));
    EXPECT_EQ(ready.at(0).at(0).toString(), video);
    // Same arguments as the first call: only the rendered tile makes the difference.
    const QString url = c->filmstripTileUrl(video, 0, 0.9);
    ASSERT_TRUE(url.startsWith("image://tovel/"));
    const QString file = QString::fromUtf8(QByteArray::fromPercentEncoding(url.mid(14).toLatin1()));
    // The request for 0.9 leads to the tile numbered 0, and the URL decodes to exactly the path
    // where the tile store keeps it.
    EXPECT_EQ(file, AppControllerTestAccess::filmstripTiles(*c).tilePath(video, 0, 0));
    EXPECT_TRUE(QFile::exists(file));
}

} // namespace
