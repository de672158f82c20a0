/*
 * Runs the decoder for one file, one slot at a time, on the reader thread. The slots take the
 * mutex before touching the decoder. openPath records the path and file version that
 * reopenIfChanged later compares, and prefetchNextVideoNv12 keeps itself going by posting itself
 * again.
 */
#include "media/clipreaderworker.h"

#include "media/mediatesthooks.h"

#include <QMutexLocker>

#if defined(__SANITIZE_THREAD__)
#include <sanitizer/tsan_interface.h>
#endif

// ClipReader::close deletes the worker after its thread has ended, so this runs on the closing
// thread. The lock is released before the members are destroyed.
ClipReaderWorker::~ClipReaderWorker()
{
    QMutexLocker lock(&mutex);
    decoder.close();
}

void ClipReaderWorker::openPath(const QString &path)
{
    QMutexLocker lock(&mutex);
    openedPath = path;
    // Read before opening: if the file is replaced between the two lines, the recorded version is
    // the older one and the next reopenIfChanged notices.
    openedVersion = MediaFileVersion::of(path);
    decoder.open(path);
}

void ClipReaderWorker::reopenIfChanged()
{
    QMutexLocker lock(&mutex);
    if (openedPath.isEmpty())
        return;
    const MediaFileVersion now = MediaFileVersion::of(openedPath);
    if (now == openedVersion)
        return;
    decoder.close();
    // Stores the version read before the reopening, for the same reason as in openPath.
    openedVersion = now;
    decoder.open(openedPath);
}

void ClipReaderWorker::releaseVideoDecoder()
{
    QMutexLocker lock(&mutex);
    decoder.releaseVideoDecoder();
}

void ClipReaderWorker::closePath()
{
    QMutexLocker lock(&mutex);
    decoder.close();
}

QImage ClipReaderWorker::decodeVideo(tovel::TimeUs sourceUs, int maxWidth, int maxHeight)
{
    QMutexLocker lock(&mutex);
    QImage image;
    // On failure a fresh null image is returned, whatever the decoder left in this one.
    if (!decoder.decodeVideoWithFallback(sourceUs, image, maxWidth, maxHeight))
        return {};
    return image;
}

Nv12Frame ClipReaderWorker::decodeVideoNv12(tovel::TimeUs sourceUs, int maxWidth, int maxHeight)
{
    QMutexLocker lock(&mutex);
    Nv12Frame frame;
    if (!decoder.decodeVideoNv12WithFallback(sourceUs, frame, maxWidth, maxHeight))
        return {};
    return frame;
}

int ClipReaderWorker::decodeAudio(tovel::TimeUs sourceStartUs, int sampleCount, int outputSampleRate,
                                  float *interleavedStereoOut)
{
    QMutexLocker lock(&mutex);
#if defined(__SANITIZE_THREAD__)
    // The caller's buffer comes and goes through Qt's blocking queued call, a hand-over that
    // ThreadSanitizer cannot see (ClipReaderRegistry::decodeAudio tells it the other half).
    // Unseen, every sample would be a report of its own, each dropped by the suppressions only
    // after milliseconds of work.
    __tsan_acquire(interleavedStereoOut);
#endif
    // The count goes back as the decoder gave it; the registry clamps it.
    const int written = decoder.decodeAudio(sourceStartUs, sampleCount, outputSampleRate, interleavedStereoOut);
#if defined(__SANITIZE_THREAD__)
    __tsan_release(interleavedStereoOut);
#endif
    return written;
}

void ClipReaderWorker::prefetchNextVideo(int maxWidth, int maxHeight)
{
    QMutexLocker lock(&mutex);
    decoder.prefetchNextImage(maxWidth, maxHeight);
}

void ClipReaderWorker::prefetchNextVideoNv12(int maxWidth, int maxHeight, tovel::TimeUs readAheadUs)
{
#ifdef TOVEL_MEDIA_TEST_HOOKS
    mediatesthooks::countNv12PrefetchStarted();
#endif
    // Cleared before the step, so that a decode finishing from now on can queue the next prefetch.
    nv12PrefetchQueued.storeRelease(0);
    bool more = false;
    {
        QMutexLocker lock(&mutex);
        more = decoder.prefetchNv12(maxWidth, maxHeight, readAheadUs);
    }
    // One frame per step: requests posted meanwhile are served between two steps.
    if (more && nv12PrefetchQueued.testAndSetOrdered(0, 1)) {
#ifdef TOVEL_MEDIA_TEST_HOOKS
        mediatesthooks::countNv12PrefetchPosted();
#endif
        // Goes to the back of the queue with the same limits. The chain ends when prefetchNv12
        // returns false, or when another post has already set the flag and carries on instead.
        QMetaObject::invokeMethod(this, "prefetchNextVideoNv12", Qt::QueuedConnection, Q_ARG(int, maxWidth),
                                  Q_ARG(int, maxHeight), Q_ARG(tovel::TimeUs, readAheadUs));
    }
}
