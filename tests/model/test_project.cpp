/*
 * Checks the model's plain records and the free functions that work on them: string conversion of
 * the enumerations, default values, asset lookup, project length and the pairing of clips with
 * tracks. Several tests are driven by tables in which a position stands for an enumerator's
 * number, so the order of the entries is part of the expectation. The tests build their own
 * projects and share no state.
 */
#include "model/project.h"

#include "support/projectfixtures.h"

#include <gtest/gtest.h>

#include <QUuid>

#include <functional>

using namespace tovel;

namespace {

// The two functions hide the enumeration behind int, which lets one loop test enumerations of
// different types. The position of a name in strings must equal the number of its enumerator;
// fallback is the number expected for an unknown name.
struct EnumCase {
    const char *name;
    QStringList strings;
    int fallback;
    std::function<int(const QString &)> from;
    std::function<QString(int)> to;
};

// Thirty-six characters are 32 hex digits and 4 hyphens; the braced form has 38 and fails on
// length. The parse is still needed, since fromString gives a null id for text it can't read.
bool isBracelessUuid(const QString &id)
{
    return id.size() == 36 && !id.startsWith('{') && !QUuid::fromString(id).isNull();
}

} // namespace

TEST(ProjectRecords, EnumerationStringsBothWays)
{
    const QList<EnumCase> cases = {
        {"ClipType", {"video", "audio", "image", "text", "subtitle", "shape"}, 0,
         [](const QString &s) { return int(clipTypeFromString(s)); },
         [](int v) { return clipTypeToString(ClipType(v)); }},
        {"TrackType", {"video", "audio", "text", "subtitle", "shape"}, 0,
         [](const QString &s) { return int(trackTypeFromString(s)); },
         [](int v) { return trackTypeToString(TrackType(v)); }},
        {"AssetKind", {"video", "audio", "image", "other"}, 3,
         [](const QString &s) { return int(assetKindFromString(s)); },
         [](int v) { return assetKindToString(AssetKind(v)); }},
        {"BlendMode", {"normal", "multiply", "screen", "overlay", "add", "darken", "lighten"}, 0,
         [](const QString &s) { return int(blendModeFromString(s)); },
         [](int v) { return blendModeToString(BlendMode(v)); }},
        {"FadeCurve", {"linear", "smooth", "equalPower"}, 1,
         [](const QString &s) { return int(fadeCurveFromString(s)); },
         [](int v) { return fadeCurveToString(FadeCurve(v)); }},
        {"MaskShape", {"none", "rectangle", "ellipse", "star", "heart", "bars", "freeform", "matte"}, 0,
         [](const QString &s) { return int(maskShapeFromString(s)); },
         [](int v) { return maskShapeToString(MaskShape(v)); }},
    };
    for (const EnumCase &e : cases) {
        SCOPED_TRACE(e.name);
        for (int v = 0; v < e.strings.size(); ++v) {
            // For ClipType and v = 1, the number 1 must give "audio" and "audio" must give 1,
            // while "Audio" and "audio " must both give the fallback 0. Matching is thus exact in
            // case and spacing.
            const QString s = e.strings.at(v);
            EXPECT_EQ(e.to(v), s);
            EXPECT_EQ(e.from(s), v);
            QString capital = s;
            capital[0] = capital[0].toUpper();
            EXPECT_EQ(e.from(capital), e.fallback) << capital.toStdString();
            EXPECT_EQ(e.from(s + " "), e.fallback);
        }
        EXPECT_EQ(e.from(QString()), e.fallback);
        EXPECT_EQ(e.from("nonsense"), e.fallback);
        // Numbers just below, just past the end and far outside must convert to the fallback's
        // name: for FadeCurve, -1, 3 and 99 give "smooth".
        for (const int outside : {-1, int(e.strings.size()), 99})
            EXPECT_EQ(e.to(outside), e.strings.at(e.fallback)) << outside;
    }
    EXPECT_EQ(fadeCurveFromString("equalpower"), FadeCurve::Smooth);
}

TEST(ProjectRecords, Defaults)
{
    // Taken before the project exists, so that createdAt can be boxed in between two clock
    // readings.
    const QDateTime before = QDateTime::currentDateTimeUtc();
    const Project p;
    EXPECT_EQ(p.projectName, "Untitled Project");
    EXPECT_TRUE(isBracelessUuid(p.id)) << p.id.toStdString();
    EXPECT_TRUE(p.author.isEmpty());
    EXPECT_TRUE(p.description.isEmpty());
    EXPECT_EQ(p.createdAt.timeSpec(), Qt::UTC);
    EXPECT_GE(p.createdAt, before);
    EXPECT_LE(p.createdAt, QDateTime::currentDateTimeUtc());
    EXPECT_EQ(p.modifiedAt, p.createdAt);
    EXPECT_EQ(p.fps, 30);
    EXPECT_EQ(p.width, 1920);
    EXPECT_EQ(p.height, 1080);
    EXPECT_EQ(p.sampleRate, 48000);
    ASSERT_EQ(p.tracks.size(), 1);
    EXPECT_EQ(p.tracks.first(), Track());
    EXPECT_TRUE(p.bookmarks.isEmpty());
    EXPECT_EQ(p.background.kind, 0);
    EXPECT_EQ(p.background.color, QColor(Qt::black));
    EXPECT_EQ(p.background.blurStrength, 20.0);
    EXPECT_TRUE(p.assetOrder.isEmpty());
    EXPECT_TRUE(p.assets.isEmpty());
    EXPECT_NE(Project().id, p.id);

    const Track t;
    EXPECT_EQ(t.type, TrackType::Video);
    EXPECT_FALSE(t.muted || t.hidden || t.locked || t.showWaveform);
    EXPECT_EQ(t.heightScale, 1.0);

    const Clip c;
    EXPECT_EQ(c.type, ClipType::Video);
    EXPECT_EQ(c.blendMode, BlendMode::Normal);
    EXPECT_EQ(c.speed, 1.0);
    EXPECT_TRUE(c.speedCurve.points.isEmpty());
    EXPECT_EQ(c.fadeCurve, FadeCurve::Smooth);
    EXPECT_EQ(c.textStyle, TextStyle());
    EXPECT_EQ(c.shapeStyle, ShapeStyle());
    for (const KeyframeTrack *k : {&c.opacity, &c.x, &c.y, &c.width, &c.height, &c.rotation, &c.volume}) {
        EXPECT_TRUE(k->keyframes.isEmpty());
        EXPECT_TRUE(k->enabled);
    }
    EXPECT_FALSE(c.reverse || c.flipH || c.flipV || c.suppressEmbeddedAudio);
    // A single nonzero time among the seven makes the sum nonzero and fails the check.
    EXPECT_EQ(c.timelineStartUs + c.timelineDurationUs + c.srcInUs + c.srcOutUs + c.fadeInUs + c.fadeOutUs
                  + c.faceTrackSrcOffsetUs,
              0);

    const ClipMask m;
    EXPECT_EQ(m.shape, MaskShape::None);
    EXPECT_EQ(m.x, 0.5);
    EXPECT_EQ(m.y, 0.5);
    EXPECT_EQ(m.w, 0.6);
    EXPECT_EQ(m.h, 0.6);
    EXPECT_EQ(m.rotation, 0);
    EXPECT_EQ(m.feather, 0);
    EXPECT_FALSE(m.invert);
    EXPECT_TRUE(m.points.isEmpty());
    EXPECT_EQ(m.matteSrcOffsetUs, 0);

    const Transition tr;
    EXPECT_EQ(tr.kind, "crossfade");
    EXPECT_EQ(tr.durationUs, 500000);
    EXPECT_TRUE(tr.parameters.isEmpty());

    const Asset a;
    EXPECT_EQ(a.kind, AssetKind::Other);
    EXPECT_EQ(a.durationUs, 0);
    EXPECT_FALSE(a.hasAudio || a.hasAudioKnown);
}

TEST(ProjectRecords, InitNewProjectAddsATrackAndANewId)
{
    Project p;
    const QString firstId = p.id;
    // Marks the track the constructor made, to tell it from the one initNewProject appends: the
    // count goes from 1 to 2 and the mark must stay at index 0.
    p.tracks[0].muted = true;
    initNewProject(p);
    ASSERT_EQ(p.tracks.size(), 2);
    EXPECT_TRUE(p.tracks.at(0).muted); // existing tracks stay first
    EXPECT_EQ(p.tracks.at(1), Track());
    EXPECT_NE(p.id, firstId);
    EXPECT_TRUE(isBracelessUuid(p.id));
    EXPECT_EQ(p.modifiedAt, p.createdAt);
    EXPECT_TRUE(isBracelessUuid(newId()));
    EXPECT_NE(newId(), newId());
}

TEST(ProjectRecords, AssetTable)
{
    Project p;
    Asset a;
    a.name = "one";
    // No id was set, so addAsset makes one, returns it and stores it inside the record as well as
    // using it as the key.
    const QString generated = addAsset(p, a);
    EXPECT_TRUE(isBracelessUuid(generated));
    EXPECT_EQ(p.assets.value(generated).id, generated);

    Asset b;
    b.id = "fixed";
    b.name = "first";
    EXPECT_EQ(addAsset(p, b), "fixed");
    // Adding under an id already in the table replaces the record and keeps its place: three calls
    // end with two assets and two order entries.
    b.name = "second";
    EXPECT_EQ(addAsset(p, b), "fixed");
    EXPECT_EQ(p.assetOrder, (QStringList{generated, "fixed"}));
    EXPECT_EQ(p.assets.size(), 2);
    EXPECT_EQ(p.assets.value("fixed").name, "second");

    ASSERT_NE(findAsset(p, "fixed"), nullptr);
    // The pointer leads into the project's own table, so the const lookup that follows sees this
    // write.
    findAsset(p, "fixed")->durationUs = 42;
    EXPECT_EQ(findAssetConst(p, "fixed")->durationUs, 42);
    EXPECT_EQ(findAsset(p, "FIXED"), nullptr);
    EXPECT_EQ(findAssetConst(p, "missing"), nullptr);
    EXPECT_EQ(findAssetConst(Project(), "fixed"), nullptr);

    const struct {
        int index;
        QString id;
    } at[] = {{-1, ""}, {0, generated}, {1, "fixed"}, {2, ""}};
    for (const auto &c : at)
        EXPECT_EQ(assetIdAt(p, c.index), c.id) << c.index;
    EXPECT_EQ(assetIndexOf(p, "fixed"), 1);
    EXPECT_EQ(assetIndexOf(p, "Fixed"), -1);
    EXPECT_EQ(assetIndexOf(p, ""), -1);
}

TEST(ProjectRecords, ProjectDuration)
{
    Project p;
    EXPECT_EQ(projectDurationUs(p), 0);
    Clip c;
    // This clip ends at -500 + 200 = -300, before the timeline's start, and the duration must stay
    // at 0 rather than go negative.
    c.timelineStartUs = -500;
    c.timelineDurationUs = 200;
    p.tracks[0].clips.append(c);
    EXPECT_EQ(projectDurationUs(p), 0);
    p.tracks.append(Track());
    c.timelineStartUs = 1000;
    c.timelineDurationUs = 2500;
    p.tracks[1].clips.append(c);
    // The latest start isn't the latest end: this clip ends at 3100, the one on the other track at
    // 1000 + 2500 = 3500, and the larger end is the duration.
    c.timelineStartUs = 3000;
    c.timelineDurationUs = 100;
    p.tracks[0].clips.append(c);
    EXPECT_EQ(projectDurationUs(p), 3500);
    EXPECT_EQ(projectDurationUs(test::makeRichProject()), 12500000);
}

TEST(ProjectRecords, TrackAndClipTypesAgree)
{
    // Indexed as accepts[track][clip] by enumerator number. An image has no track type of its own
    // and goes on a Shape track.
    const bool accepts[5][6] = {
        // video audio image text subtitle shape
        {true, false, false, false, false, false}, // Video track
        {false, true, false, false, false, false}, // Audio
        {false, false, false, true, false, false}, // Text
        {false, false, false, false, true, false}, // Subtitle
        {false, false, true, false, false, true},  // Shape
    };
    for (int t = 0; t < 5; ++t) {
        Track track;
        track.type = TrackType(t);
        for (int c = 0; c < 6; ++c)
            EXPECT_EQ(trackAcceptsClipType(track, ClipType(c)), accepts[t][c]) << t << " " << c;
    }
    // A number outside the enumeration matches no row, so even a video clip is refused.
    Track odd;
    odd.type = TrackType(9);
    EXPECT_FALSE(trackAcceptsClipType(odd, ClipType::Video));

    const TrackType forClip[] = {TrackType::Video, TrackType::Audio, TrackType::Shape,
                                 TrackType::Text,  TrackType::Subtitle, TrackType::Shape};
    for (int c = 0; c < 6; ++c) {
        EXPECT_EQ(trackTypeForClipType(ClipType(c)), forClip[c]);
        // Ties the two functions together: the track type chosen for a clip must be one that
        // accepts it.
        Track track;
        track.type = trackTypeForClipType(ClipType(c));
        EXPECT_TRUE(trackAcceptsClipType(track, ClipType(c)));
    }
    EXPECT_EQ(trackTypeForClipType(ClipType(-4)), TrackType::Video);
}
