#pragma once

#include "model/project.h"
#include "model/timelineedits.h"

#include <QList>
#include <QStringList>

// The clip selection's lists: what a named set of clips selects, and how each row reads it.

// The named clips that exist, each followed by its linked partners, without a pair twice, in the
// order named. The partners are looked up once for all named clips, so a box over every clip of a
// long project costs one pass over it, not one per clip.
QList<tovel::ClipLocation> clipsWithLinkedPartners(const tovel::Project &project,
                                                   const QList<tovel::ClipLocation> &named);

// The selected clips of each of `trackCount` tracks as a text ",c1,c2," (clips ascending, "," for
// none): a row's clip items need look again only when their row's text changed.
QStringList selectedClipsByTrack(const QList<tovel::ClipLocation> &pairs, int trackCount);
