#pragma once

#include "model/project.h"

// Keeps every video and shape track's transitions consistent with its clips: clips overlapping by
// at least 50 ms carry a transition as long as the overlap (a new crossfade when there is none),
// and transitions whose clips are gone or no longer meet (more than 1 ms apart) are removed.
// Returns whether anything changed.
bool syncTransitions(tovel::Project &project);
// The same over the tracks not known to be in sync: a track whose clips and transitions share
// their storage with a track of the same type in `inSync` (tracks as an upkeep left them) is passed
// over, since what it holds is what the upkeep made of it. The result is the full upkeep's.
bool syncTransitions(tovel::Project &project, const QList<tovel::Track> &inSync);

// After a clip of the track was cut in two, its left part keeping clipId (or dropped) and its right
// part carrying rightId: each transition of the clip that the left part no longer meets at its
// joint passes to the right part where that part meets it, so that a split keeps every transition
// on its joint (the right part takes over what left the clip, and what entered it where the left
// part is gone). Returns whether anything changed.
bool handOverSplitTransitions(tovel::Track &track, const QString &clipId, const QString &rightId);

// Among the other clips of the track that the clip is adjacent to (starting inside it or at most
// 1 ms after its end), the one that starts first (the lower index on equal starts); -1 when there
// is none or for an index out of range. A clip's transition always leads to this neighbour.
int nextAdjacentClipIndex(const tovel::Track &track, int clipIndex);

// The index of the first transition of the track with that id, or -1.
int transitionIndexById(const tovel::Track &track, const QString &transitionId);
