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

QString stillImageReadProblem(const QString &path)
{
    QImageReader reader(path);
    reader.setDecideFormatFromContent(true);
    reader.setAutoTransform(true);
    if (!reader.canRead()) {
        const QString reason = reader.errorString();
        return reason.isEmpty() ? QStringLiteral("no image reader takes it") : reason;
    }
    const QSize stored = reader.size();
    if (!stored.isValid()) {
        // A reader that cannot tell the size without decoding: only decoding tells.
        if (!reader.read().isNull())
            return {};
        const QString reason = reader.errorString();
        return reason.isEmpty() ? QStringLiteral("its picture data cannot be decoded") : reason;
    }
    const qint64 limit = qint64(QImageReader::allocationLimit()) * 1024 * 1024;
    if (limit <= 0 || qint64(stored.width()) * stored.height() * 4 <= limit)
        return {};
    // Past the limit at its own size: JPEG and PNG read reduced, within it, for all but the largest.
    // As small as a thumbnail, the smallest any reader of ours asks for.
    if (!readStillImage(reader, QSize(320, 320)).isNull())
        return {};
    return QStringLiteral("too large to read, at %1\u00d7%2 pixels").arg(stored.width()).arg(stored.height());
}
