#pragma once

#include "compositor/effectcategory.h"
#include "compositor/effectpackage.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <memory>

namespace tovel {
struct EffectInstance;
}

// One build of the effect catalogue. Never changed once published: a reload publishes a new one,
// and an old build lives on for as long as anybody holds it or a package from it.
struct EffectCatalogSnapshot {
    // Sorted by order, then id.
    QList<EffectPackage> packages;
    // Package id to its position in packages.
    QHash<QString, int> index;
    // The categories the packages brought beyond the four fixed ones, in the order of their first package.
    QList<EffectCategory> addedCategories;
    // The filter names that installed "libav" packages use; a project's effects may name them directly.
    QSet<QString> declaredFilters;
};

// The process-wide list of installed video effect packages, built on first use from the effect
// search paths and rebuilt after add-ons change. Every build is published whole as a shared,
// immutable snapshot, so that the compositor, export and GL threads keep using the packages they
// found while the GUI thread reloads.
class EffectCatalog {
public:
    EffectCatalog() = delete;

    // The current build, loading it first if needed.
    static std::shared_ptr<const EffectCatalogSnapshot> snapshot();
    // The packages of the current build (an implicitly shared copy: cheap, and safe to keep).
    static QList<EffectPackage> effects();
    // The four fixed categories, then those the current build added.
    static QList<EffectCategory> categories();
    // The label of the first category of categories() with that id; empty when there is none.
    static QString categoryLabel(const QString &id);
    // The package with that id ("stylize.rgb_split" is looked up as "rgb_split"), or null. The package
    // stays valid for as long as the pointer is held, whatever reloads happen meanwhile.
    static std::shared_ptr<const EffectPackage> find(const QString &id);
    // Rebuilds now from dirs, or from the effect search paths when dirs is empty.
    static void reload(const QStringList &dirs = QStringList());

    // The package's fixed values and parameter defaults, overridden by the effect's own values, with
    // "offset_neg" and "chroma_neg" derived from "offset" and "chroma".
    static QVariantMap parameterValues(const tovel::EffectInstance &instance, const EffectPackage &package);

    // The FFmpeg filter description of an applied effect; package may be null (then it is looked up
    // by the effect's catalogue id). Empty for GPU and compositor packages, and for an effect from the
    // project that names a filter not allowed to run or passes an option that could name a file.
    static QString libavFilterSpec(const tovel::EffectInstance &instance, const EffectPackage *package);
};
