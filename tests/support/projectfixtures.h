#pragma once

#include "model/project.h"

namespace tovel::test {

// A project that uses every kind of record: each track type, clips with keyframes (linear, Bézier,
// hold, disabled), a speed ramp, a reversed clip, video and audio effects with animated parameters,
// masks, subtitle cues with a style, text and shape clips, linked clips, transitions, assets,
// bookmarks and a blurred background. Ids and times are fixed (times in whole seconds, as the
// document keeps them), so two calls give equal projects.
Project makeRichProject();

// A project of clipCount video clips spread over four video tracks and one subtitle clip per 10
// clips, each video clip with opacity and position keyframes, an effect with an animated parameter
// and a transition to the next clip of its track; used to measure costs against project size.
Project makeSizedProject(int clipCount);

} // namespace tovel::test
