/*
 * Builds the map that describes one transition, both for the timeline's track list and for a pair
 * of neighbouring clips. transitionMap() takes its times from the two clips and its label and
 * parameters from the installed package, with a fallback for when either is missing.
 * transitionBetweenClips() finds the pair and its transition on a track and passes them on, or
 * gives an empty map.
 */
#include "controller/appcontroller.h"

#include "compositor/transitioncatalog.h"
#include "controller/catalogrows.h"
#include "controller/interfacetime.h"
#include "controller/transitionupkeep.h"
#include "controller/variantmapbuilder.h"
#include "model/timelineedits.h"

QVariantMap AppController::transitionMap(const tovel::Transition &transition, const tovel::Clip *from,
                                         const tovel::Clip *to)
{
    tovel::TimeUs start = 0;
    tovel::TimeUs end = 0;
    // The null checks come first because the clips are dereferenced. Without a window, start and
    // end are 0 and the duration is the transition's own; a window from 2000000 to 2500000 gives
    // 0.5 s.
    const bool window = from && to && tovel::transitionWindow(*from, *to, transition, &start, &end);

    const std::shared_ptr<const TransitionPackage> package = TransitionCatalog::find(transition.kind);
    QVariantList params;
    if (package) {
        const QVariantMap values = TransitionCatalog::parameterValues(transition, *package);
        for (const PackageParameter &parameter : package->parameters) {
            QVariantMap row = catalogParamDescriptor(parameter);
            // A parameter missing from the values shows the package's default.
            row.insert(QStringLiteral("value"), values.value(parameter.identifier, parameter.defaultValue));
            params.append(row);
        }
    }

    // In the order of the keys, which is the map's own.
    return VariantMapBuilder()
        .add(QStringLiteral("duration"), usToSeconds(window ? end - start : transition.durationUs))
        .add(QStringLiteral("end"), window ? usToSeconds(end) : 0.0)
        .add(QStringLiteral("fromClipId"), transition.fromClipId)
        .add(QStringLiteral("id"), transition.id)
        .add(QStringLiteral("kind"), transition.kind)
        .add(QStringLiteral("label"), package ? package->displayName : transition.kind)
        .add(QStringLiteral("overlapping"), from && to && tovel::clipStartsInside(*from, *to))
        .add(QStringLiteral("params"), params)
        .add(QStringLiteral("start"), window ? usToSeconds(start) : 0.0)
        .add(QStringLiteral("toClipId"), transition.toClipId)
        .take();
}

QVariantMap AppController::transitionBetweenClips(int trackIndex, int clipIndex) const
{
    if (trackIndex < 0 || trackIndex >= m_project.tracks.size())
        return {};
    const tovel::Track &track = m_project.tracks.at(trackIndex);
    // Also rejects a clipIndex out of range with -1, so the lookups below need no check.
    const int next = nextAdjacentClipIndex(track, clipIndex);
    if (next < 0)
        return {};
    const QString &fromId = track.clips.at(clipIndex).id;
    const QString &toId = track.clips.at(next).id;
    for (const tovel::Transition &transition : track.transitions) {
        if (transition.fromClipId == fromId && transition.toClipId == toId)
            return transitionMap(transition, &track.clips.at(clipIndex), &track.clips.at(next));
    }
    return {};
}
