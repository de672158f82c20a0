/*
 * Holds the controller's track operations: adding, removing and moving rows, setting their
 * properties and answering questions about them. Those that change the row order copy the project
 * first, edit m_project, send the remembered indexes through remapStoredTrackIndexes(), then push
 * the copy as an undo snapshot and call finishEdit(). Mute and hide go through editProject()
 * instead, while waveform and height are written straight into the project with only
 * tracksChanged() emitted. A track index out of range changes nothing and gives queries a plain
 * default.
 */
#include "controller/appcontroller.h"

#include <QtMath>

#include <algorithm>
#include <cmath>

namespace {

constexpr double kHeightScaleMin = 0.6;
constexpr double kHeightScaleMax = 4.0;
// A factor for one step, not an amount: from 1.0 three steps up give about 1.64, and nine would
// give 4.44 but stop at 4.0.
constexpr double kHeightScaleStep = 1.18;

bool validTrack(const tovel::Project &project, int trackIndex)
{
    return trackIndex >= 0 && trackIndex < project.tracks.size();
}

double clampedHeightScale(double scale)
{
    // NaN compares false with both bounds, so std::clamp would hand it on unchanged.
    if (std::isnan(scale))
        return kHeightScaleMin;
    return std::clamp(scale, kHeightScaleMin, kHeightScaleMax);
}

} // namespace

// Both callbacks may depend only on their arguments and on the sources the cache watches, the
// assets and the three catalogues. A map that read anything else could stay stale.
QVariantList AppController::tracks() const
{
    // Unchanged tracks and clips keep the maps of the last read.
    return m_trackMaps.tracks(
        m_project, [this](const tovel::Clip &clip) { return clipMap(clip); }, &AppController::transitionMap);
}

// Negative indexes stand for nothing selected and are not passed to remap, so a remap need only
// handle real rows.
void AppController::remapStoredTrackIndexes(const std::function<int(int)> &remap)
{
    const auto follow = [&](int index) { return index < 0 ? index : remap(index); };
    m_selection.track = follow(m_selection.track);
    m_selection.transitionTrack = follow(m_selection.transitionTrack);
    for (tovel::ClipLocation &pair : m_selection.pairs)
        pair.first = follow(pair.first);
}

void AppController::addTrack(const QString &type)
{
    // Trimmed and lowered before the check, so " Video " passes; an unknown word leaves before the
    // project is copied.
    const QString word = type.trimmed().toLower();
    static const QStringList kTypes{QStringLiteral("video"), QStringLiteral("audio"), QStringLiteral("text"),
                                    QStringLiteral("subtitle"), QStringLiteral("shape")};
    if (!kTypes.contains(word))
        return;
    const tovel::Project before = m_project;
    tovel::Track track;
    track.type = tovel::trackTypeFromString(word);
    m_project.tracks.prepend(track);
    // Every track moved down one row; what the controller remembers by track index follows it, so
    // that a Delete after adding a track still removes the selected clip.
    remapStoredTrackIndexes([](int index) { return index + 1; });
    pushUndoSnapshot(before, QStringLiteral("Add track"));
    finishEdit();
}

void AppController::removeTrack(int trackIndex)
{
    if (!validTrack(m_project, trackIndex))
        return;
    const tovel::Project before = m_project;
    m_project.tracks.removeAt(trackIndex);
    // With row 2 removed, 1 stays 1, 2 becomes -1 and 3 becomes 2.
    remapStoredTrackIndexes([trackIndex](int index) {
        if (index == trackIndex)
            return -1;
        return index > trackIndex ? index - 1 : index;
    });
    // Relies on the remap above, which has marked the pairs of the removed row with -1.
    m_selection.pairs.removeIf([](const tovel::ClipLocation &pair) { return pair.first < 0; });
    makeLastPairPrimary();
    pushUndoSnapshot(before, QStringLiteral("Delete track"));
    finishEdit();
}

void AppController::moveTrack(int fromIndex, int toIndex)
{
    if (!validTrack(m_project, fromIndex) || !validTrack(m_project, toIndex) || fromIndex == toIndex)
        return;
    const tovel::Project before = m_project;
    m_project.tracks.move(fromIndex, toIndex);
    // The rows between the two places close the gap: moving 1 to 3 turns 2 into 1 and 3 into 2,
    // moving 3 to 1 turns 1 into 2 and 2 into 3.
    remapStoredTrackIndexes([fromIndex, toIndex](int index) {
        if (index == fromIndex)
            return toIndex;
        if (fromIndex > toIndex && index >= toIndex && index < fromIndex)
            return index + 1;
        if (fromIndex < toIndex && index > fromIndex && index <= toIndex)
            return index - 1;
        return index;
    });
    pushUndoSnapshot(before, QStringLiteral("Move track"));
    finishEdit();
}

// The flag is picked by member pointer, so mute and hide share one path. Setting the value it
// already has starts no edit.
void AppController::setTrackFlag(int trackIndex, bool tovel::Track::*flag, bool value, const QString &undoText)
{
    if (!validTrack(m_project, trackIndex) || m_project.tracks.at(trackIndex).*flag == value)
        return;
    editProject(undoText, [=](tovel::Project &p) {
        p.tracks[trackIndex].*flag = value;
        return true;
    });
}

void AppController::setTrackMuted(int trackIndex, bool muted)
{
    setTrackFlag(trackIndex, &tovel::Track::muted, muted, QStringLiteral("Track mute"));
}

void AppController::setTrackHidden(int trackIndex, bool hidden)
{
    setTrackFlag(trackIndex, &tovel::Track::hidden, hidden, QStringLiteral("Track visibility"));
}

void AppController::setTrackShowWaveform(int trackIndex, bool show)
{
    // A view setting: no undo step and the project stays clean.
    if (!validTrack(m_project, trackIndex) || m_project.tracks.at(trackIndex).showWaveform == show)
        return;
    m_project.tracks[trackIndex].showWaveform = show;
    emit tracksChanged();
}

void AppController::setTrackHeightScale(int trackIndex, double scale)
{
    if (!validTrack(m_project, trackIndex))
        return;
    // The clamped value is compared, so pushing further at a limit emits nothing. It is at least
    // 0.6, which keeps qFuzzyCompare away from zero, where its relative test fails.
    const double s = clampedHeightScale(scale);
    if (qFuzzyCompare(s, m_project.tracks.at(trackIndex).heightScale))
        return;
    m_project.tracks[trackIndex].heightScale = s;
    emit tracksChanged();
}

void AppController::nudgeTrackHeightScale(int trackIndex, int steps)
{
    if (steps == 0 || !validTrack(m_project, trackIndex))
        return;
    setTrackHeightScale(trackIndex, m_project.tracks.at(trackIndex).heightScale * std::pow(kHeightScaleStep, steps));
}

bool AppController::trackMuted(int trackIndex) const
{
    return validTrack(m_project, trackIndex) && m_project.tracks.at(trackIndex).muted;
}

bool AppController::trackHidden(int trackIndex) const
{
    return validTrack(m_project, trackIndex) && m_project.tracks.at(trackIndex).hidden;
}

bool AppController::trackShowWaveform(int trackIndex) const
{
    return validTrack(m_project, trackIndex) && m_project.tracks.at(trackIndex).showWaveform;
}

double AppController::trackHeightScale(int trackIndex) const
{
    return validTrack(m_project, trackIndex) ? m_project.tracks.at(trackIndex).heightScale : 1.0;
}

bool AppController::trackAcceptsAsset(int trackIndex, int assetIndex) const
{
    if (!m_assets || !validTrack(m_project, trackIndex))
        return false;
    const QVariantMap asset = m_assets->assetAt(assetIndex);
    if (asset.isEmpty())
        return false;
    return tovel::trackAcceptsClipType(m_project.tracks.at(trackIndex),
                                       tovel::clipTypeFromString(asset.value(QStringLiteral("kind")).toString()));
}

// Falls back to "video" without an asset list or for an index that gives an empty map.
QString AppController::trackTypeForAsset(int assetIndex) const
{
    const QVariantMap asset = m_assets ? m_assets->assetAt(assetIndex) : QVariantMap();
    if (asset.isEmpty())
        return QStringLiteral("video");
    return tovel::trackTypeToString(
        tovel::trackTypeForClipType(tovel::clipTypeFromString(asset.value(QStringLiteral("kind")).toString())));
}

// Only the clip type counts, so clips on hidden or muted tracks are found too.
bool AppController::timelineHasVisualClips() const
{
    for (const tovel::Track &track : m_project.tracks) {
        for (const tovel::Clip &clip : track.clips) {
            if (clip.type != tovel::ClipType::Audio)
                return true;
        }
    }
    return false;
}
