/*
 * Checks the value semantics of the scene description that the GPU renderer is given: what fresh
 * layers, items, scenes, options and textures contain, and what copies and moves leave behind. The
 * tests fill the structures by hand and compare fields, so no picture is drawn. Sharing is shown
 * by identity (image cache keys, data addresses, a weak reference), since equal content alone
 * would not tell a shared buffer from a copied one. The last two tests cover how long an item's
 * pipeline lives and how the types travel inside a QVariant.
 */
#include "compositor/effectpipeline.h"
#include "compositor/framecompositor.h"
#include "compositor/gpuframetexture.h"
#include "compositor/gpuscene.h"

#include <gtest/gtest.h>

#include <QVariant>

TEST(GpuSceneModel, DefaultsMeanNothingDrawnYet)
{
    const GpuLayer layer;
    EXPECT_FALSE(layer.visible);
    EXPECT_EQ(layer.opacity, 1.0);
    EXPECT_EQ(layer.mask.shape, tovel::MaskShape::None);
    EXPECT_EQ(layer.mask.x, 0.5);
    EXPECT_EQ(layer.mask.y, 0.5);
    EXPECT_EQ(layer.mask.w, 0.6);
    EXPECT_EQ(layer.mask.h, 0.6);
    EXPECT_EQ(layer.nv12Size, QSize(0, 0));
    EXPECT_EQ(layer.rect, QRectF(0, 0, 0, 0));
    EXPECT_TRUE(layer.image.isNull());
    EXPECT_TRUE(layer.maskImage.isNull());
    EXPECT_TRUE(layer.faces.isEmpty());
    EXPECT_EQ(layer.nv12Range, Nv12ColorRange::Limited);

    const GpuScene scene;
    // A default QSize is -1 x -1 and therefore invalid, while the layer's nv12Size above starts at
    // 0 x 0, which Qt counts as valid but empty.
    EXPECT_FALSE(scene.canvasSize.isValid());
    EXPECT_EQ(scene.background, QColor(Qt::black));
    EXPECT_EQ(scene.backgroundKind, 0);
    EXPECT_EQ(scene.blurStrength, 20.0);
    EXPECT_TRUE(scene.items.isEmpty());

    const GpuScene::Item item;
    EXPECT_FALSE(item.isTransition());
    EXPECT_EQ(item.blendMode, 0);
    EXPECT_EQ(item.pipeline, nullptr);
    EXPECT_EQ(item.progress, 0.0);

    const FrameCompositor::RenderOptions options;
    EXPECT_EQ(options.scale, 1.0);
    EXPECT_EQ(options.maxEchoFrames, -1);
    EXPECT_EQ(options.readAheadUs, 0);
    EXPECT_TRUE(options.hiddenClipId.isEmpty());

    const GpuFrameTexture none;
    EXPECT_TRUE(none.isNull());
    EXPECT_FALSE(none.size.isValid());
}

TEST(GpuSceneModel, AnyNonZeroKindIsATransition)
{
    GpuScene::Item item;
    // The negative kind is there because the rule is "not zero", not "greater than zero".
    for (int kind : {1, 2, -1}) {
        item.kind = kind;
        EXPECT_TRUE(item.isTransition()) << kind;
    }
}

TEST(GpuSceneModel, CopiesShareAndMovesEmptyTheSource)
{
    GpuLayer layer;
    layer.image = QImage(8, 8, QImage::Format_RGBA8888);
    layer.image.fill(Qt::red);
    // NV12 needs 8 * 8 luma bytes plus 4 rows of 8 interleaved chroma bytes, 96 in all for this
    // size.
    layer.nv12 = QByteArray(8 * 8 + 8 * 4, 'x');
    layer.nv12Size = QSize(8, 8);
    layer.nv12Range = Nv12ColorRange::Full;
    tovel::EffectInstance effect;
    effect.name = QStringLiteral("blur");
    layer.effects = {effect};
    layer.mask.shape = tovel::MaskShape::Freeform;
    layer.mask.points = {QPointF(0.1, 0.2)};
    layer.maskImage = QImage(2, 2, QImage::Format_Grayscale8);
    layer.rect = QRectF(1, 2, 3, 4);
    layer.rotation = 15;
    layer.flipH = true;
    layer.flipV = true;
    layer.opacity = 0.4;
    layer.timeUs = 1234;
    layer.faces = {FaceLandmarks()};
    layer.visible = true;

    const GpuLayer copy = layer;
    // Equal cache keys mean that both images refer to the same pixel data; a deep copy would have
    // a key of its own.
    EXPECT_EQ(copy.image.cacheKey(), layer.image.cacheKey()) << "pixels shared, not copied";
    EXPECT_EQ(copy.nv12.constData(), layer.nv12.constData());
    EXPECT_EQ(copy.effects, layer.effects);
    EXPECT_EQ(copy.mask, layer.mask);
    EXPECT_EQ(copy.nv12Range, Nv12ColorRange::Full);

    // The copy still holds the shared data, so it serves as the reference once the layer has been
    // emptied.
    GpuLayer moved = std::move(layer);
    EXPECT_EQ(moved.image.cacheKey(), copy.image.cacheKey());
    // The source keeps its scalars and loses its images, bytes, lists and strings.
    EXPECT_TRUE(layer.image.isNull());
    EXPECT_TRUE(layer.nv12.isEmpty());
    EXPECT_TRUE(layer.effects.isEmpty());
    EXPECT_TRUE(layer.mask.points.isEmpty());
    EXPECT_TRUE(layer.maskImage.isNull());
    EXPECT_TRUE(layer.faces.isEmpty());
    EXPECT_EQ(layer.nv12Range, Nv12ColorRange::Full);
    EXPECT_EQ(layer.rect, QRectF(1, 2, 3, 4));
    EXPECT_EQ(layer.rotation, 15);
    EXPECT_TRUE(layer.flipH && layer.flipV);
    EXPECT_EQ(layer.opacity, 0.4);
    EXPECT_EQ(layer.timeUs, 1234);
    EXPECT_TRUE(layer.visible);

    GpuScene::Item item;
    item.kind = 1;
    item.from = copy;
    item.transitionId = QStringLiteral("transition:wipe");
    item.pipeline = std::make_shared<const EffectPipeline>();
    item.params = {{QStringLiteral("softness"), 0.2}};
    GpuScene::Item assigned;
    // The target already exists, so this runs the move assignment, where the layer above went
    // through the move constructor.
    assigned = std::move(item);
    EXPECT_EQ(assigned.transitionId, QStringLiteral("transition:wipe"));
    EXPECT_NE(assigned.pipeline, nullptr);
    EXPECT_TRUE(item.transitionId.isEmpty());
    EXPECT_TRUE(item.params.isEmpty());
    EXPECT_EQ(item.pipeline, nullptr);
    EXPECT_EQ(item.kind, 1);

    // Moved onto a layer or item that holds pictures of its own, the source is left empty too,
    // instead of taking over the target's old frame.
    GpuLayer target = copy;
    // Bytes unlike those of the copy: a move done as a plain swap would leave the 'y' bytes in the
    // source and fail the checks for emptiness.
    target.nv12 = QByteArray(8 * 8 + 8 * 4, 'y');
    GpuLayer source = copy;
    target = std::move(source);
    EXPECT_EQ(target.nv12, copy.nv12);
    EXPECT_TRUE(source.image.isNull());
    EXPECT_TRUE(source.nv12.isEmpty());
    EXPECT_TRUE(source.effects.isEmpty());
    EXPECT_TRUE(source.maskImage.isNull());
    EXPECT_TRUE(source.faces.isEmpty());
    EXPECT_EQ(source.timeUs, 1234);
    GpuLayer &same = target;
    // The reference names the target itself. An assignment that took the data and then cleared its
    // source would wipe the layer here.
    target = std::move(same);
    EXPECT_EQ(target.nv12, copy.nv12) << "moved onto itself, a layer keeps its data";

    GpuScene::Item full;
    full.layer = target;
    full.params = {{QStringLiteral("old"), 1}};
    GpuScene::Item incoming;
    incoming.to = copy;
    // The target holds a layer and parameters, the incoming item just its "to" side. The
    // assignment must replace everything, not merge, and must not pass the old layer back to the
    // incoming item.
    full = std::move(incoming);
    EXPECT_TRUE(full.layer.nv12.isEmpty());
    EXPECT_EQ(full.to.image.cacheKey(), copy.image.cacheKey());
    EXPECT_TRUE(incoming.layer.nv12.isEmpty());
    EXPECT_TRUE(incoming.to.image.isNull());
    EXPECT_TRUE(incoming.params.isEmpty());
}

TEST(GpuSceneModel, PipelinesOutliveTheCatalogueBuildThatMadeThem)
{
    // A catalogue build holds its packages; a scene item shares one package's pipeline with it.
    struct Package {
        EffectPipeline pipeline;
    };
    // The lambda sets the flag while the pipeline is still mutable; once inside the const package
    // it cannot be changed through this pointer.
    auto build = std::make_shared<const Package>(Package{[] {
        EffectPipeline p;
        p.valid = true;
        return p;
    }()});
    GpuScene::Item item;
    // The aliasing constructor points at the member but shares ownership of the whole package, so
    // the package cannot be destroyed while an item still uses its pipeline.
    item.pipeline = std::shared_ptr<const EffectPipeline>(build, &build->pipeline);
    std::weak_ptr<const Package> watch = build;
    build.reset(); // the catalogue is rebuilt and drops its old build
    EXPECT_FALSE(watch.expired());
    EXPECT_TRUE(item.pipeline->valid);
    // The item was the last owner, so letting go of the pipeline destroys the package as well.
    item.pipeline.reset();
    EXPECT_TRUE(watch.expired());
}

TEST(GpuSceneModel, TypesCrossQueuedCalls)
{
    const GpuFrameTexture frame{7, QSize(64, 36)};
    const QVariant wrapped = QVariant::fromValue(frame);
    // The texture id is a plain number here, with no OpenGL texture behind it: the test is about
    // carrying the value through the QVariant.
    EXPECT_EQ(wrapped.value<GpuFrameTexture>().textureId, 7u);
    EXPECT_EQ(wrapped.value<GpuFrameTexture>().size, QSize(64, 36));
    EXPECT_STREQ(QMetaType::fromType<GpuFrameTexture>().name(), "GpuFrameTexture");
    EXPECT_STREQ(QMetaType::fromType<FrameCompositor::RenderOptions>().name(), "FrameCompositor::RenderOptions");
}
