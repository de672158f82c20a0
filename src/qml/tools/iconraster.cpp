// Build tool: rasterises stroke icons drawn in "currentColor" into square white masks, one PNG per
// SVG, named after the SVG. The drawing is carried by the alpha channel alone, so that the interface
// can tint one file into any colour.
//
//   iconraster <output dir> <edge in pixels> <file.svg>...
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include <cstdio>

namespace {

bool rasterise(const QString &svgPath, const QString &pngPath, int edge, QString *error)
{
    QFile file(svgPath);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("cannot read %1").arg(svgPath);
        return false;
    }
    // Draw in white; the colour is replaced by the tint at draw time anyway.
    QByteArray svg = file.readAll();
    svg.replace("currentColor", "#ffffff");
    QSvgRenderer renderer(svg);
    if (!renderer.isValid()) {
        *error = QStringLiteral("%1 is no valid SVG").arg(svgPath);
        return false;
    }

    QImage canvas(edge, edge, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::transparent);
    {
        QPainter painter(&canvas);
        painter.setRenderHint(QPainter::Antialiasing);
        renderer.render(&painter, QRectF(0, 0, edge, edge));
    }

    // Whatever the drawing's own colours, every pixel that shows becomes white at its coverage,
    // and every other pixel fully transparent black.
    QImage mask(edge, edge, QImage::Format_ARGB32);
    for (int y = 0; y < edge; ++y) {
        const auto *in = reinterpret_cast<const QRgb *>(canvas.constScanLine(y));
        auto *out = reinterpret_cast<QRgb *>(mask.scanLine(y));
        for (int x = 0; x < edge; ++x) {
            const int alpha = qAlpha(in[x]);
            out[x] = alpha ? qRgba(255, 255, 255, alpha) : qRgba(0, 0, 0, 0);
        }
    }
    if (!mask.save(pngPath, "PNG")) {
        *error = QStringLiteral("cannot write %1").arg(pngPath);
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    bool edgeOk = false;
    const int edge = args.size() > 2 ? args.at(2).toInt(&edgeOk) : 0;
    if (args.size() < 4 || !edgeOk || edge <= 0) {
        std::fprintf(stderr, "usage: iconraster <output dir> <edge in pixels> <file.svg>...\n");
        return 2;
    }
    const QDir outDir(args.at(1));
    if (!QDir().mkpath(outDir.path())) {
        std::fprintf(stderr, "iconraster: cannot create %s\n", qPrintable(outDir.path()));
        return 1;
    }
    for (qsizetype i = 3; i < args.size(); ++i) {
        const QString pngPath = outDir.filePath(QFileInfo(args.at(i)).completeBaseName() + ".png");
        QString error;
        if (!rasterise(args.at(i), pngPath, edge, &error)) {
            std::fprintf(stderr, "iconraster: %s\n", qPrintable(error));
            return 1;
        }
    }
    return 0;
}
