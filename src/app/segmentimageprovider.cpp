/*
 * Two file-level images act as slots that the static calls write and read, so whatever instance
 * the engine owns serves the same pictures. Each getter returns a QImage by value while the lock
 * is held, so a later set or clear leaves that copy untouched. Scaling happens in serveSlotImage
 * after the lock is released.
 */
#include "app/segmentimageprovider.h"

#include "app/slotimage.h"

#include <QMutex>
#include <QMutexLocker>

namespace {

QImage segmentFrame;
QImage segmentMask;
QMutex segmentMutex;

} // namespace

SegmentImageProvider::SegmentImageProvider() : QQuickImageProvider(QQmlImageProviderBase::Image) {}

void SegmentImageProvider::setFrameImage(const QImage &image)
{
    QMutexLocker lock(&segmentMutex);
    segmentFrame = image;
}

void SegmentImageProvider::setMaskImage(const QImage &image)
{
    QMutexLocker lock(&segmentMutex);
    segmentMask = image;
}

QImage SegmentImageProvider::frameImage()
{
    QMutexLocker lock(&segmentMutex);
    return segmentFrame;
}

QImage SegmentImageProvider::maskImage()
{
    QMutexLocker lock(&segmentMutex);
    return segmentMask;
}

void SegmentImageProvider::clearImages()
{
    QMutexLocker lock(&segmentMutex);
    segmentFrame = QImage();
    segmentMask = QImage();
}

QImage SegmentImageProvider::requestImage(const QString &id, QSize *size, const QSize &requestedSize)
{
    // "frame?rev=3" gives the key "frame".
    const QString key = id.section(QLatin1Char('?'), 0, 0);
    QImage image;
    if (key == QLatin1String("frame"))
        image = frameImage();
    else if (key == QLatin1String("mask"))
        image = maskImage();
    return serveSlotImage(image, size, requestedSize);
}
