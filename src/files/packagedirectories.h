#pragma once

#include <QJsonObject>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <algorithm>
#include <optional>
#include <utility>

// Finding and reading the installed packages of one kind of content (effects, transitions,
// templates, audio effects), each a directory holding one manifest file.

// The package directories below the given folders, as absolute paths in folder order: each
// folder's subdirectories by name, those without a file named `manifestName` left out. Empty and
// missing folders are passed over.
QStringList packageDirectories(const QStringList &dirs, const QString &manifestName);

// Reads the manifest `manifestName` of a package directory, a JSON object, into *manifest. On
// failure false, with "cannot open <path>", "empty <manifestName>" or "invalid JSON: <reason>" in
// *error (when not null).
bool readPackageManifest(const QString &packageDir, const QString &manifestName, QJsonObject *manifest,
                         QString *error);

// Reads every package directory below dirs with parse(packageDir, &error), which gives the package
// or nothing with the reason in error. A package that cannot be read is skipped with the warning
// "<logPrefix>: skip <dir>: <reason>"; of two packages with one id the first found stays and the
// other is noted as "<logPrefix>: duplicate id '<id>' in <dir> (ignored)". Sorted by order, then id
// (Package has both as members).
template <typename Package, typename Parse>
QList<Package> loadPackageDirectories(const QStringList &dirs, const QString &manifestName, const char *logPrefix,
                                      Parse parse)
{
    QList<Package> packages;
    QSet<QString> seen;
    for (const QString &packageDir : packageDirectories(dirs, manifestName)) {
        QString error;
        std::optional<Package> package = parse(packageDir, &error);
        if (!package) {
            qWarning("%s: skip %s: %s", logPrefix, qUtf8Printable(packageDir),
                     qUtf8Printable(error.isEmpty() ? QStringLiteral("invalid package") : error));
            continue;
        }
        if (seen.contains(package->id)) {
            qDebug("%s: duplicate id '%s' in %s (ignored)", logPrefix, qUtf8Printable(package->id),
                   qUtf8Printable(packageDir));
            continue;
        }
        seen.insert(package->id);
        packages.append(std::move(*package));
    }
    // The ids are unique by now, so the order is total.
    std::sort(packages.begin(), packages.end(), [](const Package &a, const Package &b) {
        if (a.order != b.order)
            return a.order < b.order;
        return a.id < b.id;
    });
    return packages;
}
