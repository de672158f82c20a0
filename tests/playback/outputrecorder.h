#pragma once

// Records what the sound server's default output plays, through its monitor, with the server's own
// recording tool: the sound a listener would hear from the players under test. Needs the private
// sound server that scripts/test starts.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QAudioDevice>
#include <QMediaDevices>
#include <QProcess>
#include <QString>

#include <cstring>
#include <functional>
#include <vector>

namespace tovel::test {

class OutputRecorder {
public:
    static constexpr int kRate = 48000;

    ~OutputRecorder() { stop(); }

    // Starts recording; false with the reason when there is no output or no recorder.
    bool start(QString *error)
    {
        if (QMediaDevices::audioOutputs().isEmpty()) {
            *error = QStringLiteral("no audio output (run the tests through scripts/test)");
            return false;
        }
        m_process.start(QStringLiteral("parec"),
                        {QStringLiteral("--device=@DEFAULT_MONITOR@"), QStringLiteral("--format=float32le"),
                         QStringLiteral("--rate=%1").arg(kRate), QStringLiteral("--channels=2"),
                         QStringLiteral("--raw"), QStringLiteral("--latency-msec=20")});
        if (!m_process.waitForStarted(5000)) {
            *error = QStringLiteral("cannot start parec: %1").arg(m_process.errorString());
            return false;
        }
        return true;
    }

    // Stops and returns what was recorded, as interleaved stereo frames.
    std::vector<float> stop()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.terminate();
            m_process.waitForFinished(5000);
        }
        const QByteArray bytes = m_process.readAllStandardOutput();
        std::vector<float> samples(std::size_t(bytes.size()) / sizeof(float));
        // An empty vector's data() may be null, which memcpy must not be given even for 0 bytes.
        if (!samples.empty())
            std::memcpy(samples.data(), bytes.constData(), samples.size() * sizeof(float));
        m_recorded.insert(m_recorded.end(), samples.begin(), samples.end());
        std::vector<float> all;
        all.swap(m_recorded);
        return all;
    }

private:
    QProcess m_process;
    std::vector<float> m_recorded;
};

// Runs the event loop until the condition holds or the time is up; whether it held.
inline bool runUntil(const std::function<bool()> &condition, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

} // namespace tovel::test
