#pragma once

#include <QObject>
#include <QString>
#include <QUrl>

class QNetworkAccessManager;
class QNetworkReply;

// Asks the code-hosting service's release API for the newest published release and tells whether it
// is newer than the running version: by itself at most once a day, a few seconds after start-up and
// silently, or at once with a visible outcome when the user asks. One instance lives on the GUI
// thread; QML reaches it as "Updates".
class UpdateChecker : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool supported READ supported CONSTANT)
    Q_PROPERTY(bool enabled READ enabled WRITE setEnabled NOTIFY enabledChanged)
    Q_PROPERTY(bool checking READ checking NOTIFY checkingChanged)
    Q_PROPERTY(bool updateAvailable READ updateAvailable NOTIFY resultChanged)
    Q_PROPERTY(QString currentVersion READ currentVersion CONSTANT)
    Q_PROPERTY(QString latestVersion READ latestVersion NOTIFY resultChanged)
    Q_PROPERTY(QString releaseNotes READ releaseNotes NOTIFY resultChanged)
    Q_PROPERTY(QString releaseUrl READ releaseUrl NOTIFY resultChanged)
    Q_PROPERTY(QString status READ status NOTIFY statusChanged)

public:
    struct Config {
        // The service's latest-release resource; empty: no check is ever made.
        QUrl releaseUrl;
        QString currentVersion = QStringLiteral("0.1.1");
        int timeoutMs = 15000;
        // How long after start-up the daily check runs.
        int startDelayMs = 5000;

        // The build's release address and version.
        static Config fromBuild();
    };

    explicit UpdateChecker(QObject *parent = nullptr);
    explicit UpdateChecker(const Config &config, QObject *parent = nullptr);

    bool supported() const { return !m_config.releaseUrl.isEmpty(); }
    bool enabled() const;
    void setEnabled(bool enabled);
    bool checking() const { return m_checking; }
    bool updateAvailable() const { return !m_latestVersion.isEmpty() && m_latestVersion != m_skippedVersion; }
    QString currentVersion() const { return m_config.currentVersion; }
    QString latestVersion() const { return m_latestVersion; }
    QString releaseNotes() const { return m_releaseNotes; }
    QString releaseUrl() const { return m_releaseUrl; }
    QString status() const { return m_status; }

    Q_INVOKABLE void checkNow();
    Q_INVOKABLE void skipVersion();
    Q_INVOKABLE void openDownloadPage();

signals:
    void enabledChanged();
    void checkingChanged();
    void resultChanged();
    void statusChanged();

private:
    void startUpdateRequest(bool manual);
    void onUpdateReply(QNetworkReply *reply, bool manual);
    void parseReleaseJson(const QByteArray &body, bool manual);
    void setStatus(const QString &text);
    void setChecking(bool checking);

    Config m_config;
    bool m_checking = false;
    QString m_latestVersion;
    QString m_releaseNotes;
    QString m_releaseUrl;
    QString m_skippedVersion;
    QString m_status;
    QNetworkAccessManager *m_networkManager = nullptr;
};
