#include "controller/appcontroller.h"

#include "controller/clipaddress.h"
#include "controller/cliptiming.h"
#include "controller/linkedgroups.h"

#include <algorithm>
#include <limits>

namespace {

// The first track of that type that takes the clip, or -1.
int pasteTrackFor(const tovel::Project &project, tovel::TrackType trackType, tovel::ClipType clipType)
{
    for (qsizetype i = 0; i < project.tracks.size(); ++i) {
        const tovel::Track &track = project.tracks.at(i);
        if (track.type == trackType && tovel::trackAcceptsClipType(track, clipType))
            return int(i);
    }
    return -1;
}

} // namespace

void AppController::copySelection()
{
    m_clipboard.clear();
    for (const tovel::ClipLocation &at : workingSet()) {
        if (const tovel::Clip *clip = clipAtAddress(m_project, at.first, at.second))
            m_clipboard.append({*clip, m_project.tracks.at(at.first).type});
    }
}

void AppController::cutSelection()
{
    copySelection();
    deleteSelectedClip();
}

void AppController::pasteAtPlayhead()
{
    if (m_clipboard.isEmpty())
        return;
    const tovel::Project before = m_project;
    tovel::TimeUs earliest = std::numeric_limits<tovel::TimeUs>::max();
    for (const ClipboardEntry &entry : std::as_const(m_clipboard))
        earliest = std::min(earliest, entry.clip.timelineStartUs);
    // The clips keep their distances; the earliest lands on the playhead.
    const tovel::TimeUs delta = cliptiming::subUs(m_playheadUs, earliest);

    // Each paste makes groups of its own, so pasting twice gives two independent copies.
    QList<tovel::Clip> copies;
    for (const ClipboardEntry &entry : std::as_const(m_clipboard))
        copies.append(entry.clip);
    relinkCopies(copies);

    QList<tovel::ClipLocation> pasted;
    for (qsizetype i = 0; i < m_clipboard.size(); ++i) {
        const ClipboardEntry &entry = m_clipboard.at(i);
        tovel::Clip clip = copies.at(i);
        clip.id = tovel::newId();
        clip.timelineStartUs = std::max<tovel::TimeUs>(cliptiming::addUs(clip.timelineStartUs, delta), 0);
        int track = pasteTrackFor(m_project, entry.trackType, clip.type);
        if (track < 0) {
            const int tracksBefore = int(m_project.tracks.size());
            track = tovel::findOrCreateTrackFor(m_project, clip.type, true);
            if (m_project.tracks.size() > tracksBefore) {
                // A new track at the top: everything remembered by track index moves down a row.
                for (tovel::ClipLocation &at : pasted)
                    ++at.first;
                remapStoredTrackIndexes([](int index) { return index + 1; });
            }
        }
        // No placement: a pasted clip may overlap what is there.
        QList<tovel::Clip> &clips = m_project.tracks[track].clips;
        clips.append(clip);
        pasted.append({track, int(clips.size() - 1)});
    }

    m_selection.pairs = pasted;
    m_selection.track = pasted.constLast().first;
    m_selection.clip = pasted.constLast().second;
    pushUndoSnapshot(before, QStringLiteral("Paste"));
    finishEdit();
}
