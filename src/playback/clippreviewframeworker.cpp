/*
 * Decodes a requested picture on the worker's thread and emits it with its token, unless a newer
 * request has overtaken it.
 */
#include "playback/clippreviewframeworker.h"

#include "media/clipreaderregistry.h"

void ClipPreviewFrameWorker::decode(const QString &path, qlonglong sourceUs, int maxWidth, int maxHeight,
                                    qulonglong token)
{
    if (token < latestToken.load())
        return;
    const QImage image = ClipReaderRegistry::instance().decodeVideo(path, sourceUs, maxWidth, maxHeight);
    if (!image.isNull())
        emit decoded(image, token);
}
