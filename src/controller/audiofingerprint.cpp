/*
 * Reduces the audible part of a project to a digest that can be compared cheaply. Tracks and their
 * clips are fed to one hash in project order as short text records, so reordering them changes the
 * result as editing them does. Tracks that are neither video nor audio leave no trace.
 */
#include "controller/audiofingerprint.h"

#include <QCryptographicHash>

namespace {

// Without the L flag, arg() formats in the C locale, so the text fed to the hash doesn't vary with
// the user's number format.
QString number(double value)
{
    return QStringLiteral("%1").arg(value);
}

} // namespace

QByteArray audioFingerprint(const tovel::Project &project)
{
    QCryptographicHash hash(QCryptographicHash::Sha1);
    for (const tovel::Track &track : project.tracks) {
        if (track.type != tovel::TrackType::Video && track.type != tovel::TrackType::Audio)
            continue;
        // Written for a track without clips too. It also separates the tracks, so moving a clip to
        // the next track changes the digest.
        hash.addData(track.muted ? QByteArrayView("m") : QByteArrayView("-"));
        for (const tovel::Clip &clip : track.clips) {
            // One pass over the template, so a '%' in an asset id is taken as it is.
            const QString line = QStringLiteral("%1|%2|%3|%4|%5|%6|%7|%8|%9")
                                     .arg(clip.assetId, QString::number(clip.timelineStartUs),
                                          QString::number(clip.timelineDurationUs), QString::number(clip.srcInUs),
                                          QString::number(clip.srcOutUs), number(clip.speed),
                                          clip.reverse ? QStringLiteral("1") : QStringLiteral("0"),
                                          clip.suppressEmbeddedAudio ? QStringLiteral("1") : QStringLiteral("0"),
                                          QString::number(clip.audioEffects.size()));
            // For example, media "a" at 0 lasting 2000000, source 0 to 4000000, speed 2, with no
            // flags or effects gives "a|0|2000000|0|4000000|2|0|0|0".
            hash.addData(line.toUtf8());
            for (auto it = clip.volume.keyframes.cbegin(); it != clip.volume.keyframes.cend(); ++it) {
                const tovel::Keyframe &k = it.value();
                const QString key = QStringLiteral("v%1:%2:%3:%4:%5:%6:%7")
                                        .arg(QString::number(it.key()), number(k.value), number(k.inDx), number(k.inDy),
                                             number(k.outDx), number(k.outDy),
                                             k.hold ? QStringLiteral("1") : QStringLiteral("0"));
                hash.addData(key.toUtf8());
            }
            // A curve of fewer than two points adds nothing, so placing a first lone point leaves
            // the digest as it was.
            if (clip.speedCurve.points.size() >= 2) {
                hash.addData(QByteArrayView("c"));
                // The points shape the retiming as much as the speed does; the corner flag is the
                // editor's and changes no sound.
                for (const tovel::SpeedCurvePoint &p : clip.speedCurve.points) {
                    const QString point = QStringLiteral("p%1:%2:%3:%4:%5:%6")
                                              .arg(number(p.pos), number(p.speed), number(p.inDx), number(p.inDy),
                                                   number(p.outDx), number(p.outDy));
                    hash.addData(point.toUtf8());
                }
            }
        }
    }
    return hash.result();
}
