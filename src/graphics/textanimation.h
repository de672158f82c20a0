#pragma once

#include "model/project.h"
#include "model/textstyle.h"
#include "model/timeus.h"

#include <QRectF>

namespace tovel {

// How one text picture (a block or one unit's sprite) is shown at a time: opacity factor, offsets
// in target pixels, scale about the picture's centre and blur radius in target pixels.
struct TextAnimState {
    double opacity = 1;
    double offsetX = 0;
    double offsetY = 0;
    double scale = 1;
    double blur = 0;
};

// Applies one in (`entering`) or out animation at `progress` (0 to 1 over its duration; outside
// that range it has not started or has finished) to `state`. Slide distances are fractions of
// `rect`; `scale` is the render scale.
void applyTextAnimation(const TextAnimation &animation, double progress, bool entering, const QRectF &rect,
                        double scale, TextAnimState &state);

// Adds the wave's vertical displacement `elapsedUs` after the picture's start.
void textWaveOffset(TimeUs elapsedUs, int unitIndex, const QRectF &rect, double scale, TextAnimState &state);

// The unit's place in the stagger sequence, in stagger steps.
double textStaggerPosition(int unitIndex, int unitCount, TextAnimOrder order);

// The state of a whole block shown from `startUs` for `durationUs`.
TextAnimState textAnimationState(const TextStyle &style, TimeUs timeUs, TimeUs startUs, TimeUs durationUs,
                                 const QRectF &rect, double scale);
TextAnimState textClipAnimationState(const Clip &clip, TimeUs timeUs, const QRectF &rect, double scale);
// Cue times are relative to the clip's start.
TextAnimState textCueAnimationState(const Clip &clip, const SubtitleCue &cue, TimeUs timeUs, const QRectF &rect,
                                    double scale);
// The state of one unit of a text clip, the units starting one stagger apart.
TextAnimState textUnitAnimationState(const Clip &clip, TimeUs timeUs, int unitIndex, int unitCount,
                                     const QRectF &rect, double scale);

} // namespace tovel
