#pragma once

#include "model/project.h"
#include "model/timelineedits.h"

#include <QList>

// The two orders the controller sorts clips by. A track's clip list keeps insertion order.

// The indexes of the clips in time: by start, ties by id (compared as text, case-sensitive).
QList<int> clipIndexesInTimeOrder(const QList<tovel::Clip> &clips);

// Locations to remove one after the other: by track, then clip, both descending, so that no
// removal shifts a location still to come.
void sortForRemoval(QList<tovel::ClipLocation> &locations);
