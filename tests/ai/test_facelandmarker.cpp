#include "ai/facelandmarker.h"
#include "facemodelfixtures.h"
#include "support/qtprinters.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QPainter>

#include <cmath>

namespace {

using facedrawing::cellFace;
using facedrawing::drawFaces;
using facedrawing::Face;
using facedrawing::normalised;

// The presence a face drawn with this skin value should get: a logistic curve centred on half
// brightness. 255 gives about 0.98, 100 about 0.30 and 0 about 0.02.
double presenceOf(int skin)
{
    return 1.0 / (1.0 + std::exp(-8.0 * (skin / 255.0 - 0.5)));
}

// --- The pieces on their own ---------------------------------------------------------------------------

TEST(FaceGeometry, FramesAreLetterboxedIntoTheDetectorSquare)
{
    struct Case {
        QSize frame;
        int side;
        double scale;
        int width, height, padX, padY;
    };
    // The smaller of the two side ratios sets the scale, and small frames are enlarged too. For
    // 1920 x 1080 it is 640 / 1920, so the height becomes 360 and the padding (640 - 360) / 2 =
    // 140. A side never shrinks to nothing: 3000 x 1 keeps a height of 1. An odd remainder is
    // rounded down, so 640 - 1 gives a padding of 319.
    const Case cases[] = {
        {{1920, 1080}, 640, 1.0 / 3.0, 640, 360, 0, 140},
        {{1080, 1920}, 640, 1.0 / 3.0, 360, 640, 140, 0},
        {{640, 640}, 640, 1.0, 640, 640, 0, 0},
        {{320, 200}, 640, 2.0, 640, 400, 0, 120},
        {{1, 1000}, 640, 0.64, 1, 640, 319, 0},
        {{3000, 1}, 128, 128.0 / 3000.0, 128, 1, 0, 63},
        {{1921, 1081}, 640, 640.0 / 1921.0, 640, 360, 0, 140},
        // Sizes are rounded: 64.5 gives 65, 359.82 gives 360 and 426.67 gives 427.
        {{256, 129}, 128, 0.5, 128, 65, 0, 31},
        {{129, 256}, 128, 0.5, 65, 128, 31, 0},
        {{1366, 768}, 640, 640.0 / 1366.0, 640, 360, 0, 140},
        {{2, 3}, 640, 640.0 / 3.0, 427, 640, 106, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.frame.width() << "x" << c.frame.height());
        const FaceLandmarker::Letterbox l = FaceLandmarker::letterbox(c.frame, c.side);
        // The scale is the exact ratio, not one worked back from the rounded size: 256 x 129 keeps
        // 0.5 although its height becomes 65.
        EXPECT_DOUBLE_EQ(l.scale, c.scale);
        EXPECT_EQ(l.width, c.width);
        EXPECT_EQ(l.height, c.height);
        EXPECT_EQ(l.padX, c.padX);
        EXPECT_EQ(l.padY, c.padY);
    }
}

TEST(FaceGeometry, GridCellsBecomeBoxesFromTheThresholdUp)
{
    // A 2 x 2 grid at stride 16.
    const float cls[] = {0.25f, 0.24f, 1.5f, -1.0f};
    // The expected scores are the square root of class score times object score, after clamping.
    // Cell 0 gives sqrt(0.25 * 0.25) = 0.25, which floating point holds exactly, so the test of
    // the threshold itself is reliable. Cell 2 gives sqrt(1 * 0.36) = 0.6.
    const float obj[] = {0.25f, 0.24f, 0.36f, 1.0f};
    // Four values per cell: the centre's offset from the cell's corner, in cells, then the
    // logarithm of width and height, in cells. A zero in the last two therefore means one cell,
    // here 16 pixels.
    const float bbox[] = {0.5f, 0.5f, 0.0f, 0.0f, 0, 0, 0, 0, 0.25f, 0.75f, std::log(2.0f), std::log(0.5f), 0, 0, 0, 0};
    // Ten values for each of the four cells, so cell 2 starts at index 20. Just the first two
    // points of a cell are checked.
    float kps[40] = {};
    const float kp0[] = {0.25f, 0.5f, 0.75f, 0.5f};
    const float kp2[] = {0.1f, 0.2f, 0.9f, 1.2f};
    std::copy(std::begin(kp0), std::end(kp0), kps);
    std::copy(std::begin(kp2), std::end(kp2), kps + 20);

    const QList<FaceBox> boxes = FaceLandmarker::decodeStride(cls, obj, bbox, kps, 2, 16, 0.25);
    // Cell 0 scores exactly the threshold and is kept; cell 1 falls short; cell 2's class score is
    // clamped to 1; cell 3's to 0.
    ASSERT_EQ(boxes.size(), 2);
    EXPECT_DOUBLE_EQ(boxes[0].score, 0.25);
    EXPECT_EQ(boxes[0].box, QRectF(0, 0, 16, 16));
    EXPECT_EQ(boxes[0].kp0, QPointF(4, 8));
    EXPECT_EQ(boxes[0].kp1, QPointF(12, 8));
    // Cell 2: column 0, row 1.
    EXPECT_NEAR(boxes[1].score, 0.6, 1e-7);
    // The centre is ((0 + 0.25) * 16, (1 + 0.75) * 16) = (4, 28) and the size 2 * 16 by 0.5 * 16.
    // The left edge is then -12: boxes are not cut off at the border of the image.
    EXPECT_NEAR(boxes[1].box.x(), 4.0 - 16.0, 1e-4);
    EXPECT_NEAR(boxes[1].box.y(), 28.0 - 4.0, 1e-4);
    EXPECT_NEAR(boxes[1].box.width(), 32.0, 1e-4);
    EXPECT_NEAR(boxes[1].box.height(), 8.0, 1e-4);
    // Key points use the same rule as the centre: 0.1 * 16 = 1.6 across and (1 + 0.2) * 16 = 19.2
    // down.
    EXPECT_NEAR(boxes[1].kp0.x(), 1.6, 1e-5);
    EXPECT_NEAR(boxes[1].kp0.y(), 19.2, 1e-5);
    EXPECT_NEAR(boxes[1].kp1.x(), 14.4, 1e-5);
    EXPECT_NEAR(boxes[1].kp1.y(), 35.2, 1e-5);
}

TEST(FaceGeometry, SuppressionKeepsBoxesOverlappingUpToTheThreshold)
{
    // The score keeps its default, so the order of the list alone decides which of two boxes comes
    // first.
    const auto box = [](double x, double y, double w, double h) {
        FaceBox b;
        b.box = QRectF(x, y, w, h);
        return b;
    };
    struct Case {
        const char *name;
        QList<FaceBox> sorted;
        double threshold;
        QList<int> kept;
    };
    // Overlap is the shared area divided by the joint area. Two 10 x 10 boxes shifted by 5 share
    // 50 of 150, exactly 1/3, and both stay; shifted by 4 they share 60 of 140 and the second
    // goes. In the fourth case the last box is clear of the first and is dropped because of the
    // second, where it shares 80 of 120.
    const Case cases[] = {
        {"overlap equal to the threshold", {box(0, 0, 10, 10), box(5, 0, 10, 10)}, 1.0 / 3.0, {0, 1}},
        {"overlap above it", {box(0, 0, 10, 10), box(4, 0, 10, 10)}, 1.0 / 3.0, {0}},
        {"edges touching overlap by nothing", {box(0, 0, 10, 10), box(10, 0, 10, 10)}, 0.0, {0, 1}},
        {"checked against every kept box", {box(0, 0, 10, 10), box(20, 0, 10, 10), box(22, 0, 10, 10)}, 0.3, {0, 1}},
        {"a suppressed box suppresses nothing", {box(0, 0, 10, 10), box(3, 0, 10, 10), box(9, 0, 10, 10)}, 0.3, {0, 2}},
        {"four at most",
         {box(0, 0, 5, 5), box(10, 0, 5, 5), box(20, 0, 5, 5), box(30, 0, 5, 5), box(40, 0, 5, 5), box(50, 0, 5, 5)},
         0.3,
         {0, 1, 2, 3}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QList<FaceBox> kept = FaceLandmarker::suppressOverlaps(c.sorted, c.threshold, 4);
        // Must stop the test on a mismatch, as the loop uses the same index for both lists.
        ASSERT_EQ(kept.size(), c.kept.size());
        for (qsizetype i = 0; i < kept.size(); ++i)
            EXPECT_EQ(kept[i].box, c.sorted[c.kept[i]].box) << i;
    }
}

TEST(FaceGeometry, SamplingBlendsTheFourNeighboursAndRepeatsTheBorder)
{
    // A row is 6 bytes of pixels, which QImage pads to 8. Values from the lower row come out right
    // only if the sampler steps by the image's line length and not by width times 3.
    QImage image(2, 2, QImage::Format_RGB888);
    image.setPixelColor(0, 0, QColor(0, 10, 1));
    image.setPixelColor(1, 0, QColor(100, 20, 2));
    image.setPixelColor(0, 1, QColor(200, 30, 3));
    image.setPixelColor(1, 1, QColor(255, 40, 4));
    struct Case {
        double x, y;
        float red, green;
    };
    // Whole coordinates hit a pixel exactly. At (0.5, 0.5) red is the mean of 0, 100, 200 and 255,
    // or 138.75; at (0.25, 1) it is 0.75 * 200 + 0.25 * 255 = 213.75. Points outside are moved to
    // the nearest edge, so (10, -3) reads pixel (1, 0).
    const Case cases[] = {{0, 0, 0, 10},          {1, 0, 100, 20},      {0.5, 0, 50, 15},    {0.5, 0.5, 138.75f, 25},
                          {0.25, 1, 213.75f, 32.5f}, {-5, -5, 0, 10},   {10, 10, 255, 40},   {10, -3, 100, 20}};
    for (const Case &c : cases) {
        const std::array<float, 3> rgb = FaceLandmarker::sampleBilinear(image, c.x, c.y);
        EXPECT_FLOAT_EQ(rgb[0], c.red) << c.x << ", " << c.y;
        EXPECT_FLOAT_EQ(rgb[1], c.green) << c.x << ", " << c.y;
    }
}

TEST(FaceGeometry, LostSlotsTakeTheNearestNewFaceAndNewFacesFillUpToFour)
{
    const auto faceAt = [](double x, double y) {
        FaceLandmarks f;
        f.valid = true;
        f.center = QPointF(x, y);
        return f;
    };
    // Default-built: not valid, with its centre at (0, 0), which is what a slot that stays lost
    // shows in the last case.
    const FaceLandmarks lost;
    struct Case {
        const char *name;
        QList<FaceLandmarks> before;
        QList<QPointF> last;
        QList<FaceLandmarks> found;
        double aspect;
        QList<QPointF> centres; // of the result, slot by slot
    };
    // In the second case the lost slot last stood at (0.5, 0.5), so the face at 0.55 takes it
    // although it comes second in the list. The first of the remaining faces then fills the fourth
    // slot and the last one is dropped. With an aspect of 0.5, the face 0.3 further down is 0.3 *
    // 0.5 = 0.15 widths away and beats the one 0.25 to the side.
    const Case cases[] = {
        {"no slots yet", {}, {}, {faceAt(0.2, 0.2), faceAt(0.8, 0.8)}, 1.0, {{0.2, 0.2}, {0.8, 0.8}}},
        {"the second of three lost",
         {faceAt(0.1, 0.1), lost, faceAt(0.9, 0.9)},
         {{0.1, 0.1}, {0.5, 0.5}, {0.9, 0.9}},
         {faceAt(0.88, 0.9), faceAt(0.55, 0.5), faceAt(0.1, 0.9)},
         1.0,
         {{0.1, 0.1}, {0.55, 0.5}, {0.9, 0.9}, {0.88, 0.9}}},
        {"equal distances: the first wins",
         {lost},
         {{0.5, 0.5}},
         {faceAt(0.4, 0.5), faceAt(0.6, 0.5)},
         1.0,
         {{0.4, 0.5}, {0.6, 0.5}}},
        {"distances across are in widths",
         {lost},
         {{0.5, 0.5}},
         {faceAt(0.5, 0.8), faceAt(0.75, 0.5)},
         0.5,
         {{0.5, 0.8}, {0.75, 0.5}}},
        {"no more than four",
         {},
         {},
         {faceAt(0.1, 0), faceAt(0.2, 0), faceAt(0.3, 0), faceAt(0.4, 0), faceAt(0.5, 0)},
         1.0,
         {{0.1, 0}, {0.2, 0}, {0.3, 0}, {0.4, 0}}},
        {"nothing new: lost slots stay lost", {lost, faceAt(0.3, 0.3)}, {{0.5, 0.5}, {0.3, 0.3}}, {}, 1.0, {{0, 0}, {0.3, 0.3}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // assignSlots() changes the list in place, so it works on a copy.
        QList<FaceLandmarks> faces = c.before;
        FaceLandmarker::assignSlots(&faces, c.last, c.found, c.aspect);
        ASSERT_EQ(faces.size(), c.centres.size());
        for (qsizetype i = 0; i < faces.size(); ++i)
            EXPECT_EQ(faces[i].center, c.centres[i]) << "slot " << i;
    }
}

// --- On the stand-in models -----------------------------------------------------------------------------

class FaceLandmarkerTest : public FaceModelTest {
protected:
    // Built on the first call and then kept for the rest of the test, so faces and engine state
    // carry on between calls. A failed load is reported without stopping, and the caller still
    // gets an engine whose lastError() says why.
    FaceLandmarker &engine()
    {
        if (!m_engine) {
            useModel(modelCopy(QStringLiteral("model"), m_part));
            m_engine = std::make_unique<FaceLandmarker>();
            EXPECT_TRUE(m_engine->ensureLoaded()) << m_engine->lastError().toStdString();
        }
        return *m_engine;
    }

    // The centre is a fraction of width and height, but both radii are fractions of the width, so
    // ry is scaled by the width as well. The ASSERT ends this helper alone; a test that calls it
    // goes on.
    static void expectFace(const FaceLandmarks &found, const Face &drawn, QSize frame, double tolerance = 1.5)
    {
        ASSERT_TRUE(found.valid);
        const QPointF centre(found.center.x() * frame.width(), found.center.y() * frame.height());
        EXPECT_NEAR(centre.x(), drawn.centre.x(), tolerance);
        EXPECT_NEAR(centre.y(), drawn.centre.y(), tolerance);
        EXPECT_NEAR(found.rx * frame.width(), drawn.radius, 0.04 * drawn.radius);
        EXPECT_NEAR(found.ry * frame.width(), drawn.radius, 0.04 * drawn.radius);
    }

    // Names a part to swap into the model copy. It has to be set before the engine is built to
    // have an effect.
    QString m_part;
    std::unique_ptr<FaceLandmarker> m_engine;
};

TEST_F(FaceLandmarkerTest, SixFacesGiveTheFourBestOrderedBySize)
{
    const QSize size(512, 512);
    // Scores fall from 230 to 115 down the list, while the boxes measure 24, 20, 16, 14, 18 and
    // 12. The fifth is larger than the third and fourth and is still left out, so score decides
    // who stays and size decides just the order.
    QList<Face> faces{cellFace(size, 32, 0, 0, 24, 230), cellFace(size, 16, 5, 1, 20, 204), cellFace(size, 8, 7, 11, 16, 179),
                      cellFace(size, 8, 13, 13, 14, 153), cellFace(size, 16, 1, 6, 18, 128), cellFace(size, 8, 14, 7, 12, 115)};
    const QList<FaceLandmarks> found = engine().track(drawFaces(size, faces), nullptr);
    ASSERT_EQ(found.size(), 4) << engine().lastError().toStdString();
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        expectFace(found[i], faces[i], size);
        EXPECT_NEAR(found[i].angle, 0.0, 0.03);
        EXPECT_NEAR(found[i].presence, presenceOf(255), 1e-6);
        // The eye radius is in frame widths too. It is meant to be 0.15 of the face radius and may
        // be off by a fifth of that.
        EXPECT_NEAR(found[i].eyeRadius * size.width(), 0.15 * faces[i].radius, 0.2 * 0.15 * faces[i].radius);
        EXPECT_NEAR(found[i].leftEye.x() * size.width(), facedrawing::leftEyeOf(faces[i]).x(), 1.0);
        EXPECT_NEAR(found[i].rightEye.y() * size.height(), facedrawing::rightEyeOf(faces[i]).y(), 1.0);
    }
    EXPECT_TRUE(engine().lastError().isEmpty());

    // The landmark model turns the third down: the detector's four become three faces.
    faces[2].skin = 100;
    // No earlier faces are passed, so the refused face leaves no lost slot behind. The free place
    // is not given to the next best detection either.
    const QList<FaceLandmarks> three = engine().track(drawFaces(size, faces), nullptr);
    ASSERT_EQ(three.size(), 3);
    expectFace(three[0], faces[0], size);
    expectFace(three[1], faces[1], size);
    expectFace(three[2], faces[3], size);
}

TEST_F(FaceLandmarkerTest, DetectionsMapBackThroughTheLetterbox)
{
    // The crop's side follows the box's longer side, its width or its height.
    struct Case {
        QSize frame;
        int stride, col, row, box, boxHeight, angleCode;
    };
    const Case cases[] = {{{1920, 1080}, 8, 8, 7, 48, 30, 128},
                          {{1080, 1920}, 8, 7, 8, 48, 0, 200},
                          {{512, 384}, 16, 2, 3, 20, 26, 60}};
    // The frames need padding above and below or at the sides, so a mix-up of the two paddings
    // moves the expected centre.
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.frame.width() << "x" << c.frame.height());
        Face face = cellFace(c.frame, c.stride, c.col, c.row, c.box);
        face.boxHeight = c.boxHeight;
        face.angleCode = c.angleCode;
        // detectBoxes() and landmarksFor() are given RGB888 images throughout these tests, while
        // track() also gets the drawing as it is.
        const QImage rgb = drawFaces(c.frame, {face}).convertToFormat(QImage::Format_RGB888);
        const QList<FaceRoi> regions = engine().detectBoxes(rgb);
        ASSERT_EQ(regions.size(), 1) << engine().lastError().toStdString();
        const double scale = facedrawing::fitOf(c.frame).scale;
        EXPECT_NEAR(regions[0].cx, face.centre.x(), 1e-6);
        EXPECT_NEAR(regions[0].cy, face.centre.y(), 1e-6);
        // The box is measured in detector pixels. For the first case the 128-pixel detector
        // shrinks the frame by 15, so 48 becomes 720 frame pixels and the crop is 1.5 times that,
        // 1080. In the third the height of 26 wins: 26 * 4 * 1.5 = 156.
        EXPECT_NEAR(regions[0].size, std::max(c.box, c.boxHeight) / scale * 1.5, 1e-6);
        // Code 128 stands for no rotation, 200 for about 51 degrees and 60 for about -48.
        EXPECT_NEAR(regions[0].angle, (c.angleCode - 128) / 127.0 * M_PI / 2.0, 1e-5);
        EXPECT_NEAR(regions[0].score, 230.0 / 255.0, 1e-6);
        // And the landmarks of the whole frame find the face there.
        const QList<FaceLandmarks> found = engine().track(rgb, nullptr);
        ASSERT_EQ(found.size(), 1);
        // The first crop spreads 1080 frame pixels over 64 model pixels, about 17 each, so the
        // centre is allowed a little more room than usual.
        expectFace(found[0], face, c.frame, 2.0);
    }
}

TEST_F(FaceLandmarkerTest, TheRotatedCropFindsTheFaceWhereItIs)
{
    const QSize size(400, 300);
    for (double angle : {0.0, 0.5, -1.0, 2.5}) {
        SCOPED_TRACE(angle);
        Face face;
        face.centre = QPointF(210.0, 140.0);
        face.radius = 60.0;
        face.angle = angle;
        const QImage rgb = drawFaces(size, {face}).convertToFormat(QImage::Format_RGB888);
        FaceRoi roi;
        // The crop is off the face's centre by 5 and 3 pixels on purpose. A result that merely
        // repeated the crop's own centre would fail.
        roi.cx = 205.0;
        roi.cy = 143.0;
        roi.size = 3.0 * face.radius;
        roi.angle = angle;
        const FaceLandmarks found = engine().landmarksFor(rgb, roi);
        ASSERT_TRUE(found.valid) << engine().lastError().toStdString();
        // Angles and distances have to be taken in pixels, because fractions of a 400 x 300 frame
        // are stretched differently across and down.
        const auto pixels = [&](QPointF p) { return QPointF(p.x() * size.width(), p.y() * size.height()); };
        const QPointF left = pixels(found.leftEye);
        const QPointF right = pixels(found.rightEye);
        EXPECT_NEAR(left.x(), facedrawing::leftEyeOf(face).x(), 1.0);
        EXPECT_NEAR(left.y(), facedrawing::leftEyeOf(face).y(), 1.0);
        EXPECT_NEAR(right.x(), facedrawing::rightEyeOf(face).x(), 1.0);
        EXPECT_NEAR(right.y(), facedrawing::rightEyeOf(face).y(), 1.0);
        // remainder() brings the difference into the range from -pi to pi, so two angles a full
        // turn apart count as equal.
        EXPECT_NEAR(std::remainder(found.angle - angle, 2.0 * M_PI), 0.0, 0.03);
        expectFace(found, face, size);
        // The stand-in puts the forehead one face radius above the centre, the chin one below and
        // the mouth half one below, in the crop: in the frame they lie along the crop's rotation.
        const QPointF centre = pixels(found.center);
        const QPointF up = pixels(found.forehead) - centre;
        // y grows downwards, so for an upright face the forehead lies at -pi / 2 from the centre,
        // and the face's angle is added to that.
        EXPECT_NEAR(std::remainder(std::atan2(up.y(), up.x()) - (angle - M_PI / 2.0), 2.0 * M_PI), 0.0, 1e-3);
        EXPECT_NEAR(std::hypot(up.x(), up.y()), face.radius, 0.04 * face.radius);
        const QPointF down = pixels(found.chin) - centre;
        // The chin is the mirror image of the forehead, and the mouth lies half as far on the
        // chin's side, so both follow from the forehead's offset.
        EXPECT_NEAR(down.x(), -up.x(), 1e-3);
        EXPECT_NEAR(down.y(), -up.y(), 1e-3);
        const QPointF mouth = pixels(found.mouth) - centre;
        EXPECT_NEAR(mouth.x(), -0.5 * up.x(), 1e-3);
        EXPECT_NEAR(mouth.y(), -0.5 * up.y(), 1e-3);
        const QPointF corners = pixels(found.mouthRight) - pixels(found.mouthLeft);
        EXPECT_NEAR(std::remainder(std::atan2(corners.y(), corners.x()) - angle, 2.0 * M_PI), 0.0, 1e-3);
        EXPECT_NEAR(found.nose.x(), found.center.x(), 1e-6);
    }
}

TEST_F(FaceLandmarkerTest, TheIrisRadiusIsTheMeanRimDistanceInFrameWidths)
{
    // A crop of one frame pixel per model pixel whose samples fall on pixel centres, turned by
    // quarter turns, so that the stand-in sees the 5 x 5 pixels of the left eye exactly: its radius is
    // that of a disc of 25 pixels. On a frame that is not square every rim point, across the frame or
    // along it, counts in frame widths.
    const QSize size(400, 300);
    QImage rgb(size, QImage::Format_RGB888);
    rgb.fill(Qt::black);
    QPainter painter(&rgb);
    // The square covers pixels 168 to 231 and 118 to 181, whose middle is (199.5, 149.5). The crop
    // uses that centre and a side of 64, so its samples land on whole pixels.
    painter.fillRect(QRect(168, 118, 64, 64), QColor(0, 255, 0));
    // Pixels 180 to 184 have their middle at 182 and pixels 130 to 134 at 132, the eye position
    // expected below. The other eye differs in blue and has its middle at 212.
    painter.fillRect(QRect(180, 130, 5, 5), QColor(255, 0, 0));
    painter.fillRect(QRect(210, 130, 5, 5), QColor(255, 0, 100));
    painter.end();
    // The mean of the four rim factors. The expected radius is that mean times the radius of a
    // disc with the eye's area, sqrt(25 / pi), or about 2.82 pixels.
    double rim = 0.0;
    for (double d : facedrawing::kIrisRim)
        rim += d / 4.0;
    const double radius = std::sqrt(25.0 / M_PI) * rim;
    for (double angle : {0.0, M_PI / 2.0, M_PI}) {
        SCOPED_TRACE(angle);
        FaceRoi roi;
        roi.cx = 199.5;
        roi.cy = 149.5;
        roi.size = facedrawing::kLandmarkSide;
        roi.angle = angle;
        const FaceLandmarks found = engine().landmarksFor(rgb, roi);
        ASSERT_TRUE(found.valid) << engine().lastError().toStdString();
        EXPECT_NEAR(found.eyeRadius * size.width(), radius, 1e-4);
        EXPECT_NEAR(found.leftEye.x() * size.width(), 182.0, 1e-4);
        EXPECT_NEAR(found.leftEye.y() * size.height(), 132.0, 1e-4);
        EXPECT_NEAR(found.rightEye.x() * size.width(), 212.0, 1e-4);
    }
}

TEST_F(FaceLandmarkerTest, AFaceBelowThePresenceThresholdKeepsOnlyItsPresence)
{
    const QSize size(400, 300);
    Face face;
    face.centre = QPointF(200.0, 150.0);
    face.radius = 60.0;
    // A skin of 100 gives a presence of about 0.30, too low to count as a face.
    face.skin = 100;
    FaceRoi roi;
    roi.cx = 200.0;
    roi.cy = 150.0;
    roi.size = 180.0;
    const FaceLandmarks found = engine().landmarksFor(drawFaces(size, {face}).convertToFormat(QImage::Format_RGB888), roi);
    EXPECT_NEAR(found.presence, presenceOf(100), 1e-6);
    // Comparing with a default-built value shows that no half-filled landmarks get out: apart from
    // the presence, what the comparison covers has to be untouched.
    FaceLandmarks expected;
    expected.presence = found.presence;
    EXPECT_EQ(found, expected);
}

TEST_F(FaceLandmarkerTest, TrackedFacesAreFollowedWithoutTheDetector)
{
    const QSize size(512, 384);
    Face tracked = cellFace(size, 16, 2, 3, 20);
    Face newcomer = cellFace(size, 16, 6, 3, 20);
    QList<FaceLandmarks> faces = engine().track(drawFaces(size, {tracked}), nullptr);
    ASSERT_EQ(faces.size(), 1);
    expectFace(faces[0], tracked, size);

    // It moves and loses its marker; a marked face enters but no slot is lost, so the detector does
    // not run and the newcomer is not taken.
    for (int frame = 1; frame <= 4; ++frame) {
        SCOPED_TRACE(frame);
        // The face moves 32 pixels across and 12 down over the four frames. Each result is passed
        // back in, so the search follows the last place found and not the first.
        tracked.centre += QPointF(8.0, 3.0);
        // Without its marker the detector could not find this face again, so its survival shows
        // that the landmarks alone carry it along.
        tracked.box = 0;
        const QList<Face> drawn = frame >= 2 ? QList<Face>{tracked, newcomer} : QList<Face>{tracked};
        faces = engine().track(drawFaces(size, drawn), &faces);
        ASSERT_EQ(faces.size(), 1);
        expectFace(faces[0], tracked, size);
    }

    // The tracked face leaves: its slot is lost, the detector runs and the newcomer takes it.
    faces = engine().track(drawFaces(size, {newcomer}), &faces);
    // Still one face: the newcomer fills the lost slot and is not added as a second.
    ASSERT_EQ(faces.size(), 1);
    expectFace(faces[0], newcomer, size);
}

TEST_F(FaceLandmarkerTest, ALostSlotTakesTheNewFaceNearestItsLastPlace)
{
    const QSize size(512, 384);
    // A cell of stride 16 is 64 frame pixels here. From b's place, h is two cells down, 128
    // pixels; a is three cells to the side, 192; c is about 3.6 cells away.
    const Face a = cellFace(size, 16, 1, 2, 22);
    const Face b = cellFace(size, 16, 4, 2, 20);
    const Face c = cellFace(size, 16, 6, 5, 18);
    const Face h = cellFace(size, 16, 4, 4, 16);
    const QList<FaceLandmarks> first = engine().track(drawFaces(size, {a, b, c}), nullptr);
    ASSERT_EQ(first.size(), 3);
    expectFace(first[1], b, size);

    // b leaves and h appears below where it was: the detector finds a, c and h (largest first); h is
    // nearest to b's last centre and takes its slot, and one more new face (a again) fills a fourth.
    const QList<FaceLandmarks> second = engine().track(drawFaces(size, {a, c, h}), &first);
    ASSERT_EQ(second.size(), 4);
    expectFace(second[0], a, size);
    expectFace(second[1], h, size);
    expectFace(second[2], c, size);
    // Detected faces are not matched against slots that are still being followed, so the same face
    // can fill two slots.
    expectFace(second[3], a, size);
}

TEST_F(FaceLandmarkerTest, AFaceThatWasLostIsFoundAgain)
{
    const QSize size(512, 384);
    const Face face = cellFace(size, 16, 3, 3, 20);
    QList<FaceLandmarks> faces = engine().track(drawFaces(size, {face}), nullptr);
    ASSERT_EQ(faces.size(), 1);
    ASSERT_TRUE(faces[0].valid);

    faces = engine().track(drawFaces(size, {}), &faces);
    // A lost face keeps its slot, marked as not valid, so the list does not shrink and the other
    // faces would keep their index.
    ASSERT_EQ(faces.size(), 1);
    EXPECT_FALSE(faces[0].valid);
    // The landmark model did run on the empty frame: the presence is its answer to black, about
    // 0.02, and not a default.
    EXPECT_NEAR(faces[0].presence, presenceOf(0), 1e-6);

    // The invalid slot is what brings the detector back; with valid faces alone it would not run.
    faces = engine().track(drawFaces(size, {face}), &faces);
    ASSERT_EQ(faces.size(), 1);
    expectFace(faces[0], face, size);

    // Nothing to work on: no models run.
    EXPECT_TRUE(engine().track(QImage(), &faces).isEmpty());
    // An empty image gives an empty list whether or not faces were being followed.
    EXPECT_TRUE(engine().track(QImage(), nullptr).isEmpty());
}

TEST_F(FaceLandmarkerTest, ConstantsThatCannotWorkFailTheLoadForGood)
{
    struct Case {
        const char *constants;
        const char *error; // empty: loads
    };
    // Sizes have to lie between 1 and 4096 and strides between 1 and the detector size. A value of
    // the wrong kind is treated in two ways: a detector size of 128.5 or a stride list given as
    // text still loads, but a stride of 2.5 inside a list counts as 0 and is refused.
    const Case cases[] = {
        {R"({"detector_input_size": 0, "landmark_input_size": 64})", "Face model constants.json has unusable values"},
        {R"({"detector_input_size": 128, "landmark_input_size": -3})", "Face model constants.json has unusable values"},
        {R"({"detector_input_size": 100000})",
         "Face model constants.json has unusable values: detector_input_size 100000 is above 4096"},
        {R"({"detector_input_size": 128, "landmark_input_size": 5000})",
         "Face model constants.json has unusable values: landmark_input_size 5000 is above 4096"},
        {R"({"detector_input_size": 128, "detector_strides": [0]})",
         "Face model constants.json has unusable values: detector stride 0 is not between 1 and the detector input size "
         "128"},
        {R"({"detector_input_size": 128, "detector_strides": [8, -8]})",
         "Face model constants.json has unusable values: detector stride -8 is not between 1 and the detector input size "
         "128"},
        {R"({"detector_input_size": 128, "detector_strides": [8, 1000]})",
         "Face model constants.json has unusable values: detector stride 1000 is not between 1 and the detector input "
         "size 128"},
        // Not a whole number: read as 0.
        {R"({"detector_input_size": 128, "detector_strides": [8, 2.5]})",
         "Face model constants.json has unusable values: detector stride 0 is not between 1 and the detector input size "
         "128"},
        {R"({"detector_input_size": 128, "landmark_input_size": 64, "detector_strides": []})", ""},
        {R"({"detector_input_size": 128, "landmark_input_size": 64, "detector_strides": "8"})", ""},
        {"not json at all", ""},
        {R"({"detector_input_size": 128.5})", ""},
    };
    int index = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.constants);
        // The index gives each case a folder of its own, so no engine meets a file left by another
        // case.
        const QString dir = modelCopy(QStringLiteral("case%1").arg(index++));
        const QString path = QDir(dir).filePath(QStringLiteral("constants.json"));
        writeFile(path, c.constants);
        useModel(dir);
        FaceLandmarker engine;
        const bool loads = QByteArray(c.error).isEmpty();
        EXPECT_EQ(engine.ensureLoaded(), loads);
        // An engine that loads has no message, which matches the empty text in the table.
        EXPECT_EQ(engine.lastError(), QLatin1String(c.error));
        if (loads)
            continue;
        // track() on an engine that could not load gives no faces.
        EXPECT_TRUE(engine.track(drawFaces({128, 128}, {cellFace({128, 128}, 16, 3, 3, 20)}), nullptr).isEmpty());
        // Final: a corrected file is not read again.
        writeFile(path, R"({"detector_input_size": 128, "landmark_input_size": 64})");
        EXPECT_FALSE(engine.ensureLoaded());
        EXPECT_EQ(engine.lastError(), QLatin1String(c.error));
    }
}

TEST_F(FaceLandmarkerTest, DefaultsHoldWhereTheConstantsSayNothing)
{
    const QSize size(256, 256);
    const Face face = cellFace(size, 16, 3, 3, 20);
    // An empty stride list keeps 8, 16 and 32: the 128-pixel stand-in finds the face.
    {
        const QString dir = modelCopy(QStringLiteral("empty-strides"));
        writeFile(QDir(dir).filePath(QStringLiteral("constants.json")),
                  R"({"detector_input_size": 128, "landmark_input_size": 64, "detector_strides": []})");
        useModel(dir);
        FaceLandmarker engine;
        // No ensureLoaded() comes first: track() loads the model itself when needed.
        const QList<FaceLandmarks> found = engine.track(drawFaces(size, {face}), nullptr);
        ASSERT_EQ(found.size(), 1) << engine.lastError().toStdString();
        expectFace(found[0], face, size);
    }
    // A file that is no JSON keeps the 640-pixel default, which the stand-in refuses at run time.
    {
        const QString dir = modelCopy(QStringLiteral("not-json"));
        writeFile(QDir(dir).filePath(QStringLiteral("constants.json")), "not json");
        useModel(dir);
        FaceLandmarker engine;
        // Loading succeeds here, so the wrong size comes to light when the detector first runs.
        // That is why the message is about detection and not about the constants.
        EXPECT_TRUE(engine.track(drawFaces(size, {face}), nullptr).isEmpty());
        EXPECT_TRUE(engine.lastError().startsWith(QStringLiteral("Face detection failed: "))) << engine.lastError().toStdString();
    }
}

TEST_F(FaceLandmarkerTest, TheModelIsSearchedUntilFoundAndAFailedSessionIsFinal)
{
    const QString later = tempPath(QStringLiteral("later"));
    const QString noLandmarks = modelCopy(QStringLiteral("no-landmarks"));
    QFile::remove(QDir(noLandmarks).filePath(QStringLiteral("face_landmark.onnx")));
    const QString noConstants = modelCopy(QStringLiteral("no-constants"));
    QFile::remove(QDir(noConstants).filePath(QStringLiteral("constants.json")));
    // None of the three folders will do: one lacks the landmark model, one the constants, and the
    // last does not exist yet. A folder counts as installed only when it is complete.
    useModels({noLandmarks, noConstants, later});
    EXPECT_FALSE(FaceLandmarker::isModelInstalled());
    FaceLandmarker engine;
    EXPECT_FALSE(engine.ensureLoaded());
    EXPECT_EQ(engine.lastError(), QStringLiteral("Face model not found. Install the face model addon, place it in "
                                                 "models/face, or set TOVEL_FACE_MODEL_DIR."));
    EXPECT_TRUE(engine.track(drawFaces({128, 128}, {}), nullptr).isEmpty());

    // Installed meanwhile: found without a restart.
    QDir(tempPath()).rename(QStringLiteral("no-landmarks"), QStringLiteral("later"));
    // The renamed folder still lacks the landmark model that was removed above. Copying it in
    // completes the folder under a path that was in the search list from the start.
    EXPECT_TRUE(QFile::copy(QDir(tovel::test::standinModelDir(QStringLiteral("face"))).filePath(QStringLiteral("face_landmark.onnx")),
                            QDir(later).filePath(QStringLiteral("face_landmark.onnx"))));
    EXPECT_TRUE(FaceLandmarker::isModelInstalled());
    // The folder without constants comes earlier in the list and is still passed over.
    EXPECT_EQ(FaceLandmarker::findModelDir(), later);
    // The same engine that found no model before now loads. Not finding a model is tried again,
    // unlike the failures below.
    EXPECT_TRUE(engine.ensureLoaded()) << engine.lastError().toStdString();

    // A model file that is no model.
    const QString broken = modelCopy(QStringLiteral("broken"));
    writeFile(QDir(broken).filePath(QStringLiteral("face_landmark.onnx")), "not a model");
    useModel(broken);
    FaceLandmarker failing;
    EXPECT_FALSE(failing.ensureLoaded());
    const QString error = failing.lastError();
    // The rest of the message comes from the model runtime, so just the beginning is compared.
    EXPECT_TRUE(error.startsWith(QStringLiteral("Failed to load face model: "))) << error.toStdString();
    // The search now leads to a good folder, but an engine whose model could not be opened keeps
    // its failure and its message.
    useModel(later);
    EXPECT_FALSE(failing.ensureLoaded());
    EXPECT_EQ(failing.lastError(), error);

    // A constants.json that cannot be opened.
    const QString unreadable = modelCopy(QStringLiteral("unreadable"));
    QFile::remove(QDir(unreadable).filePath(QStringLiteral("constants.json")));
    // A folder with the file's name satisfies the search, which gets the engine as far as opening
    // it and failing there.
    ASSERT_TRUE(QDir(unreadable).mkdir(QStringLiteral("constants.json")));
    useModel(unreadable);
    FaceLandmarker missing;
    EXPECT_FALSE(missing.ensureLoaded());
    EXPECT_EQ(missing.lastError(), QStringLiteral("Face model constants.json missing"));
}

TEST_F(FaceLandmarkerTest, OutputsShorterThanTheirGridsOrMeshFailTheFrame)
{
    struct Case {
        const char *part;
        const char *error;
    };
    // The detector's stride-16 grid has 128 / 16 = 8 cells a side, so 64 class values are read and
    // 32 are too few. An output that is absent altogether gives a message of its own, without
    // counts.
    const Case cases[] = {
        {"face_detector-short-cls16.onnx", "Face detection failed: face_detector.onnx output cls_16 holds 32 values; 64 are read."},
        {"face_detector-no-kps32.onnx", "Face detector is missing the stride-32 outputs"},
        {"face_landmark-short-mesh.onnx",
         "Face landmarking failed: face_landmark.onnx output output_mesh_identity holds 1200 values; 1365 are read."},
        {"face_landmark-short-iris.onnx",
         "Face landmarking failed: face_landmark.onnx output output_left_iris holds 8 values; 10 are read."},
        {"face_landmark-no-flag.onnx", "Face landmark model returned unexpected outputs"},
    };
    const QSize size(256, 256);
    const Face face = cellFace(size, 16, 3, 3, 20);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.part);
        m_engine.reset();
        // The part's name also serves as the folder name, so the cases do not share a copy.
        m_part = QLatin1String(c.part);
        qunsetenv("TOVEL_FACE_MODEL_DIR");
        useModel(modelCopy(m_part, m_part));
        // Built directly and not through engine(), which would put its copy into the same folder,
        // named model, for each case.
        m_engine = std::make_unique<FaceLandmarker>();
        // Loading does not look at the length of the outputs, so a bad part passes here and is
        // noticed on the first frame.
        ASSERT_TRUE(m_engine->ensureLoaded()) << m_engine->lastError().toStdString();
        EXPECT_TRUE(m_engine->track(drawFaces(size, {face}), nullptr).isEmpty());
        EXPECT_EQ(m_engine->lastError(), QLatin1String(c.error));
        // The engine stays loaded and the next frame fails the same way.
        EXPECT_TRUE(m_engine->ensureLoaded());
        EXPECT_TRUE(m_engine->track(drawFaces(size, {face}), nullptr).isEmpty());
    }
}

} // namespace
