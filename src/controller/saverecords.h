#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

// While a project file is being written, and until the recent list on disk names it, a record of it
// in the application-data folder ("recovery/saving/<random>.json", naming the file written): a
// session killed during the save, or ended while a held settings lock kept the list back, leaves it
// behind. The next start knows from it which file the save was writing, compares the autosave with
// that file, removes the temporary beside it however new the file is to the recent list, and puts a
// file whose save finished into the list.

struct SaveRecord {
    // The record file.
    QString record;
    // The file written, its links followed.
    QString target;
    // The file as the save was given it, as the recent list names it.
    QString path;
    // When the record was made, for the file's place in the list.
    QDateTime madeAt;
};

// Records a save to target before its temporary is opened, or a file in place (an opened one) that
// the recent list on disk does not name yet; returns the record, empty when it could not be written
// (the save goes on without one).
QString recordSave(const QString &target);
// Clears a record once its save is over and the recent list on disk names its file (an empty one is
// nothing).
void clearSaveRecord(const QString &record);
// The files that the recorded saves were writing, their links followed.
QStringList recordedSaveTargets();
// The records whose files are in place: the file is there and no temporary of a save lies beside it
// (a save still writing, or killed while it wrote, leaves one), in the order the list was given them.
QList<SaveRecord> finishedSaveRecords();
// Removes the records of saves that left nothing more to remove: no temporary of theirs beside the
// file, and older than a minute, so that no save still running elsewhere is theirs. Those in kept
// stay.
void dropSettledSaveRecords(const QStringList &kept);
