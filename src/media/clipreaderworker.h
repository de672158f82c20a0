#pragma once

#include "media/clipdecoder.h"
#include "media/mediafileversion.h"
#include "media/nv12frame.h"
#include "model/timeus.h"

#include <QAtomicInt>
#include <QImage>
#include <QMutex>
#include <QObject>

// Decodes one media file on its reader thread. The registry creates it, moves it to the thread and
// invokes its slots by name: queued, or blocking queued when it needs the result.
class ClipReaderWorker : public QObject {
    Q_OBJECT
public:
    ClipReaderWorker() = default;
    ~ClipReaderWorker() override;

public slots:
    void openPath(const QString &path);
    void closePath();
    QImage decodeVideo(tovel::TimeUs sourceUs, int maxWidth, int maxHeight);
    Nv12Frame decodeVideoNv12(tovel::TimeUs sourceUs, int maxWidth, int maxHeight);
    int decodeAudio(tovel::TimeUs sourceStartUs, int sampleCount, int outputSampleRate, float *interleavedStereoOut);
    void prefetchNextVideo(int maxWidth, int maxHeight);
    void prefetchNextVideoNv12(int maxWidth, int maxHeight, tovel::TimeUs readAheadUs);
    // Closes the file and opens it again when it is no longer what was opened (deleted, written
    // over, made again or put back): what was decoded of the old one goes with it.
    void reopenIfChanged();
    // Lets go of the video decoder, its converters and the pictures kept for reuse; the file stays
    // open, and the next request opens a decoder again.
    void releaseVideoDecoder();

private:
    friend class ClipReaderRegistry;
    friend class ClipReaderTestAccess;

    ClipDecoder decoder;
    QString openedPath;             // as openPath was given it
    MediaFileVersion openedVersion; // of that file when it was opened
    QMutex mutex; // around every use of decoder and the two above
    // 1 while a prefetchNextVideoNv12 call waits in this worker's event queue; set from 0 to 1 by
    // compare-and-swap by whoever posts it, cleared by the call when it starts.
    QAtomicInt nv12PrefetchQueued;
};
