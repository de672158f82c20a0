#pragma once

#include "ai/facelandmarks.h"

#include <QList>
#include <QVariantMap>

// Turns the face that an effect's "faceIndex" parameter chooses into the effect's face uniforms
// ("u_faceValid", "u_faceLeftEyeX" ...). "faceIndex" is taken out of the map. Without a valid face
// only "u_faceValid" = 0.0 is written and every other key stays as it was.
void applyFaceUniforms(QVariantMap &params, const QList<FaceLandmarks> &faces);
