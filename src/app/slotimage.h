#pragma once

#include <QImage>
#include <QSize>

// The answer of the image providers that serve a stored picture: a null image leaves the size
// -1 x -1; a requested size (both sides above 0) fits the picture inside it, keeping the aspect ratio.
QImage serveSlotImage(QImage image, QSize *size, const QSize &requestedSize);
