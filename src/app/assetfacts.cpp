/*
 * Sorts media files by suffix and by probed streams and builds the library record from the result.
 * In assetFromProbe a first pass over the streams settles the kind, and two more copy the video
 * and then the audio facts. The kind then decides which picture files are requested from the
 * thumbnail cache.
 */
#include "app/assetfacts.h"

#include "media/thumbnailcache.h"

#include <QStringList>

namespace {

QString suffixOf(const QString &path)
{
    // "a/b.tar.GZ" gives "gz", while "a.d/b" gives nothing, because a slash follows its last dot.
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    // A dot inside a folder name is no suffix.
    if (dot < 0 || path.indexOf(QLatin1Char('/'), dot) >= 0)
        return QString();
    return path.mid(dot + 1).toLower();
}

const QStringList &imageSuffixes()
{
    // Built once on first use; C++ makes that initialisation thread-safe, which matters because
    // import jobs call this from pool threads.
    static const QStringList suffixes{
        QStringLiteral("png"), QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("gif"),
        QStringLiteral("webp"), QStringLiteral("bmp"), QStringLiteral("tiff"), QStringLiteral("tif"),
        QStringLiteral("svg")};
    return suffixes;
}

const QStringList &audioSuffixes()
{
    static const QStringList suffixes{
        QStringLiteral("mp3"), QStringLiteral("wav"), QStringLiteral("aac"), QStringLiteral("flac"),
        QStringLiteral("ogg"), QStringLiteral("m4a"), QStringLiteral("wma"), QStringLiteral("aiff"),
        QStringLiteral("aif")};
    return suffixes;
}

} // namespace

bool isImageFile(const QString &path)
{
    return imageSuffixes().contains(suffixOf(path));
}

bool isAudioFile(const QString &path)
{
    return audioSuffixes().contains(suffixOf(path));
}

tovel::Asset assetFromProbe(const QString &path, const QString &name, const MediaProbeResult &probe)
{
    tovel::Asset asset;
    asset.name = name;
    asset.path = path;

    bool movingPictures = false;
    bool sound = false;
    for (const MediaStreamInfo &stream : probe.streams) {
        // Without the cover art test, a song with an embedded cover would be filed as a video.
        movingPictures = movingPictures || (stream.kind == 0 && !stream.attachedPicture);
        sound = sound || stream.kind == 1;
    }
    // The suffix is asked first because a still picture can probe as a video stream.
    if (isImageFile(path))
        asset.kind = tovel::AssetKind::Image;
    else if (movingPictures)
        asset.kind = tovel::AssetKind::Video;
    else if (sound)
        asset.kind = tovel::AssetKind::Audio;
    else
        asset.kind = tovel::AssetKind::Other;

    asset.durationUs = probe.durationUs;
    if (asset.kind != tovel::AssetKind::Image)
        asset.duration = formatAssetDuration(asset.durationUs);

    for (const MediaStreamInfo &stream : probe.streams) {
        if (stream.kind == 0 && !stream.attachedPicture) {
            asset.width = stream.width;
            asset.height = stream.height;
            asset.fps = stream.fps;
            asset.rotationDegrees = stream.rotationDegrees;
            asset.codecName = stream.codecName;
        }
    }
    for (const MediaStreamInfo &stream : probe.streams) {
        if (stream.kind == 1) {
            asset.hasAudio = true;
            asset.sampleRate = stream.sampleRate;
            asset.channels = stream.channels;
            // The video loop has to run before this one: the sound codec only fills a name that no
            // video stream gave. With two sound streams the codec comes from the first named one,
            // but rate and channels from the last.
            if (asset.codecName.isEmpty())
                asset.codecName = stream.codecName;
        }
    }
    // The streams have been looked at, so "no audio" is now a finding too, and ensureAudioPresence
    // won't probe this asset again.
    asset.hasAudioKnown = true;

    const QString kind = tovel::assetKindToString(asset.kind);
    asset.thumbnailPath = thumbnailFor(path, kind);
    asset.filmstripPath = asset.kind == tovel::AssetKind::Video ? filmstripStripFor(path, kind) : asset.thumbnailPath;
    return asset;
}

QString formatAssetDuration(qint64 us)
{
    if (us <= 0)
        return QString();
    // Fractions are dropped: 3725900000 gives 3725 seconds, so h is 1, m is 2, sec is 5 and the
    // text is "1:02:05". 75 seconds give "01:15", and half a second gives "00:00".
    const qint64 s = us / 1000000;
    const qint64 h = s / 3600;
    const qint64 m = (s % 3600) / 60;
    const qint64 sec = s % 60;
    const QChar zero(QLatin1Char('0'));
    if (h < 1)
        return QStringLiteral("%1:%2").arg(s / 60, 2, 10, zero).arg(sec, 2, 10, zero);
    return QStringLiteral("%1:%2:%3").arg(h).arg(m, 2, 10, zero).arg(sec, 2, 10, zero);
}
