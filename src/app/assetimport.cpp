/*
 * Adds files to the project's asset list and fills in their facts, pictures and audio details with
 * jobs on pool threads. A job works on copied values and returns a closure, which runJob posts
 * through the gate and which calls the matching apply method on the library. A set of pending ids
 * per kind of job keeps the same work from being started twice. The apply methods first drop the
 * pending id and then look the asset up again, since it may have gone while the job ran.
 */
#include "app/assetlibrary.h"

#include "app/assetfacts.h"
#include "app/assetlibraryjobgate.h"
#include "media/mediaprobe.h"
#include "media/mediareadcheck.h"
#include "media/thumbnailcache.h"

#include <QFileInfo>
#include <QImageIOHandler>
#include <QImageReader>
#include <QThreadPool>

namespace {

// What the import job learns of a file with a picture suffix. A file that no image reader takes is
// no picture, and one too large to read would only ever show as nothing: either fails with the
// reason, so its row goes instead of staying as a picture of unknown size or one that never shows.
bool readImageFacts(const QString &path, const QString &name, tovel::Asset *record, QString *reason)
{
    const QString problem = mediaReadProblem(path, MediaReading::Picture);
    if (!problem.isEmpty()) {
        *reason = problem;
        return false;
    }
    QImageReader reader(path);
    reader.setAutoTransform(true);
    if (!reader.canRead()) {
        *reason = reader.errorString();
        return false;
    }
    // Where the format allows it, this reads the size without decoding the picture, and it is the
    // size as stored, before any turn.
    QSize size = reader.size();
    if (size.isValid()) {
        // A stored 4000 by 3000 picture with a quarter turn is recorded as 3000 by 4000. The bit
        // is also part of the values for 270 degrees and for the mirrored quarter turns, so one
        // test covers them all.
        if (reader.transformation() & QImageIOHandler::TransformationRotate90)
            size.transpose();
    } else {
        // A format that cannot tell its size without decoding; the decoded picture is already turned.
        const QImage image = reader.read();
        if (image.isNull()) {
            *reason = reader.errorString();
            return false;
        }
        size = image.size();
    }
    record->name = name;
    record->path = path;
    record->kind = tovel::AssetKind::Image;
    record->width = size.width();
    record->height = size.height();
    record->thumbnailPath = thumbnailFor(path, QStringLiteral("image"));
    record->filmstripPath = record->thumbnailPath;
    record->hasAudio = false;
    record->hasAudioKnown = true;
    return true;
}

// True both for a picture that was never made and for one whose file has since been removed from
// disk.
bool fileMissing(const QString &path)
{
    return path.isEmpty() || !QFileInfo::exists(path);
}

} // namespace

void AssetLibrary::runJob(std::function<std::function<void(AssetLibrary *)>()> job)
{
    // The job holds the gate rather than the library, so a job that outlives the library still has
    // a valid object to post to. The job itself runs on the pool thread; only the closure it
    // returns goes through the gate.
    std::shared_ptr<JobGate> gate = m_gate;
    QThreadPool::globalInstance()->start([gate, job = std::move(job)] { gate->post(job()); });
}

void AssetLibrary::importUrls(const QList<QUrl> &urls)
{
    QStringList paths;
    for (const QUrl &url : urls) {
        if (url.isLocalFile()) {
            paths.append(url.toLocalFile());
        } else if (!url.isEmpty()) {
            // Anything that is no file address goes on as plain text, so a bare path without a
            // scheme still works; importPaths drops what isn't an existing file.
            const QString text = url.toString();
            if (text.startsWith(QLatin1String("file://"), Qt::CaseInsensitive))
                paths.append(QUrl(text, QUrl::TolerantMode).toLocalFile());
            else
                paths.append(text);
        }
    }
    importPaths(paths);
}

void AssetLibrary::importPaths(const QStringList &paths)
{
    if (!m_project)
        return;
    for (const QString &given : paths) {
        const QFileInfo info(given);
        // Made absolute so that a file given once by a relative and once by a full path is found
        // as the same asset.
        const QString path = info.absoluteFilePath();
        if (given.isEmpty() || !info.isFile())
            continue;
        const int existing = indexOfPath(path);
        // A file already in the library gets no second row; its existing asset is only passed to
        // ensureMedia.
        if (existing >= 0) {
            ensureMedia(existing);
            continue;
        }

        tovel::Asset asset;
        asset.id = tovel::newId();
        asset.name = info.fileName();
        asset.path = path;
        const bool isImage = isImageFile(path);
        // A provisional kind for the row shown while the job runs; an unknown suffix starts as
        // video, and applyImportResult puts the real kind in its place.
        asset.kind = isImage ? tovel::AssetKind::Image
                             : (isAudioFile(path) ? tovel::AssetKind::Audio : tovel::AssetKind::Video);

        const int row = rowCount();
        // The model requires this announcement before the asset is added and endInsertRows after
        // it, or attached views lose track of the rows.
        beginInsertRows(QModelIndex(), row, row);
        const QString id = tovel::addAsset(*m_project, asset);
        endInsertRows();

        if (!m_pendingImportIds.contains(id)) {
            m_pendingImportIds.insert(id);
            startImportJob(path, id, isImage);
        }
    }
    // The project changes once a file is read: an import that adds nothing leaves it as saved.
}

// The position in assetOrder doubles as the model row. Paths are compared exactly, so the caller
// has to pass the absolute form that importPaths stores.
int AssetLibrary::indexOfPath(const QString &path) const
{
    if (!m_project)
        return -1;
    for (int i = 0; i < m_project->assetOrder.size(); ++i) {
        const tovel::Asset *asset = tovel::findAssetConst(*m_project, m_project->assetOrder.at(i));
        if (asset && asset->path == path)
            return i;
    }
    return -1;
}

void AssetLibrary::startImportJob(const QString &path, const QString &id, bool isImage)
{
    const QString name = QFileInfo(path).fileName();
    // Only copies are captured, because the project may change or go while the file is being read.
    runJob([path, id, name, isImage]() -> std::function<void(AssetLibrary *)> {
        tovel::Asset record;
        bool ok = false;
        QString reason;
        if (isImage) {
            ok = readImageFacts(path, name, &record, &reason);
        } else {
            const MediaProbeResult probe = probeMedia(path);
            if (probe.ok) {
                record = assetFromProbe(path, name, probe);
                ok = true;
            } else {
                reason = probe.error;
            }
        }
        if (!ok) {
            // A failure carries an empty record, so no half-read facts travel with it, and the
            // fallback below gives importFailed a reason to show.
            record = tovel::Asset();
            if (reason.isEmpty())
                reason = QStringLiteral("the file could not be read");
        }
        return [id, record, ok, reason](AssetLibrary *library) { library->applyImportResult(id, record, ok, reason); };
    });
}

void AssetLibrary::applyImportResult(const QString &id, const tovel::Asset &record, bool ok, const QString &reason)
{
    // Comes before all the early returns; otherwise an id whose asset has gone would stay pending
    // for good.
    m_pendingImportIds.remove(id);
    if (!m_project)
        return;
    const int row = int(tovel::assetIndexOf(*m_project, id));
    // The asset was removed while its file was being read, so the result is dropped.
    if (row < 0)
        return;

    if (!ok) {
        const tovel::Asset *failed = tovel::findAssetConst(*m_project, id);
        // Emitted before the removal, while the asset's name can still be looked up.
        emit importFailed(id, failed ? failed->name : QString(), reason);
        beginRemoveRows(QModelIndex(), row, row);
        // The map and the order list have to lose the id together, inside the announced removal.
        // projectAssetsEdited isn't emitted here, as a failed import leaves the project as it was
        // saved.
        m_project->assets.remove(id);
        m_project->assetOrder.removeAt(row);
        endRemoveRows();
        return;
    }

    tovel::Asset *asset = tovel::findAsset(*m_project, id);
    if (!asset)
        return;
    tovel::Asset updated = record;
    // The job's record has no id of its own, so the asset's id is put back before the whole asset
    // is replaced.
    updated.id = id;
    *asset = updated;
    emit projectAssetsEdited();
    const QModelIndex changed = index(row);
    emit dataChanged(changed, changed,
                     {NameRole, KindRole, DurationRole, DurationSecondsRole, PathRole, ThumbnailPathRole,
                      FilmstripPathRole, ReadingRole});
    emit assetMetadataChanged(id);
}

void AssetLibrary::startThumbJob(const QString &assetId)
{
    if (!m_project || assetId.isEmpty() || m_pendingThumbIds.contains(assetId))
        return;
    tovel::Asset *asset = tovel::findAsset(*m_project, assetId);
    if (!asset)
        return;

    const bool isVideo = asset->kind == tovel::AssetKind::Video;
    const bool needThumbnail = fileMissing(asset->thumbnailPath);
    const bool needFilmstrip = isVideo && fileMissing(asset->filmstripPath);
    // Nothing has to be made. For anything but a video the filmstrip path may still lag behind the
    // thumbnail, and that is put right at once without a job.
    if (!needThumbnail && !needFilmstrip) {
        if (!isVideo && !asset->thumbnailPath.isEmpty() && asset->thumbnailPath != asset->filmstripPath) {
            asset->filmstripPath = asset->thumbnailPath;
            const int row = int(tovel::assetIndexOf(*m_project, assetId));
            if (row >= 0)
                emit dataChanged(index(row), index(row), {FilmstripPathRole});
        }
        return;
    }

    m_pendingThumbIds.insert(assetId);
    const QString path = asset->path;
    const QString kind = tovel::assetKindToString(asset->kind);
    runJob([assetId, path, kind, isVideo, needThumbnail, needFilmstrip]() -> std::function<void(AssetLibrary *)> {
        // Only what is missing gets made; an empty string tells applyThumbResult to keep the path
        // it has. An asset that is no video gets here only when its thumbnail is missing, so its
        // filmstrip can take the new thumbnail.
        const QString thumbnail = needThumbnail ? thumbnailFor(path, kind) : QString();
        QString filmstrip;
        if (needFilmstrip)
            filmstrip = filmstripStripFor(path, kind);
        else if (!isVideo)
            filmstrip = thumbnail;
        return [assetId, thumbnail, filmstrip](AssetLibrary *library) {
            library->applyThumbResult(assetId, thumbnail, filmstrip);
        };
    });
}

void AssetLibrary::applyThumbResult(const QString &id, const QString &thumbnail, const QString &filmstrip)
{
    m_pendingThumbIds.remove(id);
    if (!m_project)
        return;
    tovel::Asset *asset = tovel::findAsset(*m_project, id);
    if (!asset)
        return;

    bool changed = false;
    // An empty path means not asked for or not made, and must not wipe out the present one.
    if (!thumbnail.isEmpty() && thumbnail != asset->thumbnailPath) {
        asset->thumbnailPath = thumbnail;
        changed = true;
    }
    if (!filmstrip.isEmpty() && filmstrip != asset->filmstripPath) {
        asset->filmstripPath = filmstrip;
    } else if (asset->kind != tovel::AssetKind::Video && !asset->thumbnailPath.isEmpty()
               && asset->thumbnailPath != asset->filmstripPath) {
        asset->filmstripPath = asset->thumbnailPath;
    } else if (!changed) {
        // Reached only when neither path changed, so no signal goes out; a new thumbnail beside an
        // unchanged filmstrip still goes on to the signals below.
        return;
    }

    const int row = int(tovel::assetIndexOf(*m_project, id));
    if (row >= 0) {
        const QModelIndex changedRow = index(row);
        emit dataChanged(changedRow, changedRow, {ThumbnailPathRole, FilmstripPathRole});
    }
    emit assetMetadataChanged(id);
}

void AssetLibrary::ensureAudioPresence(const QString &assetId)
{
    if (!m_project || assetId.isEmpty() || m_pendingAudioIds.contains(assetId))
        return;
    tovel::Asset *asset = tovel::findAsset(*m_project, assetId);
    if (!asset || asset->hasAudioKnown)
        return;
    // A known channel count or sample rate already proves a sound stream, which saves the probe.
    if (asset->channels > 0 || asset->sampleRate > 0) {
        asset->hasAudio = true;
        asset->hasAudioKnown = true;
        emit assetMetadataChanged(assetId);
        return;
    }

    m_pendingAudioIds.insert(assetId);
    const QString path = asset->path;
    runJob([assetId, path]() -> std::function<void(AssetLibrary *)> {
        bool hasAudio = false;
        int sampleRate = 0;
        int channels = 0;
        const MediaProbeResult probe = probeMedia(path);
        // The first sound stream settles the answer; a failed probe leaves it at no audio.
        for (const MediaStreamInfo &stream : probe.streams) {
            if (probe.ok && stream.kind == 1) {
                hasAudio = true;
                sampleRate = stream.sampleRate;
                channels = stream.channels;
                break;
            }
        }
        return [assetId, hasAudio, sampleRate, channels](AssetLibrary *library) {
            library->applyAudioResult(assetId, hasAudio, sampleRate, channels);
        };
    });
}

void AssetLibrary::applyAudioResult(const QString &id, bool hasAudio, int sampleRate, int channels)
{
    m_pendingAudioIds.remove(id);
    if (!m_project)
        return;
    tovel::Asset *asset = tovel::findAsset(*m_project, id);
    if (!asset)
        return;
    asset->hasAudio = hasAudio;
    // Set for a negative answer too, so ensureAudioPresence returns early from then on instead of
    // probing the file again.
    asset->hasAudioKnown = true;
    if (hasAudio) {
        // Zero means that the probe gave no value, so whatever the asset already holds is kept.
        if (sampleRate > 0)
            asset->sampleRate = sampleRate;
        if (channels > 0)
            asset->channels = channels;
    }
    emit assetMetadataChanged(id);
}
