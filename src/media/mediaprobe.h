#pragma once

#include "model/timeus.h"

#include <QList>
#include <QString>

struct AVFormatContext;
struct AVStream;

// One stream of a media file as the probe reports it.
struct MediaStreamInfo {
    int kind = 3;             // 0 video, 1 audio, 2 subtitle, 3 anything else
    QString codecName;        // FFmpeg's short codec name, "unknown" without a descriptor
    tovel::TimeUs durationUs = 0; // the stream's, else the container's, else 0
    int width = 0;            // video: coded size
    int height = 0;
    double fps = 0.0;         // video: average frame rate; 0 when unknown
    int rotationDegrees = 0;  // video: clockwise display rotation, 0..359
    bool attachedPicture = false; // video: cover art rather than moving pictures
    int sampleRate = 0;       // audio
    int channels = 0;         // audio
};

struct MediaProbeResult {
    bool ok = false;          // the container opened and its stream information was read
    QString error;            // FFmpeg's text for the failure when not ok
    QString path;
    tovel::TimeUs durationUs = 0; // the container's; 0 when unknown
    QList<MediaStreamInfo> streams; // in the container's stream order
};

// Opens the file, reads its stream information, closes it again. Decodes nothing; reentrant.
MediaProbeResult probeMedia(const QString &path);

// The description of one stream of an opened container.
MediaStreamInfo mediaStreamInfo(const AVFormatContext *format, const AVStream *stream);

// The clockwise turn, in whole degrees 0..359, that shows a video stream's pictures as they are
// meant to be seen (its display matrix); 0 without one.
int displayRotationDegrees(const AVStream *stream);
