#pragma once

#include "media/nv12frame.h"
#include "model/timeus.h"

#include <QImage>
#include <QList>
#include <QMutex>
#include <QSet>
#include <QString>

#include <atomic>
#include <map>

class ClipReaderWorker;
class QThread;

// One frame the compositor will soon want.
struct VideoFrameRequest {
    QString path;            // the same string later passed to decodeVideoNv12
    tovel::TimeUs sourceUs = 0;
    int maxWidth = 0;
    int maxHeight = 0;
};

// The process-wide way to decoded pictures and sound. Each media file gets up to two readers (video
// and audio), each a thread of its own with one ClipReaderWorker; callers on any thread but a reader
// thread ask by path and wait for the answer. Readers live until process exit (a changed file is
// opened again by the same reader). A file that cannot be opened or decoded gives the empty result
// (null image, empty frame, 0 frames), with no message.
class ClipReaderRegistry {
public:
    static ClipReaderRegistry &instance();

    // RGBA8888 at most about maxWidth × maxHeight (never enlarged), or a null image.
    QImage decodeVideo(const QString &path, tovel::TimeUs sourceUs, int maxWidth, int maxHeight);
    // As decodeVideo, in NV12 with even sides; the empty frame on failure.
    Nv12Frame decodeVideoNv12(const QString &path, tovel::TimeUs sourceUs, int maxWidth, int maxHeight);
    // Interleaved stereo float at outputSampleRate; sampleCount stereo frames fit the buffer. Returns
    // the frames written (fewer at the end of the stream).
    int decodeAudio(const QString &path, tovel::TimeUs sourceStartUs, int sampleCount, int outputSampleRate,
                    float *interleavedStereoOut);
    // Starts opening the files on their reader threads without waiting.
    void ensureReaders(const QSet<QString> &videoPaths, const QSet<QString> &audioPaths);
    // How far ahead of the last NV12 request each video reader decodes (negative counts as 0).
    void setReadAheadUs(tovel::TimeUs readAheadUs);
    // Queues decodes of frames that will be asked for soon; returns without waiting.
    void prefetchVideoNv12(const QList<VideoFrameRequest> &requests);
    // Has every reader whose file changed on disk since it was opened (deleted, written over, made
    // again, put back) close it and open it anew, before the requests that come after this call;
    // returns without waiting. What a reader decoded of the old file is gone with it.
    void reopenChangedFiles();
    // Has every video reader let go of its decoder and the pictures it keeps for reuse, and waits
    // for that: after a run at sizes that nothing asks for again (an export), their memory goes back
    // at once. The next request of a reader opens its decoder again.
    void releaseVideoDecoders();

    ClipReaderRegistry(const ClipReaderRegistry &) = delete;
    ClipReaderRegistry &operator=(const ClipReaderRegistry &) = delete;

private:
    friend class ClipReaderTestAccess;

    struct ClipReader {
        QThread *thread = nullptr;        // owned; plain, no parent, no name
        ClipReaderWorker *worker = nullptr; // owned; lives on thread
        void close();
    };
    using ReaderMap = std::map<QString, ClipReader *>;

    ClipReaderRegistry() = default;
    ~ClipReaderRegistry();

    // With the mutex held; null once the registry is being destroyed.
    ClipReaderWorker *readerFor(ReaderMap &map, const QString &path);
    void queueNv12Prefetch(ClipReaderWorker *worker, int maxWidth, int maxHeight, tovel::TimeUs readAheadUs);

    QMutex mutex; // guards the two maps and shuttingDown; never held across a blocking call
    std::atomic<tovel::TimeUs> readAheadUs{0};
    ReaderMap videoReaders;
    ReaderMap audioReaders;
    bool shuttingDown = false; // set by the destructor: requests from then on get empty answers
};
