/*
 * Keeps a small JSON record on disk for each save in progress, so that a later start can tell
 * which files were being written. A record is made before the save and cleared once it is no
 * longer needed. Records left behind are read back to find finished saves, and old ones are
 * dropped.
 */
#include "controller/saverecords.h"

#include "files/replacingfile.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QStandardPaths>
#include <QUuid>

#include <algorithm>

namespace {

// The target is the file actually replaced, as replacedPath gives it; the path is the caller's own
// spelling, which the recent list uses.
const QString kTargetKey = QStringLiteral("target");
const QString kPathKey = QStringLiteral("path");
// Kept to the millisecond: a file's coarse modification time may not order two records.
const QString kMadeAtKey = QStringLiteral("madeAt");
// As long as the start-up clean-up takes a save's temporaries for a save still running.
constexpr qint64 kSettledAgeMs = 60 * 1000;

QString recordsFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/recovery/saving");
}

QFileInfoList records()
{
    return QDir(recordsFolder()).entryInfoList({QStringLiteral("*.json")}, QDir::Files | QDir::NoSymLinks);
}

// Does not report failure: an unreadable or malformed record comes back with an empty target,
// which callers must check. Content beyond 64 KiB is cut off and no longer parses.
SaveRecord read(const QFileInfo &info)
{
    SaveRecord record;
    record.record = info.absoluteFilePath();
    QFile file(record.record);
    if (!file.open(QIODevice::ReadOnly))
        return record;
    const QJsonObject content = QJsonDocument::fromJson(file.read(64 * 1024)).object();
    record.target = content.value(kTargetKey).toString();
    record.path = content.value(kPathKey).toString();
    record.madeAt = QDateTime::fromString(content.value(kMadeAtKey).toString(), Qt::ISODateWithMs);
    if (!record.madeAt.isValid())
        record.madeAt = info.lastModified();
    // Records of earlier versions name the file written alone.
    if (record.path.isEmpty())
        record.path = record.target;
    return record;
}

QString targetOf(const QString &record)
{
    return read(QFileInfo(record)).target;
}

// Looks for a save's temporaries beside the target, hidden ones included; finding one means a save
// is still running or was cut short.
bool hasTemporaries(const QString &target)
{
    const QFileInfo info(target);
    const long nameMax = ReplacingFile::nameMaxIn(info.absolutePath());
    const QStringList names = info.absoluteDir().entryList(QDir::Files | QDir::Hidden | QDir::NoSymLinks);
    for (const QString &name : names) {
        if (ReplacingFile::isTemporaryOf(name, info.fileName(), nameMax))
            return true;
    }
    return false;
}

} // namespace

// Returns an empty string if the record cannot be written. The save may go on without it, since
// clearSaveRecord ignores an empty name.
QString recordSave(const QString &target)
{
    const QString folder = recordsFolder();
    if (!QDir().mkpath(folder))
        return {};
    const QString record =
        QDir(folder).filePath(QUuid::createUuid().toString(QUuid::WithoutBraces) + QStringLiteral(".json"));
    // QSaveFile puts the record in place only on commit, so a reader does not find half of one.
    // The random name gives two saves of one target separate records.
    QSaveFile file(record);
    const QByteArray bytes =
        QJsonDocument(QJsonObject{{kTargetKey, ReplacingFile::replacedPath(target)},
                                  {kPathKey, target},
                                  {kMadeAtKey, QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs)}})
            .toJson(QJsonDocument::Compact);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        return {};
    return record;
}

void clearSaveRecord(const QString &record)
{
    if (!record.isEmpty())
        QFile::remove(record);
}

QStringList recordedSaveTargets()
{
    QStringList targets;
    for (const QFileInfo &record : records()) {
        const QString target = targetOf(record.absoluteFilePath());
        if (!target.isEmpty())
            targets.append(target);
    }
    return targets;
}

// A save counts as finished when its target exists and has no temporaries beside it. Oldest come
// first because adoptFinishedSaves puts each at the front of the recent list, which leaves the
// newest on top.
QList<SaveRecord> finishedSaveRecords()
{
    QList<SaveRecord> finished;
    for (const QFileInfo &info : records()) {
        const SaveRecord record = read(info);
        if (!record.target.isEmpty() && QFileInfo(record.target).isFile() && !hasTemporaries(record.target))
            finished.append(record);
    }
    std::stable_sort(finished.begin(), finished.end(),
                     [](const SaveRecord &a, const SaveRecord &b) { return a.madeAt < b.madeAt; });
    return finished;
}

void dropSettledSaveRecords(const QStringList &kept)
{
    const QDateTime now = QDateTime::currentDateTime();
    for (const QFileInfo &record : records()) {
        // A record 45 s old stays regardless, since its save may still be running; at 61 s it goes
        // unless it is listed in kept or its target still has temporaries.
        if (record.lastModified().msecsTo(now) <= kSettledAgeMs || kept.contains(record.absoluteFilePath()))
            continue;
        const QString target = targetOf(record.absoluteFilePath());
        if (target.isEmpty() || !hasTemporaries(target))
            QFile::remove(record.absoluteFilePath());
    }
}
