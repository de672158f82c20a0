#pragma once

#include "ai/facelandmarks.h"

#include <QJsonArray>
#include <QList>
#include <QString>

namespace tovel {

// What the face detection job learned about the faces of one video clip: up to four face slots per
// scanned source frame, at a fixed frame rate from a start time in the clip's source. Stored as a
// compact JSON file; once loaded it is shared read-only between threads.
struct FaceTrack {
    // Frames per second of the scan; above 0 in every loaded track.
    int fps = 0;
    // Source time of frame 0, as the job recorded it. Sampling takes times relative to frame 0.
    qint64 startSrcUs = 0;
    // One list per scanned frame in time order; the index is the face slot. Lists may differ in length.
    QList<QList<FaceLandmarks>> frames;

    // The directory of face track files, created if needed; empty when it cannot be had.
    static QString trackDir();
    // A fresh file path in that directory; empty when the directory cannot be had.
    static QString newTrackPath();

    // Writes through path + ".part", renamed over path at the end (an older file stays until then,
    // and stays when the rename fails). error may be null.
    static bool save(const QString &path, const FaceTrack &track, QString *error);
    // error may be null. On a malformed entry, track->frames holds what was read before it.
    static bool load(const QString &path, FaceTrack *track, QString *error);

    // One face entry: an array of 24 numbers, the record's fields in order.
    static void writeFaceEntry(QJsonArray &frame, const FaceLandmarks &face);
    static bool parseFaceEntry(const QJsonArray &entry, FaceLandmarks *face);

    // The face of one slot at a time relative to frame 0, interpolated between frames.
    FaceLandmarks faceAt(qint64 relUs, int slot) const;
    // Every slot (as many as the longest frame holds) at that time.
    QList<FaceLandmarks> facesAt(qint64 relUs) const;
};

} // namespace tovel
