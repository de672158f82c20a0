/*
 * Mixes the clips of a project snapshot into one block of stereo sound at a time. With no mix
 * threads set, each clip that overlaps the block is read from its own stream, run through its
 * effect rack and added to the output; otherwise a ClipSoundAhead run delivers the clips' sounds
 * and this code only adds them up. Both paths share the transition windows found per track, the
 * gain stage and the final soft clip. The snapshot and the per-clip voices are guarded by a mutex
 * and handed out as shared pointers, so that other threads can replace them during a block; the
 * remaining state belongs to the mixing thread.
 */
#include "playback/timelineaudiomixer.h"

#include "compositor/transitioncatalog.h"
#include "model/keyframetrack.h"
#include "model/timelineedits.h"
#include "playback/audiofx/audioeffectcatalog.h"
#include "playback/audiofx/audioeffectrack.h"
#include "playback/clipaudiostream.h"
#include "playback/clipsoundahead.h"

#include <QMutexLocker>
#include <QSet>

#include <algorithm>
#include <atomic>
#include <cmath>

using tovel::TimeUs;

namespace {

// Block lengths are whole microseconds, truncated: a block starting this close to where the
// rack's last one ended still continues it.
constexpr TimeUs kContinueToleranceUs = 2000;
// Frames run through a rack per step while it is prerolled.
constexpr int kPrerollStepFrames = 8192;

constexpr float kSoftClipThreshold = 0.95f;
constexpr float kSoftClipHeadroom = 1.0f - kSoftClipThreshold;

// Tracks whose clips sound: audio and video tracks neither muted nor hidden.
bool isMixed(const tovel::Track &track)
{
    return !track.muted && !track.hidden &&
           (track.type == tovel::TrackType::Audio || track.type == tovel::TrackType::Video);
}

// On an audio track a clip needs only a path; on a video track it must also be a video clip whose
// embedded sound is not suppressed.
bool isHeard(const tovel::Track &track, const tovel::Clip &clip)
{
    if (clip.path.isEmpty())
        return false;
    if (track.type == tovel::TrackType::Audio)
        return true;
    return track.type == tovel::TrackType::Video && clip.type == tovel::ClipType::Video &&
           !clip.suppressEmbeddedAudio;
}

// A kind that the catalogue does not know falls back to a crossfade, so the transition still
// shapes the sound.
QString transitionCurve(const QString &kind)
{
    const std::shared_ptr<const TransitionPackage> package = TransitionCatalog::find(kind);
    return package ? package->audioCurve : QStringLiteral("crossfade");
}

} // namespace

// What one clip carries from block to block. Voices are held by shared pointer, so one dropped
// from the map in the middle of a block lives until the mixing thread lets go of it.
struct TimelineAudioMixer::ClipVoice {
    ClipAudioStream stream;
    tovel::AudioEffectRack rack;
    // The clip's effects as last resolved, kept while neither its list nor the catalogue changes,
    // so that a block does not resolve them again.
    QList<tovel::EffectInstance> effects;
    quint64 catalogGeneration = 0;
    QList<tovel::AudioEffectSpec> specs;

    const QList<tovel::AudioEffectSpec> &resolvedEffects(const QList<tovel::EffectInstance> &clipEffects)
    {
        // Read before resolving: a catalogue published meanwhile is then resolved again next time.
        const quint64 generation = AudioEffectCatalog::generation();
        // Compares storage, not contents, which is cheap enough for each block. The copy kept in
        // effects holds a reference, so an edit of the project's list has to detach and shows up
        // here as a different list. An equal list with storage of its own is merely resolved
        // again.
        if (!clipEffects.isSharedWith(effects) || generation != catalogGeneration) {
            effects = clipEffects;
            catalogGeneration = generation;
            specs = AudioEffectCatalog::resolveEffects(clipEffects);
        }
        return specs;
    }
};

// Defined here rather than in the header because destroying the unique_ptr member needs the
// complete ClipSoundAhead type, which the header only declares.
TimelineAudioMixer::TimelineAudioMixer() = default;
TimelineAudioMixer::~TimelineAudioMixer() = default;

void TimelineAudioMixer::setProject(std::shared_ptr<const tovel::Project> project)
{
    QHash<QString, std::shared_ptr<ClipVoice>> dropped;
    QMutexLocker lock(&m_mutex);
    if (project == m_project)
        return;
    // Going from no project to one, or back, counts as a change of project too, so the voices go.
    const bool sameProject = project && m_project && project->id == m_project->id;
    if (!sameProject)
        dropped.swap(m_voices);
    m_project.swap(project);
    lock.unlock();
    // The old snapshot and voices are released here, outside the lock.
}

std::shared_ptr<const tovel::Project> TimelineAudioMixer::project() const
{
    QMutexLocker lock(&m_mutex);
    return m_project;
}

void TimelineAudioMixer::clearRacks()
{
    QHash<QString, std::shared_ptr<ClipVoice>> dropped;
    QMutexLocker lock(&m_mutex);
    dropped.swap(m_voices);
    lock.unlock();
    // The voices serve the real-time path only; an offline run has state of its own, so it is told
    // through this flag to start again at the next mix. The flag is atomic because this may be
    // called from another thread.
    m_aheadStale.store(true);
}

void TimelineAudioMixer::setMixThreads(int threads)
{
    threads = std::max(0, threads);
    if (threads == m_threads)
        return;
    m_threads = threads;
    // The run was built for the old thread count. The next offline mix makes a new one, which
    // starts at that call's time.
    m_ahead.reset();
}

// Returns a shared pointer so that setProject or clearRacks can empty the map while the mixing
// thread still uses the voice. With create false, a clip that has not been mixed since its state
// was last dropped gives null.
std::shared_ptr<TimelineAudioMixer::ClipVoice> TimelineAudioMixer::voiceFor(const QString &clipId, bool create)
{
    QMutexLocker lock(&m_mutex);
    auto it = m_voices.find(clipId);
    if (it != m_voices.end())
        return it.value();
    if (!create)
        return nullptr;
    auto voice = std::make_shared<ClipVoice>();
    m_voices.insert(clipId, voice);
    return voice;
}

void TimelineAudioMixer::pruneVoices(const tovel::Project &project)
{
    QSet<QString> ids;
    for (const tovel::Track &track : project.tracks) {
        for (const tovel::Clip &clip : track.clips)
            ids.insert(clip.id);
    }
    // Declared before the lock, so it is destroyed after it: the erased voices are released once
    // the mutex is free, and no other thread waits for their streams and racks to be torn down.
    QList<std::shared_ptr<ClipVoice>> dropped;
    QMutexLocker lock(&m_mutex);
    for (auto it = m_voices.begin(); it != m_voices.end();) {
        if (ids.contains(it.key())) {
            ++it;
        } else {
            dropped << it.value();
            it = m_voices.erase(it);
        }
    }
}

// The gain a clip takes from the first window holding t, as transitionAudioGain gives it.
double TimelineAudioMixer::spanGain(const QList<TransitionSpan> &spans, const QString &clipId, TimeUs t)
{
    // Windows are half-open: at span.end the next window, if one starts there, already applies.
    // The first window holding t decides alone, so a clip that is not part of it gets 1 even if a
    // later window in the list also holds t and names the clip.
    for (const TransitionSpan &span : spans) {
        if (t < span.start || t >= span.end)
            continue;
        const auto [outgoing, incoming] =
            tovel::transitionWeights(span.curve, tovel::transitionProgress(t, span.start, span.end));
        if (clipId == span.fromClipId)
            return outgoing;
        if (clipId == span.toClipId)
            return incoming;
        return 1.0;
    }
    return 1.0;
}

void TimelineAudioMixer::collectSpans(const tovel::Track &track, TimeUs startUs, TimeUs lastFrameUs,
                                      QList<TransitionSpan> *spans, QHash<QString, Reach> *reach)
{
    spans->clear();
    reach->clear();
    // Example: a clip from 0 to 4 s meets one that starts at 4 s, with a window from 3.5 to 4.5 s.
    // The first gets a tail of 0.5 s and the second a head of 0.5 s. With several transitions the
    // largest reach wins, and a window that stays inside a clip leaves its reach at 0.
    for (const tovel::Transition &transition : track.transitions) {
        TransitionSpan span;
        if (!tovel::transitionWindow(track, transition, &span.start, &span.end))
            continue;
        // Both clips sound across the whole window, as the picture shows both: a window that
        // reaches past a clip's edge (clips that butt or stand apart) has the clip's media
        // beyond the edge heard there.
        if (const tovel::Clip *from = tovel::findClipInTrack(track, transition.fromClipId))
            (*reach)[from->id].tailUs =
                std::max((*reach)[from->id].tailUs,
                         span.end - from->timelineStartUs - std::max<TimeUs>(0, from->timelineDurationUs));
        if (const tovel::Clip *to = tovel::findClipInTrack(track, transition.toClipId))
            (*reach)[to->id].headUs = std::max((*reach)[to->id].headUs, to->timelineStartUs - span.start);
        // Only the spans are narrowed to the block. The reach above is taken from windows outside
        // it as well, since a clip's extent must not change with the block being mixed.
        if (span.end <= startUs || span.start > lastFrameUs)
            continue;
        span.fromClipId = transition.fromClipId;
        span.toClipId = transition.toClipId;
        span.curve = transitionCurve(transition.kind);
        *spans << span;
    }
}

void TimelineAudioMixer::mixTimeline(TimeUs startUs, int frames, int sampleRate, float *out)
{
    if (!out || frames < 1 || sampleRate < 1)
        return;
    // This copy keeps the project and its clips alive for the whole call, even if setProject swaps
    // in another meanwhile.
    const std::shared_ptr<const tovel::Project> snapshot = project();
    if (!snapshot)
        return;
    std::fill_n(out, 2 * std::size_t(frames), 0.0f);
    if (snapshot != m_lastMixed) {
        // An offline run reads the clips of the snapshot it started on: it ends before that goes.
        if (m_ahead)
            m_ahead->stop();
        // Clips that are gone (deleted, split into new ones) take their state with them.
        pruneVoices(*snapshot);
        // Also keeps alive the clips that the offline run and m_aheadClips point to. Replacing it
        // before the run has stopped would leave those pointers dangling.
        m_lastMixed = snapshot;
    }

    if (m_threads > 0) {
        mixAhead(*snapshot, startUs, frames, sampleRate, out);
    } else {
        // At 48000 Hz, 480 frames make a block of 10000 us whose last frame lies at 9979 us. The
        // block length serves the overlap test of clips, the last frame's time that of transition
        // windows.
        const TimeUs blockUs = TimeUs(frames) * 1000000 / sampleRate;
        const TimeUs lastFrameUs = startUs + TimeUs(frames - 1) * 1000000 / sampleRate;
        for (const tovel::Track &track : snapshot->tracks) {
            if (!isMixed(track))
                continue;
            collectSpans(track, startUs, lastFrameUs, &m_spans, &m_reach);
            for (const tovel::Clip &clip : track.clips) {
                if (!isHeard(track, clip))
                    continue;
                const Reach reach = m_reach.value(clip.id);
                const TimeUs clipStart = clip.timelineStartUs - reach.headUs;
                TimeUs clipEnd =
                    clip.timelineStartUs + std::max<TimeUs>(0, clip.timelineDurationUs) + reach.tailUs;
                // Only a clip that already has a voice can have a tail left to play, so the lookup
                // does not create one; otherwise clips far from the block would get voices for
                // nothing.
                if (!clip.audioEffects.isEmpty()) {
                    // An effect's tail (echoes, reverbs) plays on after the clip has ended.
                    if (const auto voice = voiceFor(clip.id, false))
                        clipEnd += TimeUs(voice->rack.tailSamples()) * 1000000 / sampleRate;
                }
                if (startUs < clipEnd && startUs + blockUs > clipStart)
                    mixClip(clip, reach, startUs, frames, sampleRate, out);
            }
        }
    }

    // Applied to the finished sum, as the curve is not linear: bending each clip before adding
    // would give another sound and could still exceed 1.
    for (std::size_t i = 0; i < 2 * std::size_t(frames); ++i)
        out[i] = softClipSample(out[i]);
}

void TimelineAudioMixer::startAhead(const tovel::Project &project, TimeUs startUs, int sampleRate)
{
    // A frame of the run at or before a time, and the first at or after it.
    const auto frameBefore = [&](TimeUs t) {
        // Rounds towards minus infinity, where plain division would round towards zero. At 48000
        // Hz, 1 us before the start scales to -48000 and gives frame -1, not 0.
        const TimeUs scaled = (t - startUs) * sampleRate;
        return qint64(scaled >= 0 ? scaled / 1000000 : -((-scaled + 999999) / 1000000));
    };
    // Mirrors the time about the start and negates the result, which turns rounding down into
    // rounding up: 1 us after the start gives frame 1.
    const auto frameAfter = [&](TimeUs t) { return -frameBefore(2 * startUs - t); };
    std::vector<ClipSoundAhead::Source> sources;
    m_aheadClips.clear();
    std::size_t trackIndex = 0;
    for (const tovel::Track &track : project.tracks) {
        // Counts the skipped tracks too, because mixAhead keeps the spans of all tracks and looks
        // them up by this index.
        const std::size_t thisTrack = trackIndex++;
        if (!isMixed(track))
            continue;
        // Only the reach is used here, and it does not depend on the time range passed; mixAhead
        // collects the spans again for each call.
        collectSpans(track, startUs, startUs, &m_spans, &m_reach);
        for (const tovel::Clip &clip : track.clips) {
            if (!isHeard(track, clip))
                continue;
            const Reach reach = m_reach.value(clip.id);
            ClipSoundAhead::Source source;
            // Points into the project snapshot, which m_lastMixed keeps alive while the run lasts.
            source.clip = &clip;
            source.headUs = reach.headUs;
            source.tailUs = reach.tailUs;
            source.firstFrame = frameBefore(clip.timelineStartUs - reach.headUs);
            source.endFrame =
                frameAfter(clip.timelineStartUs + std::max<TimeUs>(0, clip.timelineDurationUs) + reach.tailUs);
            // A clip that has ended before the start is not heard from there, as after a jump.
            if (source.endFrame <= 0)
                continue;
            // The two lists grow together: the run names a source by its index, and mixAhead uses
            // that index to find the clip and its track.
            sources.push_back(source);
            m_aheadClips.push_back({&clip, thisTrack});
        }
    }
    m_ahead->start(std::move(sources), startUs, sampleRate);
    m_aheadNext = 0;
}

void TimelineAudioMixer::mixAhead(const tovel::Project &project, TimeUs startUs, int frames, int sampleRate,
                                  float *out)
{
    if (!m_ahead)
        m_ahead = std::make_unique<ClipSoundAhead>(m_threads);
    // A call that does not continue the run (a jump, another rate, racks cleared) starts it afresh.
    const bool stale = m_aheadStale.exchange(false);
    // Whole-microsecond times may differ slightly from the run's own. If the run's next frame lies
    // at 22675 us, a call for 22676 us continues it, while one for 30000 us is a jump and starts a
    // new run.
    const bool continues = !stale && m_ahead->running() && m_ahead->sampleRate() == sampleRate &&
                           std::abs(m_ahead->timeOfFrame(m_aheadNext) - startUs) <= kContinueToleranceUs;
    if (!continues)
        startAhead(project, startUs, sampleRate);

    const TimeUs lastFrameUs = startUs + TimeUs(frames - 1) * 1000000 / sampleRate;
    m_trackSpans.resize(std::size_t(project.tracks.size()));
    // One take can bring clips of several tracks, so each track's spans must be ready at once. The
    // reach is overwritten from track to track and not used here.
    for (std::size_t t = 0; t < m_trackSpans.size(); ++t)
        collectSpans(project.tracks[qsizetype(t)], startUs, lastFrameUs, &m_trackSpans[t], &m_reach);

    // Counted in the run's frames rather than worked out from startUs, so a start that is off
    // within the tolerance neither repeats nor skips a frame.
    const qint64 first = m_aheadNext;
    const ClipSoundAhead::Add add = [&](std::size_t source, qint64 from, int count, const float *samples) {
        const AheadClip &clip = m_aheadClips[source];
        // Times are taken from the run's frame 0, so rounding does not add up from call to call.
        // The output position counts from this call's first frame, with two floats a frame.
        applyClipGain(*clip.clip, m_trackSpans[clip.track], m_ahead->timeOfFrame(0), from, count, sampleRate, samples,
                      out + 2 * std::size_t(from - first));
    };
    // Splits long calls into windows of at most kMaxWindow frames, each taken where the last one
    // ended.
    for (qint64 from = first; from < first + frames;) {
        const qint64 to = std::min<qint64>(first + frames, from + ClipSoundAhead::kMaxWindow);
        m_ahead->take(from, to, add);
        from = to;
    }
    m_aheadNext = first + frames;
}

void TimelineAudioMixer::mixClip(const tovel::Clip &clip, const Reach &reach, TimeUs startUs, int frames,
                                 int sampleRate, float *out)
{
    const std::shared_ptr<ClipVoice> voice = voiceFor(clip.id, true);
    const TimeUs blockUs = TimeUs(frames) * 1000000 / sampleRate;
    // One buffer serves both the preroll steps and the block itself, so it must hold the larger of
    // the two.
    m_source.resize(2 * std::size_t(std::max(frames, kPrerollStepFrames)));
    float *source = m_source.data();

    bool processing = false;
    if (!clip.audioEffects.isEmpty()) {
        tovel::AudioEffectRack &rack = voice->rack;
        // A negative rack position does not count as continuing, whatever the start time.
        const bool contiguous = rack.position() >= 0 && std::abs(rack.position() - startUs) <= kContinueToleranceUs;
        processing = rack.configure(voice->resolvedEffects(clip.audioEffects), sampleRate);
        if (processing && !contiguous) {
            // Feed the sound before the jump through the chains, so that echoes, reverbs and
            // filters are in the state continuous play would have left them in.
            rack.reset();
            const int tail = rack.tailSamples();
            const TimeUs prerollStart = startUs - TimeUs(tail) * 1000000 / sampleRate;
            // With a tail of 96000 samples at 48000 Hz the preroll begins 2 s before the block and
            // runs in eleven steps of 8192 frames and one of 5888. It ends at startUs, so the read
            // below carries on from there.
            for (int done = 0; done < tail;) {
                const int n = std::min(tail - done, kPrerollStepFrames);
                voice->stream.read(clip, prerollStart + TimeUs(done) * 1000000 / sampleRate, n, sampleRate, source,
                                   reach.headUs, reach.tailUs);
                rack.preroll(source, n);
                done += n;
            }
        }
    }

    voice->stream.read(clip, startUs, frames, sampleRate, source, reach.headUs, reach.tailUs);
    if (processing)
        voice->rack.process(source, frames);
    // Set even where configure returned false. If a following block then finds something to
    // process, it counts as contiguous and goes ahead without a preroll.
    if (!clip.audioEffects.isEmpty())
        voice->rack.setPosition(startUs + blockUs);

    applyClipGain(clip, m_spans, startUs, 0, frames, sampleRate, source, out);
}

void TimelineAudioMixer::applyClipGain(const tovel::Clip &clip, const QList<TransitionSpan> &spans, TimeUs originUs,
                                       qint64 firstFrame, int frames, int sampleRate, const float *source, float *out)
{
    const auto timeOf = [&](int i) { return originUs + (firstFrame + i) * 1000000 / sampleRate; };
    // Gains are worked out per frame only where something shapes them in this block.
    const TimeUs startUs = timeOf(0);
    // The last frame's own time, not the end of the block, so that a fade or window starting just
    // after that frame does not count.
    const TimeUs lastUs = timeOf(frames - 1);
    const TimeUs clipStart = clip.timelineStartUs;
    const TimeUs clipEnd = clipStart + std::max<TimeUs>(0, clip.timelineDurationUs);
    const bool fades = (clip.fadeInUs > 0 && startUs < clipStart + clip.fadeInUs) ||
                       (clip.fadeOutUs > 0 && lastUs >= clipEnd - clip.fadeOutUs);
    const bool animated = !clip.volume.keyframes.isEmpty();
    bool inTransition = false;
    for (const TransitionSpan &span : spans)
        inTransition = inTransition || span.fromClipId == clip.id || span.toClipId == clip.id;
    // With none of the three at work the gain is exactly 1, so the samples are added as they are.
    // Anything new that shapes the gain must be part of this test, or it is skipped here.
    if (!fades && !animated && !inTransition) {
        for (std::size_t i = 0; i < 2 * std::size_t(frames); ++i)
            out[i] += source[i];
        return;
    }
    for (int i = 0; i < frames; ++i) {
        const TimeUs t = timeOf(i);
        double gain = inTransition ? spanGain(spans, clip.id, t) : 1.0;
        // In the head that a transition adds, t lies before the clip's start; the volume there is
        // the one at position 0. Gains from keyframes are held between 0 and 2.
        if (animated)
            gain *= std::clamp(tovel::evaluateKeyframeTrack(clip.volume, std::max<TimeUs>(0, t - clipStart)), 0.0, 2.0);
        if (fades)
            gain *= clipFadeGain(clip, t);
        const float g = static_cast<float>(gain);
        out[2 * i] += source[2 * i] * g;
        out[2 * i + 1] += source[2 * i + 1] * g;
    }
}

// Returns the sound before effects and gains, as the stream gives it. The list is empty for fewer
// than one frame.
QList<float> readClipAudio(const tovel::Clip &clip, TimeUs startUs, int frames, int sampleRate)
{
    QList<float> result;
    if (frames < 1)
        return result;
    result.resize(2 * qsizetype(frames));
    ClipAudioStream stream;
    stream.read(clip, startUs, frames, sampleRate, result.data());
    return result;
}

// Looks up the window and its curve afresh for a single time. The mixer takes its gains from spans
// collected once per block through spanGain, so a change to either must be made in both.
double transitionAudioGain(const tovel::Track &track, const tovel::Clip &clip, TimeUs t)
{
    TimeUs start = 0;
    TimeUs end = 0;
    const tovel::Transition *transition = tovel::transitionAt(track, t, &start, &end);
    if (!transition)
        return 1.0;
    const auto [outgoing, incoming] =
        tovel::transitionWeights(transitionCurve(transition->kind), tovel::transitionProgress(t, start, end));
    if (clip.id == transition->fromClipId)
        return outgoing;
    if (clip.id == transition->toClipId)
        return incoming;
    return 1.0;
}

// At x = 0.25 the curves give 0.25 for Linear, about 0.38 for EqualPower and 0.16 for Smooth. All
// run from 0 at x = 0 to 1 at x = 1; callers keep x within that range.
double fadeCurveGain(tovel::FadeCurve curve, double x)
{
    switch (curve) {
    case tovel::FadeCurve::Linear:
        return x;
    case tovel::FadeCurve::EqualPower:
        return std::sin(x * M_PI / 2.0);
    case tovel::FadeCurve::Smooth:
        // Leaves the switch so that the smooth curve also serves a value outside the listed ones,
        // and the function returns on each path.
        break;
    }
    return (3.0 - 2.0 * x) * x * x;
}

double clipFadeGain(const tovel::Clip &clip, TimeUs t)
{
    if (clip.fadeInUs <= 0 && clip.fadeOutUs <= 0)
        return 1.0;
    const TimeUs duration = std::max<TimeUs>(0, clip.timelineDurationUs);
    // Times outside the clip are held at its edges, so a clip with a fade-in is silent in a head
    // added by a transition, and one with a fade-out in such a tail.
    const TimeUs local = std::clamp<TimeUs>(t - clip.timelineStartUs, 0, duration);
    double in = 1.0;
    if (clip.fadeInUs > 0 && local < clip.fadeInUs)
        in = double(local) / double(clip.fadeInUs);
    double out = 1.0;
    if (clip.fadeOutUs > 0 && duration - local < clip.fadeOutUs)
        out = double(duration - local) / double(clip.fadeOutUs);
    // Fades that overlap multiply: a 1 s clip with linear fades of 1 s each way reaches only 0.5 *
    // 0.5 = 0.25 in the middle.
    return fadeCurveGain(clip.fadeCurve, std::clamp(in, 0.0, 1.0)) * fadeCurveGain(clip.fadeCurve, std::clamp(out, 0.0, 1.0));
}

float softClipSample(float x)
{
    const float magnitude = std::fabs(x);
    // Written as a negated comparison so that NaN, which compares false, is returned unchanged
    // like the quiet samples.
    if (!(magnitude > kSoftClipThreshold))
        return x;
    // The tanh starts with slope 1 at the threshold, so there is no kink there. An input of 1.0
    // gives 0.95 + 0.05 * tanh(1), about 0.988; larger ones approach 1, and copysign restores the
    // sign.
    return std::copysign(kSoftClipThreshold + kSoftClipHeadroom * std::tanh((magnitude - kSoftClipThreshold) / kSoftClipHeadroom), x);
}
