#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

// What tells one state of a file on disk from another: whether it is there, its size, when it was
// made and when its content and its entry last changed (a file written over in place, or deleted and
// made again under the same name, changes these). Two looks at an unchanged file give equal versions.
struct MediaFileVersion {
    bool exists = false;
    qint64 size = 0;
    qint64 bornMs = 0; // where the file system keeps it; else 0
    qint64 modifiedMs = 0;
    qint64 changedMs = 0;

    static MediaFileVersion of(const QString &path);
    bool operator==(const MediaFileVersion &) const = default;
};

// The files among versions whose version changed since it was noted there, each noted anew as it is now.
QStringList takeChangedFiles(QHash<QString, MediaFileVersion> &versions);
