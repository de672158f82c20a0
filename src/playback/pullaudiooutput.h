#pragma once

#include <QString>
#include <QThread>

#include <functional>

class QAudioSink;
class QIODevice;

// An audio output that pulls its sound: a QAudioSink for the default output device on a thread of
// its own, reading interleaved stereo float from a device that asks the owner's callback for each
// block. The sink is created, started, stopped and deleted on that thread with blocking calls, so it
// runs before start() returns and is quiet after stop() returns.
class PullAudioOutput {
public:
    // Fills `frames` interleaved stereo frames into out and returns how many it wrote; called on the
    // output's thread whenever the sink wants sound.
    using Fill = std::function<int(float *out, int frames)>;

    PullAudioOutput(const QString &threadName, Fill fill);
    ~PullAudioOutput();
    PullAudioOutput(const PullAudioOutput &) = delete;
    PullAudioOutput &operator=(const PullAudioOutput &) = delete;

    // Starts pulling at the sample rate. A sink made for another rate is made again, so that a
    // project at another rate never plays at the wrong speed and pitch.
    void start(int sampleRate);
    // Drops what the sink and the sound server still hold and stops at once, without playing it out.
    void stop();

    // The sink's processed time in microseconds (0 without a sink); on the output's thread, from
    // inside the fill callback.
    qint64 processedUSecs() const;
    // The rate of the present sink; 0 before the first start.
    int sampleRate() const;

private:
    void deleteSink();

    QThread m_thread;
    QIODevice *m_device = nullptr; // lives on m_thread; deleted by the destructor
    QAudioSink *m_sink = nullptr;  // child of m_device; touched only on m_thread
    int m_sampleRate = 0; // written on m_thread inside blocking calls
};
