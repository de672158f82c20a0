/*
 * Tests the conversion of projects to and from JSON: that a full project survives writing and
 * reading unchanged, how single keys are defaulted, clamped or truncated, how document versions
 * differ, and that damaged input still ends in a usable project. Input text goes through parse()
 * and read(), output through text(), and expectSameProject() compares the results. Single keys are
 * tried as short literal documents, which are printed when their case fails.
 */
#include "model/projectdocument.h"

#include "model/clipdocument.h"

#include "support/projectfixtures.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QUuid>

#include <functional>

using namespace tovel;

namespace {

// Text that doesn't parse gives a null document, and neither that nor a top-level array holds an
// object, so the result is an empty QJsonObject. Broken text thus reaches projectFromJson the same
// way as "{}".
QJsonObject parse(const QByteArray &json)
{
    return QJsonDocument::fromJson(json).object();
}

Project read(const QByteArray &json)
{
    // Starts non-empty, so the check below proves that reading clears the message and doesn't
    // merely leave it alone.
    QString error = "stale";
    Project p = projectFromJson(parse(json), &error);
    EXPECT_TRUE(error.isEmpty());
    return p;
}

QByteArray text(const Project &p)
{
    // QJsonObject keeps its keys sorted, so the text doesn't depend on insertion order and can be
    // compared byte by byte.
    return QJsonDocument(projectToJson(p)).toJson(QJsonDocument::Indented);
}

// Compares piece by piece, so that a difference names the record it is in.
void expectSameProject(const Project &a, const Project &b)
{
    EXPECT_EQ(a.projectName, b.projectName);
    EXPECT_EQ(a.id, b.id);
    EXPECT_EQ(a.author, b.author);
    EXPECT_EQ(a.description, b.description);
    EXPECT_EQ(a.createdAt, b.createdAt);
    EXPECT_EQ(a.modifiedAt, b.modifiedAt);
    EXPECT_EQ(a.fps, b.fps);
    EXPECT_EQ(a.width, b.width);
    EXPECT_EQ(a.height, b.height);
    EXPECT_EQ(a.sampleRate, b.sampleRate);
    EXPECT_EQ(a.bookmarks, b.bookmarks);
    EXPECT_EQ(a.background, b.background);
    EXPECT_EQ(a.assetOrder, b.assetOrder);
    for (const QString &id : a.assetOrder)
        EXPECT_EQ(a.assets.value(id), b.assets.value(id)) << id.toStdString();
    EXPECT_EQ(a.assets.size(), b.assets.size());
    // Needed before at(t): a fatal assertion leaves this helper, though not the calling test, so
    // the loop isn't entered with lists of different length.
    ASSERT_EQ(a.tracks.size(), b.tracks.size());
    for (qsizetype t = 0; t < a.tracks.size(); ++t) {
        SCOPED_TRACE("track " + std::to_string(t));
        const Track &ta = a.tracks.at(t);
        const Track &tb = b.tracks.at(t);
        EXPECT_EQ(ta.type, tb.type);
        EXPECT_EQ(ta.muted, tb.muted);
        EXPECT_EQ(ta.hidden, tb.hidden);
        EXPECT_EQ(ta.locked, tb.locked);
        EXPECT_EQ(ta.showWaveform, tb.showWaveform);
        EXPECT_EQ(ta.heightScale, tb.heightScale);
        EXPECT_EQ(ta.transitions, tb.transitions);
        ASSERT_EQ(ta.clips.size(), tb.clips.size());
        for (qsizetype c = 0; c < ta.clips.size(); ++c) {
            const Clip &ca = ta.clips.at(c);
            const Clip &cb = tb.clips.at(c);
            SCOPED_TRACE(ca.id.toStdString());
            EXPECT_EQ(ca.textStyle, cb.textStyle);
            EXPECT_EQ(ca.shapeStyle, cb.shapeStyle);
            EXPECT_EQ(ca.speedCurve, cb.speedCurve);
            EXPECT_EQ(ca.mask, cb.mask);
            EXPECT_EQ(ca.subtitleCues, cb.subtitleCues);
            EXPECT_EQ(ca.effects, cb.effects);
            EXPECT_EQ(ca.audioEffects, cb.audioEffects);
            for (const auto member : {&Clip::opacity, &Clip::x, &Clip::y, &Clip::width, &Clip::height,
                                      &Clip::rotation, &Clip::volume})
                EXPECT_EQ(ca.*member, cb.*member);
            EXPECT_EQ(ca, cb);
        }
    }
    EXPECT_EQ(a, b);
}

bool isUuid(const QString &id)
{
    return id.size() == 36 && !QUuid::fromString(id).isNull();
}

} // namespace

TEST(ProjectDocument, RichProjectRoundTripsAndRewritesByteForByte)
{
    const Project rich = test::makeRichProject();
    const QJsonObject written = projectToJson(rich);
    // The counts and key lists pin down the written format: a key added to or dropped from the
    // writer fails here even if the reader ignores it.
    EXPECT_EQ(written.size(), 15);
    EXPECT_EQ(written.value("version"), 3);
    EXPECT_EQ(written.value("createdAt"), "2024-05-01T12:30:15Z");
    const QJsonObject track = written.value("tracks").toArray().at(0).toObject();
    // keys() is sorted alphabetically, not in writing order, so the expected lists must be sorted
    // too.
    EXPECT_EQ(track.keys(), (QStringList{"clips", "heightScale", "hidden", "locked", "muted", "showWaveform",
                                         "transitions", "type"}));
    EXPECT_EQ(written.value("background").toObject().keys(), (QStringList{"blurStrength", "color", "kind"}));
    EXPECT_EQ(written.value("background").toObject().value("kind"), "blur");
    EXPECT_EQ(written.value("bookmarks").toArray().at(1).toObject().keys(), (QStringList{"label", "timeUs"}));
    EXPECT_EQ(written.value("tracks").toArray().at(2).toObject().value("transitions").toArray().at(0).toObject().size(),
              6);

    const QByteArray first = text(rich);
    const Project back = read(first);
    expectSameProject(back, rich);
    // Byte equality goes beyond equal projects: it also shows that saving an unchanged project
    // again leaves the text as it was.
    EXPECT_EQ(text(back), first);
    // The compact form reads the same.
    expectSameProject(read(QJsonDocument(written).toJson(QJsonDocument::Compact)), rich);
}

TEST(ProjectDocument, EmptyObjectIsANewProject)
{
    // The second of slack lets a createdAt cut down to whole seconds still pass.
    const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-1);
    const Project p = read("{}");
    EXPECT_EQ(p.projectName, "Untitled Project");
    EXPECT_EQ(p.fps, 30);
    EXPECT_EQ(p.width, 1920);
    EXPECT_EQ(p.height, 1080);
    EXPECT_EQ(p.sampleRate, 48000);
    EXPECT_EQ(p.background.color.name(QColor::HexArgb), "#ff000000");
    EXPECT_EQ(p.background.kind, 0);
    EXPECT_EQ(p.background.blurStrength, 20.0);
    EXPECT_TRUE(p.assets.isEmpty());
    EXPECT_TRUE(p.bookmarks.isEmpty());
    ASSERT_EQ(p.tracks.size(), 1);
    EXPECT_EQ(p.tracks.first(), Track());
    EXPECT_TRUE(isUuid(p.id));
    EXPECT_GE(p.createdAt, before);
    EXPECT_EQ(p.modifiedAt, p.createdAt);
    EXPECT_NE(read("{}").id, p.id);
    // A null error pointer is fine.
    EXPECT_EQ(projectFromJson(QJsonObject(), nullptr).tracks.size(), 1);
}

TEST(ProjectDocument, TopLevelAndTrackKeys)
{
    // The fields worth checking differ from row to row, so a case carries its own predicate
    // instead of an expected value.
    struct Case {
        const char *json;
        std::function<bool(const Project &)> check;
    };
    // Numbers below 1 are raised to 1 frame per second, while 29.97 and the string "60" end at 30,
    // the default. A track's height scale is clamped to 0.6 through 4.0: 0.2 becomes 0.6 and 9
    // becomes 4. Values of the wrong type, such as 1 for the hidden flag, leave the default in
    // place.
    const Case cases[] = {
        {R"({"fps": 0})", [](const Project &p) { return p.fps == 1; }},
        {R"({"fps": -5})", [](const Project &p) { return p.fps == 1; }},
        {R"({"fps": 29.97})", [](const Project &p) { return p.fps == 30; }},
        {R"({"fps": "60"})", [](const Project &p) { return p.fps == 30; }},
        {R"({"fps": 60})", [](const Project &p) { return p.fps == 60; }},
        {R"({"projectName": 5, "author": 1, "description": null})",
         [](const Project &p) { return p.projectName == "Untitled Project" && p.author.isEmpty(); }},
        {R"({"id": ""})", [](const Project &p) { return isUuid(p.id); }},
        {R"({"id": "my-own-id"})", [](const Project &p) { return p.id == "my-own-id"; }},
        {R"({"tracks": []})", [](const Project &p) { return p.tracks == QList<Track>{Track()}; }},
        {R"({"tracks": {}})", [](const Project &p) { return p.tracks == QList<Track>{Track()}; }},
        {R"({"tracks": [{}]})", [](const Project &p) { return p.tracks == QList<Track>{Track()}; }},
        {R"({"tracks": [5, {"type": "audio"}]})",
         [](const Project &p) { return p.tracks.size() == 2 && p.tracks[1].type == TrackType::Audio; }},
        {R"({"tracks": [{"type": "Audio"}]})", [](const Project &p) { return p.tracks[0].type == TrackType::Video; }},
        {R"({"tracks": [{"heightScale": 0.2}]})", [](const Project &p) { return p.tracks[0].heightScale == 0.6; }},
        {R"({"tracks": [{"heightScale": 9}]})", [](const Project &p) { return p.tracks[0].heightScale == 4.0; }},
        {R"({"tracks": [{"heightScale": 2.5, "muted": true, "hidden": 1}]})",
         [](const Project &p) { return p.tracks[0].heightScale == 2.5 && p.tracks[0].muted && !p.tracks[0].hidden; }},
        {R"({"version": 3, "tracks": [{"clips": [{"id": "b", "timelineStartUs": 9}, {"id": "a", "timelineStartUs": 1}, 3],
                         "transitions": [{"fromClipId": "nowhere"}, 4]}]})",
         [](const Project &p) {
             // Array entries that aren't objects are kept as default records, so three clips and
             // two transitions come back. Clips keep file order, "b" at 9 before "a" at 1: the
             // reader doesn't sort by start time.
             const Track &t = p.tracks[0];
             return t.clips.size() == 3 && t.clips[0].id == "b" && t.clips[1].id == "a" && t.transitions.size() == 2
                 && t.transitions[0].fromClipId == "nowhere" && t.transitions[1] == Transition();
         }},
        {R"({"version": 3, "bookmarks": [{"timeUs": 2.9, "label": "a"}, {"timeUs": -0.5}, 7, {"timeUs": 1}]})",
         [](const Project &p) {
             // Fractions are cut toward zero: 2.9 gives 2, and -0.5 gives 0 where rounding down
             // would give -1. The bare 7 becomes a default bookmark and keeps its position.
             return p.bookmarks == QList<Bookmark>{{2, "a"}, {0, ""}, {0, ""}, {1, ""}};
         }},
        {R"({"background": {"kind": "Blur"}})", [](const Project &p) { return p.background.kind == 0; }},
        {R"({"background": {"kind": "blur", "color": "nonsense"}})",
         [](const Project &p) { return p.background.kind == 1 && !p.background.color.isValid(); }},
        {R"({"background": "blur"})", [](const Project &p) { return p.background == ProjectBackground(); }},
        {R"({"background": {"color": "#80112233", "blurStrength": 3}})",
         [](const Project &p) {
             // Eight hex digits put alpha first, so 80 is the opacity; the QColor constructor
             // takes it last.
             return p.background.color == QColor(0x11, 0x22, 0x33, 0x80) && p.background.blurStrength == 3;
         }},
        {R"({"createdAt": "2020-01-02T03:04:05Z"})",
         [](const Project &p) {
             // With no modifiedAt in the document, the creation time stands in for it, not the
             // time of reading.
             const QDateTime t(QDate(2020, 1, 2), QTime(3, 4, 5), Qt::UTC);
             return p.createdAt == t && p.modifiedAt == t;
         }},
        {R"({"createdAt": "2020-01-02T03:04:05Z", "modifiedAt": "yesterday"})",
         [](const Project &p) { return p.modifiedAt == p.createdAt && p.createdAt.date().year() == 2020; }},
        {R"({"createdAt": "2020-01-02T03:04:05Z", "modifiedAt": "2021-06-07T08:09:10Z"})",
         [](const Project &p) { return p.modifiedAt.date().year() == 2021; }},
        {R"({"createdAt": 5})", [](const Project &p) { return p.createdAt.date().year() >= 2024 && p.modifiedAt == p.createdAt; }},
    };
    for (const Case &c : cases)
        EXPECT_TRUE(c.check(read(c.json))) << c.json;
}

// Canvas sides and the sample rate from a shared document are kept in a sane range, since frame
// buffers are allocated from the one and the mixer divides by the other.
TEST(ProjectDocument, CanvasAndSampleRateAreClamped)
{
    // Sides are held between 16 and 16384 and brought down to an even number, so 1921 gives 1920
    // and 17 gives 16. The rate is held between 8000 and 384000. In the last row the numbers are
    // too large for an int and the height is a string, so the defaults apply rather than the
    // limits; 2147483647 still fits an int and is clamped.
    const struct {
        const char *json;
        int width, height, rate;
    } cases[] = {
        {R"({"width": 0, "height": -4, "sampleRate": 0})", 16, 16, 8000},
        {R"({"width": 1000000, "height": 2147483647, "sampleRate": 100000000})", 16384, 16384, 384000},
        {R"({"width": 1921, "height": 1079, "sampleRate": 44100})", 1920, 1078, 44100},
        {R"({"width": 17, "height": 15, "sampleRate": -48000})", 16, 16, 8000},
        {R"({"width": 3840, "height": 2160, "sampleRate": 384000})", 3840, 2160, 384000},
        {R"({"width": 1e300, "height": "720", "sampleRate": 1e10})", 1920, 1080, 48000},
    };
    for (const auto &c : cases) {
        const Project p = read(c.json);
        EXPECT_EQ(p.width, c.width) << c.json;
        EXPECT_EQ(p.height, c.height) << c.json;
        EXPECT_EQ(p.sampleRate, c.rate) << c.json;
    }
    // Clips stored with the older transform keys are placed on the clamped canvas.
    const Project p = read(R"({"version": 3, "width": 0, "height": 0, "tracks": [{"clips": [{}]}]})");
    // The empty clip gets a width keyframe equal to the canvas width, here raised from 0 to 16.
    // value(0) yields a default keyframe if the list is empty, so there is no out-of-range access.
    EXPECT_EQ(p.tracks[0].clips[0].width.keyframes.value(0).value, 16);
}

TEST(ProjectDocument, Assets)
{
    const Project p = read(R"({"version": 3, "assets": [
        {"id": "a", "name": "first", "kind": "video", "channels": 2},
        {"id": "b", "kind": "Video", "sampleRate": 48000},
        {"id": "a", "name": "second", "kind": "audio"},
        {"id": "", "name": "empty id"},
        "not an object",
        {"id": "c", "hasAudio": "yes", "durationUs": 2.75, "fps": 23.976, "width": 640.5}
    ]})");
    // Six entries give five assets because the second "a" reuses the first one's place. The "empty
    // id" entry and the plain string each get a generated id.
    ASSERT_EQ(p.assetOrder.size(), 5);
    EXPECT_EQ(p.assetOrder.at(0), "a");
    EXPECT_EQ(p.assetOrder.at(1), "b");
    EXPECT_TRUE(isUuid(p.assetOrder.at(2)));
    EXPECT_TRUE(isUuid(p.assetOrder.at(3)));
    EXPECT_EQ(p.assetOrder.at(4), "c");
    // On a const project operator[] returns a value and inserts nothing; binding it to a const
    // reference keeps that value alive to the end of the test.
    const Asset &a = p.assets["a"];
    EXPECT_EQ(a.name, "second"); // the later object replaces the earlier one in its place
    EXPECT_EQ(a.kind, AssetKind::Audio);
    EXPECT_FALSE(a.hasAudioKnown); // the second object has neither "hasAudio" nor channels or rate
    const Asset &b = p.assets["b"];
    EXPECT_EQ(b.kind, AssetKind::Other);
    // This asset has no "hasAudio" key; its sample rate alone makes audio known and present.
    EXPECT_TRUE(b.hasAudioKnown && b.hasAudio);
    const Asset &c = p.assets["c"];
    // The string "yes" makes the state known but isn't a boolean, so it counts as false.
    EXPECT_TRUE(c.hasAudioKnown);
    EXPECT_FALSE(c.hasAudio);
    // The integer fields treat fractions differently: the duration 2.75 is cut to 2, while the
    // width 640.5 falls back to 0.
    EXPECT_EQ(c.durationUs, 2);
    EXPECT_EQ(c.fps, 23.976);
    EXPECT_EQ(c.width, 0);

    // "hasAudio" is written only when known; channels alone make it known.
    const QJsonArray assets = projectToJson(p).value("assets").toArray();
    EXPECT_FALSE(assets.at(0).toObject().contains("hasAudio"));
    EXPECT_EQ(assets.at(1).toObject().value("hasAudio"), true);
    EXPECT_EQ(assets.at(0).toObject().size(), 15);
    EXPECT_EQ(assets.at(1).toObject().size(), 16);
    const Asset twoChannels = assetFromJson(parse(R"({"channels": 2})"));
    EXPECT_EQ(assetToJson(twoChannels).value("hasAudio"), true);
    EXPECT_FALSE(assetToJson(assetFromJson(parse(R"({"name": "x"})"))).contains("hasAudio"));

    // Ids in the order without an asset are skipped, assets outside the order are not written.
    Project q;
    Asset kept;
    kept.id = "kept";
    addAsset(q, kept);
    // The writer needs an id to be both in the order and in the table. This one has no asset, the
    // stray asset below has no place in the order, and only "kept" satisfies both.
    q.assetOrder.append("dangling");
    Asset stray;
    stray.id = "stray";
    q.assets.insert("stray", stray);
    const QJsonArray written = projectToJson(q).value("assets").toArray();
    ASSERT_EQ(written.size(), 1);
    EXPECT_EQ(written.at(0).toObject().value("id"), "kept");
}

TEST(ProjectDocument, Transitions)
{
    EXPECT_EQ(transitionFromJson(QJsonObject()), Transition());
    const Transition empty = transitionFromJson(parse(R"({"kind": "", "id": "t"})"));
    EXPECT_EQ(empty.kind, "crossfade");
    EXPECT_EQ(empty.durationUs, 500000);
    EXPECT_EQ(empty.id, "t");
    const Transition wipe = transitionFromJson(
        parse(R"({"kind": "wipe", "durationUs": 250000.9, "parameters": {"angle": 90, "soft": 0.5, "dir": "left"}})"));
    EXPECT_EQ(wipe.kind, "wipe");
    EXPECT_EQ(wipe.durationUs, 250000);
    // QVariant compares numbers of different types by value, so the int 90 matches whichever
    // number type the JSON conversion yields.
    EXPECT_EQ(wipe.parameters, (QVariantMap{{"angle", 90}, {"soft", 0.5}, {"dir", "left"}}));
    EXPECT_EQ(transitionFromJson(transitionToJson(wipe)), wipe);
    EXPECT_EQ(transitionToJson(wipe).size(), 6);
}

TEST(ProjectDocument, VersionsTwoAndThreeReadAlike)
{
    // The bookmark holds both "timeUs" and "seconds", so the result shows which of the two a
    // version reads.
    const QByteArray body = R"("projectName": "v", "id": "x", "createdAt": "2022-02-02T02:02:02Z",
        "assets": [{"id": "a", "durationUs": 5000000}],
        "tracks": [{"type": "video", "clips": [{"id": "c", "assetId": "a", "timelineStartUs": 1000,
                    "timelineDurationUs": 2000000, "x": {"keyframes": []}}]}],
        "bookmarks": [{"timeUs": 42, "seconds": 9}])";
    const Project v2 = read("{\"version\": 2, " + body + "}");
    const Project v3 = read("{\"version\": 3, " + body + "}");
    // A version above 3 is read by the same rules as version 3, not refused.
    const Project v7 = read("{\"version\": 7, " + body + "}");
    EXPECT_EQ(v2, v3);
    EXPECT_EQ(v7, v3);
    EXPECT_EQ(v3.tracks[0].clips[0].timelineStartUs, 1000);
    EXPECT_EQ(v3.bookmarks, (QList<Bookmark>{{42, ""}}));
    // Without a version the same text is a first-version document: current clip keys mean nothing.
    const Project v1 = read("{" + body + "}");
    // The start of 1000 and both ids are ignored, and the bookmark comes from "seconds": 9 s
    // become 9000000 microseconds instead of 42.
    EXPECT_EQ(v1.tracks[0].clips[0].timelineStartUs, 0);
    EXPECT_NE(v1.tracks[0].clips[0].id, "c");
    EXPECT_EQ(v1.bookmarks, (QList<Bookmark>{{9000000, ""}}));
    EXPECT_NE(v1.assetOrder.first(), "a");
}

// Whatever a file holds, reading gives a project and never crashes.
TEST(ProjectDocument, BrokenDocumentsReadAsDefaults)
{
    const QByteArray rich = QJsonDocument(projectToJson(test::makeRichProject())).toJson(QJsonDocument::Compact);
    // The list mixes text that doesn't parse, values of the wrong type, numbers far outside what
    // the fields can hold, and unusual bytes. JSON has no literal for NaN or infinity, so those
    // appear as strings, which makes them another case of a wrong type.
    const QList<QByteArray> documents = {
        "",
        "{",
        rich.left(rich.size() / 2),                 // truncated
        rich.left(rich.size() - 1),                 // last brace missing
        "[1, 2, 3]",                                // an array, not an object
        "null",
        R"({"tracks": "many", "assets": 5, "bookmarks": {"timeUs": 1}, "background": []})",
        R"({"tracks": [[], [{"clips": {}}], {"clips": [[1], "x", null]}]})",
        R"({"tracks": [{"clips": [{"mask": [], "effects": [[]], "textStyle": 3, "speedCurve": 1,
            "volume": [], "x": [], "width": "wide", "subtitleCues": {"startUs": 1}}]}]})",
        R"({"fps": 1e300, "width": -1e300, "sampleRate": 1e-300, "version": 1e20,
            "tracks": [{"heightScale": 1e308, "clips": [{"timelineStartUs": 1e308, "srcInUs": -1e308,
            "faceTrackSrcOffsetUs": 1e300, "speed": 1e308,
            "opacity": {"keyframes": [{"timeUs": 1e300, "value": 1e308, "outDx": 1e308, "outDy": -1e308}]},
            "speedCurve": [{"pos": 0, "speed": 1e308, "outDy": 1e308, "outDx": 1},
                           {"pos": 1e308, "speed": -1e308, "inDy": -1e308, "inDx": -1}]}]}]})",
        R"({"fps": "NaN", "width": "Infinity", "height": "-inf", "createdAt": "NaN",
            "tracks": [{"heightScale": "NaN", "clips": [{"timelineStartUs": "NaN", "speed": "nan",
            "opacity": {"keyframes": [{"timeUs": "Infinity", "value": "NaN"}]}}]}]})",
        "\xef\xbb\xbf{\"projectName\": \"with a byte order mark\"}",
        "{\"projectName\": \"\xff\xfe broken utf-8\"}",
    };
    for (const QByteArray &doc : documents) {
        SCOPED_TRACE(doc.left(80).toStdString());
        const Project p = read(doc);
        ASSERT_FALSE(p.tracks.isEmpty());
        EXPECT_GE(p.fps, 1);
        EXPECT_GE(p.width, 16);
        EXPECT_LE(p.width, 16384);
        EXPECT_GE(p.sampleRate, 8000);
        EXPECT_TRUE(p.createdAt.isValid());
        for (const Track &t : p.tracks) {
            EXPECT_GE(t.heightScale, 0.6);
            EXPECT_LE(t.heightScale, 4.0);
            for (const Clip &c : t.clips) {
                // Time conversions of whatever was read stay defined.
                const TimeUs span = 10000000;
                // Extreme speeds and positions in the curve must not push the result out of the
                // span: 5000000 has to map somewhere from 0 to 10000000.
                const TimeUs mapped = mapSpeedCurveTime(c.speedCurve, 5000000, span);
                EXPECT_GE(mapped, 0);
                EXPECT_LE(mapped, span);
                // NaN fails both comparisons, so the range check also rejects a table entry that
                // isn't a number.
                for (double s : c.speedCurve.speedTable)
                    EXPECT_TRUE(s >= 0.1 && s <= 8.0) << s;
            }
        }
        // What was read writes and reads again.
        const QByteArray again = text(p);
        // The input itself can't serve as the reference, because reading replaces what it can't
        // use. The first rewrite can: it contains the ids generated on the first read, so a second
        // pass must reproduce it exactly.
        EXPECT_EQ(text(read(again)), again);
    }
    // A document of another shape than an object reads as a new project.
    EXPECT_EQ(read("[1, 2, 3]").projectName, "Untitled Project");
    // Only the final brace is missing, yet nothing of the rich project is recovered: parsing is
    // all or nothing.
    EXPECT_EQ(read(rich.left(rich.size() - 1)).projectName, "Untitled Project");
}
