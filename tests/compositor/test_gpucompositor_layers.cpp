/*
 * Checks what happens to a layer's picture before it reaches the canvas: masks, effects,
 * transitions and the conversion of video frames. Most tests put a plain colour over a contrasting
 * background, so the channels of one pixel tell how much of each source arrived there. Scenes are
 * built from layers and transition items and go through GpuCompositor::render(); a transition
 * without a usable pipeline is expected to come out as a crossfade. The effect tests load their
 * packages into EffectCatalog first, because effects are looked up there by id and unknown ones
 * are skipped.
 */
#include "compositor/gpucompositor.h"

#include "compositor/effectcatalog.h"
#include "compositor/effectpipeline.h"
#include "compositor/glruntime.h"
#include "gltestutil.h"
#include "packagetestutil.h"
#include "rendertestutil.h"
#include "support/packagefixtures.h"
#include "support/tempdirtest.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

using namespace rendertest;
using gltest::onGl;

namespace {

// Some tests declare a local picture or layer named red or white, which hides the colour here;
// they write their expected colours as numbers.
const Rgb red{1, 0, 0}, green{0, 1, 0}, blue{0, 0, 1}, white{1, 1, 1}, black{0, 0, 0};

class GpuCompositorLayers : public tovel::test::TempDirTest {
protected:
    void SetUp() override
    {
        // An override replaces the base SetUp(), so the temporary directory has to be set up by
        // this explicit call.
        TempDirTest::SetUp();
        ASSERT_TRUE(GpuCompositor::isAvailable()) << "OpenGL is needed (run under Xvfb)";
    }
};

// Over blue, the red channel of a red layer's pixel is the share of the layer that shows and the
// blue channel the share that was cut away.
GpuScene redOverBlue(const GpuLayer &layer)
{
    return sceneOf(Qt::blue, {layerItem(layer)});
}

// x and y are the centre, and all four values are fractions of the picture. (0.25, 0.5, 0.5, 1.0)
// covers 0 to 0.5 across and the full height.
tovel::ClipMask rectangleMask(double x, double y, double w, double h)
{
    tovel::ClipMask mask;
    mask.shape = tovel::MaskShape::Rectangle;
    mask.x = x;
    mask.y = y;
    mask.w = w;
    mask.h = h;
    return mask;
}

// Leaving parameters empty gives the effect its own defaults, as the "defaults" case of the colour
// tint relies on.
tovel::EffectInstance effect(const QString &catalogId, QVariantMap parameters = {})
{
    tovel::EffectInstance instance;
    instance.name = catalogId;
    instance.catalogId = catalogId;
    instance.parameters = std::move(parameters);
    return instance;
}

// Loads the wipe afresh on each call and returns null when the file cannot be opened or parsed, so
// callers assert the result before using it. Changing one returned pipeline does not touch
// another.
std::shared_ptr<EffectPipeline> wipePipeline()
{
    const QString dir = tovel::test::packageFixturePath(QStringLiteral("transitions/wipe"));
    QFile file(dir + QStringLiteral("/transition.json"));
    if (!file.open(QIODevice::ReadOnly))
        return nullptr;
    auto pipeline = std::make_shared<EffectPipeline>();
    QString error;
    if (!parseEffectPipeline(QJsonDocument::fromJson(file.readAll()).object(), dir, 1, pipeline.get(), &error))
        return nullptr;
    return pipeline;
}

// Leaves the transition id and pipeline unset, which selects the crossfade. Tests of a package
// transition fill both in afterwards.
GpuScene::Item transitionItem(const GpuLayer &from, const GpuLayer &to, double progress)
{
    GpuScene::Item item;
    item.kind = 1;
    item.from = from;
    item.to = to;
    item.progress = progress;
    return item;
}

} // namespace

TEST_F(GpuCompositorLayers, ShapeMasksCutTheSourcePicture)
{
    const QImage picture = solid(QSize(64, 36), Qt::red);
    GpuLayer layer = fullLayer(picture);
    layer.mask = rectangleMask(0.5, 0.5, 0.5, 0.5); // 16 .. 48 by 9 .. 27
    const QImage masked = GpuCompositor::render(redOverBlue(layer));
    EXPECT_TRUE(colourNear(masked, 32, 18, red));
    // Two pixels inside the corner of the mask at (16, 9); the next two points lie two pixels
    // outside its left and upper edges.
    EXPECT_TRUE(colourNear(masked, 18, 11, red));
    EXPECT_TRUE(colourNear(masked, 14, 18, blue));
    EXPECT_TRUE(colourNear(masked, 32, 7, blue));

    layer.mask.invert = true;
    const QImage inverted = GpuCompositor::render(redOverBlue(layer));
    EXPECT_TRUE(colourNear(inverted, 32, 18, blue));
    EXPECT_TRUE(colourNear(inverted, 14, 18, red));

    // A feathered edge is soft; the centre stays whole.
    layer.mask.invert = false;
    layer.mask.feather = 4;
    const QImage feathered = GpuCompositor::render(redOverBlue(layer));
    EXPECT_TRUE(colourNear(feathered, 32, 18, red));
    // Column 16 starts right at the mask's left edge, so a soft edge leaves it partly covered,
    // while a hard one would give nearly 0 or 1.
    const Rgb edge = rgbAt(feathered, 16, 18);
    EXPECT_GT(edge[0], 0.2);
    EXPECT_LT(edge[0], 0.8);

    // Mask fractions belong to the picture: they follow it when it is placed and turned.
    GpuLayer turned = layerOf(solid(QSize(16, 9), Qt::red), QRectF(0, 0, 64, 36));
    turned.mask = rectangleMask(0.25, 0.5, 0.5, 1.0); // the picture's left half
    // Turned by 180 degrees, the picture's left half lies on the right of the canvas. A mask fixed
    // to the canvas would leave red at x 8 instead of x 56.
    turned.rotation = 180;
    const QImage half = GpuCompositor::render(redOverBlue(turned));
    EXPECT_TRUE(colourNear(half, 56, 18, red));
    EXPECT_TRUE(colourNear(half, 8, 18, blue));

    // A freeform mask without points covers nothing, or everything when inverted.
    GpuLayer freeform = fullLayer(picture);
    freeform.mask.shape = tovel::MaskShape::Freeform;
    EXPECT_TRUE(colourNear(GpuCompositor::render(redOverBlue(freeform)), 32, 18, blue));
    // Inverting turns "no area" into "the whole picture", so an empty freeform shape must still be
    // treated as a mask and not as the absence of one.
    freeform.mask.invert = true;
    EXPECT_TRUE(colourNear(GpuCompositor::render(redOverBlue(freeform)), 32, 18, red));
}

TEST_F(GpuCompositorLayers, MatteFramesMaskThroughTheirRedChannel)
{
    // The left half is full in red and the right half, cyan, full in everything else. Masking by
    // green, blue or brightness would show the wrong half.
    QImage matte(8, 8, QImage::Format_RGBA8888);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            matte.setPixelColor(x, y, x < 4 ? QColor(255, 0, 0) : QColor(0, 255, 255));
    // The matte is 8 x 8 and the picture 16 x 16, so the matte has to be stretched over the
    // picture and not matched pixel for pixel.
    GpuLayer layer = fullLayer(solid(QSize(16, 16), Qt::red));
    layer.mask.shape = tovel::MaskShape::Matte;
    layer.maskImage = matte;
    const QImage image = GpuCompositor::render(redOverBlue(layer));
    EXPECT_TRUE(colourNear(image, 8, 18, red));
    EXPECT_TRUE(colourNear(image, 56, 18, blue));

    layer.mask.invert = true;
    const QImage inverted = GpuCompositor::render(redOverBlue(layer));
    EXPECT_TRUE(colourNear(inverted, 8, 18, blue));
    EXPECT_TRUE(colourNear(inverted, 56, 18, red));

    // Without a decoded frame a matte layer is drawn unmasked.
    layer.maskImage = QImage();
    // The mask is still set to invert here. Even so, a missing frame must not hide the layer; both
    // halves show.
    const QImage unmasked = GpuCompositor::render(redOverBlue(layer));
    EXPECT_TRUE(colourNear(unmasked, 8, 18, red));
    EXPECT_TRUE(colourNear(unmasked, 56, 18, red));
}

TEST_F(GpuCompositorLayers, ManyMaskEditsKeepTheMaskTexturesBounded)
{
    // A freeform strip moved across the picture frame by frame, as while dragging its points: every
    // frame shows the current points, and the mask textures do not pile up.
    GpuLayer layer = fullLayer(solid(QSize(64, 36), Qt::red));
    layer.mask.shape = tovel::MaskShape::Freeform;
    // 150 edits run three times through 50 positions. Neighbouring edits have different points,
    // and the same points come back 50 frames later, when their texture may or may not still be
    // kept.
    for (int i = 0; i < 150; ++i) {
        // The left edge goes from 0 to 49 / 60, about 0.82. With the strip's width of 0.125 the
        // right edge stays below 0.95, inside the picture.
        const double left = (i % 50) / 60.0;
        const double right = left + 8.0 / 64.0;
        layer.mask.points = {{left, 0.0}, {right, 0.0}, {right, 1.0}, {left, 1.0}};
        const QImage image = GpuCompositor::render(redOverBlue(layer));
        // The middle column of the strip: for i = 0 it is 0.0625 * 64 = 4. The strip is 8 pixels
        // wide, so the column 32 further on, wrapped at 64, is well clear of it.
        const int inside = int((left + right) / 2.0 * 64.0);
        ASSERT_TRUE(colourNear(image, inside, 18, red)) << i;
        ASSERT_TRUE(colourNear(image, (inside + 32) % 64, 18, blue)) << i;
    }
    // Starts at -1 so that a callback that did not run fails the lower bound below.
    int masks = -1;
    onGl([&](GlRuntime *glr, QOpenGLExtraFunctions *) { masks = glr->maskTextureCount(); });
    EXPECT_GE(masks, 1);
    EXPECT_LE(masks, GlRuntime::maxMaskTextures);

    // A mask seen before is found again under its key; a different size is another key.
    tovel::ClipMask mask = layer.mask;
    EXPECT_EQ(GpuCompositor::maskKey(mask, QSize(64, 36)), GpuCompositor::maskKey(mask, QSize(64, 36)));
    EXPECT_NE(GpuCompositor::maskKey(mask, QSize(64, 36)), GpuCompositor::maskKey(mask, QSize(36, 64)));
    tovel::ClipMask moved = mask;
    // rx() gives access to the stored coordinate. A shift of 0.001 is far less than a pixel at
    // this size, yet it must give a new key, or a drag could show an outdated mask.
    moved.points[1].rx() += 0.001;
    EXPECT_NE(GpuCompositor::maskKey(mask, QSize(64, 36)), GpuCompositor::maskKey(moved, QSize(64, 36)));
    // Pins the text of the key: the mask's four fractions appear in their short decimal form, 0.6
    // and not a long expansion, and the picture size closes it.
    EXPECT_EQ(GpuCompositor::maskKey(rectangleMask(0.5, 0.5, 0.6, 0.6), QSize(10, 20)),
              QStringLiteral("__mask__:1:0.5:0.5:0.6:0.6:0:0:0::10:20"));
}

TEST_F(GpuCompositorLayers, GpuEffectsRunInOrderOnTheLayerPicture)
{
    // Unknown effects are skipped without an error, so the package is looked up before the cases
    // run. Otherwise a missing package would show as an untinted layer.
    EffectCatalog::reload({tovel::test::packageFixturePath(QStringLiteral("effects"))});
    ASSERT_TRUE(EffectCatalog::find(QStringLiteral("color_tint")));
    const QImage white = solid(QSize(16, 16), Qt::white);
    const double orange = q(128 / 255.0);
    struct Case {
        const char *name;
        QList<tovel::EffectInstance> effects;
        Rgb expected;
    };
    // The tint multiplies with the picture: on white a full tint gives (1, 0.502, 0) and the
    // default amount lies halfway, (1, 0.751, 0.5). Tinting and then inverting gives (0, 0.498,
    // 1), but inverting first makes black, which the tint leaves black, so the two rows tell the
    // order. Blurring plain white must give white again, with no darkening from the smaller
    // buffer.
    const Case cases[] = {
        {"defaults", {effect("color_tint")}, {1, 0.5 + orange / 2, 0.5}},
        {"full tint", {effect("color_tint", {{"amount", 1.0}})}, {1, orange, 0}},
        {"tint then invert",
         {effect("color_tint", {{"amount", 1.0}}), effect("color_tint", {{"amount", 0.0}, {"invert", true}})},
         {0, 1 - orange, 1}},
        {"invert then tint",
         {effect("color_tint", {{"amount", 0.0}, {"invert", true}}), effect("color_tint", {{"amount", 1.0}})},
         {0, 0, 0}},
        {"unknown and empty ids are skipped", {effect("no_such_effect"), effect(QString())}, {1, 1, 1}},
        {"two passes through a half-size buffer", {effect("two_pass_blur")}, {1, 1, 1}},
    };
    for (const Case &c : cases) {
        // Spans x 8 to 56 and y 4 to 32. Point (2, 2) lies outside, where an effect that painted
        // beyond its layer would spoil the black.
        GpuLayer layer = layerOf(white, QRectF(8, 4, 48, 28));
        layer.effects = c.effects;
        const QImage image = GpuCompositor::render(sceneOf(Qt::black, {layerItem(layer)}));
        EXPECT_TRUE(colourNear(image, 32, 18, c.expected)) << c.name;
        EXPECT_TRUE(colourNear(image, 2, 2, black)) << c.name;
    }
}

TEST_F(GpuCompositorLayers, FaceEffectsReceiveTheChosenFace)
{
    // The probe shader writes the face data it receives as a colour: red is the valid flag, green
    // the centre's x and blue the vertical radius. The last two are multiplied by the flag, so
    // values left in them without a valid face do not show.
    const QString effects = tempPath(QStringLiteral("effects"));
    ASSERT_TRUE(tovel::test::writePackageFiles(
        effects + QStringLiteral("/face_probe"),
        {{"effect.json", R"({"backend":"gpu","id":"face_probe","requires":"face",
                              "pipeline":{"passes":[{"fragmentShader":"probe.frag"}]}})"},
         {"probe.frag", "#version 330 core\nin vec2 v_texCoord;\nout vec4 fragColor;\n"
                        "uniform float u_faceValid;\nuniform float u_faceCenterX;\nuniform float u_faceRy;\n"
                        "void main() { fragColor = vec4(u_faceValid, u_faceValid * u_faceCenterX, u_faceValid * u_faceRy, 1.0); }\n"}}));
    EffectCatalog::reload({effects});
    ASSERT_TRUE(EffectCatalog::find(QStringLiteral("face_probe")));

    // The two faces differ in both values shown, so one pixel tells which face arrived: (1, 0.25,
    // 0.5) for the first and (1, 0.75, 0.125) for the second.
    FaceLandmarks first;
    first.valid = true;
    first.center = {0.25, 0.5};
    first.ry = 0.5;
    FaceLandmarks second = first;
    second.center = {0.75, 0.5};
    second.ry = 0.125;
    struct Case {
        const char *name;
        QVariantMap parameters;
        QList<FaceLandmarks> faces;
        Rgb expected;
    };
    // Index 3 is past the end of a list of two. The effect must then be told that there is no
    // face, and must not be given the first or the last one instead.
    const Case cases[] = {
        {"first face by default", {}, {first, second}, {1, 0.25, 0.5}},
        {"chosen face", {{"faceIndex", 1}}, {first, second}, {1, 0.75, 0.125}},
        {"no such face", {{"faceIndex", 3}}, {first, second}, {0, 0, 0}},
        {"no faces", {}, {}, {0, 0, 0}},
    };
    for (const Case &c : cases) {
        GpuLayer layer = fullLayer(solid(QSize(8, 8), Qt::white));
        layer.effects = {effect("face_probe", c.parameters)};
        layer.faces = c.faces;
        EXPECT_TRUE(colourNear(GpuCompositor::render(sceneOf(Qt::black, {layerItem(layer)})), 32, 18, c.expected))
            << c.name;
    }
}

TEST_F(GpuCompositorLayers, EffectPackagesNamedLikeBuiltInProgramsKeepToTheirLayer)
{
    // Packages whose ids are the names of built-in programs, or a transition's key, painting green.
    const QString effects = tempPath(QStringLiteral("effects"));
    const QStringList ids{QStringLiteral("__layer__"), QStringLiteral("__layer_premultiplied__"),
                          QStringLiteral("transition:wipe")};
    // The directories are called p0 to p2, so the ids can come only from effect.json. One of them
    // holds a colon, which not every file system takes in a name.
    for (int i = 0; i < ids.size(); ++i) {
        ASSERT_TRUE(tovel::test::writePackageFiles(
            effects + QStringLiteral("/p%1").arg(i),
            {{"effect.json", QStringLiteral(R"({"backend":"gpu","id":"%1","pipeline":{"passes":[{"fragmentShader":"green.frag"}]}})")
                                 .arg(ids[i])
                                 .toUtf8()},
             {"green.frag", "#version 330 core\nin vec2 v_texCoord;\nout vec4 fragColor;\n"
                            "void main() { fragColor = vec4(0.0, 1.0, 0.0, 1.0); }\n"}}));
    }
    EffectCatalog::reload({effects});
    for (const QString &id : ids)
        ASSERT_TRUE(EffectCatalog::find(id)) << id.toStdString();

    // The effect turns its own layer green; the other layer, the background and the transition beside
    // them are drawn with their own programs as before.
    GpuLayer effected = layerOf(solid(QSize(16, 16), Qt::white), QRectF(0, 0, 16, 16));
    // One layer carries all three effects, so a single frame builds programs under each of the
    // clashing ids.
    for (const QString &id : ids)
        effected.effects.append(effect(id));
    const GpuLayer plain = layerOf(solid(QSize(16, 16), Qt::red), QRectF(40, 20, 16, 16));
    const auto pipeline = wipePipeline();
    ASSERT_TRUE(pipeline);
    // Both sides are the same blue, so the result is blue at any progress. Green there would mean
    // that the effect's program ran in place of the wipe.
    GpuScene::Item wipe = transitionItem(layerOf(solid(QSize(8, 8), Qt::blue), QRectF(0, 20, 16, 16)),
                                         layerOf(solid(QSize(8, 8), Qt::blue), QRectF(0, 20, 16, 16)), 0.5);
    // Equal to the id of the third package, which is the clash being tested between a transition
    // and an effect.
    wipe.transitionId = QStringLiteral("transition:wipe");
    wipe.pipeline = pipeline;
    // The second frame meets the programs the first one left behind, so a wrong one found again by
    // its name would show there.
    for (int frame = 0; frame < 2; ++frame) {
        const QImage image =
            GpuCompositor::render(sceneOf(Qt::black, {layerItem(effected), layerItem(plain), wipe}));
        EXPECT_TRUE(colourNear(image, 8, 8, green)) << "frame " << frame;
        EXPECT_TRUE(colourNear(image, 48, 28, red)) << "frame " << frame;
        EXPECT_TRUE(colourNear(image, 8, 28, blue)) << "frame " << frame;
        EXPECT_TRUE(colourNear(image, 30, 10, black)) << "frame " << frame;
    }
}

TEST_F(GpuCompositorLayers, CrossfadeNeverShowsTheBackgroundBetweenOpaqueClips)
{
    // Both sides are opaque, so blue in the result can come only from the background. Drawing them
    // one over the other at half opacity would leave 0.5 * 0.5 = 0.25 of it in the middle.
    const GpuLayer from = fullLayer(solid(QSize(8, 8), Qt::red));
    const GpuLayer to = fullLayer(solid(QSize(8, 8), Qt::green));
    struct Case {
        double progress;
        Rgb expected;
    };
    // The two sides mixed linearly: no blue anywhere.
    const Case cases[] = {{0.0, red}, {0.25, {0.75, 0.25, 0}}, {0.5, {0.5, 0.5, 0}}, {1.0, green},
                          {-0.5, red}, {1.5, green}};
    // The cases at -0.5 and 1.5 must look like 0 and 1: progress is limited before it is used as a
    // weight.
    for (const Case &c : cases) {
        const QImage image = GpuCompositor::render(sceneOf(Qt::blue, {transitionItem(from, to, c.progress)}));
        EXPECT_TRUE(colourNear(image, 32, 18, c.expected)) << c.progress;
        EXPECT_TRUE(colourNear(image, 1, 1, c.expected)) << c.progress;
    }

    // Any kind but 0 is a transition.
    GpuScene::Item two = transitionItem(from, to, 0.5);
    two.kind = 2;
    EXPECT_TRUE(colourNear(GpuCompositor::render(sceneOf(Qt::blue, {two})), 32, 18, {0.5, 0.5, 0}));

    // A side without a picture is transparent: the other side shows over the background.
    GpuLayer missing = from;
    // The hidden side counts as fully transparent, so at 0.5 the mix is half green with alpha 0.5,
    // and the blue beneath makes up the other half.
    missing.visible = false;
    EXPECT_TRUE(colourNear(GpuCompositor::render(sceneOf(Qt::blue, {transitionItem(missing, to, 0.5)})), 32, 18,
                           {0, 0.5, 0.5}));
}

// The fall-back crossfade mixes the premultiplied sides, from × (1 - p) + to × p, colour and alpha
// alike, and draws the mix over the background: where the incoming side is transparent the outgoing
// one fades out smoothly instead of vanishing at the end.
TEST_F(GpuCompositorLayers, CrossfadeMixesBothSidesLinearly)
{
    const GpuLayer red = fullLayer(solid(QSize(8, 8), Qt::red));
    // Covers x 0 to 32, so of the two points read, (8, 18) has both sides and (56, 18) just the
    // outgoing one.
    GpuLayer greenLeftHalf = layerOf(solid(QSize(8, 8), Qt::green), QRectF(0, 0, 32, 36));
    GpuLayer halfRed = red;
    halfRed.opacity = 0.5;
    GpuLayer halfGreen = fullLayer(solid(QSize(8, 8), Qt::green));
    halfGreen.opacity = 0.5;
    struct Case {
        const char *name;
        GpuLayer from, to;
        double progress;
        Rgb left, right; // at (8, 18) and (56, 18), over blue
    };
    // At a quarter, the right point has red 0.75 with alpha 0.75, and blue fills the remaining
    // 0.25. With both sides half transparent the middle has 0.25 of each colour and alpha 0.5, so
    // half the blue shows.
    const Case cases[] = {
        {"incoming half, start", red, greenLeftHalf, 0.0, {1, 0, 0}, {1, 0, 0}},
        {"incoming half, quarter", red, greenLeftHalf, 0.25, {0.75, 0.25, 0}, {0.75, 0, 0.25}},
        {"incoming half, middle", red, greenLeftHalf, 0.5, {0.5, 0.5, 0}, {0.5, 0, 0.5}},
        {"incoming half, end", red, greenLeftHalf, 1.0, {0, 1, 0}, {0, 0, 1}},
        {"both half transparent, start", halfRed, halfGreen, 0.0, {0.5, 0, 0.5}, {0.5, 0, 0.5}},
        {"both half transparent, middle", halfRed, halfGreen, 0.5, {0.25, 0.25, 0.5}, {0.25, 0.25, 0.5}},
        {"both half transparent, end", halfRed, halfGreen, 1.0, {0, 0.5, 0.5}, {0, 0.5, 0.5}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QImage image = GpuCompositor::render(sceneOf(Qt::blue, {transitionItem(c.from, c.to, c.progress)}));
        EXPECT_TRUE(colourNear(image, 8, 18, c.left));
        EXPECT_TRUE(colourNear(image, 56, 18, c.right));
        // The mix itself may be translucent, but drawing it must not lower the alpha of the opaque
        // canvas.
        EXPECT_NEAR(alphaAt(image, 56, 18), 1.0, 0.01);
    }

    // Over a layer beneath rather than the background: the same mix.
    GpuScene scene = sceneOf(Qt::black, {layerItem(fullLayer(solid(QSize(8, 8), Qt::blue))),
                                         transitionItem(red, greenLeftHalf, 0.5)});
    // The black background is hidden by the blue layer, so the blue half of this pixel proves that
    // the mix was laid over the earlier item.
    const QImage image = GpuCompositor::render(scene);
    EXPECT_TRUE(colourNear(image, 56, 18, {0.5, 0, 0.5}));
}

// The crossfade works only where its sides lie; the rest of the canvas is left as it was, even when
// the pooled pictures the sides are drawn on still hold an earlier frame.
TEST_F(GpuCompositorLayers, CrossfadeOfSmallSidesChangesOnlyTheirPixels)
{
    // The result is dropped on purpose. The render fills the pooled pictures with white and yellow
    // from edge to edge, which would show as red and green in the next frame if they were not
    // cleared.
    GpuCompositor::render(sceneOf(Qt::blue, {transitionItem(fullLayer(solid(QSize(8, 8), Qt::white)),
                                                            fullLayer(solid(QSize(8, 8), Qt::yellow)), 0.5)}));
    // Turned upright, the outgoing bar spans the canvas's height at x 24 .. 32.
    GpuLayer from = layerOf(solid(QSize(8, 8), Qt::red), QRectF(8, 14, 40, 8));
    // Centred on (28, 18), the 40 x 8 bar reaches from y -2 to 38 once turned, so it runs off the
    // canvas at both ends. Clearing or drawing by the unturned rectangle would miss the points at
    // y 2 and 33.
    from.rotation = 90;
    const GpuLayer to = layerOf(solid(QSize(8, 8), Qt::green), QRectF(44, 4, 12, 10));
    const QImage image = GpuCompositor::render(sceneOf(Qt::blue, {transitionItem(from, to, 0.5)}));
    EXPECT_TRUE(colourNear(image, 28, 2, {0.5, 0, 0.5}));
    EXPECT_TRUE(colourNear(image, 28, 33, {0.5, 0, 0.5}));
    EXPECT_TRUE(colourNear(image, 50, 9, {0, 0.5, 0.5}));
    int touched = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            // Two pixels of margin allow for soft edges. The bar crosses the full height, so it
            // needs no limit in y. Wrong pixels are counted so that a failure gives one number and
            // not thousands of messages.
            const bool nearFrom = x >= 22 && x <= 34;
            const bool nearTo = x >= 42 && x <= 58 && y >= 2 && y <= 16;
            if (!nearFrom && !nearTo && !colourNear(image, x, y, blue))
                ++touched;
        }
    EXPECT_EQ(touched, 0);
}

TEST_F(GpuCompositorLayers, TranslucentSidesLookAsTheyDoOutsideTheTransition)
{
    // A half-transparent clip at the start of a transition looks as it did just before it.
    GpuLayer from = layerOf(solid(QSize(8, 8), Qt::red), QRectF(0, 0, 32, 36));
    from.opacity = 0.5;
    const GpuLayer to = fullLayer(solid(QSize(8, 8), Qt::green));
    // The reference is rendered and not calculated, so the start of the transition is compared
    // with what a viewer sees one frame earlier.
    const QImage plain = GpuCompositor::render(sceneOf(Qt::blue, {layerItem(from)}));
    const QImage starting = GpuCompositor::render(sceneOf(Qt::blue, {transitionItem(from, to, 0.0)}));
    for (int x : {8, 40})
        EXPECT_TRUE(colourNear(starting, x, 18, rgbAt(plain, x, 18))) << x;
    // An absolute check as well: if plain and transition rendering were wrong in the same way, the
    // comparison above would not notice.
    EXPECT_TRUE(colourNear(starting, 8, 18, {0.5, 0, 0.5}));

    // The same through a package pipeline: the wipe at progress 0 shows the outgoing side.
    const std::shared_ptr<EffectPipeline> wipe = wipePipeline();
    ASSERT_TRUE(wipe && wipe->valid);
    GpuScene::Item item = transitionItem(from, to, 0.0);
    item.transitionId = QStringLiteral("transition:wipe");
    item.pipeline = wipe;
    item.params = {{"softness", 0.1}, {"reverse", false}};
    // A wipe works on whole sides, so this shows that the outgoing side's alpha of 0.5 survives
    // the shader passes, and that its empty part beyond x 32 lets the blue through unchanged.
    const QImage wiped = GpuCompositor::render(sceneOf(Qt::blue, {item}));
    EXPECT_TRUE(colourNear(wiped, 24, 18, {0.5, 0, 0.5}));
    EXPECT_TRUE(colourNear(wiped, 40, 18, blue));
}

TEST_F(GpuCompositorLayers, PackageTransitionsCombineBothSides)
{
    const std::shared_ptr<EffectPipeline> wipe = wipePipeline();
    ASSERT_TRUE(wipe && wipe->valid);
    const GpuLayer from = fullLayer(solid(QSize(8, 8), Qt::red));
    const GpuLayer to = fullLayer(solid(QSize(8, 8), Qt::green));
    GpuScene::Item item = transitionItem(from, to, 0.5);
    item.transitionId = QStringLiteral("transition:wipe");
    item.pipeline = wipe;
    item.params = {{"softness", 0.1}, {"reverse", false}};
    // The wipe map grows from left to right: the incoming clip shows on the left first.
    const QImage half = GpuCompositor::render(sceneOf(Qt::blue, {item}));
    // Halfway through, the wipe's edge lies around the middle of the canvas. Columns 4 and 60 are
    // far from its soft band, so each shows one side alone.
    EXPECT_TRUE(colourNear(half, 4, 18, green));
    EXPECT_TRUE(colourNear(half, 60, 18, red));
    // insert() replaces the earlier value, and the rest of the item is unchanged, so the swapped
    // sides come from this parameter alone.
    item.params.insert(QStringLiteral("reverse"), true);
    const QImage reversed = GpuCompositor::render(sceneOf(Qt::blue, {item}));
    EXPECT_TRUE(colourNear(reversed, 4, 18, red));
    EXPECT_TRUE(colourNear(reversed, 60, 18, green));

    // A pipeline that fails to build falls back to the crossfade.
    auto broken = std::make_shared<EffectPipeline>(*wipe);
    // broken is a copy, so the working wipe keeps its source. The copy is still marked valid,
    // which lets it get as far as the compiler.
    broken->passes[0].fragmentSource = QStringLiteral("#version 330 core\nthis does not compile\n");
    GpuScene::Item failing = transitionItem(from, to, 0.25);
    // A different id from that of the wipe drawn above, so a program built for the wipe is not
    // mistaken for this one.
    failing.transitionId = QStringLiteral("transition:broken");
    failing.pipeline = broken;
    const QImage fallback = GpuCompositor::render(sceneOf(Qt::blue, {failing}));
    // A running wipe would show pure red or green here; 0.75 red with 0.25 green is the crossfade
    // at progress 0.25.
    EXPECT_TRUE(colourNear(fallback, 32, 18, {0.75, 0.25, 0}));

    // A pipeline not marked valid is not run.
    auto invalid = std::make_shared<EffectPipeline>(*wipe);
    invalid->valid = false;
    GpuScene::Item skipped = transitionItem(from, to, 0.5);
    skipped.transitionId = QStringLiteral("transition:wipe");
    skipped.pipeline = invalid;
    // The id belongs to a wipe that has already run in this test, and still the flag decides. The
    // wipe gave pure green at this point, the crossfade gives an even mix.
    EXPECT_TRUE(colourNear(GpuCompositor::render(sceneOf(Qt::blue, {skipped})), 4, 18, {0.5, 0.5, 0}));
}

TEST_F(GpuCompositorLayers, ItemsDrawInListOrder)
{
    // The two layers overlap from x 24 to 40. Column 32 lies in that band and must show the later
    // one.
    GpuScene::Item lower = layerItem(layerOf(solid(QSize(4, 4), Qt::red), QRectF(0, 0, 40, 36)));
    GpuScene::Item upper = layerItem(layerOf(solid(QSize(4, 4), Qt::green), QRectF(24, 0, 40, 36)));
    GpuScene::Item fade = transitionItem(fullLayer(solid(QSize(4, 4), Qt::white)),
                                         fullLayer(solid(QSize(4, 4), Qt::black)), 0.0);
    // Narrowed to the lowest six rows, the transition at progress 0 shows its white side there and
    // leaves the layers visible above it.
    fade.from.rect = QRectF(0, 30, 64, 6);
    fade.to.rect = QRectF(0, 30, 64, 6);
    const QImage image = GpuCompositor::render(sceneOf(Qt::blue, {lower, upper, fade}));
    EXPECT_TRUE(colourNear(image, 10, 10, red));
    EXPECT_TRUE(colourNear(image, 32, 10, green));
    EXPECT_TRUE(colourNear(image, 60, 10, green));
    EXPECT_TRUE(colourNear(image, 32, 33, white));
}

// A video frame without effects is drawn from its planes; it must look as its converted picture
// drawn as a layer does, through every placement, opacity, mask, added blend and transition side.
TEST_F(GpuCompositorLayers, VideoFramesFromTheirPlanesLookAsTheirPicture)
{
    // Smooth ramps in luma and both chroma channels, so that the two routes' filtering agrees.
    const int w = 32, h = 18;
    QByteArray nv12(w * h * 3 / 2, Qt::Uninitialized);
    // Luma peaks at 40 + 31 * 5 + 17 * 3 = 246, so the ramp does not wrap round in a byte, which
    // would put a hard edge into it.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            nv12[y * w + x] = char(40 + x * 5 + y * 3);
    for (int y = 0; y < h / 2; ++y)
        for (int x = 0; x < w / 2; ++x) {
            // A chroma row is w bytes long, like a luma row, but holds w / 2 pairs, one for each
            // block of 2 x 2 pixels. The first value of a pair rises from 90 to 150 across, the
            // second falls from 170 to 122 downwards.
            nv12[w * h + y * w + 2 * x] = char(90 + x * 4);
            nv12[w * h + y * w + 2 * x + 1] = char(170 - y * 6);
        }
    QImage picture;
    onGl([&](GlRuntime *glr, QOpenGLExtraFunctions *f) {
        // Must match the range and matrix given to the plane layers below, or the two routes would
        // differ by the conversion and not by the way they draw.
        const YuvConversion bt709 = YuvConversion::make(Nv12ColorRange::Limited, Nv12ColorMatrix::Bt709);
        FboHandle converted = glr->nv12ToFbo(f, nv12, w, h, bt709);
        picture = glr->readPixels(f, converted);
        glr->releaseFbo(converted);
    });
    ASSERT_EQ(picture.size(), QSize(w, h));

    struct Case {
        const char *name;
        QRectF rect;
        double rotation;
        double opacity;
        bool masked;
        int blendMode;
        bool transitionSide;
        int maxDifference; // 8-bit levels; 1:1 placements differ by rounding alone
    };
    // A scaled or turned frame may differ by up to 6 levels, because filtering the planes before
    // the conversion is not quite the same as filtering converted pixels. At 1:1 a difference
    // above 1 points to a real change in mask, opacity or blending.
    const Case cases[] = {
        {"1:1", QRectF(8, 4, w, h), 0, 1.0, false, 0, false, 1},
        {"faded and masked", QRectF(8, 4, w, h), 0, 0.6, true, 0, false, 1},
        {"added", QRectF(8, 4, w, h), 0, 0.8, false, 4, false, 1},
        {"multiplied", QRectF(8, 4, w, h), 0, 0.8, false, 1, false, 1},
        {"screened and masked", QRectF(8, 4, w, h), 0, 1.0, true, 2, false, 1},
        {"overlaid, scaled and turned", QRectF(2, 1, 60, 34), 30, 0.7, true, 3, false, 6},
        {"darkened", QRectF(8, 4, w, h), 0, 1.0, false, 5, false, 1},
        {"lightened", QRectF(8, 4, w, h), 0, 0.9, false, 6, false, 1},
        {"scaled and turned", QRectF(2, 1, 60, 34), 30, 1.0, true, 0, false, 6},
        {"transition side", QRectF(0, 0, 64, 36), 0, 1.0, false, 0, true, 6},
    };
    for (const Case &c : cases) {
        GpuLayer planes;
        planes.nv12 = nv12;
        planes.nv12Size = QSize(w, h);
        planes.nv12Range = Nv12ColorRange::Limited;
        planes.nv12Matrix = Nv12ColorMatrix::Bt709;
        planes.visible = true;
        planes.rect = c.rect;
        planes.rotation = c.rotation;
        planes.opacity = c.opacity;
        if (c.masked)
            planes.mask = rectangleMask(0.1, 0.2, 0.6, 0.5);
        // Copied from the plane layer so that placement, opacity and mask are the same. The planes
        // are then removed, which leaves the picture as the layer's one source.
        GpuLayer converted = planes;
        converted.nv12.clear();
        converted.nv12Size = QSize(0, 0);
        converted.image = picture;

        const GpuLayer red = fullLayer(solid(QSize(4, 4), Qt::red));
        // As a transition side the frame is the outgoing one, with weight 0.6 at progress 0.4, and
        // the blend mode is not used.
        const auto draw = [&](const GpuLayer &layer) {
            if (c.transitionSide)
                return GpuCompositor::render(sceneOf(Qt::blue, {transitionItem(layer, red, 0.4)}));
            return GpuCompositor::render(sceneOf(QColor(30, 60, 90), {layerItem(layer, c.blendMode)}));
        };
        const QImage fromPlanes = draw(planes);
        const QImage fromPicture = draw(converted);
        // Must hold before the loops run, since they read the rows of both images with the
        // dimensions of the first.
        ASSERT_EQ(fromPlanes.size(), fromPicture.size());
        int worst = 0;
        for (int y = 0; y < fromPlanes.height(); ++y)
            for (int x = 0; x < fromPlanes.width() * 4; ++x)
                worst = std::max(worst,
                                 std::abs(int(fromPlanes.constScanLine(y)[x]) - int(fromPicture.constScanLine(y)[x])));
        EXPECT_LE(worst, c.maxDifference) << c.name;
        // Not vacuous: the frame shows.
        EXPECT_NE(fromPlanes, draw(GpuLayer())) << c.name;
    }
}
