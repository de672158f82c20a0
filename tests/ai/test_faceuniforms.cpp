#include "ai/faceuniforms.h"

#include <gtest/gtest.h>

#include <QStringList>

namespace {

FaceLandmarks face(double base)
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
    f.presence = 0.9;
    return f;
}

const QStringList faceKeys{
    "u_faceValid",      "u_faceLeftEyeX",    "u_faceLeftEyeY",    "u_faceRightEyeX", "u_faceRightEyeY",
    "u_faceNoseX",      "u_faceNoseY",       "u_faceMouthX",      "u_faceMouthY",    "u_faceMouthLeftX",
    "u_faceMouthLeftY", "u_faceMouthRightX", "u_faceMouthRightY", "u_faceChinX",     "u_faceChinY",
    "u_faceForeheadX",  "u_faceForeheadY",   "u_faceCenterX",     "u_faceCenterY",   "u_faceRx",
    "u_faceRy",         "u_faceAngle",       "u_faceEyeRadius"};

} // namespace

TEST(FaceUniforms, ChosenFaceBecomesUniforms)
{
    const QList<FaceLandmarks> faces{face(0.0), face(0.5)};
    QVariantMap params{{"strength", 0.7}, {"u_faceNoseX", 99.0}};
    applyFaceUniforms(params, faces);
    // Without "faceIndex" the first face is used.
    EXPECT_FALSE(params.contains("faceIndex"));
    EXPECT_EQ(params.size(), faceKeys.size() + 1);
    for (const QString &key : faceKeys) {
        ASSERT_TRUE(params.contains(key)) << key.toStdString();
        EXPECT_EQ(params.value(key).typeId(), QMetaType::Double) << key.toStdString();
    }
    EXPECT_EQ(params.value("u_faceValid").toDouble(), 1.0);
    EXPECT_DOUBLE_EQ(params.value("u_faceLeftEyeX").toDouble(), 0.01);
    EXPECT_DOUBLE_EQ(params.value("u_faceNoseX").toDouble(), 0.05);
    EXPECT_DOUBLE_EQ(params.value("u_faceCenterY").toDouble(), 0.18);
    EXPECT_DOUBLE_EQ(params.value("u_faceEyeRadius").toDouble(), 0.22);
    EXPECT_FALSE(params.contains("u_facePresence"));
    EXPECT_EQ(params.value("strength").toDouble(), 0.7);

    QVariantMap second{{"faceIndex", 1.0}};
    applyFaceUniforms(second, faces);
    EXPECT_FALSE(second.contains("faceIndex"));
    EXPECT_DOUBLE_EQ(second.value("u_faceMouthRightY").toDouble(), 0.62);
    EXPECT_DOUBLE_EQ(second.value("u_faceAngle").toDouble(), 0.71);
}

TEST(FaceUniforms, MissingOrInvalidFaceWritesOnlyTheValidFlag)
{
    FaceLandmarks empty;
    empty.presence = 0.2;
    struct Case {
        const char *name;
        QVariant faceIndex; // invalid: absent
        QList<FaceLandmarks> faces;
    };
    const Case cases[] = {
        {"index past the faces", 5, {face(0.0), face(0.1)}},
        {"negative index", -1, {face(0.0)}},
        {"no faces", QVariant(), {}},
        {"slot without a face", 1, {face(0.0), empty}},
        {"text that is no number", QStringLiteral("left"), {empty, face(0.0)}},
    };
    for (const Case &c : cases) {
        QVariantMap params{{"u_faceNoseX", 0.33}, {"amount", 2.0}};
        if (c.faceIndex.isValid())
            params.insert("faceIndex", c.faceIndex);
        applyFaceUniforms(params, c.faces);
        EXPECT_FALSE(params.contains("faceIndex")) << c.name;
        EXPECT_EQ(params.value("u_faceValid").toDouble(), 0.0) << c.name;
        EXPECT_EQ(params.size(), 3) << c.name;
        EXPECT_EQ(params.value("u_faceNoseX").toDouble(), 0.33) << c.name;
    }

    // An index written as text converts.
    QVariantMap params{{"faceIndex", QStringLiteral("1")}};
    applyFaceUniforms(params, {empty, face(0.0)});
    EXPECT_EQ(params.value("u_faceValid").toDouble(), 1.0);
}
