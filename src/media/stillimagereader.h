#pragma once

#include <QImage>
#include <QImageReader>
#include <QSize>
#include <QString>

// Reads a picture no larger than it is needed: one that would be scaled down to fit `bounds` (as
// `mode` fits it) is read at that size, which the decoders of large pictures do without holding the
// whole picture (JPEG decodes at a fraction of its size, PNG reduces row by row), so photos past
// Qt's image allocation limit read as well. `bounds` is in the orientation the reader gives (turned
// by the orientation tag when it transforms automatically). One that fits, a 1-bit picture or an
// empty `bounds` is read at its own size; the caller scales it.
QImage readStillImage(QImageReader &reader, QSize bounds, Qt::AspectRatioMode mode = Qt::KeepAspectRatio);

// Why the picture at path cannot be read, or empty when it can: the image reader's words when no
// reader takes it, and "too large to read, at W×H pixels" when it is past Qt's image allocation limit
// at its own size and its reader cannot read it reduced either. A picture whose size its header
// tells and that fits the limit is not decoded here.
QString stillImageReadProblem(const QString &path);
