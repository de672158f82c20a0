/*
 * Fetches the store's index, keeps a copy on disk and turns it into catalogue rows and lookups by
 * kind. Construction reads the cached copy and then calls refresh, which decides whether a request
 * is needed. Control then passes between sendIndexRequest and onAddonIndexReply, once per
 * redirect, until a final reply reaches parseAddonIndex. m_refreshing stays set for that whole
 * chain and keeps a second request out. The parsed entries sit in m_indexEntries, and catalog
 * combines them on every call with running transfers, recorded errors and the installed registry.
 */
#include "app/addonmanager.h"

#include "app/addonstorerules.h"
#include "app/versioncompare.h"
#include "files/installedaddonregistry.h"
#include "files/packagefile.h"
#include "files/settingsstore.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSaveFile>

#ifndef TOVEL_ADDON_INDEX_URL
#define TOVEL_ADDON_INDEX_URL ""
#endif

namespace {

// A client id that every build shares; it tells the store which program asks and is no secret.
constexpr char kDefaultClientToken[] = "d0c4e1f7a2b6305e9f8d1c7b4a60e2f3958b7d0a1c4e6f29";
const QString kClientTokenKey = QStringLiteral("addons/clientToken");
constexpr qint64 kIndexFreshSeconds = 6 * 60 * 60;
// One refresh sends at most eleven requests: the first one and ten redirects.
constexpr int kMaxIndexRedirects = 10;

// These codes name another address to fetch; 304, though also in the 3xx range, does not and is
// left out.
bool isRedirectStatus(int status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// A missing port counts as 80 for http and as 443 otherwise, so under https a host without a port
// matches the same host with port 443, but not with 8443.
bool sameHost(const QUrl &a, const QUrl &b)
{
    return a.host().compare(b.host(), Qt::CaseInsensitive) == 0
        && a.port(a.scheme() == QLatin1String("http") ? 80 : 443)
               == b.port(b.scheme() == QLatin1String("http") ? 80 : 443);
}

} // namespace

AddonManager::Config AddonManager::Config::fromSettings()
{
    Config config;
    config.indexUrl = QUrl(QString::fromUtf8(TOVEL_ADDON_INDEX_URL));
    const QString token = SettingsStore::value(kClientTokenKey, QString::fromLatin1(kDefaultClientToken)).toString();
    // Blanks or a line break around a stored token must not get into the header value. A setting
    // of blanks only becomes empty, and sendIndexRequest then leaves the header out.
    config.clientToken = token.trimmed().toUtf8();
    return config;
}

AddonManager::AddonManager(QObject *parent) : AddonManager(Config::fromSettings(), parent) {}

AddonManager::AddonManager(const Config &config, QObject *parent)
    : QObject(parent), m_config(config), m_networkManager(new QNetworkAccessManager(this))
{
    QDir().mkpath(addonsCacheDir());
    purgeCachedPackages();
    // The cached index is read whatever its age, so the catalogue can have rows before a reply
    // arrives, or when the store can't be reached.
    QFile cached(addonIndexCachePath());
    if (cached.open(QIODevice::ReadOnly))
        parseAddonIndex(cached.readAll(), true);
    refresh(false);
}

AddonManager::~AddonManager() = default;

QString AddonManager::addonIndexCachePath()
{
    return QDir(addonsRootDir()).filePath(QStringLiteral("index.json"));
}

bool AddonManager::storeAvailable() const
{
    return isAcceptedStoreUrl(m_config.indexUrl);
}

void AddonManager::setStatus(const QString &text)
{
    if (m_status == text)
        return;
    m_status = text;
    emit statusChanged();
}

void AddonManager::setRefreshing(bool refreshing)
{
    if (m_refreshing == refreshing)
        return;
    m_refreshing = refreshing;
    emit refreshingChanged();
}

void AddonManager::refresh(bool force)
{
    // Even a forced refresh gives way to a request that is still under way, redirects included.
    if (m_refreshing)
        return;
    if (!storeAvailable()) {
        setStatus(QStringLiteral("Downloads aren’t available in this version."));
        return;
    }
    if (!force) {
        // A cache file written two hours ago gives 7200, below the limit of 21600, so nothing is
        // sent; at exactly six hours the index is fetched again.
        const QFileInfo cached(addonIndexCachePath());
        if (cached.exists()
            && cached.lastModified().secsTo(QDateTime::currentDateTime()) < kIndexFreshSeconds)
            return;
    }
    // Every path through onAddonIndexReply that doesn't follow a redirect must clear this again,
    // or no later refresh would get past the check at the top.
    setRefreshing(true);
    sendIndexRequest(m_config.indexUrl, kMaxIndexRedirects);
}

void AddonManager::sendIndexRequest(const QUrl &url, int redirectsLeft)
{
    QNetworkRequest request(url);
    // Redirects are followed here rather than by the network layer, so that the client id reaches
    // the store's own host only.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    // Each hop is compared with the configured address, not with the hop before it, so a redirect
    // to another host goes out without the id.
    if (sameHost(url, m_config.indexUrl) && !m_config.clientToken.isEmpty())
        request.setRawHeader(QByteArrayLiteral("X-Tovel-Client"), m_config.clientToken);
    // A timeout aborts the reply, which still emits finished, so it reaches onAddonIndexReply as
    // an error and the refreshing flag is cleared there.
    request.setTransferTimeout(m_config.indexTimeoutMs);
    QNetworkReply *reply = m_networkManager->get(request);
    connect(reply, &QNetworkReply::finished, this,
            [this, reply, redirectsLeft] { onAddonIndexReply(reply, redirectsLeft); });
}

void AddonManager::onAddonIndexReply(QNetworkReply *reply, int redirectsLeft)
{
    // Deletion waits for the event loop, so the reply can still be read below, and every return
    // path is covered.
    reply->deleteLater();

    const int httpStatus = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QUrl location = reply->attribute(QNetworkRequest::RedirectionTargetAttribute).toUrl();
    // Under the manual policy a redirect finishes without an error, so it has to be recognised
    // before the reply is taken for an index.
    if (reply->error() == QNetworkReply::NoError && isRedirectStatus(httpStatus) && location.isValid()) {
        // The location may be relative: "index2" in a reply from "/v1/index" becomes "/v1/index2"
        // on the same host.
        const QUrl target = reply->url().resolved(location);
        // Tested apart from isAcceptedStoreUrl, which in test builds also takes http to a loopback
        // host and would let a step down from https through.
        const bool lessSafe = reply->url().scheme() == QLatin1String("https")
            && target.scheme() != QLatin1String("https");
        if (redirectsLeft > 0 && !lessSafe && isAcceptedStoreUrl(target)) {
            sendIndexRequest(target, redirectsLeft - 1);
            return;
        }
        setRefreshing(false);
        setStatus(QStringLiteral("Couldn’t reach the download store: %1")
                      .arg(redirectsLeft > 0 ? QStringLiteral("refused redirect") : QStringLiteral("too many redirects")));
        return;
    }

    setRefreshing(false);
    // HTTP failures such as 404 are also reported as a reply error, so the status code needs no
    // check of its own. Pending installs stay queued for a later refresh.
    if (reply->error() != QNetworkReply::NoError) {
        setStatus(QStringLiteral("Couldn’t reach the download store: %1").arg(reply->errorString()));
        return;
    }

    const QByteArray body = reply->readAll();
    // After a refusal parseAddonIndex has already set the status text, and the cache file and the
    // pending installs stay as they were.
    if (!parseAddonIndex(body, false))
        return;
    // Only an accepted index replaces the cached one, so that a bad reply cannot spoil a good cache.
    QSaveFile cache(addonIndexCachePath());
    // QSaveFile replaces the target only at commit, so an interrupted write leaves the old index
    // whole.
    if (cache.open(QIODevice::WriteOnly)) {
        cache.write(body);
        cache.commit();
    }
    setStatus(QString());

    // The list is copied and emptied first, so the loop doesn't depend on a member that a started
    // download might change. Passing false makes an id that is still unlisted fail instead of
    // waiting again.
    const QStringList pending = m_pendingInstalls;
    m_pendingInstalls.clear();
    for (const QString &id : pending)
        startAddonDownload(id, false);
}

bool AddonManager::parseAddonIndex(const QByteArray &bytes, bool fromCache)
{
    // Broken JSON and a top level that is no object both give an empty object, whose schema reads
    // as 0, so this one test refuses them too. It comes before the clearing below, so a refused
    // document leaves the loaded entries alone.
    const QJsonObject root = QJsonDocument::fromJson(bytes).object();
    if (root.value(QStringLiteral("schema")).toInt(0) != 1) {
        if (!fromCache)
            setStatus(QStringLiteral("The download store returned something this version can’t read."));
        return false;
    }

    const QString platform = platformTag();
    m_indexEntries.clear();
    const QJsonArray addons = root.value(QStringLiteral("addons")).toArray();
    for (qsizetype i = 0; i < addons.size(); ++i) {
        // An element that is no object turns into an empty one and is skipped for its empty id.
        const QJsonObject entry = addons.at(i).toObject();
        // Ids and versions name folders and files of the add-ons folder; the index is not signed.
        if (!isStrictAddonId(entry.value(QStringLiteral("id")).toString())
            || !isStrictAddonVersion(entry.value(QStringLiteral("version")).toString())) {
            qWarning("AddonManager: skip index entry %lld: unsafe id or version", qlonglong(i));
            continue;
        }
        const QJsonArray platforms = entry.value(QStringLiteral("platforms")).toArray();
        // An entry that names no platform fits all of them; otherwise this platform's tag has to
        // be in its list.
        if (platforms.isEmpty() || platforms.contains(QJsonValue(platform)))
            m_indexEntries.append(entry);
    }
    emit catalogChanged();
    return true;
}

QStringList AddonManager::addonKindsOf(const QJsonObject &entry)
{
    QStringList kinds;
    const QJsonArray provides = entry.value(QStringLiteral("provides")).toArray();
    for (const QJsonValue &value : provides) {
        const QString kind = value.toObject().value(QStringLiteral("kind")).toString();
        if (!kind.isEmpty())
            kinds.append(kind);
    }
    // An entry without usable "provides" falls back to its own kind, even if that is an empty
    // string, so callers can rely on at least one element.
    if (kinds.isEmpty())
        kinds.append(entry.value(QStringLiteral("kind")).toString());
    return kinds;
}

QVariantList AddonManager::catalog() const
{
    QVariantList rows;
    rows.reserve(m_indexEntries.size());
    for (const QJsonObject &entry : m_indexEntries) {
        const QString id = entry.value(QStringLiteral("id")).toString();
        const QString version = entry.value(QStringLiteral("version")).toString();
        const std::optional<InstalledAddon> installed = InstalledAddonRegistry::find(id);
        const QString installedVersion = installed ? installed->version : QString();

        QString state = QStringLiteral("available");
        // The order of the tests sets the precedence: a transfer hides an old error, and an error
        // hides the installed state. An update that failed therefore shows "failed", while
        // "installedVersion" still names the version in place.
        if (const auto transfer = m_transfers.value(id)) {
            state = transfer->installing ? QStringLiteral("installing") : QStringLiteral("downloading");
        } else if (m_errors.contains(id)) {
            state = QStringLiteral("failed");
        } else if (installed) {
            // An installed version equal to or above the listed one counts as installed, so going
            // back to an older one isn't offered as an update.
            state = compareVersions(installedVersion, version) < 0 ? QStringLiteral("update-available")
                                                                   : QStringLiteral("installed");
        }

        int items = 0;
        const QJsonArray provides = entry.value(QStringLiteral("provides")).toArray();
        for (const QJsonValue &value : provides)
            items += value.toObject().value(QStringLiteral("items")).toInt(0);
        const QJsonArray platforms = entry.value(QStringLiteral("platforms")).toArray();

        QVariantMap row;
        row.insert(QStringLiteral("id"), id);
        row.insert(QStringLiteral("name"), entry.value(QStringLiteral("name")).toString());
        row.insert(QStringLiteral("description"), entry.value(QStringLiteral("description")).toString());
        row.insert(QStringLiteral("details"), entry.value(QStringLiteral("details")).toString());
        row.insert(QStringLiteral("author"), entry.value(QStringLiteral("author")).toString());
        row.insert(QStringLiteral("license"), entry.value(QStringLiteral("license")).toString());
        row.insert(QStringLiteral("kind"), entry.value(QStringLiteral("kind")).toString());
        row.insert(QStringLiteral("kinds"), addonKindsOf(entry));
        row.insert(QStringLiteral("version"), version);
        row.insert(QStringLiteral("installedVersion"), installedVersion);
        // Read as a double because toInt would fall back to its default for sizes beyond the range
        // of int, about 2 GB.
        row.insert(QStringLiteral("downloadSize"), entry.value(QStringLiteral("downloadSize")).toDouble(0));
        row.insert(QStringLiteral("installedSize"), entry.value(QStringLiteral("installedSize")).toDouble(0));
        row.insert(QStringLiteral("items"), items);
        row.insert(QStringLiteral("state"), state);
        row.insert(QStringLiteral("error"), m_errors.value(id));
        row.insert(QStringLiteral("platform"), platforms.isEmpty() ? QString() : platforms.first().toString());
        rows.append(row);
    }
    return rows;
}

bool AddonManager::hasKind(const QString &kind) const
{
    // Asks what is installed, whereas firstAddonForKind searches what the store's index offers.
    return !InstalledAddonRegistry::rootsProviding(kind).isEmpty();
}

QString AddonManager::firstAddonForKind(const QString &kind) const
{
    // The first match in index order wins; the result is empty when no entry provides the kind or
    // no index is loaded.
    for (const QJsonObject &entry : m_indexEntries) {
        if (addonKindsOf(entry).contains(kind))
            return entry.value(QStringLiteral("id")).toString();
    }
    return QString();
}
