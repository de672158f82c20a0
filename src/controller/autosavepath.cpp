/*
 * Forms the path only; writeAutosave creates the folder when it saves.
 */
#include "controller/autosavepath.h"

#include <QStandardPaths>

QString autosaveFilePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/recovery/autosave.json");
}
