#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>
#include <QFutureWatcher>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariantList>

#include <atomic>
#include <memory>

class QNetworkAccessManager;
class QNetworkReply;

// The client of the add-on store: it fetches and caches the store's index, lists the add-ons on
// offer for this platform with their install states, downloads, verifies and installs packages into
// the add-ons folder, removes them again, and offers the choice of AI acceleration. One instance
// lives on the GUI thread for the life of the process; QML reaches it as "Addons".
class AddonManager : public QObject {
    Q_OBJECT
    // A variant, not a list: QML turns a list property into a view that reads the property again
    // on every access of an element, and each read builds the catalogue anew; a variant arrives as
    // one plain array per read.
    Q_PROPERTY(QVariant catalog READ catalogValue NOTIFY catalogChanged)
    Q_PROPERTY(QString status READ status NOTIFY statusChanged)
    Q_PROPERTY(bool refreshing READ refreshing NOTIFY refreshingChanged)
    // False in a build without a store address: nothing can be downloaded at all.
    Q_PROPERTY(bool storeAvailable READ storeAvailable CONSTANT)

public:
    // Where the store is and how it is asked.
    struct Config {
        // The store's index resource ("/v1/index"); empty, or an address that is not https, leaves the
        // store unavailable.
        QUrl indexUrl;
        // A client id, no secret; sent only to the index's own host.
        QByteArray clientToken;
        // How long the index request may go without receiving anything before it is given up.
        int indexTimeoutMs = 30000;

        // The build's index address and the token from the setting "addons/clientToken", whose default
        // is the token every build shares.
        static Config fromSettings();
    };

    // One download, and then the install of what it downloaded.
    struct Transfer {
        enum class Body { Undecided, Write, Discard };

        QString id;
        QString version;
        QString packagePath;
        QPointer<QNetworkReply> reply;
        QFile file;
        std::atomic_bool cancelled{false};
        bool installing = false;
        // Bytes of the partial file that the reply continues; 0 once a full body replaced them.
        qint64 offset = 0;
        double downloadSize = 0;
        // Whether the reply's body belongs in the partial file, decided once its status is known.
        Body body = Body::Undecided;
        bool wrongRange = false;
        // Bytes of this reply written to the partial file.
        qint64 written = 0;
        // Why the partial file took no more bytes; empty while writes succeed.
        QString writeError;
        // The reply went past the index's "downloadSize": it is not the package the index lists.
        bool tooLarge = false;
        // This download already began again from nothing after a refused range.
        bool restartedFromZero = false;
        // Since the last progress report: the lists that show the progress need a few reports a
        // second, fewer than the network layer sends.
        QElapsedTimer sinceReport;

        // Something ended the body early: the reply is aborted and the transfer fails.
        bool bodyStopped() const { return wrongRange || tooLarge || !writeError.isEmpty(); }
    };

    explicit AddonManager(QObject *parent = nullptr);
    explicit AddonManager(const Config &config, QObject *parent = nullptr);
    ~AddonManager() override;

    QVariantList catalog() const;
    QVariant catalogValue() const { return catalog(); }
    QString status() const { return m_status; }
    bool refreshing() const { return m_refreshing; }
    bool storeAvailable() const;

    Q_INVOKABLE void refresh(bool force);
    Q_INVOKABLE void refresh() { refresh(false); }
    Q_INVOKABLE void install(const QString &id);
    Q_INVOKABLE void cancel(const QString &id);
    Q_INVOKABLE void uninstall(const QString &id);
    Q_INVOKABLE bool hasKind(const QString &kind) const;
    Q_INVOKABLE QString firstAddonForKind(const QString &kind) const;
    Q_INVOKABLE bool runtimeAvailable() const;
    Q_INVOKABLE QVariantList accelerationOptions() const;
    Q_INVOKABLE QString acceleration() const;
    Q_INVOKABLE void setAcceleration(const QString &variant);
    Q_INVOKABLE bool runtimeRestartRequired() const { return m_restartRequired; }

    // The cached index, "index.json" in the add-ons folder.
    static QString addonIndexCachePath();
    // The kinds an index entry provides, never empty: those of its "provides", else its own "kind".
    static QStringList addonKindsOf(const QJsonObject &entry);

signals:
    void catalogChanged();
    void statusChanged();
    void refreshingChanged();
    void progressChanged(const QString &id, double fraction, const QString &phase);
    void kindChanged(const QString &kind);

private:
    using ExtractResult = QPair<bool, QString>;

    void sendIndexRequest(const QUrl &url, int redirectsLeft);
    void onAddonIndexReply(QNetworkReply *reply, int redirectsLeft);
    // True when the document was accepted.
    bool parseAddonIndex(const QByteArray &bytes, bool fromCache);
    void setStatus(const QString &text);
    void setRefreshing(bool refreshing);

    // queueIfUnlisted: an id the index lacks waits for the next accepted index; otherwise it fails.
    void startAddonDownload(const QString &id, bool queueIfUnlisted);
    void onAddonDownloadData(const std::shared_ptr<Transfer> &transfer);
    void onAddonDownloadProgress(const std::shared_ptr<Transfer> &transfer, qint64 received);
    void onAddonDownloadFinished(const QString &id, QNetworkReply *reply);
    void failAddonTransfer(const QString &id, const QString &text);
    void beginExtract(const QString &id, const QString &packagePath);
    void onAddonExtractFinished(const QString &id, const QString &packagePath,
                                QFutureWatcher<ExtractResult> *watcher);
    void reloadAddonKinds(const QStringList &kinds);
    // A runtime or provider add-on came or went: one already loaded stays until the next start.
    void noteRuntimeAddonChanged();
    void purgeCachedPackages();

    Config m_config;
    QString m_status;
    bool m_refreshing = false;
    QList<QJsonObject> m_indexEntries;
    QHash<QString, std::shared_ptr<Transfer>> m_transfers;
    QHash<QString, QString> m_errors;
    QStringList m_pendingInstalls;
    QSet<QString> m_forbiddenRetried;
    bool m_restartRequired = false;
    QNetworkAccessManager *m_networkManager = nullptr;
};
