/*
 * Builds two model projects for tests: a small one that touches many kinds of record, and one
 * whose size grows with an argument. Helpers fill a keyframe, a media clip, an asset and an effect
 * with plain values, and the builders then override single fields for the special cases. Clips and
 * tracks are put together as local values and copied into their lists, so each must be complete
 * before it is added. Ids tie the records together: media clips name their asset, transitions name
 * two clips of one track, and a shared link id joins a clip with its sound. Times are in
 * microseconds.
 */
#include "support/projectfixtures.h"

#include "model/speedcurve.h"
#include "model/textstylepresets.h"

namespace tovel::test {

namespace {

constexpr TimeUs kSec = 1000000;

// The handles are offsets from the keyframe, first in time and then in value, so an incoming
// handle has a negative dx. Left at zero, they give a keyframe without curve handles. A hold
// keyframe is marked as a corner too.
Keyframe key(double value, double inDx = 0, double inDy = 0, double outDx = 0, double outDy = 0, bool hold = false)
{
    Keyframe k;
    k.value = value;
    k.inDx = inDx;
    k.inDy = inDy;
    k.outDx = outDx;
    k.outDy = outDy;
    k.hold = hold;
    k.corner = hold;
    return k;
}

// The source range gets the length of the timeline range, which fits normal speed; a caller that
// changes the speed must set srcOutUs again. A duration of 5 s with srcIn at 10 s reads the source
// from 10 s to 15 s. Every kind but Audio becomes a Video clip, so stills and detached sound need
// their type set afterwards.
Clip mediaClip(const QString &id, const Asset &asset, TimeUs start, TimeUs duration, TimeUs srcIn)
{
    Clip c;
    c.id = id;
    c.assetId = asset.id;
    c.type = asset.kind == AssetKind::Audio ? ClipType::Audio : ClipType::Video;
    c.timelineStartUs = start;
    c.timelineDurationUs = duration;
    c.srcInUs = srcIn;
    c.srcOutUs = srcIn + duration;
    c.name = asset.name;
    c.path = asset.path;
    c.thumbnailPath = asset.thumbnailPath;
    return c;
}

// Kinds other than Audio get picture fields and kinds other than Image get sound fields. Video
// gets both sets, and so does Other, which makeRichProject() partly clears by hand.
Asset asset(const char *id, AssetKind kind, const char *name, TimeUs duration)
{
    Asset a;
    a.id = QLatin1String(id);
    a.kind = kind;
    a.name = QLatin1String(name);
    a.path = QStringLiteral("/media/%1").arg(a.name);
    a.durationUs = duration;
    if (kind != AssetKind::Audio) {
        a.width = 1920;
        a.height = 1080;
        a.fps = kind == AssetKind::Video ? 29.97 : 0;
        a.codecName = kind == AssetKind::Video ? QStringLiteral("h264") : QStringLiteral("png");
        a.thumbnailPath = QStringLiteral("/cache/%1.jpg").arg(QLatin1String(id));
    }
    if (kind != AssetKind::Image) {
        a.sampleRate = 48000;
        a.channels = 2;
        a.hasAudio = true;
        a.hasAudioKnown = true;
    }
    // Whole seconds, padded to two digits: 30 s gives "0:30" and a still of length 0 gives "0:00".
    a.duration = QStringLiteral("0:%1").arg(duration / kSec, 2, 10, QLatin1Char('0'));
    return a;
}

EffectInstance effect(const char *catalogId, const char *name)
{
    EffectInstance e;
    e.catalogId = QLatin1String(catalogId);
    e.name = QLatin1String(name);
    return e;
}

} // namespace

Project makeRichProject()
{
    Project p;
    p.projectName = QStringLiteral("Rich project");
    p.id = QStringLiteral("3f2b8c1e-5a6d-4e7f-9a0b-1c2d3e4f5a6b");
    p.createdAt = QDateTime(QDate(2024, 5, 1), QTime(12, 30, 15), Qt::UTC);
    p.modifiedAt = QDateTime(QDate(2024, 5, 2), QTime(8, 0, 1), Qt::UTC);
    p.author = QStringLiteral("Test author");
    p.description = QStringLiteral("Every record in use.\nSecond line, ünïcödé.");
    p.fps = 25;
    p.width = 1280;
    p.height = 720;
    p.sampleRate = 44100;
    p.background.kind = 1;
    p.background.color = QColor(10, 20, 30, 200);
    p.background.blurStrength = 35.5;
    p.bookmarks = {{0, QStringLiteral("Start")}, {4 * kSec + 250000, QStringLiteral("Beat drop")}};

    const Asset video = asset("asset-video", AssetKind::Video, "clip.mp4", 30 * kSec);
    const Asset music = asset("asset-audio", AssetKind::Audio, "music.flac", 120 * kSec);
    const Asset still = asset("asset-image", AssetKind::Image, "photo.png", 0);
    addAsset(p, video);
    addAsset(p, music);
    addAsset(p, still);
    Asset other = asset("asset-other", AssetKind::Other, "notes.bin", 0);
    // asset() has filled in sound fields and the png codec for this kind. They are reset here,
    // while the frame size and the thumbnail path stay.
    other.sampleRate = 0;
    other.channels = 0;
    other.hasAudio = false;
    other.hasAudioKnown = false;
    other.codecName.clear();
    addAsset(p, other);

    // Video track (the default track of a new project).
    Track &videoTrack = p.tracks[0];
    // Covers 0 to 5 s on the timeline and 2 to 7 s of the source. Clip b starts at 4 s, so the two
    // overlap for 1 s, exactly the length of transition t1.
    Clip a = mediaClip(QStringLiteral("clip-a"), video, 0, 5 * kSec, 2 * kSec);
    a.linkId = QStringLiteral("link-1");
    a.suppressEmbeddedAudio = true;
    a.blendMode = BlendMode::Screen;
    a.fadeInUs = 500000;
    a.fadeCurve = FadeCurve::EqualPower;
    a.opacity.keyframes.insert(0, key(0));
    // The incoming handle reaches 0.3 s back at the same value, the outgoing one 0.2 s forward and
    // 0.1 up.
    a.opacity.keyframes.insert(kSec, key(1, -300000, 0, 200000, 0.1));
    a.x.keyframes.insert(0, key(-100, 0, 0, 0, 0, true));
    a.x.keyframes.insert(2 * kSec, key(250.5));
    a.rotation.keyframes.insert(0, key(15));
    a.rotation.keyframes.insert(3 * kSec, key(-15));
    // Disabling leaves the two keyframes in place, so the record holds both the animation and the
    // flag that turns it off.
    a.rotation.enabled = false;
    EffectInstance blur = effect("blur.gaussian", "Gaussian blur");
    blur.parameters = {{QStringLiteral("radius"), 4.5},
                       {QStringLiteral("mode"), QStringLiteral("fast")},
                       {QStringLiteral("enabled"), true}};
    // The subscript creates the entry on first use. Its key has to match the name in parameters
    // for the animation to belong to that parameter.
    blur.paramKeyframes[QStringLiteral("radius")].keyframes.insert(0, key(0));
    blur.paramKeyframes[QStringLiteral("radius")].keyframes.insert(2 * kSec, key(12, -500000, 1));
    a.effects.append(blur);
    a.mask.shape = MaskShape::Freeform;
    a.mask.points = {QPointF(0.1, 0.1), QPointF(0.9, 0.2), QPointF(0.5, 0.95)};
    a.mask.feather = 0.05;
    a.mask.invert = true;
    a.flipH = true;

    Clip b = mediaClip(QStringLiteral("clip-b"), video, 4 * kSec, 5 * kSec, 10 * kSec);
    // The list starts with three default points, so only the fields that matter are set. Positions
    // rise from 0 to 1 over the clip, with speeds 1, 3 and 0.5.
    QList<SpeedCurvePoint> ramp(3);
    ramp[0].pos = 0;
    ramp[0].speed = 1;
    ramp[0].outDx = 0.2;
    ramp[1].pos = 0.5;
    ramp[1].speed = 3;
    ramp[1].inDx = -0.1;
    ramp[1].inDy = 0.5;
    ramp[1].outDx = 0.1;
    ramp[2].pos = 1;
    ramp[2].speed = 0.5;
    ramp[2].corner = true;
    setSpeedCurvePoints(b.speedCurve, ramp);
    // The source length is chosen here, 8 s from 10 s to 18 s, and the timeline length is computed
    // from it and the curve. The curve must therefore be set first. Both values replace the 5 s
    // ranges from mediaClip().
    b.srcOutUs = b.srcInUs + 8 * kSec;
    b.timelineDurationUs = speedCurveTimelineDuration(b.speedCurve, 8 * kSec);
    b.mask.shape = MaskShape::Matte;
    b.mask.mattePath = QStringLiteral("/cache/matte-b.mkv");
    // Equals b.srcInUs, as does the face track's offset below; move all three together.
    b.mask.matteSrcOffsetUs = 10 * kSec;
    b.faceTrackPath = QStringLiteral("/cache/faces-b.json");
    b.faceTrackSrcOffsetUs = 10 * kSec;
    EffectInstance glitch = effect("stylize.rgb_split", "RGB split");
    // With the blur above, the parameter values cover numbers, a string, a bool, a mixed list and
    // a nested map.
    glitch.parameters = {{QStringLiteral("amount"), 0.25},
                         {QStringLiteral("offsets"), QVariantList{1, 2.5, QStringLiteral("x")}},
                         {QStringLiteral("nested"), QVariantMap{{QStringLiteral("k"), 3}}}};
    b.effects.append(glitch);

    Clip c = mediaClip(QStringLiteral("clip-c"), video, 9 * kSec + 500000, 3 * kSec, 20 * kSec);
    c.reverse = true;
    c.speed = 1.5;
    // 3 s on the timeline at speed 1.5 use 4.5 s of source, here 20 s to 24.5 s.
    c.srcOutUs = c.srcInUs + 4500000;
    c.flipV = true;
    c.blendMode = BlendMode::Multiply;
    c.fadeOutUs = 250000;
    c.fadeCurve = FadeCurve::Linear;
    // The track takes copies, so later changes to a, b or c would not reach it. The transitions
    // below read their ids from the same locals and so match the stored clips.
    videoTrack.clips = {a, b, c};
    Transition t1;
    t1.id = QStringLiteral("tr-1");
    t1.fromClipId = a.id;
    t1.toClipId = b.id;
    t1.kind = QStringLiteral("crossfade");
    t1.durationUs = 1000000;
    Transition t2;
    t2.id = QStringLiteral("tr-2");
    t2.fromClipId = b.id;
    t2.toClipId = c.id;
    t2.kind = QStringLiteral("wipe.linear");
    t2.parameters = {{QStringLiteral("angle"), 45}, {QStringLiteral("softness"), 0.2}};
    t2.durationUs = 600000;
    videoTrack.transitions = {t1, t2};
    videoTrack.heightScale = 1.5;

    // Text track above the video.
    Track textTrack;
    textTrack.type = TrackType::Text;
    Clip title;
    title.id = QStringLiteral("clip-title");
    title.type = ClipType::Text;
    title.timelineStartUs = kSec;
    title.timelineDurationUs = 3 * kSec;
    title.srcOutUs = 3 * kSec;
    title.name = QStringLiteral("Title");
    title.textContent = QStringLiteral("Hello\nworld");
    // The id must name an existing preset, as the result is dereferenced at once. The assignment
    // replaces the whole style, so the changes to single fields have to come after it.
    title.textStyle = *findTextStylePreset(QStringLiteral("neon"));
    title.textStyle.packId = QStringLiteral("neon");
    title.textStyle.animOut.kind = TextAnimKind::wave;
    title.textStyle.accent.rule = TextAccentRule::everyNth;
    title.textStyle.accent.n = 3;
    title.x.keyframes.insert(0, key(100));
    title.y.keyframes.insert(0, key(200));
    title.width.keyframes.insert(0, key(800));
    title.height.keyframes.insert(0, key(200));
    textTrack.clips = {title};
    textTrack.locked = true;

    // Subtitle track.
    Track subTrack;
    subTrack.type = TrackType::Subtitle;
    Clip subs;
    subs.id = QStringLiteral("clip-subs");
    subs.type = ClipType::Subtitle;
    subs.timelineStartUs = 500000;
    subs.timelineDurationUs = 8 * kSec;
    subs.srcOutUs = 8 * kSec;
    // The second cue begins at the moment the first ends, and a gap of 1 s precedes the third.
    // Line breaks, markup characters and non-ASCII letters are part of the text.
    subs.subtitleCues = {{0, 1500000, QStringLiteral("First line")},
                         {1500000, 3 * kSec, QStringLiteral("Second cue\nwith two lines")},
                         {4 * kSec, 6 * kSec, QStringLiteral("Ünïcödé & <b>tags</b>")}};
    subs.name = QStringLiteral("Subtitles (3)");
    subs.textStyle = *findTextStylePreset(QStringLiteral("subtitle"));
    subs.textStyle.packId = QStringLiteral("subtitle");
    subTrack.clips = {subs};

    // Shape track with a shape, a sticker and a still image.
    Track shapeTrack;
    shapeTrack.type = TrackType::Shape;
    Clip star;
    star.id = QStringLiteral("clip-star");
    star.type = ClipType::Shape;
    star.timelineStartUs = 2 * kSec;
    star.timelineDurationUs = 2 * kSec;
    star.srcOutUs = 2 * kSec;
    // Sets the whole style, so the fill, point count and stroke changes must follow it.
    star.shapeStyle = makeShapeStyle(ShapeKind::Star, QColor(255, 214, 10), QColor(240, 140, 0));
    star.shapeStyle.fillKind = ShapeFillKind::Radial;
    star.shapeStyle.points = 7;
    star.shapeStyle.strokeStyle = ShapeStrokeStyle::Dash;
    star.rotation.keyframes.insert(0, key(0));
    star.rotation.keyframes.insert(2 * kSec, key(360));
    Clip sticker;
    sticker.id = QStringLiteral("clip-emoji");
    sticker.type = ClipType::Shape;
    // This character lies outside the Basic Multilingual Plane and takes two UTF-16 units in the
    // QString.
    sticker.emoji = QStringLiteral("\U0001F600");
    sticker.timelineStartUs = 5 * kSec;
    sticker.timelineDurationUs = kSec;
    sticker.srcOutUs = kSec;
    Clip photo = mediaClip(QStringLiteral("clip-photo"), still, 7 * kSec, 5 * kSec, 0);
    // mediaClip() makes a Video clip from an image asset. The asset's own length is 0, so the 5 s
    // come from the clip alone.
    photo.type = ClipType::Image;
    photo.blendMode = BlendMode::Overlay;
    photo.mask.shape = MaskShape::Ellipse;
    photo.mask.rotation = 30;
    shapeTrack.clips = {star, sticker, photo};
    shapeTrack.hidden = true;

    // Audio track linked to the first video clip, plus music.
    Track audioTrack;
    audioTrack.type = TrackType::Audio;
    // Same asset, timeline range and source start as clip-a, whose embedded audio is suppressed;
    // the shared link id pairs them. Change both clips together. The type must be set because the
    // asset is a video.
    Clip voice = mediaClip(QStringLiteral("clip-a-audio"), video, 0, 5 * kSec, 2 * kSec);
    voice.type = ClipType::Audio;
    voice.linkId = QStringLiteral("link-1");
    voice.volume.keyframes.insert(0, key(1));
    voice.volume.keyframes.insert(4 * kSec, key(0.25, -kSec));
    EffectInstance eq = effect("audio.eq", "Equaliser");
    eq.parameters = {{QStringLiteral("low"), -3.0}, {QStringLiteral("high"), 2.0}};
    eq.paramKeyframes[QStringLiteral("high")].keyframes.insert(kSec, key(6));
    // The static value 2.0 stays in parameters beside a disabled animation whose only keyframe is
    // at 1 s, not at 0.
    eq.paramKeyframes[QStringLiteral("high")].enabled = false;
    voice.audioEffects.append(eq);
    Clip song = mediaClip(QStringLiteral("clip-music"), music, 0, 12 * kSec, 30 * kSec);
    song.fadeInUs = kSec;
    song.fadeOutUs = 2 * kSec;
    audioTrack.clips = {voice, song};
    audioTrack.muted = true;
    audioTrack.showWaveform = true;
    audioTrack.heightScale = 0.75;

    // The list is built from copies before the assignment, so reading the old first track here is
    // fine. The videoTrack reference must not be used after this line.
    p.tracks = {textTrack, subTrack, p.tracks.first(), shapeTrack, audioTrack};
    return p;
}

// A count of 0 still gives five tracks, all empty. With 4 clips or more there are clipCount - 4
// transitions, as the first clip of each track has no predecessor.
Project makeSizedProject(int clipCount)
{
    Project p;
    p.projectName = QStringLiteral("Sized project");
    Asset video = asset("asset-video", AssetKind::Video, "clip.mp4", 600 * kSec);
    addAsset(p, video);
    // Without the default track, indexes 0 to 3 are exactly the video tracks that the loop
    // addresses.
    p.tracks.clear();
    constexpr int kTracks = 4;
    for (int t = 0; t < kTracks; ++t)
        p.tracks.append(Track());
    Track subTrack;
    subTrack.type = TrackType::Subtitle;

    for (int i = 0; i < clipCount; ++i) {
        // Clips are dealt out in turn and lie end to end on each track: clip 5 goes to track 1,
        // slot 1, and covers 2 s to 4 s. The source start wraps after 199 s, so the range ends by
        // 201 s, well inside the 600 s asset.
        Track &track = p.tracks[i % kTracks];
        const int slot = i / kTracks;
        Clip c = mediaClip(QStringLiteral("clip-%1").arg(i), video, TimeUs(slot) * 2 * kSec, 2 * kSec,
                           TimeUs(i % 200) * kSec);
        c.opacity.keyframes.insert(0, key(0));
        c.opacity.keyframes.insert(500000, key(1, -100000, 0, 100000, 0));
        c.x.keyframes.insert(0, key(i));
        c.x.keyframes.insert(kSec, key(i + 100.0));
        EffectInstance e = effect("color.adjust", "Colour");
        e.parameters = {{QStringLiteral("brightness"), 0.1 * (i % 10)}, {QStringLiteral("mode"), QStringLiteral("hsl")}};
        e.paramKeyframes[QStringLiteral("brightness")].keyframes.insert(0, key(0));
        e.paramKeyframes[QStringLiteral("brightness")].keyframes.insert(kSec, key(0.5));
        c.effects.append(e);
        if (!track.clips.isEmpty()) {
            Transition tr;
            tr.id = QStringLiteral("tr-%1").arg(i);
            // Must run before the clip is appended, while last() is still the preceding clip.
            tr.fromClipId = track.clips.last().id;
            tr.toClipId = c.id;
            tr.parameters = {{QStringLiteral("softness"), 0.5}};
            track.transitions.append(tr);
        }
        track.clips.append(c);

        // Clips 0, 10, 20 and so on each bring a subtitle clip, so 25 clips give three. These
        // follow one another in steps of 20 s.
        if (i % 10 == 0) {
            Clip subs;
            subs.id = QStringLiteral("subs-%1").arg(i);
            subs.type = ClipType::Subtitle;
            subs.timelineStartUs = TimeUs(i / 10) * 20 * kSec;
            subs.timelineDurationUs = 20 * kSec;
            // Cue times restart at 0 in each clip. Cue k lasts 1.8 s of its 2 s step, so the last
            // one runs from 18 s to 19.8 s.
            for (int k = 0; k < 10; ++k)
                subs.subtitleCues.append({TimeUs(k) * 2 * kSec, TimeUs(k) * 2 * kSec + 1800000,
                                          QStringLiteral("Cue %1 of clip %2 with a few words").arg(k).arg(i)});
            subs.name = QStringLiteral("Subtitles (10)");
            subTrack.clips.append(subs);
        }
    }
    // Has to wait until the loop is done, since it moves every video track up by one index.
    p.tracks.prepend(subTrack);
    return p;
}

} // namespace tovel::test
