#pragma once

// Records what the sound server's default output plays, through its monitor, with the server's own
// recording tool: the sound a listener would hear from the players under test, with the time each
// frame arrived, so that a player's position can be taken at the moment a sound was heard. Needs the
// private sound server that scripts/test starts.
#include "model/timeus.h"

#include <QAudioDevice>
#include <QByteArray>
#include <QDeadlineTimer>
#include <QMediaDevices>
#include <QProcess>
#include <QString>

#include <algorithm>
#include <chrono>
#include <utility>
#include <cmath>
#include <cstring>
#include <limits>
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
        // Whatever arrives while the caller's event loop runs is taken at once, with its time.
        QObject::connect(&m_process, &QProcess::readyReadStandardOutput, [this] { take(); });
        const QDeadlineTimer deadline(10000);
        while (m_bytes.isEmpty() && !deadline.hasExpired() && m_process.state() == QProcess::Running) {
            m_process.waitForReadyRead(100);
            take();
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
                take();
            }
            m_process.disconnect();
            m_process.terminate();
            m_process.waitForFinished(5000);
            take();
        }
        std::vector<float> samples(std::size_t(m_bytes.size()) / (2 * sizeof(float)) * 2);
        // An empty vector's data() may be null, which memcpy must not be given even for 0 bytes.
        if (!samples.empty())
            std::memcpy(samples.data(), m_bytes.constData(), samples.size() * sizeof(float));
        m_bytes.clear();
        return samples;
    }

    // The steady-clock time in seconds (since its epoch) at which the recorded frame reached the
    // recorder: the earliest that any arrival allows, given that frames come at the rate, so that
    // late hand-overs do not count. After stop(); negative for a frame never recorded.
    double secondsOfFrame(std::size_t frame) const
    {
        double best = std::numeric_limits<double>::max();
        for (const Arrival &a : m_arrivals)
            if (a.frames > frame)
                best = std::min(best, a.seconds - double(a.frames - frame) / kRate);
        return best == std::numeric_limits<double>::max() ? -1.0 : best;
    }

    static double steadySeconds()
    {
        return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
    }

private:
    struct Arrival {
        double seconds;
        std::size_t frames; // recorded frames once this arrival was in
    };

    void take()
    {
        const QByteArray more = m_process.readAllStandardOutput();
        if (more.isEmpty())
            return;
        m_bytes += more;
        m_arrivals.push_back({steadySeconds(), std::size_t(m_bytes.size()) / (2 * sizeof(float))});
    }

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
    std::vector<Arrival> m_arrivals;
};

// A player's position at a steady-clock time (OutputRecorder::steadySeconds), between the positions
// seen around it (time, position); held where the next one is behind (a seek back).
inline double playheadAt(const std::vector<std::pair<double, TimeUs>> &ticks, double seconds)
{
    if (ticks.empty())
        return 0.0;
    auto next = std::upper_bound(ticks.begin(), ticks.end(), seconds,
                                 [](double s, const std::pair<double, TimeUs> &t) { return s < t.first; });
    if (next == ticks.begin())
        return double(ticks.front().second);
    const auto &before = *(next - 1);
    if (next == ticks.end() || next->second < before.second)
        return double(before.second);
    const double f = (seconds - before.first) / std::max(1e-9, next->first - before.first);
    return double(before.second) + f * double(next->second - before.second);
}

// The first frame of every click (louder than the threshold after 100 ms of quiet).
inline std::vector<std::size_t> clickOnsets(const std::vector<float> &x, float threshold = 0.1f)
{
    std::vector<std::size_t> onsets;
    std::size_t quietFrom = 0;
    for (std::size_t i = 0; i < x.size(); ++i) {
        if (std::fabs(x[i]) <= threshold)
            continue;
        if (onsets.empty() || i >= quietFrom)
            onsets.push_back(i);
        quietFrom = i + 4800;
    }
    return onsets;
}

} // namespace tovel::test
