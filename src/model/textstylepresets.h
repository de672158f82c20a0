#pragma once

#include "model/textstyle.h"

#include <QList>
#include <QString>

namespace tovel {

// A built-in text style with its id (stored in a style's packId) and display name.
struct TextStylePreset {
    QString id;
    QString name;
    TextStyle style; // packId empty

    bool operator==(const TextStylePreset &) const = default;
};

// The 19 built-in presets, in display order.
QList<TextStylePreset> buildTextStylePresets();

// The process-wide list, built once on first use (from any thread) and never changed.
const QList<TextStylePreset> &textStylePresets();

// The style of the preset with exactly this id, or null. The pointer lives as long as the process.
const TextStyle *findTextStylePreset(const QString &id);

} // namespace tovel
