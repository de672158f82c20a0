/*
 * Carries out the interface's keyframe commands and queries for a clip addressed by track and clip
 * index. Commands look the clip up in m_project first and leave early when it is missing; the
 * lambda given to editProject then finds the clip again in the project it receives and changes
 * that one, returning false when nothing was written. Queries read m_project directly. The last
 * two methods keep the list of properties hidden in the keyframe graph, under normalized names.
 */
#include "controller/appcontroller.h"

#include "controller/clipaddress.h"
#include "controller/keyframemaps.h"
#include "controller/keyframeproperties.h"
#include "controller/variantmapbuilder.h"

#include <iterator>

namespace {

// A property other than its base value: two keyframes or more, or one away from the clip's start.
bool animated(const tovel::KeyframeTrack &track)
{
    // A lone key at time 0 is how writeAutoKeyValue stores a plain base value, so it does not
    // count as animation.
    return track.keyframes.size() >= 2 || (track.keyframes.size() == 1 && track.keyframes.firstKey() != 0);
}

bool isTransformName(const QString &lowerCased)
{
    // The comparison is exact, so the name has to go through normalizedPropertyName first.
    static const QStringList kNames{QStringLiteral("opacity"), QStringLiteral("x"),      QStringLiteral("y"),
                                    QStringLiteral("width"),   QStringLiteral("scale"),  QStringLiteral("height"),
                                    QStringLiteral("rotation"), QStringLiteral("volume")};
    return kNames.contains(lowerCased);
}

} // namespace

QVariantMap AppController::clipKeyframesToMap(const tovel::Clip &clip)
{
    // Keys are clip-local; the start is handed on so that the points come out in timeline seconds.
    const tovel::TimeUs start = clip.timelineStartUs;
    // In the order of the keys, which is the map's own.
    return VariantMapBuilder()
        .add(QStringLiteral("height"), keyframeTrackMap(clip.height, start))
        .add(QStringLiteral("opacity"), keyframeTrackMap(clip.opacity, start))
        .add(QStringLiteral("rotation"), keyframeTrackMap(clip.rotation, start))
        .add(QStringLiteral("volume"), keyframeTrackMap(clip.volume, start))
        .add(QStringLiteral("width"), keyframeTrackMap(clip.width, start))
        .add(QStringLiteral("x"), keyframeTrackMap(clip.x, start))
        .add(QStringLiteral("y"), keyframeTrackMap(clip.y, start))
        .take();
}

void AppController::setClipKeyframe(int trackIndex, int clipIndex, const QString &prop, double atSeconds, double value)
{
    // The lambda dereferences the clip unchecked, so the address is tested here. This relies on p
    // having the same tracks and clips as m_project.
    if (!clipAtAddress(m_project, trackIndex, clipIndex))
        return;
    editProject(QStringLiteral("Add keyframe"), [&](tovel::Project &p) {
        tovel::Clip &clip = *mutableClipAtAddress(p, trackIndex, clipIndex);
        // With force set, the auto-key setting makes no difference: a keyframe lands at that time,
        // even on a track whose keyframes are switched off. A time before the clip lands on 0.
        return writeAutoKeyProperty(clip, prop, clipLocalUsFromStart(clip, atSeconds), value, m_autoKeyEnabled, true);
    });
}

void AppController::removeClipKeyframe(int trackIndex, int clipIndex, const QString &prop, double atSeconds)
{
    const tovel::Clip *clip = clipAtAddress(m_project, trackIndex, clipIndex);
    if (!clip)
        return;
    const tovel::KeyframeTrack *track = keyframeTrackFor(*clip, prop);
    if (!track)
        return;
    // The time is raised to 0 before the search. For a clip starting at 5 s, a request at 3 s
    // therefore looks around local time 0 and finds a key there. The tolerance is a whole frame,
    // twice that of the hold and tangent edits.
    const std::optional<tovel::TimeUs> at =
        nearestKeyframeTime(*track, clipLocalUsFromStart(*clip, atSeconds), kKeyframeToleranceUs);
    if (!at)
        return;
    editProject(QStringLiteral("Remove keyframe"), [&](tovel::Project &p) {
        // Removing the last keyframe leaves an empty track behind, and an effect parameter's
        // static value is not touched.
        keyframeTrackFor(*mutableClipAtAddress(p, trackIndex, clipIndex), prop, false)->keyframes.remove(*at);
        return true;
    });
}

void AppController::setKeyframeHold(int trackIndex, int clipIndex, const QString &prop, double atSeconds, bool hold)
{
    const tovel::Clip *clip = clipAtAddress(m_project, trackIndex, clipIndex);
    const std::optional<tovel::TimeUs> at = clip ? keyframeNear(*clip, prop, atSeconds) : std::nullopt;
    // The order of the test matters: at is set only when both clip and track exist, so the
    // dereferences behind it hold. A keyframe that already has the wanted state causes no edit.
    if (!at || keyframeTrackFor(*clip, prop)->keyframes.value(*at).hold == hold)
        return;
    editProject(QStringLiteral("Keyframe hold changed"), [&](tovel::Project &p) {
        // The handles stay stored under hold, so switching it off finds them as they were.
        keyframeAt(*mutableClipAtAddress(p, trackIndex, clipIndex), prop, *at).hold = hold;
        return true;
    });
}

void AppController::setKeyframeInterpolation(int trackIndex, int clipIndex, const QString &prop, const QString &mode)
{
    if (!clipAtAddress(m_project, trackIndex, clipIndex))
        return;
    editProject(QStringLiteral("Keyframe easing changed"), [&](tovel::Project &p) {
        tovel::Clip &clip = *mutableClipAtAddress(p, trackIndex, clipIndex);
        tovel::KeyframeTrack *track = keyframeTrackFor(clip, prop, false);
        if (!track || track->keyframes.isEmpty())
            return false;
        // The playhead picks the keyframe here, not a time from the caller. It is not raised to
        // the clip's start: a playhead 20000 us before the clip still finds a key at 0, being
        // within one frame.
        const std::optional<tovel::TimeUs> at =
            nearestKeyframeTime(*track, m_playheadUs - clip.timelineStartUs, kKeyframeToleranceUs);
        if (!at)
            return false;
        QMap<tovel::TimeUs, tovel::Keyframe> &keys = track->keyframes;
        const auto it = keys.find(*at);
        tovel::Keyframe &key = it.value();
        // Everything is reset before the mode is applied, so no custom handle survives, and a mode
        // other than "hold" or "ease" leaves the keyframe linear.
        key.hold = mode == QLatin1String("hold");
        key.corner = false;
        key.inDy = 0;
        key.outDy = 0;
        key.inDx = 0;
        key.outDx = 0;
        // With keys at 0, 300000 and 900000, the middle one gets inDx -100000 and outDx 200000.
        // The first and last keys keep a zero handle on their open side. customTangents in the
        // interface maps tests for the same thirds, so the two must change together.
        if (mode == QLatin1String("ease")) {
            // A third of the way to each neighbour, flat in value.
            if (it != keys.begin())
                key.inDx = -double(it.key() - std::prev(it).key()) / 3.0;
            if (std::next(it) != keys.end())
                key.outDx = double(std::next(it).key() - it.key()) / 3.0;
        }
        return true;
    });
}

void AppController::setKeyframeTangents(int trackIndex, int clipIndex, const QString &prop, double atSeconds,
                                        double inDx, double inDy, double outDx, double outDy, bool corner)
{
    const tovel::Clip *clip = clipAtAddress(m_project, trackIndex, clipIndex);
    const std::optional<tovel::TimeUs> at = clip ? keyframeNear(*clip, prop, atSeconds) : std::nullopt;
    if (!at)
        return;
    // The leading :: picks the free function; without it the name would find this member instead.
    editProject(QStringLiteral("Keyframe curve changed"), [&](tovel::Project &p) {
        ::setKeyframeTangents(keyframeAt(*mutableClipAtAddress(p, trackIndex, clipIndex), prop, *at), inDx, inDy,
                              outDx, outDy, corner);
        return true;
    });
}

void AppController::setClipPropertyKeyframesEnabled(int trackIndex, int clipIndex, const QString &prop, bool enabled)
{
    const tovel::Clip *clip = clipAtAddress(m_project, trackIndex, clipIndex);
    if (!clip)
        return;
    const tovel::KeyframeTrack *track = keyframeTrackFor(*clip, prop);
    // A track without keyframes cannot be switched, and asking for the state it already has makes
    // no edit.
    if (!track || track->keyframes.isEmpty() || track->enabled == enabled)
        return;
    editProject(enabled ? QStringLiteral("Enable keyframes") : QStringLiteral("Disable keyframes"),
                [&](tovel::Project &p) {
                    // Only the flag changes. The keyframes stay in the track, ready for when it is
                    // enabled again.
                    keyframeTrackFor(*mutableClipAtAddress(p, trackIndex, clipIndex), prop, false)->enabled = enabled;
                    return true;
                });
}

void AppController::toggleClipPropertyKeyframesEnabled(int trackIndex, int clipIndex, const QString &prop)
{
    // A missing clip or track reads as enabled, so the toggle asks for false, which the setter
    // then drops.
    setClipPropertyKeyframesEnabled(trackIndex, clipIndex, prop, !clipPropertyKeyframesEnabled(trackIndex, clipIndex, prop));
}

QVariantList AppController::clipKeyframes(int trackIndex, int clipIndex, const QString &prop) const
{
    const tovel::Clip *clip = clipAtAddress(m_project, trackIndex, clipIndex);
    const tovel::KeyframeTrack *track = clip ? keyframeTrackFor(*clip, prop) : nullptr;
    return track ? keyframesToList(*track, clip->timelineStartUs) : QVariantList();
}

bool AppController::clipPropertyKeyframesEnabled(int trackIndex, int clipIndex, const QString &prop) const
{
    const tovel::Clip *clip = clipAtAddress(m_project, trackIndex, clipIndex);
    const tovel::KeyframeTrack *track = clip ? keyframeTrackFor(*clip, prop) : nullptr;
    return !track || track->enabled;
}

QStringList AppController::clipAnimatedProperties(int trackIndex, int clipIndex) const
{
    const tovel::Clip *clip = clipAtAddress(m_project, trackIndex, clipIndex);
    if (!clip)
        return {};
    // This order is also the order of the names returned, ahead of the effect parameters.
    // transformTrackFor must know each name, as its result is dereferenced below.
    static const QStringList kTransformNames{QStringLiteral("x"),        QStringLiteral("y"),
                                             QStringLiteral("width"),    QStringLiteral("height"),
                                             QStringLiteral("rotation"), QStringLiteral("opacity"),
                                             QStringLiteral("volume")};
    QStringList names;
    for (const QString &name : kTransformNames) {
        if (animated(*transformTrackFor(*clip, name)))
            names.append(name);
    }
    for (qsizetype i = 0; i < clip->effects.size(); ++i) {
        const QMap<QString, tovel::KeyframeTrack> &tracks = clip->effects.at(i).paramKeyframes;
        for (auto it = tracks.cbegin(); it != tracks.cend(); ++it) {
            // One keyframe is enough here, even at time 0, because an effect parameter keeps its
            // base value in the effect's parameters and not in a key. The name built, such as
            // "fx.0.amount", parses back to the same track.
            if (!it.value().keyframes.isEmpty())
                names.append(QStringLiteral("fx.") + QString::number(i) + QLatin1Char('.') + it.key());
        }
    }
    return names;
}

double AppController::propertyBaseValue(int trackIndex, int clipIndex, const QString &prop, double fallback) const
{
    // The clip's own properties have fixed base values that need no clip: the project's size, 1
    // for opacity and volume, 0 for position and rotation. Names are compared exactly, so aliases
    // such as "scale" pass through to the effect lookup, do not parse and give the fallback.
    if (prop == QLatin1String("width"))
        return m_project.width;
    if (prop == QLatin1String("height"))
        return m_project.height;
    if (prop == QLatin1String("opacity") || prop == QLatin1String("volume"))
        return 1.0;
    if (prop == QLatin1String("x") || prop == QLatin1String("y") || prop == QLatin1String("rotation"))
        return 0.0;
    const tovel::Clip *clip = clipAtAddress(m_project, trackIndex, clipIndex);
    const std::optional<EffectParamProperty> param = parseEffectParamProperty(prop);
    if (!clip || !param || param->index >= clip->effects.size())
        return fallback;
    const QVariantMap &parameters = clip->effects.at(param->index).parameters;
    const auto it = parameters.constFind(param->key);
    // The fallback covers a missing parameter only; a stored value that does not convert to a
    // number gives 0.
    return it == parameters.constEnd() ? fallback : it.value().toDouble();
}

double AppController::propertyBaseValue(int trackIndex, int clipIndex, const QString &prop) const
{
    return propertyBaseValue(trackIndex, clipIndex, prop, 0.0);
}

double AppController::propertyValueAt(int trackIndex, int clipIndex, const QString &prop, double atSeconds,
                                      double fallback) const
{
    const tovel::Clip *clip = clipAtAddress(m_project, trackIndex, clipIndex);
    if (!clip)
        return fallback;
    const tovel::KeyframeTrack *track = keyframeTrackFor(*clip, prop);
    // Keyframes come before the base value, even when they are switched off, and the whole track
    // goes to the evaluation. The time may be negative, as it is not raised to the clip's start.
    if (track && !track->keyframes.isEmpty())
        return tovel::evaluateKeyframeTrack(*track, clipLocalUs(*clip, atSeconds));
    return propertyBaseValue(trackIndex, clipIndex, prop, fallback);
}

void AppController::showKeyframeGraphProperty(const QString &prop)
{
    // removeAll returns how many entries went, so showing a property that was not hidden emits
    // nothing.
    if (m_keyframeGraphHiddenProperties.removeAll(normalizedPropertyName(prop)) > 0)
        emit keyframeGraphVisibilityChanged();
}

void AppController::toggleKeyframeGraphPropertyVisible(const QString &prop)
{
    // Normalized before both the test and the list, so " Width " and "width" toggle the same
    // entry.
    const QString name = normalizedPropertyName(prop);
    // Other names are ignored. For an effect parameter only the form is checked, not whether a
    // clip has that effect.
    if (!parseEffectParamProperty(name) && !isTransformName(name))
        return;
    if (m_keyframeGraphHiddenProperties.contains(name))
        m_keyframeGraphHiddenProperties.removeAll(name);
    else
        m_keyframeGraphHiddenProperties.append(name);
    emit keyframeGraphVisibilityChanged();
}
