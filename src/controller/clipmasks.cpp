#include "controller/appcontroller.h"

#include "controller/clipaddress.h"
#include "controller/variantmapbuilder.h"

#include <QPointF>

QVariantMap AppController::maskToMap(const tovel::ClipMask &mask)
{
    // Most clips carry no mask: the last map is handed out again while the mask stays the same.
    thread_local tovel::ClipMask lastMask;
    thread_local QVariantMap lastMap;
    if (!lastMap.isEmpty() && mask == lastMask)
        return lastMap;

    QVariantList points;
    points.reserve(mask.points.size());
    for (const QPointF &point : mask.points)
        points.append(QVariant(QVariantList{point.x(), point.y()}));
    // In the order of the keys, which is the map's own.
    lastMap = VariantMapBuilder()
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
    lastMask = mask;
    return lastMap;
}

tovel::ClipMask AppController::maskFromMap(const QVariantMap &map)
{
    tovel::ClipMask mask;
    mask.shape = tovel::maskShapeFromString(map.value(QStringLiteral("shape")).toString());
    mask.x = map.value(QStringLiteral("x"), mask.x).toDouble();
    mask.y = map.value(QStringLiteral("y"), mask.y).toDouble();
    mask.w = map.value(QStringLiteral("w"), mask.w).toDouble();
    mask.h = map.value(QStringLiteral("h"), mask.h).toDouble();
    mask.rotation = map.value(QStringLiteral("rotation"), mask.rotation).toDouble();
    mask.feather = map.value(QStringLiteral("feather"), mask.feather).toDouble();
    mask.invert = map.value(QStringLiteral("invert"), mask.invert).toBool();
    for (const QVariant &element : map.value(QStringLiteral("points")).toList()) {
        const QVariantList pair = element.toList();
        if (pair.size() >= 2)
            mask.points.append(QPointF(pair.at(0).toDouble(), pair.at(1).toDouble()));
    }
    return mask;
}

void AppController::applyMaskEdit(tovel::ClipMask &mask, const QVariantMap &map)
{
    tovel::ClipMask edited = maskFromMap(map);
    if (edited.shape == tovel::MaskShape::Matte) {
        // The interface sends the mask back without its matte, as the map has none: switching
        // invert or feather on a cut-out must not lose the subject.
        edited.mattePath = mask.mattePath;
        edited.matteSrcOffsetUs = mask.matteSrcOffsetUs;
    }
    mask = std::move(edited);
}

void AppController::setClipMask(int trackIndex, int clipIndex, const QVariantMap &mask)
{
    if (!clipAtAddress(m_project, trackIndex, clipIndex))
        return;
    editProject(QStringLiteral("Mask changed"), [&](tovel::Project &p) {
        applyMaskEdit(p.tracks[trackIndex].clips[clipIndex].mask, mask);
        return true;
    });
}
