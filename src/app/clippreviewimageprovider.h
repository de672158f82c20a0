#pragma once

#include <QImage>
#include <QQuickImageProvider>

// "image://clippreview/frame?rev=N": the clip preview player's current picture, parked in a
// process-wide slot with a mutex of its own. Every id gets the same picture. The slot calls are safe
// on any thread.
class ClipPreviewImageProvider : public QQuickImageProvider {
public:
    ClipPreviewImageProvider();

    static void setFrame(const QImage &image);
    static QImage frame();
    static void clearFrame();

    // An empty slot gives a null image of size -1 x -1; a requested size fits the picture inside it.
    QImage requestImage(const QString &id, QSize *size, const QSize &requestedSize) override;
};
