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

namespace {

const QString kTargetKey = QStringLiteral("target");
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

QString targetOf(const QString &record)
{
    QFile file(record);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.read(64 * 1024)).object().value(kTargetKey).toString();
}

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

QString recordSave(const QString &target)
{
    const QString folder = recordsFolder();
    if (!QDir().mkpath(folder))
        return {};
    const QString record =
        QDir(folder).filePath(QUuid::createUuid().toString(QUuid::WithoutBraces) + QStringLiteral(".json"));
    QSaveFile file(record);
    const QByteArray bytes =
        QJsonDocument(QJsonObject{{kTargetKey, ReplacingFile::replacedPath(target)}}).toJson(QJsonDocument::Compact);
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

void dropSettledSaveRecords()
{
    const QDateTime now = QDateTime::currentDateTime();
    for (const QFileInfo &record : records()) {
        if (record.lastModified().msecsTo(now) <= kSettledAgeMs)
            continue;
        const QString target = targetOf(record.absoluteFilePath());
        if (target.isEmpty() || !hasTemporaries(target))
            QFile::remove(record.absoluteFilePath());
    }
}
