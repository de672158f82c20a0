#include "compositor/effectcatalog.h"

#include "compositor/filterspec.h"
#include "model/project.h"

#include <QDebug>
#include <QMutex>

namespace {

// Serialises builds; taken before the add-on registry's lock (through the search paths).
QBasicMutex buildMutex;
// Guards the published snapshot; held only to copy or swap the pointer.
QBasicMutex snapshotMutex;
std::shared_ptr<const EffectCatalogSnapshot> published;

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
    static const QHash<QString, QString> labels = {
        {QStringLiteral("glitch"), QStringLiteral("Glitch & Distortion")},
        {QStringLiteral("retro"), QStringLiteral("Retro / Analog")},
        {QStringLiteral("dreamy"), QStringLiteral("Dreamy & Stylish")},
        {QStringLiteral("impact"), QStringLiteral("Impact")},
        {QStringLiteral("blurs"), QStringLiteral("Blurs & Distortions")},
        {QStringLiteral("blurs_distortions"), QStringLiteral("Blurs & Distortions")},
        {QStringLiteral("funny"), QStringLiteral("Funny Face")},
        {QStringLiteral("artistic"), QStringLiteral("Artistic")},
    };
    const auto it = labels.constFind(id);
    if (it != labels.constEnd())
        return it.value();
    QString label = id;
    if (!label.isEmpty())
        label[0] = label[0].toUpper();
    return label;
}

std::shared_ptr<const EffectCatalogSnapshot> build(const QStringList &dirs)
{
    auto snapshot = std::make_shared<EffectCatalogSnapshot>();
    snapshot->packages = loadEffectPackages(dirs.isEmpty() ? effectSearchPaths() : dirs);
    QSet<QString> knownCategories;
    for (const EffectCategory &category : fixedCategories())
        knownCategories.insert(category.id);
    for (int i = 0; i < snapshot->packages.size(); ++i) {
        const EffectPackage &package = snapshot->packages.at(i);
        snapshot->index.insert(package.id, i);
        if (!knownCategories.contains(package.category)) {
            knownCategories.insert(package.category);
            snapshot->addedCategories.append({package.category, labelForCategory(package.category)});
        }
        if (!package.gpu && !package.compositorOnly) {
            if (!package.filterName.isEmpty())
                snapshot->declaredFilters.insert(package.filterName);
            for (const QString &name : filterNamesOfGraph(package.graphTemplate))
                snapshot->declaredFilters.insert(name);
        }
    }
    return snapshot;
}

void publish(std::shared_ptr<const EffectCatalogSnapshot> snapshot)
{
    QMutexLocker locker(&snapshotMutex);
    published.swap(snapshot);
    locker.unlock();
    // The previous build is released here, outside the lock, unless somebody still holds it.
}

// Each refusal is logged once per process, not on every frame that asks again.
void warnRefusedOnce(const QString &message)
{
    static QBasicMutex mutex;
    static QSet<QString> logged;
    QMutexLocker locker(&mutex);
    if (logged.contains(message))
        return;
    logged.insert(message);
    locker.unlock();
    qWarning("EffectCatalog: %s", qUtf8Printable(message));
}

// Option keys that a project's effect hands to FFmpeg must be plain names that name no file.
bool instanceOptionsAreSafe(const QString &filter, const tovel::EffectInstance &instance)
{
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
    {
        QMutexLocker locker(&snapshotMutex);
        if (published)
            return published;
    }
    QMutexLocker buildLocker(&buildMutex);
    {
        QMutexLocker locker(&snapshotMutex);
        if (published)
            return published;
    }
    std::shared_ptr<const EffectCatalogSnapshot> built = build(QStringList());
    publish(built);
    return built;
}

void EffectCatalog::reload(const QStringList &dirs)
{
    QMutexLocker buildLocker(&buildMutex);
    publish(build(dirs));
}

QList<EffectPackage> EffectCatalog::effects()
{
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
    const QString key = id == QLatin1String("stylize.rgb_split") ? QStringLiteral("rgb_split") : id;
    std::shared_ptr<const EffectCatalogSnapshot> current = snapshot();
    const auto it = current->index.constFind(key);
    if (it == current->index.constEnd())
        return nullptr;
    // Shares ownership of the whole build, so the package outlives any reload.
    return std::shared_ptr<const EffectPackage>(current, &current->packages.at(it.value()));
}

QVariantMap EffectCatalog::parameterValues(const tovel::EffectInstance &instance, const EffectPackage &package)
{
    QVariantMap values = package.fixedParams;
    for (const PackageParameter &parameter : package.parameters) {
        if (parameter.isBoolean)
            values.insert(parameter.identifier, parameter.defaultValue > 0.5);
        else
            values.insert(parameter.identifier, parameter.defaultValue);
    }
    for (auto it = instance.parameters.constBegin(); it != instance.parameters.constEnd(); ++it)
        values.insert(it.key(), it.value());
    if (values.contains(QStringLiteral("offset")))
        values.insert(QStringLiteral("offset_neg"), -values.value(QStringLiteral("offset")).toDouble());
    if (values.contains(QStringLiteral("chroma")))
        values.insert(QStringLiteral("chroma_neg"), -values.value(QStringLiteral("chroma")).toDouble());
    return values;
}

QString EffectCatalog::libavFilterSpec(const tovel::EffectInstance &instance, const EffectPackage *package)
{
    std::shared_ptr<const EffectPackage> found;
    if (!package && !instance.catalogId.isEmpty()) {
        found = find(instance.catalogId);
        package = found.get();
    }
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
    const QSet<QString> escapedKeys(instanceKeys.begin(), instanceKeys.end());
    if (!package->graphTemplate.isEmpty())
        return substituteGraphTemplate(package->graphTemplate, values, escapedKeys);

    QString filter = package->filterName;
    if (filter.isEmpty()) {
        filter = instance.name;
        if (!isBuiltinAllowedFilter(filter) && !snapshot()->declaredFilters.contains(filter)) {
            warnRefusedOnce(QStringLiteral("refusing FFmpeg filter '%1' from the project: not an allowed filter")
                                .arg(filter));
            return QString();
        }
        filter = escapeFilterGraphText(filter);
    }
    if (!instanceOptionsAreSafe(package->filterName.isEmpty() ? instance.name : package->filterName, instance))
        return QString();
    return formatFilterArgs(filter, values, escapedKeys);
}
