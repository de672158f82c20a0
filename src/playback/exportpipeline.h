#pragma once

#include "model/project.h"
#include "playback/exportsettings.h"

#include <QSize>
#include <QString>

#include <functional>

struct AVCodecContext;
struct AVFormatContext;
struct AVFrame;
struct AVPacket;
struct AVStream;

namespace tovel {

// Renders the whole project into one video file with sound: every frame through the frame
// compositor, the sound through the timeline mixdown, encoded with the encoders of the settings'
// codec rows and muxed into the container the file name's suffix names. Written to path + ".part"
// and moved over path in one rename at the end, so a file at path is either the old one or the
// complete new one. Decoding (the media readers), compositing (this thread and the GL thread, a few
// frames drawn ahead of their read-back) and encoding (a thread of its own) overlap. progress gets
// frameIndex / frameCount before each frame and cancels by returning false. Returns true when the
// file is complete; otherwise error (may be null) holds the reason and no ".part" file is left. A
// canvas or output too large for the encoder path is refused before anything is made. Whatever the
// end, the pictures kept for reuse at the export's sizes (by the GL runtime, the still reader, the
// text renderer and the media readers) are let go, and the memory goes back to the system.
bool exportProjectVideo(const Project &project, const ExportSettings &settings, const QString &path, QString *error,
                        const std::function<bool(double)> &progress);

// Why pictures of these sizes cannot go through the encoder path (the compositor's picture of the
// canvas size into the scaler, the scaler's picture of the output size into the encoder), naming
// the largest size of the same proportions that FFmpeg takes; empty when both can.
QString exportPictureSizeRefusal(QSize canvas, QSize output);

// Encoder set-up from a codec row and the settings.
void applyRateControl(AVCodecContext *encoder, const ExportVideoCodec &row, const ExportSettings &settings);
void applyEncoderPreset(AVCodecContext *encoder, const ExportVideoCodec &row, const ExportSettings &settings);
// Sends frame (null flushes) and writes every packet the encoder gives; false with the message.
bool encodeAndWritePackets(AVFormatContext *format, AVCodecContext *encoder, AVStream *stream, AVFrame *frame,
                           AVPacket *packet, QString *error);
// Interleaved stereo float into an audio frame of the given sample format.
void convertAudioSamples(AVFrame *frame, int sampleFormat, const float *interleaved, int frameCount);

} // namespace tovel
