/*
 * Copies the few values a frame scan needs, so that counting and decoding work without the clip or
 * the project.
 */
#include "controller/clipframescan.h"

#include "media/clipreaderregistry.h"

#include <algorithm>

ClipFrameScan ClipFrameScan::of(const tovel::Clip &clip, const tovel::Project &project)
{
    ClipFrameScan scan;
    scan.path = clip.path;
    scan.srcInUs = clip.srcInUs;
    scan.srcOutUs = clip.srcOutUs;
    // At least 1, since periodUs divides by it.
    scan.fps = std::max(1, project.fps);
    scan.width = project.width;
    scan.height = project.height;
    return scan;
}

qint64 ClipFrameScan::frameCount() const
{
    const tovel::TimeUs period = periodUs();
    // Rounds up, so a last partial period counts: at 30 fps the period is 33333, and a range of
    // 100000 gives 133332 / 33333 = 4 frames, the last starting at 99999.
    return (srcOutUs - srcInUs + period - 1) / period;
}

QImage ClipFrameScan::decodeFrame(qint64 i) const
{
    return ClipReaderRegistry::instance().decodeVideo(path, srcInUs + i * periodUs(), width, height);
}
