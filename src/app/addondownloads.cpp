// Downloading, installing and removing add-ons.
#include "app/addonmanager.h"

#include "app/addonstorerules.h"
#include "compositor/effectcatalog.h"
#include "compositor/effecttemplatecatalog.h"
#include "compositor/transitioncatalog.h"
#include "files/installedaddonregistry.h"
#include "files/packagefile.h"
#include "files/packageinstaller.h"
#include "files/treeremoval.h"
#include "graphics/emojicatalog.h"
#include "graphics/fontcatalog.h"
#include "graphics/stickercatalog.h"
#include "playback/audiofx/audioeffectcatalog.h"

#include <QDir>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>

namespace {

// The shortest gap between two progress signals of one transfer. Each Transfer has its own timer,
// so parallel downloads don't hold each other's reports back.
constexpr qint64 kProgressReportIntervalMs = 250;

const QString kWrongPartText = QStringLiteral("The download store sent the wrong part of the package");
const QString kTooLargeText = QStringLiteral("The download store sent more than the size of the package");

// The first byte and the total of a Content-Range value: "bytes 10-99/100", or "bytes */100" for a
// refused range (first -1). Unknown parts are -1.
struct ContentRange {
    // -1 can't equal a transfer's offset, which is a file size of 0 or more, so decideBody
    // discards a 206 reply with a missing or malformed range.
    qint64 first = -1;
    qint64 total = -1;
};

ContentRange parseContentRange(const QByteArray &value)
{
    static const QRegularExpression pattern(QStringLiteral("^\\s*bytes\\s+(?:(\\d+)-\\d+|\\*)/(\\d+|\\*)\\s*$"),
                                            QRegularExpression::CaseInsensitiveOption);
    ContentRange range;
    const QRegularExpressionMatch match = pattern.match(QString::fromLatin1(value));
    if (!match.hasMatch())
        return range;
    bool ok = false;
    // The first group takes no part in a match of the "*" form, so its length is 0 and first keeps
    // its -1.
    if (match.capturedLength(1) > 0) {
        const qint64 first = match.captured(1).toLongLong(&ok);
        if (ok)
            range.first = first;
    }
    const qint64 total = match.captured(2).toLongLong(&ok);
    if (ok)
        range.total = total;
    return range;
}

// Decides, once the reply's status is known, whether its body continues the partial file.
void decideBody(AddonManager::Transfer &t, QNetworkReply *reply)
{
    // The data, progress and finished handlers all come through here; the first call that sees a
    // status decides, and later calls change nothing.
    if (t.body != AddonManager::Transfer::Body::Undecided)
        return;
    const QVariant statusValue = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // Without a status, as when the connection failed, the body stays undecided and the finished
    // handler reports the reply's own error.
    if (!statusValue.isValid())
        return;
    const int status = statusValue.toInt();
    if (status == 206) {
        const ContentRange range = parseContentRange(reply->rawHeader(QByteArrayLiteral("Content-Range")));
        // The server may answer with another range than the one asked for. With 500 bytes on disk
        // only a part starting at byte 500 fits; any other would leave a gap or repeat bytes.
        if (range.first == t.offset) {
            t.body = AddonManager::Transfer::Body::Write;
        } else {
            t.body = AddonManager::Transfer::Body::Discard;
            t.wrongRange = true;
        }
    } else if (status == 200) {
        // The whole package, not the rest of it: it replaces what the partial file held.
        if (t.offset > 0) {
            // The file is open for appending, so after the cut the next write lands at byte 0.
            // Clearing the offset below keeps the size check and the progress fraction right for
            // the full body.
            if (!t.file.resize(0))
                t.writeError = t.file.errorString();
            t.offset = 0;
        }
        t.body = AddonManager::Transfer::Body::Write;
    } else {
        // The body of a 403, 404 or 416 is an error page, which must not end up in the partial
        // file.
        t.body = AddonManager::Transfer::Body::Discard;
    }
}

void moveBody(AddonManager::Transfer &t, QNetworkReply *reply)
{
    // An aborted reply is closed and has nothing more to read; the finished handler still calls
    // this after an abort.
    if (!reply->isOpen())
        return;
    // Read before the checks, so that a discarded body doesn't pile up in the reply's buffer.
    const QByteArray data = reply->readAll();
    if (t.body != AddonManager::Transfer::Body::Write || data.isEmpty() || t.bodyStopped())
        return;
    // With a listed size of 1000, an offset of 400 and 500 bytes written, a chunk of 100 passes
    // and one of 101 is dropped whole. A size of 0 means none is listed, and then there is no
    // limit.
    if (t.downloadSize > 0 && double(t.offset + t.written + data.size()) > t.downloadSize) {
        t.tooLarge = true;
        return;
    }
    // Straight to the disk, so that what arrived survives the end of the process. A write that
    // fails (a full disk) stops the download, rather than leaving a gap the package check finds.
    if (t.file.write(data) != data.size() || !t.file.flush()) {
        t.writeError = t.file.errorString();
        return;
    }
    // The offset stays where this reply began; the length of the partial file is offset plus
    // written.
    t.written += data.size();
}

} // namespace

void AddonManager::install(const QString &id)
{
    // An add-on being unpacked counts too: its entry stays in m_transfers until
    // onAddonExtractFinished takes it out.
    if (m_transfers.contains(id))
        return;
    if (!storeAvailable())
        return;
    if (m_pendingInstalls.contains(id)) {
        // Already waiting for a fresh index (an expired ticket, or not listed yet), which starts its one
        // transfer; the index is asked again in case the last request failed.
        refresh(true);
        return;
    }
    m_errors.remove(id);
    startAddonDownload(id, true);
}

// Finds the add-on in the index, opens its partial file and asks for the rest of it. It returns
// nothing: a started transfer shows in m_transfers, a failure in m_errors, and an unlisted id may
// wait in m_pendingInstalls. Pass false for queueIfUnlisted where another refresh of the index
// would not help.
void AddonManager::startAddonDownload(const QString &id, bool queueIfUnlisted)
{
    // One transfer per id: a second one would write the same partial file.
    if (m_transfers.contains(id))
        return;
    // Points into m_indexEntries, so it holds only while that list is unchanged; don't use it
    // after a refresh or an emitted signal.
    const QJsonObject *entry = nullptr;
    for (const QJsonObject &candidate : std::as_const(m_indexEntries)) {
        if (candidate.value(QStringLiteral("id")).toString() == id) {
            entry = &candidate;
            break;
        }
    }
    const QString urlText = entry ? entry->value(QStringLiteral("url")).toString() : QString();
    if (urlText.isEmpty()) {
        if (queueIfUnlisted) {
            if (!m_pendingInstalls.contains(id))
                m_pendingInstalls.append(id);
            refresh(true);
        } else {
            // A fresh index still lacks it: asking again would only repeat the same answer.
            failAddonTransfer(id, QStringLiteral("The download store doesn’t offer this add-on"));
        }
        return;
    }
    const QUrl url(urlText);
    if (!isAcceptedStoreUrl(url)) {
        failAddonTransfer(id, QStringLiteral("The download address of this add-on is not secure"));
        return;
    }

    auto transfer = std::make_shared<Transfer>();
    transfer->id = id;
    transfer->version = entry->value(QStringLiteral("version")).toString();
    // The version is part of the name, so the partial file of one version is never continued with
    // the bytes of another.
    transfer->packagePath =
        QDir(addonsCacheDir()).filePath(QStringLiteral("%1-%2.tovelpkg").arg(id, transfer->version));
    // A missing size becomes 0, which turns off the size limit and leaves the progress fraction at
    // 0.
    transfer->downloadSize = entry->value(QStringLiteral("downloadSize")).toDouble(0);

    const QString partialPath = transfer->packagePath + QStringLiteral(".part");
    // 0 when there is no partial file yet, which makes this a download from the start.
    transfer->offset = QFileInfo(partialPath).size();
    transfer->file.setFileName(partialPath);
    // Append keeps what an earlier attempt wrote; WriteOnly alone would empty the file.
    if (!transfer->file.open(QIODevice::WriteOnly | QIODevice::Append)) {
        m_errors.insert(id, QStringLiteral("Cannot write to the download cache"));
        emit catalogChanged();
        return;
    }

    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    // With 500 bytes on disk this sends "bytes=500-". An empty partial file sends no range, so the
    // store answers with the whole package.
    if (transfer->offset >= 1)
        request.setRawHeader(QByteArrayLiteral("Range"), "bytes=" + QByteArray::number(transfer->offset) + '-');
    QNetworkReply *reply = m_networkManager->get(request);
    transfer->reply = reply;
    // Entered before the signal, so that whoever rereads the catalog on it finds the transfer
    // already there.
    m_transfers.insert(id, transfer);
    emit catalogChanged();

    // The target can be relative, so it is resolved against the reply's address before the check.
    connect(reply, &QNetworkReply::redirected, this, [reply](const QUrl &target) {
        // Builds with tests take plain http from loopback servers; a redirect must not carry the
        // download anywhere else over it.
        if (!isAcceptedStoreUrl(reply->url().resolved(target)))
            reply->abort();
    });
    connect(reply, &QNetworkReply::readyRead, this, [this, transfer] { onAddonDownloadData(transfer); });
    connect(reply, &QNetworkReply::downloadProgress, this,
            [this, transfer](qint64 received, qint64) { onAddonDownloadProgress(transfer, received); });
    // This handler gets the id and the reply rather than the transfer: it looks the transfer up
    // again, and so can tell a reply that is no longer the current one.
    connect(reply, &QNetworkReply::finished, this, [this, id, reply] { onAddonDownloadFinished(id, reply); });
}

void AddonManager::onAddonDownloadData(const std::shared_ptr<Transfer> &transfer)
{
    QNetworkReply *reply = transfer->reply;
    if (!reply)
        return;
    decideBody(*transfer, reply);
    // The bytes stay in the reply's buffer until the status is known; a later call picks them up.
    if (transfer->body == Transfer::Body::Undecided)
        return;
    moveBody(*transfer, reply);
    // The abort makes the reply finish, and onAddonDownloadFinished then reports the reason kept
    // in the transfer.
    if (transfer->bodyStopped())
        reply->abort();
}

void AddonManager::onAddonDownloadProgress(const std::shared_ptr<Transfer> &transfer, qint64 received)
{
    QNetworkReply *reply = transfer->reply;
    if (!reply)
        return;
    // Needed before the offset is used, since a 200 reply resets it. With 400 of 1000 bytes on
    // disk and 200 received, a continued download shows 0.6, a restarted one 0.2.
    decideBody(*transfer, reply);
    // Error pages and refused ranges are not the package: they show no progress.
    if (transfer->body != Transfer::Body::Write)
        return;
    double fraction = 0;
    if (transfer->downloadSize > 0)
        fraction = std::min(1.0, double(received + transfer->offset) / transfer->downloadSize);
    // The first report comes at once, the last one (all received) too, the rest a few a second.
    if (transfer->sinceReport.isValid() && transfer->sinceReport.elapsed() < kProgressReportIntervalMs
        && fraction < 1.0)
        return;
    // Restarts the clock for the next report. Before the first start the timer is invalid, which
    // is what lets the first report through.
    transfer->sinceReport.start();
    emit progressChanged(transfer->id, fraction, QStringLiteral("Downloading"));
}

// Ends the download phase. The order of the checks matters: a cancel or a stopped body also leaves
// an error on the reply, so the transfer's own flags are read before the reply's error. Only a
// complete partial file gets past them all, to be renamed and handed to beginExtract.
void AddonManager::onAddonDownloadFinished(const QString &id, QNetworkReply *reply)
{
    const std::shared_ptr<Transfer> t = m_transfers.value(id);
    // A reply that no longer belongs to the current transfer of this id must not touch its file or
    // its entry.
    if (!t || !t->reply || t->reply != reply)
        return;
    reply->deleteLater();
    decideBody(*t, reply);
    // Takes the last bytes, which may still be in the buffer, before the file is closed.
    moveBody(*t, reply);
    t->file.close();
    const QString partialPath = t->file.fileName();

    // A cancel is no error, so no text is set. The partial file stays, and a later install resumes
    // from it.
    if (t->cancelled) {
        m_transfers.remove(id);
        emit catalogChanged();
        return;
    }
    if (!t->writeError.isEmpty()) {
        // What was written is still the package's start, for a resume once there is room.
        failAddonTransfer(id, QStringLiteral("Cannot write to the download cache: %1").arg(t->writeError));
        return;
    }
    if (t->wrongRange || t->tooLarge) {
        // What the partial file holds cannot be continued; the next attempt starts afresh.
        QFile::remove(partialPath);
        failAddonTransfer(id, t->wrongRange ? kWrongPartText : kTooLargeText);
        return;
    }

    const int httpStatus = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (httpStatus == 416) {
        // The range starts at or past the end: the partial file is complete or too long.
        const ContentRange range = parseContentRange(reply->rawHeader(QByteArrayLiteral("Content-Range")));
        const qint64 total = range.total >= 0 ? range.total : qint64(t->downloadSize);
        const qint64 have = QFileInfo(partialPath).size();
        if (total <= 0 || have != total) {
            if (t->restartedFromZero) {
                // Refused even from nothing: asking again would only repeat the answer.
                failAddonTransfer(id, reply->errorString());
                return;
            }
            // Started again once from an empty file, which sends no range.
            QFile::remove(partialPath);
            // The entry has to go first, because startAddonDownload returns at once for an id that
            // still has one.
            m_transfers.remove(id);
            startAddonDownload(id, false);
            // The new start may have failed and left no entry. The mark goes on the new transfer,
            // so that a second refusal ends in an error instead of a loop.
            if (const std::shared_ptr<Transfer> restarted = m_transfers.value(id))
                restarted->restartedFromZero = true;
            return;
        }
    } else if (reply->error() != QNetworkReply::NoError) {
        m_transfers.remove(id);
        // One retry for each id until a download completes, which clears the mark below. The
        // partial file is kept, so the retry goes on from where it was.
        if (httpStatus == 403 && !m_forbiddenRetried.contains(id)) {
            // Package addresses carry download tickets that expire; a fresh index has new ones.
            m_forbiddenRetried.insert(id);
            if (!m_pendingInstalls.contains(id))
                m_pendingInstalls.append(id);
            emit catalogChanged();
            refresh(true);
            return;
        }
        failAddonTransfer(id, reply->errorString());
        return;
    } else if (t->body != Transfer::Body::Write) {
        // A reply without an error can still carry no package, such as a 204.
        failAddonTransfer(id, QStringLiteral("The download store sent an unexpected reply (HTTP %1)").arg(httpStatus));
        return;
    }

    m_forbiddenRetried.remove(id);
    // QFile::rename does not overwrite, so a package left from before must be removed first.
    QFile::remove(t->packagePath);
    if (!QFile::rename(partialPath, t->packagePath)) {
        failAddonTransfer(id, QStringLiteral("Could not finalise the download"));
        return;
    }
    beginExtract(id, t->packagePath);
}

// Also works for an id without a transfer, where the removal does nothing. It leaves the partial
// file alone; a caller whose file is of no further use deletes it first.
void AddonManager::failAddonTransfer(const QString &id, const QString &text)
{
    m_transfers.remove(id);
    m_errors.insert(id, text);
    setStatus(text);
    emit catalogChanged();
}

// Unpacks on a worker thread while the entry in m_transfers keeps the id busy. The outcome comes
// back through the watcher to onAddonExtractFinished, in the thread of this object.
void AddonManager::beginExtract(const QString &id, const QString &packagePath)
{
    const std::shared_ptr<Transfer> transfer = m_transfers.value(id);
    if (!transfer)
        return;
    transfer->installing = true;
    emit catalogChanged();
    emit progressChanged(id, 0, QStringLiteral("Installing"));

    const QString targetDir = addonInstallDir(id);
    auto *watcher = new QFutureWatcher<ExtractResult>(this);
    connect(watcher, &QFutureWatcherBase::finished, this,
            [this, id, packagePath, watcher] { onAddonExtractFinished(id, packagePath, watcher); });
    if (!isAddonFolderOf(targetDir, id)) {
        // A future that is ready at once sends this refusal down the same path as a failed
        // unpacking, so the package and the transfer are cleaned up in one place.
        watcher->setFuture(QtFuture::makeReadyFuture(
            ExtractResult(false, QStringLiteral("%1 is not a folder of the add-ons folder").arg(targetDir))));
        return;
    }
    // The captures are copies, and the shared pointer keeps the transfer alive for the worker. The
    // worker must not use the manager's members, which belong to the other thread.
    watcher->setFuture(QtConcurrent::run([transfer, packagePath, targetDir]() -> ExtractResult {
        // The index is not signed: the package itself must be the add-on and version it promised,
        // checked before anything is unpacked and again on what the installer verified.
        {
            QFile file(packagePath);
            PackageMetadata header;
            QString error;
            // A file that can't be opened leaves the error text empty, hence the text made here.
            if (!file.open(QIODevice::ReadOnly) || !readPackageHeader(&file, &header, nullptr, &error))
                return {false, error.isEmpty() ? QStringLiteral("cannot open %1").arg(packagePath) : error};
            if (header.id != transfer->id || header.version != transfer->version)
                return {false, QStringLiteral("The package is not the add-on version the store lists")};
        }
        PackageMetadata metadata;
        QString error;
        // The flag is atomic because cancel() sets it from another thread while the installer
        // runs.
        const auto progress = [&transfer](qint64, qint64) { return !transfer->cancelled.load(); };
        if (!installPackage(packagePath, targetDir, progress, &metadata, &error))
            return {false, error};
        if (metadata.id != transfer->id || metadata.version != transfer->version)
            return {false, QStringLiteral("The package is not the add-on version the store lists")};
        // Comes last, so that an add-on is recorded only once it is unpacked and found to be the
        // right one.
        if (!InstalledAddonRegistry::recordInstalled(metadata, &error))
            return {false, error};
        return {true, QString()};
    }));
}

void AddonManager::onAddonExtractFinished(const QString &id, const QString &packagePath,
                                          QFutureWatcher<ExtractResult> *watcher)
{
    watcher->deleteLater();
    const ExtractResult result = watcher->result();
    // Frees the id for a new install, whatever the result.
    const std::shared_ptr<Transfer> transfer = m_transfers.take(id);
    QFile::remove(packagePath);

    // Success is tested before the cancel flag: a cancel that came too late to stop the worker
    // still ends as an installed add-on.
    if (result.first) {
        m_errors.remove(id);
        // Must come before find() and the catalogs' reload, which would otherwise work from the
        // records of before the install.
        InstalledAddonRegistry::reload();
        QStringList kinds;
        if (const std::optional<InstalledAddon> record = InstalledAddonRegistry::find(id)) {
            for (const AddonProvides &provides : record->provides)
                kinds.append(provides.kind);
        }
        reloadAddonKinds(kinds);
        emit catalogChanged();
        return;
    }
    if (!(transfer && transfer->cancelled)) {
        m_errors.insert(id, result.second);
        setStatus(result.second);
    }
    emit catalogChanged();
}

void AddonManager::reloadAddonKinds(const QStringList &kinds)
{
    for (const QString &kind : kinds) {
        if (kind == QLatin1String("fonts"))
            FontCatalog::reload({});
        else if (kind == QLatin1String("emoji-font"))
            EmojiCatalog::reload({});
        else if (kind == QLatin1String("stickers"))
            StickerCatalog::reload({});
        else if (kind == QLatin1String("effects"))
            EffectCatalog::reload();
        else if (kind == QLatin1String("transitions"))
            TransitionCatalog::reload();
        else if (kind == QLatin1String("audio-effects"))
            AudioEffectCatalog::reload({});
        else if (kind == QLatin1String("effect-templates"))
            EffectTemplateCatalog::reload({});
        else if (kind == QLatin1String("onnxruntime") || kind == QLatin1String("onnxruntime-ep"))
            noteRuntimeAddonChanged();
        // Sent after the catalog's reload, so that listeners read the new contents. A kind without
        // a branch above, such as "whisper-model", gets only this signal.
        emit kindChanged(kind);
    }
}

// Serves both phases: a download is stopped by aborting its reply, an unpacking by the flag its
// progress callback reads. The entry is removed by the handler that ends the phase, not here.
void AddonManager::cancel(const QString &id)
{
    const std::shared_ptr<Transfer> transfer = m_transfers.value(id);
    if (!transfer)
        return;
    // Set before the abort, which can run the finished handler at once; without the flag that
    // would report the abort as an error.
    transfer->cancelled = true;
    if (transfer->reply)
        transfer->reply->abort();
}

void AddonManager::uninstall(const QString &id)
{
    const std::optional<InstalledAddon> record = InstalledAddonRegistry::find(id);
    if (!record)
        return;
    // Collected while the record still exists, since the reload further down needs the kinds after
    // it is gone.
    QStringList kinds;
    for (const AddonProvides &provides : record->provides)
        kinds.append(provides.kind);

    const QString dir = addonInstallDir(id);
    // The removal takes a whole tree, so a path that is not this add-on's own folder is left
    // alone. The record is dropped in either case.
    if (isAddonFolderOf(dir, id))
        removeTree(dir);
    else
        qWarning("AddonManager: not removing %s: not a folder of the add-ons folder", qUtf8Printable(dir));
    InstalledAddonRegistry::remove(id, nullptr);
    InstalledAddonRegistry::reload();
    reloadAddonKinds(kinds);
    m_errors.remove(id);
    emit catalogChanged();
}

void AddonManager::purgeCachedPackages()
{
    QDir cache(addonsCacheDir());
    // The pattern leaves out the partial files, which end in ".part", so interrupted downloads can
    // still be resumed. Hidden brings in names that start with a dot.
    const QStringList names = cache.entryList({QStringLiteral("*.tovelpkg")}, QDir::Files | QDir::Hidden);
    for (const QString &name : names)
        cache.remove(name);
}
