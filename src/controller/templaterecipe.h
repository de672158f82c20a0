#pragma once

#include "compositor/effectpackage.h"
#include "compositor/effecttemplate.h"
#include "media/onsetdetector.h"
#include "model/project.h"
#include "model/timelineedits.h"

#include <QList>
#include <QString>
#include <QVariantMap>

// The pieces an effect template is applied with, on clips and projects as values: when its pulses
// fire, the effects and pulses it puts on a clip, and the parts ("<name> (fg)", " (bg)",
// " (clone)") that a subject split makes of a clip and finds again later.

// When the pulses of one application fire, as offsets from the clip's timeline start, and the sync
// that shapes them ("clip" pulses once across the whole clip).
struct TemplateTiming {
    QString sync;
    QList<tovel::TimeUs> pulses;
};

// sync "clip": 0 and the clip's length; "onset": the stored onsets inside the clip; any other: the
// stored beats inside it, for "bar" only the bar starts.
QList<tovel::TimeUs> templatePulseTimes(const QString &sync, const OnsetAnalysis &beats, tovel::TimeUs clipStartUs,
                                        tovel::TimeUs clipDurationUs);

// Appends the layers' effects (those the effect catalogue knows) and keys their parameter pulses.
void applyTemplateLayers(tovel::Clip &clip, const QList<EffectTemplateLayer> &layers, const TemplateTiming &timing);
// A speed curve pulsing from the clip's own speed; the clip's length follows the curve. Nothing for
// a pulse that is not set or a clip without length.
void applyTemplateSpeedPulse(tovel::Clip &clip, const EffectTemplateSpeedPulse &pulse, const TemplateTiming &timing);
// The track's layers, its opacity (below 0.999) as a key at 0, and its speed pulse.
void applyTemplateTrack(tovel::Clip &clip, const EffectTemplateTrack &track, const TemplateTiming &timing);
// The first track of the template with exactly that role, or null.
const EffectTemplateTrack *findTemplateTrack(const EffectTemplate &tpl, const QString &role);

// A name ending in " (fg)", " (bg)" or " (clone)".
bool isTemplatePartName(const QString &name);
// The same media path, timeline start and length, and source range.
bool sameClipSegment(const tovel::Clip &a, const tovel::Clip &b);
// A part made from the source: a new id, no link, no effects, the mask with that invert flag, and the
// name with the suffix.
tovel::Clip makeTemplateClone(const tovel::Clip &source, const tovel::ClipMask &mask, bool invert,
                              const QString &suffix);
// A part made ready for another application: no effects, that opacity at 0, constant speed 1.
void resetTemplatePart(tovel::Clip &clip, double opacity);

struct TemplateParts {
    tovel::ClipLocation foreground{-1, -1};
    tovel::ClipLocation background{-1, -1};
    QList<tovel::ClipLocation> clones;
};
// The parts that an earlier application left on the source's segment, in track then clip order (the
// last foreground and background found win).
TemplateParts findTemplateParts(const tovel::Project &project, const tovel::Clip &source);
