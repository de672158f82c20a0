/*
 * Splits the sound of selected video clips into audio clips of their own and breaks link groups
 * apart. Both edits read workingSet(), copy the project before their first write, change m_project
 * in place, then hand the copy to pushUndoSnapshot and call finishEdit. The two queries apply the
 * same tests to the same set through anyClipAt, so they agree with what the edits would do. A
 * shared linkId ties a video to its separated sound until unlinkSelectedClips clears it.
 */
#include "controller/appcontroller.h"

#include "controller/clipaddress.h"

#include <QSet>

namespace {

// Whether a clip at one of the locations (out of range ones passed over) passes the test.
template <typename Test>
bool anyClipAt(const tovel::Project &project, const QList<tovel::ClipLocation> &locations, Test test)
{
    for (const tovel::ClipLocation &at : locations) {
        const tovel::Clip *clip = clipAtAddress(project, at.first, at.second);
        if (clip && test(*clip))
            return true;
    }
    return false;
}

} // namespace

bool AppController::separableAudio(const tovel::Clip &clip) const
{
    // Separating sets suppressEmbeddedAudio, so a video that has already given up its sound is
    // refused here.
    if (clip.type != tovel::ClipType::Video || clip.suppressEmbeddedAudio || clip.path.isEmpty())
        return false;
    const tovel::Asset *asset = tovel::findAssetConst(m_project, clip.assetId);
    if (!asset)
        return false;
    // A known answer wins over the sample rate and channel count below, also when it is no.
    if (asset->hasAudioKnown)
        return asset->hasAudio;
    if (asset->sampleRate > 0 || asset->channels > 0)
        return true;
    // Not known yet: the library probes the file, and its answer asks the interface again.
    if (m_assets)
        m_assets->ensureAudioPresence(clip.assetId);
    return false;
}

bool AppController::canSeparateAudioSelection() const
{
    return anyClipAt(m_project, workingSet(), [this](const tovel::Clip &clip) { return separableAudio(clip); });
}

void AppController::separateAudioFromSelection()
{
    const QList<tovel::ClipLocation> set = workingSet();
    if (set.isEmpty())
        return;
    // Taken before the loop so that undo restores links, silenced videos and any track added along
    // the way.
    const tovel::Project before = m_project;
    QSet<QString> handled;
    bool separated = false;
    // Clips are only appended and a new track goes to the bottom, so the remaining locations in
    // set stay valid.
    for (const tovel::ClipLocation &at : set) {
        const tovel::Clip *found = clipAtAddress(m_project, at.first, at.second);
        if (!found || found->type != tovel::ClipType::Video || handled.contains(found->id) || !separableAudio(*found))
            continue;
        // The write access detaches lists still shared with before, so found is not used past this
        // point.
        tovel::Clip &video = m_project.tracks[at.first].clips[at.second];
        // A video already in a group keeps its id, and its new sound joins that group.
        if (video.linkId.isEmpty())
            video.linkId = tovel::newId();
        video.suppressEmbeddedAudio = true;
        handled.insert(video.id);

        tovel::Clip audio;
        audio.id = tovel::newId();
        audio.linkId = video.linkId;
        audio.type = tovel::ClipType::Audio;
        audio.assetId = video.assetId;
        audio.name = video.name;
        audio.path = video.path;
        audio.timelineStartUs = video.timelineStartUs;
        audio.timelineDurationUs = video.timelineDurationUs;
        audio.srcInUs = video.srcInUs;
        audio.srcOutUs = video.srcOutUs;
        audio.speed = video.speed;
        audio.reverse = video.reverse;
        audio.fadeInUs = video.fadeInUs;
        audio.fadeOutUs = video.fadeOutUs;
        audio.fadeCurve = video.fadeCurve;
        audio.volume = video.volume;
        // Appended at the bottom when there is no audio track; no placement, so it may overlap.
        const int track = tovel::findOrCreateTrackFor(m_project, tovel::ClipType::Audio, false);
        m_project.tracks[track].clips.append(audio);
        separated = true;
    }
    // Without this, a selection with nothing to separate would leave an empty undo step.
    if (!separated)
        return;
    // The separated video is selected with its new sound; finishEdit tells the interface.
    if (m_selection.track >= 0 && m_selection.clip >= 0)
        m_selection.pairs = linkedSelectionFor(m_selection.track, m_selection.clip);
    pushUndoSnapshot(before, QStringLiteral("Audio separated"));
    finishEdit();
}

bool AppController::canUnlinkSelection() const
{
    return anyClipAt(m_project, workingSet(), [](const tovel::Clip &clip) { return !clip.linkId.isEmpty(); });
}

void AppController::unlinkSelectedClips()
{
    const QList<tovel::ClipLocation> set = workingSet();
    if (set.isEmpty())
        return;
    // Collected first, because one selected clip is enough to dissolve its group on all tracks.
    QSet<QString> links;
    for (const tovel::ClipLocation &at : set) {
        const tovel::Clip *clip = clipAtAddress(m_project, at.first, at.second);
        if (clip && !clip->linkId.isEmpty())
            links.insert(clip->linkId);
    }
    if (links.isEmpty())
        return;
    const tovel::Project before = m_project;
    // The whole group comes apart; a silenced video stays silent.
    for (qsizetype t = 0; t < m_project.tracks.size(); ++t) {
        // Reading with at() leaves storage shared with before alone; only lists holding a match
        // are detached. Unlinked clips never match, since links holds no empty id.
        for (qsizetype c = 0; c < m_project.tracks.at(t).clips.size(); ++c) {
            if (links.contains(m_project.tracks.at(t).clips.at(c).linkId))
                m_project.tracks[t].clips[c].linkId.clear();
        }
    }
    // The former partners leave the selection, which shrinks to its main clip.
    if (m_selection.track >= 0 && m_selection.clip >= 0)
        m_selection.pairs = {{m_selection.track, m_selection.clip}};
    pushUndoSnapshot(before, QStringLiteral("Clips unlinked"));
    finishEdit();
}
