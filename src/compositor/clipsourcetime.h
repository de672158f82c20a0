#pragma once

#include "model/project.h"

// The source moment of a clip shown and heard at a timeline time, after trim, speed, speed curve
// and reverse. Picture and sound both map through it, so a clip's frame and its audio always
// come from the same source time. Stateless; safe on any thread.
tovel::TimeUs clipSourceUsAt(const tovel::Clip &clip, tovel::TimeUs timelineUs);
