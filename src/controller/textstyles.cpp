/*
 * Turns text styles into variant maps and applies variant maps back onto the styles of text and
 * subtitle clips. The builders and the readers use the same keys, so a map built here can come
 * back as a patch; packId alone goes out but is not read in. setTextStyle takes a partial patch
 * field by field, hands the nested groups to their own readers and then decides whether the style
 * still belongs to its preset. Applying a preset replaces the whole style instead. Both changes
 * run inside editProject, after a check that the address holds a text clip.
 */
#include "controller/appcontroller.h"

#include "controller/clipaddress.h"
#include "controller/interfacetime.h"
#include "controller/patchreaders.h"
#include "controller/variantmapbuilder.h"
#include "model/textstylepresets.h"

#include <algorithm>

using patch::colorText;

namespace {

// These keys name nested groups and are used on both sides, by textStyleMap when it builds and by
// setTextStyle when it reads, so the two cannot drift apart.
const QString kWordHighlight = QStringLiteral("wordHighlight");
const QString kAccent = QStringLiteral("accent");
const QString kAnimIn = QStringLiteral("animIn");
const QString kAnimOut = QStringLiteral("animOut");

// Accepts null, so callers can pass the result of an address lookup straight in; null counts as
// not a text clip.
bool isTextClip(const tovel::Clip *clip)
{
    return clip && (clip->type == tovel::ClipType::Text || clip->type == tovel::ClipType::Subtitle);
}

// Seconds clamped to the range, then whole microseconds (rounded).
void readSeconds(const QVariantMap &map, const QString &key, tovel::TimeUs &field, double high)
{
    // An absent key leaves the field as it was, which is what makes a partial patch possible.
    const auto it = map.constFind(key);
    // With a high of 10.0, a value of 12.5 is stored as 10 seconds (10000000 microseconds) and -1
    // as 0.
    if (it != map.constEnd())
        field = secondsToUs(std::clamp(patch::number(*it), 0.0, high));
}

// A patch of only these keys keeps the style linked to its preset: they place the text but do not
// change its look.
bool keepsPresetLink(const QVariantMap &patch)
{
    // This lists the keys that may change without unlinking, so a key added to the style later
    // unlinks by default. A patch of align and wordWrap keeps the link; align together with color
    // loses it, because one key outside the list is enough.
    static const QStringList layoutKeys{QStringLiteral("align"), QStringLiteral("valign"), QStringLiteral("wordWrap")};
    for (auto it = patch.constBegin(); it != patch.constEnd(); ++it) {
        if (!layoutKeys.contains(it.key()))
            return false;
    }
    // An empty patch also ends here and keeps the link.
    return true;
}

} // namespace

// The counterpart of applyTextBox. It serves both the word highlight of the style and the
// highlight nested in the accent, so a key added here shows up in both places.
QVariantMap AppController::textBoxMap(const tovel::TextHighlightBox &box)
{
    return VariantMapBuilder()
        .add(QStringLiteral("color"), colorText(box.color))
        .add(QStringLiteral("enabled"), box.enabled)
        .add(QStringLiteral("padding"), box.padding)
        .add(QStringLiteral("radius"), box.radius)
        .take();
}

// The counterpart of applyWordAccent. Keys are added in sorted order, as in textStyleMap, so a new
// one belongs at its sorted place: colorEnabled follows color, and n stands before outlineColor.
QVariantMap AppController::wordAccentMap(const tovel::TextAccent &accent)
{
    return VariantMapBuilder()
        .add(QStringLiteral("color"), colorText(accent.color))
        .add(QStringLiteral("colorEnabled"), accent.colorEnabled)
        .add(QStringLiteral("highlight"), textBoxMap(accent.highlight))
        .add(QStringLiteral("n"), accent.n)
        .add(QStringLiteral("outlineColor"), colorText(accent.outlineColor))
        .add(QStringLiteral("outlineEnabled"), accent.outlineEnabled)
        .add(QStringLiteral("outlineWidth"), accent.outlineWidth)
        .add(QStringLiteral("phase"), accent.phase)
        .add(QStringLiteral("rule"), tovel::textAccentRuleToString(accent.rule))
        .add(QStringLiteral("sizeScale"), accent.sizeScale)
        .take();
}

// Times leave as seconds although the animation stores microseconds: a durationUs of 250000
// becomes 0.25. applyTextAnimation converts them back, so both sides must keep to the same unit.
QVariantMap AppController::textAnimationMap(const tovel::TextAnimation &animation)
{
    return VariantMapBuilder()
        .add(QStringLiteral("duration"), usToSeconds(animation.durationUs))
        .add(QStringLiteral("ease"), tovel::textAnimEaseToString(animation.ease))
        .add(QStringLiteral("kind"), tovel::textAnimKindToString(animation.kind))
        .add(QStringLiteral("order"), tovel::textAnimOrderToString(animation.order))
        .add(QStringLiteral("stagger"), usToSeconds(animation.staggerUs))
        .add(QStringLiteral("unit"), tovel::textAnimUnitToString(animation.unit))
        .take();
}

QVariantMap AppController::textStyleMap(const tovel::TextStyle &style)
{
    // Every clip's map carries one, and most clips share a style (the default one for media): the
    // last map built is handed out again while the style stays the same.
    thread_local tovel::TextStyle lastStyle;
    // One style and its map are remembered per thread, so no lock is needed. Calls that alternate
    // between two styles rebuild the map each time.
    thread_local QVariantMap lastMap;
    // The check for an empty map covers the first call on a thread: lastStyle is then a default
    // style and could match the argument although no map has been built yet. The reuse also relies
    // on the comparison covering each field that goes into the map; a field left out of it would
    // bring back an outdated map.
    if (!lastMap.isEmpty() && style == lastStyle)
        return lastMap;

    // In the order of the keys, which is the map's own.
    lastMap = VariantMapBuilder()
                  .add(kAccent, wordAccentMap(style.accent))
                  .add(QStringLiteral("align"), tovel::textAlignToString(style.align))
                  .add(kAnimIn, textAnimationMap(style.animIn))
                  .add(kAnimOut, textAnimationMap(style.animOut))
                  .add(QStringLiteral("boxColor"), colorText(style.boxColor))
                  .add(QStringLiteral("boxEnabled"), style.boxEnabled)
                  .add(QStringLiteral("boxPadding"), style.boxPadding)
                  .add(QStringLiteral("boxRadius"), style.boxRadius)
                  .add(QStringLiteral("color"), colorText(style.color))
                  .add(QStringLiteral("fontFamily"), style.fontFamily)
                  .add(QStringLiteral("fontWeight"), style.fontWeight)
                  .add(QStringLiteral("glowColor"), colorText(style.glowColor))
                  .add(QStringLiteral("glowEnabled"), style.glowEnabled)
                  .add(QStringLiteral("glowOpacity"), style.glowOpacity)
                  .add(QStringLiteral("glowRadius"), style.glowRadius)
                  .add(QStringLiteral("italic"), style.italic)
                  .add(QStringLiteral("letterSpacing"), style.letterSpacing)
                  .add(QStringLiteral("lineHeight"), style.lineHeight)
                  .add(QStringLiteral("outlineColor"), colorText(style.outlineColor))
                  .add(QStringLiteral("outlineWidth"), style.outlineWidth)
                  .add(QStringLiteral("packId"), style.packId)
                  .add(QStringLiteral("pixelSize"), style.pixelSize)
                  .add(QStringLiteral("shadowBlur"), style.shadowBlur)
                  .add(QStringLiteral("shadowColor"), colorText(style.shadowColor))
                  .add(QStringLiteral("shadowEnabled"), style.shadowEnabled)
                  .add(QStringLiteral("shadowOffsetX"), style.shadowOffsetX)
                  .add(QStringLiteral("shadowOffsetY"), style.shadowOffsetY)
                  .add(QStringLiteral("shadowOpacity"), style.shadowOpacity)
                  .add(QStringLiteral("underlineColor"), colorText(style.underlineColor))
                  .add(QStringLiteral("underlineEnabled"), style.underlineEnabled)
                  .add(QStringLiteral("underlineOffset"), style.underlineOffset)
                  .add(QStringLiteral("underlineWidth"), style.underlineWidth)
                  .add(QStringLiteral("valign"), tovel::textVAlignToString(style.valign))
                  .add(kWordHighlight, textBoxMap(style.wordHighlight))
                  .add(QStringLiteral("wordWrap"), style.wordWrap)
                  .take();
    // Style and map must be replaced together, since the next call judges the map by this style
    // alone.
    lastStyle = style;
    return lastMap;
}

// Padding and radius are read with a lower bound of 0 and no upper one. The box is changed in
// place, so keys missing from the map leave their fields alone.
void AppController::applyTextBox(tovel::TextHighlightBox &box, const QVariantMap &map)
{
    patch::readBool(map, QStringLiteral("enabled"), box.enabled);
    patch::readColor(map, QStringLiteral("color"), box.color);
    patch::readNumber(map, QStringLiteral("padding"), box.padding, 0.0);
    patch::readNumber(map, QStringLiteral("radius"), box.radius, 0.0);
}

// Changes the accent in place from a partial map, key by key; the numeric limits stand in the
// calls, such as 1 to 16 for n but 0 to 16 for phase.
void AppController::applyWordAccent(tovel::TextAccent &accent, const QVariantMap &map)
{
    patch::readName(map, QStringLiteral("rule"), accent.rule, &tovel::textAccentRuleFromString);
    patch::readInt(map, QStringLiteral("n"), accent.n, 1, 16);
    patch::readInt(map, QStringLiteral("phase"), accent.phase, 0, 16);
    patch::readBool(map, QStringLiteral("colorEnabled"), accent.colorEnabled);
    patch::readColor(map, QStringLiteral("color"), accent.color);
    patch::readNumber(map, QStringLiteral("sizeScale"), accent.sizeScale, 0.25, 4.0);
    patch::readBool(map, QStringLiteral("outlineEnabled"), accent.outlineEnabled);
    patch::readNumber(map, QStringLiteral("outlineWidth"), accent.outlineWidth, 0.0);
    patch::readColor(map, QStringLiteral("outlineColor"), accent.outlineColor);
    // Without a highlight key the value is an invalid variant, which toMap turns into an empty
    // map, so the nested box is kept.
    applyTextBox(accent.highlight, map.value(QStringLiteral("highlight")).toMap());
}

void AppController::applyTextAnimation(tovel::TextAnimation &animation, const QVariantMap &map)
{
    // An absent group, or a value that is not a map, arrives here as an empty map and leaves the
    // animation untouched.
    if (map.isEmpty())
        return;
    patch::readName(map, QStringLiteral("kind"), animation.kind, &tovel::textAnimKindFromString);
    // The length is limited to 10 seconds and the stagger below to 2; negative input becomes 0 in
    // both.
    readSeconds(map, QStringLiteral("duration"), animation.durationUs, 10.0);
    patch::readName(map, QStringLiteral("ease"), animation.ease, &tovel::textAnimEaseFromString);
    patch::readName(map, QStringLiteral("unit"), animation.unit, &tovel::textAnimUnitFromString);
    readSeconds(map, QStringLiteral("stagger"), animation.staggerUs, 2.0);
    patch::readName(map, QStringLiteral("order"), animation.order, &tovel::textAnimOrderFromString);
}

// Applies a partial patch as one edit, however many keys it holds. The address and clip type are
// checked first, because the edit itself indexes tracks and clips without looking again.
void AppController::setTextStyle(int trackIndex, int clipIndex, const QVariantMap &style)
{
    if (!isTextClip(clipAtAddress(m_project, trackIndex, clipIndex)))
        return;
    // Recorded also when the patch changes nothing: the inspector sent an edit.
    editProject(QStringLiteral("Edit text style"), [&](tovel::Project &p) {
        tovel::TextStyle &s = p.tracks[trackIndex].clips[clipIndex].textStyle;
        patch::readString(style, QStringLiteral("fontFamily"), s.fontFamily);
        // The limits of each numeric field are given at its call, so these lines are the place to
        // change an accepted range.
        patch::readInt(style, QStringLiteral("pixelSize"), s.pixelSize, 8, 800);
        patch::readInt(style, QStringLiteral("fontWeight"), s.fontWeight, 100, 900);
        patch::readBool(style, QStringLiteral("italic"), s.italic);
        patch::readColor(style, QStringLiteral("color"), s.color);
        patch::readName(style, QStringLiteral("align"), s.align, &tovel::textAlignFromString);
        patch::readName(style, QStringLiteral("valign"), s.valign, &tovel::textVAlignFromString);
        patch::readBool(style, QStringLiteral("wordWrap"), s.wordWrap);
        patch::readNumber(style, QStringLiteral("lineHeight"), s.lineHeight, 0.5, 4.0);
        // No limits are passed here, nor for the shadow offsets and the underline offset, because
        // negative values have a meaning for them: tighter letters, or a shift the other way.
        patch::readNumber(style, QStringLiteral("letterSpacing"), s.letterSpacing);
        patch::readNumber(style, QStringLiteral("outlineWidth"), s.outlineWidth, 0.0);
        patch::readColor(style, QStringLiteral("outlineColor"), s.outlineColor);
        patch::readBool(style, QStringLiteral("shadowEnabled"), s.shadowEnabled);
        patch::readNumber(style, QStringLiteral("shadowOffsetX"), s.shadowOffsetX);
        patch::readNumber(style, QStringLiteral("shadowOffsetY"), s.shadowOffsetY);
        patch::readNumber(style, QStringLiteral("shadowBlur"), s.shadowBlur, 0.0);
        patch::readNumber(style, QStringLiteral("shadowOpacity"), s.shadowOpacity, 0.0, 1.0);
        patch::readColor(style, QStringLiteral("shadowColor"), s.shadowColor);
        patch::readBool(style, QStringLiteral("glowEnabled"), s.glowEnabled);
        patch::readColor(style, QStringLiteral("glowColor"), s.glowColor);
        patch::readNumber(style, QStringLiteral("glowRadius"), s.glowRadius, 0.0);
        patch::readNumber(style, QStringLiteral("glowOpacity"), s.glowOpacity, 0.0, 1.0);
        patch::readBool(style, QStringLiteral("boxEnabled"), s.boxEnabled);
        patch::readColor(style, QStringLiteral("boxColor"), s.boxColor);
        patch::readNumber(style, QStringLiteral("boxPadding"), s.boxPadding, 0.0);
        patch::readNumber(style, QStringLiteral("boxRadius"), s.boxRadius, 0.0);
        patch::readBool(style, QStringLiteral("underlineEnabled"), s.underlineEnabled);
        patch::readColor(style, QStringLiteral("underlineColor"), s.underlineColor);
        patch::readNumber(style, QStringLiteral("underlineWidth"), s.underlineWidth, 0.0);
        patch::readNumber(style, QStringLiteral("underlineOffset"), s.underlineOffset);
        // The nested readers run on whatever the patch holds; an absent group is an empty map.
        applyTextBox(s.wordHighlight, style.value(kWordHighlight).toMap());
        applyWordAccent(s.accent, style.value(kAccent).toMap());
        applyTextAnimation(s.animIn, style.value(kAnimIn).toMap());
        applyTextAnimation(s.animOut, style.value(kAnimOut).toMap());
        // Only the keys count, not whether a value differs: sending the present color again still
        // clears packId. A complete map from textStyleMap does so too, since it holds far more
        // than the layout keys.
        if (!keepsPresetLink(style))
            s.packId.clear();
        return true;
    });
}

// Replaces the complete style, including the alignment and word wrap that a patch could change
// without unlinking, so earlier adjustments to the clip's style are lost.
void AppController::applyTextPreset(int trackIndex, int clipIndex, const QString &presetId)
{
    if (!isTextClip(clipAtAddress(m_project, trackIndex, clipIndex)))
        return;
    const tovel::TextStyle *preset = tovel::findTextStylePreset(presetId);
    // An unknown id returns before editProject is called, so it leaves the clip and its style
    // alone.
    if (!preset)
        return;
    editProject(QStringLiteral("Apply text preset"), [&](tovel::Project &p) {
        tovel::TextStyle &s = p.tracks[trackIndex].clips[clipIndex].textStyle;
        s = *preset;
        // This has to follow the copy, which overwrites packId with whatever the preset's own
        // style holds. The id set here is the link that setTextStyle later keeps or clears.
        s.packId = presetId;
        return true;
    });
}

// Builds one row per preset, in the order of the preset list.
QVariantList AppController::textPresets() const
{
    QVariantList rows;
    rows.reserve(tovel::textStylePresets().size());
    for (const tovel::TextStylePreset &preset : tovel::textStylePresets()) {
        // The style goes through textStyleMap, so a preset has the same keys as a clip's style.
        // This also leaves the last preset as the remembered style of the thread.
        rows.append(QVariantMap{{QStringLiteral("id"), preset.id},
                                {QStringLiteral("label"), preset.name},
                                {QStringLiteral("style"), textStyleMap(preset.style)}});
    }
    return rows;
}
