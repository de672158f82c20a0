#include "app/tovelimageprovider.h"

#include <QFileInfo>
#include <QUrl>
#include <QUrlQuery>

#include <algorithm>

TovelImageProvider::TovelImageProvider() : QQuickImageProvider(QQmlImageProviderBase::Image) {}

QImage TovelImageProvider::requestImage(const QString &id, QSize *size, const QSize &requestedSize)
{
    if (size)
        *size = QSize();

    QString encodedPath = id;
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

    QString path = QUrl::fromPercentEncoding(encodedPath.toUtf8());
    if (path.isEmpty())
        return QImage();
    // Resources are not on disk: "qrc:/x" is read as ":/x".
    if (path.startsWith(QLatin1String("qrc:/")))
        path = path.mid(3);
    else if (!path.startsWith(QLatin1String(":/")) && !QFileInfo::exists(path))
        return QImage();

    QImage image(path);
    if (image.isNull())
        return QImage();

    if (count >= 1 && frame >= 0 && image.width() >= count) {
        const int tileWidth = image.width() / count;
        image = image.copy(std::min(frame, count - 1) * tileWidth, 0, tileWidth, image.height());
    }
    if (requestedSize.isValid() && requestedSize.width() > 0 && requestedSize.height() > 0)
        image = image.scaled(requestedSize, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    if (image.hasAlphaChannel())
        image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);

    if (size)
        *size = image.size();
    return image;
}
