#pragma once

#include "model/timeus.h"

#include <QMutex>

#include <atomic>
#include <cstdint>
#include <functional>

// The time keeper of a player. position() is where the picture is: what the audio output reports
// as processed, carried on by a steady clock between reports, and never backwards within a run.
// framePosition() is where the sound is being written: the run's start plus the frames handed to
// the output, so that every block continues exactly where the last one ended.
//
// The owner's thread resets, starts, stops and polls position(); the audio thread calls
// framePosition(), addFrames() and updateFromDevice(), and seeks while a run's first frame is not
// ready yet. A seek while playing writes the start while the audio thread reads it, so the start,
// the rate and the counts are atomics.
//
// The output's report counts from the output's start, not the run's: after a seek while playing it
// goes on counting, and the run's first frame is heard only once the output has played what it was
// handed before. So each run remembers the output's count at its first frame and follows the
// reports from there.
//
// A report never counts for more than the time since the run's first frame was handed over: an
// output that is starting claims some milliseconds played at once, which would run the picture
// ahead of the sound until later reports caught up. Until the reports keep the output's own pace,
// the position is held a block behind that time as well: the sound server takes each block a
// block ahead of playing it, so the run's first frame is heard a block after it was handed over,
// as every later one is, while the first reports count that block as played already.
//
// An output that stops taking sound for a while (a sound server may hold a new stream back for up
// to two seconds, a stall) sends no reports, and the position runs on from its last one. When its
// reports come again far behind the picture, the picture does not wait for them: it keeps its
// time, and the sound is brought to it, the sound the output was too late for being left out.
class PlaybackClock {
public:
    // A monotonic clock in nanoseconds.
    using TimeSource = std::function<std::int64_t()>;

    // Without a time source the steady clock is used (nowNs); tests pass their own.
    explicit PlaybackClock(TimeSource now = {});

    // The steady clock in nanoseconds.
    static std::int64_t nowNs();

    // Prepares a run at positionUs (at least 0) without starting it; a rate below 1 counts as 1.
    void reset(tovel::TimeUs positionUs, int sampleRate);
    // Starts a run from the held position, with an output that starts counting anew.
    void start();
    // A seek while running: a new run from positionUs (at least 0) on the output that goes on
    // playing; the position stays there until the output plays the run's first frame. While
    // stopped, as reset at the present rate.
    void seek(tovel::TimeUs positionUs);
    // Ends the run; the position stays where it was.
    void stop();
    // As stop, and clears the frame count in every case (for the owners' destructors).
    void stopAndClear();

    tovel::TimeUs position();
    // What the output's reports alone say now (position() without its never-backwards floor); the
    // held position while stopped.
    tovel::TimeUs audioTimeUs();
    tovel::TimeUs framePosition() const;
    void addFrames(std::int64_t frames);
    // Frames handed to the output that belong to no place of the run (silence while a seek gets
    // ready): counted as the output's, not as the run's, so the run's first frame comes after them.
    void addSilence(std::int64_t frames);
    void updateFromDevice(std::int64_t processedUs);

    bool isRunning() const;
    int sampleRate() const;

private:
    std::int64_t now() const;
    // With the mutex held.
    tovel::TimeUs candidate(std::int64_t nowNs) const;
    // Forgets the run's first block and its start hold; with the mutex held.
    void clearRunStart();
    // What the reports alone give, before the hold of a starting output; with the mutex held.
    tovel::TimeUs reported(tovel::TimeUs startUs, std::int64_t nowNs) const;
    // Moves the sound to the picture at pictureUs after the output fell behind; with the mutex
    // held, on the audio thread.
    void catchUp(tovel::TimeUs pictureUs);

    std::atomic<tovel::TimeUs> m_startUs{0};
    std::atomic<tovel::TimeUs> m_heldUs{0};
    std::atomic<std::uint64_t> m_framesWritten{0};
    std::atomic<bool> m_running{false};
    std::atomic<int> m_sampleRate{48000};
    // Frames handed to the output since it started; the run's base is still to be taken from it.
    std::atomic<std::uint64_t> m_outputFrames{0};
    std::atomic<bool> m_basePending{false};

    QMutex m_mutex; // guards the ten fields below
    tovel::TimeUs m_deviceProcessedUs = 0;
    std::int64_t m_deviceStampNs = 0; // 0: no report in this run yet
    tovel::TimeUs m_baseUs = 0;       // the output's count at the run's first frame
    std::int64_t m_firstBlockNs = 0;  // when the run's first frame was handed over; 0: not yet
    std::int64_t m_firstBlockLengthNs = 0; // the length of the run's first block
    bool m_startSettled = false;      // the reports of this run have kept the output's own pace
    std::int64_t m_paceStampNs = 0;   // the report the pace is measured from; 0: none yet
    tovel::TimeUs m_paceProcessedUs = 0;
    std::int64_t m_startStampNs = 0;
    tovel::TimeUs m_lastReportedUs = 0;

    TimeSource m_now;
};
