#pragma once

struct GpuLayer;
struct GpuScene;

// The layer whose decoded planes a scene shows unchanged, pixel for pixel, over its whole canvas:
// its only item is a video frame of the canvas's size drawn normally, opaque, unmoved, unturned and
// unflipped, with no effect and no mask. Drawing such a scene only turns the planes into RGB, so a
// consumer that wants YUV can take the planes themselves. Null for any other scene.
const GpuLayer *untouchedPlanes(const GpuScene &scene);
