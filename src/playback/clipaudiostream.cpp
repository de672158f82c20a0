#include "playback/clipaudiostream.h"

#include "compositor/clipsourcetime.h"
#include "media/clipdecoder.h"
#include "media/clipreaderregistry.h"
#include "model/speedcurve.h"

#include <QtGlobal>

#include <algorithm>
#include <cmath>
#include <functional>

using tovel::TimeUs;

namespace {

// Block lengths are whole microseconds, truncated: a start this close to the expected one still
// continues the stream.
constexpr TimeUs kContinueToleranceUs = 2000;
// Source frames decoded per call into the reader (about 1.4 s at 48 kHz). A file has one reader,
// so clips of one file playing at once make it seek at every call, each seek decoding again what
// the codec needs before the point: long chunks make that rare, and the blocking hand-over too,
// while a fresh start still costs only a few milliseconds of decoding.
constexpr int kChunkFrames = 65536;
// Source frames fed to the retimer per step.
constexpr int kFeedFrames = 1024;
// Retimed frames of sound before the starting point that a fresh retimer plays and drops, so that
// its windows are filled and its first stretches (which start differently) are past when the first
// kept frame comes out.
constexpr int kLeadInFrames = 8192;

qint64 framesFromUs(TimeUs us, int rate)
{
    return us * rate / 1000000;
}

qint64 framesFromUsCeil(TimeUs us, int rate)
{
    return (us * rate + 999999) / 1000000;
}

// The source time of a frame index at the output rate, to the nearest microsecond, which the
// decoder maps back to exactly that frame.
TimeUs usOfFrame(qint64 frame, int rate)
{
    return (frame * 1000000 + rate / 2) / rate;
}

double constantSpeed(const tovel::Clip &clip)
{
    return clip.speed > 0.0 ? clip.speed : 1.0;
}

// The source span a curved clip covers over [from, to), per timeline microsecond, less the change
// of the retimer's lead over it (leadUs at a timeline time), so that the sound keeps to its moments
// while the lead follows the speed. The stretch is moved inside the clip, where the mapping is not
// held at its ends.
double averageSpeed(const tovel::Clip &clip, TimeUs from, TimeUs to, const std::function<double(TimeUs)> &leadUs)
{
    const TimeUs length = std::max<TimeUs>(1, to - from);
    const TimeUs clipStart = clip.timelineStartUs;
    const TimeUs clipEnd = clipStart + std::max<TimeUs>(1, clip.timelineDurationUs);
    if (to > clipEnd) {
        to = clipEnd;
        from = std::max(clipStart, clipEnd - length);
    }
    if (from < clipStart) {
        from = clipStart;
        to = std::min(clipEnd, clipStart + length);
    }
    if (to <= from)
        return tovel::speedCurveSpeedAtTime(clip.speedCurve, from - clipStart, clip.srcOutUs - clip.srcInUs);
    const double span = double(std::abs(clipSourceUsAt(clip, to) - clipSourceUsAt(clip, from)));
    return std::clamp((span - (leadUs(to) - leadUs(from))) / double(to - from), tovel::kSpeedCurveMinSpeed,
                      tovel::kSpeedCurveMaxSpeed);
}

} // namespace

ClipAudioStream::ClipAudioStream() = default;
ClipAudioStream::~ClipAudioStream() = default;

void ClipAudioStream::usePrivateDecoder()
{
    m_private = true;
}

int ClipAudioStream::decodeSource(TimeUs sourceUs, int frames, float *out)
{
    if (!m_private)
        return ClipReaderRegistry::instance().decodeAudio(m_timing.path, sourceUs, frames, m_timing.sampleRate, out);
    if (!m_decoder || m_decoderPath != m_timing.path) {
        m_decoder = std::make_unique<ClipDecoder>();
        m_decoderPath = m_timing.path;
        m_decoder->open(m_decoderPath);
    }
    return std::clamp(m_decoder->decodeAudio(sourceUs, frames, m_timing.sampleRate, out), 0, frames);
}

void ClipAudioStream::reset()
{
    m_started = false;
    m_retimer.stop();
}

TimeUs ClipAudioStream::nextUs() const
{
    return m_started ? timeOfFrame(m_frames) : -1;
}

TimeUs ClipAudioStream::timeOfFrame(qint64 frame) const
{
    return m_originUs + frame * 1000000 / m_timing.sampleRate;
}

void ClipAudioStream::read(const tovel::Clip &clip, TimeUs startUs, int frames, int sampleRate, float *out,
                           TimeUs headUs, TimeUs tailUs)
{
    if (!out || frames < 1)
        return;
    std::fill_n(out, 2 * std::size_t(frames), 0.0f);
    if (sampleRate < 1 || clip.path.isEmpty()) {
        reset();
        return;
    }

    Timing timing;
    timing.path = clip.path;
    timing.startUs = clip.timelineStartUs;
    timing.srcInUs = clip.srcInUs;
    timing.srcOutUs = clip.srcOutUs;
    timing.speed = clip.speed;
    timing.reverse = clip.reverse;
    if (clip.speedCurve.points.size() >= 2)
        timing.curve = clip.speedCurve.points;
    timing.sampleRate = sampleRate;
    timing.headUs = std::max<TimeUs>(0, headUs);
    m_tailUs = std::max<TimeUs>(0, tailUs);

    if (!m_started || !(timing == m_timing) || std::abs(startUs - nextUs()) > kContinueToleranceUs) {
        m_timing = timing;
        restart(clip, startUs);
    } else {
        // A caller that steps by truncated block lengths drifts slowly from the frame count: follow
        // its times, so that the drift never adds up to a restart. The clip's end may have moved too
        // (a trim while playing).
        m_originUs += startUs - nextUs();
        placeClip(clip);
    }

    const qint64 first = m_frames;
    const qint64 last = m_frames + frames;
    const qint64 soundFrom = std::max(first, m_soundStart);
    const qint64 soundTo = std::min(last, m_soundEnd);
    if (soundFrom < soundTo)
        produce(clip, soundFrom, int(soundTo - soundFrom), out + 2 * (soundFrom - first));
    m_frames = last;
}

void ClipAudioStream::restart(const tovel::Clip &clip, TimeUs startUs)
{
    const int rate = m_timing.sampleRate;
    m_started = true;
    m_originUs = startUs;
    m_frames = 0;
    m_chunkFrames = 0;
    m_chunkOffset = 0;
    m_discard = 0;
    m_retimer.stop();

    placeClip(clip);
    if (m_soundEnd <= m_soundStart)
        return;
    const TimeUs clipStart = clip.timelineStartUs;

    const TimeUs soundUs = std::max(timeOfFrame(m_soundStart), clipStart - m_timing.headUs);
    // Before the start of the file there is silence, which the decoding gives.
    const TimeUs sourceUs = clipSourceUsBeyondEdges(clip, soundUs);
    m_curved = !m_timing.curve.isEmpty();
    const TimeUs span = clip.srcOutUs - clip.srcInUs;
    const TimeUs local = std::clamp<TimeUs>(soundUs - clipStart, 0, std::max<TimeUs>(0, clip.timelineDurationUs));
    const double speed = m_curved ? tovel::speedCurveSpeedAtTime(clip.speedCurve, local, span) : constantSpeed(clip);
    m_direct = !m_curved && qFuzzyCompare(speed, 1.0);
    // To the nearest frame; a time before the file (a transition's head) rounds the same way.
    const qint64 scaled = sourceUs * rate + 500000;
    m_sourceFrame = scaled >= 0 ? scaled / 1000000 : -((999999 - scaled) / 1000000);
    if (m_direct)
        return;

    if (!m_retimer.start(rate, speed)) {
        m_soundEnd = m_soundStart; // silent rather than wrong
        return;
    }
    // The retimed sound runs ahead of the input fed for it by the retimer's lead: the source is fed
    // that much behind, so that each moment is heard when its picture shows.
    const qint64 leadSource = std::llround(kLeadInFrames * speed + m_retimer.leadFrames(speed));
    m_sourceFrame += m_timing.reverse ? leadSource : -leadSource;
    m_discard = kLeadInFrames;
}

void ClipAudioStream::placeClip(const tovel::Clip &clip)
{
    const int rate = m_timing.sampleRate;
    const TimeUs clipStart = clip.timelineStartUs - m_timing.headUs;
    const TimeUs clipEnd = clip.timelineStartUs + std::max<TimeUs>(0, clip.timelineDurationUs) + m_tailUs;
    // Once the sound has begun its first frame stays where it was.
    if (m_frames == 0 || m_frames < m_soundStart)
        m_soundStart = clipStart > m_originUs ? framesFromUs(clipStart - m_originUs, rate) : 0;
    m_soundEnd = clipEnd > m_originUs ? framesFromUsCeil(clipEnd - m_originUs, rate) : 0;
}

void ClipAudioStream::produce(const tovel::Clip &clip, qint64 firstFrame, int n, float *out)
{
    if (m_direct) {
        nextSource(out, n);
        return;
    }
    if (!m_retimer.isRunning())
        return;
    if (m_curved) {
        // The average speed over the stretch of frames that the retimer will make now: they come
        // out after the frames it has ready (less the lead-in still to drop). Taken from the source
        // times at the stretch's two ends, the speeds add up to exactly the source span that the
        // curve maps the blocks to, so the sound keeps to the picture.
        const qint64 made = std::max(firstFrame, firstFrame + m_retimer.ready() - m_discard);
        const int rate = m_timing.sampleRate;
        const TimeUs clipStart = clip.timelineStartUs;
        const TimeUs clipEnd = clipStart + std::max<TimeUs>(1, clip.timelineDurationUs);
        const TimeUs span = clip.srcOutUs - clip.srcInUs;
        const auto leadUs = [&](TimeUs t) {
            const TimeUs local = std::clamp(t, clipStart, clipEnd) - clipStart;
            return m_retimer.leadFrames(tovel::speedCurveSpeedAtTime(clip.speedCurve, local, span)) * 1e6 / rate;
        };
        m_retimer.setSpeed(averageSpeed(clip, timeOfFrame(made), timeOfFrame(made + n), leadUs));
    }

    m_work.resize(2 * std::size_t(kFeedFrames));
    int written = 0;
    // Every push yields about kFeedFrames / speed frames; far more pushes without output would mean
    // that the stretcher has stopped.
    int pushesLeft = 64 + int(std::ceil(double(n + m_discard) * m_retimer.speed() / kFeedFrames)) * 2;
    while (written < n) {
        if (m_discard > 0) {
            const int got = m_retimer.pull(m_work.data(), int(std::min<qint64>(m_discard, kFeedFrames)));
            m_discard -= got;
            if (got > 0)
                continue;
        } else {
            written += m_retimer.pull(out + 2 * std::size_t(written), n - written);
            if (written >= n)
                break;
        }
        if (pushesLeft-- <= 0)
            break;
        nextSource(m_work.data(), kFeedFrames);
        if (!m_retimer.push(m_work.data(), kFeedFrames))
            break;
    }
}

void ClipAudioStream::nextSource(float *out, int n)
{
    int done = 0;
    while (done < n) {
        if (m_chunkOffset >= m_chunkFrames)
            decodeChunk();
        const int take = std::min(n - done, m_chunkFrames - m_chunkOffset);
        std::copy_n(m_chunk.data() + 2 * std::size_t(m_chunkOffset), 2 * std::size_t(take),
                    out + 2 * std::size_t(done));
        m_chunkOffset += take;
        done += take;
    }
}

void ClipAudioStream::decodeChunk()
{
    const int rate = m_timing.sampleRate;
    m_chunk.assign(2 * std::size_t(kChunkFrames), 0.0f);
    m_chunkOffset = 0;
    m_chunkFrames = kChunkFrames;
    if (!m_timing.reverse) {
        const qint64 first = m_sourceFrame;
        m_sourceFrame += kChunkFrames;
        // Frames before the start of the file are silence.
        const qint64 skip = std::clamp<qint64>(-first, 0, kChunkFrames);
        if (skip < kChunkFrames)
            decodeSource(usOfFrame(first + skip, rate), int(kChunkFrames - skip), m_chunk.data() + 2 * skip);
        return;
    }

    // Backwards: the chunk ending at the cursor, decoded forwards and turned round.
    const qint64 end = m_sourceFrame;
    const qint64 begin = std::max<qint64>(0, end - kChunkFrames);
    m_sourceFrame = end - kChunkFrames;
    if (end <= 0)
        return;
    const int count = int(end - begin);
    m_backwards.assign(2 * std::size_t(count), 0.0f);
    decodeSource(usOfFrame(begin, rate), count, m_backwards.data());
    for (int i = 0; i < count; ++i) {
        m_chunk[2 * std::size_t(i)] = m_backwards[2 * std::size_t(count - 1 - i)];
        m_chunk[2 * std::size_t(i) + 1] = m_backwards[2 * std::size_t(count - 1 - i) + 1];
    }
}
