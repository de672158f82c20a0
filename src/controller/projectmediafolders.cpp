/*
 * Works out where unpacked project media lives and clears out the folders no longer wanted; each
 * path is checked to lie under "projects" before it is returned or removed.
 */
#include "controller/projectmediafolders.h"

#include "files/projectcontainer.h"
#include "files/projectresources.h"
#include "files/treeremoval.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

QString projectsFolder()
{
    const QString appData = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    return appData.isEmpty() ? QString() : QDir(appData).filePath(QStringLiteral("projects"));
}

QString projectMediaFolder(const QString &projectId)
{
    const QString root = projectsFolder();
    const QString folder = ProjectContainer::unpackDirFor(projectId);
    if (root.isEmpty() || folder.isEmpty() || !isPathUnder(folder, root))
        return {};
    return folder;
}

// Names in keep are compared with the folder name alone, not the path, and an empty set keeps
// nothing.
void removeUnpackedProjectsExcept(const QSet<QString> &keep)
{
    const QString root = projectsFolder();
    if (root.isEmpty())
        return;
    // Hidden and System widen the listing, so folders with those attributes are cleared as well.
    const QFileInfoList entries =
        QDir(root).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    for (const QFileInfo &entry : entries) {
        // Removing through a link would empty the folder it points to, wherever that is.
        if (entry.isSymLink() || keep.contains(entry.fileName()) || !isPathUnder(entry.absoluteFilePath(), root))
            continue;
        removeTree(entry.absoluteFilePath());
    }
}
