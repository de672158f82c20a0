/*
 * Moves a playhead along the project and asks for the picture at it. In fast mode the audio clock
 * leads: one timer copies it into the playhead and another requests pictures at its time. In
 * quality mode each finished composite leads to the next step of one frame, held back by a steady
 * clock. Both ways send requests through requestComposite() and get pictures back in storeFrame().
 * Most slots test m_playing and m_playbackMode first, so play(), pause() and a mode switch must
 * set these before the calls that depend on them.
 */
#include "playback/playbackengine.h"

#include "files/settingsstore.h"

#include <QMetaObject>
#include <QMutexLocker>

#include <algorithm>

using tovel::TimeUs;

namespace {

constexpr int kInterfaceTickMs = 16;
const char *const kQualityKey = "preview/quality";
const char *const kModeKey = "preview/playbackMode";

// The comparison is case sensitive, so callers lower the value first.
bool isQuality(const QString &value)
{
    return value == QLatin1String("full") || value == QLatin1String("half") || value == QLatin1String("quarter");
}

bool isMode(const QString &value)
{
    return value == QLatin1String("fast") || value == QLatin1String("quality");
}

} // namespace

PlaybackEngine::PlaybackEngine(QObject *parent, PlaybackClock::TimeSource pacingClock)
    : QObject(parent)
    , m_pacingClock(pacingClock ? std::move(pacingClock) : PlaybackClock::TimeSource(&PlaybackClock::nowNs))
    , m_audio(
          m_clock,
          [this](TimeUs startUs, int frames, int sampleRate, float *out) {
              // m_mixer is declared before m_audio, so it exists before this callback can run and
              // outlives it.
              m_mixer.mixTimeline(startUs, frames, sampleRate, out);
          },
          QStringLiteral("PlaybackMix"), QStringLiteral("PlaybackAudio"))
{
    // A missing or unknown stored value fails the check and leaves the member's default, "full"
    // here and "fast" for the mode below.
    const QString quality = SettingsStore::value(QLatin1String(kQualityKey)).toString().toLower();
    if (isQuality(quality))
        m_previewQuality = quality;
    const QString mode = SettingsStore::value(QLatin1String(kModeKey)).toString().toLower();
    if (isMode(mode))
        m_playbackMode = mode;
    m_compositor.setAdaptive(m_playbackMode != QLatin1String("quality"));

    m_uiTimer.setTimerType(Qt::PreciseTimer);
    m_frameTimer.setTimerType(Qt::PreciseTimer);
    m_qualityTimer.setTimerType(Qt::PreciseTimer);
    m_qualityTimer.setSingleShot(true);
    // Qt runs these slots on this object's thread even when the signal comes from another one, so
    // the playhead and the pacing fields need no lock. qualityStep() has two sources: a finished
    // composite and the timer that waits for a frame's time.
    connect(&m_uiTimer, &QTimer::timeout, this, &PlaybackEngine::interfaceTick);
    connect(&m_frameTimer, &QTimer::timeout, this, &PlaybackEngine::frameTick);
    connect(&m_qualityTimer, &QTimer::timeout, this, &PlaybackEngine::qualityStep);
    connect(&m_compositor, &CompositorService::frameReady, this, &PlaybackEngine::storeFrame);
    connect(&m_compositor, &CompositorService::compositeFinished, this, &PlaybackEngine::qualityStep);
}

// Clears m_playing first so that a late tick returns at once. Unlike pause(), this emits no signal
// and requests no last picture.
PlaybackEngine::~PlaybackEngine()
{
    m_playing.store(false);
    m_uiTimer.stop();
    m_frameTimer.stop();
    m_qualityTimer.stop();
    m_clock.stopAndClear();
    m_audio.stop();
    // The output (sink and audio thread), the read-ahead thread and the compositor's thread end
    // with their members.
}

// The caller must keep the project alive while it is set, as m_project points straight at it. The
// sound gets a copy made now, so later edits to the live project are not heard until this is
// called again.
void PlaybackEngine::setProject(const tovel::Project *project)
{
    m_project = project;
    snapshotForSound();
    m_compositor.setProject(project);
    m_compositor.invalidateSnapshot();
    requestComposite(m_playheadUs);
}

// m_project is a bare pointer into the snapshot; the reference kept in m_soundSnapshot is what
// keeps it valid. The mixer's share is therefore taken before the last one is moved to the
// compositor.
void PlaybackEngine::setProject(std::shared_ptr<const tovel::Project> snapshot)
{
    m_project = snapshot.get();
    handToMixer(snapshot);
    m_compositor.setSnapshot(std::move(snapshot));
    requestComposite(m_playheadUs);
}

void PlaybackEngine::snapshotForSound()
{
    handToMixer(m_project ? std::make_shared<const tovel::Project>(tovel::detachedProjectCopy(*m_project)) : nullptr);
}

// The sweep runs before the current snapshot is retired, so a replaced snapshot stays at least
// until the next hand-over. Handing over the same snapshot again retires nothing.
void PlaybackEngine::handToMixer(std::shared_ptr<const tovel::Project> snapshot)
{
    m_mixer.setProject(snapshot);
    // Only this engine holds those left with one reference, and no one can take a new one.
    std::erase_if(m_retiredSnapshots, [](const auto &old) { return old.use_count() == 1; });
    if (m_soundSnapshot && m_soundSnapshot != snapshot)
        m_retiredSnapshots.push_back(std::move(m_soundSnapshot));
    m_soundSnapshot = std::move(snapshot);
}

// A negative time counts as 0. In fast playback no picture is requested here, since the frame
// timer soon asks for one at the clock's new place.
void PlaybackEngine::setPlayheadUs(TimeUs us)
{
    m_playheadUs = std::max<TimeUs>(0, us);
    m_mixer.clearRacks();
    if (m_playing.load() && m_playbackMode == QLatin1String("fast")) {
        // The output plays on: the clock follows the sound from the new place once it is heard.
        m_audio.seek(m_playheadUs);
        return;
    }
    m_clock.reset(m_playheadUs, m_sampleRate);
    if (!m_playing.load()) {
        m_compositor.invalidateSnapshot();
        requestComposite(m_playheadUs);
        return;
    }
    // Quality playback goes on from the new place at once, its frames' times counted from here.
    restartQualityPacing();
    // If a composite is in flight, its end calls qualityStep(), which sees that the playhead has
    // moved and renders the new place. If none is, only the timer could be pending, and it was set
    // for the old place, so it is stopped and the request is made here.
    if (!m_compositor.isBusy()) {
        m_qualityTimer.stop();
        m_qualityRequestUs = m_playheadUs;
        requestComposite(m_playheadUs);
    }
}

TimeUs PlaybackEngine::playheadUs() const
{
    return m_playheadUs;
}

// While playing, the id is just stored: renderOptions() leaves it out until pause() requests the
// still picture.
void PlaybackEngine::setHiddenClipId(const QString &id)
{
    if (id == m_hiddenClipId)
        return;
    m_hiddenClipId = id;
    if (!m_playing.load()) {
        m_compositor.invalidateSnapshot();
        requestComposite(m_playheadUs);
    }
}

void PlaybackEngine::play()
{
    if (m_playing.load())
        return;
    m_mixer.clearRacks();
    const bool fast = m_playbackMode == QLatin1String("fast");
    if (fast && m_project)
        m_sampleRate = std::max(1, m_project->sampleRate);
    m_clock.reset(m_playheadUs, m_sampleRate);
    // Set before the requests and ticks below, because renderOptions(), interfaceTick() and
    // frameTick() all test it.
    m_playing.store(true);
    if (!fast) {
        emit playingChanged();
        restartQualityPacing();
        // Marks the playhead's frame as requested, so that its end advances the playhead instead
        // of rendering the same place again.
        m_qualityRequestUs = m_playheadUs;
        requestComposite(m_playheadUs);
        return;
    }
    // The sound is made ahead from the playhead before the output starts pulling it; an output
    // made for another rate is made again (a project at another rate would otherwise play at the
    // wrong speed and pitch and drift from the picture).
    m_audio.start(m_playheadUs, m_sampleRate);
    emit playingChanged();
    m_uiTimer.start(kInterfaceTickMs);
    m_frameTimer.start(frameIntervalMs());
    // The first ticks are made by hand, so the first picture does not wait a whole timer period
    // (33 ms at 30 fps).
    interfaceTick();
    frameTick();
}

void PlaybackEngine::pause()
{
    if (!m_playing.load())
        return;
    m_playing.store(false);
    m_uiTimer.stop();
    m_frameTimer.stop();
    m_qualityTimer.stop();
    m_clock.stop();
    // In quality mode the clock still holds the place of the last reset, not the frames stepped
    // since, so the playhead is kept as it is.
    if (m_playbackMode == QLatin1String("fast"))
        m_playheadUs = m_clock.position();
    // The playhead is at least 0, so -1 matches no place.
    m_qualityRequestUs = -1;
    m_mixer.clearRacks();
    m_audio.stop();
    emit playingChanged();
    emit playheadUsChanged(qulonglong(m_playheadUs));
    m_compositor.invalidateSnapshot();
    requestComposite(m_playheadUs);
}

void PlaybackEngine::refreshFrame()
{
    m_compositor.invalidateSnapshot();
    requestComposite(m_playheadUs);
}

void PlaybackEngine::setPreviewRenderSize(int width, int height)
{
    const int w = std::max(0, width);
    const int h = std::max(0, height);
    if (w == m_previewWidth && h == m_previewHeight)
        return;
    m_previewWidth = w;
    m_previewHeight = h;
    // Once a usable size has come this stays true, even if the preview later shrinks to 0.
    m_previewSizeGiven = m_previewSizeGiven || (w >= 1 && h >= 1);
    if (m_playing.load()) {
        frameTick();
    } else {
        m_compositor.invalidateSnapshot();
        requestComposite(m_playheadUs);
    }
}

int PlaybackEngine::previewTextureId() const
{
    QMutexLocker lock(&m_frameMutex);
    return int(m_frame.textureId);
}

QSize PlaybackEngine::previewTextureSize() const
{
    QMutexLocker lock(&m_frameMutex);
    return m_frame.size;
}

bool PlaybackEngine::hasFrame() const
{
    QMutexLocker lock(&m_frameMutex);
    return m_frame.textureId != 0 && !m_frame.size.isEmpty();
}

// Gives the texture and its size under one lock, so they belong to the same frame; two separate
// getter calls may straddle a new one.
GpuFrameTexture PlaybackEngine::currentFrame() const
{
    QMutexLocker lock(&m_frameMutex);
    return m_frame;
}

bool PlaybackEngine::isPlaying() const
{
    return m_playing.load();
}

QString PlaybackEngine::previewQuality() const
{
    return m_previewQuality;
}

void PlaybackEngine::setPreviewQuality(const QString &quality)
{
    const QString value = quality.toLower();
    if (!isQuality(value)) {
        qWarning("PlaybackEngine: ignoring unknown preview quality '%s'", quality.toLocal8Bit().constData());
        return;
    }
    if (value == m_previewQuality)
        return;
    m_previewQuality = value;
    SettingsStore::setValue(QLatin1String(kQualityKey), value);
    emit previewQualityChanged();
    m_compositor.invalidateSnapshot();
    requestComposite(m_playheadUs);
}

QString PlaybackEngine::playbackMode() const
{
    return m_playbackMode;
}

void PlaybackEngine::setPlaybackMode(const QString &mode)
{
    const QString value = mode.toLower();
    if (!isMode(value)) {
        qWarning("PlaybackEngine: ignoring unknown playback mode '%s'", mode.toLocal8Bit().constData());
        return;
    }
    if (value == m_playbackMode)
        return;
    // pause() reads m_playbackMode to decide whether the clock holds the playhead, so it must run
    // before the mode changes.
    const bool wasPlaying = m_playing.load();
    // The running mode is paused as itself, then played again in the new one.
    if (wasPlaying)
        pause();
    m_playbackMode = value;
    SettingsStore::setValue(QLatin1String(kModeKey), value);
    m_compositor.setAdaptive(value == QLatin1String("fast"));
    emit playbackModeChanged();
    if (wasPlaying)
        play();
}

FrameCompositor::RenderOptions PlaybackEngine::renderOptions() const
{
    FrameCompositor::RenderOptions options;
    options.scale = m_previewQuality == QLatin1String("quarter") ? 0.25
                    : m_previewQuality == QLatin1String("half") ? 0.5
                                                                 : 1.0;
    const bool playing = m_playing.load();
    if (playing && m_playbackMode == QLatin1String("fast")) {
        options.maxEchoFrames = 12;
        options.readAheadUs = 2000000;
    }
    if (m_project && m_previewWidth >= 1 && m_previewHeight >= 1 && m_previewQuality == QLatin1String("full")) {
        // The smaller ratio makes the picture fit both ways: a 1920x1080 project in a 960x600
        // preview gives 0.5 and about 0.56, so 0.5 is used. The clamp keeps a tiny preview at 0.1
        // and never renders above the project's size.
        const double byWidth = double(m_previewWidth) / double(std::max(1, m_project->width));
        const double byHeight = double(m_previewHeight) / double(std::max(1, m_project->height));
        options.scale = std::clamp(std::min(byWidth, byHeight), 0.1, 1.0);
    }
    if (!playing)
        options.hiddenClipId = m_hiddenClipId;
    return options;
}

// Rounds down to whole milliseconds, at least 1: 30 fps gives 33333 us and so 33 ms. The pictures
// do not drift from this, as each tick asks the clock for its time.
int PlaybackEngine::frameIntervalMs() const
{
    const TimeUs periodUs = 1000000 / std::max(1, m_project ? m_project->fps : 30);
    return std::max(1, int(double(periodUs) / 1e6 * 1000.0));
}

const CompositorService &PlaybackEngine::compositorService() const
{
    return m_compositor;
}

std::uint64_t PlaybackEngine::audioUnderruns() const
{
    return m_audio.underruns();
}

void PlaybackEngine::setOutputTap(ClockedAudioOutput::Tap tap)
{
    m_audio.setTap(std::move(tap));
}

int PlaybackEngine::audioSampleRate() const
{
    return m_audio.sampleRate();
}

TimeUs PlaybackEngine::audioTimeUs()
{
    return m_clock.audioTimeUs();
}

void PlaybackEngine::setFramesAwaitPreviewSize(bool wait)
{
    m_framesAwaitPreviewSize = wait;
}

// A request dropped here is not kept for later.
void PlaybackEngine::requestComposite(TimeUs t)
{
    // The size's arrival requests the frame.
    if (m_framesAwaitPreviewSize && !m_previewSizeGiven)
        return;
    FrameCompositor::RenderOptions options = renderOptions();
    m_compositor.request(t, options);
}

void PlaybackEngine::interfaceTick()
{
    if (!m_playing.load() || !m_project)
        return;
    const TimeUs now = m_clock.position();
    if (now != m_playheadUs) {
        m_playheadUs = now;
        emit playheadUsChanged(qulonglong(now));
        endTest(now);
    }
}

// In quality mode the frame timer is not running; this is reached from setPreviewRenderSize() to
// render the present frame at the new size.
void PlaybackEngine::frameTick()
{
    if (!m_playing.load() || !m_project)
        return;
    // Quality playback does not run the clock: its picture is the playhead's.
    if (m_playbackMode == QLatin1String("quality")) {
        m_qualityRequestUs = m_playheadUs;
        requestComposite(m_playheadUs);
        return;
    }
    requestComposite(m_clock.position());
}

void PlaybackEngine::endTest(TimeUs t)
{
    if (!m_project)
        return;
    const TimeUs duration = tovel::projectDurationUs(*m_project);
    if (t < duration)
        return;
    m_playheadUs = duration;
    emit playheadUsChanged(qulonglong(duration));
    // Queued, so that pause() runs after the tick or step that got here has returned, not in the
    // middle of it.
    QMetaObject::invokeMethod(this, &PlaybackEngine::pause, Qt::QueuedConnection);
}

void PlaybackEngine::restartQualityPacing()
{
    m_qualityOriginNs = m_pacingClock();
    m_qualityOriginUs = m_playheadUs;
}

void PlaybackEngine::qualityStep()
{
    if (!m_playing.load() || !m_project || m_playbackMode != QLatin1String("quality"))
        return;
    // The composite in flight is the one to wait for; its end comes back here.
    if (m_compositor.isBusy())
        return;
    if (m_qualityRequestUs != m_playheadUs) {
        // The playhead was moved meanwhile: the new place is rendered without advancing.
        m_qualityRequestUs = m_playheadUs;
        requestComposite(m_playheadUs);
        return;
    }
    qualityAdvance();
}

// Needs a project, which qualityStep() has checked. Times are counted from the origin pair, so a
// frame late by less than one period does not delay those after it.
void PlaybackEngine::qualityAdvance()
{
    const TimeUs periodUs = 1000000 / std::max(1, m_project->fps);
    const TimeUs next = m_playheadUs + periodUs;
    const std::int64_t dueNs = m_qualityOriginNs + (next - m_qualityOriginUs) * 1000;
    const std::int64_t now = m_pacingClock();
    if (now < dueNs) {
        // Rounded up so the timer does not aim short of the due time: 12300001 ns left gives 13
        // ms.
        m_qualityTimer.start(int(std::max<std::int64_t>(1, (dueNs - now + 999999) / 1000000)));
        return;
    }
    // Past its time by more than a frame (the frame before was heavy): the frames after it count
    // from now, so that playback goes on at its pace instead of rushing to make up the delay.
    if (now - dueNs > periodUs * 1000) {
        // At 30 fps, a frame due at 33.333 ms but reached at 100 ms is 66.667 ms late, more than
        // one period. The origin moves to 100 ms, and the next frame is due at 133.333 ms instead
        // of 66.666 ms.
        m_qualityOriginNs = now;
        m_qualityOriginUs = next;
    }
    m_playheadUs = next;
    emit playheadUsChanged(qulonglong(m_playheadUs));
    endTest(m_playheadUs);
    // endTest() has then set the playhead to the end and queued pause(), which requests the last
    // picture itself.
    if (m_playheadUs >= tovel::projectDurationUs(*m_project))
        return;
    m_qualityRequestUs = m_playheadUs;
    requestComposite(m_playheadUs);
}

// An empty frame is dropped, so the last good picture stays. The signal is emitted after the lock
// is released, because a directly connected slot that calls currentFrame() would otherwise
// deadlock on the mutex.
void PlaybackEngine::storeFrame(GpuFrameTexture frame)
{
    if (frame.textureId == 0 || frame.size.isEmpty())
        return;
    {
        QMutexLocker lock(&m_frameMutex);
        m_frame = frame;
    }
    emit currentFrameChanged();
}
