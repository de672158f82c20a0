/*
 * Turns the descriptors given as `source` into script objects, reusing earlier ones wherever the
 * descriptors compare equal. setSource() leads to rebuild(), which compares each track with the
 * previous entry at the same position and calls takeClips() where the clips differ. Sameness then
 * travels upward: the same clip objects keep the array, the same array and properties keep the
 * track object, and an unchanged set of track objects leaves `tracks` unannounced. takeSpan()
 * notes plain start and end numbers on the way, from which clipsInBox() answers without touching a
 * script object.
 */
#include "timelinetracklist.h"

#include <QJSEngine>
#include <QQmlEngine>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

QVariantList listOf(const QVariant &value)
{
    if (value.metaType().id() == QMetaType::QVariantList)
        return value.toList();
    if (value.metaType() == QMetaType::fromType<QJSValue>())
        return value.value<QJSValue>().toVariant().toList();
    // What cannot be converted, an invalid value for instance, gives an empty list and so no
    // tracks.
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
    // Rebuilding first lets handlers of sourceChanged read `tracks` already matching the new
    // source.
    rebuild();
    emit sourceChanged();
}

// Expects `entry.source` to be set. The lists it fills run in parallel, so one index names the
// same clip in each of them; `old` may be null.
void TimelineTrackList::takeClips(TrackEntry &entry, qsizetype trackIndex, const TrackEntry *old, QJSEngine &engine)
{
    static const QString idKey = QStringLiteral("id");
    const qsizetype count = entry.source.size();
    entry.keys.reserve(count);
    entry.clips.reserve(count);
    entry.starts.reserve(count);
    entry.ends.reserve(count);
    entry.ordered = true;
    // The equal count also keeps `old->clips.at(c)` below within bounds.
    bool same = old && old->clips.size() == count;
    for (qsizetype c = 0; c < count; ++c) {
        const QVariantMap clipMap = mapOf(entry.source.at(c));
        // By id where the descriptor has one; the position stands in for tests' bare maps.
        QString key = clipMap.value(idKey).toString();
        // The third clip of the track at index 1 gets "@1:2", so a clip without an id is found
        // again only at the same place.
        if (key.isEmpty())
            key = QStringLiteral("@%1:%2").arg(trackIndex).arg(c);
        QJSValue object;
        // The map spans all tracks, so a clip moved to another track with an equal descriptor
        // keeps its object.
        auto found = m_clips.find(key);
        // Descriptors served from the controller's cache share their storage: equal at once.
        if (found != m_clips.end() && found->map == clipMap) {
            object = found->object;
        } else {
            object = engine.toScriptValue(clipMap);
            m_clips.insert(key, ClipEntry{clipMap, object});
        }
        // For objects strictlyEquals compares identity, so one newly made object is enough to call
        // for a new array.
        same = same && old->clips.at(c).strictlyEquals(object);
        entry.keys.append(std::move(key));
        entry.clips.append(object);
        takeSpan(entry, clipMap);
    }
    if (same) {
        entry.clipArray = old->clipArray;
    } else {
        // A new array is made instead of altering the old one, since its identity is what tells
        // rebuild() that the clips changed.
        entry.clipArray = engine.newArray(quint32(count));
        for (qsizetype c = 0; c < count; ++c)
            entry.clipArray.setProperty(quint32(c), entry.clips.at(c));
    }
}

void TimelineTrackList::takeSpan(TrackEntry &entry, const QVariantMap &clipMap)
{
    static const QString startKey = QStringLiteral("start");
    static const QString durationKey = QStringLiteral("duration");
    // As the items read them: a missing or non-numeric value hits nothing.
    const auto seconds = [&clipMap](const QString &key) {
        bool ok = false;
        const double number = clipMap.value(key).toDouble(&ok);
        return ok ? number : std::numeric_limits<double>::quiet_NaN();
    };
    // A missing start makes the end not a number as well; a missing duration spoils the end alone.
    const double start = seconds(startKey);
    const double end = start + seconds(durationKey);
    // Comparing with the previous clip is enough to prove the whole order, and equal values pass.
    // Clips at 0–10 and 2–5 start in order but end out of order, so the row counts as unordered.
    // Once cleared, the flag stays so for this entry.
    if (!std::isfinite(start) || !std::isfinite(end)
        || (!entry.starts.isEmpty() && (start < entry.starts.constLast() || end < entry.ends.constLast())))
        entry.ordered = false;
    entry.starts.append(start);
    entry.ends.append(end);
}

QList<int> TimelineTrackList::clipsInBox(const QList<double> &rowHeights, double gap, double pxPerSecond,
                                         double left, double top, double right, double bottom) const
{
    QList<int> hits;
    double rowTop = 0;
    // Heights without a track, and tracks without a height, are left out.
    const qsizetype rows = std::min<qsizetype>(rowHeights.size(), m_trackEntries.size());
    for (qsizetype t = 0; t < rows; ++t) {
        const double rowBottom = rowTop + rowHeights.at(t);
        const bool crossed = rowBottom >= top && rowTop <= bottom;
        // Must advance before the skip, as the rows below are placed from it: with heights of 40
        // and a gap of 4 the second row spans 44 to 84.
        rowTop = rowBottom + gap;
        if (!crossed)
            continue;
        const TrackEntry &entry = m_trackEntries.at(t);
        const qsizetype count = entry.starts.size();
        // Comparisons with not-a-number are false, so a clip without a usable span is never hit.
        const auto hit = [&](qsizetype c) {
            return entry.ends.at(c) * pxPerSecond >= left && entry.starts.at(c) * pxPerSecond <= right;
        };
        // Without the search below, the whole row is tested clip by clip.
        qsizetype first = 0;
        qsizetype last = count;
        // In order and at a positive scale, the clips starting by the right edge are a prefix and
        // those ending from the left edge a suffix: the hits are where both meet.
        if (entry.ordered && pxPerSecond > 0 && std::isfinite(pxPerSecond)) {
            const auto beginOfStarts = entry.starts.cbegin();
            // Starts 0, 2, 6 and ends 1, 5, 9 at 10 pixels per second, with a box from 30 to 45,
            // give last = 2, then first = 1: the clip at index 1 alone remains. The second search
            // stops at `last`, so `first` cannot pass it.
            last = std::upper_bound(beginOfStarts, entry.starts.cend(), right,
                                    [pxPerSecond](double edge, double start) { return edge < start * pxPerSecond; })
                   - beginOfStarts;
            const auto beginOfEnds = entry.ends.cbegin();
            first = std::lower_bound(beginOfEnds, beginOfEnds + last, left,
                                     [pxPerSecond](double end, double edge) { return end * pxPerSecond < edge; })
                    - beginOfEnds;
        }
        for (qsizetype c = first; c < last; ++c) {
            if (hit(c)) {
                hits.append(int(t));
                hits.append(int(c));
            }
        }
    }
    return hits;
}

void TimelineTrackList::rebuild()
{
    // An object that belongs to no engine gets null here, and the entries and `tracks` then stay
    // as they are.
    QJSEngine *engine = qjsEngine(this);
    if (!engine)
        return;
    const QVariantList list = listOf(m_source);
    static const QString clipsKey = QStringLiteral("clips");
    QList<TrackEntry> trackEntries;
    trackEntries.reserve(list.size());
    // `tracks` is undefined until the first build, so even an empty first list is published as an
    // empty array.
    bool sameList = !m_tracks.isUndefined() && list.size() == m_trackEntries.size();
    qsizetype clipCount = 0;
    for (qsizetype t = 0; t < list.size(); ++t) {
        QVariantMap trackMap = mapOf(list.at(t));
        // Taking the clips out leaves the track's own properties to be compared apart from them.
        const QVariantList clips = listOf(trackMap.take(clipsKey));
        // Points into the last entries, which therefore stay untouched until the loop is done.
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
        // A renamed track fails on its properties and gets a new object, which still carries the
        // old clip array.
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
    // With 100 clips the map is pruned once it holds more than 264 entries; the constant spares
    // short lists frequent pruning. The map is refilled from the current entries, so the objects
    // in use stay the same.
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
    // A new array gives `tracks` a new identity, while unchanged tracks inside it keep theirs.
    QJSValue tracks = engine->newArray(quint32(m_trackEntries.size()));
    for (qsizetype t = 0; t < m_trackEntries.size(); ++t)
        tracks.setProperty(quint32(t), m_trackEntries.at(t).object);
    m_tracks = tracks;
    emit tracksChanged();
}
