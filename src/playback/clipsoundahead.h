#pragma once

#include "model/project.h"

#include <condition_variable>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

// The clips' own sounds for an offline mix (export, analysis), worked out ahead of it: from where the
// mix starts, each clip's stream and effect rack run on in steps of a fixed length, on up to n threads
// (the one taking the sound among them), one step of a clip at a time. Neither how the mix is asked
// for nor the number of threads changes what comes out, and a thread works on one clip for a whole
// step, where its effects' state stays in the processor's caches. The gains are the taker's.
class ClipSoundAhead {
public:
    // A clip to work out, and where its sound lies in the run's frames (frame 0 is the start).
    struct Source {
        const tovel::Clip *clip = nullptr; // lives as long as the run
        tovel::TimeUs headUs = 0;          // how far it sounds before its start and after its end
        tovel::TimeUs tailUs = 0;
        qint64 firstFrame = 0;             // the first frame of its sound,
        qint64 endFrame = 0;               // and the first after it, without its effects' tail
    };
    // Frames of a source's sound, interleaved stereo, handed to the taker: [first, first + count).
    using Add = std::function<void(std::size_t source, qint64 first, int count, const float *frames)>;

    // The longest window take() accepts.
    static constexpr int kMaxWindow = 16384;

    explicit ClipSoundAhead(int threads);
    ~ClipSoundAhead();
    ClipSoundAhead(const ClipSoundAhead &) = delete;
    ClipSoundAhead &operator=(const ClipSoundAhead &) = delete;

    // Starts afresh at originUs, at the rate; the sources in the order in which their sounds are
    // summed.
    void start(std::vector<Source> sources, tovel::TimeUs originUs, int sampleRate);
    // Ends the run: waits for the steps under way and drops every clip's state.
    void stop();
    bool running() const { return m_running; }
    int sampleRate() const { return m_rate; }
    tovel::TimeUs timeOfFrame(qint64 frame) const;

    // Hands the sound of every source sounding in [from, to) to add, source by source in their
    // order, in up to two pieces each. Waits for what is not ready yet, doing steps meanwhile.
    // Windows come one after the other, each from where the last ended (or later), at most
    // kMaxWindow long; what lies before a window is let go. A failure of a step (memory) is thrown
    // here, on the taker's thread.
    void take(qint64 from, qint64 to, const Add &add);

private:
    struct Lane;

    void helpLoop();
    // A lane that can do a step now, the one furthest behind; prefer is taken when it can. Lock held.
    Lane *pick(Lane *prefer);
    // Does one step of the lane; the lock is held on entry and exit, released during the work.
    void step(std::unique_lock<std::mutex> &lock, Lane &lane);
    void work(Lane &lane, qint64 produced, int frames);
    void begin(Lane &lane);

    int m_threads = 1;
    int m_rate = 48000;
    tovel::TimeUs m_originUs = 0;
    bool m_running = false; // the taker's thread only

    std::mutex m_mutex; // guards everything below but the lanes' working state
    std::condition_variable m_wake;
    std::vector<std::unique_ptr<Lane>> m_lanes; // in summing order
    std::vector<std::size_t> m_live;            // lanes not yet let go, in summing order
    qint64 m_released = 0;                      // frames before this are let go
    bool m_open = false;                        // steps may be started
    int m_busy = 0;                             // steps under way
    bool m_quit = false;
    std::exception_ptr m_error;
    std::vector<std::thread> m_helpers;
};
