// The transitions, video effects and effect templates shipped beside the program, read from the
// program's own folder as a fresh installation finds them (no test packages, no environment
// variables), and drawn by the real renderer on llvmpipe under Xvfb.
#include "cardpictures.h"

#include "compositor/effectcatalog.h"
#include "compositor/effecttemplatecatalog.h"
#include "compositor/gpueffectexecutor.h"
#include "compositor/gpucompositor.h"
#include "compositor/packageparameter.h"
#include "compositor/transitioncatalog.h"

#include "model/project.h"

#include "support/messagecapture.h"
#include "support/qtprinters.h"
#include "support/shippedcontent.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QImage>
#include <QPainter>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <cstdlib>

using tovel::test::MessageCapture;
using tovel::test::shippedFolder;

namespace {

// A moment at which the pulsing effects are near a beat, so that time-driven effects change the
// picture at their defaults.
constexpr qint64 effectTimeUs = 1030000;

// Where the program looks first for each kind, with the environment variables removed.
void useShippedFolders()
{
    qunsetenv("TOVEL_EFFECTS_DIR");
    qunsetenv("TOVEL_TRANSITIONS_DIR");
    qunsetenv("TOVEL_TEMPLATES_DIR");
    EffectCatalog::reload();
    TransitionCatalog::reload();
    EffectTemplateCatalog::reload({});
}

// A picture with gradients, hard edges, fine stripes and saturated colours, so that colour,
// blur, sharpening and geometric effects all change it. The two variants are told apart by every
// transition.
QImage samplePicture(QSize size, bool second)
{
    QImage image(size, QImage::Format_RGBA8888);
    const int w = size.width();
    const int h = size.height();
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const double u = double(x) / w;
            const double v = double(y) / h;
            QColor c = second ? QColor::fromRgbF(float(0.15 + 0.5 * v), float(0.7 - 0.4 * u), float(0.3 + 0.5 * u))
                              : QColor::fromRgbF(float(0.85 - 0.5 * v), float(0.25 + 0.5 * u), float(0.2 + 0.3 * v));
            image.setPixelColor(x, y, c);
        }
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(second ? QColor(250, 240, 60) : QColor(30, 60, 200));
    p.drawEllipse(QRectF(w * 0.15, h * 0.2, w * 0.3, h * 0.5));
    p.setBrush(second ? QColor(20, 20, 20) : QColor(245, 245, 245));
    p.drawRect(QRectF(w * 0.6, h * 0.15, w * 0.25, h * 0.3));
    for (int i = 0; i < 8; ++i)
        p.fillRect(QRectF(w * (0.55 + 0.05 * i), h * 0.6, w * 0.025, h * 0.3), second ? Qt::white : Qt::black);
    return image;
}

GpuLayer fullLayer(const QImage &image)
{
    GpuLayer layer;
    layer.image = image;
    layer.rect = QRectF(0, 0, image.width(), image.height());
    layer.visible = true;
    return layer;
}

QImage renderEffect(const QImage &picture, const QString &effectId, const QVariantMap &parameters)
{
    GpuScene scene;
    scene.canvasSize = picture.size();
    GpuLayer layer = fullLayer(picture);
    if (!effectId.isEmpty()) {
        tovel::EffectInstance effect;
        effect.name = effectId;
        effect.catalogId = effectId;
        effect.parameters = parameters;
        layer.effects = {effect};
    }
    layer.timeUs = effectTimeUs;
    GpuScene::Item item;
    item.layer = layer;
    scene.items = {item};
    return GpuCompositor::render(scene);
}

QImage renderTransition(const QImage &from, const QImage &to, const QString &kind, double progress,
                        const QVariantMap &parameters = {})
{
    const std::shared_ptr<const TransitionPackage> package = TransitionCatalog::find(kind);
    if (!package)
        return {};
    tovel::Transition transition;
    transition.kind = kind;
    transition.parameters = parameters;
    GpuScene scene;
    scene.canvasSize = from.size();
    GpuScene::Item item;
    item.kind = 1;
    item.from = fullLayer(from);
    item.to = fullLayer(to);
    item.transitionId = QStringLiteral("transition:") + kind;
    item.pipeline = std::shared_ptr<const EffectPipeline>(package, &package->pipeline);
    item.params = TransitionCatalog::parameterValues(transition, *package);
    item.progress = progress;
    item.timeUs = qint64(progress * 500000);
    scene.items = {item};
    return GpuCompositor::render(scene);
}

// The largest difference of any colour channel, in 8-bit levels; -1 when the sizes differ.
int maxDifference(const QImage &a, const QImage &b)
{
    if (a.isNull() || a.size() != b.size())
        return -1;
    const QImage x = a.convertToFormat(QImage::Format_RGBA8888);
    const QImage y = b.convertToFormat(QImage::Format_RGBA8888);
    int worst = 0;
    for (int row = 0; row < x.height(); ++row) {
        const uchar *p = x.constScanLine(row);
        const uchar *q = y.constScanLine(row);
        for (int i = 0; i < x.width() * 4; ++i)
            if (i % 4 != 3)
                worst = std::max(worst, std::abs(int(p[i]) - int(q[i])));
    }
    return worst;
}

// The mean difference over all colour channels, in 8-bit levels.
double meanDifference(const QImage &a, const QImage &b)
{
    const QImage x = a.convertToFormat(QImage::Format_RGBA8888);
    const QImage y = b.convertToFormat(QImage::Format_RGBA8888);
    double sum = 0.0;
    for (int row = 0; row < x.height(); ++row) {
        const uchar *p = x.constScanLine(row);
        const uchar *q = y.constScanLine(row);
        for (int i = 0; i < x.width() * 4; ++i)
            if (i % 4 != 3)
                sum += std::abs(int(p[i]) - int(q[i]));
    }
    return sum / (x.width() * x.height() * 3.0);
}

// The settings at which an effect leaves the picture as it is. Every shipped GPU effect needs a row
// here or in effectsWithoutNeutral, so a new package cannot slip past the check.
const QHash<QString, QVariantMap> &neutralSettings()
{
    static const QHash<QString, QVariantMap> table = {
        {"brightness_contrast", {{"brightness", 0.0}, {"contrast", 1.0}}},
        {"saturation", {{"saturation", 1.0}}},
        {"temperature_tint", {{"temperature", 0.0}, {"tint", 0.0}}},
        {"black_white", {{"amount", 0.0}}},
        {"sepia", {{"amount", 0.0}}},
        {"vignette", {{"amount", 0.0}}},
        {"hue_shift", {{"hue", 0.0}}},
        {"invert", {{"amount", 0.0}}},
        {"duotone", {{"amount", 0.0}}},
        {"sharpen", {{"amount", 0.0}}},
        {"clarity", {{"amount", 0.0}}},
        {"builtin.effects.gaussian_blur", {{"u_blurRadius", 0.0}}},
        {"directional_blur", {{"blurLength", 0.0}}},
        {"zoom_blur", {{"strength", 0.0}}},
        {"tilt_shift", {{"radius", 0.0}}},
        {"bulge", {{"strength", 0.0}}},
        {"twirl", {{"angle", 0.0}}},
        {"wave", {{"amplitude", 0.0}}},
        {"fisheye", {{"strength", 0.0}}},
        {"rgb_split", {{"offset", 0.0}}},
        {"glitch_blocks", {{"amount", 0.0}}},
        {"pixelate", {{"blockSize", 1.0}}},
        {"digital_noise", {{"amount", 0.0}}},
        {"vhs", {{"amount", 0.0}, {"bleed", 0.0}}},
        {"film_grain", {{"amount", 0.0}}},
        {"old_film", {{"amount", 0.0}}},
        {"scanlines", {{"amount", 0.0}}},
        {"soft_glow", {{"amount", 0.0}}},
        {"pastel_haze", {{"amount", 0.0}}},
        {"light_leaks", {{"amount", 0.0}}},
        {"mirror", {{"amount", false}}},
        {"kaleidoscope", {{"amount", false}}},
        {"shake", {{"amount", 0.0}}},
        {"zoom_pulse", {{"amount", 0.0}}},
        {"strobe", {{"amount", 0.0}}},
        {"chromatic_punch", {{"amount", 0.0}}},
        {"sketch", {{"amount", 0.0}}},
        {"halftone", {{"amount", 0.0}}},
    };
    return table;
}

// Effects whose every setting changes the picture.
const QSet<QString> effectsWithoutNeutral = {"posterize"};

class ShippedVideoContentTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { useShippedFolders(); }
    static void TearDownTestSuite()
    {
        EffectCatalog::reload();
        TransitionCatalog::reload();
        EffectTemplateCatalog::reload({});
    }

    void SetUp() override
    {
        if (!GpuCompositor::isAvailable())
            GTEST_SKIP() << "OpenGL is needed (run under Xvfb)";
    }

    static QList<EffectPackage> gpuEffects()
    {
        QList<EffectPackage> result;
        for (const EffectPackage &package : EffectCatalog::effects())
            if (package.gpu)
                result.append(package);
        return result;
    }
};

TEST_F(ShippedVideoContentTest, EveryShippedPackageLoadsFromTheProgramsFolderWithoutAWarning)
{
    MessageCapture capture;
    useShippedFolders();
    EXPECT_TRUE(capture.warnings().isEmpty()) << capture.warnings().join('\n').toStdString();

    // Every package folder beside the program is in its catalogue, from that folder.
    struct Kind {
        QString folder;
        QString manifest;
    };
    for (const Kind &kind : {Kind{"effects", "effect.json"}, Kind{"transitions", "transition.json"}}) {
        const QDir dir(shippedFolder(kind.folder));
        ASSERT_TRUE(dir.exists()) << dir.path().toStdString();
        EXPECT_EQ(tovel::test::shippedLicenceProblem(kind.folder), QString());
        int packages = 0;
        for (const QString &name : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            if (!QFileInfo::exists(QDir(dir.filePath(name)).filePath(kind.manifest)))
                continue;
            ++packages;
            const QString path = QDir(dir.filePath(name)).absolutePath();
            bool found = false;
            if (kind.folder == QLatin1String("effects")) {
                for (const EffectPackage &package : EffectCatalog::effects())
                    found = found || QDir(package.pipeline.baseDir).absolutePath() == path;
            } else {
                for (const TransitionPackage &package : TransitionCatalog::transitions())
                    found = found || QDir(package.pipeline.baseDir).absolutePath() == path;
            }
            EXPECT_TRUE(found) << path.toStdString();
        }
        EXPECT_GE(packages, 20) << kind.folder.toStdString();
    }

    // Every card has its picture: a thumbnail for each effect, a preview strip of several frames
    // for each transition.
    for (const EffectPackage &package : EffectCatalog::effects())
        EXPECT_FALSE(package.thumbnailPath.isEmpty()) << package.id.toStdString();
    for (const TransitionPackage &package : TransitionCatalog::transitions()) {
        EXPECT_FALSE(package.previewStripPath.isEmpty()) << package.id.toStdString();
        EXPECT_GT(package.previewFrames, 1) << package.id.toStdString();
        EXPECT_FALSE(QImage(package.previewStripPath).isNull()) << package.id.toStdString();
    }
}

TEST_F(ShippedVideoContentTest, EveryBrowserCategoryHasSomethingInIt)
{
    QHash<QString, int> effectsIn;
    for (const EffectPackage &package : EffectCatalog::effects())
        ++effectsIn[package.category];
    const QList<EffectCategory> effectCategories = EffectCatalog::categories();
    for (const EffectCategory &category : effectCategories)
        EXPECT_GE(effectsIn.value(category.id), 1) << category.label.toStdString();
    // The colour, sharpening and blur groups a new user looks for.
    for (const char *id : {"color", "sharpen", "blurs"})
        EXPECT_GE(effectsIn.value(QString::fromLatin1(id)), 1) << id;

    // The transition browser lists only categories in use; each it has a label of its own for is
    // in use, the basic one first.
    QHash<QString, int> transitionsIn;
    for (const TransitionPackage &package : TransitionCatalog::transitions())
        ++transitionsIn[package.category];
    const QList<EffectCategory> transitionCategories = TransitionCatalog::categories();
    ASSERT_FALSE(transitionCategories.isEmpty());
    EXPECT_EQ(transitionCategories.first().id, QStringLiteral("basic"));
    for (const char *id : {"basic", "geometric", "liquid", "glitch", "cinematic"})
        EXPECT_GE(transitionsIn.value(QString::fromLatin1(id)), 3) << id;
    for (const EffectCategory &category : transitionCategories)
        EXPECT_GE(transitionsIn.value(category.id), 1) << category.label.toStdString();
}

// The templates a new user finds in the templates browser: each made of shipped effects that have
// card pictures (the card is a mosaic of them), with values and pulses inside the effects' ranges,
// none waiting for a cut-out model that a fresh installation does not have; some pulse on the
// music's onsets, beats or bars, others are plain looks.
TEST_F(ShippedVideoContentTest, EffectTemplatesAreMadeOfTheShippedEffectsAndUsableOnTheFirstDay)
{
    MessageCapture capture;
    useShippedFolders();
    EXPECT_TRUE(capture.warnings().isEmpty()) << capture.warnings().join('\n').toStdString();
    EXPECT_EQ(tovel::test::shippedLicenceProblem(QStringLiteral("effect-templates")), QString());

    const QDir folder(shippedFolder(QStringLiteral("effect-templates")));
    const QList<EffectTemplate> templates = EffectTemplateCatalog::templates();
    int shipped = 0;
    for (const QString &name : folder.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (!QFileInfo::exists(QDir(folder.filePath(name)).filePath("template.json")))
            continue;
        ++shipped;
        const QString path = QDir(folder.filePath(name)).absolutePath();
        EXPECT_TRUE(std::any_of(templates.cbegin(), templates.cend(),
                                [&](const EffectTemplate &t) { return QDir(t.dir).absolutePath() == path; }))
            << path.toStdString();
    }
    EXPECT_GE(shipped, 6);

    const QString shippedEffects = QDir(shippedFolder(QStringLiteral("effects"))).absolutePath();
    QSet<QString> syncs;
    int plain = 0;
    for (const EffectTemplate &t : templates) {
        SCOPED_TRACE(t.id.toStdString());
        EXPECT_FALSE(t.requiresSegmentation);
        EXPECT_TRUE(t.tracks.isEmpty()) << "tracks split the clip, which needs a cut-out";
        EXPECT_GE(t.layers.size(), 2);
        EXPECT_EQ(tovel::test::otherSpellings(t.displayName), QStringList());
        EXPECT_EQ(tovel::test::otherSpellings(EffectTemplateCatalog::categoryLabel(t.category)), QStringList());
        bool pulses = false;
        for (const EffectTemplateLayer &layer : t.layers) {
            SCOPED_TRACE(layer.effectId.toStdString());
            const std::shared_ptr<const EffectPackage> effect = EffectCatalog::find(layer.effectId);
            ASSERT_TRUE(effect);
            EXPECT_TRUE(QDir(effect->pipeline.baseDir).absolutePath().startsWith(shippedEffects));
            EXPECT_FALSE(effect->thumbnailPath.isEmpty()) << "the template's card shows the effect's picture";
            const auto range = [&](const QString &key, double value) {
                for (const PackageParameter &p : effect->parameters)
                    if (p.identifier == key)
                        return value >= p.minValue && value <= p.maxValue;
                return false;
            };
            for (auto it = layer.params.cbegin(); it != layer.params.cend(); ++it)
                EXPECT_TRUE(range(it.key(), it.value().toDouble())) << it.key().toStdString();
            if (layer.pulse.enabled) {
                pulses = true;
                EXPECT_TRUE(range(layer.pulse.param, layer.pulse.rest)) << layer.pulse.param.toStdString();
                EXPECT_TRUE(range(layer.pulse.param, layer.pulse.peak)) << layer.pulse.param.toStdString();
            }
        }
        syncs.insert(t.sync);
        plain += t.sync == QLatin1String("clip") && !pulses ? 1 : 0;
        EXPECT_TRUE(pulses || t.sync == QLatin1String("clip")) << "a synced template pulses";
    }
    for (const char *sync : {"onset", "beat", "bar", "clip"})
        EXPECT_TRUE(syncs.contains(QString::fromLatin1(sync))) << sync;
    EXPECT_GE(plain, 2);
    EXPECT_GE(EffectTemplateCatalog::usedCategories().size(), 4);
}

// What the browsers and inspectors show of a package: its name, its category and its sliders'
// labels, spelt as the interface spells them, each label's unit or range agreeing with its slider.
TEST_F(ShippedVideoContentTest, NamesAreSpeltAsTheInterfaceSpellsThemAndLabelsAgreeWithTheirSliders)
{
    const auto check = [](const QString &id, const QString &name, const QString &categoryLabel,
                          const QList<PackageParameter> &parameters) {
        SCOPED_TRACE(id.toStdString());
        QStringList shown{name, categoryLabel};
        for (const PackageParameter &parameter : parameters) {
            shown << parameter.displayName;
            if (!parameter.isBoolean)
                EXPECT_EQ(tovel::test::labelRangeProblem(parameter.displayName, parameter.minValue, parameter.maxValue),
                          QString());
        }
        for (const QString &text : shown)
            EXPECT_EQ(tovel::test::otherSpellings(text), QStringList()) << text.toStdString();
    };
    for (const EffectPackage &package : EffectCatalog::effects())
        check(package.id, package.displayName, EffectCatalog::categoryLabel(package.category), package.parameters);
    const QList<EffectCategory> transitionCategories = TransitionCatalog::categories();
    for (const TransitionPackage &package : TransitionCatalog::transitions()) {
        const auto category = std::find_if(transitionCategories.cbegin(), transitionCategories.cend(),
                                           [&](const EffectCategory &c) { return c.id == package.category; });
        check(package.id, package.displayName, category == transitionCategories.cend() ? QString() : category->label,
              package.parameters);
    }
}

TEST_F(ShippedVideoContentTest, EveryEffectChangesThePictureAtItsDefaultsAndNotAtItsNeutralSetting)
{
    const QImage picture = samplePicture(QSize(96, 64), false);
    const QImage input = renderEffect(picture, QString(), {});
    ASSERT_FALSE(input.isNull());
    const QList<EffectPackage> effects = gpuEffects();
    ASSERT_FALSE(effects.isEmpty());
    for (const EffectPackage &package : effects) {
        SCOPED_TRACE(package.id.toStdString());
        MessageCapture capture;
        const QImage changed = renderEffect(picture, package.id, {});
        EXPECT_TRUE(capture.warnings().isEmpty()) << capture.warnings().join('\n').toStdString();
        EXPECT_GT(maxDifference(changed, input), 8);
        EXPECT_GT(meanDifference(changed, input), 0.5);

        const bool hasNeutral = neutralSettings().contains(package.id);
        EXPECT_TRUE(hasNeutral || effectsWithoutNeutral.contains(package.id))
            << "a shipped effect needs its neutral setting in the table";
        if (hasNeutral) {
            const int difference = maxDifference(renderEffect(picture, package.id, neutralSettings()[package.id]), input);
            EXPECT_GE(difference, 0);
            EXPECT_LE(difference, 1);
        }
    }
}

// A card a few centimetres wide shows its effect at a glance: its picture lies well away from the
// plain picture it was drawn from, and from the card of every other effect (a mean of 6 levels at
// the card's size; a sharpening or a blur too fine to see on a card stays below 2).
TEST_F(ShippedVideoContentTest, EveryEffectCardShowsItsEffectAtAGlance)
{
    const int size = CardPictures::thumbnailSize;
    QList<QPair<QString, QImage>> cards;
    for (const EffectPackage &package : EffectCatalog::effects()) {
        SCOPED_TRACE(package.id.toStdString());
        const QImage card = QImage(package.thumbnailPath).convertToFormat(QImage::Format_RGBA8888);
        ASSERT_EQ(card.size(), QSize(size, size));
        const QImage plain = CardPictures::effectSource(package.id, CardPictures::renderSize)
                                 .scaled(size, size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        EXPECT_GE(meanDifference(card, plain), 6.0) << "the card looks like the plain picture";
        cards.append({package.id, card});
    }
    for (int i = 0; i < cards.size(); ++i)
        for (int j = i + 1; j < cards.size(); ++j)
            EXPECT_GE(meanDifference(cards[i].second, cards[j].second), 6.0)
                << cards[i].first.toStdString() << " and " << cards[j].first.toStdString() << " look alike";
}

TEST_F(ShippedVideoContentTest, EveryTransitionShowsTheOutgoingSideAtTheStartAndTheIncomingOneAtTheEnd)
{
    const QImage a = samplePicture(QSize(96, 64), false);
    const QImage b = samplePicture(QSize(96, 64), true);
    const QImage inputA = renderEffect(a, QString(), {});
    const QImage inputB = renderEffect(b, QString(), {});
    const QList<TransitionPackage> transitions = TransitionCatalog::transitions();
    ASSERT_FALSE(transitions.isEmpty());
    for (const TransitionPackage &package : transitions) {
        SCOPED_TRACE(package.id.toStdString());
        MessageCapture capture;
        const QImage start = renderTransition(a, b, package.id, 0.0);
        const QImage middle = renderTransition(a, b, package.id, 0.5);
        const QImage end = renderTransition(a, b, package.id, 1.0);
        EXPECT_TRUE(capture.warnings().isEmpty()) << capture.warnings().join('\n').toStdString();
        const int atStart = maxDifference(start, inputA);
        EXPECT_GE(atStart, 0);
        EXPECT_LE(atStart, 1);
        const int atEnd = maxDifference(end, inputB);
        EXPECT_GE(atEnd, 0);
        EXPECT_LE(atEnd, 1);
        // Half-way the picture is neither side alone.
        EXPECT_GT(meanDifference(middle, inputA), 2.0);
        EXPECT_GT(meanDifference(middle, inputB), 2.0);
    }
}

// A direction is where the motion goes (0 towards the right, 90 downwards, as on the canvas): a
// quarter of the way in, the incoming picture has come in at the edge the motion starts from and
// the far edge still shows the outgoing one. The same for every transition with a direction, so
// that one value means one way across the packages.
TEST_F(ShippedVideoContentTest, EveryDirectionMovesTheWayItsValueSays)
{
    const QColor outgoing(200, 40, 40);
    const QColor incoming(40, 60, 220);
    QImage a(96, 64, QImage::Format_RGBA8888);
    a.fill(outgoing);
    QImage b(a.size(), QImage::Format_RGBA8888);
    b.fill(incoming);
    // The share of the strip along one edge (left, right, top, bottom) whose pixels lie nearer the
    // incoming colour than the outgoing one.
    enum Edge { Left, Right, Top, Bottom };
    const auto incomingShare = [&](const QImage &frame, Edge edge) {
        const int depth = edge == Left || edge == Right ? frame.width() / 16 : frame.height() / 16;
        int near = 0;
        int all = 0;
        for (int y = 0; y < frame.height(); ++y)
            for (int x = 0; x < frame.width(); ++x) {
                const bool inStrip = (edge == Left && x < depth) || (edge == Right && x >= frame.width() - depth)
                                     || (edge == Top && y < depth) || (edge == Bottom && y >= frame.height() - depth);
                if (!inStrip)
                    continue;
                const QColor c = frame.pixelColor(x, y);
                const auto distance = [&](const QColor &to) {
                    return std::abs(c.red() - to.red()) + std::abs(c.green() - to.green()) + std::abs(c.blue() - to.blue());
                };
                near += distance(incoming) < distance(outgoing) ? 1 : 0;
                ++all;
            }
        return double(near) / all;
    };
    struct Case {
        double direction;
        Edge comesIn;
        Edge stillOut;
    };
    const Case cases[] = {{0, Left, Right}, {180, Right, Left}, {90, Top, Bottom}, {270, Bottom, Top}};

    int directed = 0;
    for (const TransitionPackage &package : TransitionCatalog::transitions()) {
        const bool hasDirection = std::any_of(package.parameters.cbegin(), package.parameters.cend(), [](const PackageParameter &p) {
            return p.identifier == QLatin1String("direction");
        });
        if (!hasDirection)
            continue;
        ++directed;
        for (const Case &c : cases) {
            SCOPED_TRACE(package.id.toStdString() + " at " + std::to_string(int(c.direction)));
            const QImage frame = renderTransition(a, b, package.id, 0.25, {{"direction", c.direction}});
            ASSERT_FALSE(frame.isNull());
            EXPECT_GE(incomingShare(frame, c.comesIn), 0.9) << "the incoming picture has come in here";
            EXPECT_LE(incomingShare(frame, c.stillOut), 0.1) << "the outgoing picture still shows here";
        }
    }
    EXPECT_GE(directed, 4) << "wipe, push, slide and the whip pan have a direction";
}

// Blurs over a title or a sticker: the colour of the transparent surroundings (black in the
// pixels) must not darken the blurred edge, whose colour stays that of the picture.
TEST_F(ShippedVideoContentTest, BlursKeepTheColourOfEdgesNextToTransparency)
{
    // Opaque white left of the edge, transparent black right of it; the edge off the centre, which
    // the zoom blur smears along it.
    QImage picture(64, 32, QImage::Format_RGBA8888);
    picture.fill(Qt::transparent);
    const int edge = 21;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < edge; ++x)
            picture.setPixelColor(x, y, QColor(255, 255, 255));
    for (const char *id : {"builtin.effects.gaussian_blur", "directional_blur", "zoom_blur", "tilt_shift"}) {
        SCOPED_TRACE(id);
        const std::shared_ptr<const EffectPackage> package = EffectCatalog::find(QString::fromLatin1(id));
        ASSERT_TRUE(package);
        tovel::EffectInstance instance;
        instance.catalogId = package->id;
        GpuEffectExecutor::ChainStep step;
        step.packageId = package->id;
        step.pipeline = std::shared_ptr<const EffectPipeline>(package, &package->pipeline);
        step.params = EffectCatalog::parameterValues(instance, *package);
        const QImage result = GpuEffectExecutor::instance()->applyChain({step}, picture, effectTimeUs);
        ASSERT_EQ(result.size(), picture.size());
        int softened = 0;
        for (int y = 0; y < result.height(); ++y)
            for (int x = 0; x < result.width(); ++x) {
                const QColor c = result.pixelColor(x, y);
                if (c.alpha() < 26)
                    continue;
                softened += c.alpha() < 250 ? 1 : 0;
                // Next to the edge the texture filter itself mixes colour and coverage.
                if (std::abs(x - edge) < 3)
                    continue;
                // Averaging the colours as stored would darken a pixel to its coverage; the texture
                // filter's own mixing between two pixels may take at most half of that (and a level).
                ASSERT_GE(std::min({c.red(), c.green(), c.blue()}), 254 - (255 - c.alpha()) / 2)
                    << x << ", " << y << " alpha " << c.alpha();
            }
        EXPECT_GT(softened, 0) << "the edge is blurred";
    }
}

// Mean of each 8 x 8 block of pixels, so that a comparison of two sizes forgives edges that land
// half a pixel apart and noise that differs pixel by pixel, but not an effect drawn at another size.
QImage blockMeans(const QImage &image)
{
    const QImage source = image.convertToFormat(QImage::Format_RGBA8888);
    QImage result(source.width() / 8, source.height() / 8, QImage::Format_RGBA8888);
    for (int by = 0; by < result.height(); ++by)
        for (int bx = 0; bx < result.width(); ++bx) {
            int sum[4] = {0, 0, 0, 0};
            for (int y = 0; y < 8; ++y)
                for (int x = 0; x < 8; ++x)
                    for (int c = 0; c < 4; ++c)
                        sum[c] += source.constScanLine(by * 8 + y)[(bx * 8 + x) * 4 + c];
            for (int c = 0; c < 4; ++c)
                result.scanLine(by)[bx * 4 + c] = uchar((sum[c] + 32) / 64);
        }
    return result;
}

// The preview draws at half the canvas's size what the export draws at full size, scaled down.
// The scenes here are drawn at their own size, so the compositor's rule for the preview is applied
// as it applies it: pixel-measured parameters ("unit": "px") scaled with the render size. Drawn at
// the full values, the blurs, offsets and blocks come out several times further apart than the
// tolerance.
TEST_F(ShippedVideoContentTest, PreviewAtHalfSizeDrawsWhatTheExportDraws)
{
    const QSize full(384, 256);
    const QSize half = full / 2;
    const auto previewValues = [&](const QList<PackageParameter> &parameters) {
        QVariantMap values;
        scalePixelParameters(&values, parameters, double(half.width()) / full.width());
        return values;
    };
    // Mean difference of the block means, in 8-bit levels. Patterns of single pixels average
    // differently over a block of a quarter as many pixels, so they are allowed more: snow drawn
    // pixel by pixel, and halftone dots of a few pixels whose rims are smoothed over one pixel.
    const auto alike = [](const QString &id, const QImage &exported, const QImage &preview) {
        const double tolerance = id == QLatin1String("static_noise") ? 8.0 : id == QLatin1String("halftone") ? 4.0 : 2.5;
        const QImage scaledDown = exported.scaled(preview.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        const double difference = meanDifference(blockMeans(scaledDown), blockMeans(preview));
        if (!preview.isNull() && difference <= tolerance)
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "mean block difference " << difference << " above " << tolerance;
    };

    const QImage a = samplePicture(full, false);
    const QImage b = samplePicture(full, true);
    const QImage smallA = a.scaled(half, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    const QImage smallB = b.scaled(half, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    for (const EffectPackage &package : gpuEffects()) {
        SCOPED_TRACE(package.id.toStdString());
        const QVariantMap values = previewValues(package.parameters);
        EXPECT_TRUE(alike(package.id, renderEffect(a, package.id, {}), renderEffect(smallA, package.id, values)));
    }
    for (const TransitionPackage &package : TransitionCatalog::transitions()) {
        SCOPED_TRACE(package.id.toStdString());
        const QVariantMap values = previewValues(package.parameters);
        for (const double progress : {0.3, 0.5}) {
            SCOPED_TRACE(progress);
            EXPECT_TRUE(alike(package.id, renderTransition(a, b, package.id, progress),
                              renderTransition(smallA, smallB, package.id, progress, values)));
        }
    }
}

} // namespace
