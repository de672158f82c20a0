/*
 * Turns a package directory's manifest into an AudioEffectPackage, or into nothing plus a reason
 * at the first check that fails. Backend, id, processor and parameters must pass, in that order,
 * while the other fields have fallbacks. Loading whole folders hands this same parser to the
 * directory walk, so both entry points accept the same packages.
 */
#include "playback/audiofx/audioeffectpackage.h"

#include "files/packagedirectories.h"
#include "files/resourcesearchpaths.h"
#include "playback/audiofx/audioeffectregistry.h"
#include "playback/audiofx/audioeffectspec.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>

#include <algorithm>

namespace {

const QString kManifest = QStringLiteral("audio-effect.json");

// Typed as the parser's own result, so that a check can store its reason and leave in one
// statement.
std::optional<AudioEffectPackage> fail(QString *error, const QString &message)
{
    if (error)
        *error = message;
    return std::nullopt;
}

} // namespace

std::optional<AudioEffectPackage> parseAudioEffectPackage(const QString &packageDir, QString *error)
{
    // Made absolute before anything is read, so that packageDir keeps its meaning if the working
    // directory changes.
    const QString dir = QFileInfo(packageDir).absoluteFilePath();
    QJsonObject manifest;
    if (!readPackageManifest(dir, kManifest, &manifest, error))
        return std::nullopt;

    // toString() gives an empty string for a value of another type, so "backend": 5 is reported as
    // missing, like an absent key.
    const QString backend = manifest.value(QStringLiteral("backend")).toString();
    if (backend.isEmpty())
        return fail(error, QStringLiteral("audio-effect.json missing backend"));
    if (backend == QLatin1String("avfilter"))
        return fail(error,
                    QStringLiteral("backend 'avfilter' is no longer supported; audio effects are JUCE processors"));
    if (backend != QLatin1String("juce"))
        return fail(error, QStringLiteral("unsupported backend '%1'").arg(backend));

    AudioEffectPackage package;
    package.packageDir = dir;
    package.id = manifest.value(QStringLiteral("id")).toString();
    // Has to come before the display name, which falls back to the id.
    if (package.id.isEmpty())
        return fail(error, QStringLiteral("audio-effect.json missing id"));
    package.displayName = manifest.value(QStringLiteral("displayName")).toString();
    if (package.displayName.isEmpty())
        package.displayName = package.id;
    QString category = manifest.value(QStringLiteral("category")).toString();
    if (category.isEmpty())
        category = QStringLiteral("space");
    package.category = categorySlug(category);
    package.order = manifest.value(QStringLiteral("order")).toInt(0);
    // Outside input: a rack turns it into a frame count.
    package.prerollMs = std::clamp(manifest.value(QStringLiteral("prerollMs")).toInt(0), 0, tovel::kMaxPrerollMs);

    package.processor = manifest.value(QStringLiteral("processor")).toString();
    if (package.processor.isEmpty())
        return fail(error, QStringLiteral("audio-effect.json missing processor"));
    // The registry compares exactly, so "EQ3" is refused although "eq3" exists. Passing here means
    // that createEffectChain() finds a builder for the package later.
    if (!tovel::hasEffectProcessor(package.processor))
        return fail(error, QStringLiteral("unknown processor '%1'").arg(package.processor));

    // Audio parameters never become shader uniforms, so reserved uniform names are allowed here.
    QString parameterError;
    // The reason goes through a local string because the caller's error may be null; fail() does
    // the null check.
    if (!parsePackageParameters(manifest.value(QStringLiteral("parameters")).toArray(), &package.parameters, false,
                                &parameterError))
        return fail(error, parameterError);

    package.icon = manifest.value(QStringLiteral("icon")).toString();
    QString thumbnail = manifest.value(QStringLiteral("thumbnail")).toString();
    if (thumbnail.isEmpty())
        thumbnail = QStringLiteral("thumbnail.png");
    package.thumbnailPath = resolvePackageFile(dir, thumbnail);
    return package;
}

QList<AudioEffectPackage> loadAudioEffectPackages(const QStringList &dirs)
{
    return loadPackageDirectories<AudioEffectPackage>(dirs, kManifest, "AudioEffectCatalog",
                                                      parseAudioEffectPackage);
}
