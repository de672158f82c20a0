#pragma once

#include <QCursor>

// The timeline's trim cursor: a bar with an arrow pointing into the clip, white-edged for any
// background; side < 0 is the left edge (arrow right), side > 0 the right edge (arrow left).
// The picture is 22 pixels wide and the height clamped to 18..160; the hot spot sits on the bar.
QCursor timelineTrimCursor(int side, int height);
