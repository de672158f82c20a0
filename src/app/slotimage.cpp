/*
 * Scales a picture and reports its final size.
 */
#include "app/slotimage.h"

QImage serveSlotImage(QImage image, QSize *size, const QSize &requestedSize)
{
    if (size)
        *size = QSize();
    if (image.isNull())
        return QImage();
    // A 400 x 200 picture requested at 100 x 100 becomes 100 x 50.
    if (requestedSize.isValid() && requestedSize.width() > 0 && requestedSize.height() > 0)
        image = image.scaled(requestedSize, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    if (size)
        *size = image.size();
    return image;
}
