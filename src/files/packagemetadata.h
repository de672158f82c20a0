#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>

// The parsed description of an add-on package: who it is, what it contributes and which files it
// carries. Plain values, copied freely.

// One content kind an add-on contributes and the directory inside the add-on that holds it.
struct PackageProvides {
    QString kind;
    QString root;
    int items = 0;
};

// One file of the package's file table: where its bytes lie in the unpacked payload.
struct PackageFileEntry {
    QString path;
    qint64 offset = 0;
    qint64 size = 0;
    QByteArray sha256; // 32 raw digest bytes
};

struct PackageMetadata {
    QString id;
    QString version;
    QString name;
    QString description;
    QString details;
    QString author;
    QString license;
    QString minAppVersion;
    QString platform; // trimmed, lower case; empty means any platform
    qint64 installedSize = 0;
    QList<PackageProvides> provides;
    QList<PackageFileEntry> files;
    QJsonObject raw; // the whole metadata object as read
};
