#pragma once

#include "app/addonmanager.h"
#include "files/installedaddonregistry.h"
#include "files/packagesignature.h"

#include "support/eventwait.h"
#include "testhttpserver.h"
#include "testpackagebuilder.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>

#include <functional>
#include <memory>
#include <optional>

namespace tovel::test {

// Runs the event loop for a while, for checks that something does not happen.
inline void spinEvents(int milliseconds)
{
    waitUntil([] { return false; }, milliseconds);
}

// A loopback store: the index at "/v1/index" built from `addons`, package files served with ranges
// from `files`, and a hook that may answer a request first. The add-ons folder, the registry and the
// settings start empty, and packages are verified with a key made for the test.
class AddonStoreTest : public ::testing::Test {
protected:
    using Override = std::function<std::optional<TestHttpReply>(const TestHttpRequest &)>;

    void SetUp() override
    {
        QDir(addonsRootDir()).removeRecursively();
        InstalledAddonRegistry::reload();
        QSettings().clear();
        key = Ed25519KeyPair::generate();
        ASSERT_TRUE(key.isValid());
        setPackageVerifyKeyForTesting(key.publicKey());
        ASSERT_TRUE(server.start());
        server.setHandler([this](const TestHttpRequest &request) { return handle(request); });
    }

    void TearDown() override
    {
        manager.reset();
        setPackageVerifyKeyForTesting(QByteArray());
    }

    TestHttpReply handle(const TestHttpRequest &request)
    {
        if (override_) {
            if (std::optional<TestHttpReply> reply = override_(request))
                return *reply;
        }
        if (request.path() == "/v1/index") {
            TestHttpReply reply;
            reply.addHeader("Content-Type", "application/json");
            reply.body = indexBody();
            return reply;
        }
        if (files.contains(request.path()))
            return TestHttpServer::serveBytes(request, files.value(request.path()));
        return TestHttpReply{404};
    }

    QByteArray indexBody() const
    {
        return QJsonDocument(QJsonObject{{QStringLiteral("schema"), schema}, {QStringLiteral("addons"), addons}})
            .toJson(QJsonDocument::Compact);
    }

    AddonManager::Config storeConfig() const
    {
        AddonManager::Config config = AddonManager::Config::fromSettings();
        config.indexUrl = server.url(QStringLiteral("/v1/index"));
        return config;
    }

    // A manager on the test store, after its first index reply.
    AddonManager &startManager()
    {
        manager = std::make_unique<AddonManager>(storeConfig());
        EXPECT_TRUE(waitUntil([this] { return !manager->refreshing(); }));
        return *manager;
    }

    QVariantMap row(const QString &id) const
    {
        for (const QVariant &value : manager->catalog()) {
            const QVariantMap map = value.toMap();
            if (map.value(QStringLiteral("id")).toString() == id)
                return map;
        }
        return QVariantMap();
    }

    QString state(const QString &id) const { return row(id).value(QStringLiteral("state")).toString(); }

    // An index entry whose package is served at "/pkg/<id>.tovelpkg".
    QJsonObject entry(const QString &id, const QString &version, const QByteArray &package = QByteArray()) const
    {
        QJsonObject object{{QStringLiteral("id"), id},
                           {QStringLiteral("version"), version},
                           {QStringLiteral("name"), QStringLiteral("Add-on %1").arg(id)},
                           {QStringLiteral("kind"), QStringLiteral("fonts")},
                           {QStringLiteral("url"), server.url(QStringLiteral("/pkg/%1.tovelpkg").arg(id)).toString()}};
        if (!package.isEmpty())
            object.insert(QStringLiteral("downloadSize"), double(package.size()));
        return object;
    }

    static QString cachePath(const QString &name) { return QDir(addonsCacheDir()).filePath(name); }

    TestHttpServer server;
    Ed25519KeyPair key;
    int schema = 1;
    QJsonArray addons;
    QHash<QByteArray, QByteArray> files;
    Override override_;
    std::unique_ptr<AddonManager> manager;
};

} // namespace tovel::test
