#include "compositor/transitioncatalog.h"

#include "model/project.h"

#include <QMutex>
#include <QSet>

namespace {

// Serialises builds; taken before the add-on registry's lock (through the search paths).
QBasicMutex buildMutex;
// Guards the published snapshot; held only to copy or swap the pointer.
QBasicMutex snapshotMutex;
std::shared_ptr<const TransitionCatalogSnapshot> published;

QString labelForCategory(const QString &id)
{
    static const QHash<QString, QString> labels = {
        {QStringLiteral("basic"), QStringLiteral("Basic")},
        {QStringLiteral("geometric"), QStringLiteral("Grid & Geometric")},
        {QStringLiteral("liquid"), QStringLiteral("Particle & Liquid")},
        {QStringLiteral("glitch"), QStringLiteral("Glitch & Digital")},
        {QStringLiteral("cinematic"), QStringLiteral("Stylized & Cinematic")},
    };
    const auto it = labels.constFind(id);
    if (it != labels.constEnd())
        return it.value();
    QString label = id;
    if (!label.isEmpty())
        label[0] = label[0].toUpper();
    return label;
}

std::shared_ptr<const TransitionCatalogSnapshot> build(const QStringList &dirs)
{
    auto snapshot = std::make_shared<TransitionCatalogSnapshot>();
    snapshot->packages = loadTransitionPackages(dirs.isEmpty() ? transitionSearchPaths() : dirs);
    QSet<QString> seenCategories;
    for (int i = 0; i < snapshot->packages.size(); ++i) {
        const TransitionPackage &package = snapshot->packages.at(i);
        snapshot->index.insert(package.id, i);
        if (!seenCategories.contains(package.category)) {
            seenCategories.insert(package.category);
            snapshot->categories.append({package.category, labelForCategory(package.category)});
        }
    }
    return snapshot;
}

void publish(std::shared_ptr<const TransitionCatalogSnapshot> snapshot)
{
    QMutexLocker locker(&snapshotMutex);
    published.swap(snapshot);
    locker.unlock();
    // The previous build is released here, outside the lock, unless somebody still holds it.
}

} // namespace

std::shared_ptr<const TransitionCatalogSnapshot> TransitionCatalog::snapshot()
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
    std::shared_ptr<const TransitionCatalogSnapshot> built = build(QStringList());
    publish(built);
    return built;
}

void TransitionCatalog::reload(const QStringList &dirs)
{
    QMutexLocker buildLocker(&buildMutex);
    publish(build(dirs));
}

QList<TransitionPackage> TransitionCatalog::transitions()
{
    return snapshot()->packages;
}

QList<EffectCategory> TransitionCatalog::categories()
{
    return snapshot()->categories;
}

std::shared_ptr<const TransitionPackage> TransitionCatalog::find(const QString &id)
{
    std::shared_ptr<const TransitionCatalogSnapshot> current = snapshot();
    const auto it = current->index.constFind(id);
    if (it == current->index.constEnd())
        return nullptr;
    // Shares ownership of the whole build, so the package outlives any reload.
    return std::shared_ptr<const TransitionPackage>(current, &current->packages.at(it.value()));
}

QVariantMap TransitionCatalog::parameterValues(const tovel::Transition &transition, const TransitionPackage &package)
{
    QVariantMap values = package.fixedParams;
    for (const PackageParameter &parameter : package.parameters) {
        if (parameter.isBoolean)
            values.insert(parameter.identifier, parameter.defaultValue > 0.5);
        else
            values.insert(parameter.identifier, parameter.defaultValue);
    }
    for (auto it = transition.parameters.constBegin(); it != transition.parameters.constEnd(); ++it)
        values.insert(it.key(), it.value());
    return values;
}
