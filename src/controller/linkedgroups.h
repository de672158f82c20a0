#pragma once

#include "model/project.h"
#include "model/timelineedits.h"

#include <QList>
#include <QSet>
#include <QString>

// Keeping linked clips (the same non-empty link id) together through edits.

// Every partner of the changed clip whose id is not in handledIds takes over its timing (place,
// source range, speed and curve, reverse, fades). Partners stay on their tracks.
void followLinkedClips(tovel::Project &project, const tovel::Clip &changed, const QSet<QString> &handledIds);

// The locations followed by the partners of each that are not in the list yet, in the order met.
// Locations out of range are kept as they are and bring no partners.
QList<tovel::ClipLocation> expandWithLinkedClips(const tovel::Project &project,
                                                 const QList<tovel::ClipLocation> &locations);
