#include "controller/appcontroller.h"

#include "controller/variantmapbuilder.h"

#include <QPointF>

namespace {

QVariantMap buildMaskMap(const tovel::ClipMask &mask)
{
    QVariantList points;
    points.reserve(mask.points.size());
    for (const QPointF &point : mask.points)
        points.append(QVariant(QVariantList{point.x(), point.y()}));
    // In the order of the keys, which is the map's own. The matte reference is not part of it.
    return VariantMapBuilder()
        .add(QStringLiteral("feather"), mask.feather)
        .add(QStringLiteral("h"), mask.h)
        .add(QStringLiteral("invert"), mask.invert)
        .add(QStringLiteral("points"), points)
        .add(QStringLiteral("rotation"), mask.rotation)
        .add(QStringLiteral("shape"), tovel::maskShapeToString(mask.shape))
        .add(QStringLiteral("w"), mask.w)
        .add(QStringLiteral("x"), mask.x)
        .add(QStringLiteral("y"), mask.y)
        .take();
}

} // namespace

QVariantMap AppController::maskToMap(const tovel::ClipMask &mask)
{
    // Most clips have no mask: they share one map, read for every clip on every timeline read.
    static const tovel::ClipMask kNone;
    static const QVariantMap kNoneMap = buildMaskMap(kNone);
    return mask == kNone ? kNoneMap : buildMaskMap(mask);
}

tovel::ClipMask AppController::maskFromMap(const QVariantMap &map)
{
    tovel::ClipMask mask;
    mask.shape = tovel::maskShapeFromString(map.value(QStringLiteral("shape")).toString());
    const auto number = [&map](const char *key, double fallback) {
        const auto it = map.constFind(QLatin1String(key));
        return it == map.constEnd() ? fallback : it.value().toDouble();
    };
    mask.x = number("x", mask.x);
    mask.y = number("y", mask.y);
    mask.w = number("w", mask.w);
    mask.h = number("h", mask.h);
    mask.rotation = number("rotation", mask.rotation);
    mask.feather = number("feather", mask.feather);
    mask.invert = map.value(QStringLiteral("invert"), mask.invert).toBool();
    for (const QVariant &element : map.value(QStringLiteral("points")).toList()) {
        const QVariantList pair = element.toList();
        if (pair.size() >= 2)
            mask.points.append(QPointF(pair.at(0).toDouble(), pair.at(1).toDouble()));
    }
    return mask;
}
