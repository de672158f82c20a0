/*
 * Runs one request at a time through startUpdateRequest, onUpdateReply and parseReleaseJson, with
 * a manual flag carried along that decides whether the outcome is shown as status text. The
 * constructor may schedule the automatic check; checkNow starts the manual one. The enabled
 * switch, the time of the last answered check and the skipped version live in SettingsStore, while
 * the release found is held in memory only.
 */
#include "app/updatechecker.h"

#include "app/versioncompare.h"
#include "files/settingsstore.h"

#include <QDateTime>
#include <QDesktopServices>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

#ifndef TOVEL_RELEASE_URL
// With no address defined by the build the URL is empty, so supported() is false and no request
// starts.
#define TOVEL_RELEASE_URL ""
#endif

namespace {

const QString kEnabledKey = QStringLiteral("updates/enabled");
const QString kLastCheckKey = QStringLiteral("updates/lastCheck");
const QString kSkippedVersionKey = QStringLiteral("updates/skippedVersion");
constexpr qint64 kCheckIntervalSeconds = 24 * 60 * 60;

} // namespace

UpdateChecker::Config UpdateChecker::Config::fromBuild()
{
    Config config;
    config.releaseUrl = QUrl(QString::fromUtf8(TOVEL_RELEASE_URL));
    return config;
}

UpdateChecker::UpdateChecker(QObject *parent) : UpdateChecker(Config::fromBuild(), parent) {}

UpdateChecker::UpdateChecker(const Config &config, QObject *parent)
    : QObject(parent), m_config(config), m_networkManager(new QNetworkAccessManager(this))
{
    m_skippedVersion = SettingsStore::value(kSkippedVersionKey).toString();
    if (!supported() || !enabled())
        return;
    // With no valid time stored, the check is due. One made 23 hours ago holds it back; one made
    // 25 hours ago does not.
    const QDateTime lastCheck = SettingsStore::value(kLastCheckKey).toDateTime();
    if (lastCheck.isValid() && lastCheck.secsTo(QDateTime::currentDateTimeUtc()) < kCheckIntervalSeconds)
        return;
    // With this object as the timer's context, the call is dropped if the checker is destroyed
    // during the delay.
    QTimer::singleShot(m_config.startDelayMs, this, [this] { startUpdateRequest(false); });
}

bool UpdateChecker::enabled() const
{
    // Checks count as enabled until a choice has been stored.
    return SettingsStore::value(kEnabledKey, true).toBool();
}

void UpdateChecker::setEnabled(bool enabled)
{
    if (enabled == this->enabled())
        return;
    SettingsStore::setValue(kEnabledKey, enabled);
    emit enabledChanged();
}

void UpdateChecker::setStatus(const QString &text)
{
    if (m_status == text)
        return;
    m_status = text;
    emit statusChanged();
}

void UpdateChecker::setChecking(bool checking)
{
    if (m_checking == checking)
        return;
    m_checking = checking;
    emit checkingChanged();
}

void UpdateChecker::checkNow()
{
    // Asking by hand forgets the skipped version, here and in the settings, so that the same
    // release can be offered again.
    if (!m_skippedVersion.isEmpty()) {
        m_skippedVersion.clear();
        SettingsStore::remove(kSkippedVersionKey);
    }
    startUpdateRequest(true);
}

void UpdateChecker::skipVersion()
{
    if (m_latestVersion.isEmpty())
        return;
    // updateAvailable() turns false once both versions match, while the release details stay
    // readable. A later release with another version is offered as usual.
    m_skippedVersion = m_latestVersion;
    SettingsStore::setValue(kSkippedVersionKey, m_skippedVersion);
    emit resultChanged();
}

void UpdateChecker::openDownloadPage()
{
    if (m_releaseUrl.isEmpty())
        return;
    // The address comes from the reply: only a web page over https is handed to the desktop, never a
    // file, a program's own scheme or plain http.
    const QUrl url(m_releaseUrl, QUrl::StrictMode);
    if (!url.isValid() || url.scheme() != QLatin1String("https") || url.host().isEmpty()) {
        qWarning("UpdateChecker: not opening a release page that is not an https address");
        return;
    }
    QDesktopServices::openUrl(url);
}

void UpdateChecker::startUpdateRequest(bool manual)
{
    // m_checking is set below and cleared in onUpdateReply, so a second call while a request is
    // running does nothing.
    if (m_checking || m_config.releaseUrl.isEmpty())
        return;
    setChecking(true);
    setStatus(QString());

    QNetworkRequest request(m_config.releaseUrl);
    request.setHeader(QNetworkRequest::UserAgentHeader, QStringLiteral("Tovel/") + m_config.currentVersion);
    request.setRawHeader(QByteArrayLiteral("Accept"), QByteArrayLiteral("application/vnd.github+json"));
    request.setRawHeader(QByteArrayLiteral("X-GitHub-Api-Version"), QByteArrayLiteral("2022-11-28"));
    // Redirects are followed except from https to http.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    // A stalled transfer is aborted and still emits finished, which lets m_checking be cleared.
    request.setTransferTimeout(m_config.timeoutMs);
    QNetworkReply *reply = m_networkManager->get(request);
    connect(reply, &QNetworkReply::finished, this, [this, reply, manual] { onUpdateReply(reply, manual); });
}

void UpdateChecker::onUpdateReply(QNetworkReply *reply, bool manual)
{
    // Deletion waits for the event loop, so the reply can still be read in the rest of this
    // method.
    reply->deleteLater();
    setChecking(false);
    if (reply->error() != QNetworkReply::NoError) {
        // An automatic check fails silently and, as nothing is recorded, runs again at the next start.
        if (manual)
            setStatus(tr("Couldn’t check for updates: %1").arg(reply->errorString()));
        return;
    }
    // Any reply without a network error counts as the day's check, manual or automatic, even if
    // its body is then rejected.
    SettingsStore::setValue(kLastCheckKey, QDateTime::currentDateTimeUtc());
    parseReleaseJson(reply->readAll(), manual);
}

void UpdateChecker::parseReleaseJson(const QByteArray &body, bool manual)
{
    // A body that is not a JSON object gives an empty object, whose missing tag fails the test
    // below.
    const QJsonObject release = QJsonDocument::fromJson(body).object();
    const QJsonValue tag = release.value(QStringLiteral("tag_name"));
    const bool accepted = tag.isString() && !tag.toString().isEmpty()
        && !release.value(QStringLiteral("draft")).toBool(false)
        && !release.value(QStringLiteral("prerelease")).toBool(false);
    // A rejected reply leaves the result of an earlier check in place.
    if (!accepted) {
        if (manual)
            setStatus(tr("Couldn’t check for updates: unexpected response."));
        return;
    }

    // "v0.2.0" becomes "0.2.0", the form in which currentVersion is written.
    QString version = tag.toString();
    if (version.startsWith(QLatin1Char('v')))
        version.remove(0, 1);

    // A negative result means the running version is the older one. The fields are set before
    // resultChanged, because its listeners read them back.
    if (compareVersions(m_config.currentVersion, version) < 0) {
        m_latestVersion = version;
        m_releaseNotes = release.value(QStringLiteral("body")).toString();
        m_releaseUrl = release.value(QStringLiteral("html_url")).toString();
        emit resultChanged();
        if (manual)
            setStatus(tr("Tovel %1 is available.").arg(version));
    } else {
        // An empty latest version makes updateAvailable() false and skipVersion() do nothing; the
        // empty address does the same for openDownloadPage().
        m_latestVersion.clear();
        m_releaseNotes.clear();
        m_releaseUrl.clear();
        emit resultChanged();
        if (manual)
            setStatus(tr("Tovel %1 is the latest version.").arg(m_config.currentVersion));
    }
}
