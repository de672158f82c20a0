/*
 * Edits, imports and exports the cues of subtitle clips and computes the voice waveform of a time
 * range. Cue times count from the clip's start, so timelineStartUs converts between them and the
 * playhead. Changes to an existing clip go through editProject; a newly imported clip goes through
 * commitAddedClip with a copy of the project taken beforehand. Waveforms are mixed on the thread
 * pool: a request returns the cached list or an empty one, and the result is posted back to
 * onSubtitleWaveformDone, whose signal lets the editor ask again. Cache and pending set share one
 * key, and m_editGeneration decides whether a result is kept.
 */
#include "controller/appcontroller.h"

#include "controller/clipaddress.h"
#include "controller/interfacetime.h"
#include "controller/jobbounds.h"
#include "controller/joblink.h"
#include "model/subripfile.h"
#include "model/subtitlecues.h"
#include "model/textstylepresets.h"
#include "playback/timelineaudiomixer.h"

#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <new>
#include <vector>

namespace {

constexpr tovel::TimeUs kNewCueUs = 3000000;
// An imported clip is at least this long: a file whose last cue ends at 12 s gives a 30 s clip,
// one ending at 95 s gives 95 s.
constexpr tovel::TimeUs kShortestImportUs = 30000000;
constexpr int kVoiceRate = 8000;
constexpr int kMaxVoicePeaks = 8192;
constexpr int kDefaultVoicePeaks = 240;

// Looks at each cue rather than the last one, since an early cue may end after a later one. No
// cues give 0.
tovel::TimeUs lastCueEnd(const QList<tovel::SubtitleCue> &cues)
{
    tovel::TimeUs end = 0;
    for (const tovel::SubtitleCue &cue : cues)
        end = std::max(end, cue.endUs);
    return end;
}

// The file's cues, or false with the message for the interface.
bool readSubtitleFile(const QUrl &url, QList<tovel::SubtitleCue> *cues, QString *message)
{
    // toLocalFile gives an empty path for a URL that is not a local file, so such a URL is
    // reported like no selection at all.
    const QString path = url.toLocalFile();
    if (path.isEmpty()) {
        *message = QStringLiteral("No subtitle file selected");
        return false;
    }
    QString error;
    if (!tovel::importSrtFile(path, cues, &error)) {
        *message = error.isEmpty() ? QStringLiteral("Could not read subtitle file") : error;
        return false;
    }
    return true;
}

// The voice band of the timeline mix over the range, in at most count values. Throws
// std::bad_alloc when the mix buffer cannot be had.
QVariantList voicePeaks(const std::shared_ptr<const tovel::Project> &project, tovel::TimeUs startUs, tovel::TimeUs durUs,
                        int count)
{
    // Two seconds make 16000 frames and a buffer of 32000 floats, as the mix is stereo. A range
    // under 125 microseconds rounds down to no frame and gives an empty list.
    const int frames = int(double(durUs) / 1000000.0 * kVoiceRate);
    if (frames < 1)
        return {};
    std::vector<float> stereo(2 * std::size_t(frames), 0.0f);
    TimelineAudioMixer mixer;
    mixer.setProject(project);
    mixer.setMixThreads(QThread::idealThreadCount());
    mixer.mixTimeline(startUs, frames, kVoiceRate, stereo.data());
    // With fewer frames than values asked for, the count drops to the number of frames, so no
    // value stands for less than one frame.
    return computeBandEnergies(stereo.data(), frames, kVoiceRate, std::min(count, frames));
}

} // namespace

// Turns the interface's rows, with times in seconds, into cues in microseconds. A missing key
// reads as 0 or as empty text rather than failing, and rows may come in any order because the list
// is sorted at the end.
QList<tovel::SubtitleCue> AppController::subtitleCuesFromList(const QVariantList &list)
{
    QList<tovel::SubtitleCue> cues;
    cues.reserve(list.size());
    for (const QVariant &row : list) {
        const QVariantMap map = row.toMap();
        tovel::SubtitleCue cue;
        cue.startUs = secondsToUs(map.value(QStringLiteral("start")).toDouble());
        cue.endUs = secondsToUs(map.value(QStringLiteral("end")).toDouble());
        cue.text = map.value(QStringLiteral("text")).toString();
        cues.append(cue);
    }
    tovel::sortSubtitleCues(cues);
    return cues;
}

tovel::Clip AppController::newSubtitleClip(int trackIndex, tovel::TimeUs desiredStart, tovel::TimeUs lengthUs,
                                           const QList<tovel::SubtitleCue> &cues) const
{
    // A project size of zero or less counts as 1, so the text box never gets an empty width or
    // height. At a height of 1080 the box starts at 842.4 and is 194.4 tall, which leaves 4% free
    // below it.
    const double width = std::max(1, m_project.width);
    const double height = std::max(1, m_project.height);
    tovel::Clip clip = newPlacedClip(trackIndex, tovel::ClipType::Subtitle, desiredStart, lengthUs,
                                     QRectF(0.0, 0.78 * height, width, 0.18 * height));
    // Without the preset the clip keeps the text style newPlacedClip gave it.
    if (const tovel::TextStyle *style = tovel::findTextStylePreset(QStringLiteral("subtitle")))
        clip.textStyle = *style;
    clip.subtitleCues = cues;
    clip.name = tovel::subtitleClipName(cues);
    return clip;
}

QVariantList AppController::subtitleCuesToList(const QList<tovel::SubtitleCue> &cues)
{
    QVariantList list;
    list.reserve(cues.size());
    for (const tovel::SubtitleCue &cue : cues) {
        list.append(QVariantMap{{QStringLiteral("start"), usToSeconds(cue.startUs)},
                                {QStringLiteral("end"), usToSeconds(cue.endUs)},
                                {QStringLiteral("text"), cue.text}});
    }
    return list;
}

// The shared check before subtitle work: null when the address leads to no clip or to a clip of
// another type. The pointer leads into m_project, so it must not be used after an edit that may
// move or replace the clips.
const tovel::Clip *AppController::subtitleClipAt(int trackIndex, int clipIndex) const
{
    const tovel::Clip *clip = clipAtAddress(m_project, trackIndex, clipIndex);
    return clip && clip->type == tovel::ClipType::Subtitle ? clip : nullptr;
}

void AppController::setSubtitleCues(int trackIndex, int clipIndex, const QVariantList &cues)
{
    if (!subtitleClipAt(trackIndex, clipIndex))
        return;
    const QList<tovel::SubtitleCue> list = subtitleCuesFromList(cues);
    editProject(QStringLiteral("Subtitles updated"), [&](tovel::Project &p) {
        // The clip is looked up again in the project handed to the edit. Its indexes are used
        // unchecked here, relying on the subtitleClipAt test above.
        tovel::Clip &clip = p.tracks[trackIndex].clips[clipIndex];
        clip.subtitleCues = list;
        clip.name = tovel::subtitleClipName(list);
        return true;
    });
}

void AppController::upsertSubtitleCueAtPlayhead(int trackIndex, int clipIndex, const QString &text)
{
    const QString trimmed = text.trimmed();
    const tovel::Clip *found = subtitleClipAt(trackIndex, clipIndex);
    if (!found || trimmed.isEmpty())
        return;
    const tovel::TimeUs length = std::max<tovel::TimeUs>(0, found->timelineDurationUs);
    // The playhead on the clip's own time, held within the clip: for a clip at 10 s lasting 20 s,
    // a playhead at 14 s gives 4 s, and one at 5 s gives 0. Both values are taken before the edit,
    // so found is not needed inside it.
    const tovel::TimeUs t = std::clamp<tovel::TimeUs>(m_playheadUs - found->timelineStartUs, 0, length);
    editProject(QStringLiteral("Subtitle cue updated"), [&](tovel::Project &p) {
        tovel::Clip &clip = p.tracks[trackIndex].clips[clipIndex];
        const int at = tovel::cueIndexAt(clip.subtitleCues, t);
        // A cue already under the playhead keeps its times and only changes its text; otherwise a
        // new cue is added.
        if (at >= 0) {
            clip.subtitleCues[at].text = trimmed;
        } else {
            // Up to the next cue, the clip's end or three seconds on, whichever comes first.
            tovel::TimeUs end = std::min(length, t + kNewCueUs);
            // The search covers the whole list for the nearest later start. With t at 4 s in a 20
            // s clip the new cue would end at 7 s, but a cue starting at 5.5 s cuts it to 5.5 s.
            for (const tovel::SubtitleCue &cue : std::as_const(clip.subtitleCues)) {
                if (cue.startUs > t)
                    end = std::min(end, cue.startUs);
            }
            if (end <= t)
                end = std::min(t + 1, length);
            clip.subtitleCues.append({t, end, trimmed});
            tovel::sortSubtitleCues(clip.subtitleCues);
        }
        clip.name = tovel::subtitleClipName(clip.subtitleCues);
        return true;
    });
}

bool AppController::importSubtitleFile(const QUrl &url)
{
    return importSubtitleFile(url, -1.0);
}

bool AppController::importSubtitleFile(const QUrl &url, double atSeconds)
{
    QList<tovel::SubtitleCue> cues;
    QString message;
    if (!readSubtitleFile(url, &cues, &message)) {
        setLastMessage(message, true);
        return false;
    }
    const tovel::TimeUs length = std::max(kShortestImportUs, lastCueEnd(cues));
    // The copy must come before the track search, which may add a track to m_project.
    // commitAddedClip then receives the project as it was without that track.
    const tovel::Project before = m_project;
    const int trackIndex = tovel::findOrCreateTrackFor(m_project, tovel::ClipType::Subtitle, true);
    if (trackIndex < 0)
        return false;
    commitAddedClip(before, trackIndex, newSubtitleClip(trackIndex, desiredStartUs(atSeconds), length, cues),
                    QStringLiteral("Subtitles imported"));
    setLastMessage(QStringLiteral("Imported %1 subtitle(s)").arg(cues.size()));
    return true;
}

bool AppController::importSubtitleFileIntoClip(int trackIndex, int clipIndex, const QUrl &url)
{
    // An address without a clip fails silently, while a clip of the wrong type gets a message.
    // Both are settled before the file is read.
    if (!clipAtAddress(m_project, trackIndex, clipIndex))
        return false;
    if (!subtitleClipAt(trackIndex, clipIndex)) {
        setLastMessage(QStringLiteral("Select a subtitle clip to import into"), true);
        return false;
    }
    QList<tovel::SubtitleCue> cues;
    QString message;
    if (!readSubtitleFile(url, &cues, &message)) {
        setLastMessage(message, true);
        return false;
    }
    const tovel::TimeUs needed = std::max(kShortestImportUs, lastCueEnd(cues));
    editProject(QStringLiteral("Subtitles imported"), [&](tovel::Project &p) {
        tovel::Clip &clip = p.tracks[trackIndex].clips[clipIndex];
        clip.subtitleCues = cues;
        clip.name = tovel::subtitleClipName(cues);
        // The clip grows to hold the file; it never shrinks.
        if (clip.timelineDurationUs < needed) {
            // The source end moves along with the timeline length, so both cover the file. A 40 s
            // clip stays at 40 s for cues ending at 35 s and becomes 95 s for cues ending at 95 s.
            clip.timelineDurationUs = needed;
            clip.srcOutUs = needed;
        }
        return true;
    });
    setLastMessage(QStringLiteral("Imported %1 subtitle(s)").arg(cues.size()));
    return true;
}

bool AppController::exportSubtitleFile(int trackIndex, int clipIndex, const QUrl &url)
{
    if (!clipAtAddress(m_project, trackIndex, clipIndex))
        return false;
    const tovel::Clip *clip = subtitleClipAt(trackIndex, clipIndex);
    if (!clip) {
        setLastMessage(QStringLiteral("Select a subtitle clip to export"), true);
        return false;
    }
    if (clip->subtitleCues.isEmpty()) {
        setLastMessage(QStringLiteral("This subtitle clip has no captions"), true);
        return false;
    }
    QString path = url.toLocalFile();
    if (path.isEmpty()) {
        setLastMessage(QStringLiteral("No save location selected"), true);
        return false;
    }
    // The test ignores case, so "talk.SRT" keeps its name while "talk" becomes "talk.srt".
    if (!path.endsWith(QStringLiteral(".srt"), Qt::CaseInsensitive))
        path += QStringLiteral(".srt");
    QString error;
    if (!tovel::exportSrtFile(path, clip->subtitleCues, &error)) {
        setLastMessage(error.isEmpty() ? QStringLiteral("Could not write subtitle file") : error, true);
        return false;
    }
    setLastMessage(QStringLiteral("Subtitles saved"));
    return true;
}

// Gives -1.0 when the playhead is outside the clip or the address has no subtitle clip. The end is
// exclusive: for a clip at 5 s lasting 10 s, a playhead at 5 s gives 0 and one at 15 s gives -1.0.
double AppController::subtitleLocalPlayheadSeconds(int trackIndex, int clipIndex) const
{
    const tovel::Clip *clip = subtitleClipAt(trackIndex, clipIndex);
    if (!clip || m_playheadUs < clip->timelineStartUs || m_playheadUs >= clip->timelineStartUs + clip->timelineDurationUs)
        return -1.0;
    return usToSeconds(m_playheadUs - clip->timelineStartUs);
}

void AppController::seekToSubtitleCue(int trackIndex, int clipIndex, int cueIndex)
{
    const tovel::Clip *clip = subtitleClipAt(trackIndex, clipIndex);
    if (!clip || cueIndex < 0 || cueIndex >= clip->subtitleCues.size())
        return;
    setPlayheadUs(clip->subtitleCues.at(cueIndex).startUs + clip->timelineStartUs);
}

QVariantList AppController::subtitleWaveformPeaks(double startSeconds, double durSeconds)
{
    return subtitleWaveformPeaks(startSeconds, durSeconds, kDefaultVoicePeaks);
}

// An empty list can mean a refused range, a job still running or a range without a waveform; the
// caller learns of a finished job through subtitleWaveformReady. The seconds and the count go back
// in that signal as they were passed, so the caller can match them to its request.
QVariantList AppController::subtitleWaveformPeaks(double startSeconds, double durSeconds, int sampleCount)
{
    // Written as a negated comparison so that a duration that is not a number is refused too.
    if (!(durSeconds > 0.0) || sampleCount < 1)
        return {};
    const int n = std::min(sampleCount, kMaxVoicePeaks);
    const tovel::TimeUs startUs = secondsToUs(startSeconds);
    const tovel::TimeUs durUs = secondsToUs(durSeconds);
    // A range longer than the mix buffer may hold has no waveform (the editor shows minutes).
    if (durUs > kMaxSubtitleWaveformUs)
        return {};
    // Built after the count is capped, so requests for 9000 and 10000 values share one entry. A
    // start of 1.5 s, a length of 2 s and 240 values give "1500000:2000000:240". The key says
    // nothing of the project's content, which is why edits are tracked by generation.
    const QString key = QStringLiteral("%1:%2:%3").arg(startUs).arg(durUs).arg(n);
    // Looking for the entry instead of its value tells a stored empty list from a missing one, so
    // a range without peaks is not mixed again at each request.
    const auto cached = m_waveforms.subtitlePeaks.constFind(key);
    if (cached != m_waveforms.subtitlePeaks.constEnd())
        return cached.value();
    if (m_waveforms.subtitlePending.contains(key))
        return {};
    m_waveforms.subtitlePending.insert(key);
    // The job reads its own constant copy, so edits to m_project during the mix do not reach it.
    // The generation noted beside it tells later whether that copy is still current.
    const auto project = std::make_shared<const tovel::Project>(m_project);
    const quint64 generation = m_editGeneration;
    QThreadPool::globalInstance()->start([this, link = m_jobLink, project, startUs, durUs, n, key,
                                                      startSeconds, durSeconds, generation] {
        QVariantList peaks;
        try {
            peaks = voicePeaks(project, startUs, durUs, n);
        } catch (const std::bad_alloc &) {
            // No memory for the mix: no waveform, like a range without sound.
            peaks.clear();
        }
        link->post([this, key, peaks, startSeconds, durSeconds, n, generation] {
            onSubtitleWaveformDone(key, peaks, startSeconds, durSeconds, n, generation);
        });
    });
    return {};
}

void AppController::onSubtitleWaveformDone(const QString &key, const QVariantList &peaks, double startSeconds,
                                           double durSeconds, int sampleCount, quint64 editGeneration)
{
    // Cleared before the signal goes out: a listener that asks again at once would otherwise find
    // the key pending and start no job.
    m_waveforms.subtitlePending.remove(key);
    // Peaks of a project that has been edited since are not kept; the ready signal still goes out,
    // so the editor asks again and a job for the project as it is now starts.
    if (editGeneration == m_editGeneration)
        m_waveforms.subtitlePeaks.insert(key, peaks);
    emit subtitleWaveformReady(startSeconds, durSeconds, sampleCount);
}

// Leaves the pending keys alone, because a job that is still running removes its own when it
// reports.
void AppController::dropSubtitleWaveformCache()
{
    m_waveforms.subtitlePeaks.clear();
}
