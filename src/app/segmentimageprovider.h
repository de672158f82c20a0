#pragma once

#include <QImage>
#include <QQuickImageProvider>

// "image://segment/frame" and "image://segment/mask" (a "?rev=" query is ignored): the frame and the
// mask of the subject cut-out session, parked in two process-wide slots under one mutex. The slot
// calls are safe on any thread; a request copies the picture out under the lock and scales its copy.
class SegmentImageProvider : public QQuickImageProvider {
public:
    SegmentImageProvider();

    static void setFrameImage(const QImage &image);
    static void setMaskImage(const QImage &image);
    static QImage frameImage();
    static QImage maskImage();
    // Both slots null, under one lock.
    static void clearImages();

    // Any key but "frame" and "mask" (exact case), and an empty slot, give a null image of size -1 x -1.
    QImage requestImage(const QString &id, QSize *size, const QSize &requestedSize) override;
};
