#pragma once

#include <QColor>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <algorithm>
#include <cmath>
#include <limits>

// Readers of the style patches the interface sends: each stores the value under key into the field
// when the map holds the key and leaves the field alone otherwise. Values convert as QVariant does
// (what does not convert reads 0, false or empty) and are then clamped where a range is given.
namespace patch {

// A number that is no number reads as one that does not convert.
inline double number(const QVariant &value)
{
    const double d = value.toDouble();
    return std::isnan(d) ? 0.0 : d;
}

inline void readNumber(const QVariantMap &map, const QString &key, double &field,
                       double low = -std::numeric_limits<double>::infinity(),
                       double high = std::numeric_limits<double>::infinity())
{
    const auto it = map.constFind(key);
    if (it != map.constEnd())
        field = std::clamp(number(*it), low, high);
}

inline void readInt(const QVariantMap &map, const QString &key, qint32 &field, qint32 low, qint32 high)
{
    const auto it = map.constFind(key);
    if (it != map.constEnd())
        field = std::clamp<qint32>(it->toInt(), low, high);
}

inline void readBool(const QVariantMap &map, const QString &key, bool &field)
{
    const auto it = map.constFind(key);
    if (it != map.constEnd())
        field = it->toBool();
}

inline void readString(const QVariantMap &map, const QString &key, QString &field)
{
    const auto it = map.constFind(key);
    if (it != map.constEnd())
        field = it->toString();
}

// Any text QColor reads (#rgb, #rrggbb, #aarrggbb, colour names); other text leaves an invalid colour.
inline void readColor(const QVariantMap &map, const QString &key, QColor &field)
{
    const auto it = map.constFind(key);
    if (it != map.constEnd())
        field = QColor(it->toString());
}

// An enumeration by name through its reader, which gives the default for a name it does not know.
template <typename Enum>
void readName(const QVariantMap &map, const QString &key, Enum &field, Enum (*fromString)(const QString &))
{
    const auto it = map.constFind(key);
    if (it != map.constEnd())
        field = fromString(it->toString());
}

// Colours leave as #aarrggbb in lower case.
inline QString colorText(const QColor &color)
{
    return color.name(QColor::HexArgb);
}

} // namespace patch
