/*
 * Finds content directories, reads text files and turns names given by a package into paths. The
 * functions share no state and none calls another; they meet only through the paths and text a
 * caller passes on. Failures come back as empty results, except that categorySlug falls back to a
 * fixed id.
 */
#include "files/resourcesearchpaths.h"

#include "files/installedaddonregistry.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>

QStringList resourceSearchPaths(const QString &envVarName, const QString &relativeDir,
                                const QString &addonKind)
{
    QStringList dirs;

    const QByteArray value = qgetenv(envVarName.toUtf8().constData());
    if (!value.isEmpty()) {
        // Entries are kept as written: a relative entry stays relative to the working directory.
        dirs += QString::fromLocal8Bit(value).split(QDir::listSeparator(), Qt::SkipEmptyParts);
    }

    if (!addonKind.isEmpty())
        dirs += InstalledAddonRegistry::rootsProviding(addonKind);

    const QString appDir = QCoreApplication::applicationDirPath();
    if (!appDir.isEmpty())
        dirs += QDir(appDir).filePath(relativeDir);

    const QString dataDir = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    if (!dataDir.isEmpty())
        dirs += QDir(dataDir).filePath(relativeDir);

    // Compares the strings alone: "/a" and "/a/" both stay.
    dirs.removeDuplicates();
    return dirs;
}

QString readUtf8File(const QString &path, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        if (error)
            *error = QStringLiteral("cannot open %1").arg(path);
        return QString();
    }
    return QString::fromUtf8(file.readAll());
}

QString resolvePackageFile(const QString &packageDir, const QString &path)
{
    if (path.isEmpty())
        return QString();

    const QString candidate = QFileInfo(path).isRelative()
        ? QDir::cleanPath(QDir(packageDir).filePath(path))
        : QDir::cleanPath(path);

    // A manifest is outside input: whatever it names must stay inside the package. Comparing
    // canonical paths also catches symbolic links inside the package that point elsewhere.
    const QString root = QFileInfo(packageDir).canonicalFilePath();
    // canonicalFilePath() is empty for what does not exist, so a missing file is refused here just
    // like one outside.
    const QString target = QFileInfo(candidate).canonicalFilePath();
    if (root.isEmpty() || target.isEmpty())
        return QString();
    // The closing slash keeps the root "/p/foo" from accepting "/p/foobar/x"; the package
    // directory itself, named as ".", does not match either.
    const QString prefix = root.endsWith(QLatin1Char('/')) ? root : root + QLatin1Char('/');
    if (!target.startsWith(prefix))
        return QString();
    // The cleaned path goes back, not the canonical one, so links within the package stay visible
    // in it.
    return candidate;
}

QString categorySlug(const QString &text)
{
    static const QRegularExpression notSlug(QStringLiteral("[^a-z0-9]+"));
    QString slug = text.trimmed().toLower();
    slug.replace(notSlug, QStringLiteral("_"));
    // The pattern matches "_" too, so each end has at most one left: " Film & TV!" becomes
    // "film_tv_" and then "film_tv".
    while (slug.startsWith(QLatin1Char('_')))
        slug.remove(0, 1);
    while (slug.endsWith(QLatin1Char('_')))
        slug.chop(1);
    return slug.isEmpty() ? QStringLiteral("misc") : slug;
}
