#pragma once

#include "model/shapestyle.h"

#include <QList>
#include <QPainterPath>
#include <QPointF>
#include <QRectF>
#include <QString>

namespace tovel {

// Outlines of the shape kinds, built in box-relative points so that each stretches with its box;
// the style's size fields are clamped here into working ranges. Pure functions.

// The outline of the style's kind in `box`; empty for an empty box.
QPainterPath shapePath(const ShapeStyle &style, const QRectF &box);
// A regular polygon (at least 3 sides) on the ellipse inscribed in `box`, vertex i at the angle
// 2*pi*i/sides + (rotationDeg - 90) degrees: rotation 0 puts the first vertex at the top centre.
QPainterPath regularPolygonPath(const QRectF &box, int sides, double rotationDeg);
// A star of 3 to 60 points, or a burst whose outer points alternate between full and 0.82 radius.
QPainterPath starPath(const QRectF &box, int points, double innerRatio, bool burst);
// A speech bubble (elliptical or rounded body with a wide or narrow tail) or a thought bubble.
QPainterPath bubblePath(const QRectF &box, const ShapeStyle &style, bool roundedBody, bool thought, bool narrowTail);
QPainterPath cloudPath(const QRectF &box);
QPainterPath curvedArrowPath(const QRectF &box, const ShapeStyle &style);
// A heart filling the box, mirror-symmetric, its tip at the bottom centre.
QPainterPath heartPath(const QRectF &box);
// The closed polygon through box points; empty for no points.
QPainterPath normalizedPolygonPath(const QRectF &box, const QList<QPointF> &points);
// The shape's outline as path text of "M", "L" and "C" commands with three decimals.
QString shapeSvgPathText(const ShapeStyle &style, const QRectF &box);

} // namespace tovel
