/*
 * Builds the list of track maps and reuses what earlier calls made: whole tracks by index, clips
 * and transitions by id. A read starts at tracks(), which empties everything when a shared source
 * changed, then compares each track with the copy kept beside its map. A track that differs goes
 * to trackMap(), which asks clipMapFor() for its clips first, because a transition's map is reused
 * only while the serials of its two clips are unchanged. After a rebuild, tables grown well past
 * the project's size are trimmed.
 */
#include "controller/trackmapcache.h"

#include "compositor/effectcatalog.h"
#include "compositor/transitioncatalog.h"
#include "playback/audiofx/audioeffectcatalog.h"

QVariantList TrackMapCache::tracks(const tovel::Project &project, const ClipMapFn &clipMap,
                                   const TransitionMapFn &transitionMap)
{
    // Must come before the resize: clear() empties m_tracks, and the resize then brings in entries
    // with an invalid map, which the loop takes as not yet built.
    if (sourcesChanged(project))
        clear();
    m_tracks.resize(size_t(project.tracks.size()));
    QVariantList list;
    list.reserve(project.tracks.size());
    qsizetype clipCount = 0;
    qsizetype transitionCount = 0;
    bool rebuilt = false;
    for (qsizetype i = 0; i < project.tracks.size(); ++i) {
        const tovel::Track &track = project.tracks.at(i);
        TrackEntry &entry = m_tracks[size_t(i)];
        // Equal lists that share their storage compare in constant time: an untouched track is free.
        if (!entry.map.isValid() || !(entry.track == track)) {
            // Entries go by row, so a track added on top shifts the others and each is compared
            // with its old neighbour. A shifted track's map is put together again, but from clip
            // maps found by id.
            entry.map = trackMap(track, clipMap, transitionMap);
            entry.track = track;
            rebuilt = true;
        }
        list.append(entry.map);
        clipCount += track.clips.size();
        transitionCount += track.transitions.size();
    }
    if (rebuilt) {
        dropClipsNoLongerThere(project, clipCount);
        dropTransitionsNoLongerThere(project, transitionCount);
    }
    return list;
}

// Leaves m_lastSerial counting and the remembered sources in place: tracks() calls this right
// after sourcesChanged() has stored the new ones.
void TrackMapCache::clear()
{
    m_tracks.clear();
    m_clips.clear();
    m_transitionMaps.clear();
}

bool TrackMapCache::sourcesChanged(const tovel::Project &project)
{
    std::shared_ptr<const EffectCatalogSnapshot> effects = EffectCatalog::snapshot();
    std::shared_ptr<const TransitionCatalogSnapshot> transitions = TransitionCatalog::snapshot();
    const quint64 audioEffects = AudioEffectCatalog::generation();
    // Catalogue snapshots are compared by pointer, so a new snapshot counts as a change even with
    // the same content. m_valid makes the first call report a change.
    const bool changed = !m_valid || effects != m_effects || transitions != m_transitions ||
                         audioEffects != m_audioEffectsGeneration || project.assetOrder != m_assetOrder ||
                         project.assets != m_assets;
    if (changed) {
        m_effects = std::move(effects);
        m_transitions = std::move(transitions);
        m_audioEffectsGeneration = audioEffects;
        m_assetOrder = project.assetOrder;
        m_assets = project.assets;
        m_valid = true;
    }
    return changed;
}

QVariant TrackMapCache::trackMap(const tovel::Track &track, const ClipMapFn &clipMap,
                                 const TransitionMapFn &transitionMap)
{
    struct Found {
        const tovel::Clip *clip = nullptr;
        quint64 serial = 0;
    };
    QVariantList clips;
    clips.reserve(track.clips.size());
    QList<quint64> serials;
    serials.reserve(track.clips.size());
    for (const tovel::Clip &clip : track.clips) {
        ClipRead read = clipMapFor(clip, clipMap);
        clips.append(std::move(read.map));
        serials.append(read.serial);
    }
    // Clips looked up by id, so that long tracks stay linear (the first of a repeated id wins).
    QHash<QString, Found> clipById;
    if (!track.transitions.isEmpty()) {
        clipById.reserve(track.clips.size());
        // Walked backwards because insert() overwrites: with one id at 1 and 4, index 1 is written
        // last and stays.
        for (qsizetype i = track.clips.size() - 1; i >= 0; --i)
            clipById.insert(track.clips.at(i).id, Found{&track.clips.at(i), serials.at(i)});
    }
    QVariantList transitions;
    transitions.reserve(track.transitions.size());
    for (const tovel::Transition &transition : track.transitions) {
        // A clip that is not on the track gives a null pointer and serial 0, which no real clip
        // has since the count starts at 1.
        const Found from = clipById.value(transition.fromClipId);
        const Found to = clipById.value(transition.toClipId);
        auto cached = m_transitionMaps.find(transition.id);
        if (cached != m_transitionMaps.end() && cached->fromSerial == from.serial && cached->toSerial == to.serial &&
            cached->transition == transition) {
            transitions.append(cached->map);
            continue;
        }
        // The callback has to cope with null clips. It must not change this cache either, as the
        // iterator found above is used again below.
        QVariant map = transitionMap(transition, from.clip, to.clip);
        transitions.append(map);
        TransitionEntry entry{transition, from.serial, to.serial, std::move(map)};
        if (cached != m_transitionMaps.end())
            *cached = std::move(entry);
        else
            m_transitionMaps.insert(transition.id, std::move(entry));
    }
    return QVariantMap{
        {QStringLiteral("type"), tovel::trackTypeToString(track.type)},
        {QStringLiteral("clips"), clips},
        {QStringLiteral("transitions"), transitions},
        {QStringLiteral("muted"), track.muted},
        {QStringLiteral("hidden"), track.hidden},
        {QStringLiteral("showWaveform"), track.showWaveform},
        {QStringLiteral("heightScale"), track.heightScale},
    };
}

TrackMapCache::ClipRead TrackMapCache::clipMapFor(const tovel::Clip &clip, const ClipMapFn &clipMap)
{
    // The id only finds the entry; the content decides whether it still holds.
    auto found = m_clips.find(clip.id);
    if (found != m_clips.end() && found->clip == clip)
        return {found->map, found->serial};
    // A changed clip takes the next serial, say 8 after 7, and a transition map made with 7 then
    // fails its comparison in trackMap().
    ClipEntry entry{clip, clipMap(clip), ++m_lastSerial};
    ClipRead read{entry.map, entry.serial};
    if (found != m_clips.end())
        *found = std::move(entry);
    else
        m_clips.insert(clip.id, std::move(entry));
    return read;
}

// With 100 clips in the project the table may hold 2 * 100 + 64 = 264 entries; from 265 on it is
// cut down to the ids still in use.
void TrackMapCache::dropClipsNoLongerThere(const tovel::Project &project, qsizetype clipCount)
{
    // Now and then rather than on every read: keeping an entry too many costs only memory.
    if (m_clips.size() <= 2 * clipCount + 64)
        return;
    QHash<QString, ClipEntry> kept;
    kept.reserve(clipCount);
    for (const tovel::Track &track : project.tracks) {
        for (const tovel::Clip &clip : track.clips) {
            auto found = m_clips.constFind(clip.id);
            if (found != m_clips.constEnd() && !kept.contains(clip.id))
                kept.insert(clip.id, *found);
        }
    }
    m_clips = std::move(kept);
}

void TrackMapCache::dropTransitionsNoLongerThere(const tovel::Project &project, qsizetype transitionCount)
{
    if (m_transitionMaps.size() <= 2 * transitionCount + 64)
        return;
    QHash<QString, TransitionEntry> kept;
    kept.reserve(transitionCount);
    for (const tovel::Track &track : project.tracks) {
        for (const tovel::Transition &transition : track.transitions) {
            auto found = m_transitionMaps.constFind(transition.id);
            if (found != m_transitionMaps.constEnd() && !kept.contains(transition.id))
                kept.insert(transition.id, *found);
        }
    }
    m_transitionMaps = std::move(kept);
}
