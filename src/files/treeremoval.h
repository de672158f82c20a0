#pragma once

#include <QString>

// Removes path and everything below it without following a symbolic link anywhere: a link, at path
// itself as below it, is removed as a link and what it points to stays as it is. (QDir's
// removeRecursively empties the folder that a link at its start points to.) Goes on past entries
// it cannot remove; true when nothing is left at path, also when there was nothing. error (may be
// null) gets the first failure, naming its path and the system's reason.
bool removeTree(const QString &path, QString *error = nullptr);

// Whether anything is at path, a link included, wherever it points or whether it points anywhere.
bool pathEntryExists(const QString &path);
