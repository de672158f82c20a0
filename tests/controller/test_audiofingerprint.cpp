// The audio fingerprint: which edits change it (they move or change the timeline's sound) and which
// leave it as it was.
#include "controller/audiofingerprint.h"
#include "controller/controllerharness.h"
#include "model/speedcurve.h"

#include <functional>

using namespace tovel;
using namespace tovel::test;

namespace {

// Builds the smallest list that counts as a curve: one point at each end, with speeds `from` and
// `to`, every handle at zero and no corner flag. Cases that start from it can then change one
// property at a time.
QList<SpeedCurvePoint> ramp(double from, double to)
{
    return {SpeedCurvePoint{0.0, from, 0, 0, 0, 0, false}, SpeedCurvePoint{1.0, to, 0, 0, 0, 0, false}};
}

// A video clip with a volume keyframe and a ramp, an audio clip, a text clip and a subtitle clip.
Project sample()
{
    // The track order is part of the contract with the cases, which reach tracks by index: 0
    // video, 1 audio, 2 text, 3 subtitle. New tracks belong at the end.
    Project p = ProjectBuilder()
                    .track(TrackType::Video).clip(0, 4, "picture")
                    .track(TrackType::Audio).clip(1, 3, "music")
                    .track(TrackType::Text).clip(0, 2, "title")
                    .track(TrackType::Subtitle).clip(0, 2, "words")
                    .build();
    // This reference points into the lists held by p, so adding tracks or clips while it is in use
    // could leave it dangling.
    Clip &video = p.tracks[0].clips[0];
    video.assetId = QStringLiteral("asset-1");
    // The keyframe cases look this one up by its time, 500000, so a new time here must be carried
    // over to them.
    video.volume.keyframes.insert(500000, Keyframe{0.8, -1000, 0, 1000, 0, false, false});
    // The curve cases rebuild this same ramp from 1.0 to 2.0 and then alter one thing. With other
    // speeds here, the handle case would pass for the wrong reason and the corner flag case would
    // fail.
    setSpeedCurvePoints(video.speedCurve, ramp(1.0, 2.0));
    // The parameter case needs an effect at index 0, and the "%9" test needs exactly one effect on
    // this clip.
    p.tracks[1].clips[0].audioEffects.append(EffectInstance{QStringLiteral("Echo"), {{"mix", 0.5}}, {}, "echo"});
    return p;
}

struct Case {
    const char *name;
    std::function<void(Project &)> edit;
};

// Each edit of the sample changes the fingerprint, or each leaves it as it was.
template <std::size_t N>
void expectEach(const Case (&cases)[N], bool changes)
{
    // The baseline and the edited projects come from separate calls to sample(), so the
    // fingerprint may depend only on content that is the same in each build. If it did not, the
    // cases expecting a change would pass without testing anything, and those expecting none would
    // fail.
    const QByteArray before = audioFingerprint(sample());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A new sample for each case keeps edits from adding up, so a difference can only come
        // from the edit named in the trace.
        Project p = sample();
        c.edit(p);
        EXPECT_EQ(audioFingerprint(p) != before, changes);
    }
}

TEST(AudioFingerprint, EditsThatChangeTheSoundChangeIt)
{
    // Small or neutral edits count too: a start moved by 1 microsecond, a default effect or
    // keyframe, and a curve that stays at speed 1.0 throughout.
    const Case cases[] = {
        {"mute the audio track", [](Project &p) { p.tracks[1].muted = true; }},
        {"mute the video track", [](Project &p) { p.tracks[0].muted = true; }},
        {"move a video clip", [](Project &p) { p.tracks[0].clips[0].timelineStartUs += 1; }},
        {"shorten an audio clip", [](Project &p) { p.tracks[1].clips[0].timelineDurationUs -= 1000; }},
        {"trim the in point", [](Project &p) { p.tracks[1].clips[0].srcInUs = 250000; }},
        {"trim the out point", [](Project &p) { p.tracks[1].clips[0].srcOutUs -= 250000; }},
        {"other media", [](Project &p) { p.tracks[0].clips[0].assetId = QStringLiteral("asset-2"); }},
        {"speed", [](Project &p) { p.tracks[1].clips[0].speed = 1.5; }},
        {"reverse", [](Project &p) { p.tracks[1].clips[0].reverse = true; }},
        {"embedded audio separated", [](Project &p) { p.tracks[0].clips[0].suppressEmbeddedAudio = true; }},
        {"audio effect added", [](Project &p) { p.tracks[0].clips[0].audioEffects.append(EffectInstance{}); }},
        {"audio effect removed", [](Project &p) { p.tracks[1].clips[0].audioEffects.clear(); }},
        {"volume keyframe added", [](Project &p) { p.tracks[1].clips[0].volume.keyframes.insert(0, Keyframe{}); }},
        {"volume keyframe moved",
         [](Project &p) {
             // Keyframes are keyed by their time, so a move is a removal and a new insertion. The
             // value and handles stay the same and only the key goes from 500000 to 600000.
             auto &k = p.tracks[0].clips[0].volume.keyframes;
             const Keyframe kf = k.take(500000);
             k.insert(600000, kf);
         }},
        {"volume keyframe value", [](Project &p) { p.tracks[0].clips[0].volume.keyframes[500000].value = 0.5; }},
        {"volume keyframe handle", [](Project &p) { p.tracks[0].clips[0].volume.keyframes[500000].outDy = 0.1; }},
        {"volume keyframe hold", [](Project &p) { p.tracks[0].clips[0].volume.keyframes[500000].hold = true; }},
        {"speed curve on an audio clip",
         [](Project &p) { setSpeedCurvePoints(p.tracks[1].clips[0].speedCurve, ramp(1.0, 1.0)); }},
        {"speed curve removed", [](Project &p) { clearSpeedCurve(p.tracks[0].clips[0].speedCurve); }},
        // The points retime the sound as much as the speed does.
        {"speed curve point speed",
         [](Project &p) { setSpeedCurvePoints(p.tracks[0].clips[0].speedCurve, ramp(1.0, 3.0)); }},
        {"speed curve point added",
         [](Project &p) {
             QList<SpeedCurvePoint> points = ramp(1.0, 2.0);
             // Inserted at index 1 to keep the positions in order: 0, 0.5, 1, with speeds 1.0,
             // 0.5, 2.0.
             points.insert(1, SpeedCurvePoint{0.5, 0.5, 0, 0, 0, 0, false});
             setSpeedCurvePoints(p.tracks[0].clips[0].speedCurve, points);
         }},
        {"speed curve handle",
         [](Project &p) {
             QList<SpeedCurvePoint> points = ramp(1.0, 2.0);
             // Both end speeds stay at 1.0 and 2.0, so only the shape between the points can make
             // the difference.
             points[0].outDx = 0.2;
             points[0].outDy = 0.4;
             setSpeedCurvePoints(p.tracks[0].clips[0].speedCurve, points);
         }},
    };
    expectEach(cases, true);
}

// Equal fingerprints do not mean equal fades or effect parameters. Changing the echo's mix from
// 0.5 to 0.9 keeps the fingerprint, while adding or removing an effect changes it.
TEST(AudioFingerprint, EditsThatLeaveTheSoundAloneKeepIt)
{
    const Case cases[] = {
        {"audio effect parameter", [](Project &p) { p.tracks[1].clips[0].audioEffects[0].parameters["mix"] = 0.9; }},
        {"fade in", [](Project &p) { p.tracks[1].clips[0].fadeInUs = 400000; }},
        {"fade curve", [](Project &p) { p.tracks[1].clips[0].fadeCurve = FadeCurve::Linear; }},
        {"text clip moved", [](Project &p) { p.tracks[2].clips[0].timelineStartUs += 1000000; }},
        {"subtitle clip trimmed", [](Project &p) { p.tracks[3].clips[0].timelineDurationUs = 100000; }},
        {"muted text track", [](Project &p) { p.tracks[2].muted = true; }},
        {"video effect", [](Project &p) { p.tracks[0].clips[0].effects.append(EffectInstance{}); }},
        {"hidden track", [](Project &p) { p.tracks[1].hidden = true; }},
        {"locked track", [](Project &p) { p.tracks[1].locked = true; }},
        {"clip name and path",
         [](Project &p) {
             p.tracks[1].clips[0].name = QStringLiteral("renamed");
             // Media is told apart by asset id, which the other test changes, and not by path.
             p.tracks[1].clips[0].path = QStringLiteral("/elsewhere.wav");
         }},
        {"transition", [](Project &p) { p.tracks[0].transitions.append(Transition{}); }},
        {"opacity keyframe", [](Project &p) { p.tracks[0].clips[0].opacity.keyframes.insert(0, Keyframe{}); }},
        // A curve needs two points; the editor's corner flag shapes no table.
        {"one curve point on a clip without a curve",
         [](Project &p) { p.tracks[1].clips[0].speedCurve.points = {SpeedCurvePoint{0.0, 2.0, 0, 0, 0, 0, false}}; }},
        {"corner flag",
         [](Project &p) {
             QList<SpeedCurvePoint> points = ramp(1.0, 2.0);
             points[1].corner = true;
             setSpeedCurvePoints(p.tracks[0].clips[0].speedCurve, points);
         }},
    };
    expectEach(cases, false);
}

TEST(AudioFingerprint, IsTheDigestOfTheTracksThatSound)
{
    // Without video and audio tracks nothing is fed in: the SHA-1 of no bytes.
    const Project silent = ProjectBuilder().track(TrackType::Text).clip(0, 2, "title").build();
    // A text track adds nothing at all, not even a count or a separator, or the digest would
    // differ from that of empty input.
    EXPECT_EQ(audioFingerprint(silent).toHex(), "da39a3ee5e6b4b0d3255bfef95601890afd80709");
    // The result is the raw digest, 160 bits in 20 bytes; the hex form above is twice as long.
    EXPECT_EQ(audioFingerprint(sample()).size(), 20);
    // The text per clip is filled in one pass: an id "%9" stays itself instead of becoming the
    // audio-effect count (1 here), which would make it look like the id "1".
    Project a = sample();
    Project b = sample();
    a.tracks[1].clips[0].assetId = QStringLiteral("%9");
    // The "1" has to equal the clip's effect count. If sample() gave this clip two effects, this
    // id would have to be "2" for the test to catch a second substitution.
    b.tracks[1].clips[0].assetId = QStringLiteral("1");
    EXPECT_NE(audioFingerprint(a), audioFingerprint(b));
}

} // namespace
