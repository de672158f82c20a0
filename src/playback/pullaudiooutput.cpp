#include "playback/pullaudiooutput.h"

#include <QAudioFormat>
#include <QAudioSink>
#include <QIODevice>
#include <QMediaDevices>
#include <QMetaObject>

namespace {

// A pull device: always claims data, never accepts writes, fills each read through the callback.
class PullDevice : public QIODevice {
public:
    explicit PullDevice(PullAudioOutput::Fill fill)
        : m_fill(std::move(fill))
    {
    }

    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override { return QIODevice::bytesAvailable() + 1048576; }

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        const int frames = int(std::min<qint64>(maxSize / 8, 1 << 24));
        if (!data || maxSize < 1 || frames < 1)
            return 0;
        const int written = m_fill(reinterpret_cast<float *>(data), frames);
        return 8 * qint64(std::clamp(written, 0, frames));
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    PullAudioOutput::Fill m_fill;
};

} // namespace

PullAudioOutput::PullAudioOutput(const QString &threadName, Fill fill)
{
    auto *device = new PullDevice(std::move(fill));
    // Unbuffered: each read of the sink reaches the fill as it is, where a buffered device would
    // read 16 KB ahead and hand that over after a stop, the old place's sound after a seek.
    device->open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    m_device = device;
    m_thread.setObjectName(threadName);
    m_device->moveToThread(&m_thread);
    m_thread.start(QThread::InheritPriority);
}

PullAudioOutput::~PullAudioOutput()
{
    QMetaObject::invokeMethod(m_device, [this] { deleteSink(); }, Qt::BlockingQueuedConnection);
    m_thread.quit();
    m_thread.wait();
    delete m_device;
}

void PullAudioOutput::deleteSink()
{
    if (!m_sink)
        return;
    m_sink->stop();
    delete m_sink;
    m_sink = nullptr;
}

void PullAudioOutput::start(int sampleRate)
{
    const int rate = std::max(1, sampleRate);
    QMetaObject::invokeMethod(
        m_device,
        [this, rate] {
            if (m_sink && m_sampleRate != rate)
                deleteSink();
            if (!m_sink) {
                QAudioFormat format;
                format.setSampleFormat(QAudioFormat::Float);
                format.setChannelCount(2);
                format.setSampleRate(rate);
                m_sink = new QAudioSink(QMediaDevices::defaultAudioOutput(), format, m_device);
                m_sampleRate = rate;
            }
            // A small buffer, a tenth of a second (the server grants about 70 ms); stop() drops
            // what it holds. Asked for less than about 70 ms the server's reports jitter by 20 ms
            // and it runs dry, and asked for 50 ms or less it takes a single block and never starts.
            m_sink->setBufferSize(8 * qsizetype(std::max(rate / 10, 4096)));
            m_sink->start(m_device);
        },
        Qt::BlockingQueuedConnection);
}

void PullAudioOutput::stop()
{
    QMetaObject::invokeMethod(
        m_device,
        [this] {
            if (m_sink) {
                // Flushes the stream first, so that what is held is not heard after the stop.
                m_sink->reset();
                m_sink->stop();
            }
        },
        Qt::BlockingQueuedConnection);
}

qint64 PullAudioOutput::processedUSecs() const
{
    return m_sink ? m_sink->processedUSecs() : 0;
}

int PullAudioOutput::sampleRate() const
{
    return m_sampleRate;
}

