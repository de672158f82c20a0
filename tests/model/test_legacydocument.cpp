/*
 * Checks that older documents turn into the current model and stay the same once saved. Two
 * fixture files go through projectFromJson: one of the first version, with times in seconds and
 * assets referred to by position, and one whose clips hold "scale", "posX" and "posY" in place of
 * the four pixel tracks. The converters are then called directly for single edge cases. Results
 * are also written with projectToJson, which emits the current keys, and read once more to show
 * that nothing moves.
 */
#include "model/legacydocument.h"

#include "model/projectdocument.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QUuid>

#include <cmath>

using namespace tovel;

namespace {

// Returns a value and so cannot use ASSERT. If the file does not open, readAll yields nothing, the
// parse check fails as well, and an empty object is read as the project.
Project readFixture(const char *name)
{
    // TOVEL_MODEL_TEST_DATA has to expand to a string literal, as it is joined with the rest of
    // the path at compile time.
    QFile file(QStringLiteral(TOVEL_MODEL_TEST_DATA "/%1").arg(QLatin1String(name)));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name;
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &parseError);
    EXPECT_EQ(parseError.error, QJsonParseError::NoError) << name;
    return projectFromJson(doc.object(), nullptr);
}

// Whole tracks are compared with this one, so a second key, a stray handle or a wrong hold flag
// fails a check.
KeyframeTrack constant(double v, bool hold = false)
{
    KeyframeTrack t;
    Keyframe k;
    k.value = v;
    k.hold = hold;
    t.keyframes.insert(0, k);
    return t;
}

bool isUuid(const QString &id)
{
    // The length excludes a UUID in braces, which fromString would accept.
    return id.size() == 36 && !QUuid::fromString(id).isNull();
}

} // namespace

TEST(LegacyDocument, FirstVersionDocument)
{
    const Project p = readFixture("first-version.json");
    // Top-level keys read as in the current form.
    EXPECT_EQ(p.projectName, "Holiday cut");
    EXPECT_EQ(p.id, "0b7d5c2a-91e4-4a57-8c33-2f1e6d9a4b10");
    EXPECT_EQ(p.author, "Ana");
    EXPECT_EQ(p.fps, 25);
    EXPECT_EQ(p.width, 1280);
    EXPECT_EQ(p.height, 720);
    EXPECT_EQ(p.sampleRate, 44100);
    EXPECT_EQ(p.createdAt, QDateTime(QDate(2021, 7, 4), QTime(10, 15, 30), Qt::UTC));
    EXPECT_EQ(p.modifiedAt, p.createdAt);
    EXPECT_EQ(p.background.kind, 1);
    EXPECT_EQ(p.background.color, QColor(0x10, 0x20, 0x30));
    EXPECT_EQ(p.background.blurStrength, 12);

    // Assets: new ids, seconds to microseconds, nothing else read; a non-object still takes a place.
    ASSERT_EQ(p.assetOrder.size(), 3);
    for (const QString &id : p.assetOrder)
        EXPECT_TRUE(isUuid(id)) << id.toStdString();
    // The ids are generated by the read, so the order list is the fixed way to reach a given
    // asset.
    const Asset &beach = p.assets[p.assetOrder[0]];
    EXPECT_EQ(beach.name, "beach.mp4");
    EXPECT_EQ(beach.kind, AssetKind::Video);
    EXPECT_EQ(beach.duration, "0:12");
    EXPECT_EQ(beach.durationUs, 12500000);
    EXPECT_EQ(beach.path, "/media/beach.mp4");
    EXPECT_EQ(beach.thumbnailPath, "/cache/beach.jpg");
    EXPECT_EQ(beach.width, 0);
    EXPECT_EQ(beach.channels, 0);
    EXPECT_FALSE(beach.hasAudioKnown);
    // This entry is the one that is not an object. Its place must stay taken because clips refer
    // to assets by position: without it the song would move from 2 to 1, and clips that point to 2
    // would lose it.
    EXPECT_EQ(p.assets[p.assetOrder[1]].kind, AssetKind::Other);
    EXPECT_EQ(p.assets[p.assetOrder[1]].name, "");
    const Asset &song = p.assets[p.assetOrder[2]];
    EXPECT_EQ(song.durationUs, 500000);
    EXPECT_EQ(song.filmstripPath, "/cache/song.png");

    // Clips: times in seconds, the asset by position, everything else at the defaults.
    ASSERT_EQ(p.tracks.size(), 2);
    EXPECT_EQ(p.tracks[0].heightScale, 1.25);
    EXPECT_TRUE(p.tracks[1].muted);
    EXPECT_EQ(p.tracks[1].type, TrackType::Audio);
    const QList<Clip> &clips = p.tracks[0].clips;
    ASSERT_EQ(clips.size(), 4);
    const Clip &first = clips[0];
    EXPECT_TRUE(isUuid(first.id));
    EXPECT_EQ(first.name, "Beach");
    EXPECT_EQ(first.type, ClipType::Video); // "kind", not "type"
    EXPECT_EQ(first.timelineStartUs, 500000);
    EXPECT_EQ(first.timelineDurationUs, 4250000);
    EXPECT_EQ(first.srcInUs, 1000000);
    EXPECT_EQ(first.srcOutUs, 5250000);
    EXPECT_EQ(first.assetId, p.assetOrder[0]);
    // What the first version stored is reset, and the remainder must equal a default clip. An
    // empty clip in the current form differs: it gets a volume key of 1 and a transform that
    // covers the canvas.
    Clip rest = first;
    rest.id = rest.name = rest.path = rest.assetId = QString();
    rest.timelineStartUs = rest.timelineDurationUs = rest.srcInUs = rest.srcOutUs = 0;
    EXPECT_EQ(rest, Clip()); // no volume keyframe, no transform, whatever the current keys say
    EXPECT_EQ(clips[1].assetId, p.assetOrder[2]);
    EXPECT_EQ(clips[1].type, ClipType::Image);
    EXPECT_TRUE(clips[2].assetId.isEmpty());
    EXPECT_TRUE(clips[3].assetId.isEmpty());
    EXPECT_EQ(clips[3].type, ClipType::Video);
    EXPECT_EQ(p.tracks[1].clips[0].assetId, p.assetOrder[2]);
    EXPECT_EQ(p.tracks[1].clips[0].textContent, "unused");
    EXPECT_EQ(p.tracks[1].clips[0].thumbnailPath, "/cache/song-thumb.png");
    // Transitions read as in the current form.
    ASSERT_EQ(p.tracks[0].transitions.size(), 1);
    EXPECT_EQ(p.tracks[0].transitions[0].kind, "crossfade");
    EXPECT_EQ(p.tracks[0].transitions[0].parameters.value("softness").toDouble(), 0.5);

    // Bookmarks in seconds, truncated toward zero.
    EXPECT_EQ(p.bookmarks, (QList<Bookmark>{{1500000, "Wave"}, {-250000, ""}, {0, ""}}));

    // Written again it is a current document: new asset ids, "assetId" instead of "assetIndex".
    const QJsonObject written = projectToJson(p);
    EXPECT_EQ(written.value("version"), 3);
    const QJsonObject clip = written.value("tracks").toArray().at(0).toObject().value("clips").toArray().at(0).toObject();
    EXPECT_EQ(clip.value("assetId"), p.assetOrder[0]);
    EXPECT_FALSE(clip.contains("assetIndex"));
    EXPECT_EQ(written.value("bookmarks").toArray().at(0).toObject().value("timeUs"), 1500000);
    // Equality holds because the ids generated by the first read are now stored in the document.
    EXPECT_EQ(projectFromJson(written, nullptr), p);
}

TEST(LegacyDocument, OlderTransformKeys)
{
    const Project p = readFixture("old-transform-keys.json");
    const QList<Clip> &clips = p.tracks.at(0).clips;
    ASSERT_EQ(clips.size(), 6);
    // The size is the scale times the canvas, at least 1, and the position is the centre as a
    // fraction of the canvas minus half the size. A missing scale counts as 1 and a missing centre
    // as 0.5. For "half" the height is 0.5 * 1080 = 540 and y is 540 - 270 = 270.
    const struct {
        const char *id;
        double x, y, w, h;
        bool hold;
    } cases[] = {
        {"half", 0, 270, 960, 540, false},
        {"held", 0.2 * 1920 - 960, 0, 1920, 1080, true}, // only the value at time 0 counts
        {"collapsed", 959.5, 539.5, 1, 1, false},
        {"hold-on-scale-only", 0, 0, 1920, 1080, false},
        {"none", 0, 0, 1920, 1080, false},
    };
    // The sixth clip is left to the checks after the loop, as its transform is in the current
    // form.
    for (qsizetype i = 0; i < 5; ++i) {
        const auto &c = cases[i];
        SCOPED_TRACE(c.id);
        const Clip &clip = clips.at(i);
        // Rows and clips are matched by position, so the test stops if their order differs.
        ASSERT_EQ(clip.id, c.id);
        EXPECT_EQ(clip.x, constant(c.x, c.hold));
        EXPECT_EQ(clip.y, constant(c.y, c.hold));
        EXPECT_EQ(clip.width, constant(c.w, c.hold));
        EXPECT_EQ(clip.height, constant(c.h, c.hold));
    }
    // A current "x" object wins over the older keys: the four tracks are read as they are.
    EXPECT_EQ(clips.at(5).x, KeyframeTrack());
    EXPECT_EQ(clips.at(5).width, KeyframeTrack());

    // Written back, only the current keys remain.
    const QJsonObject clip = projectToJson(p).value("tracks").toArray().at(0).toObject().value("clips").toArray().at(0).toObject();
    EXPECT_FALSE(clip.contains("scale") || clip.contains("posX") || clip.contains("posY"));
    EXPECT_TRUE(clip.value("x").isObject());
}

TEST(LegacyDocument, ConvertTransformDirectly)
{
    Clip clip;
    // The tracks are passed as posX, posY and scale. A scale of 0 gives a width of 1 and not 0, so
    // x is 0.5 * 1920 - 0.5 = 959.5.
    convertLegacyClipTransform(clip, constant(0.5), KeyframeTrack(), constant(0), 1920, 1080);
    EXPECT_EQ(clip.x, constant(959.5));
    EXPECT_EQ(clip.y, constant(539.5));
    EXPECT_EQ(clip.width, constant(1.0));
    EXPECT_EQ(clip.height, constant(1.0));
    // The same clip is converted repeatedly, so each call has to replace what the one before left
    // in the four tracks.
    convertLegacyClipTransform(clip, KeyframeTrack(), KeyframeTrack(), KeyframeTrack(), 1, 1);
    EXPECT_EQ(clip.x, constant(0));
    EXPECT_EQ(clip.width, constant(1));
    // A hold key on the scale changes nothing; on the position it holds all four.
    convertLegacyClipTransform(clip, KeyframeTrack(), KeyframeTrack(), constant(2, true), 100, 50);
    // Twice the canvas width of 100 is 200, and x is 50 - 100.
    EXPECT_EQ(clip.width, constant(200));
    EXPECT_EQ(clip.x, constant(-50));
    convertLegacyClipTransform(clip, constant(0, true), constant(1), KeyframeTrack(), 100, 50);
    // Only posX is a hold key here, yet y and height hold too. x is 0 * 100 - 50, and y is 1 * 50
    // - 25.
    EXPECT_EQ(clip.x, constant(-50, true));
    EXPECT_EQ(clip.y, constant(25, true));
    EXPECT_EQ(clip.height, constant(50, true));

    EXPECT_EQ(constantKeyframeTrack(3.5), constant(3.5));

    // The first-version readers on their own.
    const QStringList order = {"a", "b", "c"};
    // Positions 0 to 2 exist; 3 and -1 leave the asset id empty instead of reaching outside the
    // list.
    const struct {
        int index;
        QString asset;
    } indexes[] = {{2, "c"}, {0, "a"}, {3, ""}, {-1, ""}};
    for (const auto &c : indexes) {
        QJsonObject o{{"assetIndex", c.index}};
        EXPECT_EQ(clipFromJsonV1(o, order).assetId, c.asset) << c.index;
    }
    // A fractional position is not cut to 1, which would pick "b"; it counts as no asset.
    EXPECT_TRUE(clipFromJsonV1(QJsonObject{{"assetIndex", 1.5}}, order).assetId.isEmpty());
    EXPECT_EQ(clipFromJsonV1(QJsonObject{{"start", 0.5}}, order).timelineStartUs, 500000);
    // -1.5 microseconds is cut toward zero to -1, where rounding down would give -2.
    EXPECT_EQ(clipFromJsonV1(QJsonObject{{"start", -0.0000015}}, order).timelineStartUs, -1);
    EXPECT_EQ(clipFromJsonV1(QJsonObject{{"start", 1e300}}, order).timelineStartUs, TimeUs(1) << 61);
    EXPECT_EQ(assetFromJsonV1(QJsonObject{{"durationSeconds", 0.5}}).durationUs, 500000);
    // An "id" in a first-version asset is ignored in favour of a new one.
    EXPECT_NE(assetFromJsonV1(QJsonObject{{"id", "kept?"}}).id, "kept?");
    EXPECT_TRUE(clipFromJsonV1(QJsonObject(), order).volume.keyframes.isEmpty());
}

// Huge older values once converted to infinite or not-a-number pixels, written as null and read
// back as 1: the clip moved and changed size between saving and reopening.
TEST(LegacyDocument, HugeOlderTransformValuesStayFiniteThroughSaving)
{
    // The key has no "timeUs" and so reads at time 0, the one whose value the conversion uses.
    const auto track = [](double value) { return QJsonObject{{"keyframes", QJsonArray{QJsonObject{{"value", value}}}}}; };
    const struct {
        const char *name;
        QJsonObject keys;
        // Expected values follow from a limit of a million canvases: a scale of 1e306 gives 1920 *
        // 1e6 as the width, and x is 960 minus half of that. The last row sits exactly on the
        // limit and is not changed.
        double x, w;
    } cases[] = {
        {"huge scale", {{"scale", track(1e306)}}, 1920 * 0.5 - 1920e6 * 0.5, 1920e6},
        {"huge position", {{"posX", track(1e306)}}, 1920e6 - 960, 1920},
        {"huge negative position", {{"posX", track(-1e306)}}, -1920e6 - 960, 1920},
        {"huge position and scale", {{"posX", track(1e306)}, {"scale", track(1e306)}}, 1920e6 - 1920e6 * 0.5, 1920e6},
        {"a million canvases is kept", {{"posX", track(1e6)}}, 1920e6 - 960, 1920},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Version 3 documents may still hold the older transform keys. No canvas size is given, so
        // the expected numbers rest on the default width of 1920.
        const QJsonObject document{{"version", 3}, {"tracks", QJsonArray{QJsonObject{{"clips", QJsonArray{c.keys}}}}}};
        const Clip read = projectFromJson(document, nullptr).tracks.at(0).clips.at(0);
        EXPECT_EQ(read.x, constant(c.x));
        EXPECT_EQ(read.width, constant(c.w));
        // The table has no y or height, so those are covered by the finite check alone. first()
        // needs a key in each track.
        for (const KeyframeTrack *t : {&read.x, &read.y, &read.width, &read.height})
            EXPECT_TRUE(std::isfinite(t->keyframes.first().value));

        // The trip through text is needed, as JSON text has no form for infinity or not-a-number.
        const QByteArray saved = QJsonDocument(projectToJson(projectFromJson(document, nullptr))).toJson();
        const Clip reopened = projectFromJson(QJsonDocument::fromJson(saved).object(), nullptr).tracks.at(0).clips.at(0);
        // The tracks are compared one by one, since the clip has no stored id and the two reads of
        // the document generate different ones.
        EXPECT_EQ(reopened.x, read.x);
        EXPECT_EQ(reopened.y, read.y);
        EXPECT_EQ(reopened.width, read.width);
        EXPECT_EQ(reopened.height, read.height);
    }
}
