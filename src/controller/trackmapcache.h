#pragma once

#include "model/project.h"

#include <QHash>
#include <QString>
#include <QVariant>
#include <QVariantList>

#include <functional>
#include <memory>
#include <vector>

struct EffectCatalogSnapshot;
struct TransitionCatalogSnapshot;

// The track list the timeline reads, kept between reads: a track whose data did not change keeps
// its map, and in a changed track only the clips that changed get new maps, the others are taken
// as they were. What every map reads beside its clip (the media library, the effect, audio-effect
// and transition catalogues) makes all of them anew when it changes.
class TrackMapCache {
public:
    using ClipMapFn = std::function<QVariantMap(const tovel::Clip &)>;
    using TransitionMapFn =
        std::function<QVariantMap(const tovel::Transition &, const tovel::Clip *from, const tovel::Clip *to)>;

    QVariantList tracks(const tovel::Project &project, const ClipMapFn &clipMap,
                        const TransitionMapFn &transitionMap);
    void clear();

private:
    struct ClipEntry {
        tovel::Clip clip;
        QVariant map;
    };
    struct TrackEntry {
        tovel::Track track;
        QVariant map;
    };

    bool sourcesChanged(const tovel::Project &project);
    QVariant trackMap(const tovel::Track &track, const ClipMapFn &clipMap, const TransitionMapFn &transitionMap);
    QVariant clipMapFor(const tovel::Clip &clip, const ClipMapFn &clipMap);
    void dropClipsNoLongerThere(const tovel::Project &project, qsizetype clipCount);

    // Held, not only compared, so that a new catalogue never takes the address of an old one.
    std::shared_ptr<const EffectCatalogSnapshot> m_effects;
    std::shared_ptr<const TransitionCatalogSnapshot> m_transitions;
    quint64 m_audioEffectsGeneration = 0;
    QHash<QString, tovel::Asset> m_assets;
    QStringList m_assetOrder;
    bool m_valid = false;

    std::vector<TrackEntry> m_tracks; // by track index
    QHash<QString, ClipEntry> m_clips; // by clip id; the first clip of a repeated id
};
