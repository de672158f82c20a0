#pragma once

#include "model/keyframetrack.h"
#include "model/shapestyle.h"
#include "model/speedcurve.h"
#include "model/textstyle.h"
#include "model/timeus.h"

#include <QColor>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QMap>
#include <QPointF>
#include <QString>
#include <QStringList>
#include <QVariantMap>

namespace tovel {

// Enumerations are stored as ints and travel as the strings of their ...ToString/...FromString
// pairs; readers compare exactly and map any other text to the default, writers map values outside
// the list to the default's string.
enum class ClipType : int { Video = 0, Audio = 1, Image = 2, Text = 3, Subtitle = 4, Shape = 5 };
enum class TrackType : int { Video = 0, Audio = 1, Text = 2, Subtitle = 3, Shape = 4 };
enum class AssetKind : int { Video = 0, Audio = 1, Image = 2, Other = 3 };
enum class BlendMode : int { Normal = 0, Multiply = 1, Screen = 2, Overlay = 3, Add = 4, Darken = 5, Lighten = 6 };
// Gain over the fade position x: Linear x, Smooth x^2 (3 - 2x), EqualPower sin(x pi / 2).
enum class FadeCurve : int { Linear = 0, Smooth = 1, EqualPower = 2 };
enum class MaskShape : int {
    None = 0,
    Rectangle = 1,
    Ellipse = 2,
    Star = 3,
    Heart = 4,
    Bars = 5,
    Freeform = 6,
    Matte = 7,
};

ClipType clipTypeFromString(const QString &text);
QString clipTypeToString(ClipType value);
TrackType trackTypeFromString(const QString &text);
QString trackTypeToString(TrackType value);
AssetKind assetKindFromString(const QString &text);
QString assetKindToString(AssetKind value);
BlendMode blendModeFromString(const QString &text);
QString blendModeToString(BlendMode value);
FadeCurve fadeCurveFromString(const QString &text);
QString fadeCurveToString(FadeCurve value);
MaskShape maskShapeFromString(const QString &text);
QString maskShapeToString(MaskShape value);

// A text shown over [startUs, endUs), times relative to the subtitle clip's start.
struct SubtitleCue {
    TimeUs startUs = 0;
    TimeUs endUs = 0;
    QString text; // may hold line breaks

    bool operator==(const SubtitleCue &) const = default;
};

// The shape or matte that limits a clip's visible area. x, y, w and h are fractions of the clip
// picture: the centre and the size; rotation in degrees about the centre.
struct ClipMask {
    MaskShape shape = MaskShape::None;
    double x = 0.5;
    double y = 0.5;
    double w = 0.6;
    double h = 0.6;
    double rotation = 0;
    double feather = 0;
    bool invert = false;
    QList<QPointF> points;  // outline of a Freeform mask
    QString mattePath;      // matte video of a Matte mask
    TimeUs matteSrcOffsetUs = 0; // source time of the clip's media at which the matte begins

    bool operator==(const ClipMask &) const = default;
};

// A video or audio effect on a clip. Animated parameters have keyframe times relative to the clip.
struct EffectInstance {
    QString name;
    QVariantMap parameters;
    QMap<QString, KeyframeTrack> paramKeyframes;
    QString catalogId;

    bool operator==(const EffectInstance &) const = default;
};

struct Transition {
    QString id;
    QString fromClipId; // outgoing clip
    QString toClipId;   // incoming clip
    QString kind = QStringLiteral("crossfade");
    QVariantMap parameters;
    TimeUs durationUs = 500000;

    bool operator==(const Transition &) const = default;
};

// One clip. Timeline times from the start of the timeline, source times from the start of the
// media; keyframe and cue times relative to timelineStartUs. The clip covers
// [timelineStartUs, timelineStartUs + timelineDurationUs). Empty keyframe tracks mean "not
// animated": consumers use opacity 1, x and y 0, the canvas size, rotation 0 and volume 1.
struct Clip {
    QString id;
    QString assetId;
    QString linkId; // clips sharing a non-empty link id move and split together
    ClipType type = ClipType::Video;
    bool suppressEmbeddedAudio = false;
    TimeUs timelineStartUs = 0;
    TimeUs timelineDurationUs = 0;
    TimeUs srcInUs = 0;
    TimeUs srcOutUs = 0;
    QString name;
    QString textContent;
    TextStyle textStyle;
    QList<SubtitleCue> subtitleCues;
    ShapeStyle shapeStyle;
    QString path;
    QString thumbnailPath;
    QString filmstripPath;
    QString emoji;
    BlendMode blendMode = BlendMode::Normal;
    double speed = 1.0;
    SpeedCurve speedCurve; // with two or more points it replaces speed
    bool reverse = false;
    bool flipH = false;
    bool flipV = false;
    ClipMask mask;
    QString faceTrackPath;
    TimeUs faceTrackSrcOffsetUs = 0;
    TimeUs fadeInUs = 0;
    TimeUs fadeOutUs = 0;
    FadeCurve fadeCurve = FadeCurve::Smooth;
    KeyframeTrack opacity;
    KeyframeTrack x;
    KeyframeTrack y;
    KeyframeTrack width;
    KeyframeTrack height;
    KeyframeTrack rotation;
    KeyframeTrack volume;
    QList<EffectInstance> effects;
    QList<EffectInstance> audioEffects;

    bool operator==(const Clip &) const = default;
};

struct Track {
    TrackType type = TrackType::Video;
    QList<Clip> clips;
    QList<Transition> transitions;
    bool muted = false;
    bool hidden = false; // left out of picture and sound
    bool locked = false;
    bool showWaveform = false;
    double heightScale = 1.0;

    bool operator==(const Track &) const = default;
};

struct Bookmark {
    TimeUs timeUs = 0;
    QString label;

    bool operator==(const Bookmark &) const = default;
};

// What fills the canvas behind the clips: kind 0 a solid colour ("color"), 1 a blurred copy of the
// picture ("blur").
struct ProjectBackground {
    int kind = 0;
    QColor color = QColor(0, 0, 0);
    double blurStrength = 20.0;

    bool operator==(const ProjectBackground &) const = default;
};

struct Asset {
    QString id;
    QString path;
    QString name;
    AssetKind kind = AssetKind::Other;
    TimeUs durationUs = 0; // 0 when unknown
    int width = 0;
    int height = 0;
    double fps = 0;
    int rotationDegrees = 0;
    int sampleRate = 0;
    int channels = 0;
    QString codecName;
    bool hasAudio = false;
    bool hasAudioKnown = false;
    QString duration; // display text
    QString thumbnailPath;
    QString filmstripPath;

    bool operator==(const Asset &) const = default;
};

// The project as a value. Copies share their storage until one side writes, so copying is cheap;
// detachedProjectCopy makes one that shares no container at all, for another thread.
struct Project {
    QString projectName = QStringLiteral("Untitled Project");
    QString id;
    QString author;
    QString description;
    QDateTime createdAt;
    QDateTime modifiedAt;
    int fps = 30;
    int width = 1920;
    int height = 1080;
    int sampleRate = 48000;
    QList<Track> tracks; // index 0 is the uppermost track
    QList<Bookmark> bookmarks;
    ProjectBackground background;
    QStringList assetOrder; // media-library order; the same ids as assets
    QHash<QString, Asset> assets;

    // A new project: new id, created now, one empty video track.
    Project();

    bool operator==(const Project &) const = default;
};

// A new random id, the UUID text form without braces, as projects, assets, clips and links carry.
QString newId();

// Appends one empty video track, gives the project a new id and sets both times to now (UTC).
void initNewProject(Project &project);

// Stores the asset under its id (a new one when empty), replacing any with that id; the id is
// appended to assetOrder once. Returns the id.
QString addAsset(Project &project, Asset asset);
Asset *findAsset(Project &project, const QString &id);
const Asset *findAssetConst(const Project &project, const QString &id);
QString assetIdAt(const Project &project, int index);
qsizetype assetIndexOf(const Project &project, const QString &id);

// The largest clip end over all tracks, and 0 for a project without clips.
TimeUs projectDurationUs(const Project &project);

bool trackAcceptsClipType(const Track &track, ClipType type);
TrackType trackTypeForClipType(ClipType type);

// A copy that shares no list, map, hash or variant storage with the source, so the source can be
// edited on its thread while the copy is read on another. Strings and date-times stay shared.
Project detachedProjectCopy(const Project &source);
void detachTrack(Track &track);
void detachClip(Clip &clip);
void detachEffectInstance(EffectInstance &effect);

} // namespace tovel
