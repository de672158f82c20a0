#pragma once

#include <QMargins>
#include <QRect>
#include <QSize>

// Where a window opens on a screen whose free area (without task bars and panels) is `available`:
// its own `size`, made smaller where the area is smaller, with the `frame` the window system draws
// around it inside the area too, but never below `minimum`; centred in the area. A window that
// cannot fit even at its minimum keeps its top-left corner (title bar and menus) inside the area.
// Returns the geometry of the window's content, not of its frame; an empty area gives an invalid
// rectangle (nothing to fit into: leave the window as it is).
QRect fitWindowToArea(const QSize &size, const QSize &minimum, const QRect &available,
                      const QMargins &frame = QMargins());

// The second look, once the window system has drawn its frame around a window at `geometry` (its
// content): a window whose frame runs past the free area is fitted again as above, frame and all;
// one that lies inside stays where it is. An invalid rectangle: leave the window as it is.
QRect refitFramedWindow(const QRect &geometry, const QSize &minimum, const QRect &available, const QMargins &frame);
