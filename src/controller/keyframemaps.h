#pragma once

#include "model/keyframetrack.h"
#include "model/project.h"
#include "model/timeus.h"

#include <QVariantList>
#include <QVariantMap>

// The interface's maps of keyframes. A keyframe reads as {"seconds" (timeline seconds), "value",
// "inDx", "inDy", "outDx", "outDy" (dx in seconds), "corner", "hold", "easing" ("hold", "ease" or
// "linear"), "custom" (tangents other than those a preset gives)}.

// The keyframes of the track in time order, for a clip starting at clipStartUs.
QVariantList keyframesToList(const tovel::KeyframeTrack &track, tovel::TimeUs clipStartUs);
// {"points": keyframesToList(track, clipStartUs)}.
QVariantMap keyframeTrackMap(const tovel::KeyframeTrack &track, tovel::TimeUs clipStartUs);
