/*
 * Keeps one process-wide build of the installed transition packages and answers lookups from it.
 * Reads go through snapshot(), which loads the packages when nothing is published yet and
 * otherwise hands out the published build; reload() replaces that build whole. Two separate calls
 * can see different builds if a reload falls between them, so a caller whose list and categories
 * must agree takes both from one snapshot.
 */
#include "compositor/transitioncatalog.h"

#include "compositor/publishedcatalog.h"
#include "model/project.h"

namespace {

using Catalogue = PublishedCatalog<TransitionCatalogSnapshot>;
Catalogue catalogue;

QString labelForCategory(const QString &id)
{
    static const QHash<QString, QString> labels = {
        {QStringLiteral("geometric"), QStringLiteral("Grid & Geometric")},
        {QStringLiteral("liquid"), QStringLiteral("Particle & Liquid")},
        {QStringLiteral("glitch"), QStringLiteral("Glitch & Digital")},
        {QStringLiteral("cinematic"), QStringLiteral("Stylized & Cinematic")},
    };
    return categoryLabelFrom(labels, id);
}

std::shared_ptr<const TransitionCatalogSnapshot> build(const QStringList &dirs)
{
    auto snapshot = std::make_shared<TransitionCatalogSnapshot>();
    snapshot->packages = loadTransitionPackages(dirs.isEmpty() ? transitionSearchPaths() : dirs);
    snapshot->index = Catalogue::indexById(snapshot->packages);
    // Comes after the load because the category order is taken from the order of the packages.
    snapshot->categories = packageCategories(snapshot->packages, labelForCategory);
    return snapshot;
}

} // namespace

std::shared_ptr<const TransitionCatalogSnapshot> TransitionCatalog::snapshot()
{
    return catalogue.current([] { return build(QStringList()); });
}

void TransitionCatalog::reload(const QStringList &dirs)
{
    // Capturing dirs by reference is enough, since rebuild() runs the build before it returns.
    catalogue.rebuild([&dirs] { return build(dirs); });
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
    return Catalogue::find(snapshot(), id);
}

QVariantMap TransitionCatalog::parameterValues(const tovel::Transition &transition, const TransitionPackage &package)
{
    return packageParameterValues(package.fixedParams, package.parameters, transition.parameters);
}
