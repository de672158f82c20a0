/*
 * Makes captions from the speech of a video or audio clip and puts them on a subtitle track as a
 * new clip. generateSubtitlesForClip checks the clip, copies it and starts a pool job;
 * transcribeClip reads the sound as mono, passes it to the speech engine and maps the result to
 * the clip's time. Progress and outcome are posted back through the job link, ending in
 * finishSubtitleJob, which adds the clip or reports why there is none. One job runs at a time,
 * guarded by m_subtitleGen.busy, and its cancel flag is the state the running job shares with the
 * controller.
 */
#include "controller/appcontroller.h"

#include "controller/captiontiming.h"
#include "controller/clipaddress.h"
#include "controller/jobbounds.h"
#include "controller/joblink.h"
#include "media/clipreaderregistry.h"
#include "model/subtitlecues.h"

#include <QDebug>
#include <QThreadPool>

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

namespace {

constexpr int kSpeechRate = 16000;
constexpr int kReadChunkFrames = 480000; // 30 s

// A cancel has both ok and error false, which lets the interface show its message without marking
// it as an error. Cues are filled only when ok is true.
struct SubtitleOutcome {
    bool ok = false;
    bool error = false; // a failure, not a cancel
    QString message;
    QList<tovel::SubtitleCue> cues;
};

SubtitleOutcome failure(const QString &message, bool error = true)
{
    return {false, error, message, {}};
}

// Speech of the clip's source range to cues on the clip's own time. report posts progress and a
// status text; stop tells whether the job is to end. Throws std::bad_alloc when the sound does not
// fit in memory.
SubtitleOutcome transcribeClip(const tovel::Clip &clip, const QString &language, SpeechEngine &engine,
                               const std::function<void(double, const QString &)> &report,
                               const std::function<bool()> &stop)
{
    // The job's progress is split into fixed shares: reading the audio takes 0.05 to 0.15,
    // transcribing 0.15 to 0.95, and building the cues is shown as 0.96.
    report(0.02, QStringLiteral("Getting speech recognition ready\u2026"));
    if (!engine.ensureLoaded()) {
        const QString error = engine.lastError();
        qWarning() << "[subtitles] whisper unavailable:" << error;
        return failure(error);
    }

    report(0.05, QStringLiteral("Reading audio\u2026"));
    const tovel::TimeUs srcIn = clip.srcInUs;
    const tovel::TimeUs srcOut = clip.srcOutUs;
    const tovel::TimeUs span = std::max<tovel::TimeUs>(1, srcOut - srcIn);
    // The whole range at once (each chunk may bring one frame more), so the buffer is had in full or
    // not at all.
    const tovel::TimeUs expected = span * kSpeechRate / 1000000;
    std::vector<float> mono;
    // One hour of sound is 57,600,000 samples in 120 chunks, so 57,600,122 are reserved. Growing
    // the vector step by step would need the old and the new buffer at the same time.
    mono.reserve(std::size_t(expected + expected / kReadChunkFrames + 2));
    std::vector<float> chunk(2 * std::size_t(kReadChunkFrames));
    tovel::TimeUs t = srcIn;
    while (t < srcOut) {
        if (stop())
            return failure(QStringLiteral("Subtitle generation cancelled"), false);
        // The division rounds down, so one frame is added to cover the rest: 50 microseconds left
        // would give 0 frames and become 1. With ten minutes left the chunk size caps it at
        // 480000.
        const int n = int(std::min<tovel::TimeUs>((srcOut - t) * kSpeechRate / 1000000 + 1, kReadChunkFrames));
        if (n < 1)
            break;
        const int got = ClipReaderRegistry::instance().decodeAudio(clip.path, t, n, kSpeechRate, chunk.data());
        // A read that brings nothing ends the loop, and what was read so far is still transcribed.
        // Only a clip without a single sample is a failure.
        if (got < 1)
            break;
        for (int i = 0; i < got; ++i)
            mono.push_back((chunk[2 * std::size_t(i)] + chunk[2 * std::size_t(i) + 1]) * 0.5f);
        // Moves on by the frames received, not by those asked for, so a short read continues where
        // it stopped. A full chunk of 480000 frames moves t by 30 s.
        t += tovel::TimeUs(got) * 1000000 / kSpeechRate;
        // The extra frame can carry t slightly past the end, hence the limit of 1.
        const double f = std::min(1.0, double(t - srcIn) / double(span));
        report(0.05 + 0.1 * f, QStringLiteral("Reading audio\u2026 %1%").arg(std::llround(f * 100.0)));
    }
    qWarning() << "[subtitles] decoded mono samples:" << mono.size() << "seconds:" << double(mono.size()) / kSpeechRate
               << "language:" << (language.isEmpty() ? QStringLiteral("auto") : language);
    if (mono.empty())
        return failure(QStringLiteral("No audio decoded"));

    report(0.15, language.isEmpty() ? QStringLiteral("Transcribing\u2026")
                                    : QStringLiteral("Transcribing (%1)\u2026").arg(language));
    // The callback both reports progress and passes on a cancel by returning false. An engine
    // progress of 0.5 is shown as 0.55.
    const tovel::WhisperResult result = engine.transcribe(
        mono,
        [&](double p, const QString &status) {
            report(0.15 + 0.8 * p, status);
            return !stop();
        },
        language);
    qWarning() << "[subtitles] transcribe done. ok:" << result.ok << "cancelled:" << result.cancelled
               << "cues:" << result.cues.size() << "error:" << result.error;
    // Tested before ok, so that a cancelled run is not reported as an error.
    if (result.cancelled)
        return failure(QStringLiteral("Subtitle generation cancelled"), false);
    if (!result.ok)
        return failure(result.error);

    report(0.96, QStringLiteral("Building caption track\u2026"));
    const QList<tovel::SubtitleCue> cues = captionCuesForClip(result.cues, clip);
    qWarning() << "[subtitles] mapped cues:" << cues.size() << "spanSec:" << double(srcOut - srcIn) / 1000000.0
               << "timelineDuration us:" << clip.timelineDurationUs << "speed:" << clip.speed;
    if (cues.isEmpty())
        return failure(QStringLiteral("No speech detected"));
    return {true, false, QStringLiteral("Subtitles generated"), cues};
}

} // namespace

// The signals handed to the job state helpers at start, progress and end, so that each of these
// steps announces changes of the subtitle job.
const AppController::JobSignals AppController::kSubtitleGenSignals{&AppController::subtitleGeneratingChanged,
                                                                   &AppController::subtitleGenProgressChanged,
                                                                   &AppController::subtitleGenStatusChanged};

// An empty language stands for automatic detection, the same code whisperLanguages lists first.
void AppController::generateSubtitlesForClip(int trackIndex, int clipIndex)
{
    generateSubtitlesForClip(trackIndex, clipIndex, QString());
}

void AppController::generateSubtitlesForClip(int trackIndex, int clipIndex, const QString &language)
{
    if (m_subtitleGen.busy) {
        setLastMessage(QStringLiteral("Subtitle generation already in progress"), true);
        return;
    }
    const tovel::Clip *found = clipAtAddress(m_project, trackIndex, clipIndex);
    if (!found)
        return;
    const tovel::Clip &source = *found;
    if (source.type != tovel::ClipType::Video && source.type != tovel::ClipType::Audio) {
        setLastMessage(QStringLiteral("Select a video or audio clip to create captions"), true);
        return;
    }
    if (source.path.isEmpty() || source.srcOutUs <= source.srcInUs) {
        setLastMessage(QStringLiteral("This clip has no sound"), true);
        return;
    }
    // This bounds the sample buffer: four hours at 16000 samples a second are 230,400,000 floats,
    // about 920 MB.
    if (source.srcOutUs - source.srcInUs > kMaxCaptionSourceUs) {
        setLastMessage(QStringLiteral("Captions are made for at most 4 hours of a clip at a time"), true);
        return;
    }
    if (m_playing)
        setPlaying(false);

    startJobState(m_subtitleGen, QStringLiteral("Starting\u2026"), kSubtitleGenSignals);
    setLastMessage(QStringLiteral("Creating captions..."));

    // What the task needs of the clip, as it is now: the new clip goes where the source was.
    tovel::Clip clip = source;
    // Also catches a speed that is not a number. Only the job's copy is changed; the clip in the
    // project keeps its value.
    if (!(clip.speed > 0.0))
        clip.speed = 1.0;
    const QString code = language.trimmed().toLower();
    // A pointer rather than a copied value, so a cancel made while the job runs is seen by it.
    const std::atomic<int> *cancel = &m_subtitleGen.cancel;
    QThreadPool::globalInstance()->start([this, link = m_jobLink, engine = m_ai.speech, clip, code, cancel] {
        const auto report = [&](double progress, const QString &status) {
            link->post([this, progress, status] { onSubtitleGenProgress(progress, status); });
        };
        const auto stop = [&] { return link->stopRequested(*cancel); };
        SubtitleOutcome outcome;
        try {
            outcome = transcribeClip(clip, code, *engine, report, stop);
        } catch (const std::bad_alloc &) {
            // Turned into an ordinary outcome so that the exception does not leave the pool's task
            // and finishSubtitleJob still runs to end the job state.
            outcome = failure(QStringLiteral("Not enough memory to read the clip's sound"));
        }
        const tovel::TimeUs start = clip.timelineStartUs;
        const tovel::TimeUs length = clip.timelineDurationUs;
        link->post([this, outcome, start, length] {
            finishSubtitleJob(outcome.ok, outcome.error, outcome.message, outcome.cues, start, length);
        });
    });
}

// Only raises the flag. The job notices it before its next audio chunk or at the engine's next
// progress call, and the job state ends when finishSubtitleJob runs. Relaxed order is enough
// because no other data is passed along with the flag.
void AppController::cancelSubtitleGeneration()
{
    if (m_subtitleGen.busy)
        m_subtitleGen.cancel.store(1, std::memory_order_relaxed);
}

QVariantList AppController::whisperLanguages() const
{
    QVariantList rows{QVariantMap{{QStringLiteral("code"), QString()}, {QStringLiteral("label"), QStringLiteral("Auto-detect")}}};
    rows.append(m_ai.speech->languages());
    return rows;
}

bool AppController::whisperAvailable() const
{
    return m_ai.speech->isModelInstalled();
}

void AppController::onSubtitleGenProgress(double progress, const QString &status)
{
    setJobProgress(m_subtitleGen, progress, status, kSubtitleGenSignals);
}

// The job state is ended first, whatever the outcome. Success goes on to finalizeSubtitles; a
// failure or a cancel shows its message and sends the finished signal with false.
void AppController::finishSubtitleJob(bool ok, bool error, const QString &message,
                                      const QList<tovel::SubtitleCue> &cues, tovel::TimeUs timelineStartUs,
                                      tovel::TimeUs durationUs)
{
    endJobState(m_subtitleGen, ok, QStringLiteral("Done"), message, kSubtitleGenSignals);
    if (ok && !cues.isEmpty()) {
        finalizeSubtitles(timelineStartUs, durationUs, cues);
        return;
    }
    setLastMessage(message, error);
    emit subtitleGenerationFinished(false, message);
}

void AppController::finalizeSubtitles(tovel::TimeUs timelineStartUs, tovel::TimeUs durationUs,
                                      const QList<tovel::SubtitleCue> &cues)
{
    // Taken before the track search for the same reason as in a file import: the search may add a
    // track, and the commit needs the project from before that.
    const tovel::Project before = m_project;
    const int trackIndex = tovel::findOrCreateTrackFor(m_project, tovel::ClipType::Subtitle, true);
    qWarning() << "[subtitles] finalize: trackIndex" << trackIndex << "cues" << cues.size() << "start"
               << timelineStartUs << "duration" << durationUs;
    if (trackIndex < 0)
        return;
    tovel::Clip clip = newSubtitleClip(trackIndex, timelineStartUs, durationUs, cues);
    // Over the source as it was, even where the track already holds a clip: no free place is sought.
    clip.timelineStartUs = timelineStartUs;
    commitAddedClip(before, trackIndex, std::move(clip), QStringLiteral("Subtitles generated"));
    setLastMessage(QStringLiteral("Subtitles generated"));
    emit subtitleGenerationFinished(true, QStringLiteral("Subtitles generated"));
}
