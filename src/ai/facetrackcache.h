#pragma once

#include "ai/facetrack.h"

#include <QDateTime>
#include <QString>

#include <memory>

// A file's modification time and size when it was read, and the track it gave (null when the load
// failed, so that a broken file is not read again until it changes).
struct FaceTrackCacheEntry {
    QDateTime modified;
    qint64 size = 0;
    std::shared_ptr<tovel::FaceTrack> track;
};

// The process-wide cache of face track files by path, exactly as given. Entries are kept for the
// life of the process and refreshed when a file's time or size changes. Safe on any thread.
class FaceTrackCache {
public:
    // The track of a file, null when there is no file or it does not load.
    static std::shared_ptr<tovel::FaceTrack> get(const QString &path);
};
