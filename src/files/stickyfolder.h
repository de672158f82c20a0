#pragma once

#include <QString>

// The rule of a folder with the sticky bit (as /tmp, mode 1777): whatever the modes say, only the
// owner of an entry, the owner of the folder or the superuser may rename, replace or remove the
// entry. Empty when the user may do so with what is at path (or nothing is there); otherwise why
// not, as the end of a message naming path and its folder.
QString stickyFolderRefusal(const QString &path);
