#pragma once

#include "model/project.h"

// Keyframes moved with a change of a clip's timing: a keyframe stays on the source moment it was
// set on. A key at clip time t of the old clip goes to the source offset that t reaches under the
// old clip's speed or speed curve (over the old clip's source span), and from there to the time at
// which the new clip's curve reaches that offset (the offset itself when the new clip has no curve).

// The target becomes the source keyframes at their new times (enabled); a later key landing on the
// time of an earlier one replaces it. Empty source keyframes leave the target as it is.
void retimeKeyframeTrack(tovel::KeyframeTrack &target, const tovel::KeyframeTrack &source, const tovel::Clip &oldClip,
                         const tovel::Clip &newClip);

// Every keyframe track of the new clip (the seven transform and level tracks, and the parameter
// tracks of each video effect, matched by index and parameter) from the old clip's.
void retimeClipKeyframes(tovel::Clip &newClip, const tovel::Clip &oldClip);
