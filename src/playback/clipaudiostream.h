#pragma once

#include "model/project.h"
#include "playback/audioretimer.h"

#include <memory>
#include <vector>

class ClipDecoder;

// The sound of one clip, read block after block: decoded, reversed and retimed as its speed or
// speed curve says, silent where the clip does not sound. A read that continues the previous one
// (it starts where that ended, within 2 ms, for a clip with unchanged source timing at the same
// rate; a moved end is followed) reads the source on where it stopped and keeps the one retimer
// running, so retimed sound has no seams. Any other read starts afresh there: the source is sought
// and a new retimer is settled with a short lead-in of the sound before that point. One thread at a
// time.
class ClipAudioStream {
public:
    ClipAudioStream();
    ~ClipAudioStream();
    ClipAudioStream(const ClipAudioStream &) = delete;
    ClipAudioStream &operator=(const ClipAudioStream &) = delete;

    // Writes `frames` interleaved stereo frames of the clip's sound from startUs into out. For
    // headUs before the clip's start and tailUs after its end the clip sounds on from its media
    // beyond its edges (a transition across its cut), where the media has sound there.
    void read(const tovel::Clip &clip, tovel::TimeUs startUs, int frames, int sampleRate, float *out,
              tovel::TimeUs headUs = 0, tovel::TimeUs tailUs = 0);
    // Forgets the position: the next read starts afresh.
    void reset();
    // Where a read continuing the last one would start; -1 before the first read.
    tovel::TimeUs nextUs() const;
    // Decodes on a decoder of the stream's own, on the reading thread, instead of the file's shared
    // reader: what it reads then does not depend on what other clips of the file read meanwhile.
    // For offline mixing, where every clip has a stream and a thread of its own.
    void usePrivateDecoder();

private:
    // What decides which source sound belongs to which timeline moment.
    struct Timing {
        QString path;
        tovel::TimeUs startUs = 0;
        tovel::TimeUs srcInUs = 0;
        tovel::TimeUs srcOutUs = 0;
        double speed = 1.0;
        bool reverse = false;
        QList<tovel::SpeedCurvePoint> curve;
        int sampleRate = 0;
        tovel::TimeUs headUs = 0;

        bool operator==(const Timing &) const = default;
    };

    void restart(const tovel::Clip &clip, tovel::TimeUs startUs);
    // Where the clip's sound (with its head and tail) begins and ends in stream frames.
    void placeClip(const tovel::Clip &clip);
    tovel::TimeUs timeOfFrame(qint64 frame) const;
    // The next n frames of the clip's own retimed sound.
    void produce(const tovel::Clip &clip, qint64 firstFrame, int n, float *out);
    // The next n source frames in playing order (backwards for a reversed clip).
    void nextSource(float *out, int n);
    void decodeChunk();
    // Source frames at the output rate from the file's reader or the private decoder; the count
    // written.
    int decodeSource(tovel::TimeUs sourceUs, int frames, float *out);

    Timing m_timing;
    tovel::TimeUs m_tailUs = 0;
    bool m_started = false;
    tovel::TimeUs m_originUs = 0; // the time of stream frame 0
    qint64 m_frames = 0;          // frames read since the start
    qint64 m_soundStart = 0;      // first stream frame of the clip's sound
    qint64 m_soundEnd = 0;        // first stream frame after it
    bool m_direct = false;        // plays at speed 1: no retimer
    bool m_curved = false;
    tovel::AudioRetimer m_retimer;
    qint64 m_discard = 0; // retimed frames of the lead-in still to drop

    // Source cursor, in frames at the output rate: the next frame to play (forwards) or the frame
    // after it (backwards).
    qint64 m_sourceFrame = 0;
    std::vector<float> m_chunk; // decoded, in playing order
    int m_chunkOffset = 0;      // frames of m_chunk already used
    int m_chunkFrames = 0;
    std::vector<float> m_backwards; // a backwards chunk before it is turned round
    std::vector<float> m_work;
    bool m_private = false;
    std::unique_ptr<ClipDecoder> m_decoder; // the private one, opened on m_decoderPath
    QString m_decoderPath;
};
