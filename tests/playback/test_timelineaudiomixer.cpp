// The timeline mixdown over generated media: the gains of volume, fades and transition curves, the
// level across a crossfade over a cut, which tracks and clips are heard, reverse and soft clipping;
// the clips' effect racks used, prerolled after a jump, reset and played out past a clip's end; and
// snapshots swapped while another thread mixes.
#include "mixtestutil.h"

#include "compositor/clipsourcetime.h"
#include "compositor/transitioncatalog.h"
#include "model/keyframetrack.h"
#include "playback/audiofx/audioeffectcatalog.h"
#include "playback/timelineaudiomixer.h"
#include "support/packagefixtures.h"
#include "support/tempdirtest.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace tovel;
using namespace tovel::test;

namespace {

// Low enough that two clips at normal volume add up to 0.5, well under the soft clip's threshold
// of 0.95, so gains can be measured on the mix itself. The RMS of such a sine is 0.25 / sqrt(2),
// about 0.177, which several tests expect.
constexpr double kLevel = 0.25; // the sines' amplitude

// Pulls the range in blocks from a mixer that the caller keeps. Whatever the mixer holds from
// earlier calls stays in effect, so two calls in a row can test playing on or a jump. The result
// is interleaved stereo, two floats for each frame.
std::vector<float> mixOf(TimelineAudioMixer &mixer, TimeUs startUs, TimeUs lengthUs, int block = 1024)
{
    return pullBlocks([&mixer](TimeUs s, int n, int rate, float *out) { mixer.mixTimeline(s, n, rate, out); }, startUs,
                      qint64(frameAt(lengthUs)), block);
}

// Uses a new mixer for each call, so no rack or position from one measurement reaches the next.
std::vector<float> mixOf(const std::shared_ptr<const Project> &project, TimeUs startUs, TimeUs lengthUs)
{
    TimelineAudioMixer mixer;
    mixer.setProject(project);
    return mixOf(mixer, startUs, lengthUs);
}

// A track with a single keyframe at 0 holds its value over the whole clip; the volume cases
// measured at 2 s rely on that.
KeyframeTrack constantTrack(double value)
{
    KeyframeTrack track;
    track.keyframes.insert(0, Keyframe{value});
    return track;
}

class TimelineAudioMixerTest : public TempDirTest {
protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        // Ten seconds leave media beyond the cuts: a clip that ends at source 4 s can sound on
        // under a crossfade. The two tones differ in pitch so that each one's share can be
        // measured separately when both are in one mix.
        m_sine = audioFixture("sine", 10.0, "wav", 440.0, kLevel);
        m_high = audioFixture("sine", 10.0, "flac", 1000.0, kLevel);
    }

    void TearDown() override
    {
        // The catalogues are shared by the whole process, so packages that one test installed
        // would still be found by the next. Loading from a folder that these tests never create
        // drops them.
        AudioEffectCatalog::reload({tempPath("none")});
        TransitionCatalog::reload({tempPath("none")});
    }

    // An audio effect package of the processor, with its parameters' defaults.
    void installEffect(const QString &id, const QString &processor, int prerollMs, const QString &parameters)
    {
        // A failed ASSERT here returns from this helper only; the calling test runs on with the
        // failure recorded.
        const QString dir = tempPath("audio-effects/" + id);
        ASSERT_TRUE(QDir().mkpath(dir));
        QFile file(dir + "/audio-effect.json");
        // Opening with WriteOnly truncates an existing file, so installing the same id again
        // replaces its manifest. The test of the reloaded default depends on this.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The ids go in together and the parameter text last, so a percent sign in that text
        // cannot be taken for a later place marker.
        file.write(QStringLiteral(R"({"backend": "juce", "id": "%1", "processor": "%2", "prerollMs": %3,
                                      "parameters": [%4]})")
                       .arg(id, processor)
                       .arg(prerollMs)
                       .arg(parameters)
                       .toUtf8());
        // Closing writes out the buffered text, which must be on the disk before the catalogue
        // reads it.
        file.close();
        // The common parent folder is loaded, not just the new package, so packages installed
        // earlier in the same test remain available. The offline test installs four in turn.
        AudioEffectCatalog::reload({tempPath("audio-effects")});
    }

    // A transition package like the wipe fixture, with another id and sound curve.
    void installTransition(const QString &id, const QString &audioCurve)
    {
        const QString dir = tempPath("transitions/" + id);
        ASSERT_TRUE(QDir().mkpath(dir));
        const QDir fixture(packageFixturePath("transitions/wipe"));
        // QFile::copy does not overwrite, so each transition id can be installed only once in a
        // test's folder.
        for (const QString &name : fixture.entryList(QDir::Files))
            ASSERT_TRUE(QFile::copy(fixture.filePath(name), dir + "/" + name));
        QFile manifest(dir + "/transition.json");
        ASSERT_TRUE(manifest.open(QIODevice::ReadOnly));
        QByteArray text = manifest.readAll();
        manifest.close();
        // The quotes are part of the search text, so only the whole string is exchanged and not a
        // longer word that contains it. Both replacements need the fixture's text to the
        // character, including the space after the colon.
        text.replace("\"wipe\"", "\"" + id.toUtf8() + "\"");
        text.replace("\"audioCurve\": \"crossfade\"", "\"audioCurve\": \"" + audioCurve.toUtf8() + "\"");
        // The file is removed and created anew instead of overwritten: a copy carries the
        // permissions of its source, and a read-only fixture would leave a manifest that cannot be
        // opened for writing.
        ASSERT_TRUE(QFile::remove(dir + "/transition.json"));
        ASSERT_TRUE(manifest.open(QIODevice::WriteOnly));
        manifest.write(text);
        manifest.close();
        TransitionCatalog::reload({tempPath("transitions")});
        ASSERT_NE(TransitionCatalog::find(id), nullptr);
    }

    // An echo effect: one copy `delayMs` later at half level.
    EffectInstance echo(int delayMs = 300)
    {
        // The preroll of 1500 ms is five times the default delay, so after a jump the rack has
        // heard any click whose echo is still to come.
        installEffect("test_echo", "echo", 1500,
                      QStringLiteral(R"({"identifier": "delay", "default": %1}, {"identifier": "decay", "default": 0.5})")
                          .arg(delayMs));
        // The instance carries no parameters of its own, so delay and decay come from the
        // package's defaults. A test can therefore change the sound by installing the package
        // again.
        EffectInstance effect;
        effect.catalogId = "test_echo";
        return effect;
    }

    QString m_sine;
    QString m_high;
};

// Run on the real-time path (0 threads) and offline (3 threads).
class TimelineAudioMixerPathTest : public TimelineAudioMixerTest, public ::testing::WithParamInterface<int> {
protected:
    // Gives the mixer its project and the path under test, so that one test body checks both the
    // real-time and the offline mix.
    void prepare(TimelineAudioMixer &mixer, const std::shared_ptr<const Project> &project)
    {
        mixer.setProject(project);
        mixer.setMixThreads(GetParam());
    }
};

} // namespace

TEST_F(TimelineAudioMixerTest, GainsOfVolumeAndFades)
{
    // Each case shapes a copy of the same plain clip, and the gain is what that shaping alone does
    // to the level at one moment.
    struct Case {
        const char *name;
        std::function<void(Clip &)> shape;
        TimeUs atUs; // timeline time of the measurement; the clip spans 0 .. 4 s
        double gain;
    };
    // The fades are measured a quarter of the way in, where the curves differ clearly: linear
    // gives 0.25, smooth gives 3 * 0.25^2 - 2 * 0.25^3 = 0.15625, and equal power gives sin(0.25 *
    // pi / 2), about 0.383. A fade out at 3.75 s has 0.25 s of its second left and so gives the
    // same values. Volume is limited to the range 0 to 2.
    const Case cases[] = {
        {"no gain", [](Clip &) {}, 2 * kSecond, 1.0},
        {"volume 0.5", [](Clip &c) { c.volume = constantTrack(0.5); }, 2 * kSecond, 0.5},
        {"volume 3 plays as 2", [](Clip &c) { c.volume = constantTrack(3.0); }, 2 * kSecond, 2.0},
        {"volume -0.5 plays as 0", [](Clip &c) { c.volume = constantTrack(-0.5); }, 2 * kSecond, 0.0},
        {"volume ramp", [](Clip &c) {
             // The ramp rises from 0 to 1 over 4 s, so at 1 s it stands at 0.25.
             c.volume.keyframes.insert(0, Keyframe{0.0});
             c.volume.keyframes.insert(4 * kSecond, Keyframe{1.0});
         }, kSecond, 0.25},
        {"linear fade in", [](Clip &c) { c.fadeInUs = kSecond; c.fadeCurve = FadeCurve::Linear; }, 250000, 0.25},
        {"smooth fade in", [](Clip &c) { c.fadeInUs = kSecond; c.fadeCurve = FadeCurve::Smooth; }, 250000, 0.15625},
        {"equal-power fade in", [](Clip &c) { c.fadeInUs = kSecond; c.fadeCurve = FadeCurve::EqualPower; },
         250000, std::sin(M_PI / 8.0)},
        {"linear fade out", [](Clip &c) { c.fadeOutUs = kSecond; c.fadeCurve = FadeCurve::Linear; },
         3750000, 0.25},
        {"smooth fade out", [](Clip &c) { c.fadeOutUs = kSecond; c.fadeCurve = FadeCurve::Smooth; },
         3750000, 0.15625},
        {"between the fades", [](Clip &c) { c.fadeInUs = c.fadeOutUs = kSecond; }, 2 * kSecond, 1.0},
        {"volume times fade", [](Clip &c) {
             // At 0.5 s the fade is half open, and 0.5 * 0.5 = 0.25 shows that the two gains
             // multiply.
             c.volume = constantTrack(0.5);
             c.fadeInUs = kSecond;
             c.fadeCurve = FadeCurve::Linear;
         }, 500000, 0.25},
    };
    const Clip plain = mediaClip("a", m_sine, 0, 4 * kSecond, kSecond);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Clip shaped = plain;
        c.shape(shaped);
        // 2 ms around the moment: gains change by less than 0.5 % over it.
        const TimeUs from = c.atUs - 1000;
        // The reference is the unshaped clip over the same frames, so the waveform's phase cancels
        // out of the ratio. That matters because 2 ms hold less than one period of 440 Hz.
        const std::vector<float> reference = mixOf(snapshotOf({trackOf(TrackType::Audio, {plain})}), from, 2000);
        const std::vector<float> mixed = mixOf(snapshotOf({trackOf(TrackType::Audio, {shaped})}), from, 2000);
        // A ratio against near silence would mean nothing, so the reference must have a real level
        // first.
        ASSERT_GT(rmsOf(reference, 0, reference.size()), 0.1);
        EXPECT_NEAR(gainAgainst(mixed, reference, 0, mixed.size()), c.gain, 0.005);
    }
}

TEST_F(TimelineAudioMixerTest, WhatIsHeard)
{
    VideoFixture videoFixture;
    videoFixture.withAudio = true;
    videoFixture.seconds = 3.0;
    QString error;
    const QString video = makeVideo(videoFixture, &error);
    ASSERT_FALSE(video.isEmpty()) << error.toStdString();
    // The muted and hidden tracks carry an effect because a rack can sound without input; the
    // cases check that the rack of an unheard track adds nothing either.
    const EffectInstance effect = echo();

    const Clip audio = mediaClip("a", m_sine, 0, 2 * kSecond);
    const Clip videoClip = mediaClip("v", video, 0, 2 * kSecond, 0, ClipType::Video);
    Clip suppressed = videoClip;
    suppressed.suppressEmbeddedAudio = true;
    Clip withEffect = audio;
    withEffect.audioEffects = {effect};
    Clip noPath = audio;
    noPath.path.clear();
    Track muted = trackOf(TrackType::Audio, {withEffect});
    muted.muted = true;
    Track hidden = trackOf(TrackType::Audio, {withEffect});
    hidden.hidden = true;
    Track hiddenVideo = trackOf(TrackType::Video, {videoClip});
    hiddenVideo.hidden = true;

    struct Case {
        const char *name;
        Track track;
        bool heard;
    };
    // The rule is not symmetrical: a video clip sounds on an audio track, but an audio clip on a
    // video track is silent.
    const Case cases[] = {
        {"an audio clip", trackOf(TrackType::Audio, {audio}), true},
        {"a muted track, even with effects", muted, false},
        {"a hidden track, even with effects", hidden, false},
        {"a video clip's own sound", trackOf(TrackType::Video, {videoClip}), true},
        {"a video clip whose sound was detached", trackOf(TrackType::Video, {suppressed}), false},
        {"a hidden video track", hiddenVideo, false},
        {"an audio clip on a video track", trackOf(TrackType::Video, {audio}), false},
        {"a video clip on an audio track", trackOf(TrackType::Audio, {videoClip}), true},
        {"a text track", trackOf(TrackType::Text, {audio}), false},
        {"a clip without media", trackOf(TrackType::Audio, {noPath}), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The half second from 0.5 s lies well inside each 2 s clip, so no clip edge affects the
        // level. Heard clips need only a rough level at 440 Hz, while unheard ones must give exact
        // zeros, which even a very quiet leak would fail.
        const std::vector<float> left = channelOf(mixOf(snapshotOf({c.track}), kSecond / 2, kSecond / 2), 0);
        const double level = amplitudeAt(left, 440.0, 0, left.size());
        if (c.heard)
            EXPECT_GT(level, 0.05);
        else
            EXPECT_EQ(peakOf(left, 0, left.size()), 0.0);
    }
}

TEST_F(TimelineAudioMixerTest, BlockStartingBeforeAClipIsSilentUpToIt)
{
    TimelineAudioMixer mixer;
    mixer.setProject(snapshotOf({trackOf(TrackType::Audio, {mediaClip("a", m_sine, kSecond, kSecond)})}));
    // The buffer starts at 1.0, so zeros before the clip prove that the mixer wrote the silence
    // itself.
    std::vector<float> out(2 * 1024, 1.0f);
    // The block starts 10000 us early, which at 48000 frames a second is 480 frames. The clip's
    // first sound is therefore due at frame 480 of the 1024.
    mixer.mixTimeline(kSecond - 10000, 1024, kMixRate, out.data());
    const std::vector<float> left = channelOf(out, 0);
    EXPECT_EQ(peakOf(left, 0, 480), 0.0);
    EXPECT_NEAR(rmsOf(left, 480, 1024), kLevel / std::sqrt(2.0), 0.02);

    // No project: nothing is written at all.
    TimelineAudioMixer empty;
    // Without a project the buffer keeps its old content, so a caller cannot count on getting
    // silence from such a mixer.
    std::vector<float> untouched(2 * 64, 0.5f);
    empty.mixTimeline(0, 64, kMixRate, untouched.data());
    EXPECT_EQ(untouched, std::vector<float>(2 * 64, 0.5f));
}

TEST_F(TimelineAudioMixerTest, TransitionCurvesWeighBothClips)
{
    // Neither curve is a plain crossfade: one takes the outgoing sound down to nothing before the
    // incoming one rises, the other leaves both at full level.
    installTransition("dipper", "dip");
    installTransition("holder", "hold");
    // The 440 Hz clip goes out, the 1000 Hz clip comes in; they overlap from 1.5 s to 2 s, which is
    // the transition's window.
    const Clip out = mediaClip("out", m_sine, 0, 2 * kSecond);
    const Clip in = mediaClip("in", m_high, 1500000, 2 * kSecond);
    struct Case {
        const char *kind;
        double progress;
        double outgoing;
        double incoming;
    };
    // For the dip at progress 0.25, the outgoing clip is halfway down its half of the window, 1 -
    // 2 * 0.25 = 0.5, and the incoming one has not begun; at 0.75 the roles are exchanged. A kind
    // with no package behind it falls back to the linear crossfade.
    const Case cases[] = {
        {"crossfade", 0.25, 0.75, 0.25},
        {"crossfade", 0.75, 0.25, 0.75},
        {"no-such-package", 0.25, 0.75, 0.25},
        {"dipper", 0.25, 0.5, 0.0},
        {"dipper", 0.75, 0.0, 0.5},
        {"holder", 0.5, 1.0, 1.0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 at %2").arg(c.kind).arg(c.progress).toStdString());
        Track track = trackOf(TrackType::Audio, {out, in});
        Transition transition;
        transition.fromClipId = "out";
        transition.toClipId = "in";
        transition.kind = c.kind;
        track.transitions = {transition};
        // 50 ms hold whole periods of both tones; the weights are straight over it.
        const TimeUs centre = 1500000 + TimeUs(c.progress * 500000);
        // The measurement spans 0.05 of progress on each side of the centre, which stays on one
        // straight piece of each curve, so the average weight equals the weight at the centre. At
        // progress 0.25 the centre is 1625000 us.
        const std::vector<float> left = channelOf(mixOf(snapshotOf({track}), centre - 25000, 50000), 0);
        EXPECT_NEAR(amplitudeAt(left, 440.0, 0, left.size()) / kLevel, c.outgoing, 0.01);
        EXPECT_NEAR(amplitudeAt(left, 1000.0, 0, left.size()) / kLevel, c.incoming, 0.01);
    }
}

TEST_F(TimelineAudioMixerTest, CrossfadeAcrossACutKeepsTheLevelOfOneTone)
{
    // One tone cut in two butted clips with a crossfade centred on the cut: across the window both
    // clips sound, each from its media beyond the cut, so the level stays where it was (within
    // 1 dB).
    struct Case {
        const char *name;
        TimeUs durationUs;
        int block;
    };
    // Blocks of 441 frames do not fit evenly into the short window, so the weights must follow the
    // time of each frame and not restart with a block.
    const Case cases[] = {
        {"one second", kSecond, 1024},
        {"a fifth of a second, odd blocks", 200000, 441},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The second clip's source starts at 4 s, exactly where the first one's ends, so both play
        // the same phase of the tone at every moment. Only then do weights that add up to 1 keep
        // the level; clips out of phase would partly cancel.
        Track track = trackOf(TrackType::Audio,
                              {mediaClip("a", m_sine, 0, 4 * kSecond), mediaClip("b", m_sine, 4 * kSecond, 4 * kSecond, 4 * kSecond)});
        Transition cut;
        cut.fromClipId = "a";
        cut.toClipId = "b";
        cut.durationUs = c.durationUs;
        track.transitions = {cut};
        TimelineAudioMixer mixer;
        mixer.setProject(snapshotOf({track}));
        // The range is twice the transition's length and centred on the cut, so it also covers
        // plain playing on both sides. For one second that is 3 s to 5 s, with the window from 3.5
        // s to 4.5 s.
        const TimeUs from = 4 * kSecond - c.durationUs;
        const std::vector<float> left = channelOf(mixOf(mixer, from, 2 * c.durationUs, c.block), 0);
        // 10 ms windows: 4.4 periods of the tone, whose level then wavers by well under 0.1 dB.
        const std::vector<double> levels = windowRms(left, 0, left.size(), 480);
        // Without this the loop below would pass on an empty mix. The short case yields 40 windows
        // of 10 ms.
        ASSERT_GE(levels.size(), 30u);
        for (std::size_t i = 0; i < levels.size(); ++i) {
            // If only one clip sounded at the middle of the window, at its weight of 0.5, the
            // level would drop by about 6 dB, far outside the limit.
            const double db = 20.0 * std::log10(levels[i] / (kLevel / std::sqrt(2.0)));
            ASSERT_LT(std::abs(db), 1.0) << "at " << from + TimeUs(i) * 10000 << " us";
        }
    }
}

TEST_F(TimelineAudioMixerTest, TransitionGainOfEachClip)
{
    installTransition("dipper", "dip");
    Track track = trackOf(TrackType::Audio, {mediaClip("a", m_sine, 0, 2 * kSecond),
                                             mediaClip("b", m_sine, 2 * kSecond, 2 * kSecond),
                                             mediaClip("c", m_sine, 4 * kSecond, 2 * kSecond)});
    // a and b butt: the window is centred on a's end. b to c dips.
    Transition ab;
    ab.fromClipId = "a";
    ab.toClipId = "b";
    ab.durationUs = 1000000;
    // Copying keeps the duration of one second, so this window runs from 3.5 s to 4.5 s around the
    // second cut.
    Transition bc = ab;
    bc.fromClipId = "b";
    bc.toClipId = "c";
    bc.kind = "dipper";
    track.transitions = {ab, bc};
    // These refer to elements of the track's own list and are taken once it is complete; adding a
    // clip afterwards could move the elements and leave them dangling.
    const Clip &a = track.clips[0];
    const Clip &b = track.clips[1];
    const Clip &c = track.clips[2];
    struct Case {
        const Clip *clip;
        TimeUs t;
        double gain;
    };
    // The first window runs from 1.5 s to 2.5 s, so at 1.75 s the progress is 0.25 and the gains
    // are 0.75 and 0.25. One microsecond before its end the incoming gain is just short of 1,
    // without a step. A clip that is not part of a transition keeps gain 1 throughout its window,
    // as the third clip does at 1.75 s.
    const Case cases[] = {
        {&a, 1000000, 1.0},  {&a, 1500000, 1.0}, {&a, 1750000, 0.75}, {&b, 1750000, 0.25},
        {&b, 2499999, 999999.0 / 1000000.0}, {&b, 2500000, 1.0}, {&c, 1750000, 1.0},
        {&b, 3750000, 0.5},  {&c, 3750000, 0.0}, {&c, 4250000, 0.5}, {&a, 4250000, 1.0},
    };
    for (const Case &k : cases)
        EXPECT_NEAR(transitionAudioGain(track, *k.clip, k.t), k.gain, 1e-9) << k.clip->id.toStdString() << " at " << k.t;
}

TEST_F(TimelineAudioMixerTest, ReversedClipRunsBackFromItsOutPoint)
{
    // The chirp rises by 200 Hz for each second of source, so the pitch heard tells which source
    // time is playing.
    const QString chirp = chirpFixture(10.0, "flac", 200.0, 2200.0, kLevel);
    Clip clip = mediaClip("r", chirp, 0, 10 * kSecond, 0);
    clip.reverse = true;
    TimelineAudioMixer mixer;
    mixer.setProject(snapshotOf({trackOf(TrackType::Audio, {clip})}));
    for (const TimeUs t : {TimeUs(100000), 2 * kSecond, 6 * kSecond, TimeUs(9800000)}) {
        const std::vector<float> left = channelOf(mixOf(mixer, t - 20000, 40000), 0);
        // At 2 s the reversed clip plays source 8 s and sounds at 200 + 2000 * 0.8 = 1800 Hz;
        // played forwards it would be 600 Hz.
        const double expected = 200.0 + 2000.0 * double(clipSourceUsAt(clip, t)) / double(10 * kSecond);
        EXPECT_NEAR(frequencyOf(left, 0, left.size()), expected, 0.01 * expected) << t;
    }
    // The clip's first moment maps to the out point itself, not to a frame before it.
    EXPECT_EQ(clipSourceUsAt(clip, 0), 10 * kSecond);
}

TEST_F(TimelineAudioMixerTest, SoftClipBendsOnlyAboveTheThreshold)
{
    // The headroom between the threshold of 0.95 and full scale. What exceeds the threshold is
    // squeezed into it by tanh, so the output approaches 1 however loud the input is.
    const float h = 1.0f - 0.95f;
    struct Case {
        float in;
        float out;
    };
    const Case cases[] = {
        {0.0f, 0.0f}, {0.5f, 0.5f}, {0.9f, 0.9f}, {-0.9f, -0.9f}, {0.95f, 0.95f},
        {1.2f, 0.95f + h * std::tanh(0.25f / h)}, {-1.2f, -(0.95f + h * std::tanh(0.25f / h))},
        {100.0f, 1.0f},
    };
    for (const Case &c : cases)
        EXPECT_FLOAT_EQ(softClipSample(c.in), c.out) << c.in;
    // A check with a worked number, independent of the formula in the table: (1.2 - 0.95) / 0.05 =
    // 5, tanh(5) is about 0.99991, and 0.95 + 0.05 * 0.99991 gives 0.9999955.
    EXPECT_NEAR(softClipSample(1.2f), 0.9999955f, 1e-6);

    // Two loud clips at the same moment: their sum bends instead of clipping.
    Clip loud = mediaClip("a", m_sine, 0, kSecond);
    // At volume 2 each clip peaks at 0.5, far below the threshold, so any bending comes from the
    // sum over both tracks.
    loud.volume = constantTrack(2.0);
    Clip again = loud;
    again.id = "b";
    const std::vector<float> mixed = mixOf(snapshotOf({trackOf(TrackType::Audio, {loud}), trackOf(TrackType::Audio, {again})}),
                                           0, kSecond / 2);
    const double peak = peakOf(mixed, 0, mixed.size());
    EXPECT_LE(peak, 1.0);
    // The sum of 1.0 comes out as 0.95 + 0.05 * tanh(1), about 0.988. The tolerance of 0.003 tells
    // this apart from an unbent 1.0.
    EXPECT_NEAR(peak, softClipSample(1.0f), 0.003) << "a sum of 1.0 comes out bent";
}

TEST_P(TimelineAudioMixerPathTest, EffectRackRunsAndItsTailPlaysOut)
{
    const QString clicks = clicksFixture(60);
    // Clicks at 0 and 1 s; the clip ends at 1.1 s, the echo of its second click comes at 1.3 s.
    Clip clip = mediaClip("e", clicks, 0, 1100000);
    clip.audioEffects = {echo()};
    TimelineAudioMixer mixer;
    prepare(mixer, snapshotOf({trackOf(TrackType::Audio, {clip})}));
    const std::vector<float> left = channelOf(mixOf(mixer, 0, 2 * kSecond), 0);
    // The click at 1 s serves as the dry reference, since the echo of the first click, at 0.3 s,
    // has long passed by then.
    const double click = rmsOf(left, frameAt(1000000), frameAt(1010000));
    EXPECT_NEAR(rmsOf(left, frameAt(300000), frameAt(310000)) / click, 0.5, 0.02) << "the echo";
    // The clip has ended 0.2 s earlier, so this sound exists only if the mixer keeps running the
    // rack without input.
    EXPECT_NEAR(rmsOf(left, frameAt(1300000), frameAt(1310000)) / click, 0.5, 0.02) << "the echo after the end";
    EXPECT_LT(peakOf(left, frameAt(1320000), frameAt(2 * kSecond)), 1e-4) << "then silence";
    // Between the first click and its echo nothing may sound, which shows that the echo comes at
    // its delay and not before.
    EXPECT_LT(peakOf(left, frameAt(20000), frameAt(290000)), 1e-4);
}

TEST_P(TimelineAudioMixerPathTest, RackIsPrerolledAfterAJumpAndResetOnTheWayBack)
{
    const QString clicks = clicksFixture(60);
    Clip clip = mediaClip("e", clicks, 0, 5 * kSecond);
    clip.audioEffects = {echo()};
    const auto project = snapshotOf({trackOf(TrackType::Audio, {clip})});
    TimelineAudioMixer continuous;
    prepare(continuous, project);
    // One mix without jumps is the reference for both jumps below; the same moment of the timeline
    // must sound the same however it was reached.
    const std::vector<float> whole = mixOf(continuous, 0, 3 * kSecond);

    TimelineAudioMixer jumping;
    prepare(jumping, project);
    mixOf(jumping, 0, kSecond / 2);
    // Forwards to just after the click at 2 s: its echo at 2.3 s comes from the preroll.
    const std::vector<float> ahead = mixOf(jumping, 2100000, 500000);
    // Back to just after the click at 2 s had gone into the echo, to 0.1 s: no echo of it may
    // follow, only the one of the click at 0.
    mixOf(jumping, 1900000, 150000);
    const std::vector<float> back = mixOf(jumping, 100000, 500000);
    // Both vectors are interleaved, so the offset into the reference is twice the frame number.
    for (std::size_t i = 0; i < ahead.size(); ++i)
        ASSERT_NEAR(ahead[i], whole[2 * frameAt(2100000) + i], 1e-4) << "frame " << i / 2 << " after the jump";
    for (std::size_t i = 0; i < back.size(); ++i)
        ASSERT_NEAR(back[i], whole[2 * frameAt(100000) + i], 1e-4) << "frame " << i / 2 << " after the jump back";
    // Two mixes that both lacked the echo would agree as well; this makes sure that it is there,
    // 0.2 s after the jump, which is 2.3 s on the timeline.
    EXPECT_GT(peakOf(ahead, 2 * frameAt(200000), 2 * frameAt(210000)), 0.2);
}

TEST_F(TimelineAudioMixerTest, PlayingClipFollowsItsEffectsAndTheCatalogue)
{
    // Clicks at 0, 1, 2 and 3 s, each echoed 300 ms later at the package's default decay (0.5);
    // play runs on while the catalogue is reloaded with another default and the effect is edited.
    const QString clicks = clicksFixture(60);
    Clip clip = mediaClip("e", clicks, 0, 5 * kSecond);
    clip.audioEffects = {echo()};
    TimelineAudioMixer mixer;
    mixer.setProject(snapshotOf({trackOf(TrackType::Audio, {clip})}));
    std::vector<float> played = mixOf(mixer, 0, kSecond);
    // The mixer gets no new project here, so it has to notice the reloaded catalogue by itself
    // while it plays on.
    installEffect("test_echo", "echo", 1500, R"({"identifier": "delay", "default": 300}, {"identifier": "decay", "default": 0.25})");
    const std::vector<float> reloaded = mixOf(mixer, kSecond, kSecond);
    // A value set on the clip takes precedence over the package's default, and a decay of 0 leaves
    // no echo at all.
    clip.audioEffects[0].parameters.insert("decay", 0.0);
    mixer.setProject(snapshotOf({trackOf(TrackType::Audio, {clip})}));
    const std::vector<float> edited = mixOf(mixer, 2 * kSecond, kSecond);
    // The three parts are joined so that the positions below can be read as timeline times.
    played.insert(played.end(), reloaded.begin(), reloaded.end());
    played.insert(played.end(), edited.begin(), edited.end());

    const std::vector<float> left = channelOf(played, 0);
    const double click = rmsOf(left, frameAt(0), frameAt(10000));
    EXPECT_NEAR(rmsOf(left, frameAt(300000), frameAt(310000)) / click, 0.5, 0.02);
    EXPECT_NEAR(rmsOf(left, frameAt(1300000), frameAt(1310000)) / click, 0.25, 0.02) << "the reloaded default";
    EXPECT_LT(peakOf(left, frameAt(2300000), frameAt(2310000)), 1e-4) << "the edited decay";
}

TEST_P(TimelineAudioMixerPathTest, BlocksThatContinueWithinTwoMillisecondsKeepTheRack)
{
    const QString clicks = clicksFixture(120);
    Clip clip = mediaClip("e", clicks, 0, 5 * kSecond);
    clip.speed = 1.5;
    // At speed 1.5 the clip's 5 s on the timeline use up 7.5 s of source, so the out point has to
    // move with the speed.
    clip.srcOutUs = clip.srcInUs + 7500000;
    clip.audioEffects = {echo(120)};
    const auto project = snapshotOf({trackOf(TrackType::Audio, {clip})});
    // One caller counts frames, the other adds each block's truncated length (441 frames are
    // 9187.5 us: half a microsecond lost per block).
    TimelineAudioMixer exact;
    prepare(exact, project);
    const std::vector<float> counted = mixOf(exact, 0, 4 * kSecond, 441);
    TimelineAudioMixer stepping;
    prepare(stepping, project);
    std::vector<float> stepped(counted.size());
    TimeUs startUs = 0;
    for (std::size_t done = 0; done < counted.size() / 2; done += 441) {
        const int n = int(std::min<std::size_t>(441, counted.size() / 2 - done));
        stepping.mixTimeline(startUs, n, kMixRate, stepped.data() + 2 * done);
        // The integer division drops the fraction on purpose: 441 frames make 9187.5 us and the
        // start moves on by 9187. Over the 436 blocks of 4 s the caller falls about 218 us behind,
        // some ten frames.
        startUs += TimeUs(n) * 1000000 / kMixRate;
    }
    // Guards the test's own premise: without a drift the comparison below would show nothing.
    EXPECT_GT(frameAt(4 * kSecond) * 1000000 / kMixRate - startUs, 100) << "the steps drifted";
    // The samples must be equal exactly. Restarting the rack, or taking each drifted start as a
    // new position in the source, would shift or change them.
    EXPECT_EQ(stepped, counted);
}

TEST_P(TimelineAudioMixerPathTest, SnapshotsSwappedWhileAnotherThreadMixes)
{
    // The interface edits its live project and hands over a copy after every edit while the audio
    // thread mixes; clearing the racks (play, pause, seek) comes in between.
    const EffectInstance effect = echo(50);
    Project live;
    live.tracks = {trackOf(TrackType::Audio, {})};
    TimelineAudioMixer mixer;
    // The mixer gets a detached copy, so the audio thread reads no data that the edits below write
    // to.
    prepare(mixer, std::make_shared<const Project>(detachedProjectCopy(live)));
    std::atomic<bool> done{false};
    std::atomic<bool> finite{true};
    // The thread uses the mixer and the flags by reference, so it must be joined before they go
    // out of scope. Nothing between here and the join may return early, as a failed ASSERT would:
    // destroying a thread that was not joined ends the process.
    std::thread audio([&] {
        std::vector<float> block(2 * 1024);
        // A block of 1024 frames lasts about 21333 us, so successive calls continue each other
        // until the position wraps at 4 s, which adds a jump back.
        for (TimeUs t = 0; !done.load(); t += 21333) {
            mixer.mixTimeline(t % (4 * kSecond), 1024, kMixRate, block.data());
            for (float v : block)
                finite = finite && std::isfinite(v) && std::fabs(v) <= 1.0f;
        }
    });
    // The differing divisors combine file, effect, speed and position in changing ways, and the
    // limit of six clips means that clips are also removed while they may be sounding.
    for (int edit = 0; edit < 300; ++edit) {
        Clip clip = mediaClip(QString::number(edit), edit % 2 ? m_sine : m_high, (edit % 8) * 500000, kSecond);
        if (edit % 3 == 0)
            clip.audioEffects = {effect};
        clip.speed = edit % 4 == 0 ? 1.5 : 1.0;
        live.tracks[0].clips.append(clip);
        if (live.tracks[0].clips.size() > 6)
            live.tracks[0].clips.removeFirst();
        mixer.setProject(std::make_shared<const Project>(detachedProjectCopy(live)));
        if (edit % 25 == 0)
            mixer.clearRacks();
        // The pause lets the audio thread mix between two swaps; without it the edits could be
        // over before many blocks were mixed.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // The flag has to be set before the join, or the audio loop would never end. The result is
    // read only after the thread has finished.
    done = true;
    audio.join();
    EXPECT_TRUE(finite.load());
}

TEST_F(TimelineAudioMixerTest, OfflineMixIsTheSameForAnyThreadsAndCallLengths)
{
    // Clips of several files (two of them resampled from one 44.1 kHz file), overlapping, with
    // effect racks, retimed, reversed, faded, under a crossfade and a volume keyframe, over three
    // tracks; mixed on, then after a jump, on one to five threads in calls of several lengths (the
    // player's, an export's at 30 fps, longer than a window of the run, and lengths at random).
    const QString resampled = audioFixture("sine", 10.0, "flac", 330.0, kLevel, 44100);
    const QString chirp = chirpFixture(10.0, "wav", 200.0, 2000.0, kLevel);
    installEffect("test_echo", "echo", 500, R"({"identifier": "delay", "default": 120}, {"identifier": "decay", "default": 0.4})");
    installEffect("test_compressor", "compressor", 0,
                  R"({"identifier": "threshold", "default": -18}, {"identifier": "ratio", "default": 4})");
    installEffect("test_chorus", "chorus", 100, R"({"identifier": "delay", "default": 25}, {"identifier": "depth", "default": 3})");
    installEffect("test_eq3", "eq3", 0, R"({"identifier": "low", "default": 3}, {"identifier": "high", "default": -4})");
    const auto effect = [](const QString &id) {
        EffectInstance instance;
        instance.catalogId = id;
        return instance;
    };

    Clip a = mediaClip("a", resampled, 0, 4 * kSecond);
    a.audioEffects = {effect("test_echo"), effect("test_compressor")};
    a.fadeInUs = 200000;
    // The clip starts at 3.5 s while the one before it runs to 4 s, so the crossfade below covers
    // half a second of overlap, with a different effect chain on each side.
    Clip b = mediaClip("b", resampled, 3500000, 3 * kSecond, kSecond);
    b.audioEffects = {effect("test_chorus")};
    b.fadeOutUs = 500000;
    b.fadeCurve = FadeCurve::EqualPower;
    Clip c = mediaClip("c", chirp, 500000, 5 * kSecond);
    c.speed = 0.75;
    // At speed 0.75 the 5 s on the timeline need 3.75 s of source.
    c.srcOutUs = c.srcInUs + 3750000;
    c.audioEffects = {effect("test_eq3"), effect("test_echo")};
    c.volume.keyframes.insert(0, Keyframe{0.5});
    c.volume.keyframes.insert(2 * kSecond, Keyframe{1.5});
    Clip d = mediaClip("d", m_high, kSecond, 4 * kSecond, kSecond);
    d.reverse = true;
    d.audioEffects = {effect("test_compressor")};
    Clip e = mediaClip("e", m_sine, 0, 6 * kSecond);
    Track first = trackOf(TrackType::Audio, {a, b});
    Transition crossfade;
    crossfade.id = "x";
    crossfade.fromClipId = "a";
    crossfade.toClipId = "b";
    first.transitions = {crossfade};
    const auto project = snapshotOf({first, trackOf(TrackType::Audio, {c, d}), trackOf(TrackType::Audio, {e})});

    // The second range starts just after the first clip's end at 4 s and inside three others, so
    // racks must be prerolled after the jump. It also runs past the ends of two clips with
    // effects.
    const std::vector<std::pair<TimeUs, TimeUs>> ranges = {{0, 3 * kSecond}, {4200000, 2 * kSecond}};
    // Each range mixed in calls of the lengths, in turn.
    const auto offlineMix = [&](int threads, const std::vector<int> &lengths) {
        // A new mixer for each run, so that a run depends only on its thread count and call
        // lengths.
        TimelineAudioMixer mixer;
        mixer.setProject(project);
        mixer.setMixThreads(threads);
        std::vector<float> all;
        for (const auto &[startUs, lengthUs] : ranges) {
            const qint64 frames = qint64(frameAt(lengthUs));
            std::vector<float> out(2 * std::size_t(frames));
            for (qint64 done = 0, k = 0; done < frames; ++k) {
                const int n = int(std::min<qint64>(lengths[std::size_t(k) % lengths.size()], frames - done));
                // Each start is computed from the frames done so far and not added up, so the
                // rounding to microseconds never accumulates.
                mixer.mixTimeline(startUs + done * 1000000 / kMixRate, n, kMixRate, out.data() + 2 * done);
                done += n;
            }
            all.insert(all.end(), out.begin(), out.end());
        }
        return all;
    };
    std::vector<float> realTime;
    {
        // The thread count is left unset here, which gives the real-time path.
        TimelineAudioMixer mixer;
        mixer.setProject(project);
        for (const auto &[startUs, lengthUs] : ranges) {
            const std::vector<float> part = mixOf(mixer, startUs, lengthUs, 1024);
            realTime.insert(realTime.end(), part.begin(), part.end());
        }
    }
    // One thread in calls of 1600 frames, one picture's length at 30 fps, is the reference for the
    // other offline runs.
    const std::vector<float> expected = offlineMix(1, {1600});
    ASSERT_GT(peakOf(expected, 0, expected.size()), 0.1);
    ASSERT_EQ(expected.size(), realTime.size());
    double largest = 0.0;
    for (std::size_t i = 0; i < expected.size(); ++i)
        largest = std::max(largest, double(std::fabs(expected[i] - realTime[i])));
    // The two paths may differ by rounding only, hence a small tolerance here, while the offline
    // runs below must match to the bit.
    EXPECT_LT(largest, 1e-4) << "the offline mix against the real-time one";

    // The list is fixed, so a failure can be repeated. It runs from a single frame to 20000, so
    // call borders fall at many different places.
    const std::vector<int> random = {1, 700, 5000, 333, 20000, 64, 1024, 99};
    for (const auto &[threads, lengths] : std::vector<std::pair<int, std::vector<int>>>{
             {1, {1024}}, {2, {1600}}, {5, {1024}}, {5, {48000}}, {3, random}}) {
        SCOPED_TRACE(testing::Message() << threads << " threads, first call " << lengths.front());
        const std::vector<float> got = offlineMix(threads, lengths);
        ASSERT_EQ(got.size(), expected.size());
        // Float addition depends on its order, so exact equality also demands that the clips are
        // summed in the same order, whichever thread finishes first.
        for (std::size_t i = 0; i < got.size(); ++i)
            ASSERT_EQ(got[i], expected[i]) << "sample " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Paths, TimelineAudioMixerPathTest, ::testing::Values(0, 3),
                         [](const ::testing::TestParamInfo<int> &info) {
                             // Test names within a suite must be unique, so another non-zero
                             // thread count in the values would need a name of its own here.
                             return info.param == 0 ? std::string("RealTime") : std::string("Offline");
                         });
