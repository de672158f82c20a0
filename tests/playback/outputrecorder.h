#pragma once

// Records what the sound server's default output plays, through its monitor, with the server's own
// recording tool: the sound a listener would hear from the players under test. Needs the private
// sound server that scripts/test starts.
#include <QAudioDevice>
#include <QByteArray>
#include <QDeadlineTimer>
#include <QMediaDevices>
#include <QProcess>
#include <QString>

#include <cmath>
#include <cstring>
#include <vector>

namespace tovel::test {

class OutputRecorder {
public:
    static constexpr int kRate = 48000;

    ~OutputRecorder() { stop(); }

    // Starts recording and returns once the recording runs (the monitor of the idle output sends
    // silence), so that nothing played afterwards is missed however slowly the recorder starts;
    // false with the reason when there is no output or no recorder.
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
        if (!m_process.waitForStarted(10000)) {
            *error = QStringLiteral("cannot start parec: %1").arg(m_process.errorString());
            return false;
        }
        const QDeadlineTimer deadline(10000);
        while (m_bytes.isEmpty() && !deadline.hasExpired() && m_process.state() == QProcess::Running) {
            m_process.waitForReadyRead(100);
            m_bytes += m_process.readAllStandardOutput();
        }
        if (m_bytes.isEmpty()) {
            *error = QStringLiteral("parec records nothing");
            return false;
        }
        return true;
    }

    // Stops and returns what was recorded, as interleaved stereo frames. The players' last sound
    // may still be on its way through the server and the recorder, so recording goes on until it
    // ends in a fifth of a second of silence (at most 10 s): call it once the players are quiet.
    std::vector<float> stop()
    {
        if (m_process.state() != QProcess::NotRunning) {
            const QDeadlineTimer deadline(10000);
            while (!endsInSilence() && !deadline.hasExpired() && m_process.state() == QProcess::Running) {
                m_process.waitForReadyRead(100);
                m_bytes += m_process.readAllStandardOutput();
            }
            m_process.terminate();
            m_process.waitForFinished(5000);
            m_bytes += m_process.readAllStandardOutput();
        }
        std::vector<float> samples(std::size_t(m_bytes.size()) / (2 * sizeof(float)) * 2);
        // An empty vector's data() may be null, which memcpy must not be given even for 0 bytes.
        if (!samples.empty())
            std::memcpy(samples.data(), m_bytes.constData(), samples.size() * sizeof(float));
        m_bytes.clear();
        return samples;
    }

private:
    bool endsInSilence() const
    {
        constexpr qsizetype kTailSamples = 2 * kRate / 5;
        const qsizetype samples = m_bytes.size() / qsizetype(2 * sizeof(float)) * 2;
        if (samples < kTailSamples)
            return false;
        for (qsizetype i = samples - kTailSamples; i < samples; ++i) {
            float sample = 0.0f;
            std::memcpy(&sample, m_bytes.constData() + i * qsizetype(sizeof(float)), sizeof(float));
            if (std::abs(sample) > 1e-4f)
                return false;
        }
        return true;
    }

    QProcess m_process;
    QByteArray m_bytes;
};

} // namespace tovel::test
