// Draws the card pictures of the shipped packages with the real renderer: a thumbnail for each
// video effect (the effect on a painted sample picture) and a preview strip for each transition
// (ten moments of it between two painted pictures). Run by hand after a package changes:
//   tovel_content_previews <content folder> [<more effect folders>...]
#include "compositor/effectcatalog.h"
#include "compositor/gpueffectexecutor.h"
#include "compositor/gpucompositor.h"
#include "compositor/transitioncatalog.h"

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <cmath>
#include <cstdio>

namespace {

// Size the pictures are drawn at before they are scaled down to the card. Parameters keep their
// defaults, pixel sizes included, so on this small picture the card shows each effect clearly.
constexpr int renderSize = 384;
// A moment at which the pulsing effects are near a beat.
constexpr qint64 thumbnailTimeUs = 1030000;
constexpr int thumbnailSize = 128;
constexpr int stripCell = 96;
constexpr int stripFrames = 10;

void hills(QPainter &p, int s, const QColor &colour, double base, double height, double phase)
{
    QPainterPath path(QPointF(0, s));
    for (int x = 0; x <= s; x += 4) {
        const double t = double(x) / s;
        path.lineTo(x, s * (base - height * (0.5 + 0.3 * std::sin(t * 7.0 + phase) + 0.2 * std::sin(t * 17.0 + phase))));
    }
    path.lineTo(s, s);
    p.fillPath(path, colour);
}

// An evening landscape: warm sky, low sun, dark hills and a lake.
QImage eveningPicture(int s)
{
    QImage image(s, s, QImage::Format_RGBA8888);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, s * 0.62);
    sky.setColorAt(0.0, QColor(38, 44, 110));
    sky.setColorAt(0.55, QColor(214, 96, 92));
    sky.setColorAt(1.0, QColor(255, 190, 110));
    p.fillRect(0, 0, s, s, sky);
    QRadialGradient sun(s * 0.62, s * 0.5, s * 0.14);
    sun.setColorAt(0.0, QColor(255, 248, 210));
    sun.setColorAt(0.55, QColor(255, 226, 140));
    sun.setColorAt(1.0, QColor(255, 190, 110, 0));
    p.setBrush(sun);
    p.setPen(Qt::NoPen);
    p.drawEllipse(QPointF(s * 0.62, s * 0.5), s * 0.14, s * 0.14);
    hills(p, s, QColor(92, 52, 96), 0.66, 0.16, 0.4);
    hills(p, s, QColor(48, 28, 62), 0.74, 0.10, 2.1);
    QLinearGradient lake(0, s * 0.74, 0, s);
    lake.setColorAt(0.0, QColor(200, 110, 96));
    lake.setColorAt(1.0, QColor(40, 36, 90));
    p.fillRect(QRectF(0, s * 0.8, s, s * 0.2), lake);
    p.setPen(Qt::NoPen);
    for (int i = 0; i < 9; ++i) {
        const double x = s * (0.04 + 0.05 * i + (i > 4 ? 0.45 : 0.0));
        const double h = s * (0.1 + 0.03 * ((i * 5) % 3));
        QPainterPath pine;
        pine.moveTo(x, s * 0.8 - h);
        pine.lineTo(x - h * 0.28, s * 0.8);
        pine.lineTo(x + h * 0.28, s * 0.8);
        p.fillPath(pine, QColor(22, 16, 34));
    }
    p.setBrush(QColor(255, 250, 235));
    for (int i = 0; i < 14; ++i)
        p.drawEllipse(QPointF(s * std::fmod(0.13 + i * 0.377, 1.0), s * std::fmod(0.05 + i * 0.113, 0.3)), s / 200.0, s / 200.0);
    p.setPen(QPen(QColor(30, 24, 50), s / 160.0));
    p.setBrush(Qt::NoBrush);
    for (const QPointF b : {QPointF(0.3, 0.3), QPointF(0.36, 0.26), QPointF(0.4, 0.33)}) {
        QPainterPath bird(QPointF(b.x() * s - s * 0.025, b.y() * s));
        bird.quadTo(QPointF(b.x() * s - s * 0.012, b.y() * s - s * 0.015), QPointF(b.x() * s, b.y() * s));
        bird.quadTo(QPointF(b.x() * s + s * 0.012, b.y() * s - s * 0.015), QPointF(b.x() * s + s * 0.025, b.y() * s));
        p.drawPath(bird);
    }
    p.setPen(QPen(QColor(255, 220, 160), s / 128.0));
    for (int i = 0; i < 6; ++i)
        p.drawLine(QPointF(s * (0.5 + 0.02 * i), s * (0.83 + 0.025 * i)), QPointF(s * (0.74 - 0.02 * i), s * (0.83 + 0.025 * i)));
    return image;
}

// A bright day: blue sky with clouds, green fields and a red-roofed house.
QImage dayPicture(int s)
{
    QImage image(s, s, QImage::Format_RGBA8888);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, s * 0.6);
    sky.setColorAt(0.0, QColor(60, 140, 226));
    sky.setColorAt(1.0, QColor(176, 220, 250));
    p.fillRect(0, 0, s, s, sky);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 235));
    for (const QPointF c : {QPointF(0.25, 0.2), QPointF(0.33, 0.17), QPointF(0.4, 0.21), QPointF(0.72, 0.3), QPointF(0.8, 0.28)})
        p.drawEllipse(QPointF(c.x() * s, c.y() * s), s * 0.08, s * 0.05);
    hills(p, s, QColor(110, 180, 80), 0.68, 0.12, 1.0);
    hills(p, s, QColor(60, 140, 60), 0.8, 0.08, 3.0);
    p.setBrush(QColor(245, 236, 214));
    p.drawRect(QRectF(s * 0.58, s * 0.56, s * 0.16, s * 0.12));
    QPainterPath roof;
    roof.moveTo(s * 0.56, s * 0.56);
    roof.lineTo(s * 0.66, s * 0.47);
    roof.lineTo(s * 0.76, s * 0.56);
    p.fillPath(roof, QColor(196, 52, 44));
    p.setBrush(QColor(70, 90, 130));
    p.drawRect(QRectF(s * 0.62, s * 0.6, s * 0.035, s * 0.035));
    p.drawRect(QRectF(s * 0.68, s * 0.6, s * 0.035, s * 0.035));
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
    QImage picture = dayPicture(s);
    QPainter painter(&picture);
    painter.drawImage(0, 0, trail);
    painter.end();
    return picture.scaled(thumbnailSize, thumbnailSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

bool effectThumbnails(const QString &root)
{
    EffectCatalog::reload({root});
    const QImage sample = eveningPicture(renderSize);
    bool ok = true;
    for (const EffectPackage &package : EffectCatalog::effects()) {
        if (package.id == QLatin1String("time_echo")) {
            ok = save(timeEchoThumbnail(package), QDir(package.pipeline.baseDir).filePath("thumbnail.png")) && ok;
            continue;
        }
        if (!package.gpu)
            continue;
        GpuScene scene;
        scene.canvasSize = sample.size();
        GpuLayer layer = fullLayer(sample);
        tovel::EffectInstance effect;
        effect.name = package.id;
        effect.catalogId = package.id;
        layer.effects = {effect};
        layer.timeUs = thumbnailTimeUs;
        GpuScene::Item item;
        item.layer = layer;
        scene.items = {item};
        const QImage picture = GpuCompositor::render(scene).scaled(thumbnailSize, thumbnailSize, Qt::IgnoreAspectRatio,
                                                                   Qt::SmoothTransformation);
        ok = save(picture, QDir(package.pipeline.baseDir).filePath("thumbnail.png")) && ok;
    }
    return ok;
}

bool transitionStrips(const QString &root)
{
    TransitionCatalog::reload({root});
    const QImage from = eveningPicture(renderSize);
    const QImage to = dayPicture(renderSize);
    bool ok = true;
    for (const TransitionPackage &listed : TransitionCatalog::transitions()) {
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
            item.pipeline = std::shared_ptr<const EffectPipeline>(package, &package->pipeline);
            item.params = TransitionCatalog::parameterValues(transition, *package);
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
