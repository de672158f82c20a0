/*
 * Checks that applyFaceUniforms rewrites a parameter map in place: it takes "faceIndex" out, picks
 * that face from the list and stores its values under the "u_face..." names as doubles. With a
 * usable face the full set of names is written; without one only "u_faceValid" is set, to 0.
 * Parameters that have nothing to do with faces pass through unchanged in both cases.
 */
#include "ai/faceuniforms.h"

#include "facefixtures.h"

#include <gtest/gtest.h>

#include <QStringList>

namespace {

// The complete set a usable face must produce, 23 names. The size check in the first test relies
// on it, so a new uniform has to be listed here too.
const QStringList faceKeys{
    "u_faceValid",      "u_faceLeftEyeX",    "u_faceLeftEyeY",    "u_faceRightEyeX", "u_faceRightEyeY",
    "u_faceNoseX",      "u_faceNoseY",       "u_faceMouthX",      "u_faceMouthY",    "u_faceMouthLeftX",
    "u_faceMouthLeftY", "u_faceMouthRightX", "u_faceMouthRightY", "u_faceChinX",     "u_faceChinY",
    "u_faceForeheadX",  "u_faceForeheadY",   "u_faceCenterX",     "u_faceCenterY",   "u_faceRx",
    "u_faceRy",         "u_faceAngle",       "u_faceEyeRadius"};

} // namespace

TEST(FaceUniforms, ChosenFaceBecomesUniforms)
{
    const QList<FaceLandmarks> faces{faceFrom(0.0), faceFrom(0.5)};
    QVariantMap params{{"strength", 0.7}, {"u_faceNoseX", 99.0}};
    applyFaceUniforms(params, faces);
    // Without "faceIndex" the first face is used.
    EXPECT_FALSE(params.contains("faceIndex"));
    // The 23 face names plus "strength" make 24. The "u_faceNoseX" given beforehand is
    // overwritten, not added, so 99.0 must be gone.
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
    // Index 1 selects faceFrom(0.5), so these values lie above 0.5, while those checked for the
    // first face stay at 0.22 or less.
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
        {"index past the faces", 5, {faceFrom(0.0), faceFrom(0.1)}},
        {"negative index", -1, {faceFrom(0.0)}},
        {"no faces", QVariant(), {}},
        {"slot without a face", 1, {faceFrom(0.0), empty}},
        {"text that is no number", QStringLiteral("left"), {empty, faceFrom(0.0)}},
    };
    for (const Case &c : cases) {
        QVariantMap params{{"u_faceNoseX", 0.33}, {"amount", 2.0}};
        if (c.faceIndex.isValid())
            params.insert("faceIndex", c.faceIndex);
        applyFaceUniforms(params, c.faces);
        EXPECT_FALSE(params.contains("faceIndex")) << c.name;
        EXPECT_EQ(params.value("u_faceValid").toDouble(), 0.0) << c.name;
        // "faceIndex" goes and "u_faceValid" comes, next to "u_faceNoseX" and "amount". The old
        // nose position stays at 0.33, so a reader of these values has to look at the valid flag
        // first.
        EXPECT_EQ(params.size(), 3) << c.name;
        EXPECT_EQ(params.value("u_faceNoseX").toDouble(), 0.33) << c.name;
    }

    // An index written as text converts.
    QVariantMap params{{"faceIndex", QStringLiteral("1")}};
    // The slot at index 0 holds no face, so falling back to 0 instead of converting "1" would give
    // a valid flag of 0.
    applyFaceUniforms(params, {empty, faceFrom(0.0)});
    EXPECT_EQ(params.value("u_faceValid").toDouble(), 1.0);
}
