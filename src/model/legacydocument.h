#pragma once

#include "model/project.h"

#include <QJsonObject>
#include <QStringList>

namespace tovel {

// Readers of the older document forms. Nothing writes them: what is read in an older form is
// written back in the current one.

// An asset of a first-version document: a new id, the duration in seconds.
Asset assetFromJsonV1(const QJsonObject &object);

// A clip of a first-version document: a new id, times in seconds, the asset by its position in the
// document's asset array (assetOrder as built from that array).
Clip clipFromJsonV1(const QJsonObject &object, const QStringList &assetOrder);

// Builds the clip's x, y, width and height tracks from the older centre position (fractions of the
// canvas) and scale at time 0, each cut to within a million canvases so that the result stays finite.
// canvasWidth and canvasHeight are at least 1.
void convertLegacyClipTransform(Clip &clip, const KeyframeTrack &posX, const KeyframeTrack &posY,
                                const KeyframeTrack &scale, int canvasWidth, int canvasHeight);

// An enabled track with one plain keyframe at time 0.
KeyframeTrack constantKeyframeTrack(double value);

} // namespace tovel
