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

// Copies made together never join their sources' groups (a later trim of a copy would drag the
// sources along): copies of one group get one new link id of their own, a copy without a copied
// partner gets none.
void relinkCopies(QList<tovel::Clip> &copies);
