/*
 * Turns directories that hold an effect.json into EffectPackage records. Parsing checks the
 * manifest field by field and stops at the first problem, leaving the message in the record and in
 * the caller's string. The last step depends on the backend: a shader pipeline, an FFmpeg filter
 * name or template, or just a flag for the compositor. Loading many directories runs the same
 * parser through the shared directory loader and drops the packages that left a message.
 */
#include "compositor/effectpackage.h"

#include "files/packagedirectories.h"
#include "files/resourcesearchpaths.h"

#include <QJsonArray>
#include <QJsonObject>

namespace {

// Takes the record by value and returns it, so the fields read before the failure reach the caller
// together with the message.
EffectPackage failed(EffectPackage package, QString *error, const QString &message)
{
    package.pipeline.error = message;
    if (error)
        *error = message;
    return package;
}

} // namespace

QStringList effectSearchPaths()
{
    return resourceSearchPaths(QStringLiteral("TOVEL_EFFECTS_DIR"), QStringLiteral("effects"),
                               QStringLiteral("effects"));
}

EffectPackage parseEffectPackage(const QString &packageDir, QString *error)
{
    EffectPackage package;
    package.pipeline.baseDir = packageDir;
    // Must be empty at the start, because loadEffectPackages() judges success by this string and
    // an old message would reject a good package.
    if (error)
        error->clear();

    QJsonObject manifest;
    QString readError;
    if (!readPackageManifest(packageDir, QStringLiteral("effect.json"), &manifest, &readError))
        return failed(package, error, readError);

    const QString backend = manifest.value(QLatin1String("backend")).toString();
    if (backend.isEmpty())
        return failed(package, error, QStringLiteral("effect.json missing backend"));
    // Refusing other names here lets the last branch below take "libav" for granted.
    if (backend != QLatin1String("gpu") && backend != QLatin1String("libav") && backend != QLatin1String("compositor"))
        return failed(package, error, QStringLiteral("unsupported backend '%1'").arg(backend));

    package.id = manifest.value(QLatin1String("id")).toString();
    package.displayName = manifest.value(QLatin1String("displayName")).toString();
    // The id may itself still be empty at this point; that is checked further down.
    if (package.displayName.isEmpty())
        package.displayName = package.id;
    QString category = manifest.value(QLatin1String("category")).toString();
    if (category.isEmpty())
        category = QStringLiteral("dreamy");
    package.category = categorySlug(category);
    package.order = manifest.value(QLatin1String("order")).toInt(0);

    // An unknown requirement refuses the package instead of being ignored, so no effect is listed
    // whose needs cannot be met.
    const QString requirement = manifest.value(QLatin1String("requires")).toString();
    if (requirement == QLatin1String("face"))
        package.requiresFace = true;
    else if (!requirement.isEmpty())
        return failed(package, error, QStringLiteral("unsupported requires '%1'").arg(requirement));

    if (package.id.isEmpty())
        return failed(package, error, QStringLiteral("effect.json missing id"));

    QString thumbnail = manifest.value(QLatin1String("thumbnail")).toString();
    if (thumbnail.isEmpty())
        thumbnail = QStringLiteral("thumbnail.png");
    package.thumbnailPath = resolvePackageFile(packageDir, thumbnail);

    QString parameterError;
    if (!parsePackageParameters(manifest.value(QLatin1String("parameters")).toArray(), &package.parameters,
                                backend == QLatin1String("gpu"), &parameterError))
        return failed(package, error, parameterError);

    if (manifest.contains(QLatin1String("fixedParams")))
        jsonObjectToVariantMap(manifest.value(QLatin1String("fixedParams")).toObject(), &package.fixedParams);

    if (backend == QLatin1String("gpu")) {
        package.gpu = true;
        QString pipelineError;
        // The highest source index is 0 because an effect has a single input picture; a pass
        // asking for source_texture 1 fails the package.
        if (!parseEffectPipeline(manifest, packageDir, 0, &package.pipeline, &pipelineError))
            return failed(package, error, pipelineError);
    } else if (backend == QLatin1String("compositor")) {
        package.compositorOnly = true;
    } else {
        package.filterName = manifest.value(QLatin1String("filterName")).toString();
        package.graphTemplate = manifest.value(QLatin1String("graphTemplate")).toString();
        // Either one is enough, and when both are given both are kept.
        if (package.filterName.isEmpty() && package.graphTemplate.isEmpty())
            return failed(package, error, QStringLiteral("libav effect needs filterName or graphTemplate"));
    }
    return package;
}

QList<EffectPackage> loadEffectPackages(const QStringList &dirs)
{
    return loadPackageDirectories<EffectPackage>(
        dirs, QStringLiteral("effect.json"), "EffectPackageLoader",
        [](const QString &packageDir, QString *error) -> std::optional<EffectPackage> {
            EffectPackage package = parseEffectPackage(packageDir, error);
            // The parser returns a record even on failure, so only the message tells a bad
            // package. The pointer is read without a check and must not be null here.
            if (!error->isEmpty())
                return std::nullopt;
            return package;
        });
}
