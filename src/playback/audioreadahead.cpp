#include "playback/audioreadahead.h"

#include <QThread>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

using tovel::TimeUs;

namespace {

// Frames the source is asked for at a time.
constexpr int kBlockFrames = 1024;
// A read starting this close to where the last one ended continues it.
constexpr TimeUs kContinueToleranceUs = 2000;
// How long start() waits for the first frames at most, and how many it waits for.
constexpr auto kPrimeTimeout = std::chrono::milliseconds(500);
constexpr int kPrimeFrames = 4 * kBlockFrames;
// The ring is sized once for the highest rate.
constexpr int kMaxRate = 192000;

// About a quarter second ahead: enough to ride out a busy machine, short enough that an edit made
// while playing is heard soon.
int capacityFor(int rate)
{
    return std::max(4 * kBlockFrames, (rate / 4 + kBlockFrames - 1) / kBlockFrames * kBlockFrames);
}

TimeUs framesToUs(std::int64_t frames, int rate)
{
    return frames * 1000000 / rate;
}

// The whole frames in a span of at least 0, to the nearest: the times passed around are frame
// starts truncated to microseconds, so a span between two of them is within a few microseconds of
// whole frames (truncating it would land a frame early).
std::uint64_t usToFrames(TimeUs us, int rate)
{
    return std::uint64_t((us * rate + 500000) / 1000000);
}

} // namespace

AudioReadAhead::AudioReadAhead(Source source, const QString &threadName)
    : m_source(std::move(source))
    , m_ring(new float[2 * std::size_t(capacityFor(kMaxRate))])
{
    m_thread.reset(QThread::create([this] { run(); }));
    m_thread->setObjectName(threadName);
    m_thread->start(QThread::InheritPriority);
}

AudioReadAhead::~AudioReadAhead()
{
    m_quit.store(true);
    wake();
    m_thread->wait();
}

void AudioReadAhead::wake()
{
    m_wake.fetch_add(1, std::memory_order_release);
    m_wake.notify_one();
}

void AudioReadAhead::start(TimeUs startUs, int sampleRate)
{
    m_active.store(true);
    requestRestart(startUs, std::clamp(sampleRate, 1, kMaxRate));

    const auto deadline = std::chrono::steady_clock::now() + kPrimeTimeout;
    while (std::chrono::steady_clock::now() < deadline) {
        if (m_servedEpoch.load(std::memory_order_acquire) == m_requestEpoch.load() &&
            bufferedFrames() >= std::min(kPrimeFrames, m_capacity))
            break;
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
}

void AudioReadAhead::stop()
{
    m_active.store(false);
    wake();
}

void AudioReadAhead::requestRestart(TimeUs startUs, int sampleRate)
{
    m_requestUs.store(startUs, std::memory_order_relaxed);
    m_requestRate.store(sampleRate, std::memory_order_relaxed);
    m_requestEpoch.fetch_add(1, std::memory_order_release);
    wake();
}

std::uint64_t AudioReadAhead::underruns() const
{
    return m_underruns.load(std::memory_order_relaxed);
}

int AudioReadAhead::bufferedFrames() const
{
    return int(m_written.load(std::memory_order_acquire) - m_read.load(std::memory_order_acquire));
}

void AudioReadAhead::copyOut(std::uint64_t from, int frames, float *out) const
{
    const std::size_t capacity = std::size_t(m_capacity);
    std::size_t index = std::size_t(from % capacity);
    int done = 0;
    while (done < frames) {
        const int n = int(std::min<std::size_t>(std::size_t(frames - done), capacity - index));
        std::memcpy(out + 2 * std::size_t(done), m_ring.get() + 2 * index, sizeof(float) * 2 * std::size_t(n));
        done += n;
        index = 0;
    }
}

int AudioReadAhead::read(TimeUs startUs, int frames, float *out)
{
    if (!out || frames < 1)
        return 0;
    const std::uint32_t epoch = m_requestEpoch.load(std::memory_order_relaxed);
    if (m_servedEpoch.load(std::memory_order_acquire) != epoch) {
        // The source is starting again elsewhere.
        std::memset(out, 0, sizeof(float) * 2 * std::size_t(frames));
        return 0;
    }

    const int rate = m_rate;
    std::uint64_t readFrame = m_read.load(std::memory_order_relaxed);
    const std::uint64_t written = m_written.load(std::memory_order_acquire);
    const TimeUs bufferedUs = m_originUs + framesToUs(std::int64_t(readFrame - m_originFrame), rate);
    const TimeUs behindUs = startUs - bufferedUs;
    if (std::abs(behindUs) > kContinueToleranceUs) {
        // Counted from the origin, so that only the read's own and the origin's truncation add up.
        const std::uint64_t late =
            behindUs > 0 ? m_originFrame + usToFrames(startUs - m_originUs, rate) - readFrame : 0;
        if (behindUs < 0 || late > written - readFrame) {
            // Somewhere the source has not been: start it again just after this read, which the
            // next read then continues.
            std::memset(out, 0, sizeof(float) * 2 * std::size_t(frames));
            requestRestart(startUs + framesToUs(frames, rate), rate);
            return 0;
        }
        // Frames that came too late to play are dropped.
        readFrame += late;
    }

    const int n = int(std::min<std::uint64_t>(std::uint64_t(frames), written - readFrame));
    copyOut(readFrame, n, out);
    if (n < frames) {
        std::memset(out + 2 * std::size_t(n), 0, sizeof(float) * 2 * std::size_t(frames - n));
        m_underruns.fetch_add(1, std::memory_order_relaxed);
    }
    m_read.store(readFrame + std::uint64_t(n), std::memory_order_release);
    wake();
    return n;
}

void AudioReadAhead::serveRestart(std::uint32_t epoch)
{
    // The reader leaves the ring alone until it sees this epoch served, so the producer may move
    // the read position here.
    const std::uint64_t readFrame = m_read.load(std::memory_order_acquire);
    m_written.store(readFrame, std::memory_order_release);
    m_originFrame = readFrame;
    m_originUs = m_requestUs.load(std::memory_order_relaxed);
    m_rate = std::max(1, m_requestRate.load(std::memory_order_relaxed));
    m_capacity = capacityFor(m_rate);
    m_servedEpoch.store(epoch, std::memory_order_release);
}

void AudioReadAhead::run()
{
    std::vector<float> block(2 * std::size_t(kBlockFrames));
    while (!m_quit.load()) {
        const std::uint32_t seen = m_wake.load(std::memory_order_acquire);
        const std::uint32_t epoch = m_requestEpoch.load(std::memory_order_acquire);
        if (epoch != m_servedEpoch.load(std::memory_order_relaxed))
            serveRestart(epoch);

        bool produced = false;
        while (m_active.load() && !m_quit.load() && m_requestEpoch.load(std::memory_order_acquire) == epoch) {
            const std::uint64_t written = m_written.load(std::memory_order_relaxed);
            const std::uint64_t readFrame = m_read.load(std::memory_order_acquire);
            if (written - readFrame + kBlockFrames > std::uint64_t(m_capacity))
                break;
            const TimeUs t = m_originUs + framesToUs(std::int64_t(written - m_originFrame), m_rate);
            // A source with nothing to play may leave the block as it is.
            std::fill(block.begin(), block.end(), 0.0f);
            m_source(t, kBlockFrames, m_rate, block.data());
            // A restart asked for meanwhile makes this block worthless.
            if (m_requestEpoch.load(std::memory_order_acquire) != epoch)
                break;
            const std::size_t capacity = std::size_t(m_capacity);
            std::size_t index = std::size_t(written % capacity);
            for (int done = 0; done < kBlockFrames;) {
                const int n = int(std::min<std::size_t>(std::size_t(kBlockFrames - done), capacity - index));
                std::memcpy(m_ring.get() + 2 * index, block.data() + 2 * std::size_t(done),
                            sizeof(float) * 2 * std::size_t(n));
                done += n;
                index = 0;
            }
            m_written.store(written + kBlockFrames, std::memory_order_release);
            produced = true;
        }
        if (!produced && m_wake.load(std::memory_order_acquire) == seen && !m_quit.load())
            m_wake.wait(seen, std::memory_order_acquire);
    }
}
