#pragma once

#include <QImage>
#include <QList>
#include <QSize>
#include <QString>

struct AVCodecContext;
struct AVFormatContext;
struct AVFrame;
struct AVPacket;
struct SwsContext;

// Small JPEG pictures of media files in the per-user cache folder "thumbnails": a thumbnail per file,
// an eight-frame filmstrip strip per video, frame stills and filmstrip tiles. The files are the
// cache: a usable file of the expected name is reused. Every picture is written under a temporary
// name in the same folder and renamed into place, so no half-written picture ever carries its final
// name. Reentrant; callers run these on pool threads. Empty results mean there is no picture.

QString thumbnailCacheDir();
// Names every file of one media file: a stable hash of the absolute path, the file's size and
// modification time, and the cache version (a file written anew over the same path is a new source).
QString thumbnailSourceKey(const QString &path);
QString thumbnailFilePath(const QString &path);
QString filmstripStripFilePath(const QString &path);
QString filmstripTilePath(const QString &path, int level, qint64 index);
// Exists and holds more than 128 bytes.
bool isUsableCacheFile(const QString &file);

// The size of a video's thumbnail: the display size (the width times the sample aspect ratio, when
// known, with the sides swapped for a quarter turn of display rotation) scaled to fit 320 × 320, never
// enlarged; 320 × 180 when the size is unknown. Every picture shows the video as displayed.
QSize videoThumbnailSize(int width, int height, int sarNum, int sarDen, int rotationDegrees = 0);

// kind "image" or "video"; any other kind makes nothing.
QString thumbnailFor(const QString &path, const QString &kind);
QString filmstripStripFor(const QString &path, const QString &kind);
QString frameStillFor(const QString &path, double seconds);
// The frame shown at a source time (not the key frame before it), as displayed and at the video's
// own size up to 3840 on either side, as a lossless PNG: a freeze frame holds it on screen at the
// canvas' size. Named by the microseconds, key + "_still_" + us + ".png".
QString exactFrameStillFor(const QString &path, double seconds);
// The indices whose tile exists afterwards: those already cached, in the given order, then the new
// ones in ascending order. Tile (level, index) shows the frame at index × 2^level seconds.
QList<qint64> renderFilmstripTiles(const QString &path, int level, const QList<qint64> &indices);
// Removes the oldest tiles until all tiles together take at most budgetBytes.
void purgeFilmstripTiles(qint64 budgetBytes);
// Removes every tile file of the media file at path (one that changed since its tiles were made).
void removeFilmstripTiles(const QString &path);

// The decoding steps.
bool openFirstVideoStream(const QString &path, AVFormatContext **format, int *streamIndex, AVCodecContext **codec);
// The first frame after seeking backwards to timeUs (source time, from the file's time origin as
// mediatimeorigin.h gives it). The converter is kept in *scaler for the next picture of a batch (the
// caller frees it with sws_freeContext); a null scaler makes and frees one for this picture only.
bool decodeFrameAt(AVFormatContext *format, int streamIndex, AVCodecContext *codec, qint64 timeUs, QImage &out,
                   int width, int height, SwsContext **scaler = nullptr);
bool decodeNextFrameScaled(AVFormatContext *format, int streamIndex, AVCodecContext *codec, AVPacket *packet,
                           AVFrame *frame, QImage &out, int width, int height, SwsContext **scaler = nullptr);
bool writeFirstFrameJpeg(AVFormatContext *format, int streamIndex, AVCodecContext *codec, const QString &target,
                         int width, int height);
