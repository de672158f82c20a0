/*
 * Cleans the sound of one clip, either as a short before-and-after preview or as a new audio clip
 * on a track of its own. Both requests pass denoiseSourceClip, copy what they need out of the
 * project and run renderJob on the thread pool, so the worker never reads the project. Progress
 * and outcome come back through the job link to the onDenoise handlers, which update m_denoise,
 * remove the files of a failed job and, for an applied one, go on to finalizeDenoise. Both kinds
 * share m_denoise, so a second request is refused while one is busy.
 */
#include "controller/appcontroller.h"

#include "controller/clipaddress.h"
#include "controller/interfacetime.h"
#include "controller/jobbounds.h"
#include "controller/joblink.h"
#include "controller/joboutcome.h"
#include "media/audiofilewriter.h"
#include "media/clipreaderregistry.h"
#include "media/denoisecache.h"
#include "model/speedcurve.h"

#include <QFile>
#include <QThreadPool>
#include <QUuid>

#include <algorithm>
#include <new>
#include <vector>

namespace {

// The longest stretch of source that a preview cleans: 8 seconds, in microseconds.
constexpr tovel::TimeUs kPreviewUs = 8000000;
// Seconds of sound read or written in one call. The reading loop looks for a cancel once per
// chunk, so a larger value makes cancelling slower and progress coarser.
constexpr int kReadChunkSeconds = 10;

// Writes interleaved stereo samples to a FLAC file; a failure leaves no file.
bool writeStereoFlac(const QString &path, const std::vector<float> &stereo, int rate, QString *error)
{
    FlacWriterPtr writer = makeFlacWriter();
    if (!openFlacWriter(writer.get(), path, rate, 2, error))
        return false;
    const std::size_t frames = stereo.size() / 2;
    const std::size_t chunk = std::size_t(kReadChunkSeconds) * std::size_t(rate);
    // Samples are interleaved, so frame at begins at float 2 * at. At 48000 Hz a chunk is 480000
    // frames, and 25 seconds go out as 480000, 480000 and 240000 frames.
    for (std::size_t at = 0; at < frames; at += chunk) {
        const int n = int(std::min(chunk, frames - at));
        if (!writeFlacSamples(writer.get(), stereo.data() + 2 * at, n, error)) {
            abortFlacWriter(writer.get());
            return false;
        }
    }
    if (!finishFlacWriter(writer.get(), error)) {
        abortFlacWriter(writer.get());
        return false;
    }
    return true;
}

// The renderer of both jobs: the source range [startUs, startUs + durationUs) of the file, cleaned
// channel by channel, written to outPath (and, untouched, to originalOutPath when given). report
// takes a fraction of the range from..to and a status text; stop tells whether the job is to end.
// Throws std::bad_alloc when the sound does not fit in memory.
bool renderDenoisedAudio(const QString &path, tovel::TimeUs startUs, tovel::TimeUs durationUs, const QString &outPath,
                         const QString &originalOutPath, double progressFrom, double progressTo, QString *error,
                         DenoiseEngine &engine, const std::function<void(double, const QString &)> &report,
                         const std::function<bool()> &stop)
{
    // The steps below count from 0 to 1: reading ends at 0.25, the left channel at 0.60, the right
    // one at 0.95, and writing takes the rest. This maps that count onto progressFrom..progressTo.
    const auto progress = [&](double f, const QString &text) {
        report(progressFrom + (progressTo - progressFrom) * std::clamp(f, 0.0, 1.0), text);
    };
    progress(0.0, QStringLiteral("Getting noise removal ready\u2026"));
    // Loading comes first because the engine's sample rate sets the buffer size, and because a
    // model that does not load then fails before any sound is read.
    if (!engine.ensureLoaded()) {
        *error = engine.lastError();
        return false;
    }
    const int rate = engine.sampleRate();
    // Multiplying before dividing keeps the fraction of a second: 1500000 µs at 48000 Hz gives
    // 72000 frames. A range of 20 µs gives 0 and is refused.
    const qint64 frames = qint64(rate) * durationUs / 1000000;
    if (frames < 1) {
        *error = QStringLiteral("Clip is too short to process");
        return false;
    }

    const QString reading = QStringLiteral("Reading audio\u2026");
    progress(0.05, reading);
    std::vector<float> buffer(2 * std::size_t(frames));
    const qint64 chunkFrames = qint64(kReadChunkSeconds) * rate;
    qint64 read = 0;
    while (read < frames) {
        if (stop()) {
            *error = QStringLiteral("Noise removal cancelled");
            return false;
        }
        const int want = int(std::min(frames - read, chunkFrames));
        // The position is worked out from the total read so far, so rounding to whole microseconds
        // does not add up over the chunks. Fewer frames than wanted are fine; the next turn goes
        // on from there.
        const int got = ClipReaderRegistry::instance().decodeAudio(path, startUs + read * 1000000 / rate, want, rate,
                                                                    buffer.data() + 2 * read);
        // Getting no frames ends the reading without an error: what was read until then is
        // cleaned, and the buffer is cut to it below. Only a range that gives nothing at all
        // fails.
        if (got < 1)
            break;
        read += got;
        progress(0.05 + 0.2 * double(read) / double(frames), reading);
    }
    if (read == 0) {
        *error = QStringLiteral("No audio decoded");
        return false;
    }
    buffer.resize(2 * std::size_t(read));

    // Has to happen before the channels are cleaned, because cleaning overwrites buffer in place.
    if (!originalOutPath.isEmpty() && !writeStereoFlac(originalOutPath, buffer, rate, error))
        return false;

    for (int channel = 0; channel < 2; ++channel) {
        std::vector<float> mono(static_cast<std::size_t>(read));
        for (qint64 i = 0; i < read; ++i)
            mono[std::size_t(i)] = buffer[2 * std::size_t(i) + std::size_t(channel)];
        const QString status = channel == 0 ? QStringLiteral("Removing noise (left)\u2026")
                                            : QStringLiteral("Removing noise (right)\u2026");
        // Returning false from the callback asks the engine to stop. Halfway through the right
        // channel the fraction is 0.25 + 0.35 + 0.35 * 0.5 = 0.775.
        const std::vector<float> clean = engine.process(mono, [&](double p) {
            progress(0.25 + 0.35 * channel + 0.35 * p, status);
            return !stop();
        });
        // An empty result covers both a cancel and a failure, so stop is asked once more to pick
        // the message.
        if (clean.empty()) {
            *error = stop() ? QStringLiteral("Noise removal cancelled") : engine.lastError();
            return false;
        }
        // The smaller count keeps the copy inside both buffers. If the engine returns fewer
        // samples than it was given, the end of the channel keeps the sound as read.
        const std::size_t n = std::min(clean.size(), std::size_t(read));
        for (std::size_t i = 0; i < n; ++i)
            buffer[2 * i + std::size_t(channel)] = clean[i];
    }

    progress(0.95, QStringLiteral("Writing audio\u2026"));
    if (!writeStereoFlac(outPath, buffer, rate, error))
        return false;
    progress(1.0, QString());
    return true;
}

// Runs on a pool thread and turns success, failure and lack of memory into a JobOutcome, so that
// std::bad_alloc does not leave the task. A failure can leave files behind, such as a finished
// original whose cleaning was cancelled; the done handlers remove them.
JobOutcome renderJob(const QString &path, tovel::TimeUs startUs, tovel::TimeUs durationUs, const QString &outPath,
                     const QString &originalOutPath, DenoiseEngine &engine,
                     const std::function<void(double, const QString &)> &report, const std::function<bool()> &stop)
{
    QString error;
    bool ok = false;
    try {
        ok = renderDenoisedAudio(path, startUs, durationUs, outPath, originalOutPath, 0.0, 1.0, &error, engine, report,
                                 stop);
    } catch (const std::bad_alloc &) {
        error = QStringLiteral("Not enough memory to read the clip's sound");
    }
    if (ok)
        return {true, false, {}, outPath};
    // A cancel is told from a real failure by its text alone. This literal must match the ones in
    // renderDenoisedAudio, or a cancelled job would be passed on as an error.
    return jobFailure(error, error != QLatin1String("Noise removal cancelled"));
}

} // namespace

// The gate of both jobs. It refuses with a message, except for an address without a clip, which is
// refused silently, and it stops playback only once the clip has passed. The pointer leads into
// m_project, so callers copy the fields they need before the job starts.
const tovel::Clip *AppController::denoiseSourceClip(int trackIndex, int clipIndex)
{
    if (m_denoise.busy) {
        setLastMessage(QStringLiteral("Noise removal already in progress"), true);
        return nullptr;
    }
    const tovel::Clip *clip = clipAtAddress(m_project, trackIndex, clipIndex);
    if (!clip)
        return nullptr;
    if (clip->type != tovel::ClipType::Video && clip->type != tovel::ClipType::Audio) {
        setLastMessage(QStringLiteral("Select a video or audio clip"), true);
        return nullptr;
    }
    if (clip->path.isEmpty() || clip->srcOutUs <= clip->srcInUs) {
        setLastMessage(QStringLiteral("Clip has no audio"), true);
        return nullptr;
    }
    setPlaying(false);
    return clip;
}

// Tells the shared job-state helpers which signals belong to noise removal.
const AppController::JobSignals AppController::kDenoiseSignals{
    &AppController::denoisingChanged, &AppController::denoiseProgressChanged, &AppController::denoiseStatusChanged};

// atSeconds counts from the clip's start on the timeline. For a source range of 10 to 30 s at
// speed 2, the moment 4 s into the clip lies 8 s into the source: the preview reads 18 to 26 s, or
// 14 to 22 s when the clip is reversed.
void AppController::previewDenoise(int trackIndex, int clipIndex, double atSeconds)
{
    const tovel::Clip *clip = denoiseSourceClip(trackIndex, clipIndex);
    if (!clip)
        return;
    const tovel::TimeUs span = clip->srcOutUs - clip->srcInUs;
    const tovel::TimeUs local = secondsToUs(atSeconds);
    // How far into the source the clip has played at that moment: through its speed curve when it
    // has one, and from the out point backwards when it plays reversed, so the preview is of the
    // sound that plays from there on.
    tovel::TimeUs played = 0;
    if (clip->speedCurve.points.size() >= 2) {
        const tovel::TimeUs inClip = std::clamp<tovel::TimeUs>(local, 0, clip->timelineDurationUs);
        played = tovel::mapSpeedCurveTime(clip->speedCurve, inClip, span);
    } else {
        const double speed = clip->speed > 0.0 ? clip->speed : 1.0;
        played = tovel::TimeUs(double(local) * speed);
    }
    // Stopping at span - 1 leaves at least one microsecond of source, even for a moment at or past
    // the clip's end.
    const tovel::TimeUs offset = std::clamp<tovel::TimeUs>(played, 0, span - 1);
    tovel::TimeUs start = clip->srcInUs + offset;
    tovel::TimeUs length = std::min(clip->srcOutUs - start, kPreviewUs);
    if (clip->reverse) {
        const tovel::TimeUs end = clip->srcOutUs - offset;
        start = std::max(clip->srcInUs, end - kPreviewUs);
        length = end - start;
    }
    const QString path = clip->path;

    startJobState(m_denoise, QStringLiteral("Starting\u2026"), kDenoiseSignals);
    const QString cleanPath = newDenoiseCacheFile(QStringLiteral("-preview"));
    const QString originalPath = newDenoiseCacheFile(QStringLiteral("-original"));
    if (cleanPath.isEmpty() || originalPath.isEmpty()) {
        // No worker will run to end the job, so busy is cleared here; otherwise denoiseSourceClip
        // would refuse every later request.
        m_denoise.busy = false;
        emit denoisingChanged();
        setLastMessage(QStringLiteral("Could not create a preview file"), true);
        return;
    }
    const std::atomic<int> *cancel = &m_denoise.cancel;
    QThreadPool::globalInstance()->start(
        [this, link = m_jobLink, engine = m_ai.denoise, path, start, length, cleanPath, originalPath, cancel] {
            // report and stop borrow the task's variables, which is fine while renderJob runs. The
            // posted functions copy what they use, because they may run after the task has
            // returned.
            const auto report = [&](double progress, const QString &status) {
                link->post([this, progress, status] { onDenoiseProgress(progress, status); });
            };
            const auto stop = [&] { return link->stopRequested(*cancel); };
            const JobOutcome outcome = renderJob(path, start, length, cleanPath, originalPath, *engine, report, stop);
            link->post([this, outcome, cleanPath, originalPath] {
                onDenoisePreviewDone(outcome.ok, outcome.error, outcome.message, cleanPath, originalPath);
            });
        });
}

// The limit applies to the source range, not to the time on the timeline: 30 minutes of source at
// double speed last 15 minutes and are still refused. At 48000 Hz, 20 minutes of stereo floats
// take about 460 MB. The job carries the clip's id rather than its indices, which edits made
// during the job can shift.
void AppController::applyDenoise(int trackIndex, int clipIndex)
{
    const tovel::Clip *clip = denoiseSourceClip(trackIndex, clipIndex);
    if (!clip)
        return;
    // The whole range is held in memory at once.
    if (clip->srcOutUs - clip->srcInUs > kMaxDenoiseSourceUs) {
        setLastMessage(QStringLiteral("Noise removal covers at most 20 minutes of a clip at a time"), true);
        return;
    }
    const QString path = clip->path;
    const QString clipId = clip->id;
    const tovel::TimeUs srcIn = clip->srcInUs;
    const tovel::TimeUs srcOut = clip->srcOutUs;

    startJobState(m_denoise, QStringLiteral("Starting\u2026"), kDenoiseSignals);
    setLastMessage(QStringLiteral("Removing noise..."));
    const QString outputPath = newDenoiseCacheFile(QString());
    if (outputPath.isEmpty()) {
        m_denoise.busy = false;
        emit denoisingChanged();
        setLastMessage(QStringLiteral("Could not create an output file"), true);
        return;
    }
    const std::atomic<int> *cancel = &m_denoise.cancel;
    QThreadPool::globalInstance()->start(
        [this, link = m_jobLink, engine = m_ai.denoise, path, clipId, srcIn, srcOut, outputPath, cancel] {
            const auto report = [&](double progress, const QString &status) {
                link->post([this, progress, status] { onDenoiseProgress(progress, status); });
            };
            const auto stop = [&] { return link->stopRequested(*cancel); };
            const JobOutcome outcome =
                renderJob(path, srcIn, srcOut - srcIn, outputPath, QString(), *engine, report, stop);
            link->post([this, outcome, outputPath, clipId, srcIn, srcOut] {
                onDenoiseApplyDone(outcome.ok, outcome.error, outcome.message, outputPath, clipId, srcIn, srcOut);
            });
        });
}

// Only raises the flag. The worker notices it between read chunks or in the engine's callback, and
// the job stays busy until its done handler runs. Relaxed order is enough, as no other data is
// handed over with the flag.
void AppController::cancelDenoise()
{
    if (m_denoise.busy)
        m_denoise.cancel.store(1, std::memory_order_relaxed);
}

bool AppController::denoiseAvailable() const
{
    return m_ai.denoise->isModelInstalled();
}

void AppController::onDenoiseProgress(double progress, const QString &status)
{
    setJobProgress(m_denoise, progress, status, kDenoiseSignals);
}

void AppController::onDenoisePreviewDone(bool ok, bool error, const QString &message, const QString &cleanPath,
                                         const QString &originalPath)
{
    endJobState(m_denoise, ok, QStringLiteral("Ready"), message, kDenoiseSignals);
    if (!ok) {
        QFile::remove(cleanPath);
        QFile::remove(originalPath);
        setLastMessage(message, error);
        emit denoiseFinished(false, message);
        return;
    }
    // The pair being listened to stays until its successor is there.
    if (!m_denoisePreviewPath.isEmpty())
        QFile::remove(m_denoisePreviewPath);
    if (!m_denoiseOriginalPath.isEmpty())
        QFile::remove(m_denoiseOriginalPath);
    m_denoisePreviewPath = cleanPath;
    m_denoiseOriginalPath = originalPath;
    // The signal takes the untouched sound first, the other way round from this handler's
    // parameters.
    emit denoisePreviewReady(originalPath, cleanPath);
}

// After a success the output file passes to finalizeDenoise, which removes it if the clip can no
// longer take it.
void AppController::onDenoiseApplyDone(bool ok, bool error, const QString &message, const QString &outputPath,
                                       const QString &clipId, tovel::TimeUs srcInUs, tovel::TimeUs srcOutUs)
{
    endJobState(m_denoise, ok, QStringLiteral("Done"), message, kDenoiseSignals);
    if (!ok) {
        QFile::remove(outputPath);
        setLastMessage(message, error);
        emit denoiseFinished(false, message);
        return;
    }
    finalizeDenoise(clipId, outputPath, srcInUs, srcOutUs);
}

// The new clip starts as a copy of the old one, so its place on the timeline, speed, speed curve
// and direction carry over and the clean sound runs in step with the original.
void AppController::finalizeDenoise(const QString &clipId, const QString &outputPath, tovel::TimeUs srcInUs,
                                    tovel::TimeUs srcOutUs)
{
    const auto fail = [&](const QString &message) {
        QFile::remove(outputPath);
        setLastMessage(message, true);
        emit denoiseFinished(false, message);
    };
    const tovel::ClipLocation at = locateClip(clipId);
    if (at.first < 0) {
        fail(QStringLiteral("The clip no longer exists"));
        return;
    }
    const tovel::Clip &clip = m_project.tracks.at(at.first).clips.at(at.second);
    // The file holds the source range the job read, from its start; the clip may have been trimmed
    // since. Inside that range the clean sound keeps the clip's timing exactly; what lies outside it
    // was never cleaned.
    if (clip.srcInUs < srcInUs || clip.srcOutUs > srcOutUs) {
        fail(QStringLiteral("The clip was trimmed while noise was removed \u2014 remove noise again"));
        return;
    }

    // The undo snapshot has to be taken before the first change to m_project.
    const tovel::Project before = m_project;
    tovel::Clip copy = clip;
    copy.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    // The copy plays another file, so it gives up the library entry, the link to other clips and
    // the pictures made for the original.
    copy.assetId.clear();
    copy.linkId.clear();
    copy.type = tovel::ClipType::Audio;
    copy.path = outputPath;
    copy.thumbnailPath.clear();
    copy.filmstripPath.clear();
    copy.mask = tovel::ClipMask();
    // Source times are shifted because the new file begins at srcInUs. If the job read 10 to 30 s
    // and the clip was then trimmed to 12 to 25 s, the copy uses 2 to 15 s of the file.
    copy.srcInUs = clip.srcInUs - srcInUs;
    copy.srcOutUs = clip.srcOutUs - srcInUs;
    copy.name = (clip.name.isEmpty() ? QStringLiteral("Clip") : clip.name) + QStringLiteral(" (denoised)");

    // clip refers into the track list that changes here, so it is not used from this line on. The
    // index that comes back, not at.first, says where the new track is.
    const int trackIndex = tovel::insertTrackAt(m_project, at.first, tovel::ClipType::Audio);
    m_project.tracks[trackIndex].clips.append(copy);
    pushUndoSnapshot(before, QStringLiteral("Remove noise"));
    finishEdit();
    selectClip(trackIndex, int(m_project.tracks.at(trackIndex).clips.size()) - 1);
    const QString done = QStringLiteral("Noise removed");
    setLastMessage(done);
    emit denoiseFinished(true, done);
}
