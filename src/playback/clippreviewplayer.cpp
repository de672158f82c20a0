/*
 * Keeps the position itself while stopped and hands it to the clock and the audio output to play;
 * pausing takes the clock's time back. One timer polls the clock to publish the position and stop
 * at the end, the other to ask for pictures. Each picture request gets a token, crosses to the
 * decode thread as a queued call and returns through storeFrame to the sink. The read-ahead thread
 * uses the clip too, so it is touched only under its mutex.
 */
#include "playback/clippreviewplayer.h"

#include "compositor/clipsourcetime.h"
#include "model/speedcurve.h"
#include "playback/clippreviewframeworker.h"

#include <QMetaObject>
#include <QMutexLocker>

#include <algorithm>

using tovel::TimeUs;

namespace {

// Pictures are decoded at most this large.
constexpr int kMaxFrameWidth = 960;
constexpr int kMaxFrameHeight = 540;
constexpr int kInterfaceTickMs = 16;

} // namespace

ClipPreviewPlayer::ClipPreviewPlayer(QObject *parent)
    : QObject(parent)
    , m_audio(
          m_clock,
          [this](TimeUs startUs, int frames, int sampleRate, float *out) {
              readSound(startUs, frames, sampleRate, out);
          },
          QStringLiteral("ClipPreviewMix"), QStringLiteral("ClipPreviewAudio"))
{
    // Created without a parent, since moveToThread refuses an object that has one; the thread's
    // finished signal deletes it instead.
    m_worker = new ClipPreviewFrameWorker;
    m_worker->moveToThread(&m_decodeThread);
    m_decodeThread.setObjectName(QStringLiteral("ClipPreviewDecode"));
    connect(&m_decodeThread, &QThread::finished, m_worker, &QObject::deleteLater);
    // Emitted on the decode thread, so the connection queues it and storeFrame runs on the
    // player's thread, where m_acceptedToken and the sink need no lock.
    connect(m_worker, &ClipPreviewFrameWorker::decoded, this, &ClipPreviewPlayer::storeFrame);
    m_decodeThread.start(QThread::InheritPriority);

    m_uiTimer.setTimerType(Qt::PreciseTimer);
    m_frameTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_uiTimer, &QTimer::timeout, this, &ClipPreviewPlayer::interfaceTick);
    connect(&m_frameTimer, &QTimer::timeout, this, &ClipPreviewPlayer::frameTick);
}

ClipPreviewPlayer::~ClipPreviewPlayer()
{
    m_uiTimer.stop();
    m_frameTimer.stop();
    m_playing.store(false);
    m_clock.stopAndClear();
    m_audio.stop();
    m_decodeThread.quit();
    m_decodeThread.wait();
    // The output (sink and audio thread) and the read-ahead thread end with their members.
}

void ClipPreviewPlayer::setFrameSink(FrameSink sink)
{
    m_frameSink = std::move(sink);
}

void ClipPreviewPlayer::applyDuration(tovel::Clip &clip) const
{
    if (clip.speedCurve.points.size() >= 2)
        clip.timelineDurationUs =
            std::max<TimeUs>(1, tovel::speedCurveTimelineDuration(clip.speedCurve, clip.srcOutUs - clip.srcInUs));
}

void ClipPreviewPlayer::open(const tovel::Clip &clip, int sampleRate, int fps)
{
    pause();
    m_sampleRate = std::max(8000, sampleRate);
    m_fps = std::max(1, fps);
    {
        QMutexLocker lock(&m_clipMutex);
        m_clip = clip;
        // With the clip at 0, preview positions are timeline times and go unchanged to the source
        // mapping and the sound stream.
        m_clip.timelineStartUs = 0;
        applyDuration(m_clip);
    }
    m_positionUs = 0;
    dropFrame();
    emit durationChanged();
    emit positionChanged();
    requestFrame(0);
}

// If 7 was the last request, the counter and the accepted token both become 8: picture 7 then
// fails the test in storeFrame, while the next request gets 9 and passes.
void ClipPreviewPlayer::dropFrame()
{
    // A picture still being decoded belongs to the clip before: it must not land afterwards.
    m_acceptedToken = ++m_tokenCounter;
    m_frameSize = QSize();
    if (m_frameSink)
        m_frameSink(QImage());
    emit frameSizeChanged();
    emit frameChanged();
}

void ClipPreviewPlayer::setSpeedCurve(const tovel::SpeedCurve &curve)
{
    {
        QMutexLocker lock(&m_clipMutex);
        m_clip.speedCurve = curve;
        applyDuration(m_clip);
    }
    const TimeUs length = duration();
    // A curve that shortens the clip from 5 s to 3 s moves a position of 4 s back to 3 s.
    if (m_positionUs > length) {
        m_positionUs = std::max<TimeUs>(0, length);
        if (m_playing.load())
            m_audio.seek(m_positionUs);
        emit positionChanged();
        requestFrame(m_positionUs);
    }
    emit durationChanged();
    if (!m_playing.load())
        requestFrame(m_positionUs);
}

TimeUs ClipPreviewPlayer::duration() const
{
    QMutexLocker lock(&m_clipMutex);
    return m_clip.timelineDurationUs;
}

TimeUs ClipPreviewPlayer::position()
{
    return m_playing.load() ? m_clock.position() : m_positionUs;
}

QSize ClipPreviewPlayer::frameSize() const
{
    return m_frameSize;
}

bool ClipPreviewPlayer::isPlaying() const
{
    return m_playing.load();
}

int ClipPreviewPlayer::fps() const
{
    return m_fps;
}

void ClipPreviewPlayer::play()
{
    const TimeUs length = duration();
    if (m_playing.load() || length <= 0)
        return;
    if (m_positionUs >= length)
        m_positionUs = 0;
    // The clock is set before m_playing turns true, because position() reads the clock from then
    // on.
    m_clock.reset(m_positionUs, m_sampleRate);
    m_playing.store(true);
    m_audio.start(m_positionUs, m_sampleRate);
    emit playingChanged();
    m_uiTimer.start(kInterfaceTickMs);
    // Whole milliseconds: 30 fps gives 33. Above 1000 fps the division gives 0, which would fire
    // on every pass of the event loop, hence the minimum of 1.
    m_frameTimer.start(std::max(1, 1000 / m_fps));
}

void ClipPreviewPlayer::pause()
{
    if (!m_playing.load())
        return;
    m_playing.store(false);
    m_uiTimer.stop();
    m_frameTimer.stop();
    m_clock.stop();
    // Asks the clock directly: m_playing is already false, so position() would return the old
    // m_positionUs.
    m_positionUs = m_clock.position();
    m_audio.stop();
    emit playingChanged();
    emit positionChanged();
}

void ClipPreviewPlayer::seek(TimeUs us)
{
    // The inner max keeps the upper bound from falling below 0, for which std::clamp is undefined.
    m_positionUs = std::clamp<TimeUs>(us, 0, std::max<TimeUs>(0, duration()));
    if (m_playing.load())
        m_audio.seek(m_positionUs);
    emit positionChanged();
    requestFrame(m_positionUs);
}

void ClipPreviewPlayer::close()
{
    pause();
    {
        QMutexLocker lock(&m_clipMutex);
        m_clip = tovel::Clip();
    }
    m_positionUs = 0;
    dropFrame();
    emit durationChanged();
    emit positionChanged();
}

void ClipPreviewPlayer::requestFrame(TimeUs t)
{
    QString path;
    TimeUs sourceUs = 0;
    {
        QMutexLocker lock(&m_clipMutex);
        if (m_clip.type == tovel::ClipType::Audio || m_clip.path.isEmpty())
            return;
        path = m_clip.path;
        sourceUs = clipFrameSourceUsAt(m_clip, t);
    }
    const quint64 token = ++m_tokenCounter;
    // Stored before the call is queued, so decode finds this token or a later one and skips older
    // requests still waiting.
    m_worker->latestToken.store(token);
    QMetaObject::invokeMethod(m_worker, "decode", Qt::QueuedConnection, Q_ARG(QString, path),
                              Q_ARG(qlonglong, sourceUs), Q_ARG(int, kMaxFrameWidth), Q_ARG(int, kMaxFrameHeight),
                              Q_ARG(qulonglong, token));
}

void ClipPreviewPlayer::storeFrame(const QImage &image, qulonglong token)
{
    if (token < m_acceptedToken)
        return;
    m_acceptedToken = token;
    if (m_frameSink)
        m_frameSink(image);
    if (image.size() != m_frameSize) {
        m_frameSize = image.size();
        emit frameSizeChanged();
    }
    emit frameChanged();
}

void ClipPreviewPlayer::interfaceTick()
{
    if (!m_playing.load())
        return;
    const TimeUs now = m_clock.position();
    const TimeUs length = duration();
    if (now >= length) {
        // pause() overwrites m_positionUs with the clock's time, which may lie past the end, so
        // the exact end is set after it.
        pause();
        m_positionUs = length;
        emit positionChanged();
        requestFrame(m_positionUs);
        return;
    }
    m_positionUs = now;
    emit positionChanged();
}

void ClipPreviewPlayer::frameTick()
{
    requestFrame(m_playing.load() ? m_clock.position() : m_positionUs);
}

// Copies the clip so that the lock is not held while the stream decodes; an edit made meanwhile is
// heard from the next block read.
void ClipPreviewPlayer::readSound(TimeUs startUs, int frames, int sampleRate, float *out)
{
    tovel::Clip clip;
    {
        QMutexLocker lock(&m_clipMutex);
        clip = m_clip;
    }
    m_stream.read(clip, startUs, frames, sampleRate, out);
}
