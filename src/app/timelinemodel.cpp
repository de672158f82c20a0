/*
 * Presents the project's tracks as a flat list whose rows are read straight from the project
 * through a borrowed pointer. Since no track data is kept here, a change of the tracks reaches the
 * views only through a reset.
 */
#include "app/timelinemodel.h"

TimelineModel::TimelineModel(QObject *parent) : QAbstractListModel(parent) {}

TimelineModel::~TimelineModel() = default;

int TimelineModel::rowCount(const QModelIndex &parent) const
{
    // A list has rows only under the invalid root index; a track has no children.
    if (parent.isValid() || !m_project)
        return 0;
    return int(m_project->tracks.size());
}

QVariant TimelineModel::data(const QModelIndex &index, int role) const
{
    if (!m_project || !index.isValid() || index.row() >= m_project->tracks.size())
        return QVariant();
    const tovel::Track &track = m_project->tracks.at(index.row());
    switch (role) {
    case TypeRole:
        return tovel::trackTypeToString(track.type);
    case MutedRole:
        return track.muted;
    case HiddenRole:
        return track.hidden;
    case LockedRole:
        return track.locked;
    case ClipCountRole:
        return qint64(track.clips.size());
    default:
        return QVariant();
    }
}

QHash<int, QByteArray> TimelineModel::roleNames() const
{
    return {
        {TypeRole, "type"},
        {MutedRole, "muted"},
        {HiddenRole, "hidden"},
        {LockedRole, "locked"},
        {ClipCountRole, "clipCount"},
    };
}

void TimelineModel::setProject(const tovel::Project *project)
{
    // The pointer changes between the two reset calls, so that views drop their old indexes before
    // rows of the new project are read.
    beginResetModel();
    m_project = project;
    endResetModel();
}

void TimelineModel::refresh()
{
    beginResetModel();
    endResetModel();
}
