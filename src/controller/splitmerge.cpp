/*
 * Splits clips in two, trims them at a point and merges pieces that continue each other.
 * splitInPlace cuts a clip and its linked partners directly in m_project, for splitAtPlayhead and
 * splitClipAt; splitClipKeeping cuts one clip and keeps a single part. mergePair picks and orders
 * the two clips for both canMergeSelection and mergeSelectedClips. The editing methods copy the
 * project before changing it, push that copy as the undo step and then call finishEdit.
 */
#include "controller/appcontroller.h"

#include "controller/clipaddress.h"
#include "controller/cliptiming.h"
#include "controller/interfacetime.h"
#include "controller/transitionupkeep.h"

#include <QPair>
#include <QSet>

#include <algorithm>

namespace {

tovel::TimeUs clipEndUs(const tovel::Clip &clip)
{
    return cliptiming::addUs(clip.timelineStartUs, clip.timelineDurationUs);
}

// Both edges are excluded, so neither part of a split comes out empty.
bool strictlyInside(const tovel::Clip &clip, tovel::TimeUs t)
{
    return clip.timelineStartUs < t && t < clipEndUs(clip);
}

// The index of the clip with that id on the track from index from on, or -1.
int indexOfClip(const tovel::Track &track, const QString &id, int from = 0)
{
    for (int i = std::max(from, 0); i < track.clips.size(); ++i) {
        if (track.clips.at(i).id == id)
            return i;
    }
    return -1;
}

} // namespace

// Needs a valid address and a t in timeline time. Returns the index of the right part, or -1 with
// the project unchanged. The left part keeps the original's id and index.
int AppController::splitInPlace(int trackIndex, int clipIndex, tovel::TimeUs t)
{
    const tovel::Clip original = m_project.tracks.at(trackIndex).clips.at(clipIndex);
    tovel::Clip left = original;
    tovel::Clip right;
    // Works on copies, so a refusal comes before the project is touched. The cut is given from the
    // clip's start: a clip starting at 4,000,000 cut at t 7,000,000 is split at 3,000,000.
    if (!tovel::splitClipAt(left, right, t - original.timelineStartUs))
        return -1;
    right.id = tovel::newId();
    // The partners by id, found before anything moves in their lists.
    QList<QPair<int, QString>> partners;
    for (const tovel::ClipLocation &at : tovel::linkedClips(m_project, original))
        partners.append({at.first, m_project.tracks.at(at.first).clips.at(at.second).id});
    // The right parts of a linked group form a group of their own.
    const QString rightLink = tovel::assignNewLinkId(original, right);

    QList<tovel::Clip> &clips = m_project.tracks[trackIndex].clips;
    clips[clipIndex] = left;
    clips.insert(clipIndex + 1, right);
    // The part that now holds the clip's old end has a new id, so the track's transitions are
    // updated with both ids once both parts are in the list.
    handOverSplitTransitions(m_project.tracks[trackIndex], original.id, right.id);

    for (const auto &[partnerTrack, partnerId] : std::as_const(partners)) {
        tovel::Track &track = m_project.tracks[partnerTrack];
        // Looked up by id, since the inserts made so far may have shifted the indices on this
        // track.
        const int at = indexOfClip(track, partnerId);
        // A partner that t does not cut stays whole and keeps its old link.
        if (at < 0 || !strictlyInside(track.clips.at(at), t))
            continue;
        tovel::Clip partnerLeft = track.clips.at(at);
        tovel::Clip partnerRight;
        if (!tovel::splitClipAt(partnerLeft, partnerRight, t - partnerLeft.timelineStartUs))
            continue;
        partnerRight.id = tovel::newId();
        partnerRight.linkId = rightLink;
        track.clips[at] = partnerLeft;
        track.clips.insert(at + 1, partnerRight);
        handOverSplitTransitions(track, partnerId, partnerRight.id);
    }
    // Searched for again, because a partner split on the same track may have pushed the right part
    // further along.
    return indexOfClip(m_project.tracks.at(trackIndex), right.id, clipIndex + 1);
}

// Cuts the clips under the playhead on all tracks as one undo step.
void AppController::splitAtPlayhead()
{
    const tovel::Project before = m_project;
    const tovel::TimeUs p = m_playheadUs;
    QSet<QString> handledLinks;
    bool split = false;
    for (int t = 0; t < m_project.tracks.size(); ++t) {
        // The list grows while it is walked; each right part is passed over, since it starts at p.
        for (int i = 0; i < m_project.tracks.at(t).clips.size(); ++i) {
            const tovel::Clip &clip = m_project.tracks.at(t).clips.at(i);
            if (!strictlyInside(clip, p))
                continue;
            // Copied, since splitInPlace changes the list that clip refers into, and the link is
            // needed after it.
            const QString link = clip.linkId;
            if (!link.isEmpty() && handledLinks.contains(link))
                continue;
            const int right = splitInPlace(t, i, p);
            if (right < 0)
                continue;
            split = true;
            if (!link.isEmpty())
                handledLinks.insert(link);
            // Goes on after the right part, wherever the partners' splits have left it.
            i = right;
        }
    }
    if (!split) {
        setLastMessage(tr("Nothing to split here \u2014 move to a clip first"), true);
        return;
    }
    // The right parts come after their clips: what was selected stays selected, not what now
    // holds its index.
    m_session.keepSelectionByIdentity(before);
    pushUndoSnapshot(before, QStringLiteral("Split at current time"));
    finishEdit();
}

// The time is on the timeline, not within the clip. A time on the clip's edge or outside it is
// ignored without a message.
void AppController::splitClipAt(int trackIndex, int clipIndex, double seconds)
{
    const tovel::Clip *clip = clipAtAddress(m_project, trackIndex, clipIndex);
    const tovel::TimeUs t = secondsToUs(seconds);
    if (!clip || !strictlyInside(*clip, t))
        return;
    const tovel::Project before = m_project;
    if (splitInPlace(trackIndex, clipIndex, t) < 0)
        return;
    m_session.keepSelectionByIdentity(before);
    pushUndoSnapshot(before, QStringLiteral("Split clip"));
    finishEdit();
}

// Trims the clip at t. For one running from 2 s to 10 s and a t of 5 s, keepRight leaves 5 s to 10
// s, otherwise 2 s to 5 s remains.
void AppController::splitClipKeeping(int trackIndex, int clipIndex, tovel::TimeUs t, bool keepRight)
{
    const tovel::Clip *clip = clipAtAddress(m_project, trackIndex, clipIndex);
    if (!clip)
        return;
    // Keeping the left part allows t at the start, which the model then refuses.
    const bool inside = keepRight ? strictlyInside(*clip, t) : clip->timelineStartUs <= t && t < clipEndUs(*clip);
    if (!inside)
        return;
    // A copy, because the cut changes its argument and the project must stay as it is if the model
    // refuses.
    tovel::Clip left = *clip;
    tovel::Clip right;
    if (!tovel::splitClipAt(left, right, t - left.timelineStartUs))
        return;
    const tovel::Project before = m_project;
    // The part kept stays in the group; its partners are left as they are.
    if (keepRight) {
        const QString id = left.id;
        right.id = tovel::newId();
        m_project.tracks[trackIndex].clips[clipIndex] = right;
        handOverSplitTransitions(m_project.tracks[trackIndex], id, right.id);
    } else {
        m_project.tracks[trackIndex].clips[clipIndex] = left;
    }
    pushUndoSnapshot(before, keepRight ? QStringLiteral("Split left") : QStringLiteral("Split right"));
    finishEdit();
    // The part kept took the clip's place in the list, so the same address selects it.
    selectClip(trackIndex, clipIndex);
}

void AppController::splitClipLeftAt(int trackIndex, int clipIndex, double seconds)
{
    splitClipKeeping(trackIndex, clipIndex, secondsToUs(seconds), true);
}

void AppController::splitClipRightAt(int trackIndex, int clipIndex, double seconds)
{
    splitClipKeeping(trackIndex, clipIndex, secondsToUs(seconds), false);
}

// Acts on the primary clip alone, however many are selected.
void AppController::splitSelectedClipLeft()
{
    splitClipKeeping(m_selection.track, m_selection.clip, m_playheadUs, true);
}

void AppController::splitSelectedClipRight()
{
    splitClipKeeping(m_selection.track, m_selection.clip, m_playheadUs, false);
}

void AppController::alignSelectedClipLeft()
{
    splitSelectedClipLeft();
}

void AppController::alignSelectedClipRight()
{
    splitSelectedClipRight();
}

// Finds the two clips to merge, with the earlier one in first. The outputs are written only when
// it returns true.
bool AppController::mergePair(tovel::ClipLocation *first, tovel::ClipLocation *second) const
{
    const QList<tovel::ClipLocation> set = workingSet();
    if (set.size() == 1) {
        const tovel::ClipLocation a = set.constFirst();
        const tovel::Clip *clip = clipAtAddress(m_project, a.first, a.second);
        if (!clip)
            return false;
        // Only the piece that continues it.
        const QList<tovel::Clip> &clips = m_project.tracks.at(a.first).clips;
        // Searches the whole track, since the piece that continues the clip need not be the next
        // one in the list.
        for (int i = 0; i < clips.size(); ++i) {
            if (i != a.second && tovel::canMergeClips(*clip, clips.at(i))) {
                *first = a;
                *second = {a.first, i};
                return true;
            }
        }
        return false;
    }
    if (set.size() != 2 || set.at(0).first != set.at(1).first)
        return false;
    const tovel::Clip *x = clipAtAddress(m_project, set.at(0).first, set.at(0).second);
    const tovel::Clip *y = clipAtAddress(m_project, set.at(1).first, set.at(1).second);
    if (!x || !y)
        return false;
    // The selection may list the clips in either order, while the merge check takes the earlier
    // one first. With starts at 8 s and 3 s, the second of the set becomes first.
    const bool swapped = y->timelineStartUs < x->timelineStartUs;
    if (!tovel::canMergeClips(swapped ? *y : *x, swapped ? *x : *y))
        return false;
    *first = set.at(swapped ? 1 : 0);
    *second = set.at(swapped ? 0 : 1);
    return true;
}

// Runs the same test as mergeSelectedClips, so the answer matches what a merge would do.
bool AppController::canMergeSelection() const
{
    tovel::ClipLocation a;
    tovel::ClipLocation b;
    return mergePair(&a, &b);
}

void AppController::mergeSelectedClips()
{
    tovel::ClipLocation a;
    tovel::ClipLocation b;
    if (!mergePair(&a, &b))
        return;
    const tovel::Project before = m_project;
    const QList<tovel::Clip> &clips = std::as_const(m_project).tracks.at(a.first).clips;
    // Built as a separate clip before the list changes, since both sources are still needed in it.
    const tovel::Clip merged = tovel::mergeClips(clips.at(a.second), clips.at(b.second));
    const int lower = std::min(a.second, b.second);
    const int higher = std::max(a.second, b.second);
    QList<tovel::Clip> &list = m_project.tracks[a.first].clips;
    // The higher index goes first, which leaves the lower one valid: for 2 and 3, clip 3 is
    // removed and the merged clip is written over clip 2.
    list.removeAt(higher);
    list[lower] = merged;
    pushUndoSnapshot(before, QStringLiteral("Clips merged"));
    finishEdit();
    selectClip(a.first, lower);
}
