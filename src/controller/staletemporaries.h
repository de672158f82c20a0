#pragma once

#include <QString>
#include <QStringList>

// What a killed session leaves behind when it was writing: the temporary copy a save writes beside
// its target before renaming it into place (a ReplacingFile's temporary), and the settings lock.

// Removes the temporaries of each file that are older than a minute: only files named exactly as a
// ReplacingFile names them, directly beside it (beside the file its links lead to), never links. A
// younger one may belong to a save still running elsewhere.
void removeStaleSaveTemporaries(const QStringList &files);

// Removes the lock of a settings file that a killed session left, however young: one whose owner
// process on this host is gone, or one that names no owner (empty or unreadable) and gets none
// within a moment. The lock's own stale check would go by its age for the latter and hold every
// settings write for half a minute. A lock whose owner runs, or that names another host, is left to
// that check, and so is every lock that another process holds.
void removeOwnerlessSettingsLock(const QString &settingsFile);
