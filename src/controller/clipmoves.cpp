/*
 * Moves, nudges, deletes and duplicates clips directly in m_project, starting from an address or
 * from m_selection. An edit first passes its checks, then copies the project, changes it, hands
 * the copy to pushUndoSnapshot and ends in finishEdit. The copy has to come before the first
 * change, or the snapshot would already hold the edit. Clips are addressed by track and index,
 * while linked clips and transitions are matched by id, so code that takes a clip out or appends
 * one must also renew or clear the selection.
 */
#include "controller/appcontroller.h"

#include "controller/clipaddress.h"
#include "controller/cliporder.h"
#include "controller/cliptiming.h"
#include "controller/interfacetime.h"
#include "controller/linkedgroups.h"

#include <QSet>

#include <algorithm>
#include <cmath>

namespace {

// Deltas in seconds up to this size count as no nudge at all, so they leave no undo entry.
constexpr double kNoNudgeSeconds = 1e-12;

// A clip's start moved by delta, never before the timeline's start.
void shiftStart(tovel::Clip &clip, tovel::TimeUs delta)
{
    // addUs saturates, so a huge delta cannot wrap round; a clip at 2 s moved by -3 s lands on 0,
    // not on -1 s.
    clip.timelineStartUs = std::max<tovel::TimeUs>(cliptiming::addUs(clip.timelineStartUs, delta), 0);
}

} // namespace

QList<tovel::ClipLocation> AppController::workingSet() const
{
    // The list wins over the single track and clip, which count only when no pairs are set.
    if (!m_selection.pairs.isEmpty())
        return m_selection.pairs;
    if (m_selection.track >= 0 && m_selection.clip >= 0)
        return {{m_selection.track, m_selection.clip}};
    return {};
}

void AppController::moveClip(int trackIndex, int clipIndex, double newStart)
{
    const tovel::Clip *clip = clipAtAddress(m_project, trackIndex, clipIndex);
    if (!clip)
        return;
    // A selected clip takes the whole selection along; the caller has snapped the position.
    const QList<tovel::ClipLocation> moved = selectionContains(trackIndex, clipIndex)
        ? m_selection.pairs
        : QList<tovel::ClipLocation>{{trackIndex, clipIndex}};
    const tovel::Project before = m_project;
    // One delta, taken from the clip that was addressed, serves the whole set: dragging it from 4
    // s to 6 s shifts the other clips by 2 s as well.
    const tovel::TimeUs delta = cliptiming::subUs(secondsToUs(newStart), clip->timelineStartUs);

    // Ids of the clips already shifted here, so that following the links does not move them a
    // second time.
    QSet<QString> handled;
    QList<tovel::ClipLocation> valid;
    for (const tovel::ClipLocation &at : moved) {
        if (!clipAtAddress(m_project, at.first, at.second))
            continue;
        tovel::Clip &c = m_project.tracks[at.first].clips[at.second];
        shiftStart(c, delta);
        handled.insert(c.id);
        valid.append(at);
    }
    // A second loop, because handled must name every shifted clip before any partner is followed;
    // otherwise a partner later in the list could be moved twice.
    for (const tovel::ClipLocation &at : std::as_const(valid))
        followLinkedClips(m_project, m_project.tracks.at(at.first).clips.at(at.second), handled);
    pushUndoSnapshot(before, QStringLiteral("Clip moved"));
    finishEdit();
}

void AppController::moveClipToTrack(int trackIndex, int clipIndex, int newTrackIndex, double newStart)
{
    const tovel::Clip *found = clipAtAddress(m_project, trackIndex, clipIndex);
    if (!found || newTrackIndex < 0 || newTrackIndex >= m_project.tracks.size()
        || !tovel::trackAcceptsClipType(m_project.tracks.at(newTrackIndex), found->type))
        return;
    const tovel::Project before = m_project;
    // Its partners move with it: where they are pulls nothing, nor the playhead standing there.
    const QSet<QString> moving = movingClipIds({{trackIndex, clipIndex}});
    // Worked out while the clip is still in its old place, as is the set of moving ids: both start
    // from an address that takeAt makes stale.
    const std::optional<tovel::TimeUs> playhead =
        playheadOnEdgeOf(moving) ? std::nullopt : std::optional<tovel::TimeUs>(m_playheadUs);
    // Taken out before the search for a free start, so the clip's old place does not stand in its
    // own way when the track stays the same.
    tovel::Clip clip = m_project.tracks[trackIndex].clips.takeAt(clipIndex);
    clip.timelineStartUs =
        tovel::findFreeClipStart(m_project, m_project.tracks.at(newTrackIndex), -1, secondsToUs(newStart),
                                 clip.timelineDurationUs, m_snapEnabled, playhead, m_beat.snapMarks, moving);
    QList<tovel::Clip> &target = m_project.tracks[newTrackIndex].clips;
    target.append(clip);
    // The clip was appended, so it is last in the list whatever its start; the index is read after
    // takeAt and therefore also holds for a move within one track.
    const int newIndex = int(target.size() - 1);
    followLinkedClips(m_project, clip, {});

    // Selected as selectClip does; finishEdit emits the signals.
    m_selection.track = newTrackIndex;
    m_selection.clip = newIndex;
    m_selection.pairs = linkedSelectionFor(newTrackIndex, newIndex);
    m_selection.transitionTrack = -1;
    m_selection.transitionLeftClip = -1;
    pushUndoSnapshot(before, QStringLiteral("Clip moved"));
    finishEdit();
}

void AppController::nudgeSelection(double deltaSeconds)
{
    // Written as a negated comparison so that NaN, for which every comparison is false, returns
    // here too.
    if (!(std::abs(deltaSeconds) > kNoNudgeSeconds))
        return;
    const QList<tovel::ClipLocation> set = workingSet();
    if (set.isEmpty())
        return;
    const tovel::Project before = m_project;
    const tovel::TimeUs delta = secondsToUs(deltaSeconds);
    // Partners are not followed: selecting a clip selected them too.
    for (const tovel::ClipLocation &at : set) {
        if (clipAtAddress(m_project, at.first, at.second))
            shiftStart(m_project.tracks[at.first].clips[at.second], delta);
    }
    pushUndoSnapshot(before, QStringLiteral("Nudge selection"));
    finishEdit();
}

void AppController::deleteSelectedClip()
{
    // A selection held only as track and clip is turned into a pair, so the rest deals with one
    // form.
    if (m_selection.pairs.isEmpty() && m_selection.track >= 0 && m_selection.clip >= 0)
        m_selection.pairs = {{m_selection.track, m_selection.clip}};
    if (m_selection.pairs.isEmpty())
        return;
    const tovel::Project before = m_project;
    QList<tovel::ClipLocation> targets = expandWithLinkedClips(m_project, m_selection.pairs);
    // Descending order keeps the remaining addresses right: with clips 1 and 3 of a track to go,
    // taking 1 first would turn 3 into 2.
    sortForRemoval(targets);
    QSet<QString> deleted;
    for (const tovel::ClipLocation &at : std::as_const(targets)) {
        if (!clipAtAddress(m_project, at.first, at.second))
            continue;
        // The ids are collected because transitions name their clips by id, not by index.
        deleted.insert(m_project.tracks[at.first].clips.takeAt(at.second).id);
    }
    for (qsizetype t = 0; t < m_project.tracks.size(); ++t) {
        const tovel::Track &track = std::as_const(m_project).tracks.at(t);
        // Looks through const access first: only a track that really loses a transition is opened
        // for writing, and the others keep sharing their data with the undo copy.
        const bool touched = std::any_of(track.transitions.cbegin(), track.transitions.cend(), [&](const auto &tr) {
            return deleted.contains(tr.fromClipId) || deleted.contains(tr.toClipId);
        });
        if (touched) {
            m_project.tracks[t].transitions.removeIf([&](const tovel::Transition &tr) {
                return deleted.contains(tr.fromClipId) || deleted.contains(tr.toClipId);
            });
        }
    }
    pushUndoSnapshot(before, QStringLiteral("Clip deleted"));
    // The selected addresses now point at other clips or past the end, so they go before
    // finishEdit runs.
    clearSelection();
    finishEdit();
}

void AppController::duplicateSelectedClip()
{
    // Copies just the clip in m_selection.track and m_selection.clip, even when more pairs are
    // selected.
    const int trackIndex = m_selection.track;
    const tovel::Clip *source = clipAtAddress(m_project, trackIndex, m_selection.clip);
    if (!source)
        return;
    const tovel::Project before = m_project;
    QList<tovel::Clip> copies{*source};
    relinkCopies(copies);
    tovel::Clip copy = copies.constFirst();
    // The copy needs an id of its own, since transitions and the sets of moved or deleted clips
    // tell clips apart by id.
    copy.id = tovel::newId();
    // The search begins at the source's end: a clip at 2 s lasting 3 s asks for 5 s. It reads
    // source, so it must come before the append below, which may reallocate the list.
    copy.timelineStartUs = tovel::findFreeClipStart(
        m_project, m_project.tracks.at(trackIndex), -1,
        cliptiming::addUs(source->timelineStartUs, source->timelineDurationUs), source->timelineDurationUs,
        m_snapEnabled, m_playheadUs, {});
    QList<tovel::Clip> &clips = m_project.tracks[trackIndex].clips;
    clips.append(copy);
    const int index = int(clips.size() - 1);
    pushUndoSnapshot(before, QStringLiteral("Clip duplicated"));
    finishEdit();
    selectClip(trackIndex, index);
}
