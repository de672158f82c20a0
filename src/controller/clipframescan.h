#pragma once

#include "model/project.h"

#include <QImage>
#include <QString>

// What a job that goes through a clip's source frame by frame (cut-out, face detection) takes of the
// clip and the project when it starts: one frame per project frame period from the in point, each
// decoded at no more than the project's size.
struct ClipFrameScan {
    QString path;
    tovel::TimeUs srcInUs = 0;
    tovel::TimeUs srcOutUs = 0;
    int fps = 1;
    int width = 0;
    int height = 0;

    static ClipFrameScan of(const tovel::Clip &clip, const tovel::Project &project);
    // 1,000,000 / fps, whole microseconds; above 0 for any rate below a million.
    tovel::TimeUs periodUs() const { return 1000000 / fps; }
    // The frames that start inside the source range.
    qint64 frameCount() const;
    // Frame i, or a null image when it cannot be decoded. Blocks; from any thread.
    QImage decodeFrame(qint64 i) const;
};
