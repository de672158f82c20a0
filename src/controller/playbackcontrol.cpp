/*
 * Keeps the interface's playhead and playing state in step with the playback engine, and finds the
 * times that dragged clips snap to. Commands go through setPlayheadUs and setPlaying, which change
 * the member, tell the engine and then emit. The engine's own reports arrive in onPlaybackPlayhead
 * and onPlaybackStopped, which do not command it again.
 */
#include "controller/appcontroller.h"

#include "controller/clipaddress.h"
#include "controller/interfacetime.h"
#include "controller/linkedgroups.h"

#include <algorithm>

void AppController::setPlayheadSeconds(double seconds)
{
    setPlayheadUs(secondsToUs(seconds));
}

double AppController::durationSeconds() const
{
    return usToSeconds(tovel::projectDurationUs(m_project));
}

// Times outside the project move to its nearest end: 15 s in a project of 12 s becomes 12 s, and
// an empty project allows only 0.
void AppController::setPlayheadUs(tovel::TimeUs us)
{
    const tovel::TimeUs duration = std::max<tovel::TimeUs>(tovel::projectDurationUs(m_project), 0);
    const tovel::TimeUs t = std::clamp<tovel::TimeUs>(us, 0, duration);
    if (t == m_playheadUs)
        return;
    m_playheadUs = t;
    m_playback.setPlayheadUs(t);
    emit playheadSecondsChanged();
    if (!m_playing)
        syncHiddenClip();
}

void AppController::setPlaying(bool value)
{
    if (value == m_playing)
        return;
    m_playing = value;
    if (value) {
        // Playing from the end starts again at the beginning.
        const tovel::TimeUs duration = tovel::projectDurationUs(m_project);
        if (duration > 0 && m_playheadUs >= duration)
            setPlayheadUs(0);
        // Sent in any case, because without a restart from the beginning nothing above has given
        // the engine a position.
        m_playback.setPlayheadUs(m_playheadUs);
        m_playback.play();
    } else {
        m_playback.pause();
    }
    emit playingChanged();
    syncHiddenClip();
}

void AppController::togglePlayback()
{
    // The engine's own state decides: it may still be stopping while playing is already false.
    setPlaying(!m_playback.isPlaying());
}

double AppController::snapTime(double seconds) const
{
    return usToSeconds(snappedUs(secondsToUs(seconds)));
}

double AppController::snapTime(double seconds, const QVariantList &movingClips) const
{
    return snapTime(seconds, movingClips, false);
}

double AppController::snapTime(double seconds, const QVariantList &movingClips, bool leavePlayheadOut) const
{
    QList<tovel::ClipLocation> moving;
    moving.reserve(movingClips.size());
    for (const QVariant &row : movingClips) {
        const QVariantMap ref = row.toMap();
        moving.append({ref.value(QStringLiteral("track"), -1).toInt(), ref.value(QStringLiteral("clip"), -1).toInt()});
    }
    const QSet<QString> ids = movingClipIds(moving);
    // A moving clip that already touches the playhead would otherwise be held at its own starting
    // place.
    return usToSeconds(snappedUs(secondsToUs(seconds), ids, leavePlayheadOut || playheadOnEdgeOf(ids)));
}

// Linked clips move along, so they count as moving too. Ids are used because they still fit when
// playheadOnEdgeOf looks in the project from before the gesture.
QSet<QString> AppController::movingClipIds(const QList<tovel::ClipLocation> &moving) const
{
    QSet<QString> ids;
    for (const tovel::ClipLocation &at : expandWithLinkedClips(m_project, moving)) {
        if (const tovel::Clip *clip = clipAtAddress(m_project, at.first, at.second))
            ids.insert(clip->id);
    }
    return ids;
}

bool AppController::playheadOnEdgeOf(const QSet<QString> &clipIds) const
{
    if (clipIds.isEmpty())
        return false;
    // During a gesture the edges are taken from before it began; otherwise the playhead would stop
    // attracting a clip as soon as an edge reached it.
    const tovel::Project &found = m_previewGestureActive ? m_preGestureProject : m_project;
    for (const tovel::Track &track : found.tracks) {
        for (const tovel::Clip &clip : track.clips) {
            if (clipIds.contains(clip.id)
                && (clip.timelineStartUs == m_playheadUs || clip.timelineStartUs + clip.timelineDurationUs == m_playheadUs))
                return true;
        }
    }
    return false;
}

tovel::TimeUs AppController::snappedUs(tovel::TimeUs t, const QSet<QString> &movingIds, bool leavePlayheadOut) const
{
    const std::optional<tovel::TimeUs> playhead =
        leavePlayheadOut ? std::nullopt : std::optional<tovel::TimeUs>(m_playheadUs);
    return tovel::snapTime(m_project, t, m_snapEnabled, playhead, m_beat.snapMarks, movingIds);
}

// Reports that arrive after a pause are dropped, so they cannot move the playhead. The member is
// set directly, since setPlayheadUs would send the engine a seek to its own position.
void AppController::onPlaybackPlayhead(qulonglong us)
{
    if (!m_playing || tovel::TimeUs(us) == m_playheadUs)
        return;
    m_playheadUs = tovel::TimeUs(us);
    emit playheadSecondsChanged();
}

void AppController::onPlaybackStopped()
{
    // The engine stopped by itself, for example at the end of the timeline.
    if (!m_playback.isPlaying() && m_playing) {
        m_playing = false;
        emit playingChanged();
    }
}

// Tells the engine which title to leave out while the canvas draws it. The clip's end is
// exclusive: a title from 2 to 5 s is no longer hidden at 5 s. During playback no clip is hidden.
void AppController::syncHiddenClip()
{
    if (m_inlineTextEditing)
        return;
    QString id;
    const int track = m_selection.track;
    const int clip = m_selection.clip;
    if (!m_playing && track >= 0 && track < m_project.tracks.size() && clip >= 0
        && clip < m_project.tracks.at(track).clips.size()) {
        const tovel::Clip &c = m_project.tracks.at(track).clips.at(clip);
        // The canvas draws a crisp copy of a selected title only in a plain style: accents, word
        // highlights and underlines stay in the picture.
        const bool plain = c.textStyle.accent.rule == tovel::TextAccentRule::none
                           && !c.textStyle.wordHighlight.enabled && !c.textStyle.underlineEnabled;
        if (c.type == tovel::ClipType::Text && plain && m_playheadUs >= c.timelineStartUs
            && m_playheadUs < c.timelineStartUs + c.timelineDurationUs)
            id = c.id;
    }
    m_playback.setHiddenClipId(id);
}
