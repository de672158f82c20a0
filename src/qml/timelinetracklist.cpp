#include "timelinetracklist.h"

#include <QJSEngine>
#include <QQmlEngine>

namespace {

QVariantList listOf(const QVariant &value)
{
    if (value.metaType().id() == QMetaType::QVariantList)
        return value.toList();
    if (value.metaType() == QMetaType::fromType<QJSValue>())
        return value.value<QJSValue>().toVariant().toList();
    return value.toList();
}

QVariantMap mapOf(const QVariant &value)
{
    if (value.metaType() == QMetaType::fromType<QJSValue>())
        return value.value<QJSValue>().toVariant().toMap();
    return value.toMap();
}

} // namespace

TimelineTrackList::TimelineTrackList(QObject *parent)
    : QObject(parent)
{
}

void TimelineTrackList::setSource(const QVariant &source)
{
    m_source = source;
    rebuild();
    emit sourceChanged();
}

void TimelineTrackList::rebuild()
{
    QJSEngine *engine = qjsEngine(this);
    if (!engine)
        return;
    const QVariantList list = listOf(m_source);
    const QString clipsKey = QStringLiteral("clips");
    const QString idKey = QStringLiteral("id");
    QHash<QString, ClipEntry> kept;
    kept.reserve(m_clips.size());
    QList<TrackEntry> trackEntries;
    trackEntries.reserve(list.size());
    QJSValue tracks = engine->newArray(quint32(list.size()));
    for (qsizetype t = 0; t < list.size(); ++t) {
        const QVariantMap trackMap = mapOf(list.at(t));
        QJSValue track = engine->newObject();
        for (auto it = trackMap.constBegin(); it != trackMap.constEnd(); ++it) {
            if (it.key() != clipsKey)
                track.setProperty(it.key(), engine->toScriptValue(it.value()));
        }
        const QVariantList clips = listOf(trackMap.value(clipsKey));
        TrackEntry entry;
        entry.clips.reserve(clips.size());
        const TrackEntry *old = t < m_trackEntries.size() ? &m_trackEntries.at(t) : nullptr;
        bool same = old && old->clips.size() == clips.size();
        for (qsizetype c = 0; c < clips.size(); ++c) {
            const QVariantMap clipMap = mapOf(clips.at(c));
            // By id where the descriptor has one; the position stands in for tests' bare maps.
            QString key = clipMap.value(idKey).toString();
            if (key.isEmpty())
                key = QStringLiteral("@%1:%2").arg(t).arg(c);
            QJSValue object;
            auto found = m_clips.constFind(key);
            // Descriptors served from the controller's cache share their storage: equal at once.
            if (found != m_clips.constEnd() && found->map == clipMap)
                object = found->object;
            else
                object = engine->toScriptValue(clipMap);
            if (!kept.contains(key))
                kept.insert(key, ClipEntry{clipMap, object});
            same = same && old->clips.at(c).strictlyEquals(object);
            entry.clips.append(object);
        }
        if (same) {
            entry.clipArray = old->clipArray;
        } else {
            entry.clipArray = engine->newArray(quint32(entry.clips.size()));
            for (qsizetype c = 0; c < entry.clips.size(); ++c)
                entry.clipArray.setProperty(quint32(c), entry.clips.at(c));
        }
        track.setProperty(clipsKey, entry.clipArray);
        tracks.setProperty(quint32(t), track);
        trackEntries.append(std::move(entry));
    }
    m_clips = std::move(kept);
    m_trackEntries = std::move(trackEntries);
    m_tracks = tracks;
    emit tracksChanged();
}
