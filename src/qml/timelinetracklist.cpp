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

void TimelineTrackList::takeClips(TrackEntry &entry, qsizetype trackIndex, const TrackEntry *old, QJSEngine &engine)
{
    static const QString idKey = QStringLiteral("id");
    const qsizetype count = entry.source.size();
    entry.keys.reserve(count);
    entry.clips.reserve(count);
    bool same = old && old->clips.size() == count;
    for (qsizetype c = 0; c < count; ++c) {
        const QVariantMap clipMap = mapOf(entry.source.at(c));
        // By id where the descriptor has one; the position stands in for tests' bare maps.
        QString key = clipMap.value(idKey).toString();
        if (key.isEmpty())
            key = QStringLiteral("@%1:%2").arg(trackIndex).arg(c);
        QJSValue object;
        auto found = m_clips.find(key);
        // Descriptors served from the controller's cache share their storage: equal at once.
        if (found != m_clips.end() && found->map == clipMap) {
            object = found->object;
        } else {
            object = engine.toScriptValue(clipMap);
            m_clips.insert(key, ClipEntry{clipMap, object});
        }
        same = same && old->clips.at(c).strictlyEquals(object);
        entry.keys.append(std::move(key));
        entry.clips.append(object);
    }
    if (same) {
        entry.clipArray = old->clipArray;
    } else {
        entry.clipArray = engine.newArray(quint32(count));
        for (qsizetype c = 0; c < count; ++c)
            entry.clipArray.setProperty(quint32(c), entry.clips.at(c));
    }
}

void TimelineTrackList::rebuild()
{
    QJSEngine *engine = qjsEngine(this);
    if (!engine)
        return;
    const QVariantList list = listOf(m_source);
    static const QString clipsKey = QStringLiteral("clips");
    QList<TrackEntry> trackEntries;
    trackEntries.reserve(list.size());
    bool sameList = !m_tracks.isUndefined() && list.size() == m_trackEntries.size();
    qsizetype clipCount = 0;
    for (qsizetype t = 0; t < list.size(); ++t) {
        QVariantMap trackMap = mapOf(list.at(t));
        const QVariantList clips = listOf(trackMap.take(clipsKey));
        const TrackEntry *old = t < m_trackEntries.size() ? &m_trackEntries.at(t) : nullptr;
        TrackEntry entry;
        // A track whose descriptors are those of the last list (shared, so this is quick) keeps
        // its clips without a lookup each.
        const bool sameClips = old && old->source == clips;
        if (sameClips) {
            entry = *old;
        } else {
            entry.source = clips;
            takeClips(entry, t, old, *engine);
        }
        entry.properties = std::move(trackMap);
        clipCount += entry.clips.size();
        if (old && old->clipArray.strictlyEquals(entry.clipArray) && old->properties == entry.properties) {
            entry.object = old->object;
        } else {
            sameList = false;
            entry.object = engine->newObject();
            for (auto it = entry.properties.constBegin(); it != entry.properties.constEnd(); ++it)
                entry.object.setProperty(it.key(), engine->toScriptValue(it.value()));
            entry.object.setProperty(clipsKey, entry.clipArray);
        }
        trackEntries.append(std::move(entry));
    }
    m_trackEntries = std::move(trackEntries);
    if (m_clips.size() > 2 * clipCount + 64) {
        QHash<QString, ClipEntry> live;
        live.reserve(clipCount);
        for (const TrackEntry &entry : std::as_const(m_trackEntries)) {
            for (qsizetype c = 0; c < entry.keys.size(); ++c)
                live.insert(entry.keys.at(c), ClipEntry{mapOf(entry.source.at(c)), entry.clips.at(c)});
        }
        m_clips = std::move(live);
    }
    if (sameList)
        return;
    QJSValue tracks = engine->newArray(quint32(m_trackEntries.size()));
    for (qsizetype t = 0; t < m_trackEntries.size(); ++t)
        tracks.setProperty(quint32(t), m_trackEntries.at(t).object);
    m_tracks = tracks;
    emit tracksChanged();
}
