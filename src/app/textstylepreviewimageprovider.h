#pragma once

#include <QQuickImageProvider>

// "image://textstyle/<preset id>": a transparent card showing the sample text drawn in that built-in
// text style, 240 x 108 unless a size is asked for (each side on its own). Any thread.
class TextStylePreviewImageProvider : public QQuickImageProvider {
public:
    TextStylePreviewImageProvider();

    static QString sampleText();

    // An id that names no preset (exact case) gives a null image of size -1 x -1.
    QImage requestImage(const QString &id, QSize *size, const QSize &requestedSize) override;
};
