#pragma once

#include "model/project.h"

#include <QHash>
#include <QList>
#include <QMutex>
#include <QString>

#include <atomic>
#include <memory>
#include <vector>

class ClipSoundAhead;

// The sound of the timeline: interleaved stereo float for any stretch of time at any rate. Per clip,
// in this order: decoding and retiming (speed, speed curve, reverse), the clip's audio effect rack,
// then its gain (volume keyframes, fades, the transition curve); the sum is soft-clipped.
//
// The mixer reads an immutable snapshot of the project, never the live one that the interface edits.
// It keeps, per clip, the stream that decodes and retimes its sound and its effect rack, so that
// block after block continues without a seam; a block that does not continue the previous one
// resets and prerolls them. Effect tails play out after a clip ends.
//
// One thread mixes at a time; setProject and clearRacks may come from any other thread. An offline
// mix (export, analysis) works the clips' sounds out ahead of the calls, on several threads.
class TimelineAudioMixer {
public:
    TimelineAudioMixer();
    ~TimelineAudioMixer();
    TimelineAudioMixer(const TimelineAudioMixer &) = delete;
    TimelineAudioMixer &operator=(const TimelineAudioMixer &) = delete;

    // Writes frames interleaved stereo frames of the mix from startUs into out.
    void mixTimeline(tovel::TimeUs startUs, int frames, int sampleRate, float *out);

    // Swaps in the snapshot to mix. A snapshot of another project (another id, or none) drops every
    // clip's state; a new snapshot of the same project keeps it, so an edit while playing does not
    // cut effect tails.
    void setProject(std::shared_ptr<const tovel::Project> project);
    std::shared_ptr<const tovel::Project> project() const;

    // Drops every clip's effect rack and stream, so that nothing runs on across a jump.
    void clearRacks();

    // Mixes offline on up to this many threads (the calling one among them): from where a mix
    // starts, every clip's sound is worked out ahead of the calls in steps of its own, so that the
    // samples depend neither on the calls' lengths nor on the threads (they differ from the real-time
    // path's only where an effect or a speed curve's retiming works per block). 0, as made: the
    // real-time path, which works within each call and neither allocates nor waits. From the mixing
    // thread.
    void setMixThreads(int threads);

private:
    struct ClipVoice;
    // A transition window of the track being mixed, with its package's curve.
    struct TransitionSpan {
        QString fromClipId;
        QString toClipId;
        tovel::TimeUs start = 0;
        tovel::TimeUs end = 0;
        QString curve;
    };

    // How far a clip sounds past its edges: across the windows of its transitions.
    struct Reach {
        tovel::TimeUs headUs = 0;
        tovel::TimeUs tailUs = 0;
    };

    // A clip of an offline run, with the track whose transitions shape its gain.
    struct AheadClip {
        const tovel::Clip *clip = nullptr;
        std::size_t track = 0;
    };

    void mixClip(const tovel::Clip &clip, const Reach &reach, tovel::TimeUs startUs, int frames, int sampleRate,
                 float *out);
    void mixAhead(const tovel::Project &project, tovel::TimeUs startUs, int frames, int sampleRate, float *out);
    void startAhead(const tovel::Project &project, tovel::TimeUs startUs, int sampleRate);
    // The transition windows of the track overlapping [startUs, lastFrameUs], and how far each of
    // its clips sounds past its edges across them.
    static void collectSpans(const tovel::Track &track, tovel::TimeUs startUs, tovel::TimeUs lastFrameUs,
                             QList<TransitionSpan> *spans, QHash<QString, Reach> *reach);
    // Adds the clip's sound to out, scaled by its gains (volume, fades, transitions); frame i is
    // that of originUs + (firstFrame + i) / sampleRate seconds.
    static void applyClipGain(const tovel::Clip &clip, const QList<TransitionSpan> &spans, tovel::TimeUs originUs,
                              qint64 firstFrame, int frames, int sampleRate, const float *source, float *out);
    static double spanGain(const QList<TransitionSpan> &spans, const QString &clipId, tovel::TimeUs t);
    std::shared_ptr<ClipVoice> voiceFor(const QString &clipId, bool create);
    void pruneVoices(const tovel::Project &project);

    mutable QMutex m_mutex; // guards m_project and m_voices
    std::shared_ptr<const tovel::Project> m_project;
    QHash<QString, std::shared_ptr<ClipVoice>> m_voices;

    // Mixing thread only.
    std::shared_ptr<const tovel::Project> m_lastMixed;
    QList<TransitionSpan> m_spans; // of the track being mixed, overlapping the block
    QHash<QString, Reach> m_reach; // of the track being mixed, by clip id
    std::vector<float> m_source;
    int m_threads = 0;

    // The offline run: its mixer, the clips of its sources, the spans of every track for the call,
    // and the run's frame where the next call continues it.
    std::unique_ptr<ClipSoundAhead> m_ahead;
    std::vector<AheadClip> m_aheadClips;
    std::vector<QList<TransitionSpan>> m_trackSpans;
    qint64 m_aheadNext = 0;
    std::atomic<bool> m_aheadStale{false}; // set by clearRacks: the next call starts a run afresh
};

// The clip's retimed source sound for [startUs, startUs + frames frames), silent where the clip
// does not sound: a fresh stream read once, for one-off use.
QList<float> readClipAudio(const tovel::Clip &clip, tovel::TimeUs startUs, int frames, int sampleRate);

// The clip's gain from a transition of its track at t: 1 outside every transition window.
double transitionAudioGain(const tovel::Track &track, const tovel::Clip &clip, tovel::TimeUs t);

// The gain of a fade position in [0, 1] on a fade curve.
double fadeCurveGain(tovel::FadeCurve curve, double x);

// The clip's fade gain (fade in times fade out) at timeline time t.
double clipFadeGain(const tovel::Clip &clip, tovel::TimeUs t);

// Samples above 0.95 in magnitude bend smoothly towards 1 instead of clipping; below, unchanged.
float softClipSample(float x);
