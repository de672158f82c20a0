#pragma once

#include "model/project.h"

#include <QByteArray>

// A SHA-1 digest of what the timeline's sound depends on: the mute flags of video and audio tracks
// and, per clip on them, its media, timing, speed, reverse, embedded-audio flag, number of audio
// effects, volume keyframes and speed curve. Cheap (no samples are read); it changes exactly when one
// of these does, so a beat analysis kept with it is known to be stale when the two differ.
QByteArray audioFingerprint(const tovel::Project &project);
