/*
 * Edits the transitions between neighbouring clips and lists the kinds to choose from. Each edit
 * checks the track index and finds the transition by its id or its pair of clips before it calls
 * editProject(), so a failed lookup never gets that far. Where the two clips overlap, overlap and
 * length belong together: adding takes the overlap as length, changing the length moves the
 * incoming clip, and removing moves it out of the overlap. Kinds are looked up in the
 * TransitionCatalog, with the built-in crossfade accepted even when it is not installed.
 */
#include "controller/appcontroller.h"

#include "compositor/transitioncatalog.h"
#include "controller/catalogrows.h"
#include "controller/interfacetime.h"
#include "controller/transitionupkeep.h"
#include "controller/variantmapbuilder.h"
#include "model/timelineedits.h"

#include <algorithm>

namespace {

constexpr tovel::TimeUs kMinTransitionUs = 100000;
// The kind the compositor draws itself when no package of that id is installed.
const QString kBuiltInCrossfade = QStringLiteral("crossfade");
// What an overlapping transition leaves of the shorter clip.
constexpr tovel::TimeUs kTransitionClipMarginUs = 50000;

// syncTracks() in transitionupkeep.cpp works on the same two types; a type added here alone would
// get no upkeep of its transitions.
bool carriesTransitions(const tovel::Track &track)
{
    return track.type == tovel::TrackType::Video || track.type == tovel::TrackType::Shape;
}

// 0.03 s becomes 100000; anything above the minimum is kept.
tovel::TimeUs transitionLengthUs(double seconds)
{
    return std::max(secondsToUs(seconds), kMinTransitionUs);
}

// The transition's two clips on its track (null when missing).
struct TransitionClips {
    // Point into the track's own clip list, so they hold only until clips are added to it or
    // removed.
    tovel::Clip *from = nullptr;
    tovel::Clip *to = nullptr;
    bool overlapping() const { return from && to && tovel::clipStartsInside(*from, *to); }
};

// Takes the track as non-const because callers move the incoming clip through the result. The
// first clip with a matching id wins.
TransitionClips clipsOf(tovel::Track &track, const tovel::Transition &transition)
{
    TransitionClips clips;
    for (tovel::Clip &clip : track.clips) {
        if (!clips.from && clip.id == transition.fromClipId)
            clips.from = &clip;
        if (!clips.to && clip.id == transition.toClipId)
            clips.to = &clip;
    }
    return clips;
}

} // namespace

QVariant AppController::transitionParamValue(const QString &kind, const QString &key, double value)
{
    if (const std::shared_ptr<const TransitionPackage> package = TransitionCatalog::find(kind)) {
        for (const PackageParameter &parameter : package->parameters) {
            // Values come in as numbers; a boolean parameter turns 1.0 into true and 0.5 into
            // false. Other keys, and those of a kind that is not installed, stay numbers.
            if (parameter.identifier == key && parameter.isBoolean)
                return value > 0.5;
        }
    }
    return value;
}

void AppController::addTransition(int trackIndex, int clipIndex, const QString &kind, double durationSeconds)
{
    if (trackIndex < 0 || trackIndex >= m_project.tracks.size())
        return;
    const tovel::Track &track = m_project.tracks.at(trackIndex);
    if (!carriesTransitions(track))
        return;
    const int next = nextAdjacentClipIndex(track, clipIndex);
    if (next < 0)
        return;
    const tovel::Clip &from = track.clips.at(clipIndex);
    const tovel::Clip &to = track.clips.at(next);
    // Overlapping clips blend over their whole overlap.
    const tovel::TimeUs overlap = tovel::clipOverlapUs(from, to);
    // The minimum applies only to clips that do not overlap: an overlap of 70000 is taken as it
    // is, whatever duration was asked for.
    const tovel::TimeUs duration = overlap > 0 ? overlap : transitionLengthUs(durationSeconds);
    const QString chosenKind = TransitionCatalog::find(kind) ? kind : kBuiltInCrossfade;

    // A transition already between these two clips is changed in place and keeps its id, rather
    // than getting a second one beside it.
    int existing = -1;
    for (int i = 0; i < track.transitions.size(); ++i) {
        const tovel::Transition &t = track.transitions.at(i);
        if (t.fromClipId == from.id && t.toClipId == to.id) {
            existing = i;
            break;
        }
    }
    // Copied, since from and to refer into m_project, which the edit changes.
    const QString fromId = from.id;
    const QString toId = to.id;
    editProject(existing >= 0 ? QStringLiteral("Replace transition") : QStringLiteral("Add transition"),
                [&](tovel::Project &p) {
                    QList<tovel::Transition> &transitions = p.tracks[trackIndex].transitions;
                    if (existing >= 0) {
                        tovel::Transition &t = transitions[existing];
                        t.kind = chosenKind;
                        // Parameters belong to a kind, so they go with it; choosing the same kind
                        // again here resets them as well.
                        t.parameters.clear();
                        t.durationUs = duration;
                        return true;
                    }
                    tovel::Transition t;
                    t.id = tovel::newId();
                    t.fromClipId = fromId;
                    t.toClipId = toId;
                    t.kind = chosenKind;
                    t.durationUs = duration;
                    transitions.append(t);
                    return true;
                });
    selectTransition(trackIndex, clipIndex);
}

void AppController::removeTransition(int trackIndex, const QString &transitionId)
{
    if (trackIndex < 0 || trackIndex >= m_project.tracks.size())
        return;
    const tovel::Track &track = m_project.tracks.at(trackIndex);
    const int index = transitionIndexById(track, transitionId);
    if (index < 0)
        return;
    const QString fromId = track.transitions.at(index).fromClipId;
    // The selection knows a transition by its track and the index of its left clip, so that clip's
    // id is compared with fromClipId. The index is checked first because it may be past the end of
    // the list.
    const int left = m_selection.transitionLeftClip;
    if (m_selection.transitionTrack == trackIndex && left >= 0 && left < track.clips.size()
        && track.clips.at(left).id == fromId) {
        m_selection.transitionTrack = -1;
        m_selection.transitionLeftClip = -1;
        emit selectedTransitionDataChanged();
    }
    editProject(QStringLiteral("Remove transition"), [&](tovel::Project &p) {
        tovel::Track &t = p.tracks[trackIndex];
        // Looked up while the transition is still in the list. With an outgoing clip from 0 to 5 s
        // and an incoming one at 4 s, the latter moves to 5 s; clips that do not overlap stay in
        // place.
        const TransitionClips clips = clipsOf(t, t.transitions.at(index));
        // The incoming clip moves to the outgoing clip's end, so the overlap that made the
        // transition does not make a new crossfade.
        if (clips.overlapping())
            clips.to->timelineStartUs = clips.from->timelineStartUs + clips.from->timelineDurationUs;
        t.transitions.removeAt(index);
        return true;
    });
}

void AppController::setTransitionDuration(int trackIndex, const QString &transitionId, double durationSeconds)
{
    if (trackIndex < 0 || trackIndex >= m_project.tracks.size())
        return;
    const int index = transitionIndexById(m_project.tracks.at(trackIndex), transitionId);
    if (index < 0)
        return;
    editProject(QStringLiteral("Transition duration"), [&](tovel::Project &p) {
        tovel::Track &track = p.tracks[trackIndex];
        tovel::TimeUs d = transitionLengthUs(durationSeconds);
        // Overlapping clips of 3 s and 1 s allow at most 950000. Asked for 2 s with the first clip
        // starting at 0, the second is moved to 3000000 - 950000 = 2050000. Without an overlap no
        // clip moves and only the length is stored.
        const TransitionClips clips = clipsOf(track, track.transitions.at(index));
        if (clips.overlapping()) {
            // The overlap is the transition: it stays shorter than either clip, and the incoming
            // clip moves so that the overlap equals it.
            const tovel::TimeUs limit = std::max(
                std::min(clips.from->timelineDurationUs, clips.to->timelineDurationUs) - kTransitionClipMarginUs,
                kMinTransitionUs);
            d = std::max(std::min(d, limit), kMinTransitionUs);
            clips.to->timelineStartUs = clips.from->timelineStartUs + clips.from->timelineDurationUs - d;
        }
        track.transitions[index].durationUs = d;
        return true;
    });
    emit selectedTransitionDataChanged();
}

void AppController::setTransitionKind(int trackIndex, const QString &transitionId, const QString &kind)
{
    // The crossfade is always there to go back to, installed or not.
    if (trackIndex < 0 || trackIndex >= m_project.tracks.size()
        || (kind != kBuiltInCrossfade && !TransitionCatalog::find(kind)))
        return;
    const tovel::Track &track = m_project.tracks.at(trackIndex);
    const int index = transitionIndexById(track, transitionId);
    // Choosing the kind it already has ends here, which keeps its parameters.
    if (index < 0 || track.transitions.at(index).kind == kind)
        return;
    editProject(QStringLiteral("Transition kind"), [&](tovel::Project &p) {
        tovel::Transition &t = p.tracks[trackIndex].transitions[index];
        t.kind = kind;
        t.parameters.clear();
        return true;
    });
    emit selectedTransitionDataChanged();
}

void AppController::setTransitionParam(int trackIndex, const QString &transitionId, const QString &key, double value)
{
    if (trackIndex < 0 || trackIndex >= m_project.tracks.size() || key.isEmpty())
        return;
    const int index = transitionIndexById(m_project.tracks.at(trackIndex), transitionId);
    if (index < 0)
        return;
    editProject(QStringLiteral("Edit transition"), [&](tovel::Project &p) {
        tovel::Transition &t = p.tracks[trackIndex].transitions[index];
        // The transition's kind decides whether the value is stored as bool or number; insert()
        // replaces an earlier value of the key.
        t.parameters.insert(key, transitionParamValue(t.kind, key, value));
        return true;
    });
    emit selectedTransitionDataChanged();
}

// Lists catalogue packages only: the built-in crossfade gets no row of its own. The parameters are
// descriptors without the current values that transitionMap() adds.
QVariantList AppController::transitionKinds() const
{
    QVariantList rows;
    for (const TransitionPackage &package : TransitionCatalog::transitions()) {
        // In the order of the keys, which is the map's own.
        rows.append(VariantMapBuilder()
                        .add(QStringLiteral("category"), package.category)
                        .add(QStringLiteral("kind"), package.id)
                        .add(QStringLiteral("label"), package.displayName)
                        .add(QStringLiteral("params"), catalogParamDescriptors(package.parameters))
                        .add(QStringLiteral("previewFrames"), package.previewFrames)
                        .add(QStringLiteral("previewStripPath"), package.previewStripPath)
                        .take());
    }
    return rows;
}

QVariantList AppController::transitionCategories() const
{
    QVariantList rows;
    for (const EffectCategory &category : TransitionCatalog::categories())
        rows.append(categoryDescriptor(category));
    return rows;
}
