#pragma once

#include <QString>
#include <QStringList>

// While a project file is being written, a record of it in the application-data folder
// ("recovery/saving/<random>.json", naming the file written): a session killed during the save
// leaves it behind, and the next start knows from it which file the save was writing, compares the
// autosave with that file and removes the temporary beside it, however new the file is to the
// recent list.

// Records a save to target before its temporary is opened; returns the record, empty when it could
// not be written (the save goes on without one).
QString recordSave(const QString &target);
// Clears a record once its save is over (an empty one is nothing).
void clearSaveRecord(const QString &record);
// The files that the recorded saves were writing, their links followed.
QStringList recordedSaveTargets();
// Removes the records of saves that left nothing more to remove: no temporary of theirs beside the
// file, and older than a minute, so that no save still running elsewhere is theirs.
void dropSettledSaveRecords();
