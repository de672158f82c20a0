#pragma once

#include "model/project.h"

#include <QJsonArray>
#include <QJsonObject>

namespace tovel {

// The clip object of the project document and the objects nested in it. Writers write every key
// (the few optional ones only when they carry something); readers take any subset, ignore unknown
// keys, read a value of the wrong type as absent and never fail.

QJsonObject clipToJson(const Clip &clip);
// The canvas size only serves clips stored with the older transform keys.
Clip clipFromJson(const QJsonObject &object, int canvasWidth, int canvasHeight);

QJsonObject keyframeTrackToJson(const KeyframeTrack &track);
KeyframeTrack keyframeTrackFromJson(const QJsonObject &object);

QJsonArray effectsToJson(const QList<EffectInstance> &effects);
QList<EffectInstance> effectsFromJson(const QJsonArray &array);

QJsonObject maskToJson(const ClipMask &mask);
ClipMask maskFromJson(const QJsonObject &object);

QJsonArray subtitleCuesToJson(const QList<SubtitleCue> &cues);
QList<SubtitleCue> subtitleCuesFromJson(const QJsonArray &array);

} // namespace tovel
