#pragma once

#include <QQuickImageProvider>

// "image://tovel/<percent-encoded path>": an image file from disk or the resources (":/..." or
// "qrc:/..."), whole, or with "?frame=N&count=M" tile N of a horizontal strip of M tiles. The path is
// encoded whole, so the first literal "?" starts the query. Any thread; no state.
class TovelImageProvider : public QQuickImageProvider {
public:
    TovelImageProvider();

    // A missing or unreadable file gives a null image and the size -1 x -1. A requested size scales
    // the picture to cover it, keeping the aspect ratio; pictures with alpha come back premultiplied.
    QImage requestImage(const QString &id, QSize *size, const QSize &requestedSize) override;
};
