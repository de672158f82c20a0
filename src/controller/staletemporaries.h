#pragma once

#include <QString>
#include <QStringList>

// What a killed session leaves behind when it was writing: the temporary copy a save writes beside
// its target before renaming it into place (a ReplacingFile's temporary), and the settings lock.

// Removes the temporaries of each file that are older than a minute: only files named exactly as a
// ReplacingFile names them, directly beside it, never links. A younger one may belong to a save
// still running elsewhere.
void removeStaleSaveTemporaries(const QStringList &files);

// Removes the lock of the settings file when it names no owner (empty or unreadable) and is older
// than a few seconds: the owner's process id is all the lock's own stale check can go by, so such a
// lock would hold every settings write for half a minute. A lock that names an owner is left to
// that check.
void removeOwnerlessSettingsLock(const QString &settingsFile);
