/*
 * Checks how a clip and its parts convert to and from JSON. Short JSON literals go through
 * clipFromJson and the smaller readers, first an empty object, then a few keys at a time, so that
 * defaults, fallbacks, truncation and clamping show up separately. The writers are checked for the
 * exact keys they emit and for values that come back equal. The last test sends the clips of a
 * shared fixture project through both directions, in memory and as text. A read without a stored
 * id generates one, so whole clips are compared only where the id is stored or cleared first.
 */
#include "model/clipdocument.h"

#include "support/projectfixtures.h"

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QUuid>

#include <functional>

using namespace tovel;

namespace {

// Returns a value, so it has to use EXPECT: GoogleTest's ASSERT macros need a void function. A
// literal that is not an object is reported with its text, and the test goes on with an empty
// object.
QJsonObject parse(const char *json)
{
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray(json));
    EXPECT_TRUE(doc.isObject()) << json;
    return doc.object();
}

// One key at time 0 with zero handles, which is also what the reader makes of a volume stored as a
// plain number.
KeyframeTrack constant(double v)
{
    KeyframeTrack t;
    t.keyframes.insert(0, Keyframe{v});
    return t;
}

} // namespace

TEST(ClipDocument, EmptyObjectReadsAsAFullClip)
{
    const Clip c = clipFromJson(QJsonObject(), 1280, 720);
    // 36 characters is a UUID without braces. The length is checked because QUuid would also parse
    // the 38 character form that has them.
    EXPECT_EQ(c.id.size(), 36);
    EXPECT_FALSE(QUuid::fromString(c.id).isNull());
    EXPECT_EQ(c.type, ClipType::Video);
    EXPECT_EQ(c.blendMode, BlendMode::Normal);
    EXPECT_EQ(c.speed, 1.0);
    EXPECT_EQ(c.fadeCurve, FadeCurve::Smooth);
    EXPECT_TRUE(c.effects.isEmpty());
    // A missing volume gets a real key, since an empty track evaluates to 0. Opacity and rotation
    // are left as empty tracks instead.
    EXPECT_EQ(c.volume, constant(1.0));
    EXPECT_EQ(c.opacity, KeyframeTrack());
    EXPECT_EQ(c.rotation, KeyframeTrack());
    // With no transform stored the clip covers the canvas: position 0, 0 and the canvas size
    // passed to the reader.
    EXPECT_EQ(c.x, constant(0));
    EXPECT_EQ(c.y, constant(0));
    EXPECT_EQ(c.width, constant(1280));
    EXPECT_EQ(c.height, constant(720));
    EXPECT_EQ(c.textStyle, TextStyle());
    EXPECT_EQ(c.shapeStyle, ShapeStyle());
    EXPECT_EQ(c.mask, ClipMask());
    EXPECT_NE(clipFromJson(QJsonObject(), 1, 1).id, c.id);

    // Everything but the transform, volume and id is the default clip.
    Clip rest = c;
    // The fields that may differ from a default clip are reset, so that one comparison covers the
    // remaining ones.
    rest.id.clear();
    rest.volume = rest.x = rest.y = rest.width = rest.height = KeyframeTrack();
    EXPECT_EQ(rest, Clip());

    // A canvas of 0 or below converts as 1.
    const Clip tiny = clipFromJson(QJsonObject(), 0, -5);
    // The size is raised to 1, and x still comes out as 0 because half the canvas minus half the
    // width is 0.5 - 0.5.
    EXPECT_EQ(tiny.width, constant(1));
    EXPECT_EQ(tiny.height, constant(1));
    EXPECT_EQ(tiny.x, constant(0));
}

TEST(ClipDocument, KeysReadAsTheTablesSay)
{
    // Holds a predicate instead of an expected clip: without an "id" key each read generates a new
    // id, so no fixed clip could compare equal.
    struct Case {
        const char *json;
        std::function<bool(const Clip &)> check;
    };
    // Names match by exact case and otherwise fall back to the default. Times go through a double
    // and are cut toward zero: 2.9 becomes 2, -2.9 becomes -2, and 9007199254740993, which is 2^53
    // + 1, comes back as 2^53. Inconsistent values, such as a speed of 0 or an out point before
    // the in point, are kept as they are.
    const Case cases[] = {
        {R"({"id": ""})", [](const Clip &c) { return c.id.isEmpty(); }},
        {R"({"id": 7})", [](const Clip &c) { return c.id.size() == 36; }},
        {R"({"type": "Audio"})", [](const Clip &c) { return c.type == ClipType::Video; }},
        {R"({"type": "subtitle"})", [](const Clip &c) { return c.type == ClipType::Subtitle; }},
        {R"({"blendMode": "add"})", [](const Clip &c) { return c.blendMode == BlendMode::Add; }},
        {R"({"blendMode": "ADD"})", [](const Clip &c) { return c.blendMode == BlendMode::Normal; }},
        {R"({"fadeCurve": "equalPower"})", [](const Clip &c) { return c.fadeCurve == FadeCurve::EqualPower; }},
        {R"({"fadeCurve": 0})", [](const Clip &c) { return c.fadeCurve == FadeCurve::Smooth; }},
        {R"({"x": {}})",
         [](const Clip &c) {
             // One object under "x" or "width" marks the current transform form. The other tracks
             // then read as empty instead of being filled from the canvas.
             return c.x == KeyframeTrack() && c.y == KeyframeTrack() && c.width == KeyframeTrack()
                 && c.height == KeyframeTrack();
         }},
        {R"({"width": {"keyframes": [{"timeUs": 0, "value": 640}]}})",
         [](const Clip &c) { return c.width == constant(640) && c.x == KeyframeTrack(); }},
        {R"({"x": 5})", [](const Clip &c) { return c.width == constant(200); }}, // not an object: older keys
        {R"({"volume": 0.5})", [](const Clip &c) { return c.volume == constant(0.5); }},
        {R"({"volume": "loud"})", [](const Clip &c) { return c.volume == constant(1.0); }},
        {R"({"volume": {}})", [](const Clip &c) { return c.volume == KeyframeTrack(); }},
        {R"({"opacity": {"keyframes": [{"timeUs": 10}]}})",
         [](const Clip &c) { return c.opacity.keyframes == QMap<TimeUs, Keyframe>{{10, Keyframe{1.0}}}; }},
        {R"({"fadeInUs": 2.9})", [](const Clip &c) { return c.fadeInUs == 2; }},
        {R"({"fadeOutUs": -2.9})", [](const Clip &c) { return c.fadeOutUs == -2; }},
        {R"({"faceTrackSrcOffsetUs": 2.5})", [](const Clip &c) { return c.faceTrackSrcOffsetUs == 2; }},
        {R"({"faceTrackSrcOffsetUs": 250})", [](const Clip &c) { return c.faceTrackSrcOffsetUs == 250; }},
        {R"({"faceTrackSrcOffsetUs": 4611686018427387904})",
         [](const Clip &c) { return c.faceTrackSrcOffsetUs == (TimeUs(1) << 61); }},
        {R"({"faceTrackSrcOffsetUs": -1e300})",
         [](const Clip &c) { return c.faceTrackSrcOffsetUs == -(TimeUs(1) << 61); }},
        {R"({"timelineStartUs": "5"})", [](const Clip &c) { return c.timelineStartUs == 0; }},
        {R"({"timelineStartUs": 1e300, "timelineDurationUs": -1e300})",
         [](const Clip &c) {
             // Times are clamped to 2^61 in both directions. Two clamped times add up to 2^62 at
             // most, which still fits a signed 64-bit integer.
             return c.timelineStartUs == (TimeUs(1) << 61) && c.timelineDurationUs == -(TimeUs(1) << 61);
         }},
        {R"({"srcInUs": 9007199254740993})", [](const Clip &c) { return c.srcInUs == 9007199254740992; }},
        {R"({"speed": 0, "srcOutUs": 5, "srcInUs": 10, "timelineDurationUs": -3})",
         [](const Clip &c) { return c.speed == 0 && c.srcOutUs == 5 && c.srcInUs == 10 && c.timelineDurationUs == -3; }},
        {R"({"speedCurve": [{"pos": 0, "speed": 2}, {"pos": 1, "speed": 2}]})",
         [](const Clip &c) { return c.speedCurve == constantSpeedCurve(2); }},
        {R"({"speedCurve": {"pos": 0}})", [](const Clip &c) { return c.speedCurve == SpeedCurve(); }},
        {R"({"textStyle": {"pixelSize": 12}, "shapeStyle": {"kind": "circle"}})",
         [](const Clip &c) { return c.textStyle.pixelSize == 12 && c.shapeStyle.kind == ShapeKind::Ellipse; }},
        {R"({"textStyle": [], "shapeStyle": "star"})",
         [](const Clip &c) { return c.textStyle == TextStyle() && c.shapeStyle == ShapeStyle(); }},
        {R"({"effects": {"name": "x"}, "audioEffects": [5]})",
         [](const Clip &c) { return c.effects.isEmpty() && c.audioEffects == QList<EffectInstance>{EffectInstance()}; }},
        {R"({"subtitleCues": [{"startUs": 5, "endUs": 9}, {"startUs": 1, "endUs": 4}, {"startUs": 1, "endUs": 3}, 7]})",
         [](const Clip &c) {
             // Cues come back sorted by start and then by end, so 1 to 4 moves behind 1 to 3. The
             // bare 7 is not dropped: it reads as an empty cue at 0 and sorts first.
             return c.subtitleCues
                 == QList<SubtitleCue>{{0, 0, ""}, {1, 3, ""}, {1, 4, ""}, {5, 9, ""}};
         }},
        {R"({"subtitleCues": [{"startUs": 9, "endUs": 2, "text": "backwards"}]})",
         [](const Clip &c) { return c.subtitleCues == QList<SubtitleCue>{{9, 2, "backwards"}}; }},
    };
    // The canvas is 200 by 100, which the row with "x": 5 relies on for its width of 200. The JSON
    // text in the message tells which row failed.
    for (const Case &c : cases)
        EXPECT_TRUE(c.check(clipFromJson(parse(c.json), 200, 100))) << c.json;
}

TEST(ClipDocument, KeyframeTracks)
{
    // Handles are written all four together, and only when one of them is not negligible.
    KeyframeTrack t;
    // The braces of Keyframe take value, inDx, inDy, outDx, outDy, corner and hold, in that order.
    // The three keys cover negligible handles, one real handle, and flags without handles.
    t.keyframes.insert(0, Keyframe{2, 1e-13, -1e-13, 1e-13, -1e-13});
    t.keyframes.insert(100, Keyframe{3, 0, 0, 0, 0.5});
    t.keyframes.insert(200, Keyframe{4, 0, 0, 0, 0, true, true});
    const QJsonObject o = keyframeTrackToJson(t);
    // The flag is written only for a disabled track, because a missing "enabled" reads as true.
    EXPECT_FALSE(o.contains("enabled"));
    const QJsonArray keys = o.value("keyframes").toArray();
    ASSERT_EQ(keys.size(), 3);
    // QJsonObject returns its keys sorted, so these lists are alphabetical and say nothing about
    // the order of writing.
    EXPECT_EQ(keys.at(0).toObject().keys(), (QStringList{"timeUs", "value"}));
    EXPECT_EQ(keys.at(1).toObject().keys(), (QStringList{"inDx", "inDy", "outDx", "outDy", "timeUs", "value"}));
    EXPECT_EQ(keys.at(1).toObject().value("outDy"), 0.5);
    EXPECT_EQ(keys.at(2).toObject().keys(), (QStringList{"corner", "hold", "timeUs", "value"}));
    const KeyframeTrack back = keyframeTrackFromJson(o);
    EXPECT_EQ(back.keyframes.value(0), Keyframe{2}); // negligible handles come back as zero
    EXPECT_EQ(back.keyframes.value(100), t.keyframes.value(100));
    EXPECT_EQ(back.keyframes.value(200), t.keyframes.value(200));

    KeyframeTrack disabled = t;
    disabled.enabled = false;
    EXPECT_EQ(keyframeTrackToJson(disabled).value("enabled"), false);
    EXPECT_FALSE(keyframeTrackFromJson(keyframeTrackToJson(disabled)).enabled);

    struct Case {
        const char *name;
        const char *json;
        // Only the key map is compared; the enabled flag has its own checks after the loop.
        QMap<TimeUs, Keyframe> keys;
    };
    // In the ease row the gaps are 30 and 60, so the handles reach 10 into the first gap from both
    // ends and 20 into the second, and the stored handles and flags are ignored. In the row with
    // non-objects, "x" and [1, 2] both land at time 0 with value 1, which leaves two keys from
    // three elements.
    const Case cases[] = {
        {"ease: flat handles a third of the way to the neighbours",
         R"({"interpolation": "ease", "keyframes": [
             {"timeUs": 0, "value": 1, "hold": true, "corner": true, "inDy": 5},
             {"timeUs": 30, "value": 2, "outDy": 7}, {"timeUs": 90, "value": 3}]})",
         {{0, Keyframe{1, 0, 0, 10, 0}}, {30, Keyframe{2, -10, 0, 20, 0}}, {90, Keyframe{3, -20, 0, 0, 0}}}},
        {"hold: every key a hold key without handles",
         R"({"interpolation": "hold", "keyframes": [{"timeUs": 0, "value": 1, "outDx": 4, "corner": true},
             {"timeUs": 30, "value": 2}]})",
         {{0, Keyframe{1, 0, 0, 0, 0, false, true}}, {30, Keyframe{2, 0, 0, 0, 0, false, true}}}},
        {"other letter case changes nothing",
         R"({"interpolation": "Ease", "keyframes": [{"timeUs": 0, "value": 1, "outDx": 4}]})",
         {{0, Keyframe{1, 0, 0, 4, 0}}}},
        {"same truncated time: the later object wins",
         R"({"keyframes": [{"timeUs": 5.2, "value": 1}, {"timeUs": 5.9, "value": 2}]})", {{5, Keyframe{2}}}},
        {"missing value reads 1, non-objects read empty",
         R"({"keyframes": [{"timeUs": 3}, "x", [1, 2]]})", {{0, Keyframe{1}}, {3, Keyframe{1}}}},
        {"keyframes not an array", R"({"keyframes": {"timeUs": 3}})", {}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(keyframeTrackFromJson(parse(c.json)).keyframes, c.keys) << c.name;
    EXPECT_FALSE(keyframeTrackFromJson(parse(R"({"enabled": false})")).enabled);
    // 0 is a number and not a boolean, so it does not disable the track.
    EXPECT_TRUE(keyframeTrackFromJson(parse(R"({"enabled": 0})")).enabled);
}

TEST(ClipDocument, EffectsMaskAndCues)
{
    EffectInstance plain;
    plain.name = "Blur";
    plain.catalogId = "blur.gaussian";
    plain.parameters = {{"radius", 3.5}, {"mode", "fast"}, {"on", true}, {"list", QVariantList{1, "a"}}};
    // Neither this empty track nor the disabled empty one below is written, so the disabled flag
    // of a parameter track without keys does not survive saving.
    plain.paramKeyframes["radius"] = KeyframeTrack();
    KeyframeTrack disabledEmpty;
    disabledEmpty.enabled = false;
    plain.paramKeyframes["mode"] = disabledEmpty;
    EffectInstance animated = plain;
    // One key is enough for "radius" to be stored, while "mode" is still empty and stays out.
    animated.paramKeyframes["radius"].keyframes.insert(0, Keyframe{1});

    const QJsonArray written = effectsToJson({plain, animated});
    ASSERT_EQ(written.size(), 2);
    // With no track left to store, the "paramKeyframes" key itself is absent.
    EXPECT_EQ(written.at(0).toObject().keys(), (QStringList{"catalogId", "name", "parameters"}));
    EXPECT_EQ(written.at(1).toObject().value("paramKeyframes").toObject().keys(), QStringList{"radius"});
    const QList<EffectInstance> back = effectsFromJson(written);
    // Stops the test on a wrong count, before at() would index past the end of the list.
    ASSERT_EQ(back.size(), 2);
    EXPECT_EQ(back.at(0).parameters, plain.parameters);
    EXPECT_TRUE(back.at(0).paramKeyframes.isEmpty());
    EXPECT_EQ(back.at(1).paramKeyframes.keys(), QStringList{"radius"});
    EXPECT_EQ(back.at(1).paramKeyframes.value("radius"), animated.paramKeyframes.value("radius"));
    const QList<EffectInstance> odd = effectsFromJson(QJsonArray{parse(R"({"paramKeyframes": {"p": 3}})")});
    EXPECT_EQ(odd.at(0).paramKeyframes.value("p"), KeyframeTrack());
    // value() also returns a default track for a missing key, so it takes contains() to prove that
    // "p" was kept.
    EXPECT_TRUE(odd.at(0).paramKeyframes.contains("p"));

    // Mask points: only arrays of two or more numbers count, and only their first two elements.
    const ClipMask points = maskFromJson(parse(R"({"points": [[1, 2], [3], [4, 5, 6], 7, ["a", 8]]})"));
    // The number of elements decides, not their type: ["a", 8] stays and its text reads as 0,
    // while [3] and 7 are dropped.
    EXPECT_EQ(points.points, (QList<QPointF>{{1, 2}, {4, 5}, {0, 8}}));
    EXPECT_EQ(points.shape, MaskShape::None);
    EXPECT_EQ(points.w, 0.6);
    EXPECT_EQ(maskFromJson(QJsonObject()), ClipMask());
    // Feathers are kept within what a picture can show: no negative blur, no blur of any size.
    for (const auto &[json, feather] : {std::pair{R"({"feather": 12.5})", 12.5}, std::pair{R"({"feather": -3})", 0.0},
                                        std::pair{R"({"feather": 2e5})", 8192.0}, std::pair{R"({"feather": 1e300})", 8192.0}})
        EXPECT_EQ(maskFromJson(parse(json)).feather, feather) << json;
    // The offset loses its fraction, as the clip times do.
    EXPECT_EQ(maskFromJson(parse(R"({"shape": "Matte", "matteSrcOffsetUs": 1.5})")).matteSrcOffsetUs, 1);
    // Offsets are times like any other: clamped, so that adding one to a clip time cannot overflow.
    EXPECT_EQ(maskFromJson(parse(R"({"matteSrcOffsetUs": 4611686018427387904})")).matteSrcOffsetUs,
              TimeUs(1) << 61);
    EXPECT_EQ(maskFromJson(parse(R"({"matteSrcOffsetUs": -1e300})")).matteSrcOffsetUs, -(TimeUs(1) << 61));
    ClipMask rich;
    rich.shape = MaskShape::Freeform;
    rich.x = 0.1;
    rich.y = 0.2;
    rich.w = 0.3;
    rich.h = 0.4;
    rich.rotation = -45;
    rich.feather = 0.02;
    rich.invert = true;
    rich.points = {{0, 0}, {1, 0.5}, {0.25, 1}};
    rich.mattePath = "/m.mkv";
    rich.matteSrcOffsetUs = -1234567;
    // Eleven fields are set above and eleven keys come out, so a field added to the mask needs a
    // value here and a new count.
    EXPECT_EQ(maskToJson(rich).size(), 11);
    EXPECT_EQ(maskFromJson(maskToJson(rich)), rich);

    // These are already in start order. The reader sorts, so cues listed in another order would
    // not compare equal.
    const QList<SubtitleCue> cues = {{0, 10, "a"}, {20, 30, "b\nc"}};
    EXPECT_EQ(subtitleCuesFromJson(subtitleCuesToJson(cues)), cues);
    EXPECT_EQ(subtitleCuesToJson(cues).at(1).toObject().keys(), (QStringList{"endUs", "startUs", "text"}));
}

TEST(ClipDocument, EveryClipOfTheRichProjectRoundTrips)
{
    const Project p = test::makeRichProject();
    for (const Track &track : p.tracks) {
        for (const Clip &clip : track.clips) {
            SCOPED_TRACE(clip.id.toStdString());
            const QJsonObject o = clipToJson(clip);
            // The count is the same for each clip, since keys are written whatever their value. A
            // key added to clipToJson changes it.
            EXPECT_EQ(o.size(), 39);
            EXPECT_FALSE(o.contains("scale") || o.contains("posX") || o.contains("posY"));
            // The canvas size should not matter here: the transform is stored as objects, so no
            // older keys are converted with it.
            const Clip back = clipFromJson(o, p.width, p.height);
            // Empty tracks are written as objects too, so an empty volume track stays empty.
            EXPECT_EQ(back, clip);
            // The second pass goes through text, where numbers also have to survive being printed
            // and parsed again.
            const QByteArray text = QJsonDocument(o).toJson(QJsonDocument::Compact);
            EXPECT_EQ(clipFromJson(QJsonDocument::fromJson(text).object(), p.width, p.height), clip);
        }
    }
}
