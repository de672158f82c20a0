#pragma once

#include <QString>

#include <memory>
#include <vector>

struct AVCodecContext;
struct AVFormatContext;
struct AVFrame;
struct AVPacket;
struct AVStream;

// Writes interleaved float samples as a 16-bit FLAC file, under the final name plus ".part" until it
// is complete. Use: makeFlacWriter, openFlacWriter, writeFlacSamples..., finishFlacWriter (or
// abortFlacWriter). Dropping an unfinished writer aborts it and removes the ".part" file.
struct AudioFileWriter {
    AVFormatContext *format = nullptr;
    AVCodecContext *codec = nullptr;
    AVStream *stream = nullptr;
    AVFrame *frame = nullptr;   // interleaved S16, frameSize samples per channel
    AVPacket *packet = nullptr;
    QString targetPath;
    QString partPath;           // targetPath + ".part": the file being written
    int channels = 2;
    int frameSize = 4608;       // samples per channel in one encoded frame
    qint64 nextPts = 0;         // in samples
    bool finished = false;
    std::vector<float> pending; // interleaved samples not yet encoded (less than one frame)
};

void deleteFlacWriter(AudioFileWriter *writer);

struct FlacWriterDeleter {
    void operator()(AudioFileWriter *writer) const { deleteFlacWriter(writer); }
};
using FlacWriterPtr = std::unique_ptr<AudioFileWriter, FlacWriterDeleter>;

FlacWriterPtr makeFlacWriter();
bool openFlacWriter(AudioFileWriter *writer, const QString &path, int sampleRate, int channels,
                    QString *error = nullptr);
// frames counts samples per channel.
bool writeFlacSamples(AudioFileWriter *writer, const float *interleaved, int frames, QString *error = nullptr);
// Encodes what is left as a shorter last frame, so the file holds exactly the samples written, and
// moves the file into place.
bool finishFlacWriter(AudioFileWriter *writer, QString *error = nullptr);
void abortFlacWriter(AudioFileWriter *writer);
void releaseFlacWriterFfmpeg(AudioFileWriter *writer);

// The release behind releaseFlacWriterFfmpeg, for any file writer holding these five objects: frees the
// frame, the packet and the codec context, closes the file and frees the format context; every
// pointer is null afterwards. Null pointers are skipped, so it may run on a partly built state.
void releaseWriterFfmpeg(AVFormatContext *&format, AVCodecContext *&codec, AVStream *&stream, AVFrame *&frame,
                         AVPacket *&packet);
