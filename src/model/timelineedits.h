#pragma once

#include "model/project.h"

#include <QList>
#include <QPair>
#include <QSet>
#include <QString>

#include <optional>

namespace tovel {

// Both parts of a split last at least this long.
constexpr TimeUs kMinSplitPartUs = 100000;
// A snap point is taken only when strictly closer than this.
constexpr TimeUs kSnapWindowUs = 150000;
// A clip starting at most this long after another ends counts as adjacent.
constexpr TimeUs kAdjacencyToleranceUs = 1000;
// Length of stills, shapes and media of unknown length.
constexpr TimeUs kDefaultStillDurationUs = 5000000;

// Track index and clip index in the project's lists.
using ClipLocation = QPair<int, int>;

const Clip *findClipInTrack(const Track &track, const QString &clipId);

// a.start <= b.start and b starts at most 1 ms after a ends (possibly inside a).
bool clipsAreAdjacent(const Clip &a, const Clip &b);
// a.start <= b.start < a.end.
bool clipStartsInside(const Clip &a, const Clip &b);
// How far b overlaps the end of a, when it starts inside it; else 0.
TimeUs clipOverlapUs(const Clip &a, const Clip &b);

// Where a transition lies: the overlap of its clips, or durationUs centred on the outgoing clip's
// end when they butt or stand apart. False when a clip is missing or the window is empty.
bool transitionWindow(const Track &track, const Transition &transition, TimeUs *start, TimeUs *end);
// The same for the transition's two clips, already found.
bool transitionWindow(const Clip &from, const Clip &to, const Transition &transition, TimeUs *start, TimeUs *end);
// The first transition of the track whose window holds t, with that window; null when none.
const Transition *transitionAt(const Track &track, TimeUs t, TimeUs *start, TimeUs *end);
// (t - start) / (end - start) within [0, 1]; 0 for an empty window.
double transitionProgress(TimeUs t, TimeUs start, TimeUs end);
// (outgoing, incoming) weights at a progress: "hold" keeps both whole, "dip" passes through
// silence at the middle, anything else crossfades.
QPair<double, double> transitionWeights(const QString &kind, double progress);

// The nearest of 0, the playhead, every clip edge and the extra points, when strictly within the
// snapping window (ties go to the earlier candidate); never below 0. What a gesture drags is no
// candidate, or a small drag would be pulled back to where it began: the edges of the clips named in
// movingClipIds (where the clips being moved or trimmed were), and the playhead when none is given
// (a scrub moves it; a drag that begins where it stands leaves it out).
TimeUs snapTime(const Project &project, TimeUs t, bool enabled, std::optional<TimeUs> playhead,
                const QList<TimeUs> &extraPoints, const QSet<QString> &movingClipIds = {});

// The snapped start (the moving clips' edges left out of the snap), moved right past every clip of
// the track (but the excluded one) that a clip of durationUs would overlap there.
TimeUs findFreeClipStart(const Project &project, const Track &track, int excludedClipIndex, TimeUs desiredStart,
                         TimeUs durationUs, bool snap, std::optional<TimeUs> playhead,
                         const QList<TimeUs> &extraPoints, const QSet<QString> &movingClipIds = {});

// Cuts the clip at offsetUs from its start: clip keeps the left part, right receives the rest (same
// id; the caller gives it a new one). Refused (nothing changed) when a part would be shorter than
// kMinSplitPartUs or the cut falls outside the source range.
bool splitClipAt(Clip &clip, Clip &right, TimeUs offsetUs);

// Whether b continues a without a seam: same media and speed, no ramps, butted on the timeline and
// in the source.
bool canMergeClips(const Clip &a, const Clip &b);
Clip mergeClips(const Clip &a, const Clip &b);

// The first track of the type that suits the clip type, or -1.
int findTrackForClipType(const Project &project, ClipType type);
// That track, or a new one at the top or the bottom.
int findOrCreateTrackFor(Project &project, ClipType type, bool atTop);
// A new empty track at the index clamped into [0, tracks]; returns the index.
int insertTrackAt(Project &project, int index, ClipType type);
int insertTrackAtTop(Project &project, ClipType type);

// After a canvas change: clips that followed the canvas size get the given size fixed, and every
// position shifts by (dx, dy). Audio clips and tracks are left alone.
void conformClipsToCanvas(Project &project, int width, int height, double dx, double dy);

// Static position and size (at least 1 x 1), replacing any animation of the four.
void setClipGeometry(Clip &clip, double x, double y, double width, double height);

// The full length of the clip's media: the asset's, 5 s for stills and shapes, else what the clip
// itself reaches.
TimeUs clipSourceDurationUs(const Project &project, const Clip &clip);
// The length a new clip of this asset gets.
TimeUs defaultClipDurationUs(const Asset *asset);

// Copies the timing fields (place, source range, speed, reverse, fades) that linked clips share.
void copyClipTiming(Clip &dst, const Clip &src);
// Every other clip with the same non-empty link id, in track then clip order.
QList<ClipLocation> linkedClips(const Project &project, const Clip &clip);
// For a copy of a linked clip: a new link id (returned), and the source's audio suppression.
// Empty and nothing changed when the source is not linked.
QString assignNewLinkId(const Clip &source, Clip &copy);

} // namespace tovel
