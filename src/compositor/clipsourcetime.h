#pragma once

#include "model/project.h"

// The source moment of a clip shown and heard at a timeline time, after trim, speed, speed curve
// and reverse. Picture and sound both map through it, so a clip's frame and its audio always
// come from the same source time. Stateless; safe on any thread.
tovel::TimeUs clipSourceUsAt(const tovel::Clip &clip, tovel::TimeUs timelineUs);

// The source moment at a timeline time, also beyond the clip's edges (a transition's sides), where
// the media runs on from the edge at the edge's speed: sound and picture of a transition both take
// their source times from it.
tovel::TimeUs clipSourceUsBeyondEdges(const tovel::Clip &clip, tovel::TimeUs timelineUs);

// The source time whose frame the clip shows at a timeline time (beyond its edges, of
// clipSourceUsBeyondEdges, never before the media's start). A reversed clip plays its source
// backwards, so at source time s it shows what lies just before s, as its sound does (which starts
// at the sample before the out point): the frame whose span holds s less half the readers' slack
// and 1 us (a frame stored within rounding of s counts as starting at s), never before the in
// point. Any other clip shows the frame at clipSourceUsAt.
tovel::TimeUs clipFrameSourceUsAt(const tovel::Clip &clip, tovel::TimeUs timelineUs);
