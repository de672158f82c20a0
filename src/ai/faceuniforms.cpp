/*
 * Picks one face by index and flattens its landmarks into numeric effect parameters, each point
 * becoming an X and a Y entry. The validity flag is written first, and the work stops there when
 * no usable face is found.
 */
#include "ai/faceuniforms.h"

#include <QString>

void applyFaceUniforms(QVariantMap &params, const QList<FaceLandmarks> &faces)
{
    bool ok = false;
    int index = params.take(QStringLiteral("faceIndex")).toInt(&ok);
    if (!ok)
        index = 0;
    // A missing or non-numeric index has become 0 by now. One outside the list gives a null
    // pointer, which ends as "no face": with two faces, -1 and 2 do.
    const FaceLandmarks *face = index >= 0 && index < faces.size() ? &faces[index] : nullptr;
    const bool valid = face && face->valid;
    params.insert(QStringLiteral("u_faceValid"), valid ? 1.0 : 0.0);
    if (!valid)
        return;

    const auto point = [&params](const char *name, QPointF p) {
        const QString base = QStringLiteral("u_face") + QLatin1String(name);
        params.insert(base + QLatin1Char('X'), p.x());
        params.insert(base + QLatin1Char('Y'), p.y());
    };
    point("LeftEye", face->leftEye);
    point("RightEye", face->rightEye);
    point("Nose", face->nose);
    point("Mouth", face->mouth);
    point("MouthLeft", face->mouthLeft);
    point("MouthRight", face->mouthRight);
    point("Chin", face->chin);
    point("Forehead", face->forehead);
    point("Center", face->center);
    params.insert(QStringLiteral("u_faceRx"), face->rx);
    params.insert(QStringLiteral("u_faceRy"), face->ry);
    params.insert(QStringLiteral("u_faceAngle"), face->angle);
    params.insert(QStringLiteral("u_faceEyeRadius"), face->eyeRadius);
}
