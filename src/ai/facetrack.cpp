/*
 * Stores face tracks as JSON files and samples them at times between the scanned frames. save()
 * flattens each face into a number array with writeFaceEntry(), and load() rebuilds it with
 * parseFaceEntry(), so the two must agree on field order and entry length. faceAt() turns a time
 * into a fractional frame position and blends the frames on either side; facesAt() repeats that
 * for each slot. Failures show in the return value: false, an empty path or a face that is not
 * valid.
 */
#include "ai/facetrack.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QStandardPaths>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <numbers>
#include <system_error>

namespace tovel {
namespace {

// One valid flag, nine points of two coordinates and five lengths, angle and score values: 1 + 18
// + 5 = 24.
constexpr int entrySize = 24;

// Keeps five decimals, so 0.1234567 is stored as 0.12346; this shortens the file, and a loaded
// face may differ slightly from the saved one.
double rounded(double value)
{
    // std::round takes halves away from zero.
    return std::round(value * 100000.0) / 100000.0;
}

QPointF lerp(QPointF a, QPointF b, double t)
{
    return a + (b - a) * t;
}

double lerp(double a, double b, double t)
{
    return a + (b - a) * t;
}

// The shorter way round from a to b; the result is not wrapped back into -pi .. pi.
double lerpAngle(double a, double b, double t)
{
    // From 3.0 to -3.0 the plain difference is -6.0; adding a full turn gives about 0.283, so
    // halfway lies near 3.14 instead of swinging through 0.
    constexpr double twoPi = 2.0 * std::numbers::pi;
    double d = std::fmod(b - a, twoPi);
    if (d > std::numbers::pi)
        d -= twoPi;
    else if (d < -std::numbers::pi)
        d += twoPi;
    return a + d * t;
}

FaceLandmarks slotOf(const QList<FaceLandmarks> &frame, int slot)
{
    // Frames may hold different numbers of faces; a slot beyond the end reads as a face that is
    // not valid.
    return slot < frame.size() ? frame[slot] : FaceLandmarks();
}

void setError(QString *error, const QString &text)
{
    if (error)
        *error = text;
}

} // namespace

QString FaceTrack::trackDir()
{
    const QString base = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    if (base.isEmpty())
        return {};
    const QString dir = QDir(base).filePath(QStringLiteral("facetracks"));
    // mkpath() also succeeds when the directory already exists.
    if (!QDir().mkpath(dir))
        return {};
    return dir;
}

QString FaceTrack::newTrackPath()
{
    const QString dir = trackDir();
    if (dir.isEmpty())
        return {};
    const quint32 r = QRandomGenerator::global()->generate();
    // Scales 32 random bits to 0 .. 99999, for example 2^31 to 50000. The product needs 64 bits,
    // hence the cast before multiplying. The number keeps names made in the same millisecond apart
    // in all but rare cases.
    const quint64 number = (quint64(r) * 100000u) >> 32;
    const QString name = QStringLiteral("face-%1-%2.json")
                             .arg(QDateTime::currentMSecsSinceEpoch())
                             .arg(number, 5, 10, QLatin1Char('0'));
    return QDir(dir).filePath(name);
}

void FaceTrack::writeFaceEntry(QJsonArray &frame, const FaceLandmarks &face)
{
    QJsonArray entry;
    entry.append(face.valid ? 1 : 0);
    // This order is the file format: parseFaceEntry() reads by position, so a change here must be
    // made there too, along with entrySize and the version.
    for (const QPointF &p : {face.leftEye, face.rightEye, face.nose, face.mouth, face.mouthLeft, face.mouthRight,
                             face.chin, face.forehead, face.center}) {
        entry.append(rounded(p.x()));
        entry.append(rounded(p.y()));
    }
    for (double v : {face.rx, face.ry, face.angle, face.eyeRadius, face.presence})
        entry.append(rounded(v));
    frame.append(entry);
}

bool FaceTrack::parseFaceEntry(const QJsonArray &entry, FaceLandmarks *face)
{
    // The length is checked before anything is written, so a refused entry leaves *face untouched
    // and the fixed indexes below stay in range.
    if (entry.size() != entrySize || !face)
        return false;
    // A JSON boolean is not an integer, so true reads as not valid.
    face->valid = entry.at(0).toInt(0) != 0;
    QPointF *points[] = {&face->leftEye, &face->rightEye, &face->nose, &face->mouth, &face->mouthLeft,
                         &face->mouthRight, &face->chin, &face->forehead, &face->center};
    // Index 0 was the flag; the points take 1 .. 18 and the single values 19 .. 23. An element
    // that is not a number reads as 0.
    int index = 1;
    for (QPointF *p : points) {
        p->setX(entry.at(index).toDouble(0.0));
        p->setY(entry.at(index + 1).toDouble(0.0));
        index += 2;
    }
    double *values[] = {&face->rx, &face->ry, &face->angle, &face->eyeRadius, &face->presence};
    for (double *v : values)
        *v = entry.at(index++).toDouble(0.0);
    return true;
}

bool FaceTrack::save(const QString &path, const FaceTrack &track, QString *error)
{
    QJsonArray frames;
    for (const QList<FaceLandmarks> &frame : track.frames) {
        QJsonArray faces;
        for (const FaceLandmarks &face : frame)
            writeFaceEntry(faces, face);
        frames.append(faces);
    }
    QJsonObject root;
    root.insert(QStringLiteral("version"), 1);
    root.insert(QStringLiteral("fps"), track.fps);
    root.insert(QStringLiteral("startSrcUs"), track.startSrcUs);
    root.insert(QStringLiteral("frames"), frames);

    const QString partPath = path + QStringLiteral(".part");
    QFile file(partPath);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        setError(error, QStringLiteral("Could not write %1").arg(partPath));
        return false;
    }
    // A short write (a full disk) must not pass for a saved track: check every step, close included.
    const QByteArray bytes = QJsonDocument(root).toJson(QJsonDocument::Compact);
    bool written = file.write(bytes) == bytes.size();
    // flush() stands first so that it runs even after a short write.
    written = file.flush() && written;
    file.close();
    // Read after close(), which can itself fail while handing over the last data.
    written = written && file.error() == QFileDevice::NoError;
    if (!written) {
        QFile::remove(partPath);
        setError(error, QStringLiteral("Could not write %1").arg(partPath));
        return false;
    }

    // One rename that replaces the older file: at every moment the final name holds either the old
    // track or the new one, and a failed rename leaves the old one in place.
    std::error_code renamed;
    // QFile::rename() would refuse to replace an existing file, so the standard library call is
    // used.
    std::filesystem::rename(std::filesystem::path(QFile::encodeName(partPath).toStdString()),
                            std::filesystem::path(QFile::encodeName(path).toStdString()), renamed);
    if (renamed) {
        QFile::remove(partPath);
        setError(error, QStringLiteral("Could not finalize %1").arg(path));
        return false;
    }
    return true;
}

bool FaceTrack::load(const QString &path, FaceTrack *track, QString *error)
{
    if (!track)
        return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        setError(error, QStringLiteral("Could not read %1").arg(path));
        return false;
    }
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &parseError);
    file.close();
    if (parseError.error != QJsonParseError::NoError || !document.isObject()) {
        setError(error, QStringLiteral("Face track %1 is not valid JSON").arg(path));
        return false;
    }
    const QJsonObject root = document.object();
    // A missing version reads as 0 and is refused as well.
    if (root.value(QStringLiteral("version")).toInt(0) != 1) {
        setError(error, QStringLiteral("Face track %1 has an unsupported format version").arg(path));
        return false;
    }
    // From here on *track is overwritten, so a later failure leaves it partly filled; callers must
    // go by the return value.
    track->fps = root.value(QStringLiteral("fps")).toInt(0);
    // Read as 64 bits: microseconds pass the range of a 32-bit int after about 36 minutes.
    track->startSrcUs = root.value(QStringLiteral("startSrcUs")).toInteger(0);

    track->frames.clear();
    const QJsonArray frames = root.value(QStringLiteral("frames")).toArray();
    for (const QJsonValue &frameValue : frames) {
        QList<FaceLandmarks> faces;
        // A frame value that is not an array gives an empty list, which still takes its place so
        // that later frames keep their times.
        const QJsonArray entries = frameValue.toArray();
        for (const QJsonValue &entryValue : entries) {
            FaceLandmarks face;
            if (!entryValue.isArray() || !parseFaceEntry(entryValue.toArray(), &face)) {
                setError(error, QStringLiteral("Face track %1 has a malformed entry").arg(path));
                return false;
            }
            faces.append(face);
        }
        track->frames.append(faces);
    }
    // A missing or non-integer rate reads as 0 and ends here; faceAt() divides by the rate.
    if (track->fps <= 0) {
        setError(error, QStringLiteral("Face track %1 has no frame rate").arg(path));
        return false;
    }
    return true;
}

FaceLandmarks FaceTrack::faceAt(qint64 relUs, int slot) const
{
    if (frames.isEmpty() || fps <= 0 || slot < 0)
        return {};
    // At 25 fps a frame lasts 40000 us, so relUs 100000 gives position 2.5: halfway between frames
    // 2 and 3.
    const double pos = double(relUs) / (1000000.0 / double(fps));
    // Times outside the track hold its first or last frame, without blending.
    if (pos <= 0.0)
        return slotOf(frames.front(), slot);
    const qsizetype last = frames.size() - 1;
    if (pos >= double(last))
        return slotOf(frames.back(), slot);

    // Here 0 < pos < last, so frame i + 1 exists; a track of one frame has already returned above.
    const qsizetype i = qsizetype(pos);
    const double t = pos - double(i);
    const QList<FaceLandmarks> &frameA = frames[i];
    const QList<FaceLandmarks> &frameB = frames[i + 1];
    if (slot >= frameA.size() || slot >= frameB.size())
        return {};
    const FaceLandmarks &a = frameA[slot];
    const FaceLandmarks &b = frameB[slot];
    // A face that is not valid has zero coordinates, and blending with it would pull the result
    // towards the frame's corner. Both neighbours must therefore be valid, even when t is 0.
    if (!a.valid || !b.valid)
        return {};

    FaceLandmarks face;
    face.valid = true;
    face.leftEye = lerp(a.leftEye, b.leftEye, t);
    face.rightEye = lerp(a.rightEye, b.rightEye, t);
    face.nose = lerp(a.nose, b.nose, t);
    face.mouth = lerp(a.mouth, b.mouth, t);
    face.mouthLeft = lerp(a.mouthLeft, b.mouthLeft, t);
    face.mouthRight = lerp(a.mouthRight, b.mouthRight, t);
    face.chin = lerp(a.chin, b.chin, t);
    face.forehead = lerp(a.forehead, b.forehead, t);
    face.center = lerp(a.center, b.center, t);
    face.rx = lerp(a.rx, b.rx, t);
    face.ry = lerp(a.ry, b.ry, t);
    // The angle needs its own blend because it jumps by a full turn at -pi and pi.
    face.angle = lerpAngle(a.angle, b.angle, t);
    face.eyeRadius = lerp(a.eyeRadius, b.eyeRadius, t);
    face.presence = lerp(a.presence, b.presence, t);
    return face;
}

QList<FaceLandmarks> FaceTrack::facesAt(qint64 relUs) const
{
    // Taken over the whole track, so the list has the same length at each time and an index keeps
    // meaning the same slot; slots without a face come back not valid.
    qsizetype slotCount = 0;
    for (const QList<FaceLandmarks> &frame : frames)
        slotCount = std::max(slotCount, frame.size());
    QList<FaceLandmarks> faces;
    faces.reserve(slotCount);
    for (qsizetype slot = 0; slot < slotCount; ++slot)
        faces.append(faceAt(relUs, int(slot)));
    return faces;
}

} // namespace tovel
