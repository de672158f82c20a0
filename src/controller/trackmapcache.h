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
// its map, and in a changed track only the clips and transitions that changed get new maps (a
// transition's also when one of its two clips changed), the others are taken as they were. What
// every map reads beside its clip (the media library, the effect, audio-effect and transition
// catalogues) makes all of them anew when it changes.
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
        // Tells this clip's content from every other that the entry held: never used twice.
        quint64 serial = 0;
    };
    struct ClipRead {
        QVariant map;
        quint64 serial = 0;
    };
    struct TransitionEntry {
        tovel::Transition transition;
        // The serials of the clips its map was made with; 0 for a clip that was not there.
        quint64 fromSerial = 0;
        quint64 toSerial = 0;
        QVariant map;
    };
    struct TrackEntry {
        tovel::Track track;
        QVariant map;
    };

    bool sourcesChanged(const tovel::Project &project);
    QVariant trackMap(const tovel::Track &track, const ClipMapFn &clipMap, const TransitionMapFn &transitionMap);
    ClipRead clipMapFor(const tovel::Clip &clip, const ClipMapFn &clipMap);
    void dropClipsNoLongerThere(const tovel::Project &project, qsizetype clipCount);
    void dropTransitionsNoLongerThere(const tovel::Project &project, qsizetype transitionCount);

    // Held, not only compared, so that a new catalogue never takes the address of an old one.
    std::shared_ptr<const EffectCatalogSnapshot> m_effects;
    std::shared_ptr<const TransitionCatalogSnapshot> m_transitions;
    quint64 m_audioEffectsGeneration = 0;
    QHash<QString, tovel::Asset> m_assets;
    QStringList m_assetOrder;
    bool m_valid = false;

    std::vector<TrackEntry> m_tracks; // by track index
    QHash<QString, ClipEntry> m_clips; // by clip id; the first clip of a repeated id
    QHash<QString, TransitionEntry> m_transitionMaps; // by transition id; the last one made of it
    quint64 m_lastSerial = 0;
};
