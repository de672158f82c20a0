/*
 * Finds the subdirectories that hold a given manifest file and reads such a manifest into a JSON
 * object. The loadPackageDirectories template takes its candidates from the first function, while
 * the second suits the parse callback it is given.
 */
#include "files/packagedirectories.h"

#include "files/resourcesearchpaths.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonParseError>

QStringList packageDirectories(const QStringList &dirs, const QString &manifestName)
{
    QStringList packageDirs;
    for (const QString &dir : dirs) {
        if (dir.isEmpty() || !QFileInfo(dir).isDir())
            continue;
        // Sorting by name makes the scan repeatable; since loadPackageDirectories keeps the first
        // package of an id, this order decides which duplicate wins.
        const QFileInfoList entries = QDir(dir).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
        for (const QFileInfo &entry : entries) {
            const QString packageDir = entry.absoluteFilePath();
            if (QFileInfo::exists(QDir(packageDir).filePath(manifestName)))
                packageDirs.append(packageDir);
        }
    }
    return packageDirs;
}

bool readPackageManifest(const QString &packageDir, const QString &manifestName, QJsonObject *manifest,
                         QString *error)
{
    QString readError;
    const QString text = readUtf8File(QDir(packageDir).filePath(manifestName), &readError);
    // An unreadable file and an empty one both end here; readError tells them apart.
    if (text.isEmpty()) {
        if (error)
            *error = readError.isEmpty() ? QStringLiteral("empty %1").arg(manifestName) : readError;
        return false;
    }
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &parseError);
    // Valid JSON such as an array is refused too, and *manifest stays untouched on each failure.
    if (parseError.error != QJsonParseError::NoError || !document.isObject()) {
        if (error)
            *error = QStringLiteral("invalid JSON: %1").arg(parseError.errorString());
        return false;
    }
    *manifest = document.object();
    return true;
}
