#include "playback/timelineaudiomixer.h"

#include "compositor/transitioncatalog.h"
#include "model/keyframetrack.h"
#include "model/timelineedits.h"
#include "playback/audiofx/audioeffectcatalog.h"
#include "playback/audiofx/audioeffectrack.h"
#include "playback/clipaudiostream.h"

#include <QMutexLocker>
#include <QSet>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <chrono>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>

using tovel::TimeUs;

namespace {

// Block lengths are whole microseconds, truncated: a block starting this close to where the
// rack's last one ended still continues it.
constexpr TimeUs kContinueToleranceUs = 2000;
// Frames run through a rack per step while it is prerolled.
constexpr int kPrerollStepFrames = 8192;

// A threaded call holds every clip's block at once: beyond this many bytes of it (an analysis of a
// long range in one call) the clips are mixed one after the other instead.
constexpr std::size_t kMaxThreadedBytes = std::size_t(256) << 20;

constexpr float kSoftClipThreshold = 0.95f;
constexpr float kSoftClipHeadroom = 1.0f - kSoftClipThreshold;

bool isHeard(const tovel::Track &track, const tovel::Clip &clip)
{
    if (clip.path.isEmpty())
        return false;
    if (track.type == tovel::TrackType::Audio)
        return true;
    return track.type == tovel::TrackType::Video && clip.type == tovel::ClipType::Video &&
           !clip.suppressEmbeddedAudio;
}

QString transitionCurve(const QString &kind)
{
    const std::shared_ptr<const TransitionPackage> package = TransitionCatalog::find(kind);
    return package ? package->audioCurve : QStringLiteral("crossfade");
}

} // namespace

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
        if (!clipEffects.isSharedWith(effects) || generation != catalogGeneration) {
            effects = clipEffects;
            catalogGeneration = generation;
            specs = AudioEffectCatalog::resolveEffects(clipEffects);
        }
        return specs;
    }
};

// The clips of one threaded call, each read and worked out into a buffer of its own, then summed
// in the order in which one thread mixes them, so that the sum comes out the same to the bit. A
// file's reader decodes on from where it stopped, so the clips of one file read in that order too.
struct TimelineAudioMixer::ThreadedMix {
    ~ThreadedMix() { stopHelpers(); }

    // At least n helper threads.
    void ensureHelpers(int n)
    {
        if (int(helpers.size()) >= n)
            return;
        stopHelpers();
        quit.store(false);
        for (int i = 0; i < n; ++i)
            helpers.emplace_back([this] { helpLoop(); });
    }

    void stopHelpers()
    {
        quit.store(true);
        claims.fetch_add(kGeneration);
        claims.notify_all();
        for (std::thread &helper : helpers)
            helper.join();
        helpers.clear();
    }

    // Runs job(0) .. job(count - 1) on the helpers and the calling thread; returns when all are done.
    // A helper that wakes late finds no job left and does not hold the call up.
    void run(const std::function<void(std::size_t)> &job, std::size_t count)
    {
        task = &job;
        finished.store(0);
        const quint64 generation = (claims.load() >> 32) + 1;
        claims.store(generation << 32 | quint64(count) << 16);
        claims.notify_all();
        while (claimAndRun()) {
        }
        for (std::size_t done = finished.load(); done < count; done = finished.load()) {
            if (!spinWhile([&] { return finished.load() == done; }))
                finished.wait(done);
        }
        task = nullptr;
    }

    // Takes the next job of the present call and runs it; false when none is left. A job taken
    // keeps its call (and so task) alive until it is counted as finished.
    bool claimAndRun()
    {
        quint64 value = claims.load();
        for (;;) {
            const quint64 count = (value >> 16) & 0xffff;
            const quint64 next = value & 0xffff;
            if (next >= count)
                return false;
            if (claims.compare_exchange_weak(value, value + 1))
                break;
        }
        (*task)(std::size_t(value & 0xffff));
        finished.fetch_add(1);
        finished.notify_all();
        return true;
    }

    // Blocks of an offline mix follow each other closely: a thread that spins a little before it
    // sleeps is there for the next one without a wake-up each time.
    template<typename Still>
    static bool spinWhile(Still still)
    {
        const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(50);
        for (unsigned spin = 1; still(); ++spin) {
            if (spin % 64 == 0 && std::chrono::steady_clock::now() > until)
                return false;
        }
        return true;
    }

    void helpLoop()
    {
        quint64 seen = claims.load();
        for (;;) {
            // Before the wait as well: quit is set before claims changes for the last time.
            if (quit.load())
                return;
            if (!spinWhile([&] { return claims.load() == seen; }))
                claims.wait(seen);
            if (quit.load())
                return;
            while (claimAndRun()) {
            }
            seen = claims.load();
        }
    }

    // The present call: its generation (upper 32 bits), its job count and the next job to take.
    static constexpr quint64 kGeneration = quint64(1) << 32;
    std::vector<std::thread> helpers;
    std::atomic<quint64> claims{0};
    std::atomic<std::size_t> finished{0};
    std::atomic<bool> quit{false};
    const std::function<void(std::size_t)> *task = nullptr;

    std::vector<QList<TransitionSpan>> spans; // by track
    std::vector<ClipJob> jobs;
    std::vector<std::vector<float>> sources; // by job
    std::vector<std::vector<float>> prerolls;
};

TimelineAudioMixer::TimelineAudioMixer() = default;
TimelineAudioMixer::~TimelineAudioMixer() = default;

void TimelineAudioMixer::setProject(std::shared_ptr<const tovel::Project> project)
{
    QHash<QString, std::shared_ptr<ClipVoice>> dropped;
    QMutexLocker lock(&m_mutex);
    if (project == m_project)
        return;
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
}

void TimelineAudioMixer::setMixThreads(int threads)
{
    m_threads = std::max(1, threads);
}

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

void TimelineAudioMixer::mixTimeline(TimeUs startUs, int frames, int sampleRate, float *out)
{
    if (!out || frames < 1 || sampleRate < 1)
        return;
    const std::shared_ptr<const tovel::Project> snapshot = project();
    if (!snapshot)
        return;
    std::fill_n(out, 2 * std::size_t(frames), 0.0f);
    if (snapshot != m_lastMixed) {
        // Clips that are gone (deleted, split into new ones) take their state with them.
        pruneVoices(*snapshot);
        m_lastMixed = snapshot;
    }

    const TimeUs blockUs = TimeUs(frames) * 1000000 / sampleRate;
    const TimeUs lastFrameUs = startUs + TimeUs(frames - 1) * 1000000 / sampleRate;
    const bool threaded = m_threads > 1;
    if (threaded) {
        if (!m_threaded)
            m_threaded = std::make_unique<ThreadedMix>();
        m_threaded->jobs.clear();
        m_threaded->spans.assign(std::size_t(snapshot->tracks.size()), {});
    }
    std::size_t trackIndex = 0;
    for (const tovel::Track &track : snapshot->tracks) {
        const std::size_t thisTrack = trackIndex++;
        if (track.muted || track.hidden)
            continue;
        if (track.type != tovel::TrackType::Audio && track.type != tovel::TrackType::Video)
            continue;
        m_spans.clear();
        m_reach.clear();
        for (const tovel::Transition &transition : track.transitions) {
            TransitionSpan span;
            if (!tovel::transitionWindow(track, transition, &span.start, &span.end))
                continue;
            // Both clips sound across the whole window, as the picture shows both: a window that
            // reaches past a clip's edge (clips that butt or stand apart) has the clip's media
            // beyond the edge heard there.
            if (const tovel::Clip *from = tovel::findClipInTrack(track, transition.fromClipId))
                m_reach[from->id].tailUs =
                    std::max(m_reach[from->id].tailUs,
                             span.end - from->timelineStartUs - std::max<TimeUs>(0, from->timelineDurationUs));
            if (const tovel::Clip *to = tovel::findClipInTrack(track, transition.toClipId))
                m_reach[to->id].headUs = std::max(m_reach[to->id].headUs, to->timelineStartUs - span.start);
            if (span.end <= startUs || span.start > lastFrameUs)
                continue;
            span.fromClipId = transition.fromClipId;
            span.toClipId = transition.toClipId;
            span.curve = transitionCurve(transition.kind);
            m_spans << span;
        }
        for (const tovel::Clip &clip : track.clips) {
            if (!isHeard(track, clip))
                continue;
            const Reach reach = m_reach.value(clip.id);
            const TimeUs clipStart = clip.timelineStartUs - reach.headUs;
            TimeUs clipEnd = clip.timelineStartUs + std::max<TimeUs>(0, clip.timelineDurationUs) + reach.tailUs;
            if (!clip.audioEffects.isEmpty()) {
                // An effect's tail (echoes, reverbs) plays on after the clip has ended.
                if (const auto voice = voiceFor(clip.id, false))
                    clipEnd += TimeUs(voice->rack.tailSamples()) * 1000000 / sampleRate;
            }
            if (!(startUs < clipEnd && startUs + blockUs > clipStart))
                continue;
            if (!threaded) {
                mixClip(clip, reach, startUs, frames, sampleRate, out);
                continue;
            }
            ClipJob job;
            job.clip = &clip;
            job.reach = reach;
            job.spans = &m_threaded->spans[thisTrack];
            for (int k = int(m_threaded->jobs.size()) - 1; k >= 0 && job.earlierOfFile < 0; --k) {
                if (m_threaded->jobs[std::size_t(k)].clip->path == clip.path)
                    job.earlierOfFile = k;
            }
            m_threaded->jobs.push_back(job);
        }
        if (threaded)
            m_threaded->spans[thisTrack] = m_spans;
    }

    if (threaded) {
        const std::vector<ClipJob> &jobs = m_threaded->jobs;
        const bool fits = 2 * std::size_t(frames) * sizeof(float) * jobs.size() <= kMaxThreadedBytes;
        if (jobs.size() > 1 && jobs.size() <= 0xffff && fits) {
            mixClipsThreaded(jobs, startUs, frames, sampleRate, out);
        } else {
            for (const ClipJob &job : jobs) {
                m_spans = *job.spans;
                mixClip(*job.clip, job.reach, startUs, frames, sampleRate, out);
            }
        }
    }

    for (std::size_t i = 0; i < 2 * std::size_t(frames); ++i)
        out[i] = softClipSample(out[i]);
}

void TimelineAudioMixer::mixClip(const tovel::Clip &clip, const Reach &reach, TimeUs startUs, int frames,
                                 int sampleRate, float *out)
{
    const std::shared_ptr<ClipVoice> voice = voiceFor(clip.id, true);
    const TimeUs blockUs = TimeUs(frames) * 1000000 / sampleRate;
    m_source.resize(2 * std::size_t(std::max(frames, kPrerollStepFrames)));
    float *source = m_source.data();

    bool processing = false;
    if (!clip.audioEffects.isEmpty()) {
        tovel::AudioEffectRack &rack = voice->rack;
        const bool contiguous = rack.position() >= 0 && std::abs(rack.position() - startUs) <= kContinueToleranceUs;
        processing = rack.configure(voice->resolvedEffects(clip.audioEffects), sampleRate);
        if (processing && !contiguous) {
            // Feed the sound before the jump through the chains, so that echoes, reverbs and
            // filters are in the state continuous play would have left them in.
            rack.reset();
            const int tail = rack.tailSamples();
            const TimeUs prerollStart = startUs - TimeUs(tail) * 1000000 / sampleRate;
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
    if (!clip.audioEffects.isEmpty())
        voice->rack.setPosition(startUs + blockUs);

    applyClipGain(clip, m_spans, startUs, frames, sampleRate, source, out);
}

void TimelineAudioMixer::mixClipsThreaded(const std::vector<ClipJob> &jobs, TimeUs startUs, int frames,
                                          int sampleRate, float *out)
{
    ThreadedMix &mix = *m_threaded;
    const std::size_t count = jobs.size();
    mix.sources.resize(count);
    mix.prerolls.resize(count);
    // Sized here, so that a buffer that cannot be had fails the call on its own thread.
    for (std::vector<float> &source : mix.sources)
        source.resize(2 * std::size_t(frames));
    const std::unique_ptr<std::atomic<bool>[]> read(new std::atomic<bool>[count]);
    for (std::size_t k = 0; k < count; ++k)
        read[k].store(false);
    const TimeUs blockUs = TimeUs(frames) * 1000000 / sampleRate;

    // What mixClip does for the clip, in the same steps, but into the clip's own buffer, and with
    // the reading done first, so that the next clip of the file can read while this one works.
    const auto mixJob = [&](std::size_t k) {
        const ClipJob &job = jobs[k];
        const tovel::Clip &clip = *job.clip;
        if (job.earlierOfFile >= 0)
            read[std::size_t(job.earlierOfFile)].wait(false);
        const std::shared_ptr<ClipVoice> voice = voiceFor(clip.id, true);
        float *source = mix.sources[k].data();
        std::vector<float> &preroll = mix.prerolls[k];
        int tail = 0;
        bool processing = false;
        if (!clip.audioEffects.isEmpty()) {
            tovel::AudioEffectRack &rack = voice->rack;
            const bool contiguous =
                rack.position() >= 0 && std::abs(rack.position() - startUs) <= kContinueToleranceUs;
            processing = rack.configure(voice->resolvedEffects(clip.audioEffects), sampleRate);
            if (processing && !contiguous) {
                rack.reset();
                tail = std::max(0, rack.tailSamples());
                preroll.resize(2 * std::size_t(tail));
                const TimeUs prerollStart = startUs - TimeUs(tail) * 1000000 / sampleRate;
                for (int done = 0; done < tail;) {
                    const int n = std::min(tail - done, kPrerollStepFrames);
                    voice->stream.read(clip, prerollStart + TimeUs(done) * 1000000 / sampleRate, n, sampleRate,
                                       preroll.data() + 2 * std::size_t(done), job.reach.headUs, job.reach.tailUs);
                    done += n;
                }
            }
        }
        voice->stream.read(clip, startUs, frames, sampleRate, source, job.reach.headUs, job.reach.tailUs);
        read[k].store(true);
        read[k].notify_all();

        for (int done = 0; done < tail;) {
            const int n = std::min(tail - done, kPrerollStepFrames);
            voice->rack.preroll(preroll.data() + 2 * std::size_t(done), n);
            done += n;
        }
        if (processing)
            voice->rack.process(source, frames);
        if (!clip.audioEffects.isEmpty())
            voice->rack.setPosition(startUs + blockUs);
        applyClipGain(clip, *job.spans, startUs, frames, sampleRate, source, nullptr);
    };
    // A failure (a preroll buffer that cannot be had) is rethrown on the calling thread; the job's
    // file is let go on all the same, so that no other job waits for it for ever.
    std::mutex errorMutex;
    std::exception_ptr error;
    const std::function<void(std::size_t)> runJob = [&](std::size_t k) {
        try {
            mixJob(k);
        } catch (...) {
            const std::lock_guard lock(errorMutex);
            if (!error)
                error = std::current_exception();
        }
        if (!read[k].load()) {
            read[k].store(true);
            read[k].notify_all();
        }
    };
    // Jobs are taken in order, so the one a job waits for has been taken before it and never waits
    // on a later one.
    mix.ensureHelpers(int(std::min(count, std::size_t(m_threads))) - 1);
    mix.run(runJob, count);
    if (error)
        std::rethrow_exception(error);

    for (std::size_t k = 0; k < count; ++k) {
        const float *source = mix.sources[k].data();
        for (std::size_t i = 0; i < 2 * std::size_t(frames); ++i)
            out[i] += source[i];
    }
}

void TimelineAudioMixer::applyClipGain(const tovel::Clip &clip, const QList<TransitionSpan> &spans, TimeUs startUs,
                                       int frames, int sampleRate, float *source, float *out)
{
    // Gains are worked out per frame only where something shapes them in this block.
    const TimeUs lastUs = startUs + TimeUs(frames - 1) * 1000000 / sampleRate;
    const TimeUs clipStart = clip.timelineStartUs;
    const TimeUs clipEnd = clipStart + std::max<TimeUs>(0, clip.timelineDurationUs);
    const bool fades = (clip.fadeInUs > 0 && startUs < clipStart + clip.fadeInUs) ||
                       (clip.fadeOutUs > 0 && lastUs >= clipEnd - clip.fadeOutUs);
    const bool animated = !clip.volume.keyframes.isEmpty();
    bool inTransition = false;
    for (const TransitionSpan &span : spans)
        inTransition = inTransition || span.fromClipId == clip.id || span.toClipId == clip.id;
    if (!fades && !animated && !inTransition) {
        if (out) {
            for (std::size_t i = 0; i < 2 * std::size_t(frames); ++i)
                out[i] += source[i];
        }
        return;
    }
    for (int i = 0; i < frames; ++i) {
        const TimeUs t = startUs + TimeUs(i) * 1000000 / sampleRate;
        double gain = inTransition ? spanGain(spans, clip.id, t) : 1.0;
        if (animated)
            gain *= std::clamp(tovel::evaluateKeyframeTrack(clip.volume, std::max<TimeUs>(0, t - clipStart)), 0.0, 2.0);
        if (fades)
            gain *= clipFadeGain(clip, t);
        const float g = static_cast<float>(gain);
        if (out) {
            out[2 * i] += source[2 * i] * g;
            out[2 * i + 1] += source[2 * i + 1] * g;
        } else {
            source[2 * i] *= g;
            source[2 * i + 1] *= g;
        }
    }
}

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

double fadeCurveGain(tovel::FadeCurve curve, double x)
{
    switch (curve) {
    case tovel::FadeCurve::Linear:
        return x;
    case tovel::FadeCurve::EqualPower:
        return std::sin(x * M_PI / 2.0);
    case tovel::FadeCurve::Smooth:
        break;
    }
    return (3.0 - 2.0 * x) * x * x;
}

double clipFadeGain(const tovel::Clip &clip, TimeUs t)
{
    if (clip.fadeInUs <= 0 && clip.fadeOutUs <= 0)
        return 1.0;
    const TimeUs duration = std::max<TimeUs>(0, clip.timelineDurationUs);
    const TimeUs local = std::clamp<TimeUs>(t - clip.timelineStartUs, 0, duration);
    double in = 1.0;
    if (clip.fadeInUs > 0 && local < clip.fadeInUs)
        in = double(local) / double(clip.fadeInUs);
    double out = 1.0;
    if (clip.fadeOutUs > 0 && duration - local < clip.fadeOutUs)
        out = double(duration - local) / double(clip.fadeOutUs);
    return fadeCurveGain(clip.fadeCurve, std::clamp(in, 0.0, 1.0)) * fadeCurveGain(clip.fadeCurve, std::clamp(out, 0.0, 1.0));
}

float softClipSample(float x)
{
    const float magnitude = std::fabs(x);
    if (!(magnitude > kSoftClipThreshold))
        return x;
    return std::copysign(kSoftClipThreshold + kSoftClipHeadroom * std::tanh((magnitude - kSoftClipThreshold) / kSoftClipHeadroom), x);
}
