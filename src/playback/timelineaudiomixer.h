#pragma once

#include "model/project.h"

#include <QHash>
#include <QList>
#include <QMutex>
#include <QString>

#include <memory>
#include <vector>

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
// mix (export, analysis) may have the clips of each call mixed on several threads: the samples are
// the same as on one.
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

    // Up to this many threads (the calling one among them) mix the clips of a call. For offline
    // mixing only: the real-time path keeps 1, which neither allocates nor waits.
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

    // A clip to mix in the block, with the transition windows of its track.
    struct ClipJob {
        const tovel::Clip *clip = nullptr;
        Reach reach;
        const QList<TransitionSpan> *spans = nullptr;
        int earlierOfFile = -1; // the job before it that reads the same file
    };
    struct ThreadedMix;

    void mixClip(const tovel::Clip &clip, const Reach &reach, tovel::TimeUs startUs, int frames, int sampleRate,
                 float *out);
    void mixClipsThreaded(const std::vector<ClipJob> &jobs, tovel::TimeUs startUs, int frames, int sampleRate,
                          float *out);
    // Scales the clip's sound by its gains (volume, fades, transitions); with out given, the scaled
    // sound is added to out and source stays as it is.
    static void applyClipGain(const tovel::Clip &clip, const QList<TransitionSpan> &spans, tovel::TimeUs startUs,
                              int frames, int sampleRate, float *source, float *out);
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
    int m_threads = 1;
    std::unique_ptr<ThreadedMix> m_threaded; // made on the first threaded call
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
