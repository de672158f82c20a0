#pragma once

#include <QRect>

struct GpuLayer;
struct GpuScene;

// The layer whose decoded planes a scene shows unchanged, pixel for pixel, everywhere on its canvas
// but within *drawn: its lowest item is a video frame of the canvas's size drawn normally, opaque,
// unmoved, unturned and unflipped, with no effect and no mask, and every item over it is a layer
// without effects, which draws only within its turned rectangle. *drawn gets the canvas pixels
// those layers can touch, with two to spare and rounded out to even pixels for 4:2:0; it is empty
// when nothing lies over the planes. Drawing the planes only turns them into RGB, so a consumer
// that wants YUV can take them as they are outside *drawn. Null for any other scene.
const GpuLayer *untouchedPlanes(const GpuScene &scene, QRect *drawn);

// The scene as seen through box (canvas pixels): a canvas of box's size with every layer moved by
// box's corner, over a plain background.
GpuScene sceneWithin(const GpuScene &scene, const QRect &box);
