/*
 * Keeps one picture for the whole process behind a mutex, written by the static calls and read for
 * each image request.
 */
#include "app/clippreviewimageprovider.h"

#include "app/slotimage.h"

#include <QMutex>
#include <QMutexLocker>

namespace {

QImage previewFrame;
QMutex previewMutex;

} // namespace

ClipPreviewImageProvider::ClipPreviewImageProvider() : QQuickImageProvider(QQmlImageProviderBase::Image) {}

void ClipPreviewImageProvider::setFrame(const QImage &image)
{
    QMutexLocker lock(&previewMutex);
    previewFrame = image;
}

QImage ClipPreviewImageProvider::frame()
{
    QMutexLocker lock(&previewMutex);
    return previewFrame;
}

void ClipPreviewImageProvider::clearFrame()
{
    QMutexLocker lock(&previewMutex);
    previewFrame = QImage();
}

QImage ClipPreviewImageProvider::requestImage(const QString &, QSize *size, const QSize &requestedSize)
{
    // frame() returns its own QImage and releases the mutex first, so serving a request does not
    // hold up setFrame().
    return serveSlotImage(frame(), size, requestedSize);
}
