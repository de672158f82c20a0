#pragma once

#include "model/project.h"

#include <QList>

// Recognised cues, timed from the clip's source in point (the first sample read), moved to where
// that sound plays inside the clip on the timeline: reversed about the source span for a reversed
// clip, then through the clip's speed curve when it has one, else divided by its constant speed
// (1 when not above 0). Times are clamped to the clip's timeline length; a cue left without length
// is dropped; the rest are sorted.
QList<tovel::SubtitleCue> captionCuesForClip(const QList<tovel::SubtitleCue> &sourceCues, const tovel::Clip &clip);
