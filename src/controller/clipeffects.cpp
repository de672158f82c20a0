/*
 * Edits the picture and audio effects of clips and describes them for the interface. Commands find
 * their target by index and do nothing when it does not exist. They then either run through
 * editProject or, where the selection or the hidden graph rows must change too, copy the project,
 * change it and push the copy as the undo step before finishEdit. A picture effect's parameters
 * are named by its place in the list, so removing one renames those of the later effects. Maps are
 * built from the stored instance together with its catalogue package, which may be absent.
 */
#include "controller/appcontroller.h"

#include "compositor/effectcatalog.h"
#include "controller/clipaddress.h"
#include "controller/effectinstances.h"
#include "controller/keyframemaps.h"
#include "controller/keyframeproperties.h"
#include "controller/variantmapbuilder.h"
#include "playback/audiofx/audioeffectcatalog.h"

#include <memory>

namespace {

// The effect list of the clip at the address, or null when the address or the index is out of range.
const QList<tovel::EffectInstance> *effectListAt(const tovel::Project &project, int trackIndex, int clipIndex,
                                                 QList<tovel::EffectInstance> tovel::Clip::*list)
{
    // The member pointer picks effects or audioEffects, so both kinds share one lookup. The result
    // points into the project and holds only while the project's lists are not changed.
    const tovel::Clip *clip = clipAtAddress(project, trackIndex, clipIndex);
    return clip ? &(clip->*list) : nullptr;
}

// "fx.<index>." of the effect's parameter names; the key follows it.
QString effectParamPrefix(int index)
{
    return QLatin1String("fx.") + QString::number(index) + QLatin1Char('.');
}

bool validEffectIndex(const QList<tovel::EffectInstance> *effects, int effectIndex)
{
    // A null list stands for a clip that was not found, so this single test covers all three
    // indexes of a command.
    return effects && effectIndex >= 0 && effectIndex < effects->size();
}

} // namespace

// The index is the effect's place in its clip and becomes part of each parameter's prop name: the
// key amount of the third effect gives fx.2.amount. clipStartUs is handed to keyframeTrackMap
// along with the keyframes.
QVariantMap AppController::effectMap(const tovel::EffectInstance &effect, int index, tovel::TimeUs clipStartUs)
{
    const std::shared_ptr<const EffectPackage> package = EffectCatalog::find(effect.catalogId);
    QVariantList params;
    // Without a package the parameter list stays empty, as the labels and ranges are known only
    // there.
    if (package) {
        params.reserve(package->parameters.size());
        const QString prefix = effectParamPrefix(index);
        for (const PackageParameter &parameter : package->parameters) {
            const QString &key = parameter.identifier;
            // In the order of the keys, which is the map's own.
            params.append(VariantMapBuilder()
                              .add(QStringLiteral("isBoolean"), parameter.isBoolean)
                              .add(QStringLiteral("key"), key)
                              .add(QStringLiteral("keyframes"),
                                   keyframeTrackMap(effect.paramKeyframes.value(key), clipStartUs))
                              .add(QStringLiteral("label"), parameter.displayName)
                              .add(QStringLiteral("max"), parameter.maxValue)
                              .add(QStringLiteral("min"), parameter.minValue)
                              .add(QStringLiteral("prop"), prefix + key)
                              .add(QStringLiteral("value"), shownParamValue(effect, parameter))
                              .take());
        }
    }
    // An effect whose package is not found still gets a row, labelled with the name stored in the
    // instance.
    return VariantMapBuilder()
        .add(QStringLiteral("catalogId"), effect.catalogId)
        .add(QStringLiteral("compositorOnly"), package && package->compositorOnly)
        .add(QStringLiteral("label"), package ? package->displayName : effect.name)
        .add(QStringLiteral("params"), params)
        .take();
}

// Unlike effectMap, this needs no index and gives neither prop nor keyframes; a row without its
// package is marked missing.
QVariantMap AppController::audioEffectMap(const tovel::EffectInstance &effect)
{
    const std::shared_ptr<const AudioEffectPackage> package = AudioEffectCatalog::find(effect.catalogId);
    QVariantList params;
    if (package) {
        params.reserve(package->parameters.size());
        for (const PackageParameter &parameter : package->parameters) {
            params.append(VariantMapBuilder()
                              .add(QStringLiteral("isBoolean"), parameter.isBoolean)
                              .add(QStringLiteral("key"), parameter.identifier)
                              .add(QStringLiteral("label"), parameter.displayName)
                              .add(QStringLiteral("max"), parameter.maxValue)
                              .add(QStringLiteral("min"), parameter.minValue)
                              .add(QStringLiteral("value"), shownParamValue(effect, parameter))
                              .take());
        }
    }
    return VariantMapBuilder()
        .add(QStringLiteral("catalogId"), effect.catalogId)
        .add(QStringLiteral("icon"), package ? package->icon : QString())
        .add(QStringLiteral("label"), package ? package->displayName : effect.name)
        .add(QStringLiteral("missing"), !package)
        .add(QStringLiteral("params"), params)
        .add(QStringLiteral("thumbnailPath"), package ? package->thumbnailPath : QString())
        .take();
}

QVariantList AppController::selectedClipEffects() const
{
    // Taken from selectedClipData, so the list is the same as the one in the selected clip's own
    // map.
    return selectedClipData().value(QStringLiteral("effects")).toList();
}

QVariantList AppController::selectedClipAudioEffects() const
{
    return selectedClipData().value(QStringLiteral("audioEffects")).toList();
}

void AppController::addEffect(int trackIndex, int clipIndex, const QString &effectId)
{
    // Checked here because appendEffect indexes the lists without a test.
    if (!clipAtAddress(m_project, trackIndex, clipIndex))
        return;
    const std::shared_ptr<const EffectPackage> package = EffectCatalog::find(effectId);
    if (!package)
        return;
    appendEffect(trackIndex, clipIndex, &tovel::Clip::effects, newEffectInstance(*package), QStringLiteral("Add effect"));
}

void AppController::removeEffect(int trackIndex, int clipIndex, int effectIndex)
{
    if (!validEffectIndex(effectListAt(m_project, trackIndex, clipIndex, &tovel::Clip::effects), effectIndex))
        return;
    // Copied before the change, because the undo step holds the state to go back to.
    const tovel::Project before = m_project;
    // The later effects move up a place, and their parameter names with them.
    m_project.tracks[trackIndex].clips[clipIndex].effects.removeAt(effectIndex);
    renumberHiddenEffectProperties(effectIndex);
    pushUndoSnapshot(before, QStringLiteral("Remove effect"));
    finishEdit();
}

void AppController::setEffectParam(int trackIndex, int clipIndex, int effectIndex, const QString &key, double value)
{
    if (!validEffectIndex(effectListAt(m_project, trackIndex, clipIndex, &tovel::Clip::effects), effectIndex))
        return;
    // The indexes were tested against m_project just above, so the function can use them directly.
    editProject(QStringLiteral("Edit effect"), [&](tovel::Project &p) {
        tovel::EffectInstance &effect = p.tracks[trackIndex].clips[clipIndex].effects[effectIndex];
        // The value passes through effectParamValue first, whereas setAudioEffectParam stores it
        // as given.
        effect.parameters.insert(key, effectParamValue(effect, key, value));
        return true;
    });
}

void AppController::addAudioEffect(int trackIndex, int clipIndex, const QString &effectId)
{
    if (!clipAtAddress(m_project, trackIndex, clipIndex))
        return;
    const std::shared_ptr<const AudioEffectPackage> package = AudioEffectCatalog::find(effectId);
    if (!package)
        return;
    appendEffect(trackIndex, clipIndex, &tovel::Clip::audioEffects, newAudioEffectInstance(*package),
                 QStringLiteral("Add audio effect"));
}

// Common end of addEffect and addAudioEffect; list says which of the clip's two lists grows. The
// address must be valid. The undo copy is pushed here rather than by editProject, and the
// selection is already on the clip when finishEdit runs.
void AppController::appendEffect(int trackIndex, int clipIndex, QList<tovel::EffectInstance> tovel::Clip::*list,
                                 const tovel::EffectInstance &effect, const QString &undoText)
{
    const tovel::Project before = m_project;
    (m_project.tracks[trackIndex].clips[clipIndex].*list).append(effect);
    // The inspector shows the clip that got it, alone.
    m_selection.track = trackIndex;
    m_selection.clip = clipIndex;
    m_selection.pairs = {{trackIndex, clipIndex}};
    pushUndoSnapshot(before, undoText);
    finishEdit();
    syncHiddenClip();
}

void AppController::removeAudioEffect(int trackIndex, int clipIndex, int effectIndex)
{
    if (!validEffectIndex(effectListAt(m_project, trackIndex, clipIndex, &tovel::Clip::audioEffects), effectIndex))
        return;
    editProject(QStringLiteral("Remove audio effect"), [&](tovel::Project &p) {
        p.tracks[trackIndex].clips[clipIndex].audioEffects.removeAt(effectIndex);
        return true;
    });
}

void AppController::setAudioEffectParam(int trackIndex, int clipIndex, int effectIndex, const QString &key,
                                        double value)
{
    if (!validEffectIndex(effectListAt(m_project, trackIndex, clipIndex, &tovel::Clip::audioEffects), effectIndex))
        return;
    editProject(QStringLiteral("Edit audio effect"), [&](tovel::Project &p) {
        // insert replaces the value already stored under the key, or adds the key.
        p.tracks[trackIndex].clips[clipIndex].audioEffects[effectIndex].parameters.insert(key, value);
        return true;
    });
}

// Keeps the hidden graph rows on the same parameters after an effect was removed. With index 1
// removed, fx.0.a stays, fx.1.b is dropped and fx.2.c becomes fx.1.c.
void AppController::renumberHiddenEffectProperties(int removedIndex)
{
    QStringList renumbered;
    renumbered.reserve(m_keyframeGraphHiddenProperties.size());
    for (const QString &name : std::as_const(m_keyframeGraphHiddenProperties)) {
        const std::optional<EffectParamProperty> property = parseEffectParamProperty(name);
        // Names that are not effect parameters are kept as they are, and so are those of earlier
        // effects.
        if (!property || property->index < removedIndex)
            renumbered.append(name);
        else if (property->index > removedIndex)
            renumbered.append(effectParamPrefix(property->index - 1) + property->key);
    }
    // No signal when nothing was renamed or dropped.
    if (renumbered == m_keyframeGraphHiddenProperties)
        return;
    m_keyframeGraphHiddenProperties = renumbered;
    emit keyframeGraphVisibilityChanged();
}
