/*
 * Turns directories holding a transition.json into transition package records. Parsing goes from
 * the manifest through identity, audio curve, preview strip and parameters to the render pipeline,
 * and the first failure ends it with a message. The folder loader runs that parser on each package
 * directory and tells success from failure by the error text alone, so a failing step has to leave
 * a message.
 */
#include "compositor/transitionpackage.h"

#include "files/packagedirectories.h"
#include "files/resourcesearchpaths.h"

#include <QImageReader>
#include <QJsonArray>
#include <QJsonObject>

#include <algorithm>

namespace {

// Takes the package by value so that the fields read so far go back to the caller together with
// the message.
TransitionPackage failed(TransitionPackage package, QString *error, const QString &message)
{
    package.pipeline.error = message;
    if (error)
        *error = message;
    return package;
}

} // namespace

QStringList transitionSearchPaths()
{
    return resourceSearchPaths(QStringLiteral("TOVEL_TRANSITIONS_DIR"), QStringLiteral("transitions"),
                               QStringLiteral("transitions"));
}

TransitionPackage parseTransitionPackage(const QString &packageDir, QString *error)
{
    TransitionPackage package;
    package.pipeline.baseDir = packageDir;
    // Cleared first because the folder loader takes a text left in here as a failed load.
    if (error)
        error->clear();

    QJsonObject manifest;
    QString readError;
    if (!readPackageManifest(packageDir, QStringLiteral("transition.json"), &manifest, &readError))
        return failed(package, error, readError);

    package.id = manifest.value(QLatin1String("id")).toString();
    if (package.id.isEmpty())
        return failed(package, error, QStringLiteral("transition.json missing id"));
    package.displayName = manifest.value(QLatin1String("displayName")).toString();
    if (package.displayName.isEmpty())
        package.displayName = package.id;
    QString category = manifest.value(QLatin1String("category")).toString();
    if (category.isEmpty())
        category = QStringLiteral("basic");
    package.category = categorySlug(category);
    package.order = manifest.value(QLatin1String("order")).toInt(0);

    package.audioCurve = manifest.value(QLatin1String("audioCurve")).toString();
    if (package.audioCurve.isEmpty())
        package.audioCurve = QStringLiteral("crossfade");
    // Tested after the default is filled in, so a manifest without a curve passes and only a curve
    // written with another name is refused.
    if (package.audioCurve != QLatin1String("crossfade") && package.audioCurve != QLatin1String("dip")
        && package.audioCurve != QLatin1String("hold"))
        return failed(package, error, QStringLiteral("unknown audioCurve '%1'").arg(package.audioCurve));

    QString previewStrip = manifest.value(QLatin1String("previewStrip")).toString();
    if (previewStrip.isEmpty())
        previewStrip = QStringLiteral("preview_strip.png");
    package.previewStripPath = resolvePackageFile(packageDir, previewStrip);
    if (!package.previewStripPath.isEmpty()) {
        package.previewFrames = manifest.value(QLatin1String("previewFrames")).toInt(0);
        // A missing, zero or negative count is worked out from the picture: a strip of 1600 by 160
        // gives 10 frames. The division drops a remainder, a strip narrower than it is high still
        // counts as 1, and so does one whose size can't be read.
        if (package.previewFrames <= 0) {
            // The strip's frames are square: their count follows from the size, read without decoding.
            const QSize size = QImageReader(package.previewStripPath).size();
            package.previewFrames = size.isValid() && size.height() > 0 ? std::max(1, size.width() / size.height()) : 1;
        }
    }

    QString parameterError;
    // The true refuses parameters named like a uniform that the renderer sets itself. A manifest
    // without the array gives an empty one and thus no parameters.
    if (!parsePackageParameters(manifest.value(QLatin1String("parameters")).toArray(), &package.parameters, true,
                                &parameterError))
        return failed(package, error, parameterError);

    if (manifest.contains(QLatin1String("fixedParams")))
        jsonObjectToVariantMap(manifest.value(QLatin1String("fixedParams")).toObject(), &package.fixedParams);

    QString pipelineError;
    if (!parseEffectPipeline(manifest, packageDir, 1, &package.pipeline, &pipelineError))
        return failed(package, error, pipelineError);
    return package;
}

QList<TransitionPackage> loadTransitionPackages(const QStringList &dirs)
{
    return loadPackageDirectories<TransitionPackage>(
        dirs, QStringLiteral("transition.json"), "TransitionPackageLoader",
        [](const QString &packageDir, QString *error) -> std::optional<TransitionPackage> {
            TransitionPackage package = parseTransitionPackage(packageDir, error);
            // The record comes back even when parsing failed, so the message decides whether it is
            // dropped.
            if (!error->isEmpty())
                return std::nullopt;
            return package;
        });
}
