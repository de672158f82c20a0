/*
 * Each axis goes through the same one-dimensional fit, which counts the frame as part of what must
 * fit but returns only the content's length and start, and a refit repeats it from the window's
 * current size.
 */
#include "app/windowfit.h"

#include <algorithm>

namespace {

// One axis: the content's length and where its frame starts.
struct Span {
    int length;
    int start;
};

Span fitSpan(int length, int minimum, int areaStart, int areaLength, int frameBefore, int frameAfter)
{
    const int frame = frameBefore + frameAfter;
    // The minimum is applied last and wins over the area: a length of 1200 in an area of 1000 with
    // a frame of 8 + 8 gives 984, but with a minimum of 1100 it gives 1100, and free becomes -116.
    const int fitted = std::max(std::min(length, areaLength - frame), minimum);
    const int free = areaLength - frame - fitted;
    // Centred when it fits; otherwise from the area's start, so that its title stays reachable.
    const int frameStart = areaStart + std::max(0, free / 2);
    return {fitted, frameStart + frameBefore};
}

} // namespace

QRect fitWindowToArea(const QSize &size, const QSize &minimum, const QRect &available, const QMargins &frame)
{
    if (available.isEmpty())
        return QRect();
    const Span x = fitSpan(size.width(), std::max(0, minimum.width()), available.x(), available.width(), frame.left(),
                           frame.right());
    const Span y = fitSpan(size.height(), std::max(0, minimum.height()), available.y(), available.height(),
                           frame.top(), frame.bottom());
    return QRect(x.start, y.start, x.length, y.length);
}

QRect refitFramedWindow(const QRect &geometry, const QSize &minimum, const QRect &available, const QMargins &frame)
{
    if (available.isEmpty() || available.contains(geometry.marginsAdded(frame)))
        return QRect();
    const QRect fitted = fitWindowToArea(geometry.size(), minimum, available, frame);
    // A window already where the fit would put it is left alone, even when it cannot fit.
    return fitted == geometry ? QRect() : fitted;
}
