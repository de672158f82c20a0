#pragma once

#include <QString>

// How a media file is read: pictures by Qt's image readers (the stills of picture clips), anything
// else by FFmpeg.
enum class MediaReading { Stream, Picture };

// Why the file at path cannot be read the way it will be, in the reader's words (FFmpeg's for a
// container it cannot open, the image reader's for a picture, "too large to read" for one past the
// allocation limit); empty when it can, or when it is not there (what the caller tells apart).
// Remembered per version of the file (MediaFileVersion): asked again for an unchanged file it opens
// nothing, so that the interface's thread may ask. Any thread.
QString mediaReadProblem(const QString &path, MediaReading reading);
