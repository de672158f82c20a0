/*
 * Carries shape styles between clips and the interface's maps, and lists the built-in shapes and
 * stickers. shapeStyleMap turns a style into a map, and setShapeStyle takes such a map back as a
 * patch, which applyShapePatch writes into the clip. During a preview gesture the patch goes
 * straight into m_project; otherwise it goes through editProject. The catalog methods turn preset
 * and sticker tables into rows, and shapeSvgPath gives the outline for a shape's thumbnail.
 */
#include "controller/appcontroller.h"

#include "controller/catalogrows.h"
#include "controller/clipaddress.h"
#include "controller/patchreaders.h"
#include "controller/variantmapbuilder.h"
#include "graphics/shapegeometry.h"
#include "graphics/stickercatalog.h"
#include "model/shapepresets.h"

#include <QRectF>

using patch::colorText;

namespace {

// The patch's values in the clip's style; a preset id as the kind also names the clip after it.
void applyShapePatch(tovel::Clip &clip, const QVariantMap &map)
{
    tovel::ShapeStyle &s = clip.shapeStyle;
    // Looked up with constFind so that a patch without this key leaves both the kind and the
    // clip's name alone.
    const auto kind = map.constFind(QStringLiteral("kind"));
    if (kind != map.constEnd()) {
        // The same text is tried both as a kind and as a preset id; a text that is no preset's id
        // leaves the name as it was.
        const QString text = kind->toString();
        s.kind = tovel::shapeKindFromString(text);
        // Only the name comes with the preset; its other values stay as the clip has them.
        if (const tovel::ShapePreset *preset = tovel::findShapePreset(text))
            clip.name = preset->name;
    }
    patch::readName(map, QStringLiteral("fillKind"), s.fillKind, &tovel::shapeFillKindFromString);
    patch::readColor(map, QStringLiteral("fill"), s.fill);
    patch::readColor(map, QStringLiteral("fillSecondary"), s.fillSecondary);
    // The angle is read without a range; the other numbers below each pass their lowest and
    // highest value.
    patch::readNumber(map, QStringLiteral("gradientAngle"), s.gradientAngle);
    patch::readColor(map, QStringLiteral("stroke"), s.stroke);
    patch::readNumber(map, QStringLiteral("strokeWidth"), s.strokeWidth, 0.0, 200.0);
    patch::readName(map, QStringLiteral("strokeStyle"), s.strokeStyle, &tovel::shapeStrokeStyleFromString);
    patch::readNumber(map, QStringLiteral("cornerRadius"), s.cornerRadius, 0.0, 2000.0);
    patch::readInt(map, QStringLiteral("points"), s.points, 3, 60);
    patch::readNumber(map, QStringLiteral("innerRatio"), s.innerRatio, 0.05, 0.95);
    patch::readNumber(map, QStringLiteral("headSize"), s.headSize, 0.05, 0.9);
    patch::readNumber(map, QStringLiteral("thickness"), s.thickness, 0.05, 1.0);
    patch::readNumber(map, QStringLiteral("tailX"), s.tailX, 0.08, 0.92);
    patch::readNumber(map, QStringLiteral("tailSize"), s.tailSize, 0.05, 0.5);
}

} // namespace

// The keys are the ones applyShapePatch reads, so a map from here also works as a patch. A new
// style field needs a line in both places, and must count in the style's comparison, or the cached
// map would be returned after that field changed.
QVariantMap AppController::shapeStyleMap(const tovel::ShapeStyle &style)
{
    // Most clips carry the default style: the last map is handed out again while the style stays.
    thread_local tovel::ShapeStyle lastStyle;
    // Each thread has its own pair, so no lock is needed. An empty map marks that nothing was
    // built yet; without that test a default style would equal the initial lastStyle and get an
    // empty map.
    thread_local QVariantMap lastMap;
    if (!lastMap.isEmpty() && style == lastStyle)
        return lastMap;

    // In the order of the keys, which is the map's own.
    lastMap = VariantMapBuilder()
                  .add(QStringLiteral("cornerRadius"), style.cornerRadius)
                  .add(QStringLiteral("fill"), colorText(style.fill))
                  .add(QStringLiteral("fillKind"), tovel::shapeFillKindToString(style.fillKind))
                  .add(QStringLiteral("fillSecondary"), colorText(style.fillSecondary))
                  .add(QStringLiteral("gradientAngle"), style.gradientAngle)
                  .add(QStringLiteral("headSize"), style.headSize)
                  .add(QStringLiteral("innerRatio"), style.innerRatio)
                  .add(QStringLiteral("kind"), tovel::shapeKindToString(style.kind))
                  .add(QStringLiteral("points"), style.points)
                  .add(QStringLiteral("stroke"), colorText(style.stroke))
                  .add(QStringLiteral("strokeStyle"), tovel::shapeStrokeStyleToString(style.strokeStyle))
                  .add(QStringLiteral("strokeWidth"), style.strokeWidth)
                  .add(QStringLiteral("tailSize"), style.tailSize)
                  .add(QStringLiteral("tailX"), style.tailX)
                  .add(QStringLiteral("thickness"), style.thickness)
                  .take();
    lastStyle = style;
    return lastMap;
}

// An address without a clip, or a clip that is not a shape, is ignored without a message.
void AppController::setShapeStyle(int trackIndex, int clipIndex, const QVariantMap &style)
{
    const tovel::Clip *clip = clipAtAddress(m_project, trackIndex, clipIndex);
    if (!clip || clip->type != tovel::ClipType::Shape)
        return;
    if (m_previewGestureActive) {
        // A slider drag: the gesture's one step records it when the drag ends.
        applyShapePatch(m_project.tracks[trackIndex].clips[clipIndex], style);
        livePreviewChanged();
        return;
    }
    // The clip is looked up again through p: the pointer above is read-only, and writing to a
    // shared Qt list can detach it, leaving the pointer on the old data.
    editProject(QStringLiteral("Shape style changed"), [&](tovel::Project &p) {
        applyShapePatch(p.tracks[trackIndex].clips[clipIndex], style);
        return true;
    });
}

QVariantList AppController::builtinShapeCategories() const
{
    QVariantList rows;
    for (const auto &[id, label] : tovel::shapePresetCategories())
        rows.append(categoryDescriptor({id, label}));
    return rows;
}

// An id from these rows can be given to shapeSvgPath, or to setShapeStyle as the kind, since both
// look it up with findShapePreset.
QVariantList AppController::builtinShapes() const
{
    QVariantList rows;
    rows.reserve(tovel::shapePresets().size());
    for (const tovel::ShapePreset &preset : tovel::shapePresets()) {
        rows.append(QVariantMap{{QStringLiteral("id"), preset.id},
                                {QStringLiteral("label"), preset.name},
                                {QStringLiteral("category"), preset.category},
                                {QStringLiteral("kind"), tovel::shapeKindToString(preset.style.kind)}});
    }
    return rows;
}

QVariantList AppController::builtinStickerCategories() const
{
    QVariantList rows;
    for (const StickerCategory &category : StickerCatalog::categories())
        rows.append(categoryDescriptor({category.id, category.label}));
    return rows;
}

// A sticker row has the sticker's path where a shape row has its kind; the other keys are the
// same.
QVariantList AppController::builtinStickers() const
{
    QVariantList rows;
    for (const Sticker &sticker : StickerCatalog::stickers()) {
        rows.append(QVariantMap{{QStringLiteral("id"), sticker.id},
                                {QStringLiteral("label"), sticker.label},
                                {QStringLiteral("category"), sticker.category},
                                {QStringLiteral("path"), sticker.path}});
    }
    return rows;
}

// Takes a preset id or, failing that, the name of a kind, which is then drawn with the default
// style in a square box.
QString AppController::shapeSvgPath(const QString &shapeId) const
{
    tovel::ShapeStyle style;
    double aspect = 1.0;
    if (const tovel::ShapePreset *preset = tovel::findShapePreset(shapeId)) {
        style = preset->style;
        aspect = preset->aspect;
    } else {
        style.kind = tovel::shapeKindFromString(shapeId);
    }
    // The longer side is 100 and the aspect, width over height, shortens the other. The box is
    // then centred in a 100 by 100 square and drawn in by 3 on each side. An aspect of 2 gives 100
    // by 50 at (0, 25), which becomes 94 by 44 at (3, 28).
    const double width = aspect >= 1.0 ? 100.0 : 100.0 * aspect;
    const double height = aspect >= 1.0 ? 100.0 / aspect : 100.0;
    const QRectF box = QRectF((100.0 - width) / 2.0, (100.0 - height) / 2.0, width, height).adjusted(3, 3, -3, -3);
    // Rounded corners at thumbnail size, whatever the preset's own radius.
    style.cornerRadius = style.cornerRadius > 0.0 ? 12.0 : 0.0;
    return tovel::shapeSvgPathText(style, box);
}
