/*
 * Tests the shortcut for a video frame that reaches the canvas unchanged. untouchedPlanes takes a
 * scene and returns the bottom layer if its NV12 planes can be shown as they are, together with
 * the box that the layers above it cover; otherwise it returns null and an empty box. sceneWithin
 * then cuts the scene down to such a box. Both tests start from the same plain one-frame scene and
 * change it.
 */
#include "compositor/gpuscene.h"
#include "compositor/untouchedplanes.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// A picture layer of the given rectangle.
GpuScene::Item pictureItem(const QRectF &rect)
{
    // The kind and the blend mode keep their defaults, so the item counts as an ordinary layer.
    // The 8 by 8 image has no bearing on the expected boxes, which follow from the rectangle.
    GpuScene::Item item;
    item.layer.visible = true;
    item.layer.image = QImage(8, 8, QImage::Format_RGBA8888);
    item.layer.rect = rect;
    return item;
}

// One opaque 64 x 36 video frame over the whole canvas, drawn normally.
GpuScene plainFrameScene()
{
    GpuScene scene;
    scene.canvasSize = QSize(64, 36);
    GpuScene::Item item;
    item.layer.visible = true;
    // NV12 holds one byte of luma per pixel and half as much chroma: 2304 + 1152 = 3456 bytes. The
    // "planes cut short" case takes away one byte, which must be enough to refuse the frame.
    item.layer.nv12 = QByteArray(64 * 36 * 3 / 2, char(100));
    item.layer.nv12Size = QSize(64, 36);
    item.layer.rect = QRectF(0, 0, 64, 36);
    scene.items = {item};
    return scene;
}

} // namespace

TEST(UntouchedPlanes, AFrameShownAsItIsUnderTheBoxOfWhatLiesOverIt)
{
    using Change = std::function<void(GpuScene &)>;
    // The return type is spelled out because a plain lambda would return a copy, and the changes
    // would then miss the scene.
    const auto layer = [](GpuScene &scene) -> GpuLayer & { return scene.items.front().layer; };
    const struct {
        const char *name;
        Change change;
        bool untouched;
        // Left out where nothing is drawn over the frame, which leaves an empty rectangle. For the
        // layer at (10, 8) of 20 by 10, x runs from 10 to 30; three pixels on both sides give 7 to
        // 33, and rounding out to even gives 6 to 34. In the same way y becomes 4 to 22, hence
        // QRect(6, 4, 28, 18).
        QRect drawn; // with two pixels to spare beyond a pixel round the layers, rounded out to even
    } cases[] = {
        {"as it is", [](GpuScene &) {}, true},
        {"a whole turn", [&](GpuScene &s) { layer(s).rotation = 360.0; }, true},
        {"over a blurred fill", [](GpuScene &s) { s.backgroundKind = 1; }, true},
        {"a quarter turn", [&](GpuScene &s) { layer(s).rotation = 90.0; }, false},
        {"moved by a pixel", [&](GpuScene &s) { layer(s).rect.translate(1, 0); }, false},
        {"moved by half a pixel", [&](GpuScene &s) { layer(s).rect.translate(0, 0.5); }, false},
        {"scaled", [&](GpuScene &s) { layer(s).rect = QRectF(0, 0, 128, 72); }, false},
        {"flipped across", [&](GpuScene &s) { layer(s).flipH = true; }, false},
        {"flipped upside down", [&](GpuScene &s) { layer(s).flipV = true; }, false},
        {"see-through", [&](GpuScene &s) { layer(s).opacity = 0.99; }, false},
        {"with an effect", [&](GpuScene &s) { layer(s).effects.push_back({}); }, false},
        {"masked by a shape", [&](GpuScene &s) { layer(s).mask.shape = tovel::MaskShape::Rectangle; }, false},
        {"masked by a matte", [&](GpuScene &s) { layer(s).maskImage = QImage(64, 36, QImage::Format_RGBA8888); }, false},
        {"in a blend mode", [](GpuScene &s) { s.items.front().blendMode = 1; }, false},
        {"a transition", [](GpuScene &s) { s.items.front().kind = 1; }, false},
        {"under a layer", [](GpuScene &s) { s.items.push_back(pictureItem(QRectF(10, 8, 20, 10))); }, true,
         QRect(6, 4, 28, 18)},
        {"under a layer on odd pixels", [](GpuScene &s) { s.items.push_back(pictureItem(QRectF(11, 9, 19, 9))); },
         true, QRect(8, 6, 26, 16)},
        {"under two layers", [](GpuScene &s) {
             // One box goes round both layers: x from 10 to 44 and y from 8 to 24 before the
             // margin is added.
             s.items.push_back(pictureItem(QRectF(10, 8, 20, 10)));
             s.items.push_back(pictureItem(QRectF(40, 20, 4, 4)));
         }, true, QRect(6, 4, 42, 24)},
        {"under a layer reaching out of the canvas", [](GpuScene &s) {
             // The box is cut to the canvas: x would run from -14 to 24 and y from 26 to 54, of
             // which 0 to 24 and 26 to 36 remain.
             s.items.push_back(pictureItem(QRectF(-10, 30, 30, 20)));
         }, true, QRect(0, 26, 24, 10)},
        {"under a turned layer", [](GpuScene &s) {
             s.items.push_back(pictureItem(QRectF(20, 10, 20, 10)));
             // Turned about its centre (30, 15), the layer spans x 25 to 35 and y 5 to 25, so the
             // box has to follow the turned shape and not the stored rectangle.
             s.items.back().layer.rotation = 90.0;
         }, true, QRect(22, 2, 18, 28)},
        {"under a hidden layer", [](GpuScene &s) {
             s.items.push_back(pictureItem(QRectF(10, 8, 20, 10)));
             s.items.back().layer.visible = false;
         }, true},
        {"under a layer with an effect", [](GpuScene &s) {
             s.items.push_back(pictureItem(QRectF(10, 8, 20, 10)));
             // An effect on a layer above is enough to give up the shortcut, although the frame
             // itself is unchanged.
             s.items.back().layer.effects.push_back({});
         }, false},
        {"under a transition", [](GpuScene &s) {
             s.items.push_back(pictureItem(QRectF(10, 8, 20, 10)));
             s.items.back().kind = 1;
         }, false},
        {"over a layer", [](GpuScene &s) { s.items.prepend(pictureItem(QRectF(10, 8, 20, 10))); }, false},
        {"under another frame", [](GpuScene &s) { s.items.push_back(s.items.front()); }, true, QRect(0, 0, 64, 36)},
        {"no layer", [](GpuScene &s) { s.items.clear(); }, false},
        {"hidden", [&](GpuScene &s) { layer(s).visible = false; }, false},
        {"a still picture", [&](GpuScene &s) {
             // A still that fills the canvas exactly doesn't qualify, as it has no NV12 planes to
             // hand on.
             layer(s).nv12.clear();
             layer(s).image = QImage(64, 36, QImage::Format_RGBA8888);
         }, false},
        {"planes of another size", [&](GpuScene &s) { layer(s).nv12Size = QSize(32, 18); }, false},
        {"planes cut short", [&](GpuScene &s) { layer(s).nv12.chop(1); }, false},
        {"on a larger canvas", [](GpuScene &s) { s.canvasSize = QSize(128, 72); }, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        GpuScene scene = plainFrameScene();
        c.change(scene);
        // A value that no case expects, so the check below shows that the box is overwritten on
        // refusal too.
        QRect drawn(1, 2, 3, 4);
        const GpuLayer *planes = untouchedPlanes(scene, &drawn);
        EXPECT_EQ(planes != nullptr, c.untouched);
        EXPECT_EQ(drawn, c.untouched ? c.drawn : QRect());
        if (planes) {
            // The result must point into the scene itself, not at a copy, so it is valid no longer
            // than the scene's item list stays as it is.
            EXPECT_EQ(planes, &scene.items.front().layer);
        }
    }
}

TEST(UntouchedPlanes, SceneSeenThroughABox)
{
    GpuScene scene = plainFrameScene();
    scene.backgroundKind = 1;
    scene.background = QColor(Qt::red);
    scene.items.push_back(pictureItem(QRectF(10, 8, 20, 10)));
    scene.items.back().layer.rotation = 30.0;
    // The box becomes the new canvas, and the layers move by (-6, -4): the picture goes from (10,
    // 8) to (4, 4). Sizes and rotation stay, so the frame now reaches beyond the canvas.
    const GpuScene within = sceneWithin(scene, QRect(6, 4, 28, 18));
    EXPECT_EQ(within.canvasSize, QSize(28, 18));
    // The background kind is reset, while its colour is carried over.
    EXPECT_EQ(within.backgroundKind, 0);
    EXPECT_EQ(within.background, QColor(Qt::red));
    ASSERT_EQ(within.items.size(), 2);
    EXPECT_EQ(within.items[0].layer.rect, QRectF(-6, -4, 64, 36));
    EXPECT_EQ(within.items[1].layer.rect, QRectF(4, 4, 20, 10));
    EXPECT_EQ(within.items[1].layer.rotation, 30.0);
    EXPECT_EQ(within.items[0].layer.nv12, scene.items[0].layer.nv12);
}
