// Build tool: draws the application icon from its SVG into a square PNG.
//
//   appicon <file.svg> <file.png> <edge in pixels>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include <cstdio>

int main(int argc, char **argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: appicon <file.svg> <file.png> <edge>\n");
        return 2;
    }
    QSvgRenderer renderer(QString::fromLocal8Bit(argv[1]));
    const int edge = QByteArray(argv[3]).toInt();
    if (!renderer.isValid() || edge <= 0) {
        std::fprintf(stderr, "appicon: cannot draw %s\n", argv[1]);
        return 1;
    }
    QImage icon(edge, edge, QImage::Format_ARGB32_Premultiplied);
    icon.fill(Qt::transparent);
    {
        QPainter painter(&icon);
        painter.setRenderHint(QPainter::Antialiasing);
        renderer.render(&painter, QRectF(0, 0, edge, edge));
    }
    if (!icon.save(QString::fromLocal8Bit(argv[2]), "PNG")) {
        std::fprintf(stderr, "appicon: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
