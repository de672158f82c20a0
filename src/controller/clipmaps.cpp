/*
 * Answers the interface's questions about clips: full maps of one clip, what lies under the
 * playhead, and URLs for the pictures that go with them. The methods that look for clips at the
 * playhead share one test of time, and differ in which tracks they skip and which matches they
 * return. clipMap describes a whole clip, while previewClipMap gives a short map with the geometry
 * evaluated at the playhead. Times are kept in microseconds and go out through usToSeconds.
 */
#include "controller/appcontroller.h"

#include "controller/interfacetime.h"
#include "controller/mediaproblems.h"
#include "controller/variantmapbuilder.h"
#include "model/keyframetrack.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

bool underPlayhead(const tovel::Clip &clip, tovel::TimeUs playhead)
{
    // The end is left out: a clip starting at 2 s and lasting 3 s no longer covers 5 s, so of two
    // clips that touch there only the later one matches.
    return clip.timelineStartUs <= playhead && playhead < clip.timelineStartUs + clip.timelineDurationUs;
}

// The track's value at that clip time, or the fallback when it has no keyframes.
double valueOr(const tovel::KeyframeTrack &track, tovel::TimeUs local, double fallback)
{
    return track.keyframes.isEmpty() ? fallback : tovel::evaluateKeyframeTrack(track, local);
}

} // namespace

// Describes the clip as stored, whatever the playhead: volume is the value at the clip's time 0,
// or 1 when it has no keyframes.
QVariantMap AppController::clipMap(const tovel::Clip &clip) const
{
    QVariantList effects;
    effects.reserve(clip.effects.size());
    // Counted by index because a picture effect's parameter names contain its place in the list;
    // audio effects have no such names.
    for (qsizetype i = 0; i < clip.effects.size(); ++i)
        effects.append(effectMap(clip.effects.at(i), int(i), clip.timelineStartUs));
    QVariantList audioEffects;
    audioEffects.reserve(clip.audioEffects.size());
    for (const tovel::EffectInstance &effect : clip.audioEffects)
        audioEffects.append(audioEffectMap(effect));

    // Null when the clip names no asset or the search finds none; assetIndex is then -1 and
    // sourceDuration 0.
    const tovel::Asset *asset = clip.assetId.isEmpty() ? nullptr : tovel::findAssetConst(m_project, clip.assetId);
    const qsizetype assetIndex = asset ? tovel::assetIndexOf(m_project, clip.assetId) : -1;

    // In the order of the keys, which is the map's own.
    return VariantMapBuilder()
        .add(QStringLiteral("assetId"), clip.assetId)
        .add(QStringLiteral("assetIndex"), int(assetIndex))
        .add(QStringLiteral("audioEffects"), audioEffects)
        .add(QStringLiteral("blendMode"), tovel::blendModeToString(clip.blendMode))
        .add(QStringLiteral("duration"), usToSeconds(clip.timelineDurationUs))
        .add(QStringLiteral("effects"), effects)
        .add(QStringLiteral("fadeCurve"), tovel::fadeCurveToString(clip.fadeCurve))
        .add(QStringLiteral("fadeIn"), usToSeconds(clip.fadeInUs))
        .add(QStringLiteral("fadeOut"), usToSeconds(clip.fadeOutUs))
        .add(QStringLiteral("filmstripPath"), clip.filmstripPath)
        .add(QStringLiteral("flipH"), clip.flipH)
        .add(QStringLiteral("flipV"), clip.flipV)
        .add(QStringLiteral("hasFaceTrack"), !clip.faceTrackPath.isEmpty())
        .add(QStringLiteral("hasSpeedCurve"), clip.speedCurve.points.size() >= 2)
        .add(QStringLiteral("id"), clip.id)
        .add(QStringLiteral("inPoint"), usToSeconds(clip.srcInUs))
        .add(QStringLiteral("keyframes"), clipKeyframesToMap(clip))
        .add(QStringLiteral("kind"), tovel::clipTypeToString(clip.type))
        .add(QStringLiteral("linked"), !clip.linkId.isEmpty())
        .add(QStringLiteral("mask"), maskToMap(clip.mask))
        .add(QStringLiteral("name"), clip.name)
        .add(QStringLiteral("outPoint"), usToSeconds(clip.srcOutUs))
        .add(QStringLiteral("path"), clip.path)
        .add(QStringLiteral("reverse"), clip.reverse)
        .add(QStringLiteral("shapeStyle"), shapeStyleMap(clip.shapeStyle))
        .add(QStringLiteral("sourceDuration"), asset ? usToSeconds(asset->durationUs) : 0.0)
        .add(QStringLiteral("speed"), clip.speed)
        .add(QStringLiteral("start"), usToSeconds(clip.timelineStartUs))
        .add(QStringLiteral("subtitleCues"), subtitleCuesToList(clip.subtitleCues))
        .add(QStringLiteral("textContent"), clip.textContent)
        .add(QStringLiteral("textStyle"), textStyleMap(clip.textStyle))
        .add(QStringLiteral("thumbnailPath"), clip.thumbnailPath)
        .add(QStringLiteral("volume"), valueOr(clip.volume, 0, 1.0))
        .take();
}

// An address out of range gives an empty map, so a caller must be ready for missing keys.
QVariantMap AppController::clipAt(int trackIndex, int clipIndex) const
{
    if (trackIndex < 0 || trackIndex >= m_project.tracks.size())
        return {};
    const QList<tovel::Clip> &clips = m_project.tracks.at(trackIndex).clips;
    if (clipIndex < 0 || clipIndex >= clips.size())
        return {};
    return clipMap(clips.at(clipIndex));
}

QVariantMap AppController::activeVideoClipAtPlayhead() const
{
    // The last match wins: the highest track that has one, and on it the highest clip index.
    const tovel::Clip *found = nullptr;
    for (const tovel::Track &track : m_project.tracks) {
        // Hidden tracks do not count, but a clip of any type on a video track does.
        if (track.type != tovel::TrackType::Video || track.hidden)
            continue;
        for (const tovel::Clip &clip : track.clips) {
            if (underPlayhead(clip, m_playheadUs))
                found = &clip;
        }
    }
    return found ? clipMap(*found) : QVariantMap();
}

QString AppController::mediaProblemAtPlayhead() const
{
    // Goes through the tracks by rising index and stops at the first file with a problem, where
    // activeVideoClipAtPlayhead takes the last match.
    for (const tovel::Track &track : m_project.tracks) {
        if (track.hidden)
            continue;
        for (const tovel::Clip &clip : track.clips) {
            // An image clip with an emoji set is not tested as a file.
            const bool picture = clip.type == tovel::ClipType::Image && clip.emoji.isEmpty();
            if ((clip.type != tovel::ClipType::Video && !picture) || clip.path.isEmpty()
                || !underPlayhead(clip, m_playheadUs))
                continue;
            // Read once per version of the file; the project's files were read when it opened.
            const QList<MediaProblem> problems = findMediaProblems({{clip.path, 0, picture}}, false);
            if (!problems.isEmpty())
                return mediaProblemSentence(problems.first());
        }
    }
    return {};
}

QVariantMap AppController::activeAudioClipAtPlayhead() const
{
    // As with video, the last clip that matches wins.
    const tovel::Clip *found = nullptr;
    for (const tovel::Track &track : m_project.tracks) {
        // Muted tracks are passed over too, a test the video search does not make.
        if (track.type != tovel::TrackType::Audio || track.hidden || track.muted)
            continue;
        for (const tovel::Clip &clip : track.clips) {
            if (underPlayhead(clip, m_playheadUs))
                found = &clip;
        }
    }
    return found ? clipMap(*found) : QVariantMap();
}

// A clip without keyframes for a value is given as lying at 0, 0, unrotated and as large as the
// canvas.
QVariantMap AppController::previewClipMap(int trackIndex, int clipIndex, const tovel::Clip &clip) const
{
    // Clip time, at which the keyframes are evaluated: with the playhead at 5 s and the clip
    // starting at 2 s it is 3 s.
    const tovel::TimeUs local = m_playheadUs - clip.timelineStartUs;
    return QVariantMap{
        {QStringLiteral("track"), trackIndex},
        {QStringLiteral("clip"), clipIndex},
        {QStringLiteral("kind"), tovel::clipTypeToString(clip.type)},
        {QStringLiteral("name"), clip.name},
        {QStringLiteral("pixelSize"), clip.textStyle.pixelSize},
        {QStringLiteral("x"), valueOr(clip.x, local, 0.0)},
        {QStringLiteral("y"), valueOr(clip.y, local, 0.0)},
        {QStringLiteral("width"), valueOr(clip.width, local, double(m_project.width))},
        {QStringLiteral("height"), valueOr(clip.height, local, double(m_project.height))},
        {QStringLiteral("rotation"), valueOr(clip.rotation, local, 0.0)},
        {QStringLiteral("canvasWidth"), m_project.width},
        {QStringLiteral("canvasHeight"), m_project.height},
    };
}

QVariantList AppController::previewClipsAtPlayhead() const
{
    QVariantList list;
    // Without a canvas of at least one pixel each way there is nothing to place clips on.
    if (m_project.width < 1 || m_project.height < 1)
        return list;
    for (qsizetype t = 0; t < m_project.tracks.size(); ++t) {
        const tovel::Track &track = m_project.tracks.at(t);
        if (track.hidden || track.type == tovel::TrackType::Audio)
            continue;
        for (qsizetype c = 0; c < track.clips.size(); ++c) {
            const tovel::Clip &clip = track.clips.at(c);
            // All matches are listed, by rising track and then clip index; audio clips have no
            // place in the picture.
            if (clip.type != tovel::ClipType::Audio && underPlayhead(clip, m_playheadUs))
                list.append(previewClipMap(int(t), int(c), clip));
        }
    }
    return list;
}

QString AppController::imageUrl(const QString &path) const
{
    if (path.isEmpty())
        return QString();
    // Nothing is left out of the encoding, so slashes, colons and backslashes travel as %2F, %3A
    // and %5C and the provider gets the path back byte for byte.
    return QStringLiteral("image://tovel/") + QString::fromLatin1(path.toUtf8().toPercentEncoding());
}

QUrl AppController::fileUrl(const QString &path) const
{
    return path.isEmpty() ? QUrl() : QUrl::fromLocalFile(path);
}

QString AppController::filmstripFrameUrl(const QString &path, int frame, int count) const
{
    if (path.isEmpty())
        return QString();
    // The place markers are filled in the query text alone, before it is joined to the URL: arg
    // would otherwise take the %2 of an encoded slash, %2F, for a marker. A question mark in the
    // path is encoded too, so the first one in the URL starts the query.
    return imageUrl(path) + QStringLiteral("?frame=%1&count=%2").arg(frame).arg(count);
}

QString AppController::filmstripTileUrl(const QString &path, int level, double index)
{
    if (path.isEmpty())
        return QString();
    // Truncated toward zero; a value outside the range of an index asks for the nearest one.
    const double whole = std::trunc(index);
    // Converting a double outside the range of qint64 is undefined, so values from 9.2e18 up, just
    // under 2^63, and their negatives are caught first, as is NaN, which becomes 0. An index of
    // 3.9 asks for tile 3, and -0.5 for tile 0.
    const qint64 tile = std::isnan(whole) ? 0
        : whole >= 9.2e18                 ? std::numeric_limits<qint64>::max()
        : whole <= -9.2e18                ? std::numeric_limits<qint64>::min()
                                          : qint64(whole);
    const QString file = m_filmstripTiles.tilePath(path, level, tile);
    return file.isEmpty() ? QString() : imageUrl(file);
}
