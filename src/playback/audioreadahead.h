#pragma once

#include "model/timeus.h"

#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class QThread;

// Runs a sound source ahead of an audio output, on a thread of its own, so that the output's thread
// only copies finished frames: decoding, retiming and effect setup (which wait for reader threads,
// allocate and lock) never happen on it. The source is asked for consecutive blocks from the
// position playback starts at; reading continues where the last read ended. A read from another
// position (a seek) makes the source start again there, the output getting silence meanwhile.
class AudioReadAhead {
public:
    // Fills `frames` interleaved stereo frames from startUs at sampleRate into out.
    using Source = std::function<void(tovel::TimeUs startUs, int frames, int sampleRate, float *out)>;

    AudioReadAhead(Source source, const QString &threadName);
    ~AudioReadAhead();
    AudioReadAhead(const AudioReadAhead &) = delete;
    AudioReadAhead &operator=(const AudioReadAhead &) = delete;

    // Drops what is buffered, has the source start at startUs and waits (briefly) until the first
    // frames are ready, so that playback begins with sound. Only while read() cannot run. The rate
    // is limited to 1 .. 192000.
    void start(tovel::TimeUs startUs, int sampleRate);
    // Stops asking the source for more. Only while read() cannot run.
    void stop();

    // The output's thread: writes `frames` frames from startUs into out and returns how many came
    // from the source; the rest is silence. Allocates nothing and takes no lock.
    int read(tovel::TimeUs startUs, int frames, float *out);

    // Reads that found fewer frames ready than they needed, since construction.
    std::uint64_t underruns() const;
    // Frames buffered ahead of the reader.
    int bufferedFrames() const;

private:
    void run();
    void wake();
    void requestRestart(tovel::TimeUs startUs, int sampleRate);
    void serveRestart(std::uint32_t epoch);
    void copyOut(std::uint64_t from, int frames, float *out) const;

    Source m_source;
    std::unique_ptr<QThread> m_thread;

    // Interleaved, room for the highest rate. Left uninitialised: only written frames are read,
    // and the pages past what the rate in use reaches are never touched, so never resident.
    std::unique_ptr<float[]> m_ring;

    // Written by the reader (or by start), read by the producer.
    std::atomic<std::int64_t> m_requestUs{0};
    std::atomic<int> m_requestRate{48000};
    std::atomic<std::uint32_t> m_requestEpoch{0};
    // Written by the producer when it has served a request; the reader uses the ring only while
    // the served epoch equals the one it asked for.
    std::atomic<std::uint32_t> m_servedEpoch{0};
    tovel::TimeUs m_originUs = 0;      // time of the frame numbered m_originFrame
    std::uint64_t m_originFrame = 0;
    int m_rate = 48000;                 // of the served request
    int m_capacity = 0;                 // frames of the ring in use at that rate

    std::atomic<std::uint64_t> m_written{0}; // frames ever written (producer)
    std::atomic<std::uint64_t> m_read{0};    // frames ever read or dropped (reader)
    std::atomic<bool> m_active{false};
    std::atomic<bool> m_quit{false};
    std::atomic<std::uint32_t> m_wake{0};
    std::atomic<std::uint64_t> m_underruns{0};
};
