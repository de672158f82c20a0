#pragma once

#include "ai/facetrack.h"

// Evens out the landmark jitter of a scanned face track: every valid entry of a slot becomes the
// mean of itself and the valid entries of that slot up to two frames either side (at least two in
// all), its angle the circular mean. Reads come from the frames as they were, so a smoothed frame
// never feeds the next one; validity and presence stay. Tracks of fewer than three frames are left
// as they are.
void smoothFaceTrack(tovel::FaceTrack &track);
