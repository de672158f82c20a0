#pragma once

#include "files/packagemetadata.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// A directory that an installed add-on contributes for one content kind. In memory `root` is an
// absolute path; "installed.json" stores it relative to the add-on's directory.
struct AddonProvides {
    QString kind;
    QString root;
};

// One installed add-on.
struct InstalledAddon {
    QString id; // also the name of its directory under addonsRootDir()
    QString version;
    QString name;
    QDateTime installedAt; // UTC
    qint64 sizeBytes = 0;
    QList<AddonProvides> provides;
};

// The add-ons folder under the application-data location, its download cache, one add-on's
// directory and the registry file.
QString addonsRootDir();
QString addonsCacheDir();
QString addonInstallDir(const QString &id);
QString installedJsonPath();

// The process-wide list of installed add-ons, persisted in "installed.json". Every operation holds
// one mutex for its whole duration (file access included), loads the file on first use and returns
// copies. A missing or broken file reads as an empty registry; records whose directory is gone, whose
// id is not a safe add-on id or whose roots would lead out of the add-on's directory are dropped on
// loading.
class InstalledAddonRegistry {
public:
    InstalledAddonRegistry() = delete;

    static std::optional<InstalledAddon> find(const QString &id);
    // The add-on whose directory holds the file (or is that directory); nothing for an empty path.
    static std::optional<InstalledAddon> ownerOf(const QString &filePath);
    // The existing directories of every add-on entry of that kind (exact match), in registry order.
    static QStringList rootsProviding(const QString &kind);
    // Records (or replaces in place) a freshly installed add-on and saves; the change stays in
    // memory even when saving fails.
    static bool recordInstalled(const PackageMetadata &metadata, QString *error);
    // Forgets every record of that id and saves; the add-on's files are left alone.
    static bool remove(const QString &id, QString *error);
    // Discards the list and reads the file again.
    static void reload();

private:
    static void loadInstalledAddons();
    static bool save(QString *error);
    // Nothing for a record whose id is no safe add-on id or whose roots are no safe relative paths.
    static std::optional<InstalledAddon> installedAddonFromJson(const QJsonObject &object);
    static QJsonObject installedAddonToJson(const InstalledAddon &addon);
};
