/*
 * Lists the clips of the track that a stored index selects, finding project and track afresh on
 * each call. Since nothing is cached, changes to the clips go unnoticed until refresh() is called,
 * while a new project or track index resets the model by itself.
 */
#include "app/cliplistmodel.h"

namespace {

double seconds(tovel::TimeUs us)
{
    return double(us) / 1000000.0;
}

} // namespace

ClipListModel::ClipListModel(QObject *parent) : QAbstractListModel(parent) {}

ClipListModel::~ClipListModel() = default;

const tovel::Track *ClipListModel::track() const
{
    // An index without a track is kept and simply lists nothing: index 2 with two tracks gives
    // null. The returned pointer reaches into the project's track list, so use it within the call
    // and do not store it.
    if (!m_project || m_trackIndex < 0 || m_trackIndex >= m_project->tracks.size())
        return nullptr;
    return &m_project->tracks.at(m_trackIndex);
}

int ClipListModel::rowCount(const QModelIndex &parent) const
{
    const tovel::Track *listed = track();
    if (parent.isValid() || !listed)
        return 0;
    return int(listed->clips.size());
}

QVariant ClipListModel::data(const QModelIndex &index, int role) const
{
    const tovel::Track *listed = track();
    // isValid() already rules out negative rows. The upper bound matters when clips were removed
    // and the reset has not come yet.
    if (!listed || !index.isValid() || index.row() >= listed->clips.size())
        return QVariant();
    const tovel::Clip &clip = listed->clips.at(index.row());
    switch (role) {
    case IdRole:
        return clip.id;
    case NameRole:
        return clip.name;
    case KindRole:
        return tovel::clipTypeToString(clip.type);
    case PathRole:
        return clip.path;
    case StartRole:
        return seconds(clip.timelineStartUs);
    case DurationRole:
        return seconds(clip.timelineDurationUs);
    case InPointRole:
        return seconds(clip.srcInUs);
    case OutPointRole:
        return seconds(clip.srcOutUs);
    case TextContentRole:
        return clip.textContent;
    case ThumbnailPathRole:
        return clip.thumbnailPath;
    case FilmstripPathRole:
        return clip.filmstripPath;
    case AssetIdRole:
        return clip.assetId;
    default:
        return QVariant();
    }
}

QHash<int, QByteArray> ClipListModel::roleNames() const
{
    return {
        {IdRole, "id"},
        {NameRole, "name"},
        {KindRole, "kind"},
        {PathRole, "path"},
        {StartRole, "start"},
        {DurationRole, "duration"},
        {InPointRole, "inPoint"},
        {OutPointRole, "outPoint"},
        {TextContentRole, "textContent"},
        {ThumbnailPathRole, "thumbnailPath"},
        {FilmstripPathRole, "filmstripPath"},
        {AssetIdRole, "assetId"},
    };
}

void ClipListModel::setProject(const tovel::Project *project)
{
    beginResetModel();
    m_project = project;
    endResetModel();
}

void ClipListModel::refresh()
{
    // The data has already changed by now, so the empty pair serves only to make views read
    // everything again.
    beginResetModel();
    endResetModel();
}

void ClipListModel::setTrackIndex(int track)
{
    // This compares numbers, not tracks: when another track takes the same position, refresh() is
    // what shows it.
    if (track == m_trackIndex)
        return;
    beginResetModel();
    m_trackIndex = track;
    endResetModel();
}
