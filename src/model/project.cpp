/*
 * Supplies the project model's basic operations: enum names for documents, ids, the set-up of a
 * new project, asset lookup, track rules and a copy with containers of its own. Assets live in a
 * map by id while assetOrder keeps their sequence, and addAsset updates both. detachedProjectCopy
 * starts from a cheap, implicitly shared copy and walks down through tracks, clips, effects and
 * parameter maps, detaching each container before going into its elements.
 */
#include "model/project.h"

#include "model/enumnames.h"

#include <QUuid>

#include <algorithm>

namespace tovel {

namespace {

// The position in each table is the enum value and the text is what documents hold, so a new name
// goes where its enumerator stands, and renaming an entry makes documents with the old text read
// as the fallback.
const char *const kClipTypeNames[] = {"video", "audio", "image", "text", "subtitle", "shape"};
const char *const kTrackTypeNames[] = {"video", "audio", "text", "subtitle", "shape"};
const char *const kAssetKindNames[] = {"video", "audio", "image", "other"};
const char *const kBlendModeNames[] = {"normal", "multiply", "screen", "overlay", "add", "darken", "lighten"};
const char *const kFadeCurveNames[] = {"linear", "smooth", "equalPower"};
const char *const kMaskShapeNames[] = {"none", "rectangle", "ellipse", "star", "heart", "bars", "freeform", "matte"};

// Gives the container storage of its own. An empty one is reset to the unallocated state instead,
// which shares nothing and costs no allocation.
template<typename Container>
void detachContainer(Container &c)
{
    if (c.isEmpty())
        c = Container();
    else
        c.detach();
}

// Declared ahead because maps and variants call each other to reach any depth of nesting.
void detachVariant(QVariant &value);

void detachVariantMap(QVariantMap &map)
{
    detachContainer(map);
    for (auto it = map.begin(); it != map.end(); ++it)
        detachVariant(it.value());
}

// A variant is detached itself, and so are the containers that it holds, level by level.
void detachVariant(QVariant &value)
{
    value.detach();
    switch (value.typeId()) {
    case QMetaType::QVariantMap: {
        // toMap() returns a map that still shares its storage with the variant. It is detached on
        // its own and then put back, and the hash and list cases below do the same.
        QVariantMap inner = value.toMap();
        detachVariantMap(inner);
        value = QVariant(std::move(inner));
        break;
    }
    case QMetaType::QVariantHash: {
        QVariantHash inner = value.toHash();
        detachContainer(inner);
        for (auto it = inner.begin(); it != inner.end(); ++it)
            detachVariant(it.value());
        value = QVariant(std::move(inner));
        break;
    }
    case QMetaType::QVariantList: {
        QVariantList inner = value.toList();
        detachContainer(inner);
        for (QVariant &v : inner)
            detachVariant(v);
        value = QVariant(std::move(inner));
        break;
    }
    case QMetaType::QStringList: {
        QStringList inner = value.toStringList();
        // Only the list gets storage of its own; the strings in it stay implicitly shared.
        detachContainer(inner);
        value = QVariant(std::move(inner));
        break;
    }
    default:
        break;
    }
}

void detachKeyframes(KeyframeTrack &track)
{
    detachContainer(track.keyframes);
}

} // namespace

QString newId()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

ClipType clipTypeFromString(const QString &text) { return enumFromString(text, kClipTypeNames, ClipType::Video); }
QString clipTypeToString(ClipType value) { return enumToString(value, kClipTypeNames, ClipType::Video); }
TrackType trackTypeFromString(const QString &text) { return enumFromString(text, kTrackTypeNames, TrackType::Video); }
QString trackTypeToString(TrackType value) { return enumToString(value, kTrackTypeNames, TrackType::Video); }
AssetKind assetKindFromString(const QString &text) { return enumFromString(text, kAssetKindNames, AssetKind::Other); }
QString assetKindToString(AssetKind value) { return enumToString(value, kAssetKindNames, AssetKind::Other); }
BlendMode blendModeFromString(const QString &text)
{
    return enumFromString(text, kBlendModeNames, BlendMode::Normal);
}
QString blendModeToString(BlendMode value) { return enumToString(value, kBlendModeNames, BlendMode::Normal); }
FadeCurve fadeCurveFromString(const QString &text)
{
    return enumFromString(text, kFadeCurveNames, FadeCurve::Smooth);
}
QString fadeCurveToString(FadeCurve value) { return enumToString(value, kFadeCurveNames, FadeCurve::Smooth); }
MaskShape maskShapeFromString(const QString &text)
{
    return enumFromString(text, kMaskShapeNames, MaskShape::None);
}
QString maskShapeToString(MaskShape value) { return enumToString(value, kMaskShapeNames, MaskShape::None); }

Project::Project()
{
    initNewProject(*this);
}

void initNewProject(Project &project)
{
    // Appends and does not clear, so on a project that is already set up it would add another
    // track as well as replace the id.
    project.tracks.append(Track());
    project.id = newId();
    project.createdAt = QDateTime::currentDateTimeUtc();
    project.modifiedAt = project.createdAt;
}

QString addAsset(Project &project, Asset asset)
{
    if (asset.id.isEmpty())
        asset.id = newId();
    // Copied before the move below, after which the asset's own id can no longer be relied on.
    const QString id = asset.id;
    project.assets.insert(id, std::move(asset));
    // An asset added under a known id replaces the entry and keeps its place in the order.
    if (!project.assetOrder.contains(id))
        project.assetOrder.append(id);
    return id;
}

// The pointer leads into the map, so it ends with the removal of the asset. The non-const find()
// also detaches a shared map first; the const variant below leaves it shared.
Asset *findAsset(Project &project, const QString &id)
{
    const auto it = project.assets.find(id);
    return it == project.assets.end() ? nullptr : &it.value();
}

const Asset *findAssetConst(const Project &project, const QString &id)
{
    if (project.assets.isEmpty())
        return nullptr;
    const auto it = project.assets.constFind(id);
    return it == project.assets.cend() ? nullptr : &it.value();
}

QString assetIdAt(const Project &project, int index)
{
    if (index < 0 || index >= project.assetOrder.size())
        return QString();
    return project.assetOrder.at(index);
}

// Gives -1 for an unknown id, which assetIdAt turns into an empty string.
qsizetype assetIndexOf(const Project &project, const QString &id)
{
    return project.assetOrder.indexOf(id);
}

// The latest clip end, gaps included: clips at 0 for 2000000 and at 5000000 for 3000000 give
// 8000000, and a project without clips gives 0.
TimeUs projectDurationUs(const Project &project)
{
    TimeUs end = 0;
    for (const Track &track : project.tracks) {
        for (const Clip &clip : track.clips)
            end = std::max(end, clip.timelineStartUs + clip.timelineDurationUs);
    }
    return end;
}

// Images go on shape tracks, not on video tracks. trackTypeForClipType has to agree with this, so
// that the track type it names accepts the clip.
bool trackAcceptsClipType(const Track &track, ClipType type)
{
    switch (track.type) {
    case TrackType::Video:
        return type == ClipType::Video;
    case TrackType::Audio:
        return type == ClipType::Audio;
    case TrackType::Text:
        return type == ClipType::Text;
    case TrackType::Subtitle:
        return type == ClipType::Subtitle;
    case TrackType::Shape:
        return type == ClipType::Image || type == ClipType::Shape;
    }
    return false;
}

TrackType trackTypeForClipType(ClipType type)
{
    switch (type) {
    case ClipType::Audio:
        return TrackType::Audio;
    case ClipType::Image:
        return TrackType::Shape;
    case ClipType::Text:
        return TrackType::Text;
    case ClipType::Subtitle:
        return TrackType::Subtitle;
    case ClipType::Shape:
        return TrackType::Shape;
    case ClipType::Video:
        break;
    }
    return TrackType::Video;
}

void detachEffectInstance(EffectInstance &effect)
{
    detachVariantMap(effect.parameters);
    detachContainer(effect.paramKeyframes);
    for (auto it = effect.paramKeyframes.begin(); it != effect.paramKeyframes.end(); ++it)
        detachKeyframes(it.value());
}

// A container added to Clip has to be listed here too, or a detached copy goes on sharing it.
void detachClip(Clip &clip)
{
    for (KeyframeTrack *track : {&clip.opacity, &clip.x, &clip.y, &clip.width, &clip.height, &clip.rotation,
                                 &clip.volume})
        detachKeyframes(*track);
    detachContainer(clip.speedCurve.points);
    detachContainer(clip.speedCurve.speedTable);
    detachContainer(clip.speedCurve.integralTable);
    detachContainer(clip.mask.points);
    detachContainer(clip.subtitleCues);
    // Detaching the list copies the effects, but each copy still shares its maps with the source,
    // hence the loop into the elements.
    detachContainer(clip.effects);
    for (EffectInstance &effect : clip.effects)
        detachEffectInstance(effect);
    detachContainer(clip.audioEffects);
    for (EffectInstance &effect : clip.audioEffects)
        detachEffectInstance(effect);
}

void detachTrack(Track &track)
{
    detachContainer(track.clips);
    for (Clip &clip : track.clips)
        detachClip(clip);
    detachContainer(track.transitions);
    for (Transition &transition : track.transitions)
        detachVariantMap(transition.parameters);
}

Project detachedProjectCopy(const Project &source)
{
    // Shares the containers at first; the steps after it do the real copying.
    Project copy = source;
    detachContainer(copy.tracks);
    for (Track &track : copy.tracks)
        detachTrack(track);
    // These three are separated one level deep: what their elements hold inside may stay shared.
    detachContainer(copy.bookmarks);
    detachContainer(copy.assetOrder);
    detachContainer(copy.assets);
    return copy;
}

} // namespace tovel
