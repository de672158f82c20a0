#include "media/stillimagereader.h"

#include <algorithm>

QImage readStillImage(QImageReader &reader, QSize bounds, Qt::AspectRatioMode mode)
{
    const QSize stored = reader.size();
    // A 1-bit picture is read whole: the reader would scale it by picking pixels, turning fine
    // patterns into noise, and at a bit a pixel it stays small in memory.
    const QImage::Format format = reader.imageFormat();
    const bool oneBit = format == QImage::Format_Mono || format == QImage::Format_MonoLSB;
    if (!oneBit && stored.isValid() && !stored.isEmpty() && bounds.width() > 0 && bounds.height() > 0) {
        // The reader scales the picture as stored and turns it afterwards.
        const bool turned =
            reader.autoTransform() && (reader.transformation() & QImageIOHandler::TransformationRotate90);
        const QSize shown = turned ? stored.transposed() : stored;
        QSize fitted = shown.scaled(bounds, mode);
        fitted = QSize(std::max(1, fitted.width()), std::max(1, fitted.height()));
        if (fitted.width() < shown.width() || fitted.height() < shown.height())
            reader.setScaledSize(turned ? fitted.transposed() : fitted);
    }
    return reader.read();
}
