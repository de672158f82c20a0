/*
 * Keeps a track's transitions in step with its clips. syncTransitions() goes through the video and
 * shape tracks and has syncTrack() do two passes: overlaps of neighbouring clips get a transition
 * or a new length, then transitions whose clips are gone or no longer adjacent are removed. Tracks
 * without a change keep their shared storage, by which a later call can recognise and skip them.
 * After a clip is split, handOverSplitTransitions() has to run before such a sync, or a transition
 * that now belongs to the right part would be removed.
 */
#include "controller/transitionupkeep.h"

#include "controller/cliporder.h"
#include "model/timelineedits.h"

#include <QHash>
#include <QList>
#include <QPair>

#include <utility>

namespace {

constexpr tovel::TimeUs kMinOverlapUs = 50000;

bool syncTrack(tovel::Track &track)
{
    bool changed = false;
    // Read as const, because non-const access would detach the list from its shared buffer even
    // without a change.
    const QList<tovel::Clip> &clips = std::as_const(track).clips;
    const QList<int> order = clipIndexesInTimeOrder(clips);

    // Lookups by id, so that long tracks stay linear.
    QHash<QString, int> clipById;
    clipById.reserve(clips.size());
    for (int i = 0; i < clips.size(); ++i)
        clipById.insert(clips.at(i).id, i);
    // Made at the first overlap: a track without one needs no transition looked up by its clips.
    QHash<QPair<QString, QString>, int> transitionByClips;
    bool transitionsLookedUp = false;
    const auto lookUpTransitions = [&] {
        transitionsLookedUp = true;
        transitionByClips.reserve(track.transitions.size());
        for (int i = int(track.transitions.size()) - 1; i >= 0; --i) {
            const tovel::Transition &t = std::as_const(track).transitions.at(i);
            transitionByClips.insert({t.fromClipId, t.toClipId}, i); // the first match wins
        }
    };

    for (int i = 0; i + 1 < order.size(); ++i) {
        const tovel::Clip &a = clips.at(order.at(i));
        const tovel::Clip &b = clips.at(order.at(i + 1));
        // Only neighbours in time order are compared. With a ending at 5 s and b running on from 4
        // s, the transition lasts 1000000; an overlap of 40000 is below the minimum and is passed
        // over.
        if (!tovel::clipStartsInside(a, b))
            continue;
        const tovel::TimeUs overlap = tovel::clipOverlapUs(a, b);
        if (overlap < kMinOverlapUs)
            continue;
        if (!transitionsLookedUp)
            lookUpTransitions();
        const auto existing = transitionByClips.constFind({a.id, b.id});
        if (existing != transitionByClips.constEnd()) {
            if (std::as_const(track).transitions.at(existing.value()).durationUs != overlap) {
                track.transitions[existing.value()].durationUs = overlap;
                changed = true;
            }
            continue;
        }
        tovel::Transition t;
        t.id = tovel::newId();
        t.fromClipId = a.id;
        t.toClipId = b.id;
        t.durationUs = overlap;
        // The size before the append is the index the new transition gets.
        transitionByClips.insert({a.id, b.id}, int(track.transitions.size()));
        track.transitions.append(t);
        changed = true;
    }

    // From the end, so that a removal only shifts items already looked at. It comes second because
    // it makes the indexes in transitionByClips stale.
    for (qsizetype i = track.transitions.size() - 1; i >= 0; --i) {
        const tovel::Transition &t = std::as_const(track).transitions.at(i);
        const int from = clipById.value(t.fromClipId, -1);
        const int to = clipById.value(t.toClipId, -1);
        if (from < 0 || to < 0 || !tovel::clipsAreAdjacent(clips.at(from), clips.at(to))) {
            track.transitions.removeAt(i);
            changed = true;
        }
    }
    return changed;
}

// Takes constant time. False may also mean equal lists in separate buffers, which costs a needless
// sync but no wrong result.
bool sharesStorage(const tovel::Track &a, const tovel::Track &b)
{
    // Lists that share their buffer hold the same items: a shared buffer is copied before a change.
    return a.type == b.type && a.clips.isSharedWith(b.clips) && a.transitions.isSharedWith(b.transitions);
}

bool knownInSync(const tovel::Track &track, qsizetype index, const QList<tovel::Track> &inSync)
{
    // Most tracks keep their place; a moved one is found among the others.
    if (index < inSync.size() && sharesStorage(track, inSync.at(index)))
        return true;
    for (const tovel::Track &known : inSync) {
        if (sharesStorage(track, known))
            return true;
    }
    return false;
}

// inSync has to hold tracks that are already in step; null means that every video and shape track
// is checked. A track wrongly listed there would keep outdated transitions.
bool syncTracks(tovel::Project &project, const QList<tovel::Track> *inSync)
{
    bool changed = false;
    for (qsizetype i = 0; i < project.tracks.size(); ++i) {
        const tovel::TrackType type = project.tracks.at(i).type;
        if (type != tovel::TrackType::Video && type != tovel::TrackType::Shape)
            continue;
        if (inSync && knownInSync(project.tracks.at(i), i, *inSync))
            continue;
        // Worked on a copy, so that an unchanged track keeps sharing its storage with the undo images.
        tovel::Track track = project.tracks.at(i);
        if (syncTrack(track)) {
            project.tracks[i] = std::move(track);
            changed = true;
        }
    }
    return changed;
}

} // namespace

bool syncTransitions(tovel::Project &project)
{
    return syncTracks(project, nullptr);
}

bool syncTransitions(tovel::Project &project, const QList<tovel::Track> &inSync)
{
    return syncTracks(project, &inSync);
}

// clipId names the left part of a split and rightId the right one. If B is cut into B and C, the
// transition from A to B stays, while the one from B to D becomes C to D, as only C still meets D.
bool handOverSplitTransitions(tovel::Track &track, const QString &clipId, const QString &rightId)
{
    const tovel::Clip *right = tovel::findClipInTrack(track, rightId);
    if (!right || clipId == rightId)
        return false;
    const tovel::Clip *left = tovel::findClipInTrack(track, clipId);
    bool changed = false;
    for (qsizetype i = 0; i < track.transitions.size(); ++i) {
        const tovel::Transition &t = std::as_const(track).transitions.at(i);
        const bool leaving = t.fromClipId == clipId;
        if (!leaving && t.toClipId != clipId)
            continue;
        const tovel::Clip *other = tovel::findClipInTrack(track, leaving ? t.toClipId : t.fromClipId);
        if (!other)
            continue;
        const auto meets = [&](const tovel::Clip &part) {
            return leaving ? tovel::clipsAreAdjacent(part, *other) : tovel::clipsAreAdjacent(*other, part);
        };
        // The left part keeps whatever it still meets, and a transition neither part meets is left
        // as it is.
        if ((left && meets(*left)) || !meets(*right))
            continue;
        tovel::Transition &moved = track.transitions[i];
        (leaving ? moved.fromClipId : moved.toClipId) = rightId;
        changed = true;
    }
    return changed;
}

// Of the clips adjacent to this one, gives the one that starts first; on a tie the lower index
// stays, as the comparison is strict. -1 means none, or a clipIndex out of range.
int nextAdjacentClipIndex(const tovel::Track &track, int clipIndex)
{
    if (clipIndex < 0 || clipIndex >= track.clips.size())
        return -1;
    const tovel::Clip &clip = track.clips.at(clipIndex);
    int best = -1;
    for (int i = 0; i < track.clips.size(); ++i) {
        if (i == clipIndex || !tovel::clipsAreAdjacent(clip, track.clips.at(i)))
            continue;
        if (best < 0 || track.clips.at(i).timelineStartUs < track.clips.at(best).timelineStartUs)
            best = i;
    }
    return best;
}

// The first match wins; -1 when the id is not there. The index holds only until a transition is
// added or removed.
int transitionIndexById(const tovel::Track &track, const QString &transitionId)
{
    for (int i = 0; i < track.transitions.size(); ++i) {
        if (track.transitions.at(i).id == transitionId)
            return i;
    }
    return -1;
}
