#pragma once

#include "model/project.h"

// Keeps every video and shape track's transitions consistent with its clips: clips overlapping by
// at least 50 ms carry a transition as long as the overlap (a new crossfade when there is none),
// and transitions whose clips are gone or no longer meet (more than 1 ms apart) are removed.
// Returns whether anything changed.
bool syncTransitions(tovel::Project &project);
