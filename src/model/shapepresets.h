#pragma once

#include "model/shapestyle.h"

#include <QList>
#include <QPair>
#include <QString>

namespace tovel {

// A built-in shape: its style and the width/height ratio of the box a new clip gets.
struct ShapePreset {
    QString id;
    QString name;
    QString category; // a category id of shapePresetCategories()
    double aspect = 1.0;
    ShapeStyle style;

    bool operator==(const ShapePreset &) const = default;
};

// The 29 built-in presets, in display order.
QList<ShapePreset> buildShapePresets();

// The process-wide list, built once on first use (from any thread) and never changed.
const QList<ShapePreset> &shapePresets();

// The preset with exactly this id, or null; the pointer lives as long as the process.
const ShapePreset *findShapePreset(const QString &id);

// The preset categories as (id, label), in display order.
QList<QPair<QString, QString>> shapePresetCategories();

} // namespace tovel
