#include "compositor/gpuscene.h"
#include "compositor/untouchedplanes.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// One opaque 64 x 36 video frame over the whole canvas, drawn normally.
GpuScene plainFrameScene()
{
    GpuScene scene;
    scene.canvasSize = QSize(64, 36);
    GpuScene::Item item;
    item.layer.visible = true;
    item.layer.nv12 = QByteArray(64 * 36 * 3 / 2, char(100));
    item.layer.nv12Size = QSize(64, 36);
    item.layer.rect = QRectF(0, 0, 64, 36);
    scene.items = {item};
    return scene;
}

} // namespace

TEST(UntouchedPlanes, OnlyAFrameShownAsItIsOverTheWholeCanvas)
{
    using Change = std::function<void(GpuScene &)>;
    const auto layer = [](GpuScene &scene) -> GpuLayer & { return scene.items.front().layer; };
    const struct {
        const char *name;
        Change change;
        bool untouched;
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
        {"under another layer", [](GpuScene &s) { s.items.push_back(s.items.front()); }, false},
        {"no layer", [](GpuScene &s) { s.items.clear(); }, false},
        {"hidden", [&](GpuScene &s) { layer(s).visible = false; }, false},
        {"a still picture", [&](GpuScene &s) {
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
        const GpuLayer *planes = untouchedPlanes(scene);
        EXPECT_EQ(planes != nullptr, c.untouched);
        if (planes)
            EXPECT_EQ(planes, &scene.items.front().layer);
    }
}
