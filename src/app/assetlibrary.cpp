/*
 * Turns a row into an asset in two steps, the id from the project's order list and then the record
 * for that id, and most queries go through that lookup. The project pointer and the three sets of
 * pending ids are state shared with the import and media jobs, and setting a project replaces the
 * one and empties the others within a single reset. Sorting rewrites the order list alone and
 * leaves the records untouched.
 */
#include "app/assetlibrary.h"

#include "app/assetlibraryjobgate.h"

#include <algorithm>

AssetLibrary::AssetLibrary(QObject *parent) : AssetLibraryBase(parent), m_gate(std::make_shared<JobGate>(this))
{
    // The count is computed on demand and has no setter to announce it, so the model's own signals
    // do that. A reset emits it even when the number stays the same, as after a sort.
    connect(this, &QAbstractItemModel::rowsInserted, this, &AssetLibrary::countChanged);
    connect(this, &QAbstractItemModel::rowsRemoved, this, &AssetLibrary::countChanged);
    connect(this, &QAbstractItemModel::modelReset, this, &AssetLibrary::countChanged);
}

AssetLibrary::~AssetLibrary()
{
    // Closed while the object is still whole, since members and base go only after this body.
    // Releasing the shared pointer would not be enough: another holder would keep a gate that
    // still points here.
    m_gate->close();
}

int AssetLibrary::rowCount(const QModelIndex &parent) const
{
    // A valid parent asks for the children of a row, and rows of a flat list have none.
    if (parent.isValid() || !m_project)
        return 0;
    return int(m_project->assetOrder.size());
}

const tovel::Asset *AssetLibrary::recordAt(int index) const
{
    // With three assets, index 3 is refused here, before at() could be reached with it. The result
    // can still be null for a row in range, when its id has no record, so callers test the pointer
    // and not the index.
    if (!m_project || index < 0 || index >= m_project->assetOrder.size())
        return nullptr;
    return tovel::findAssetConst(*m_project, m_project->assetOrder.at(index));
}

QVariant AssetLibrary::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return QVariant();
    const tovel::Asset *asset = recordAt(index.row());
    if (!asset)
        return QVariant();
    switch (role) {
    case IdRole:
        return asset->id;
    case NameRole:
        return asset->name;
    case KindRole:
        return tovel::assetKindToString(asset->kind);
    case DurationRole:
        return asset->duration;
    case DurationSecondsRole:
        // The cast comes before the division to keep the fraction: 2500000 becomes 2.5.
        return double(asset->durationUs) / 1000000.0;
    case PathRole:
        return asset->path;
    case ThumbnailPathRole:
        return asset->thumbnailPath;
    case FilmstripPathRole:
        return asset->filmstripPath;
    case ReadingRole:
        // Not part of the record but membership in a set, so changing the set has to be followed
        // by a dataChanged for the row if views are to show it.
        return m_pendingImportIds.contains(asset->id);
    default:
        return QVariant();
    }
}

QHash<int, QByteArray> AssetLibrary::roleNames() const
{
    return {
        {IdRole, "id"},
        {NameRole, "name"},
        {KindRole, "kind"},
        {DurationRole, "duration"},
        {DurationSecondsRole, "durationSeconds"},
        {PathRole, "path"},
        {ThumbnailPathRole, "thumbnailPath"},
        {FilmstripPathRole, "filmstripPath"},
        {ReadingRole, "reading"},
    };
}

void AssetLibrary::setProject(tovel::Project *project)
{
    // The pointer and the sets change between begin and end because views read rowCount() and
    // ReadingRole again as soon as the reset ends. The project must stay alive until another one,
    // or null, is set here.
    beginResetModel();
    m_project = project;
    m_pendingImportIds.clear();
    m_pendingThumbIds.clear();
    m_pendingAudioIds.clear();
    endResetModel();
}

QVariantMap AssetLibrary::assetAt(int index) const
{
    const tovel::Asset *asset = recordAt(index);
    if (!asset)
        return QVariantMap();
    // A snapshot: the map does not follow later changes, and its assetIndex may name another asset
    // after a sort.
    return {
        {QStringLiteral("id"), asset->id},
        {QStringLiteral("name"), asset->name},
        {QStringLiteral("kind"), tovel::assetKindToString(asset->kind)},
        {QStringLiteral("duration"), asset->duration},
        {QStringLiteral("durationSeconds"), double(asset->durationUs) / 1000000.0},
        {QStringLiteral("path"), asset->path},
        {QStringLiteral("width"), asset->width},
        {QStringLiteral("height"), asset->height},
        {QStringLiteral("fps"), asset->fps},
        {QStringLiteral("rotationDegrees"), asset->rotationDegrees},
        {QStringLiteral("thumbnailPath"), asset->thumbnailPath},
        {QStringLiteral("filmstripPath"), asset->filmstripPath},
        {QStringLiteral("assetIndex"), index},
        {QStringLiteral("reading"), m_pendingImportIds.contains(asset->id)},
    };
}

QString AssetLibrary::assetIdAt(int index) const
{
    // Only the missing project is handled here; the index is passed on unchecked.
    return m_project ? tovel::assetIdAt(*m_project, index) : QString();
}

int AssetLibrary::indexOfId(const QString &id) const
{
    return m_project ? int(tovel::assetIndexOf(*m_project, id)) : -1;
}

QString AssetLibrary::thumbnailAt(int index) const
{
    const tovel::Asset *asset = recordAt(index);
    return asset ? asset->thumbnailPath : QString();
}

QString AssetLibrary::filmstripAt(int index) const
{
    const tovel::Asset *asset = recordAt(index);
    return asset ? asset->filmstripPath : QString();
}

void AssetLibrary::ensureMedia(int index)
{
    // A non-null record also proves that m_project is set and the index in range. The job is given
    // the id because the row may move while it runs.
    if (recordAt(index))
        startThumbJob(m_project->assetOrder.at(index));
}

void AssetLibrary::ensureAllMedia()
{
    for (int i = 0; i < rowCount(); ++i)
        ensureMedia(i);
}

namespace {

bool nameLess(const tovel::Asset &a, const tovel::Asset &b)
{
    // Case folding, whatever the locale.
    return QString::compare(a.name, b.name, Qt::CaseInsensitive) < 0;
}

bool kindThenNameLess(const tovel::Asset &a, const tovel::Asset &b)
{
    // Two assets of one kind compare as 0 here and fall through to their names, so "A" comes
    // before "b".
    const int kind = QString::compare(tovel::assetKindToString(a.kind), tovel::assetKindToString(b.kind),
                                      Qt::CaseInsensitive);
    if (kind != 0)
        return kind < 0;
    return nameLess(a, b);
}

} // namespace

void AssetLibrary::sortByName()
{
    sortBy(&nameLess);
}

void AssetLibrary::sortByKind()
{
    sortBy(&kindThenNameLess);
}

void AssetLibrary::sortBy(bool (*less)(const tovel::Asset &, const tovel::Asset &))
{
    if (!m_project || m_project->assetOrder.size() < 2)
        return;
    beginResetModel();
    // The sort works on a copy, so the project's list is never half ordered. The reset around it
    // invalidates persistent indexes: to follow an asset across a sort, keep its id and ask
    // indexOfId() again.
    QStringList order = m_project->assetOrder;
    const tovel::Project &project = *m_project;
    // Ids without a record (which the library never makes) go last, by id, so that the order stays
    // a strict weak one.
    std::sort(order.begin(), order.end(), [&](const QString &a, const QString &b) {
        const tovel::Asset *recordA = tovel::findAssetConst(project, a);
        const tovel::Asset *recordB = tovel::findAssetConst(project, b);
        // std::sort is not stable, so names that differ only in case, such as "Clip" and "clip",
        // may come out in either order.
        if (recordA && recordB)
            return less(*recordA, *recordB);
        // If only a has a record the answer is true, and with the two swapped it is false, which
        // puts the recordless id behind in both cases.
        if (recordA || recordB)
            return recordA != nullptr;
        return a < b;
    });
    m_project->assetOrder = order;
    endResetModel();
}

bool AssetLibrary::isBeingRead(const QString &assetId) const
{
    return m_pendingImportIds.contains(assetId);
}
