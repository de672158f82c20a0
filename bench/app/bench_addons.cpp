// The add-on catalogue, which the interface reads anew after every change, and the download path
// from a loopback HTTPS store into the cache (bytes per second, written to the disk as they arrive).
#include "app/addonmanager.h"
#include "files/installedaddonregistry.h"

#include "support/eventwait.h"
#include "testhttpserver.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QSettings>

#include <memory>

using namespace tovel::test;

namespace {

struct Store {
    TestHttpServer server;
    QByteArray index;
    QByteArray package;

    Store()
    {
        QDir(addonsRootDir()).removeRecursively();
        InstalledAddonRegistry::reload();
        server.start();
        server.setHandler([this](const TestHttpRequest &request) {
            if (request.path() == "/v1/index") {
                TestHttpReply reply;
                reply.body = index;
                return reply;
            }
            return TestHttpServer::serveBytes(request, package);
        });
    }

    void offer(int count, int installedEvery)
    {
        QJsonArray addons;
        for (int i = 0; i < count; ++i) {
            const QString id = QStringLiteral("addon-%1").arg(i);
            addons.append(QJsonObject{
                {"id", id},
                {"version", "1.2.0"},
                {"name", QStringLiteral("Add-on %1").arg(i)},
                {"description", "A pack of things"},
                {"kind", "fonts"},
                {"url", server.url(QStringLiteral("/pkg/%1.tovelpkg").arg(id)).toString()},
                {"downloadSize", double(package.size())},
                {"provides", QJsonArray{QJsonObject{{"kind", "fonts"}, {"items", 4}},
                                        QJsonObject{{"kind", "stickers"}, {"items", 12}}}}});
            if (installedEvery > 0 && i % installedEvery == 0) {
                PackageMetadata metadata;
                metadata.id = id;
                metadata.version = "1.0.0";
                metadata.provides.append(PackageProvides{"fonts", "fonts", 4});
                QDir().mkpath(addonInstallDir(id));
                InstalledAddonRegistry::recordInstalled(metadata, nullptr);
            }
        }
        index = QJsonDocument(QJsonObject{{"schema", 1}, {"addons", addons}}).toJson(QJsonDocument::Compact);
    }

    std::unique_ptr<AddonManager> start()
    {
        AddonManager::Config config = AddonManager::Config::fromSettings();
        config.indexUrl = server.url(QStringLiteral("/v1/index"));
        auto manager = std::make_unique<AddonManager>(config);
        waitUntil([&] { return !manager->refreshing(); });
        return manager;
    }
};

// One read of the catalogue with N entries on offer, a quarter of them installed.
void BM_CatalogRead(benchmark::State &state)
{
    Store store;
    store.offer(int(state.range(0)), 4);
    const auto manager = store.start();
    for (auto _ : state)
        benchmark::DoNotOptimize(manager->catalog());
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_CatalogRead)->Arg(50)->Arg(500)->Unit(benchmark::kMicrosecond);

// A whole download of an N MiB package over loopback HTTPS into the cache. The bytes are no package,
// so the install refuses them at once; the time is the download's.
void BM_Download(benchmark::State &state)
{
    Store store;
    store.package = QByteArray(qsizetype(state.range(0)) << 20, Qt::Uninitialized);
    QRandomGenerator(7).fillRange(reinterpret_cast<quint32 *>(store.package.data()), store.package.size() / 4);
    store.offer(1, 0);
    const auto manager = store.start();
    const QString partial = QDir(addonsCacheDir()).filePath(QStringLiteral("addon-0-1.2.0.tovelpkg.part"));
    for (auto _ : state) {
        QFile::remove(partial);
        manager->install(QStringLiteral("addon-0"));
        waitUntil([&] {
            const QVariantMap row = manager->catalog().first().toMap();
            return row.value("state").toString() == QLatin1String("failed");
        }, 120000);
    }
    state.SetBytesProcessed(state.iterations() * store.package.size());
}
BENCHMARK(BM_Download)->Arg(64)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
