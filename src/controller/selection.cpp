/*
 * Keeps the timeline's selection in m_selection: a list of track and clip index pairs, one primary
 * pair, and a transition named by its track and left clip, with -1 for none. The selecting methods
 * work out the new pairs, usually widened to linked partners, write the state and only then emit,
 * so listeners read the finished selection. The reading methods look the indices up in m_project
 * at the time of the call. Indices go stale when the project changes, and normalizeSelection
 * brings them back in line.
 */
#include "controller/appcontroller.h"

#include "controller/clipselection.h"

#include "model/keyframetrack.h"

#include <QSet>

#include <algorithm>
#include <utility>

namespace {

// The track is checked first, since the clip test indexes the track list with it.
bool validAddress(const tovel::Project &project, int track, int clip)
{
    return track >= 0 && track < project.tracks.size() && clip >= 0 && clip < project.tracks.at(track).clips.size();
}

} // namespace

// The clip itself comes first, so a valid address gives at least one pair. An empty list therefore
// means a bad address, and selectClip and addToSelection test for just that.
QList<tovel::ClipLocation> AppController::linkedSelectionFor(int trackIndex, int clipIndex) const
{
    if (!validAddress(m_project, trackIndex, clipIndex))
        return {};
    QList<tovel::ClipLocation> group{{trackIndex, clipIndex}};
    group.append(tovel::linkedClips(m_project, m_project.tracks.at(trackIndex).clips.at(clipIndex)));
    return group;
}

// Emits nothing: callers signal once their other fields are written too. With pairs (0,1) and
// (2,0) the primary becomes track 2, clip 0; with none it becomes -1, -1.
void AppController::makeLastPairPrimary()
{
    if (m_selection.pairs.isEmpty()) {
        m_selection.track = -1;
        m_selection.clip = -1;
    } else {
        m_selection.track = m_selection.pairs.constLast().first;
        m_selection.clip = m_selection.pairs.constLast().second;
    }
}

// A bad address leaves the old selection as it is instead of clearing it. The primary is the clip
// named, even though its partners follow it in the list.
void AppController::selectClip(int trackIndex, int clipIndex)
{
    QList<tovel::ClipLocation> group = linkedSelectionFor(trackIndex, clipIndex);
    if (group.isEmpty())
        return;
    m_selection.track = trackIndex;
    m_selection.clip = clipIndex;
    m_selection.pairs = std::move(group);
    m_selection.transitionTrack = -1;
    m_selection.transitionLeftClip = -1;
    emit selectionChanged();
    emit selectedTransitionDataChanged();
    syncHiddenClip();
}

// Pairs already selected keep their place in the list, but the primary moves to the clip named
// here even when it was selected before.
void AppController::addToSelection(int trackIndex, int clipIndex)
{
    const QList<tovel::ClipLocation> group = linkedSelectionFor(trackIndex, clipIndex);
    if (group.isEmpty())
        return;
    for (const tovel::ClipLocation &pair : group) {
        if (!m_selection.pairs.contains(pair))
            m_selection.pairs.append(pair);
    }
    m_selection.track = trackIndex;
    m_selection.clip = clipIndex;
    emit selectionChanged();
}

// Replaces the selection with the elements' clips and their linked partners; a list that comes out
// empty clears the primary too. A key missing from an element reads as index 0.
void AppController::setSelection(const QVariantList &pairs)
{
    QList<tovel::ClipLocation> named;
    named.reserve(pairs.size());
    for (const QVariant &element : pairs) {
        const QVariantMap ref = element.toMap();
        named.append({ref.value(QStringLiteral("track")).toInt(), ref.value(QStringLiteral("clip")).toInt()});
    }
    m_selection.pairs = clipsWithLinkedPartners(m_project, named);
    m_selection.transitionTrack = -1;
    m_selection.transitionLeftClip = -1;
    // The last pair, which may be a linked partner of the last element named.
    makeLastPairPrimary();
    emit selectionChanged();
    emit selectedTransitionDataChanged();
    syncHiddenClip();
}

// Takes a flat list of alternating track and clip indices: 0, 2, 1, 0 names clip 2 of track 0 and
// clip 0 of track 1. A last number without a partner is left out by the loop's bound.
void AppController::selectClips(const QList<int> &trackClipPairs, bool additive)
{
    QList<tovel::ClipLocation> named;
    if (additive)
        named = m_selection.pairs;
    named.reserve(named.size() + trackClipPairs.size() / 2);
    for (qsizetype i = 0; i + 1 < trackClipPairs.size(); i += 2)
        named.append({trackClipPairs.at(i), trackClipPairs.at(i + 1)});
    QList<tovel::ClipLocation> list = clipsWithLinkedPartners(m_project, named);
    // Noted before the fields are reset below, since both the early return and the choice of
    // signals depend on it.
    const bool transitionSelected = m_selection.transitionTrack >= 0 || m_selection.transitionLeftClip >= 0;
    // A box moved within the same clips selects what it did.
    if (list == m_selection.pairs && !transitionSelected
        && (list.isEmpty() ? m_selection.track < 0 && m_selection.clip < 0
                           : m_selection.track == list.constLast().first && m_selection.clip == list.constLast().second))
        return;
    // Moved only after the comparison above, which still needs both lists.
    m_selection.pairs = std::move(list);
    m_selection.transitionTrack = -1;
    m_selection.transitionLeftClip = -1;
    makeLastPairPrimary();
    emit selectionChanged();
    // Every joint of the timeline listens: told only when a selected transition went.
    if (transitionSelected)
        emit selectedTransitionDataChanged();
    syncHiddenClip();
}

// Goes through setSelection, so a project without clips ends with the selection cleared, and the
// signals are emitted either way.
void AppController::selectAllClips()
{
    QVariantList all;
    for (qsizetype t = 0; t < m_project.tracks.size(); ++t) {
        for (qsizetype c = 0; c < m_project.tracks.at(t).clips.size(); ++c)
            all.append(QVariantMap{{QStringLiteral("track"), int(t)}, {QStringLiteral("clip"), int(c)}});
    }
    setSelection(all);
}

// Touches the transition alone; the selected clips stay, so selectionChanged is not emitted.
void AppController::clearTransitionSelection()
{
    if (m_selection.transitionTrack < 0 && m_selection.transitionLeftClip < 0)
        return;
    m_selection.transitionTrack = -1;
    m_selection.transitionLeftClip = -1;
    emit selectedTransitionDataChanged();
}

// The same lookup that selectedTransitionData uses decides whether there is a transition at this
// joint. Where it finds none, the present selection stays.
void AppController::selectTransition(int trackIndex, int leftClipIndex)
{
    if (transitionBetweenClips(trackIndex, leftClipIndex).isEmpty())
        return;
    m_selection.transitionTrack = trackIndex;
    m_selection.transitionLeftClip = leftClipIndex;
    // The left clip alone, without its linked partners.
    m_selection.track = trackIndex;
    m_selection.clip = leftClipIndex;
    m_selection.pairs = {{trackIndex, leftClipIndex}};
    emit selectionChanged();
    emit selectedTransitionDataChanged();
}

// Compares indices only: a pair whose clip is gone still matches until normalizeSelection drops
// it.
bool AppController::selectionContains(int trackIndex, int clipIndex) const
{
    return m_selection.pairs.contains(tovel::ClipLocation(trackIndex, clipIndex));
}

QVariantMap AppController::selectedClipData() const
{
    if (m_selection.track < 0 || m_selection.clip < 0)
        return {};
    // An empty map from clipAt means no such clip, and is returned before the project is indexed
    // with the same address.
    const auto withRotation = [this](int track, int clip) {
        QVariantMap map = clipAt(track, clip);
        if (map.isEmpty())
            return map;
        const tovel::Clip &c = m_project.tracks.at(track).clips.at(clip);
        double rotation = 0.0;
        if (!c.rotation.keyframes.isEmpty()) {
            // Keyframe times count from the clip's start, and a playhead before the clip is held
            // at 0. For a clip starting at 5,000,000, a playhead at 7,000,000 evaluates at
            // 2,000,000 and one at 3,000,000 evaluates at 0.
            const tovel::TimeUs local = std::max<tovel::TimeUs>(m_playheadUs - c.timelineStartUs, 0);
            rotation = tovel::evaluateKeyframeTrack(c.rotation, local);
        }
        map.insert(QStringLiteral("rotationAtPlayhead"), rotation);
        return map;
    };
    QVariantMap map = withRotation(m_selection.track, m_selection.clip);
    if (!map.isEmpty())
        return map;
    // A stale primary: the first selected pair that still exists stands in.
    for (const tovel::ClipLocation &pair : m_selection.pairs) {
        map = withRotation(pair.first, pair.second);
        if (!map.isEmpty())
            return map;
    }
    return {};
}

QVariantMap AppController::selectedTransitionData() const
{
    if (m_selection.transitionTrack < 0 || m_selection.transitionLeftClip < 0)
        return {};
    return transitionBetweenClips(m_selection.transitionTrack, m_selection.transitionLeftClip);
}

// The maps have the keys that setSelection reads, so the result can be handed back to it.
QVariantList AppController::selection() const
{
    QVariantList list;
    list.reserve(m_selection.pairs.size());
    for (const tovel::ClipLocation &pair : m_selection.pairs)
        list.append(QVariantMap{{QStringLiteral("track"), pair.first}, {QStringLiteral("clip"), pair.second}});
    return list;
}

// The texts are rebuilt only when the pairs or the number of tracks differ from those of the last
// build. All three cached members must change together, or old texts would be returned for a new
// selection.
QStringList AppController::selectedClipsByTrack() const
{
    const int trackCount = int(m_project.tracks.size());
    if (trackCount != m_rowTextsTrackCount || m_selection.pairs != m_rowTextsPairs) {
        // The leading :: picks the free function; without it the name would find this method.
        m_rowTexts = ::selectedClipsByTrack(m_selection.pairs, trackCount);
        m_rowTextsPairs = m_selection.pairs;
        m_rowTextsTrackCount = trackCount;
    }
    return m_rowTexts;
}

void AppController::setSelectedSubtitleCue(int index)
{
    if (index == m_selectedSubtitleCue)
        return;
    m_selectedSubtitleCue = index;
    emit selectedSubtitleCueChanged();
}

void AppController::clearSelection()
{
    if (m_selection.track < 0 && m_selection.clip < 0 && m_selection.pairs.isEmpty() && m_selection.transitionTrack < 0)
        return;
    m_selection.track = -1;
    m_selection.clip = -1;
    m_selection.pairs.clear();
    m_selection.transitionTrack = -1;
    m_selection.transitionLeftClip = -1;
    emit selectionChanged();
    emit selectedTransitionDataChanged();
    syncHiddenClip();
}

// Drops pairs whose clip no longer exists and repeats of a pair, keeping the order. With three
// clips on track 0, pairs (0,0), (0,5), (0,0) become (0,0), and a primary of (0,5) moves there. A
// primary that is still a valid address stays. Nothing is emitted here.
void AppController::normalizeSelection()
{
    QList<tovel::ClipLocation> kept;
    // The set answers whether a pair was seen; the list keeps the order, which decides the
    // primary.
    QSet<tovel::ClipLocation> seen;
    kept.reserve(m_selection.pairs.size());
    for (const tovel::ClipLocation &pair : std::as_const(m_selection.pairs)) {
        if (validAddress(m_project, pair.first, pair.second) && !seen.contains(pair)) {
            seen.insert(pair);
            kept.append(pair);
        }
    }
    m_selection.pairs = kept;
    if (kept.isEmpty()) {
        m_selection.track = -1;
        m_selection.clip = -1;
    } else if (!validAddress(m_project, m_selection.track, m_selection.clip)) {
        m_selection.track = kept.constLast().first;
        m_selection.clip = kept.constLast().second;
    }
}
