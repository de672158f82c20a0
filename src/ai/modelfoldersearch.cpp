/*
 * Turns the stored names into folders to search, and into the per-user folder, whose path is
 * composed without creating it.
 */
#include "ai/modelfoldersearch.h"

#include "files/resourcesearchpaths.h"

#include <QDir>
#include <QStandardPaths>

QStringList ModelFolderSearch::paths() const
{
    return resourceSearchPaths(variable, folder, addonKind);
}

QString ModelFolderSearch::userPath() const
{
    const QString location = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    return location.isEmpty() ? QString() : QDir(location).filePath(folder);
}
