/*
 * Turns an id into a path and an optional tile choice, reads the picture near the size needed,
 * cuts out the tile, then scales it. The size is cleared first, so each early return reports an
 * invalid one.
 */
#include "app/tovelimageprovider.h"

#include "media/stillimagereader.h"

#include <QFileInfo>
#include <QImageReader>
#include <QUrl>
#include <QUrlQuery>

#include <algorithm>

TovelImageProvider::TovelImageProvider() : QQuickImageProvider(QQmlImageProviderBase::Image) {}

QImage TovelImageProvider::requestImage(const QString &id, QSize *size, const QSize &requestedSize)
{
    if (size)
        *size = QSize();

    QString encodedPath = id;
    // Without a query the frame stays -1 and the count 0, which selects the whole picture.
    int frame = -1;
    int count = 0;
    const qsizetype query = id.indexOf(QLatin1Char('?'));
    if (query >= 0) {
        encodedPath = id.left(query);
        const QUrlQuery items(id.mid(query + 1));
        // A missing or malformed number reads as 0.
        frame = items.queryItemValue(QStringLiteral("frame")).toInt();
        count = items.queryItemValue(QStringLiteral("count")).toInt();
    }

    // Decoding comes after the split, so a "%3F" in a file name becomes "?" without starting a
    // query.
    QString path = QUrl::fromPercentEncoding(encodedPath.toUtf8());
    if (path.isEmpty())
        return QImage();
    // Resources are not on disk: "qrc:/x" is read as ":/x".
    if (path.startsWith(QLatin1String("qrc:/")))
        path = path.mid(3);
    else if (!path.startsWith(QLatin1String(":/")) && !QFileInfo::exists(path))
        return QImage();

    const bool tile = count >= 1 && frame >= 0;
    const bool sized = requestedSize.isValid() && requestedSize.width() > 0 && requestedSize.height() > 0;
    // Read at the size asked for (a strip at its tiles' size), so that a large picture reads at all.
    QSize readSize;
    if (sized) {
        readSize = requestedSize;
        // Three tiles asked for at 100 wide read a strip 300 wide; the 64-bit product and the cap
        // keep a huge count from overflowing int.
        if (tile)
            readSize.setWidth(int(std::min<qint64>(qint64(requestedSize.width()) * count, 1 << 24)));
    }
    QImageReader reader(path);
    QImage image = readStillImage(reader, readSize, Qt::KeepAspectRatioByExpanding);
    if (image.isNull())
        return QImage();

    // A picture narrower than the count would give tiles of width 0, so it is served whole.
    if (tile && image.width() >= count) {
        const int tileWidth = image.width() / count;
        // A 1000-pixel strip of 3 has tiles 333 wide; frame 5 is clamped to 2 and starts at 666.
        image = image.copy(std::min(frame, count - 1) * tileWidth, 0, tileWidth, image.height());
    }
    if (sized)
        image = image.scaled(requestedSize, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    if (image.hasAlphaChannel())
        image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);

    if (size)
        *size = image.size();
    return image;
}
