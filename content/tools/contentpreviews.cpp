// Draws the card pictures of the shipped packages with the real renderer: a thumbnail for each
// video effect (the effect on a painted sample picture, at the setting its card shows it at) and a
// preview strip for each transition (ten moments of it between two painted pictures). Run by hand
// after a package changes:
//   tovel_content_previews <content folder> [<more effect folders>...]
#include "cardpictures.h"

#include "compositor/effectcatalog.h"
#include "compositor/gpueffectexecutor.h"
#include "compositor/gpucompositor.h"
#include "compositor/transitioncatalog.h"

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QRadialGradient>

#include <cstdio>

namespace {

using CardPictures::renderSize;
using CardPictures::thumbnailSize;
// Ten cells of 96 pixels side by side make a strip of 960 × 96; cell i starts at x = i × 96, so
// the cells cover the strip without gaps.
constexpr int stripCell = 96;
constexpr int stripFrames = 10;

// The layer's rectangle is the picture's own size in pixels. Both callers give the scene a canvas
// of that same size, so the layer fills it exactly.
GpuLayer fullLayer(const QImage &image)
{
    GpuLayer layer;
    layer.image = image;
    layer.rect = QRectF(0, 0, image.width(), image.height());
    layer.visible = true;
    return layer;
}

// The file format follows from the path's suffix, and an existing file is replaced. A null picture
// counts as a failure. Callers write `save(...) && ok` in that order, so that a picture is still
// written after an earlier one has failed.
bool save(const QImage &image, const QString &path)
{
    if (image.isNull() || !image.save(path)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return false;
    }
    std::printf("%s\n", qPrintable(path));
    return true;
}

// The time echo is drawn by the compositor from earlier frames, the current one on top: here a
// ball flying over a transparent layer trails its echoes, blended as the compositor blends them,
// and the layer is shown over the day picture.
QImage timeEchoThumbnail(const EffectPackage &package)
{
    // These two values hold only when the package has no parameter of that identifier; otherwise
    // its default replaces them, so the card follows the package.
    int frames = 4;
    double decay = 0.55;
    for (const PackageParameter &parameter : package.parameters) {
        if (parameter.identifier == QLatin1String("frames"))
            frames = int(parameter.defaultValue);
        else if (parameter.identifier == QLatin1String("decay"))
            decay = parameter.defaultValue;
    }
    const int s = renderSize;
    QList<QImage> echoes;
    // One picture more than there are echoes, for the current frame. With 4 echoes the ball's
    // centre moves from (0.7, 0.35) of the edge at i = 0 to (0.3, 0.59) at i = 4.
    for (int i = 0; i <= frames; ++i) {
        QImage frame(s, s, QImage::Format_RGBA8888);
        frame.fill(Qt::transparent);
        QPainter painter(&frame);
        painter.setRenderHint(QPainter::Antialiasing);
        QRadialGradient ball(s * (0.7 - 0.1 * i), s * (0.35 + 0.06 * i), s * 0.11);
        ball.setColorAt(0.0, QColor(255, 236, 120));
        ball.setColorAt(1.0, QColor(240, 96, 40));
        painter.setPen(Qt::NoPen);
        painter.setBrush(ball);
        painter.drawEllipse(QPointF(s * (0.7 - 0.1 * i), s * (0.35 + 0.06 * i)), s * 0.1, s * 0.1);
        echoes.append(frame);
    }
    const QImage trail = GpuEffectExecutor::instance()->blendTimeEcho(echoes, decay, 0);
    QImage picture = CardPictures::dayPicture(s);
    QPainter painter(&picture);
    painter.drawImage(0, 0, trail);
    painter.end();
    return picture.scaled(thumbnailSize, thumbnailSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

// Reloads the catalog with one root folder and writes a thumbnail.png into the folder of each
// package drawn. It returns false if any of them could not be saved, but goes on with the rest.
bool effectThumbnails(const QString &root)
{
    EffectCatalog::reload({root});
    bool ok = true;
    for (const EffectPackage &package : EffectCatalog::effects()) {
        // This case comes before the test of `gpu`, so the time echo gets its thumbnail whatever
        // that flag says.
        if (package.id == QLatin1String("time_echo")) {
            ok = save(timeEchoThumbnail(package), QDir(package.pipeline.baseDir).filePath("thumbnail.png")) && ok;
            continue;
        }
        // Passing over a package here is not a failure: `ok` stays as it was.
        if (!package.gpu)
            continue;
        const QImage sample = CardPictures::effectSource(package.id, renderSize);
        QImage picture(sample.size(), QImage::Format_RGBA8888);
        picture.fill(Qt::transparent);
        QPainter painter(&picture);
        const QList<qint64> moments = CardPictures::effectMoments(package.id);
        // For three moments the opacities are 1, 1/2 and 1/3. The first picture's share falls from
        // 1 to 1/2 and then 1/3, the second's from 1/2 to 1/3, and the third enters at 1/3.
        for (int i = 0; i < moments.size(); ++i) {
            GpuScene scene;
            scene.canvasSize = sample.size();
            GpuLayer layer = fullLayer(sample);
            tovel::EffectInstance effect;
            effect.name = package.id;
            effect.catalogId = package.id;
            effect.parameters = CardPictures::effectSetting(package.id);
            layer.effects = {effect};
            layer.timeUs = moments[i];
            GpuScene::Item item;
            item.layer = layer;
            scene.items = {item};
            // Each moment over those before it at the share that leaves them equal in the blend.
            painter.setOpacity(1.0 / (i + 1));
            painter.drawImage(0, 0, GpuCompositor::render(scene));
        }
        painter.end();
        ok = save(picture.scaled(thumbnailSize, thumbnailSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation),
                  QDir(package.pipeline.baseDir).filePath("thumbnail.png"))
             && ok;
    }
    return ok;
}

bool transitionStrips(const QString &root)
{
    TransitionCatalog::reload({root});
    const QImage from = CardPictures::eveningPicture(renderSize);
    const QImage to = CardPictures::dayPicture(renderSize);
    bool ok = true;
    for (const TransitionPackage &listed : TransitionCatalog::transitions()) {
        // The shared pointer is fetched because the scene item below needs shared ownership of the
        // package, which the reference from the list cannot give.
        const std::shared_ptr<const TransitionPackage> package = TransitionCatalog::find(listed.id);
        QImage strip(stripCell * stripFrames, stripCell, QImage::Format_RGBA8888);
        QPainter painter(&strip);
        tovel::Transition transition;
        transition.kind = package->id;
        for (int i = 0; i < stripFrames; ++i) {
            GpuScene scene;
            scene.canvasSize = from.size();
            GpuScene::Item item;
            item.kind = 1;
            item.from = fullLayer(from);
            item.to = fullLayer(to);
            item.transitionId = QStringLiteral("transition:") + package->id;
            // This pointer leads to the pipeline inside the package but shares ownership of the
            // whole package, so the pipeline stays valid for as long as the item holds it.
            item.pipeline = std::shared_ptr<const EffectPipeline>(package, &package->pipeline);
            item.params = TransitionCatalog::parameterValues(transition, *package);
            // Dividing by 9 rather than 10 makes the strip include both ends: cell 0 is at 0.0 and
            // cell 9 at 1.0. Cell 3 is at 1/3, with a time of 166666.
            item.progress = double(i) / (stripFrames - 1);
            item.timeUs = qint64(item.progress * 500000);
            scene.items = {item};
            const QImage frame = GpuCompositor::render(scene);
            painter.drawImage(QRect(i * stripCell, 0, stripCell, stripCell),
                              frame.scaled(stripCell, stripCell, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
        }
        painter.end();
        ok = save(strip, QDir(package->pipeline.baseDir).filePath("preview_strip.png")) && ok;
    }
    return ok;
}

} // namespace

// Exits with 2 for missing arguments, 1 when OpenGL is missing or any picture failed, and 0
// otherwise. The first folder is expected to hold "effects" and "transitions"; each further
// argument is itself a folder of effects.
int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: tovel_content_previews <content folder> [<effect folder>...]\n");
        return 2;
    }
    if (!GpuCompositor::isAvailable()) {
        std::fprintf(stderr, "OpenGL is needed (run under a display)\n");
        return 1;
    }
    const QDir content(QString::fromLocal8Bit(argv[1]));
    bool ok = effectThumbnails(content.filePath("effects"));
    for (int i = 2; i < argc; ++i)
        ok = effectThumbnails(QString::fromLocal8Bit(argv[i])) && ok;
    ok = transitionStrips(content.filePath("transitions")) && ok;
    return ok ? 0 : 1;
}
