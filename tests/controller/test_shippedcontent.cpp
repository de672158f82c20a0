// The effect templates and the sticker pack shipped beside the program, as a fresh installation
// finds them, used through the real controller on a generated photo over a click track:
// every template goes on (after the real beat analysis for those timed to the music) and changes
// the picture the compositor draws, its pulses landing on the music; a sticker goes on the canvas.
#include "controller/controllerharness.h"
#include "compositor/effectcatalog.h"
#include "compositor/effecttemplatecatalog.h"
#include "compositor/framecompositor.h"
#include "compositor/gpucompositor.h"
#include "media/mediatestutil.h"
#include "graphics/stickercatalog.h"
#include "support/eventwait.h"
#include "support/mediafixtures.h"

#include <QImage>

#include <cmath>

using namespace tovel;
using namespace tovel::test;
using mediatest::meanDifference;

namespace {

constexpr TimeUs kSec = 1000000;

class ShippedContent : public ControllerTest {
protected:
    void SetUp() override
    {
        ControllerTest::SetUp();
        if (!GpuCompositor::isAvailable())
            GTEST_SKIP() << "OpenGL is needed (run under Xvfb)";
        for (const char *variable : {"TOVEL_EFFECTS_DIR", "TOVEL_TEMPLATES_DIR", "TOVEL_STICKERS_DIR"})
            qunsetenv(variable);
        EffectCatalog::reload();
        EffectTemplateCatalog::reload({});
        StickerCatalog::reload();

        AudioFixture clicks;
        clicks.signal = QStringLiteral("clicks");
        clicks.bpm = 120.0;
        clicks.seconds = 6.0;
        QString error;
        photoPath = makeImage(320, 180, QStringLiteral("png"), &error);
        ASSERT_FALSE(photoPath.isEmpty()) << error.toStdString();
        clickPath = makeAudio(clicks, &error);
        ASSERT_FALSE(clickPath.isEmpty()) << error.toStdString();
        c = makeController();
    }

    // A photo shown for six seconds over a click track at 120 beats a minute, both from the start: a
    // picture that stays the same, so that what changes over time is the template's doing.
    void loadClip()
    {
        Project p = ProjectBuilder()
                        .canvas(320, 180, 25)
                        .track(TrackType::Shape)
                        .clip(0.0, 6.0, ClipType::Image, "Photo")
                        .track(TrackType::Audio)
                        .clip(0.0, 6.0, "Clicks")
                        .build();
        p.tracks[0].clips[0].path = photoPath;
        p.tracks[1].clips[0].path = clickPath;
        p.tracks[1].clips[0].srcOutUs = 6 * kSec;
        AppControllerTestAccess::loadProject(*c, p);
    }

    QImage pictureAt(TimeUs t) const
    {
        FrameCompositor compositor;
        compositor.project = &c->project();
        return compositor.render(t);
    }

    QString photoPath;
    QString clickPath;
    std::unique_ptr<AppController> c;
};

TEST_F(ShippedContent, EveryTemplateChangesThePictureAndPulsesOnTheMusic)
{
    const QList<EffectTemplate> templates = EffectTemplateCatalog::templates();
    ASSERT_GE(templates.size(), 6);
    for (const EffectTemplate &shipped : templates) {
        SCOPED_TRACE(shipped.id.toStdString());
        loadClip();
        c->applyEffectTemplate(0, 0, shipped.id);
        // Those timed to the music wait for the beat analysis of the clip's span, then go on.
        ASSERT_TRUE(waitUntil([&] { return !c->project().tracks[0].clips[0].effects.isEmpty(); }));
        EXPECT_TRUE(c->lastMessage().isEmpty()) << c->lastMessage().toStdString();
        const Clip &clip = c->project().tracks[0].clips[0];
        ASSERT_EQ(clip.effects.size(), shipped.layers.size());

        // Where a layer pulses, its parameter is keyed from a peak to a rest: the first pulse's.
        TimeUs peak = 3 * kSec;
        TimeUs rest = -1;
        for (int i = 0; i < shipped.layers.size(); ++i) {
            const EffectTemplatePulse &pulse = shipped.layers[i].pulse;
            if (!pulse.enabled)
                continue;
            const QList<TimeUs> keys = clip.effects[i].paramKeyframes.value(pulse.param).keyframes.keys();
            ASSERT_GE(keys.size(), 2) << "the pulses found their times in the music";
            // Six seconds hold twelve beats and hits and three bars; each pulse is a peak and a rest.
            if (shipped.sync != QLatin1String("clip")) {
                EXPECT_GE(keys.size(), shipped.sync == QLatin1String("bar") ? 4 : 12) << "pulses on the music";
            }
            peak = keys[0];
            rest = std::min(keys[1], clip.timelineDurationUs - kSec / 25);
            break;
        }

        const QImage changed = pictureAt(peak);
        ASSERT_FALSE(changed.isNull());
        AppControllerTestAccess::undoStack(*c).undo();
        ASSERT_TRUE(c->project().tracks[0].clips[0].effects.isEmpty());
        const QImage plain = pictureAt(peak);
        EXPECT_GT(meanDifference(changed, plain), 4.0) << "the template leaves the picture as it was";
        if (rest >= 0) {
            AppControllerTestAccess::undoStack(*c).redo();
            EXPECT_GT(meanDifference(changed, pictureAt(rest)), 2.0) << "the pulse shows";
        }
    }
}

TEST_F(ShippedContent, AShippedStickerGoesOnTheCanvas)
{
    AppControllerTestAccess::loadProject(*c, ProjectBuilder().canvas(320, 180, 25).track(TrackType::Audio).build());
    const QImage plain = pictureAt(kSec);
    const QVariantList stickers = c->builtinStickers();
    ASSERT_GE(stickers.size(), 24);
    const QVariantMap sticker = stickers.first().toMap();
    c->addStickerClip(sticker.value("id").toString(), 0.0);
    ASSERT_EQ(c->project().tracks.size(), 2) << "a shape track for the sticker";
    EXPECT_EQ(c->project().tracks[0].clips.value(0).name, sticker.value("label").toString());
    // The sticker lies in the canvas's top-left corner, a quarter of its height wide.
    const QImage withSticker = pictureAt(kSec);
    const QRect corner(0, 0, 45, 45);
    const QRect rest(160, 90, 160, 90);
    EXPECT_GT(meanDifference(withSticker.copy(corner), plain.copy(corner)), 20.0);
    EXPECT_LT(meanDifference(withSticker.copy(rest), plain.copy(rest)), 1.0);
}

} // namespace
