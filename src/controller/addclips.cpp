/*
 * Places new clips on the timeline: project assets, emoji, stickers, shapes, texts and subtitles.
 * Each path copies the project, picks or creates a track, makes a clip at a free start and hands
 * it to commitAddedClip(), which appends it, records the undo step and selects it. The copy has to
 * come before the track is chosen, since that may add a track which undo must remove again. Assets
 * still being read wait in m_dropsAwaitingProbe until placeDropsAwaitingProbe() tries them again.
 */
#include "controller/appcontroller.h"

#include "controller/clipnames.h"
#include "controller/interfacetime.h"
#include "graphics/emojicatalog.h"
#include "model/shapepresets.h"
#include "model/textstylepresets.h"

#include <algorithm>
#include <utility>

namespace {

// Five seconds in microseconds, used for pictures and shapes as well as for texts.
constexpr tovel::TimeUs kTitleLengthUs = 5000000;
constexpr tovel::TimeUs kSubtitleLengthUs = 30000000;
constexpr double kFallbackShapeAspect = 1.6;

// The canvas as the boxes of new clips are measured against it.
QSizeF canvasOf(const tovel::Project &project)
{
    // At least 1 each way, so that a project without a size still gives boxes with a positive
    // area.
    return QSizeF(std::max(project.width, 1), std::max(project.height, 1));
}

// The media fitted into the canvas at the top-left corner, by the size it is shown at (a picture
// turned a quarter is as high as it is wide stored); the whole canvas when the size is unknown.
QRectF fittedAssetBox(const QVariantMap &asset, QSizeF canvas)
{
    int w = asset.value(QStringLiteral("width")).toInt();
    int h = asset.value(QStringLiteral("height")).toInt();
    const int rotation = asset.value(QStringLiteral("rotationDegrees")).toInt();
    // A video stored as 1920 by 1080 and turned by 90 degrees counts as 1080 by 1920. On a canvas
    // of 1920 by 1080 the scale is then 0.5625 and the box 607.5 by 1080.
    if (rotation == 90 || rotation == 270)
        std::swap(w, h);
    // Missing entries read as 0 and end up here too, which also keeps the divisions below from
    // dividing by zero.
    if (w <= 0 || h <= 0)
        return QRectF(QPointF(0, 0), canvas);
    const double s = std::min(canvas.width() / w, canvas.height() / h);
    return QRectF(0, 0, w * s, h * s);
}

// Makes the shape 30% of the canvas high, but never wider than 60% of it, and keeps the aspect
// either way. On 1920 by 1080 an aspect of 1.6 gives 518.4 by 324; an aspect of 4 would be 1296
// wide, so it becomes 1152 by 288. The aspect must be above zero.
QRectF shapeBox(double aspect, QSizeF canvas)
{
    double height = 0.3 * canvas.height();
    double width = height * aspect;
    if (width > 0.6 * canvas.width()) {
        width = 0.6 * canvas.width();
        height = width / aspect;
    }
    return QRectF(0, 0, width, height);
}

} // namespace

// Any negative time stands for the playhead, so callers can pass -1 when no position was chosen.
tovel::TimeUs AppController::desiredStartUs(double atSeconds) const
{
    return atSeconds < 0 ? m_playheadUs : secondsToUs(atSeconds);
}

// Only builds the clip and leaves the project as it is. The track must exist already, because its
// clips decide where the free start lies; the result can therefore differ from desiredStart. The
// source range starts at 0 and is as long as the clip on the timeline.
tovel::Clip AppController::newPlacedClip(int trackIndex, tovel::ClipType type, tovel::TimeUs desiredStart,
                                         tovel::TimeUs lengthUs, const QRectF &box) const
{
    tovel::Clip clip;
    clip.id = tovel::newId();
    clip.type = type;
    clip.timelineStartUs = tovel::findFreeClipStart(m_project, m_project.tracks.at(trackIndex), -1, desiredStart,
                                                    lengthUs, m_snapEnabled, m_playheadUs, {});
    clip.timelineDurationUs = lengthUs;
    clip.srcInUs = 0;
    clip.srcOutUs = lengthUs;
    tovel::setClipGeometry(clip, box.x(), box.y(), box.width(), box.height());
    return clip;
}

// Expects before to be the project from before any change of this edit, including a track made for
// the clip. The clip goes to the end of the track's list whatever its start time, so the index
// returned says nothing about its place in time.
int AppController::commitAddedClip(const tovel::Project &before, int trackIndex, tovel::Clip clip,
                                   const QString &undoText)
{
    QList<tovel::Clip> &clips = m_project.tracks[trackIndex].clips;
    clips.append(std::move(clip));
    const int index = int(clips.size() - 1);
    pushUndoSnapshot(before, undoText);
    finishEdit();
    selectClip(trackIndex, index);
    return index;
}

// All refusals come before the project is copied or a track is made, so a refused drop leaves no
// empty track and no undo step.
void AppController::addAssetClip(int assetIndex, AssetTrackChoice choice, int trackIndex, tovel::TimeUs desiredStart)
{
    if (!m_assets)
        return;
    const QVariantMap asset = m_assets->assetAt(assetIndex);
    if (asset.isEmpty())
        return;
    if (choice == AssetTrackChoice::Given && (trackIndex < 0 || trackIndex >= m_project.tracks.size()))
        return;
    // The drop is remembered by asset id because the asset's index may be another one by the time
    // reading ends. The start is kept as well, so a clip meant for the playhead goes to where the
    // playhead was at the drop.
    if (m_assets->isBeingRead(m_assets->assetIdAt(assetIndex))) {
        m_dropsAwaitingProbe.append({m_assets->assetIdAt(assetIndex), choice, trackIndex, desiredStart});
        return;
    }
    const tovel::ClipType type = tovel::clipTypeFromString(asset.value(QStringLiteral("kind")).toString());
    // Asked for before the thumbnail and filmstrip paths are read, so that those come from after
    // the request.
    m_assets->ensureMedia(assetIndex);
    const QString thumbnail = m_assets->thumbnailAt(assetIndex);
    const QString filmstrip = m_assets->filmstripAt(assetIndex);
    // Can't be tested along with the index above, since the clip type of an asset still being read
    // isn't settled yet. A waiting drop comes through here again when it is placed.
    if (choice == AssetTrackChoice::Given && !tovel::trackAcceptsClipType(m_project.tracks.at(trackIndex), type))
        return;

    // Must stay above the track choice, which can insert a track into m_project.
    const tovel::Project before = m_project;
    int track = trackIndex;
    if (choice == AssetTrackChoice::FirstAccepting)
        track = tovel::findOrCreateTrackFor(m_project, type, false);
    else if (choice == AssetTrackChoice::NewAtTop)
        track = tovel::insertTrackAtTop(m_project, type);

    const QString assetId = m_assets->assetIdAt(assetIndex);
    const tovel::TimeUs length = tovel::defaultClipDurationUs(tovel::findAssetConst(m_project, assetId));
    // The sound of a video stays inside its clip; a linked audio clip comes only from separating it.
    tovel::Clip clip = newPlacedClip(track, type, desiredStart, length, fittedAssetBox(asset, canvasOf(m_project)));
    clip.assetId = assetId;
    clip.name = asset.value(QStringLiteral("name")).toString();
    clip.path = asset.value(QStringLiteral("path")).toString();
    clip.thumbnailPath = thumbnail;
    clip.filmstripPath = filmstrip;
    commitAddedClip(before, track, std::move(clip),
                    choice == AssetTrackChoice::NewAtTop ? QStringLiteral("Clip added on new track")
                                                         : QStringLiteral("Clip added"));
}

void AppController::placeDropsAwaitingProbe()
{
    if (!m_assets || m_dropsAwaitingProbe.isEmpty())
        return;
    // Empties the member list before the loop, because both the loop and addAssetClip() may append
    // to it. A drop whose asset is still being read goes back in and waits for the next call.
    const QList<DropAwaitingProbe> drops = std::exchange(m_dropsAwaitingProbe, {});
    for (const DropAwaitingProbe &drop : drops) {
        if (m_assets->isBeingRead(drop.assetId)) {
            m_dropsAwaitingProbe.append(drop);
            continue;
        }
        // An asset no longer in the project gives a negative index and its drop is forgotten. The
        // index found in the project is used as an index into m_assets, so the two must list
        // assets in the same order.
        const qsizetype index = tovel::assetIndexOf(m_project, drop.assetId);
        if (index >= 0)
            addAssetClip(int(index), drop.choice, drop.trackIndex, drop.desiredStart);
    }
}

void AppController::addClipFromAsset(int assetIndex)
{
    // The -1 is never used as an index, since a track is found or created for this choice.
    addAssetClip(assetIndex, AssetTrackChoice::FirstAccepting, -1, m_playheadUs);
}

void AppController::addClipFromAssetAt(int assetIndex, int trackIndex, double atSeconds)
{
    // Converts the time directly, so a negative one does not mean the playhead here as it does in
    // desiredStartUs().
    addAssetClip(assetIndex, AssetTrackChoice::Given, trackIndex, secondsToUs(atSeconds));
}

void AppController::addClipFromAssetOnNewTrack(int assetIndex, double atSeconds)
{
    addAssetClip(assetIndex, AssetTrackChoice::NewAtTop, -1, secondsToUs(atSeconds));
}

void AppController::addPictureClip(const QString &picture, const QString &name, const QString &emoji,
                                   double atSeconds, const QString &undoText)
{
    const tovel::Project before = m_project;
    const int track = tovel::findOrCreateTrackFor(m_project, tovel::ClipType::Image, true);
    const QSizeF canvas = canvasOf(m_project);
    // A quarter of the canvas's shorter edge: 270 pixels on 1920 by 1080, and the same on 1080 by
    // 1920.
    const double side = 0.25 * std::min(canvas.width(), canvas.height());
    tovel::Clip clip = newPlacedClip(track, tovel::ClipType::Image, desiredStartUs(atSeconds), kTitleLengthUs,
                                     QRectF(0, 0, side, side));
    clip.name = name;
    clip.emoji = emoji;
    clip.path = picture;
    // The picture serves as its own thumbnail and filmstrip.
    clip.thumbnailPath = picture;
    clip.filmstripPath = picture;
    commitAddedClip(before, track, std::move(clip), undoText);
}

void AppController::addEmojiClip(const QString &emoji, const QString &name, double atSeconds)
{
    const QString picture = EmojiCatalog::imagePath(emoji);
    // Without a picture there is nothing to show, so the user gets a message and the project stays
    // unchanged.
    if (picture.isEmpty()) {
        setLastMessage(QStringLiteral("Install the emoji sticker pack to add emoji"), true);
        return;
    }
    addPictureClip(picture, name.isEmpty() ? emoji : name, emoji, atSeconds, QStringLiteral("Emoji added"));
}

void AppController::addStickerClip(const QString &stickerId, double atSeconds)
{
    // The rows the sticker tab lists, searched in their order.
    for (const QVariant &element : builtinStickers()) {
        const QVariantMap row = element.toMap();
        if (row.value(QStringLiteral("id")).toString() != stickerId)
            continue;
        const QString path = row.value(QStringLiteral("path")).toString();
        // A sticker without a picture file adds nothing, and neither does an id that no row has.
        if (path.isEmpty())
            return;
        const QString label = row.value(QStringLiteral("label")).toString();
        addPictureClip(path, label.isEmpty() ? stickerId : label, QString(), atSeconds, QStringLiteral("Sticker added"));
        return;
    }
}

void AppController::addShapeClip(const QString &shapeKind, double atSeconds)
{
    // The -1 fails the range test in addShapeClipAt(), so the track is looked for there.
    addShapeClipAt(shapeKind, -1, atSeconds);
}

void AppController::addShapeClipAt(const QString &shapeId, int trackIndex, double atSeconds)
{
    tovel::ShapeStyle style;
    QString name;
    double aspect = kFallbackShapeAspect;
    // A preset brings its own style, name and aspect. Any other id is read as a plain shape kind,
    // which also gives the name, and keeps the fallback aspect.
    if (const tovel::ShapePreset *preset = tovel::findShapePreset(shapeId)) {
        style = preset->style;
        name = preset->name;
        // Keeps a zero or tiny aspect away from shapeBox(), which may divide by it.
        if (preset->aspect > 0.01)
            aspect = preset->aspect;
    } else {
        style.kind = tovel::shapeKindFromString(shapeId);
        name = tovel::shapeKindToString(style.kind);
    }

    const tovel::Project before = m_project;
    int track = trackIndex;
    // Any other index is no refusal: the shape goes to the first shape track or a new one.
    if (track < 0 || track >= m_project.tracks.size()
        || !tovel::trackAcceptsClipType(m_project.tracks.at(track), tovel::ClipType::Shape))
        track = tovel::findOrCreateTrackFor(m_project, tovel::ClipType::Shape, true);
    tovel::Clip clip = newPlacedClip(track, tovel::ClipType::Shape, desiredStartUs(atSeconds), kTitleLengthUs,
                                     shapeBox(aspect, canvasOf(m_project)));
    clip.shapeStyle = style;
    clip.name = name;
    commitAddedClip(before, track, std::move(clip), QStringLiteral("Shape added"));
}

void AppController::addTextClip(const QString &text, double atSeconds)
{
    QString content = text.trimmed();
    // Remembered here because content is replaced just below and the end of the method still has
    // to know.
    const bool placeholderText = content.isEmpty();
    if (placeholderText)
        content = tr("Your text here");

    const tovel::Project before = m_project;
    const int track = tovel::findOrCreateTrackFor(m_project, tovel::ClipType::Text, true);
    const QSizeF canvas = canvasOf(m_project);
    // The full width and the middle 30% of the height: on a canvas 1080 high it starts at 378 and
    // is 324 high.
    tovel::Clip clip = newPlacedClip(track, tovel::ClipType::Text, desiredStartUs(atSeconds), kTitleLengthUs,
                                     QRectF(0, 0.35 * canvas.height(), canvas.width(), 0.3 * canvas.height()));
    clip.textContent = content;
    clip.name = clipNameFromText(content);
    // Read before the clip is moved away, and from the clip because the free start may differ from
    // the one asked for.
    const tovel::TimeUs start = clip.timelineStartUs;
    const int index = commitAddedClip(before, track, std::move(clip), QStringLiteral("Text clip added"));

    if (!placeholderText)
        return;
    // A title with the stand-in text opens for typing, where the playhead shows it.
    if (m_playheadUs < start || m_playheadUs >= start + kTitleLengthUs)
        setPlayheadUs(start);
    // Sent last, when the clip is in the project and selected and the playhead lies within it. The
    // clip's end is exclusive: for a title from 2 s to 7 s, a playhead at 7 s is moved back to 2
    // s.
    emit inlineTextEditRequested(track, index);
}

void AppController::addSubtitleClip(double atSeconds)
{
    const tovel::Project before = m_project;
    const int track = tovel::findOrCreateTrackFor(m_project, tovel::ClipType::Subtitle, true);
    // The track index must be known first, as the new clip is built for that track.
    commitAddedClip(before, track, newSubtitleClip(track, desiredStartUs(atSeconds), kSubtitleLengthUs, {}),
                    QStringLiteral("Subtitle clip added"));
}
