#include "playback/audiofx/audioeffectpackage.h"

#include "files/resourcesearchpaths.h"
#include "playback/audiofx/audioeffectregistry.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QSet>
#include <QtDebug>

#include <algorithm>

namespace {

const QString kManifest = QStringLiteral("audio-effect.json");

bool fail(QString *error, const QString &message)
{
    if (error)
        *error = message;
    return false;
}

} // namespace

std::optional<AudioEffectPackage> parseAudioEffectPackage(const QString &packageDir, QString *error)
{
    const QString dir = QFileInfo(packageDir).absoluteFilePath();
    QString readError;
    const QString text = readUtf8File(QDir(dir).filePath(kManifest), &readError);
    if (text.isEmpty()) {
        fail(error, readError.isEmpty() ? QStringLiteral("empty audio-effect.json") : readError);
        return std::nullopt;
    }

    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject()) {
        fail(error, QStringLiteral("invalid JSON: %1").arg(parseError.errorString()));
        return std::nullopt;
    }
    const QJsonObject manifest = document.object();

    const QString backend = manifest.value(QStringLiteral("backend")).toString();
    if (backend.isEmpty()) {
        fail(error, QStringLiteral("audio-effect.json missing backend"));
        return std::nullopt;
    }
    if (backend == QLatin1String("avfilter")) {
        fail(error, QStringLiteral("backend 'avfilter' is no longer supported; audio effects are JUCE processors"));
        return std::nullopt;
    }
    if (backend != QLatin1String("juce")) {
        fail(error, QStringLiteral("unsupported backend '%1'").arg(backend));
        return std::nullopt;
    }

    AudioEffectPackage package;
    package.packageDir = dir;
    package.id = manifest.value(QStringLiteral("id")).toString();
    if (package.id.isEmpty()) {
        fail(error, QStringLiteral("audio-effect.json missing id"));
        return std::nullopt;
    }
    package.displayName = manifest.value(QStringLiteral("displayName")).toString();
    if (package.displayName.isEmpty())
        package.displayName = package.id;
    QString category = manifest.value(QStringLiteral("category")).toString();
    if (category.isEmpty())
        category = QStringLiteral("space");
    package.category = categorySlug(category);
    package.order = manifest.value(QStringLiteral("order")).toInt(0);
    package.prerollMs = manifest.value(QStringLiteral("prerollMs")).toInt(0);

    package.processor = manifest.value(QStringLiteral("processor")).toString();
    if (package.processor.isEmpty()) {
        fail(error, QStringLiteral("audio-effect.json missing processor"));
        return std::nullopt;
    }
    if (!tovel::hasEffectProcessor(package.processor)) {
        fail(error, QStringLiteral("unknown processor '%1'").arg(package.processor));
        return std::nullopt;
    }

    // Audio parameters never become shader uniforms, so reserved uniform names are allowed here.
    QString parameterError;
    if (!parsePackageParameters(manifest.value(QStringLiteral("parameters")).toArray(), &package.parameters, false,
                                &parameterError)) {
        fail(error, parameterError);
        return std::nullopt;
    }

    package.icon = manifest.value(QStringLiteral("icon")).toString();
    QString thumbnail = manifest.value(QStringLiteral("thumbnail")).toString();
    if (thumbnail.isEmpty())
        thumbnail = QStringLiteral("thumbnail.png");
    package.thumbnailPath = resolvePackageFile(dir, thumbnail);
    return package;
}

QList<AudioEffectPackage> loadAudioEffectPackages(const QStringList &dirs)
{
    QList<AudioEffectPackage> packages;
    QSet<QString> ids;
    for (const QString &root : dirs) {
        if (root.isEmpty() || !QFileInfo(root).isDir())
            continue;
        const QFileInfoList entries = QDir(root).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
        for (const QFileInfo &entry : entries) {
            const QString dir = entry.absoluteFilePath();
            if (!QFileInfo::exists(QDir(dir).filePath(kManifest)))
                continue;
            QString error;
            std::optional<AudioEffectPackage> package = parseAudioEffectPackage(dir, &error);
            if (!package) {
                qWarning("AudioEffectCatalog: skip %s: %s", qUtf8Printable(dir),
                         qUtf8Printable(error.isEmpty() ? QStringLiteral("invalid package") : error));
                continue;
            }
            if (ids.contains(package->id)) {
                qDebug("AudioEffectCatalog: duplicate id '%s' in %s (ignored)", qUtf8Printable(package->id),
                       qUtf8Printable(dir));
                continue;
            }
            ids.insert(package->id);
            packages.append(std::move(*package));
        }
    }
    std::stable_sort(packages.begin(), packages.end(), [](const AudioEffectPackage &a, const AudioEffectPackage &b) {
        if (a.order != b.order)
            return a.order < b.order;
        return a.id < b.id;
    });
    return packages;
}
