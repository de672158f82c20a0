/*
 * Serves the content catalogues (fonts, emojis, effects, effect templates and audio effects) to
 * the interface as lists of maps, or as plain strings where that is enough. The rows are built
 * from the catalogues on each call; nothing is kept in the controller. Category lists share one
 * row shape, made by categoryDescriptor, and parameter lists come from catalogParamDescriptors, so
 * the interface can treat the different catalogues alike. The template rows combine two
 * catalogues, since their thumbnails are looked up among the effects.
 */
#include "controller/appcontroller.h"

#include "compositor/effectcatalog.h"
#include "compositor/effecttemplatecatalog.h"
#include "controller/catalogrows.h"
#include "controller/variantmapbuilder.h"
#include "graphics/emojicatalog.h"
#include "graphics/fontcatalog.h"
#include "playback/audiofx/audioeffectcatalog.h"

#include <QHash>
#include <QSet>

#include <memory>

namespace {

// Serves both effects and audio effects, whose catalogues describe their categories with the same
// type; the order of the list is kept.
QVariantList categoryRows(const QList<EffectCategory> &categories)
{
    QVariantList rows;
    rows.reserve(categories.size());
    for (const EffectCategory &category : categories)
        rows.append(categoryDescriptor(category));
    return rows;
}

// The thumbnails of the effects a template uses, each effect once: its own layers first, then the
// layers of its tracks. Effects that are not installed or have no thumbnail show none.
QStringList templateEffectThumbnails(const EffectTemplate &tpl)
{
    QStringList thumbnails;
    // Ids already shown. The set is shared by all calls of take, so an effect used in the
    // template's own layers is not repeated for a track.
    QSet<QString> taken;
    const auto take = [&](const QList<EffectTemplateLayer> &layers) {
        for (const EffectTemplateLayer &layer : layers) {
            // A layer without an effect id has nothing to look up.
            if (layer.effectId.isEmpty() || taken.contains(layer.effectId))
                continue;
            const std::shared_ptr<const EffectPackage> package = EffectCatalog::find(layer.effectId);
            if (!package || package->thumbnailPath.isEmpty())
                continue;
            // Marked only once a thumbnail was found, so the set and the list grow together and
            // have the same size.
            taken.insert(layer.effectId);
            thumbnails.append(package->thumbnailPath);
        }
    };
    take(tpl.layers);
    for (const EffectTemplateTrack &track : tpl.tracks)
        take(track.layers);
    return thumbnails;
}

} // namespace

QVariantList AppController::fontCatalog() const
{
    // Category id to label, built once per call so that each family below finds its label without
    // a search through the categories.
    QHash<QString, QString> labels;
    for (const FontCategory &category : FontCatalog::categories())
        labels.insert(category.id, category.label);
    QVariantList rows;
    for (const FontCatalogFamily &family : FontCatalog::families()) {
        QVariantList weights;
        for (const int weight : family.uprightWeights())
            weights.append(weight);
        // A family whose category is not in the table shows the category id itself as its label.
        rows.append(QVariantMap{{QStringLiteral("id"), family.id},
                                {QStringLiteral("family"), family.family},
                                {QStringLiteral("qtFamily"), family.qtFamily},
                                {QStringLiteral("category"), family.category},
                                {QStringLiteral("categoryLabel"), labels.value(family.category, family.category)},
                                {QStringLiteral("weights"), weights},
                                {QStringLiteral("hasItalic"), family.hasItalic()}});
    }
    return rows;
}

QVariantList AppController::fontCategories() const
{
    QVariantList rows;
    // A font category is repacked as an EffectCategory, so that its rows have the same two keys as
    // the effect categories.
    for (const FontCategory &category : FontCatalog::categories())
        rows.append(categoryDescriptor({category.id, category.label}));
    return rows;
}

QVariantList AppController::emojiCatalog() const
{
    const QList<EmojiEntry> emojis = EmojiCatalog::emojis();
    QVariantList rows;
    rows.reserve(emojis.size());
    for (const EmojiEntry &entry : emojis) {
        // The entry's subgroup is what goes out under the key keywords.
        rows.append(VariantMapBuilder()
                        .add(QStringLiteral("emoji"), entry.emoji)
                        .add(QStringLiteral("group"), entry.group)
                        .add(QStringLiteral("keywords"), entry.subgroup)
                        .add(QStringLiteral("name"), entry.name)
                        .take());
    }
    return rows;
}

QStringList AppController::emojiGroups() const
{
    return EmojiCatalog::groups();
}

QString AppController::emojiFontFamily() const
{
    return EmojiCatalog::fontFamily();
}

QVariantList AppController::effectCatalog() const
{
    QVariantList rows;
    for (const EffectPackage &package : EffectCatalog::effects()) {
        // label repeats displayName, so this row can be read with the key that category and
        // parameter rows use too.
        rows.append(VariantMapBuilder()
                        .add(QStringLiteral("category"), package.category)
                        .add(QStringLiteral("categoryLabel"), EffectCatalog::categoryLabel(package.category))
                        .add(QStringLiteral("compositorOnly"), package.compositorOnly)
                        .add(QStringLiteral("displayName"), package.displayName)
                        .add(QStringLiteral("id"), package.id)
                        .add(QStringLiteral("label"), package.displayName)
                        .add(QStringLiteral("params"), catalogParamDescriptors(package.parameters))
                        .add(QStringLiteral("thumbnailPath"), package.thumbnailPath)
                        .take());
    }
    return rows;
}

QVariantList AppController::effectCategories() const
{
    return categoryRows(EffectCatalog::categories());
}

QVariantList AppController::effectTemplateCatalog() const
{
    QVariantList rows;
    for (const EffectTemplate &tpl : EffectTemplateCatalog::templates()) {
        // Gathered first, because both the count and the list in the row below come from it.
        const QStringList thumbnails = templateEffectThumbnails(tpl);
        QVariantList layers;
        // Only the template's own layers are listed here; the layers of its tracks count for the
        // thumbnails alone.
        for (const EffectTemplateLayer &layer : tpl.layers)
            layers.append(QVariantMap{{QStringLiteral("effectId"), layer.effectId}});
        // effectCount is the number of thumbnails, not of layers: layers with effects A, B and A
        // give 2 when both effects have one.
        rows.append(VariantMapBuilder()
                        .add(QStringLiteral("category"), tpl.category)
                        .add(QStringLiteral("categoryLabel"), EffectTemplateCatalog::categoryLabel(tpl.category))
                        .add(QStringLiteral("displayName"), tpl.displayName)
                        .add(QStringLiteral("effectCount"), int(thumbnails.size()))
                        .add(QStringLiteral("effectThumbnails"), thumbnails)
                        .add(QStringLiteral("id"), tpl.id)
                        .add(QStringLiteral("label"), tpl.displayName)
                        .add(QStringLiteral("layers"), layers)
                        .add(QStringLiteral("requiresSegmentation"), tpl.requiresSegmentation)
                        .add(QStringLiteral("sync"), tpl.sync)
                        .add(QStringLiteral("thumbnailPath"), tpl.thumbnail)
                        .take());
    }
    return rows;
}

QVariantList AppController::effectTemplateCategories() const
{
    QVariantList rows;
    // Each element is taken apart into id and label and repacked as the struct that
    // categoryDescriptor takes.
    for (const auto &[id, label] : EffectTemplateCatalog::usedCategories())
        rows.append(categoryDescriptor({id, label}));
    return rows;
}

QVariantList AppController::audioEffectCatalog() const
{
    QVariantList rows;
    for (const AudioEffectPackage &package : AudioEffectCatalog::effects()) {
        // Same keys as an effect's row, except that an icon takes the place of compositorOnly.
        rows.append(VariantMapBuilder()
                        .add(QStringLiteral("category"), package.category)
                        .add(QStringLiteral("categoryLabel"), AudioEffectCatalog::categoryLabel(package.category))
                        .add(QStringLiteral("displayName"), package.displayName)
                        .add(QStringLiteral("icon"), package.icon)
                        .add(QStringLiteral("id"), package.id)
                        .add(QStringLiteral("label"), package.displayName)
                        .add(QStringLiteral("params"), catalogParamDescriptors(package.parameters))
                        .add(QStringLiteral("thumbnailPath"), package.thumbnailPath)
                        .take());
    }
    return rows;
}

QVariantList AppController::audioEffectCategories() const
{
    return categoryRows(AudioEffectCatalog::categories());
}
