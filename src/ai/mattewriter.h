#pragma once

#include <QImage>
#include <QSize>
#include <QString>

#include <memory>

// Writes the masks of a subject cut-out as a matte video: an MP4 file with one H.264 stream whose
// luma carries each mask's grey levels unchanged (constant quantiser 0, chroma at 128), every frame a
// key frame so that the matte can be read back frame by frame. The file is written under its name
// plus ".part" and moved over the final name by finish; a writer given up or destroyed unfinished
// removes the partial file. One writer per cut-out job, used by one thread; opened once.
class MatteWriter {
public:
    MatteWriter();
    ~MatteWriter();
    MatteWriter(const MatteWriter &) = delete;
    MatteWriter &operator=(const MatteWriter &) = delete;

    // A fresh path "<application data>/mattes/<uuid>.mp4" (the folder is created); empty when there
    // is no application-data location.
    static QString newMattePath();

    // Prepares the encoder for frames of `size` at fpsNumerator / fpsDenominator frames per second and
    // writes the header to path + ".part". On failure everything built is released. `error` may be
    // null in every operation; a failure writes its message there.
    bool open(const QString &path, const QSize &size, int fpsNumerator, int fpsDenominator, QString *error);
    // Encodes one mask as the next frame: converted to 8-bit grey, scaled to the writer's size when it
    // differs.
    bool writeFrame(const QImage &mask, QString *error);
    // Flushes the encoder, writes the trailer and moves the file into place (replacing an older file
    // in one step). A second call after success does nothing.
    bool finish(QString *error);
    // Releases the encoder and deletes the partial file, unless the writer has finished.
    void abort();

private:
    struct Impl;
    bool drainPackets(QString *error);
    std::unique_ptr<Impl> d;
};
