#pragma once

#include "ai/facelandmarks.h"

// A valid face whose every number grows with base, so that each field can be told apart and
// interpolation is visible in each of them.
inline FaceLandmarks faceFrom(double base)
{
    FaceLandmarks f;
    f.valid = true;
    f.leftEye = {base + 0.01, base + 0.02};
    f.rightEye = {base + 0.03, base + 0.04};
    f.nose = {base + 0.05, base + 0.06};
    f.mouth = {base + 0.07, base + 0.08};
    f.mouthLeft = {base + 0.09, base + 0.10};
    f.mouthRight = {base + 0.11, base + 0.12};
    f.chin = {base + 0.13, base + 0.14};
    f.forehead = {base + 0.15, base + 0.16};
    f.center = {base + 0.17, base + 0.18};
    f.rx = base + 0.19;
    f.ry = base + 0.20;
    f.angle = base + 0.21;
    f.eyeRadius = base + 0.22;
    f.presence = base + 0.23;
    return f;
}
