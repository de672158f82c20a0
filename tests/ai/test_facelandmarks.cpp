/*
 * Checks that a default face record is an invalid slot with zeroed points and measures, and that a
 * filled one compares equal after being copied in a list and wrapped in a QVariant.
 */
#include "ai/facelandmarks.h"

#include <gtest/gtest.h>

#include <QVariant>

TEST(FaceLandmarks, DefaultRecordIsAnEmptySlot)
{
    const FaceLandmarks face;
    EXPECT_FALSE(face.valid);
    for (const QPointF &p : {face.leftEye, face.rightEye, face.nose, face.mouth, face.mouthLeft, face.mouthRight,
                             face.chin, face.forehead, face.center})
        EXPECT_EQ(p, QPointF(0, 0));
    for (double v : {face.rx, face.ry, face.angle, face.eyeRadius, face.presence})
        EXPECT_EQ(v, 0.0);
}

TEST(FaceLandmarks, CopiesAndCrossesQueuedCallsAsAValue)
{
    FaceLandmarks face;
    face.valid = true;
    face.center = QPointF(0.5, 0.5);
    face.rx = 54.0 / 1920.0;
    face.presence = 0.93;
    const QList<FaceLandmarks> slotList{face, FaceLandmarks()};
    const QList<FaceLandmarks> copy = slotList;
    EXPECT_EQ(copy, slotList);
    // 54 / 1920 is 0.028125, so the copied radius is checked against a worked number.
    EXPECT_DOUBLE_EQ(copy.front().rx, 0.028125);
    const QVariant wrapped = QVariant::fromValue(face);
    EXPECT_EQ(wrapped.value<FaceLandmarks>(), face);
}
