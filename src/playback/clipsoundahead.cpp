#include "playback/clipsoundahead.h"

#include "playback/audiofx/audioeffectcatalog.h"
#include "playback/audiofx/audioeffectrack.h"
#include "playback/clipaudiostream.h"

#include <algorithm>

using tovel::TimeUs;

namespace {

// Frames of a clip worked out per step: eight of the racks' blocks, so that a step runs long enough
// on one clip for its effects' state to stay in the caches, and short enough that the threads share
// the clips evenly.
constexpr int kStep = 8192;
// Frames of a clip's sound held ahead of the taker (a whole number of steps, so that no step wraps).
constexpr int kRing = 8 * kStep;
static_assert(ClipSoundAhead::kMaxWindow + kStep <= kRing, "a window and a step fit the ring");
// Frames run through a rack per step while it is prerolled.
constexpr int kPrerollStepFrames = 8192;

} // namespace

// The clip's stream and rack, used only by the thread that holds the lane's claim.
struct ClipSoundAheadWork {
    ClipAudioStream stream;
    tovel::AudioEffectRack rack;
    bool processing = false;
    std::vector<float> preroll;
};

struct ClipSoundAhead::Lane {
    Source source;
    // Guarded by the mutex.
    qint64 first = 0;    // the first frame worked out: the source's, not before the run's start
    qint64 end = 0;      // the first frame after the sound; with the effects' tail once begun
    qint64 produced = 0; // the next frame to work out
    bool begun = false;
    bool claimed = false;
    bool done = false;
    // The claim's holder's; the worked-out part of the ring is read by the taker.
    std::unique_ptr<ClipSoundAheadWork> work;
    std::vector<float> ring; // kRing frames; frame f at (f - first) % kRing
};

ClipSoundAhead::ClipSoundAhead(int threads)
    : m_threads(std::max(1, threads))
{
    for (int i = 1; i < m_threads; ++i)
        m_helpers.emplace_back([this] { helpLoop(); });
}

ClipSoundAhead::~ClipSoundAhead()
{
    stop();
    {
        const std::lock_guard lock(m_mutex);
        m_quit = true;
    }
    m_wake.notify_all();
    for (std::thread &helper : m_helpers)
        helper.join();
}

TimeUs ClipSoundAhead::timeOfFrame(qint64 frame) const
{
    return m_originUs + frame * 1000000 / m_rate;
}

void ClipSoundAhead::start(std::vector<Source> sources, TimeUs originUs, int sampleRate)
{
    stop();
    std::vector<std::unique_ptr<Lane>> lanes;
    lanes.reserve(sources.size());
    for (Source &source : sources) {
        auto lane = std::make_unique<Lane>();
        lane->first = std::max<qint64>(0, source.firstFrame);
        lane->end = source.endFrame;
        lane->produced = lane->first;
        lane->source = source;
        lanes.push_back(std::move(lane));
    }
    const std::lock_guard lock(m_mutex);
    // No step runs now: the helpers read these only in steps, after the lock.
    m_originUs = originUs;
    m_rate = std::max(1, sampleRate);
    m_lanes = std::move(lanes);
    m_live.clear();
    for (std::size_t i = 0; i < m_lanes.size(); ++i)
        m_live.push_back(i);
    m_released = 0;
    m_error = nullptr;
    m_open = true;
    m_running = true;
    m_wake.notify_all();
}

void ClipSoundAhead::stop()
{
    std::vector<std::unique_ptr<Lane>> dropped;
    {
        std::unique_lock lock(m_mutex);
        m_open = false;
        m_wake.wait(lock, [this] { return m_busy == 0; });
        dropped.swap(m_lanes);
        m_live.clear();
        m_error = nullptr;
    }
    m_running = false;
    // The lanes' decoders and racks are closed here, outside the lock.
}

ClipSoundAhead::Lane *ClipSoundAhead::pick(Lane *prefer)
{
    if (!m_open)
        return nullptr;
    const auto ready = [this](const Lane &lane) {
        if (lane.claimed || lane.done || lane.first >= m_released + kRing)
            return false;
        if (!lane.begun)
            return true;
        const qint64 frames = std::min<qint64>(kStep, lane.end - lane.produced);
        return lane.produced + frames - std::max(lane.first, m_released) <= kRing;
    };
    if (prefer && ready(*prefer))
        return prefer;
    Lane *best = nullptr;
    for (const std::size_t index : m_live) {
        Lane &lane = *m_lanes[index];
        if (ready(lane) && (!best || lane.produced < best->produced))
            best = &lane;
    }
    return best;
}

void ClipSoundAhead::step(std::unique_lock<std::mutex> &lock, Lane &lane)
{
    lane.claimed = true;
    ++m_busy;
    const bool begun = lane.begun;
    const qint64 produced = lane.produced;
    qint64 end = lane.end;
    lock.unlock();

    std::exception_ptr error;
    int frames = 0;
    try {
        if (!begun) {
            begin(lane);
            if (lane.work->processing)
                end += std::max(0, lane.work->rack.tailSamples());
        }
        frames = int(std::clamp<qint64>(end - produced, 0, kStep));
        if (frames > 0)
            work(lane, produced, frames);
    } catch (...) {
        error = std::current_exception();
        frames = 0;
        end = produced;
    }
    const bool done = produced + frames >= end;
    if (done)
        lane.work.reset(); // the decoder's file is closed as soon as the sound is worked out

    lock.lock();
    lane.claimed = false;
    --m_busy;
    lane.begun = true;
    lane.end = end;
    lane.produced = produced + frames;
    lane.done = done;
    if (error && !m_error)
        m_error = error;
    m_wake.notify_all();
}

void ClipSoundAhead::begin(Lane &lane)
{
    const tovel::Clip &clip = *lane.source.clip;
    auto work = std::make_unique<ClipSoundAheadWork>();
    work->stream.usePrivateDecoder();
    lane.ring.assign(2 * std::size_t(kRing), 0.0f);
    if (!clip.audioEffects.isEmpty()) {
        tovel::AudioEffectRack &rack = work->rack;
        work->processing = rack.configure(AudioEffectCatalog::resolveEffects(clip.audioEffects), m_rate);
        if (work->processing) {
            // The sound before the start through the chains, as a jump there would preroll them.
            rack.reset();
            const int tail = std::max(0, rack.tailSamples());
            work->preroll.resize(2 * std::size_t(std::min(tail, kPrerollStepFrames)));
            const TimeUs prerollStart = timeOfFrame(lane.first) - TimeUs(tail) * 1000000 / m_rate;
            for (int done = 0; done < tail;) {
                const int n = std::min(tail - done, kPrerollStepFrames);
                work->stream.read(clip, prerollStart + TimeUs(done) * 1000000 / m_rate, n, m_rate,
                                  work->preroll.data(), lane.source.headUs, lane.source.tailUs);
                rack.preroll(work->preroll.data(), n);
                done += n;
            }
        }
    }
    lane.work = std::move(work);
}

void ClipSoundAhead::work(Lane &lane, qint64 produced, int frames)
{
    float *out = lane.ring.data() + 2 * std::size_t((produced - lane.first) % kRing);
    ClipSoundAheadWork &work = *lane.work;
    work.stream.read(*lane.source.clip, timeOfFrame(produced), frames, m_rate, out, lane.source.headUs,
                     lane.source.tailUs);
    if (work.processing)
        work.rack.process(out, frames);
}

void ClipSoundAhead::helpLoop()
{
    std::unique_lock lock(m_mutex);
    while (!m_quit) {
        if (Lane *lane = pick(nullptr))
            step(lock, *lane);
        else
            m_wake.wait(lock);
    }
}

void ClipSoundAhead::take(qint64 from, qint64 to, const Add &add)
{
    struct Piece {
        std::size_t lane;
        qint64 from;
        qint64 to;
    };
    std::vector<Piece> pieces;
    std::unique_lock lock(m_mutex);
    m_released = std::max(m_released, from);
    m_wake.notify_all();
    // Only this thread changes m_live, so the loop may do steps (which unlock) as it goes.
    for (const std::size_t index : m_live) {
        Lane &lane = *m_lanes[index];
        if (lane.first >= to)
            continue;
        while (!(lane.begun && lane.produced >= std::min(to, lane.end))) {
            if (Lane *next = pick(&lane))
                step(lock, *next);
            else
                m_wake.wait(lock);
        }
        if (m_error) {
            const std::exception_ptr error = m_error;
            m_error = nullptr;
            lock.unlock();
            std::rethrow_exception(error);
        }
        const qint64 a = std::max(from, lane.first);
        const qint64 b = std::min(to, lane.end);
        if (a < b)
            pieces.push_back({index, a, b});
    }
    lock.unlock();

    // The pieces lie in what is worked out and not yet let go, which no step writes.
    for (const Piece &piece : pieces) {
        const Lane &lane = *m_lanes[piece.lane];
        for (qint64 f = piece.from; f < piece.to;) {
            const qint64 offset = (f - lane.first) % kRing;
            const int count = int(std::min<qint64>(piece.to - f, kRing - offset));
            add(piece.lane, f, count, lane.ring.data() + 2 * std::size_t(offset));
            f += count;
        }
    }

    std::vector<std::vector<float>> freed;
    lock.lock();
    m_released = std::max(m_released, to);
    const auto gone = [&](std::size_t index) {
        Lane &lane = *m_lanes[index];
        if (!lane.done || lane.end > to)
            return false;
        freed.push_back(std::move(lane.ring));
        return true;
    };
    m_live.erase(std::remove_if(m_live.begin(), m_live.end(), gone), m_live.end());
    m_wake.notify_all();
    lock.unlock();
}
