/*
 * Finds sticker packs on disk and answers queries from one process-wide list held in memory. A
 * scan walks the search directories, parses the pack.json of each subdirectory and keeps the packs
 * that have an id and at least one usable sticker. The query functions share that list under one
 * mutex: they take the lock, let ensureLoaded() scan if nothing has been scanned yet, and return
 * results of their own that stay valid after a later reload().
 */
#include "graphics/stickercatalog.h"

#include "files/resourcesearchpaths.h"

#include <QBasicMutex>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutexLocker>
#include <QSet>

#include <algorithm>

namespace {

// Ends in a slash, so cutting it off a path leaves a relative path that can be joined to a pack
// directory.
const QString kBuiltinPrefix = QStringLiteral(":/qt/qml/Tovel/resources/stickers/");

struct CatalogState {
    QBasicMutex mutex;
    QList<StickerPack> packs;
    // Kept apart from `packs` because a scan that finds no pack still counts as done; testing for
    // an empty list would rescan the disk on each query.
    bool loaded = false;
};

// The function-local static is built on the first call, thread-safely, so the catalogue does not
// depend on the initialization order of other globals.
CatalogState &state()
{
    static CatalogState s;
    return s;
}

// Reads one pack directory. False when the manifest cannot be opened, has no id or yields no
// usable sticker; `pack` is then left untouched, since the result is built aside and moved in
// last.
bool loadPackJson(const QString &dir, StickerPack &pack)
{
    QFile file(QDir(dir).filePath(QStringLiteral("pack.json")));
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // Malformed JSON gives an empty object, which the empty id check below then rejects.
    const QJsonObject object = QJsonDocument::fromJson(file.readAll()).object();

    StickerPack result;
    result.id = object.value(QStringLiteral("id")).toString();
    result.name = object.value(QStringLiteral("name")).toString();
    result.license = object.value(QStringLiteral("license")).toString();
    result.order = object.value(QStringLiteral("order")).toInt(0);
    result.dir = dir;
    if (result.id.isEmpty())
        return false;

    const QJsonArray categories = object.value(QStringLiteral("categories")).toArray();
    for (const QJsonValue &value : categories) {
        const QJsonObject c = value.toObject();
        StickerCategory category{c.value(QStringLiteral("id")).toString(),
                                 c.value(QStringLiteral("label")).toString()};
        if (!category.id.isEmpty())
            result.categories.append(category);
    }

    const QJsonArray stickers = object.value(QStringLiteral("stickers")).toArray();
    for (const QJsonValue &value : stickers) {
        const QJsonObject s = value.toObject();
        const QString fileName = s.value(QStringLiteral("file")).toString();
        const QString id = s.value(QStringLiteral("id")).toString();
        if (fileName.isEmpty() || id.isEmpty())
            continue;
        // Confined to the pack: a name leading outside it reads as a missing file.
        const QString path = resolvePackageFile(dir, fileName);
        if (path.isEmpty())
            continue;
        // The pack id keeps equal sticker ids of different packs apart: "cat" in pack "animals"
        // becomes "animals/cat".
        result.stickers.append(Sticker{result.id + QLatin1Char('/') + id,
                                       s.value(QStringLiteral("label")).toString(),
                                       s.value(QStringLiteral("category")).toString(), path});
    }
    if (result.stickers.isEmpty())
        return false;
    pack = std::move(result);
    return true;
}

// The caller holds the lock.
void rescan(const QStringList &dirs)
{
    CatalogState &s = state();
    s.packs.clear();
    s.loaded = true;

    const QStringList searchDirs = dirs.isEmpty()
        ? resourceSearchPaths(QStringLiteral("TOVEL_STICKERS_DIR"), QStringLiteral("stickers"),
                              QStringLiteral("stickers"))
        : dirs;
    QSet<QString> ids;
    for (const QString &searchDir : searchDirs) {
        const QDir dir(searchDir);
        if (!dir.exists())
            continue;
        // Sorted by name, so the order found does not hang on how the file system lists its
        // entries.
        const QStringList subdirs = dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
        for (const QString &name : subdirs) {
            StickerPack pack;
            // The first pack with an id wins, so an earlier search directory overrides a later
            // one. A pack that fails to load does not claim its id.
            if (!loadPackJson(dir.filePath(name), pack) || ids.contains(pack.id))
                continue;
            ids.insert(pack.id);
            s.packs.append(std::move(pack));
        }
    }
    // The sort must be stable: packs of equal `order` keep the order in which they were found.
    std::stable_sort(s.packs.begin(), s.packs.end(),
                     [](const StickerPack &a, const StickerPack &b) { return a.order < b.order; });
}

// The caller holds the lock.
void ensureLoaded()
{
    // Must not lock by itself: the mutex is not recursive, and a second lock on the same thread
    // would deadlock.
    if (!state().loaded)
        rescan({});
}

} // namespace

namespace StickerCatalog {

void reload(const QStringList &dirs)
{
    QMutexLocker lock(&state().mutex);
    rescan(dirs);
}

QList<Sticker> stickers()
{
    QMutexLocker lock(&state().mutex);
    ensureLoaded();
    QList<Sticker> all;
    for (const StickerPack &pack : std::as_const(state().packs))
        all += pack.stickers;
    return all;
}

QList<StickerCategory> categories()
{
    QMutexLocker lock(&state().mutex);
    ensureLoaded();
    QList<StickerCategory> all;
    QSet<QString> seen;
    for (const StickerPack &pack : std::as_const(state().packs)) {
        for (const StickerCategory &category : pack.categories) {
            // Packs may share a category id; the label comes from the earliest pack in catalogue
            // order.
            if (seen.contains(category.id))
                continue;
            seen.insert(category.id);
            all.append(category);
        }
    }
    return all;
}

QString remapBuiltinPath(const QString &path)
{
    // Tested before locking, so a path with another beginning never triggers a scan.
    if (!path.startsWith(kBuiltinPrefix))
        return QString();
    const QString relative = path.mid(kBuiltinPrefix.size());
    QMutexLocker lock(&state().mutex);
    ensureLoaded();
    // Packs are tried in catalogue order and the first whose directory has the file answers,
    // whether or not its manifest lists that file.
    for (const StickerPack &pack : std::as_const(state().packs)) {
        const QString candidate = QDir(pack.dir).filePath(relative);
        if (QFileInfo::exists(candidate))
            return candidate;
    }
    return QString();
}

} // namespace StickerCatalog
