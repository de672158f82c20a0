#pragma once

#include <QList>
#include <QMetaType>
#include <QPointF>

// One face in one analysed video frame. Points are normalised to that frame (x by its width, y by
// its height; they may lie outside 0 .. 1); rx, ry and eyeRadius are lengths in units of the frame
// width. A record that is not valid is all zero, except that presence keeps the model's score when
// the face was rejected for low presence.
struct FaceLandmarks {
    bool valid = false;
    QPointF leftEye;
    QPointF rightEye;
    QPointF nose;
    QPointF mouth;
    QPointF mouthLeft;
    QPointF mouthRight;
    QPointF chin;
    QPointF forehead;
    // Centre of the face outline.
    QPointF center;
    // Half-extents of the outline along and across the eye line.
    double rx = 0.0;
    double ry = 0.0;
    // Angle of the line from leftEye to rightEye in frame pixels (x right, y down), -pi .. pi.
    double angle = 0.0;
    double eyeRadius = 0.0;
    // Face presence probability, 0 .. 1.
    double presence = 0.0;

    friend bool operator==(const FaceLandmarks &, const FaceLandmarks &) = default;
};

Q_DECLARE_METATYPE(FaceLandmarks)
