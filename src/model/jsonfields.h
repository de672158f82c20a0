#pragma once

#include "model/timeus.h"

#include <QColor>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QVariantMap>

// Small readers shared by the document objects: each takes a fallback that is kept whenever the
// value is absent or of another JSON type, so that reading never fails.
namespace tovel::json {

inline QString readString(const QJsonObject &o, QLatin1String key, const QString &fallback)
{
    const QJsonValue v = o.value(key);
    return v.isString() ? v.toString() : fallback;
}

inline bool readBool(const QJsonObject &o, QLatin1String key, bool fallback)
{
    return o.value(key).toBool(fallback);
}

inline double readDouble(const QJsonObject &o, QLatin1String key, double fallback)
{
    return o.value(key).toDouble(fallback);
}

// Only a number holding a whole value in the 32-bit range; anything else keeps the fallback.
inline qint32 readInt(const QJsonObject &o, QLatin1String key, qint32 fallback)
{
    return o.value(key).toInt(fallback);
}

// Colour text in any form QColor reads ("#AARRGGBB", "#RRGGBB", "#RGB", names). Text QColor cannot
// parse gives an invalid colour, kept as such; a value that is not a string keeps the fallback.
inline QColor readColor(const QJsonObject &o, QLatin1String key, const QColor &fallback)
{
    const QJsonValue v = o.value(key);
    return v.isString() ? QColor(v.toString()) : fallback;
}

// Times are written as JSON numbers (doubles) and read back truncated toward zero. A value outside
// +-2^61 us (73000 years) is clamped there, so that the sum of two times never overflows.
constexpr TimeUs kMaxDocumentTimeUs = TimeUs(1) << 61;

inline TimeUs timeFromDouble(double value)
{
    if (!(value == value)) // NaN
        return 0;
    if (value >= double(kMaxDocumentTimeUs))
        return kMaxDocumentTimeUs;
    if (value <= -double(kMaxDocumentTimeUs))
        return -kMaxDocumentTimeUs;
    return TimeUs(value);
}

inline TimeUs readTime(const QJsonObject &o, QLatin1String key, TimeUs fallback)
{
    const QJsonValue v = o.value(key);
    return v.isDouble() ? timeFromDouble(v.toDouble()) : fallback;
}

inline QJsonValue timeValue(TimeUs t)
{
    return QJsonValue(double(t));
}

inline QString colorText(const QColor &c)
{
    return c.name(QColor::HexArgb);
}

// Free-form parameter maps (effects, transitions), each value as QJsonValue converts it.
inline QJsonObject variantMapToJson(const QVariantMap &map)
{
    QJsonObject o;
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        o.insert(it.key(), QJsonValue::fromVariant(it.value()));
    return o;
}

inline QVariantMap variantMapFromJson(const QJsonObject &o)
{
    QVariantMap map;
    for (auto it = o.constBegin(); it != o.constEnd(); ++it)
        map.insert(it.key(), it.value().toVariant());
    return map;
}

} // namespace tovel::json
