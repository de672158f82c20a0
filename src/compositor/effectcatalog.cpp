/*
 * Loads effect packages into read-only snapshots and turns a project's effect into FFmpeg filter
 * text. Each load fills one snapshot with the packages, an index by id, the added categories and
 * the filter names those packages use, so a reload replaces them together. The filter text comes
 * from the package's graph template, from its named filter or, failing both, from the effect's own
 * name, which has to be on the built-in list or among the snapshot's declared filters.
 */
#include "compositor/effectcatalog.h"

#include "compositor/filterspec.h"
#include "compositor/publishedcatalog.h"
#include "model/project.h"

#include <QDebug>
#include <QMutex>

namespace {

using Catalogue = PublishedCatalog<EffectCatalogSnapshot>;
Catalogue catalogue;

const QList<EffectCategory> &fixedCategories()
{
    static const QList<EffectCategory> fixed = {
        {QStringLiteral("glitch"), QStringLiteral("Glitch & Distortion")},
        {QStringLiteral("retro"), QStringLiteral("Retro / Analog")},
        {QStringLiteral("dreamy"), QStringLiteral("Dreamy & Stylish")},
        {QStringLiteral("impact"), QStringLiteral("Impact")},
    };
    return fixed;
}

QString labelForCategory(const QString &id)
{
    static const QHash<QString, QString> labels = [] {
        QHash<QString, QString> table = {
            {QStringLiteral("blurs"), QStringLiteral("Blurs & Distortions")},
            {QStringLiteral("blurs_distortions"), QStringLiteral("Blurs & Distortions")},
            {QStringLiteral("funny"), QStringLiteral("Funny Face")},
        };
        for (const EffectCategory &category : fixedCategories())
            table.insert(category.id, category.label);
        return table;
    }();
    return categoryLabelFrom(labels, id);
}

// An empty list means the default search paths, so a reload with no directories returns to these.
// The packages are loaded first because the categories, the index and the filter names are all
// derived from them.
std::shared_ptr<const EffectCatalogSnapshot> build(const QStringList &dirs)
{
    auto snapshot = std::make_shared<EffectCatalogSnapshot>();
    snapshot->packages = loadEffectPackages(dirs.isEmpty() ? effectSearchPaths() : dirs);
    QSet<QString> fixedIds;
    for (const EffectCategory &category : fixedCategories())
        fixedIds.insert(category.id);
    snapshot->addedCategories = packageCategories(snapshot->packages, labelForCategory, fixedIds);
    snapshot->index = Catalogue::indexById(snapshot->packages);
    for (const EffectPackage &package : snapshot->packages) {
        // Only packages that run through FFmpeg add names: GPU and compositor packages yield no
        // filter text in libavFilterSpec(), so they must not widen the list of allowed filters.
        if (!package.gpu && !package.compositorOnly) {
            if (!package.filterName.isEmpty())
                snapshot->declaredFilters.insert(package.filterName);
            for (const QString &name : filterNamesOfGraph(package.graphTemplate))
                snapshot->declaredFilters.insert(name);
        }
    }
    return snapshot;
}

// Each refusal is logged once per process, not on every frame that asks again.
void warnRefusedOnce(const QString &message)
{
    // The whole message is the key, so the same filter refused for another option is logged again.
    static QBasicMutex mutex;
    static QSet<QString> logged;
    QMutexLocker locker(&mutex);
    if (logged.contains(message))
        return;
    logged.insert(message);
    // Unlocked before logging: the mutex is not recursive, so a message handler that came back
    // here would deadlock, and other threads need not wait for the output.
    locker.unlock();
    qWarning("EffectCatalog: %s", qUtf8Printable(message));
}

// Option keys that a project's effect hands to FFmpeg must be plain names that name no file.
bool instanceOptionsAreSafe(const QString &filter, const tovel::EffectInstance &instance)
{
    // One refused key rejects the whole effect instead of dropping just that option.
    for (auto it = instance.parameters.constBegin(); it != instance.parameters.constEnd(); ++it) {
        if (!isSafeFilterOptionKey(it.key())) {
            warnRefusedOnce(QStringLiteral("refusing FFmpeg filter '%1' from the project: option '%2' is not allowed")
                                .arg(filter, it.key()));
            return false;
        }
    }
    return true;
}

} // namespace

std::shared_ptr<const EffectCatalogSnapshot> EffectCatalog::snapshot()
{
    return catalogue.current([] { return build(QStringList()); });
}

void EffectCatalog::reload(const QStringList &dirs)
{
    catalogue.rebuild([&dirs] { return build(dirs); });
}

QList<EffectPackage> EffectCatalog::effects()
{
    // The list is returned by value, so a caller can go on using it after a reload has replaced
    // the snapshot.
    return snapshot()->packages;
}

QList<EffectCategory> EffectCatalog::categories()
{
    return fixedCategories() + snapshot()->addedCategories;
}

QString EffectCatalog::categoryLabel(const QString &id)
{
    for (const EffectCategory &category : categories()) {
        if (category.id == id)
            return category.label;
    }
    return QString();
}

std::shared_ptr<const EffectPackage> EffectCatalog::find(const QString &id)
{
    // The id "stylize.rgb_split" is an alias, looked up as "rgb_split".
    const QString key = id == QLatin1String("stylize.rgb_split") ? QStringLiteral("rgb_split") : id;
    return Catalogue::find(snapshot(), key);
}

QVariantMap EffectCatalog::parameterValues(const tovel::EffectInstance &instance, const EffectPackage &package)
{
    QVariantMap values = packageParameterValues(package.fixedParams, package.parameters, instance.parameters);
    // Derived from the combined values, not from the package's defaults alone, so that the pair
    // stays opposite: an offset of 4 gives an offset_neg of -4.
    if (values.contains(QStringLiteral("offset")))
        values.insert(QStringLiteral("offset_neg"), -values.value(QStringLiteral("offset")).toDouble());
    if (values.contains(QStringLiteral("chroma")))
        values.insert(QStringLiteral("chroma_neg"), -values.value(QStringLiteral("chroma")).toDouble());
    return values;
}

QString EffectCatalog::libavFilterSpec(const tovel::EffectInstance &instance, const EffectPackage *package)
{
    // Keeps the looked-up package alive to the end of the call, since package is a bare pointer
    // and a reload may drop the snapshot it came from.
    std::shared_ptr<const EffectPackage> found;
    if (!package && !instance.catalogId.isEmpty()) {
        found = find(instance.catalogId);
        package = found.get();
    }
    // An id that no package answers to lands here too, and the effect is then judged by its name.
    if (!package) {
        // The effect names its filter itself, straight from a project file that may come from anybody:
        // only picture filters known to read and write no files, or those installed packages use.
        if (instance.name.isEmpty())
            return QString();
        if (!isBuiltinAllowedFilter(instance.name) && !snapshot()->declaredFilters.contains(instance.name)) {
            warnRefusedOnce(QStringLiteral("refusing FFmpeg filter '%1' from the project: not an allowed filter")
                                .arg(instance.name));
            return QString();
        }
        if (!instanceOptionsAreSafe(instance.name, instance))
            return QString();
        return formatFilterSpec(instance);
    }
    if (package->compositorOnly || package->gpu)
        return QString();

    const QVariantMap values = parameterValues(instance, *package);
    const QStringList instanceKeys = instance.parameters.keys();
    // Names the values that came from the project, so that the formatters can tell them from the
    // package's own.
    const QSet<QString> escapedKeys(instanceKeys.begin(), instanceKeys.end());
    if (!package->graphTemplate.isEmpty())
        return substituteGraphTemplate(package->graphTemplate, values, escapedKeys);

    QString filter = package->filterName;
    if (filter.isEmpty()) {
        filter = instance.name;
        // A package that names no filter leaves the choice to the project, so the name has to pass
        // the same test as an effect without a package.
        if (!isBuiltinAllowedFilter(filter) && !snapshot()->declaredFilters.contains(filter)) {
            warnRefusedOnce(QStringLiteral("refusing FFmpeg filter '%1' from the project: not an allowed filter")
                                .arg(filter));
            return QString();
        }
        // Escaped only after the test, which compares plain names.
        filter = escapeFilterGraphText(filter);
    }
    if (!instanceOptionsAreSafe(package->filterName.isEmpty() ? instance.name : package->filterName, instance))
        return QString();
    return formatFilterArgs(filter, values, escapedKeys);
}
