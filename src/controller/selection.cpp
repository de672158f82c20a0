#include "controller/appcontroller.h"

#include <QSet>

#include <utility>

namespace {

bool validAddress(const tovel::Project &project, int track, int clip)
{
    return track >= 0 && track < project.tracks.size() && clip >= 0 && clip < project.tracks.at(track).clips.size();
}

} // namespace

QVariantList AppController::selection() const
{
    QVariantList list;
    list.reserve(m_selection.pairs.size());
    for (const tovel::ClipLocation &pair : m_selection.pairs)
        list.append(QVariantMap{{QStringLiteral("track"), pair.first}, {QStringLiteral("clip"), pair.second}});
    return list;
}

void AppController::setSelectedSubtitleCue(int index)
{
    if (index == m_selectedSubtitleCue)
        return;
    m_selectedSubtitleCue = index;
    emit selectedSubtitleCueChanged();
}

void AppController::clearSelection()
{
    if (m_selection.track < 0 && m_selection.clip < 0 && m_selection.pairs.isEmpty() && m_selection.transitionTrack < 0)
        return;
    m_selection.track = -1;
    m_selection.clip = -1;
    m_selection.pairs.clear();
    m_selection.transitionTrack = -1;
    m_selection.transitionLeftClip = -1;
    emit selectionChanged();
    emit selectedTransitionDataChanged();
    syncHiddenClip();
}

void AppController::normalizeSelection()
{
    QList<tovel::ClipLocation> kept;
    QSet<tovel::ClipLocation> seen;
    kept.reserve(m_selection.pairs.size());
    for (const tovel::ClipLocation &pair : std::as_const(m_selection.pairs)) {
        if (validAddress(m_project, pair.first, pair.second) && !seen.contains(pair)) {
            seen.insert(pair);
            kept.append(pair);
        }
    }
    m_selection.pairs = kept;
    if (kept.isEmpty()) {
        m_selection.track = -1;
        m_selection.clip = -1;
    } else if (!validAddress(m_project, m_selection.track, m_selection.clip)) {
        m_selection.track = kept.constLast().first;
        m_selection.clip = kept.constLast().second;
    }
}
