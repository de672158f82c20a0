/*
 * Converts a whole project to a JSON object and back. Writing goes down from projectToJson through
 * assets, tracks, clips and transitions, each level building its own object. Reading takes the
 * same path upward but first looks at the version number, which decides whether assets, clips and
 * bookmarks go through the version 1 readers or the current ones. The order of steps in
 * projectFromJson matters: tracks need the canvas size and the asset order, and the id and dates
 * must come after the tracks.
 */
#include "model/projectdocument.h"

#include "model/clipdocument.h"
#include "model/jsonfields.h"
#include "model/legacydocument.h"

#include <QJsonArray>

#include <algorithm>

namespace tovel {

namespace {

using namespace tovel::json;

constexpr int kCurrentVersion = kProjectDocumentVersion;

// Clamped into the canvas range and made even (video encoders and the NV12 path need even sides).
int canvasSide(int value)
{
    // Both limits are even, so clearing the lowest bit after the clamp cannot leave the range:
    // 1081 becomes 1080, 17 becomes 16, and 0 or a negative value becomes 16.
    return std::clamp(value, kMinCanvasSide, kMaxCanvasSide) & ~1;
}

// Version 1 clips are read with the asset order, later ones with the canvas size, so the caller
// must have read the assets and the clamped width and height before any track.
Track trackFromJson(const QJsonObject &o, bool legacy, int width, int height, const QStringList &assetOrder)
{
    Track t;
    t.type = trackTypeFromString(o.value(QLatin1String("type")).toString());
    t.muted = readBool(o, QLatin1String("muted"), t.muted);
    t.hidden = readBool(o, QLatin1String("hidden"), t.hidden);
    t.locked = readBool(o, QLatin1String("locked"), t.locked);
    t.showWaveform = readBool(o, QLatin1String("showWaveform"), t.showWaveform);
    // Limited on reading only, since trackToJson writes the value as it stands: a stored 10 is
    // read as 4.0 and a stored 0 as 0.6.
    t.heightScale = std::clamp(readDouble(o, QLatin1String("heightScale"), 1.0), 0.6, 4.0);
    // An element that is no object turns into an empty one and still yields a clip, so the list
    // keeps its length and order.
    for (const QJsonValue &element : o.value(QLatin1String("clips")).toArray()) {
        const QJsonObject co = element.toObject();
        t.clips.append(legacy ? clipFromJsonV1(co, assetOrder) : clipFromJson(co, width, height));
    }
    for (const QJsonValue &element : o.value(QLatin1String("transitions")).toArray())
        t.transitions.append(transitionFromJson(element.toObject()));
    return t;
}

QJsonObject trackToJson(const Track &t)
{
    QJsonArray clips;
    for (const Clip &c : t.clips)
        clips.append(clipToJson(c));
    QJsonArray transitions;
    for (const Transition &tr : t.transitions)
        transitions.append(transitionToJson(tr));
    return QJsonObject{
        {QLatin1String("type"), trackTypeToString(t.type)},
        {QLatin1String("muted"), t.muted},
        {QLatin1String("hidden"), t.hidden},
        {QLatin1String("locked"), t.locked},
        {QLatin1String("showWaveform"), t.showWaveform},
        {QLatin1String("heightScale"), t.heightScale},
        {QLatin1String("clips"), clips},
        {QLatin1String("transitions"), transitions},
    };
}

} // namespace

QJsonObject assetToJson(const Asset &a)
{
    QJsonObject o{
        {QLatin1String("id"), a.id},
        {QLatin1String("name"), a.name},
        {QLatin1String("kind"), assetKindToString(a.kind)},
        {QLatin1String("durationUs"), timeValue(a.durationUs)},
        {QLatin1String("duration"), a.duration},
        {QLatin1String("path"), a.path},
        {QLatin1String("width"), a.width},
        {QLatin1String("height"), a.height},
        {QLatin1String("fps"), a.fps},
        {QLatin1String("rotationDegrees"), a.rotationDegrees},
        {QLatin1String("sampleRate"), a.sampleRate},
        {QLatin1String("channels"), a.channels},
        {QLatin1String("codecName"), a.codecName},
        {QLatin1String("thumbnailPath"), a.thumbnailPath},
        {QLatin1String("filmstripPath"), a.filmstripPath},
    };
    // The key is left out while it is unknown whether the asset has sound. Writing false instead
    // would be read back as a known absence of sound.
    if (a.hasAudioKnown)
        o.insert(QLatin1String("hasAudio"), a.hasAudio);
    return o;
}

// The fallback for nearly every field is the value a default-constructed Asset holds, so changing
// an initialiser in the struct also changes what a missing key means here.
Asset assetFromJson(const QJsonObject &o)
{
    Asset a;
    // Assets are stored under their id, so one without an id gets a new one here.
    a.id = readString(o, QLatin1String("id"), newId());
    a.name = readString(o, QLatin1String("name"), a.name);
    a.kind = assetKindFromString(o.value(QLatin1String("kind")).toString());
    a.durationUs = readTime(o, QLatin1String("durationUs"), a.durationUs);
    a.duration = readString(o, QLatin1String("duration"), a.duration);
    a.path = readString(o, QLatin1String("path"), a.path);
    a.width = readInt(o, QLatin1String("width"), a.width);
    a.height = readInt(o, QLatin1String("height"), a.height);
    a.fps = readDouble(o, QLatin1String("fps"), a.fps);
    a.rotationDegrees = readInt(o, QLatin1String("rotationDegrees"), a.rotationDegrees);
    a.sampleRate = readInt(o, QLatin1String("sampleRate"), a.sampleRate);
    a.channels = readInt(o, QLatin1String("channels"), a.channels);
    a.codecName = readString(o, QLatin1String("codecName"), a.codecName);
    a.thumbnailPath = readString(o, QLatin1String("thumbnailPath"), a.thumbnailPath);
    a.filmstripPath = readString(o, QLatin1String("filmstripPath"), a.filmstripPath);
    // The presence of the key alone makes the answer known. Without it, a channel count or sample
    // rate of at least 1 is taken as proof of sound: channels 2 gives hasAudio true. With both at
    // 0 the asset stays unknown.
    if (o.contains(QLatin1String("hasAudio"))) {
        a.hasAudioKnown = true;
        a.hasAudio = readBool(o, QLatin1String("hasAudio"), false);
    } else if (a.channels >= 1 || a.sampleRate >= 1) {
        a.hasAudioKnown = true;
        a.hasAudio = true;
    }
    return a;
}

QJsonObject backgroundToJson(const ProjectBackground &b)
{
    // A kind other than 1 is written as "color", which mirrors the reader, where any text but
    // "blur" gives 0.
    return QJsonObject{
        {QLatin1String("kind"), b.kind == 1 ? QLatin1String("blur") : QLatin1String("color")},
        {QLatin1String("color"), colorText(b.color)},
        {QLatin1String("blurStrength"), b.blurStrength},
    };
}

ProjectBackground backgroundFromJson(const QJsonObject &o)
{
    ProjectBackground b;
    // A missing background arrives as an empty object and gives the default: solid black, blur
    // strength 20.
    if (o.isEmpty())
        return b;
    b.kind = o.value(QLatin1String("kind")).toString() == QLatin1String("blur") ? 1 : 0;
    b.color = readColor(o, QLatin1String("color"), b.color);
    b.blurStrength = readDouble(o, QLatin1String("blurStrength"), b.blurStrength);
    return b;
}

QJsonObject transitionToJson(const Transition &t)
{
    return QJsonObject{
        {QLatin1String("id"), t.id},
        {QLatin1String("fromClipId"), t.fromClipId},
        {QLatin1String("toClipId"), t.toClipId},
        {QLatin1String("kind"), t.kind},
        {QLatin1String("parameters"), variantMapToJson(t.parameters)},
        {QLatin1String("durationUs"), timeValue(t.durationUs)},
    };
}

Transition transitionFromJson(const QJsonObject &o)
{
    Transition t;
    if (o.isEmpty())
        return t;
    t.id = readString(o, QLatin1String("id"), t.id);
    t.fromClipId = readString(o, QLatin1String("fromClipId"), t.fromClipId);
    t.toClipId = readString(o, QLatin1String("toClipId"), t.toClipId);
    // An absent or empty kind keeps the struct's "crossfade", so a transition read here never has
    // an empty kind.
    const QString kind = o.value(QLatin1String("kind")).toString();
    if (!kind.isEmpty())
        t.kind = kind;
    t.parameters = variantMapFromJson(o.value(QLatin1String("parameters")).toObject());
    t.durationUs = readTime(o, QLatin1String("durationUs"), t.durationUs);
    return t;
}

QJsonObject projectToJson(const Project &p)
{
    QJsonArray assets;
    // Walks assetOrder because a QHash has no dependable order, and the array order is what
    // restores the library order on reading. An id without an asset is skipped.
    for (const QString &id : p.assetOrder) {
        const auto it = p.assets.constFind(id);
        if (it != p.assets.cend())
            assets.append(assetToJson(it.value()));
    }
    QJsonArray tracks;
    for (const Track &t : p.tracks)
        tracks.append(trackToJson(t));
    QJsonArray bookmarks;
    for (const Bookmark &b : p.bookmarks)
        bookmarks.append(QJsonObject{{QLatin1String("timeUs"), timeValue(b.timeUs)}, {QLatin1String("label"), b.label}});
    return QJsonObject{
        {QLatin1String("version"), kCurrentVersion},
        {QLatin1String("projectName"), p.projectName},
        {QLatin1String("id"), p.id},
        {QLatin1String("author"), p.author},
        {QLatin1String("description"), p.description},
        {QLatin1String("createdAt"), p.createdAt.toString(Qt::ISODate)},
        {QLatin1String("modifiedAt"), p.modifiedAt.toString(Qt::ISODate)},
        {QLatin1String("fps"), p.fps},
        {QLatin1String("width"), p.width},
        {QLatin1String("height"), p.height},
        {QLatin1String("sampleRate"), p.sampleRate},
        {QLatin1String("assets"), assets},
        {QLatin1String("tracks"), tracks},
        {QLatin1String("bookmarks"), bookmarks},
        {QLatin1String("background"), backgroundToJson(p.background)},
    };
}

int projectDocumentVersion(const QJsonObject &root)
{
    return readInt(root, QLatin1String("version"), 1);
}

Project projectFromJson(const QJsonObject &root, QString *error)
{
    Project p; // runs initNewProject: one video track, a new id, both times now
    const int version = projectDocumentVersion(root);
    // Versions 2 and 3 share the current readers; 1, 0, negative numbers and a missing version
    // take the old ones.
    const bool legacy = version < 2;

    p.projectName = readString(root, QLatin1String("projectName"), p.projectName);
    // A frame rate of 0 or below becomes 1.
    p.fps = std::max(readInt(root, QLatin1String("fps"), p.fps), 1);
    // Clamped on reading: frame buffers are sized from the canvas and the mixer divides by the rate,
    // so 0, negative or enormous values from a shared document must not reach them.
    p.height = canvasSide(readInt(root, QLatin1String("height"), p.height));
    p.width = canvasSide(readInt(root, QLatin1String("width"), p.width));
    p.sampleRate = std::clamp(readInt(root, QLatin1String("sampleRate"), p.sampleRate), kMinSampleRate, kMaxSampleRate);
    p.background = backgroundFromJson(root.value(QLatin1String("background")).toObject());

    for (const QJsonValue &element : root.value(QLatin1String("assets")).toArray()) {
        const QJsonObject ao = element.toObject();
        // When two assets carry the same id, the later one replaces the earlier but keeps its
        // place in the order.
        addAsset(p, legacy ? assetFromJsonV1(ao) : assetFromJson(ao));
    }

    // Removes the video track the constructor added, which would otherwise sit above the tracks of
    // the document.
    p.tracks.clear();
    const QJsonArray tracks = root.value(QLatin1String("tracks")).toArray();
    if (tracks.isEmpty()) {
        // Brings back one empty video track, so a project that was read always has a track. It
        // also sets a new id and new times, which is why those are read further down.
        initNewProject(p);
    } else {
        for (const QJsonValue &element : tracks)
            p.tracks.append(trackFromJson(element.toObject(), legacy, p.width, p.height, p.assetOrder));
    }

    for (const QJsonValue &element : root.value(QLatin1String("bookmarks")).toArray()) {
        const QJsonObject bo = element.toObject();
        Bookmark b;
        // Version 1 bookmarks hold seconds, later ones microseconds: 2.5 seconds becomes 2500000.
        b.timeUs = legacy ? timeFromDouble(bo.value(QLatin1String("seconds")).toDouble(0.0) * 1000000.0)
                          : timeFromDouble(bo.value(QLatin1String("timeUs")).toDouble(0.0));
        b.label = readString(bo, QLatin1String("label"), b.label);
        p.bookmarks.append(b);
    }

    // Without an id in the document, the project keeps the newly generated one.
    const QString id = root.value(QLatin1String("id")).toString();
    if (!id.isEmpty())
        p.id = id;
    p.author = root.value(QLatin1String("author")).toString();
    p.description = root.value(QLatin1String("description")).toString();

    const QDateTime created = QDateTime::fromString(root.value(QLatin1String("createdAt")).toString(), Qt::ISODate);
    if (created.isValid())
        p.createdAt = created;
    const QDateTime modified = QDateTime::fromString(root.value(QLatin1String("modifiedAt")).toString(), Qt::ISODate);
    // Falls back to the creation time, which is itself the current time when the document has no
    // valid one.
    p.modifiedAt = modified.isValid() ? modified : p.createdAt;

    if (error)
        error->clear();
    return p;
}

} // namespace tovel
