/*
 * Keeps the list of installed add-ons in memory and mirrors it in installed.json under the
 * application's data folder. The list is read on the first query or change and again on reload;
 * queries then answer from memory, while recording and removing change the list and rewrite the
 * whole file. One mutex guards the list and the file access. The public entry points take it and
 * then call the loading and saving helpers, which expect it to be held. Roots are absolute in
 * memory and relative to the add-on's folder in the file.
 */
#include "files/installedaddonregistry.h"

#include "files/jsonuint64.h"
#include "files/packagefile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMutex>
#include <QMutexLocker>
#include <QSaveFile>
#include <QStandardPaths>

#include <algorithm>
#include <limits>

namespace {

// Shared by the whole process; addons and loaded are read and written only with the mutex held.
struct RegistryState {
    QMutex mutex;
    QList<InstalledAddon> addons;
    bool loaded = false;
};

RegistryState &state()
{
    // Built on first use, which C++ makes thread-safe, so no initialisation order between source
    // files matters.
    static RegistryState s;
    return s;
}

} // namespace

QString addonsRootDir()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation))
        .filePath(QStringLiteral("addons"));
}

QString addonsCacheDir()
{
    return QDir(addonsRootDir()).filePath(QStringLiteral("cache"));
}

QString addonInstallDir(const QString &id)
{
    return QDir(addonsRootDir()).filePath(id);
}

QString installedJsonPath()
{
    return QDir(addonsRootDir()).filePath(QStringLiteral("installed.json"));
}

// Replaces the list with what the file holds. The caller must hold the mutex: it is not recursive,
// so locking here would deadlock.
void InstalledAddonRegistry::loadInstalledAddons()
{
    RegistryState &s = state();
    s.addons.clear();
    // Set before reading, so that a missing or broken file is not read again until reload().
    s.loaded = true;

    QFile file(installedJsonPath());
    if (!file.open(QIODevice::ReadOnly))
        return;
    // Broken JSON parses to an empty object, whose missing schema reads as 0 and so ends the load
    // with an empty list.
    const QJsonObject root = QJsonDocument::fromJson(file.readAll()).object();
    if (root.value(QStringLiteral("schema")).toInt(0) != 1)
        return;
    const QJsonArray list = root.value(QStringLiteral("addons")).toArray();
    for (const QJsonValue &value : list) {
        std::optional<InstalledAddon> addon = installedAddonFromJson(value.toObject());
        // A record whose folder is gone is left out of the list, and so also out of the file at
        // the next save.
        if (!addon || !QDir(addonInstallDir(addon->id)).exists())
            continue;
        s.addons.append(std::move(*addon));
    }
}

// Checks one record and gives nothing when its id or one of its roots is not acceptable. Missing
// text fields just stay empty.
std::optional<InstalledAddon> InstalledAddonRegistry::installedAddonFromJson(const QJsonObject &object)
{
    InstalledAddon addon;
    addon.id = object.value(QStringLiteral("id")).toString();
    // The file may have been edited by hand or by other programs: an id names one folder inside the
    // add-ons folder and every root one inside that, or the record is not used.
    if (!isSafeAddonId(addon.id))
        return std::nullopt;
    addon.version = object.value(QStringLiteral("version")).toString();
    addon.name = object.value(QStringLiteral("name")).toString();
    addon.installedAt =
        QDateTime::fromString(object.value(QStringLiteral("installedAt")).toString(), Qt::ISODate);
    const std::optional<quint64> sizeBytes = readJsonUInt64(object.value(QStringLiteral("sizeBytes")));
    // A missing or unreadable size becomes 0, and one above the signed 64-bit maximum is cut to
    // it, since the plain cast would turn it negative.
    addon.sizeBytes = qint64(std::min<quint64>(sizeBytes.value_or(0), quint64(std::numeric_limits<qint64>::max())));
    const QDir installDir(addonInstallDir(addon.id));
    const QJsonArray provides = object.value(QStringLiteral("provides")).toArray();
    for (const QJsonValue &value : provides) {
        const QJsonObject entry = value.toObject();
        AddonProvides p;
        p.kind = entry.value(QStringLiteral("kind")).toString();
        // An entry without a kind is skipped alone, before its root is looked at; a bad root in an
        // entry with a kind drops the whole add-on.
        if (p.kind.isEmpty())
            continue;
        const QString root = entry.value(QStringLiteral("root")).toString();
        if (!isSafeRelativePath(root))
            return std::nullopt;
        p.root = installDir.filePath(root);
        addon.provides.append(p);
    }
    return addon;
}

// The inverse of installedAddonFromJson: roots go back to paths relative to the add-on's folder,
// the form the reader's path check expects.
QJsonObject InstalledAddonRegistry::installedAddonToJson(const InstalledAddon &addon)
{
    const QDir installDir(addonInstallDir(addon.id));
    QJsonArray provides;
    for (const AddonProvides &p : addon.provides) {
        provides.append(QJsonObject{
            {QStringLiteral("kind"), p.kind},
            {QStringLiteral("root"), installDir.relativeFilePath(p.root)},
        });
    }
    return QJsonObject{
        {QStringLiteral("id"), addon.id},
        {QStringLiteral("version"), addon.version},
        {QStringLiteral("name"), addon.name},
        {QStringLiteral("installedAt"), addon.installedAt.toUTC().toString(Qt::ISODate)},
        {QStringLiteral("sizeBytes"), static_cast<double>(addon.sizeBytes)},
        {QStringLiteral("provides"), provides},
    };
}

// Writes the complete list, with the mutex held by the caller. The folder is created first because
// on a fresh profile it does not exist yet.
bool InstalledAddonRegistry::save(QString *error)
{
    const QString rootDir = addonsRootDir();
    if (!QDir().mkpath(rootDir)) {
        if (error)
            *error = QStringLiteral("cannot create %1").arg(rootDir);
        return false;
    }

    QJsonArray list;
    for (const InstalledAddon &addon : state().addons)
        list.append(installedAddonToJson(addon));
    const QJsonObject root{{QStringLiteral("schema"), 1}, {QStringLiteral("addons"), list}};
    const QByteArray text = QJsonDocument(root).toJson(QJsonDocument::Indented);

    // QSaveFile writes to a temporary file and replaces the real one only on commit, so a failed
    // or short write leaves the previous installed.json as it was.
    QSaveFile file(installedJsonPath());
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size() || !file.commit()) {
        if (error)
            *error = QStringLiteral("cannot write installed.json: %1").arg(file.errorString());
        return false;
    }
    return true;
}

// Returns a copy, so the caller can use the result after the lock is released.
std::optional<InstalledAddon> InstalledAddonRegistry::find(const QString &id)
{
    QMutexLocker lock(&state().mutex);
    if (!state().loaded)
        loadInstalledAddons();
    // The const view keeps the loop from detaching the shared list, which would copy it.
    for (const InstalledAddon &addon : std::as_const(state().addons)) {
        if (addon.id == id)
            return addon;
    }
    return std::nullopt;
}

// Finds the add-on whose folder is, or contains, the given path. This compares paths only, so the
// file need not exist.
std::optional<InstalledAddon> InstalledAddonRegistry::ownerOf(const QString &filePath)
{
    if (filePath.isEmpty())
        return std::nullopt;
    const QString target = QDir::cleanPath(QFileInfo(filePath).absoluteFilePath());
    // A location lookup each: once per call, not once per add-on.
    const QDir root(addonsRootDir());
    QMutexLocker lock(&state().mutex);
    if (!state().loaded)
        loadInstalledAddons();
    for (const InstalledAddon &addon : std::as_const(state().addons)) {
        const QString dir = QDir::cleanPath(root.filePath(addon.id));
        // The slash keeps a folder from matching a longer name beside it: "addons/fx" owns
        // "addons/fx/a.png" but not "addons/fx2/a.png".
        if (target == dir || target.startsWith(dir + QLatin1Char('/')))
            return addon;
    }
    return std::nullopt;
}

QStringList InstalledAddonRegistry::rootsProviding(const QString &kind)
{
    QMutexLocker lock(&state().mutex);
    if (!state().loaded)
        loadInstalledAddons();
    QStringList roots;
    for (const InstalledAddon &addon : std::as_const(state().addons)) {
        for (const AddonProvides &p : addon.provides) {
            // The folder is checked on every call, so a root deleted since the load is not handed
            // out. An add-on offering the kind several times contributes each existing root, in
            // list order.
            if (p.kind == kind && QDir(p.root).exists())
                roots.append(p.root);
        }
    }
    return roots;
}

// Adds or updates the record of an add-on. The lock is held from the load through the save, so two
// installs at once cannot overwrite each other's entry.
bool InstalledAddonRegistry::recordInstalled(const PackageMetadata &metadata, QString *error)
{
    QMutexLocker lock(&state().mutex);
    if (!state().loaded)
        loadInstalledAddons();

    InstalledAddon record;
    record.id = metadata.id;
    record.version = metadata.version;
    record.name = metadata.name;
    record.installedAt = QDateTime::currentDateTimeUtc();
    record.sizeBytes = metadata.installedSize;
    const QDir installDir(addonInstallDir(metadata.id));
    for (const PackageProvides &p : metadata.provides)
        record.provides.append(AddonProvides{p.kind, installDir.filePath(p.root)});

    QList<InstalledAddon> &addons = state().addons;
    // Reinstalling or updating replaces the record at its place, so the order that rootsProviding
    // returns does not change.
    auto existing = std::find_if(addons.begin(), addons.end(),
                                 [&](const InstalledAddon &a) { return a.id == metadata.id; });
    if (existing != addons.end())
        *existing = record;
    else
        addons.append(record);
    return save(error);
}

// Forgets the add-on's record but leaves its folder alone. An unknown id is no error: the file is
// written all the same, and the result tells only whether that worked.
bool InstalledAddonRegistry::remove(const QString &id, QString *error)
{
    QMutexLocker lock(&state().mutex);
    if (!state().loaded)
        loadInstalledAddons();
    state().addons.removeIf([&](const InstalledAddon &a) { return a.id == id; });
    return save(error);
}

// Reads the file again even if it was loaded before, which picks up changes made outside this
// registry.
void InstalledAddonRegistry::reload()
{
    QMutexLocker lock(&state().mutex);
    loadInstalledAddons();
}
