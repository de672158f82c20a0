/*
 * Checks how AddonManager turns the store's index into catalogue rows, when it reuses the cached
 * copy, what it does with replies it can't use, and where it sends the client token. A test fills
 * the fixture's addons, may change schema or override_ to alter the reply, then builds a manager
 * and compares its rows, status and request counts. The helpers prepare the disk, and the tests
 * call them before the manager is built because its constructor already reads the cached index and
 * may start a request. The server outlives a manager within a test, so request counts add up
 * across refreshes and managers.
 */
#include "app/addonmanager.h"
#include "files/installedaddonregistry.h"
#include "files/packagefile.h"

#include "addonstorefixture.h"
#include "support/messagecapture.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QFileInfo>
#include <QSaveFile>
#include <QSignalSpy>

using namespace tovel::test;

namespace {

// A platform tag of this build's system that is not this build's.
QString otherPlatformTag()
{
    // The part before the first dash is kept and only the architecture is swapped: "linux-x64"
    // gives "linux-arm64", and "linux-arm64" gives "linux-x64". The result therefore differs from
    // this build's tag by architecture alone, which shows that matching the system is not enough
    // to be listed.
    const QString tag = platformTag();
    const QString system = tag.left(tag.indexOf(QLatin1Char('-')));
    return tag.endsWith(QLatin1String("-arm64")) ? system + QStringLiteral("-x64") : system + QStringLiteral("-arm64");
}

// Records an installed add-on whose provided folders exist.
void recordInstalled(const QString &id, const QString &version, const QStringList &kinds)
{
    PackageMetadata metadata;
    metadata.id = id;
    metadata.version = version;
    metadata.name = id;
    for (const QString &kind : kinds) {
        // Each kind also serves as its folder name, so the loop creates the very folder that the
        // metadata points to.
        metadata.provides.append(PackageProvides{kind, kind, 1});
        // A failed ASSERT leaves only this helper, not the calling test, which is marked as failed
        // but runs on.
        ASSERT_TRUE(QDir().mkpath(QDir(addonInstallDir(id)).filePath(kind)));
    }
    QString error;
    ASSERT_TRUE(InstalledAddonRegistry::recordInstalled(metadata, &error)) << error.toStdString();
}

// Puts body in place as the cached index and makes it look ageSeconds old, so tests can cross the
// age limit without waiting. The age lives in the file's modification time: 5 * 3600 sets it five
// hours back.
void writeCachedIndex(const QByteArray &body, qint64 ageSeconds)
{
    ASSERT_TRUE(QDir().mkpath(addonsRootDir()));
    QSaveFile file(AddonManager::addonIndexCachePath());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(body);
    // QSaveFile writes to a temporary file, so nothing exists under the cache path until commit()
    // succeeds. The commit also leaves a current modification time, which is why the age is set
    // afterwards.
    ASSERT_TRUE(file.commit());
    QFile touched(AddonManager::addonIndexCachePath());
    // ReadWrite keeps the content just written, where WriteOnly would truncate it. The file has to
    // be open for setFileTime() to work.
    ASSERT_TRUE(touched.open(QIODevice::ReadWrite));
    ASSERT_TRUE(touched.setFileTime(QDateTime::currentDateTime().addSecs(-ageSeconds), QFileDevice::FileModificationTime));
}

// Compared as a whole with the manager's status, so the typographic apostrophe has to match too.
const QString kUnreadable = QStringLiteral("The download store returned something this version can’t read.");

} // namespace

// Adds nothing to the store fixture; it gives these tests a suite name of their own.
class AddonIndexTest : public AddonStoreTest {};

TEST_F(AddonIndexTest, CatalogueListsThisPlatformsEntriesWithTheirStates)
{
    QJsonObject everywhere = entry("everywhere", "1.0.0");
    everywhere.insert("description", "d");
    everywhere.insert("details", "more");
    everywhere.insert("author", "A. Author");
    everywhere.insert("license", "OFL-1.1");
    everywhere.insert("downloadSize", 2048);
    everywhere.insert("installedSize", 4096);
    // An empty platform list means no restriction, so the entry is listed on each build and its
    // row has an empty platform.
    everywhere.insert("platforms", QJsonArray());
    // A repeated kind and an empty one, to pin down how they are summed up: the empty kind is left
    // out of "kinds", the repeat stays, and the items of all three count, 3 + 2 + 1 = 6.
    everywhere.insert("provides", QJsonArray{QJsonObject{{"kind", "fonts"}, {"items", 3}},
                                             QJsonObject{{"kind", "fonts"}, {"items", 2}},
                                             QJsonObject{{"kind", ""}, {"items", 1}}});
    QJsonObject here = entry("here", "1.9");
    here.insert("kind", "effects");
    here.insert("platforms", QJsonArray{platformTag()});
    QJsonObject elsewhere = entry("elsewhere", "1.0");
    elsewhere.insert("platforms", QJsonArray{otherPlatformTag()});
    // The last three are paired with the installs below: 1.5 against 2.0 is an update, 2.0 against
    // 2.0.0 counts as equal, and 1.10 against 1.9 must compare by number, since as text 1.10 would
    // sort first and be offered an update.
    addons = {everywhere, here, elsewhere, entry("older", "2.0"), entry("same", "2.0.0"), entry("newer", "1.9")};
    recordInstalled("older", "1.5", {"fonts"});
    recordInstalled("same", "2.0", {"fonts"});
    recordInstalled("newer", "1.10", {"fonts"});

    startManager();
    const QVariantList rows = manager->catalog();
    QStringList ids;
    for (const QVariant &value : rows)
        ids << value.toMap().value("id").toString();
    // The order matters as well: rows follow the index, with only "elsewhere" left out.
    EXPECT_EQ(ids, (QStringList{"everywhere", "here", "older", "same", "newer"}));

    const QVariantMap first = row("everywhere");
    // The id and the fifteen fields checked below. A field added to the rows makes this fail until
    // the test covers it.
    EXPECT_EQ(first.keys().size(), 16);
    EXPECT_EQ(first.value("name").toString(), "Add-on everywhere");
    EXPECT_EQ(first.value("description").toString(), "d");
    EXPECT_EQ(first.value("details").toString(), "more");
    EXPECT_EQ(first.value("author").toString(), "A. Author");
    EXPECT_EQ(first.value("license").toString(), "OFL-1.1");
    EXPECT_EQ(first.value("kind").toString(), "fonts");
    EXPECT_EQ(first.value("kinds").toStringList(), (QStringList{"fonts", "fonts"}));
    EXPECT_EQ(first.value("version").toString(), "1.0.0");
    EXPECT_EQ(first.value("installedVersion").toString(), "");
    EXPECT_EQ(first.value("downloadSize").toDouble(), 2048.0);
    EXPECT_EQ(first.value("installedSize").toDouble(), 4096.0);
    EXPECT_EQ(first.value("items").toInt(), 6);
    EXPECT_EQ(first.value("state").toString(), "available");
    EXPECT_EQ(first.value("error").toString(), "");
    EXPECT_EQ(first.value("platform").toString(), "");

    const QVariantMap second = row("here");
    EXPECT_EQ(second.value("platform").toString(), platformTag());
    EXPECT_EQ(second.value("kinds").toStringList(), QStringList{"effects"}); // no "provides": its own kind
    EXPECT_EQ(second.value("items").toInt(), 0);

    EXPECT_EQ(state("older"), "update-available");
    EXPECT_EQ(row("older").value("installedVersion").toString(), "1.5");
    EXPECT_EQ(state("same"), "installed");
    EXPECT_EQ(state("newer"), "installed"); // 1.10 is newer than the 1.9 on offer

    // Several entries may offer a kind; the first in index order wins. An unknown kind gives an
    // empty id, and kinds are matched with regard to case.
    EXPECT_EQ(manager->firstAddonForKind("fonts"), "everywhere");
    EXPECT_EQ(manager->firstAddonForKind("effects"), "here");
    EXPECT_EQ(manager->firstAddonForKind("stickers"), "");
    EXPECT_EQ(manager->firstAddonForKind("Fonts"), "");

    EXPECT_TRUE(manager->hasKind("fonts"));
    EXPECT_FALSE(manager->hasKind("effects")); // offered, not installed
    // Only the folders go; the registry still names the add-ons. No refresh happens in between, so
    // hasKind() has to look at the disk when it is called.
    for (const QString &id : {QStringLiteral("older"), QStringLiteral("same"), QStringLiteral("newer")})
        QDir(addonInstallDir(id)).removeRecursively();
    EXPECT_FALSE(manager->hasKind("fonts")); // registered, but its folders are gone
}

TEST_F(AddonIndexTest, EntriesWithUnsafeIdsOrVersionsAreSkipped)
{
    struct Case {
        QJsonValue id;
        QJsonValue version;
        bool listed;
    };
    // Ids and versions become parts of paths, so separators, double dots and names used inside the
    // add-ons folder itself are refused. "CACHE" is there because some file systems treat it as
    // the same folder as "cache". The first two cases are the ones that get through.
    const QList<Case> cases = {
        {"plain", "1.0.0", true},
        {"Dotted.Name_with-dash", "2.0.0-rc1", true},
        {QJsonValue::Undefined, "1.0", false}, // would name the add-ons folder itself
        {"", "1.0", false},
        {"..", "1.0", false},                 // would name the application data folder
        {"a..b", "1.0", false},
        {"../escape", "1.0", false},
        {"sub/dir", "1.0", false},
        {"back\\slash", "1.0", false},
        {"space d", "1.0", false},
        {"cache", "1.0", false},              // the download cache
        {"CACHE", "1.0", false},
        {"installed.json", "1.0", false},
        {"x.partial", "1.0", false},
        {"caf\u00e9", "1.0", false},
        {42, "1.0", false},
        {"noversion", QJsonValue::Undefined, false},
        {"badversion", "../1", false},
        {"badversion2", "1/0", false},
        {"badversion3", "1..0", false},
        {QString(129, QLatin1Char('a')), "1.0", false},
    };
    for (const Case &c : cases) {
        // The url is the same in each case, so only the id or the version can decide whether an
        // entry is skipped.
        QJsonObject object{{"url", server.url("/pkg/x.tovelpkg").toString()}};
        // Undefined stands for a missing key, so the key is left out of the object rather than
        // inserted with some value.
        if (!c.id.isUndefined())
            object.insert("id", c.id);
        if (!c.version.isUndefined())
            object.insert("version", c.version);
        addons.append(object);
    }
    // Has to exist before the manager starts, as the skip messages appear while the index is being
    // read.
    MessageCapture capture;
    startManager();
    QStringList listed;
    for (const QVariant &value : manager->catalog())
        listed << value.toMap().value("id").toString();
    EXPECT_EQ(listed, (QStringList{"plain", "Dotted.Name_with-dash"}));
    // One message for each refused entry: 21 cases less the 2 accepted give 19. Another accepted
    // case means raising the 2.
    EXPECT_EQ(capture.count("AddonManager: skip index entry"), int(cases.size()) - 2);
    // Bad entries don't make the whole index fail, so the user is shown no error.
    EXPECT_EQ(manager->status(), "");
}

TEST_F(AddonIndexTest, CachedIndexIsReusedForSixHoursThenAskedAgain)
{
    addons = {entry("fresh", "1.0")};
    // Taken while the store has one entry. Whatever is added to addons later can't come from this
    // cached body, only from the server.
    const QByteArray cached = indexBody();

    writeCachedIndex(cached, 5 * 3600);
    manager = std::make_unique<AddonManager>(storeConfig());
    EXPECT_TRUE(manager->property("storeAvailable").toBool());
    EXPECT_FALSE(manager->refreshing());
    // No events have been processed yet, so the constructor itself must have loaded the cache.
    EXPECT_EQ(state("fresh"), "available"); // read from the cache
    manager->refresh(false);
    // Gives a request sent by mistake time to reach the server before the count is checked.
    spinEvents(300);
    EXPECT_EQ(server.requestCount("/v1/index"), 0);

    // Forced: always asked, but two in a row make one request.
    manager->refresh(true);
    manager->refresh(true);
    EXPECT_TRUE(manager->refreshing());
    ASSERT_TRUE(waitUntil([this] { return !manager->refreshing(); }));
    EXPECT_EQ(server.requestCount("/v1/index"), 1);

    manager.reset();
    writeCachedIndex(cached, 7 * 3600);
    addons = {entry("fresh", "1.0"), entry("added", "1.0")};
    startManager();
    // The forced refresh above made the first request; the seven-hour-old cache makes the new
    // manager send the second by itself.
    EXPECT_EQ(server.requestCount("/v1/index"), 2);
    EXPECT_EQ(state("added"), "available");
    // The accepted reply became the cache, fresh again.
    EXPECT_EQ(readTestFile(AddonManager::addonIndexCachePath()), indexBody());
    EXPECT_LT(QFileInfo(AddonManager::addonIndexCachePath()).lastModified().secsTo(QDateTime::currentDateTime()), 60);
}

TEST_F(AddonIndexTest, OtherSchemasAreRefusedFromTheNetworkAndTheCache)
{
    // From the cache at start-up: nothing listed, nothing shown.
    schema = 2;
    addons = {entry("two", "1.0")};
    // indexBody() uses the current schema and addons, so both are set first. At 60 seconds old the
    // file is well within the age limit, which leaves the schema as the reason to refuse it.
    writeCachedIndex(indexBody(), 60);
    manager = std::make_unique<AddonManager>(storeConfig());
    EXPECT_TRUE(manager->catalog().isEmpty());
    EXPECT_EQ(manager->status(), "");
    EXPECT_EQ(server.requestCount("/v1/index"), 0);

    // From the network, after a good index: the entries and the cache stay.
    schema = 1;
    addons = {entry("good", "1.0")};
    manager->refresh(true);
    ASSERT_TRUE(waitUntil([this] { return !manager->refreshing(); }));
    ASSERT_EQ(state("good"), "available");
    const QByteArray goodBody = indexBody();
    ASSERT_EQ(readTestFile(AddonManager::addonIndexCachePath()), goodBody);

    // A newer schema, a missing one, an array at the top level and text that isn't JSON all have
    // to end in the same way.
    const QList<QByteArray> refused = {
        R"({"schema":2,"addons":[{"id":"two","version":"1.0"}]})",
        R"({"addons":[{"id":"none","version":"1.0"}]})",
        R"([{"schema":1}])",
        "<html>maintenance</html>",
        "",
    };
    for (const QByteArray &body : refused) {
        // The body is copied into the handler, which stays in the fixture after this loop variable
        // is gone.
        override_ = [body](const TestHttpRequest &) {
            TestHttpReply reply;
            reply.body = body;
            return std::optional<TestHttpReply>(reply);
        };
        // A new spy for each body starts from zero. A refused reply must not even announce a
        // change, since the rows stay as they were.
        QSignalSpy changed(manager.get(), &AddonManager::catalogChanged);
        manager->refresh(true);
        ASSERT_TRUE(waitUntil([this] { return !manager->refreshing(); }));
        EXPECT_EQ(manager->status(), kUnreadable) << body.toStdString();
        EXPECT_EQ(changed.count(), 0) << body.toStdString();
        EXPECT_EQ(manager->catalog().size(), 1) << body.toStdString();
        EXPECT_EQ(state("good"), "available") << body.toStdString();
        EXPECT_EQ(readTestFile(AddonManager::addonIndexCachePath()), goodBody) << body.toStdString();
    }

    // A good reply clears the status.
    override_ = nullptr;
    manager->refresh(true);
    ASSERT_TRUE(waitUntil([this] { return !manager->refreshing(); }));
    EXPECT_EQ(manager->status(), "");
}

TEST_F(AddonIndexTest, UnreachableStoreKeepsTheEntries)
{
    addons = {entry("kept", "1.0")};
    startManager();
    ASSERT_EQ(state("kept"), "available");
    const QByteArray goodBody = indexBody();

    override_ = [](const TestHttpRequest &) { return std::optional<TestHttpReply>(TestHttpReply{500, {}, "oops"}); };
    QSignalSpy refreshing(manager.get(), &AddonManager::refreshingChanged);
    manager->refresh(true);
    ASSERT_TRUE(waitUntil([this] { return !manager->refreshing(); }));
    // One signal when the refresh starts and one when it ends, also when it fails.
    EXPECT_EQ(refreshing.count(), 2);
    // Only the beginning is compared, because the rest is the reason for the failure.
    EXPECT_TRUE(manager->status().startsWith(QStringLiteral("Couldn’t reach the download store: "))) << manager->status().toStdString();
    EXPECT_EQ(state("kept"), "available");
    EXPECT_EQ(readTestFile(AddonManager::addonIndexCachePath()), goodBody);
}

TEST_F(AddonIndexTest, StalledIndexRequestTimesOut)
{
    // The default of 30 seconds is checked here because the rest of the test replaces it with half
    // a second.
    EXPECT_EQ(AddonManager::Config::fromSettings().indexTimeoutMs, 30000);

    override_ = [](const TestHttpRequest &) {
        TestHttpReply reply;
        reply.delivery = TestHttpReply::Delivery::Silent;
        return std::optional<TestHttpReply>(reply);
    };
    AddonManager::Config config = storeConfig();
    config.indexTimeoutMs = 500;
    manager = std::make_unique<AddonManager>(config);
    // With no cached index to use, the constructor starts the request on its own.
    EXPECT_TRUE(manager->refreshing());
    // The wait is far longer than the 500 ms timeout, so a slow machine doesn't fail the test,
    // while a request that never gives up still does.
    ASSERT_TRUE(waitUntil([this] { return !manager->refreshing(); }, 10000));
    EXPECT_TRUE(manager->status().startsWith(QStringLiteral("Couldn’t reach the download store: "))) << manager->status().toStdString();

    // The stalled request no longer blocks a refresh. On a slow machine the client may give up
    // before the stalled request has even reached the server, so the new request is counted alone.
    override_ = nullptr;
    addons = {entry("after", "1.0")};
    const int before = server.requestCount("/v1/index");
    manager->refresh(true);
    ASSERT_TRUE(waitUntil([this] { return !manager->refreshing(); }));
    EXPECT_EQ(server.requestCount("/v1/index"), before + 1);
    EXPECT_EQ(state("after"), "available");
    EXPECT_EQ(manager->status(), "");
}

TEST_F(AddonIndexTest, StoreWithoutASecureAddressIsUnavailable)
{
    for (const QString &address : {QString(), QStringLiteral("http://store.invalid/v1/index"),
                                   QStringLiteral("ftp://127.0.0.1/v1/index"), QStringLiteral("file:///v1/index")}) {
        AddonManager::Config config = storeConfig();
        config.indexUrl = QUrl(address);
        AddonManager unavailable(config);
        // The address is judged in the constructor, so the status is there without any refresh.
        EXPECT_EQ(unavailable.status(), QStringLiteral("Downloads aren’t available in this version.")) << address.toStdString();
        EXPECT_FALSE(unavailable.property("storeAvailable").toBool());
        EXPECT_FALSE(unavailable.refreshing());
        // Asking for an install must have no effect here: no row appears and, as checked after the
        // loop, no request reaches the server.
        unavailable.install("anything");
        EXPECT_TRUE(unavailable.catalog().isEmpty());
    }
    spinEvents(200);
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST_F(AddonIndexTest, ClientTokenGoesToTheStoresHostOnly)
{
    const QByteArray defaultToken = "d0c4e1f7a2b6305e9f8d1c7b4a60e2f3958b7d0a1c4e6f29";
    // Read before the setting is written, so this is the built-in default; once the setting exists
    // it takes precedence.
    EXPECT_EQ(AddonManager::Config::fromSettings().clientToken, defaultToken);
    const QByteArray token = "0123456789abcdef0123456789abcdef0123456789abcdef";
    QSettings().setValue("addons/clientToken", QString::fromLatin1(token));
    EXPECT_EQ(AddonManager::Config::fromSettings().clientToken, token);

    // The other host: the same loopback machine under another address.
    TestHttpServer other;
    ASSERT_TRUE(other.start(QHostAddress(QStringLiteral("127.0.0.2"))));
    // The body is built when the request arrives, so entries added to addons later in the test are
    // included.
    other.setHandler([this](const TestHttpRequest &) {
        TestHttpReply reply;
        reply.body = indexBody();
        return reply;
    });

    MessageCapture capture;
    QString redirectTo;
    // Captures by reference, so each new value of redirectTo changes the next reply. While it is
    // empty, or for another path, nullopt leaves the answer to the fixture.
    override_ = [&](const TestHttpRequest &request) -> std::optional<TestHttpReply> {
        if (request.path() == "/v1/index" && !redirectTo.isEmpty())
            return TestHttpReply{307, {{"Location", redirectTo.toLatin1()}}};
        return std::nullopt;
    };
    addons = {entry("one", "1.0")};

    // Straight and through a redirect on the same host, the token goes along.
    redirectTo.clear();
    startManager();
    ASSERT_EQ(server.requests().size(), 1);
    EXPECT_EQ(server.requests().at(0).header("X-Tovel-Client"), token);

    redirectTo = QStringLiteral("/v2/index-moved");
    files.insert("/v2/index-moved", indexBody());
    manager->refresh(true);
    ASSERT_TRUE(waitUntil([this] { return !manager->refreshing(); }));
    // One request from the start, then two for this refresh: the redirect and the moved index.
    ASSERT_EQ(server.requests().size(), 3);
    EXPECT_EQ(server.requests().at(2).path(), "/v2/index-moved");
    EXPECT_EQ(server.requests().at(2).header("X-Tovel-Client"), token);
    EXPECT_EQ(manager->status(), "");

    // To another host it is dropped, and the index from there is still used.
    redirectTo = other.url("/v1/index").toString();
    // "two" is new and the store's own server now only redirects, so seeing it below proves the
    // other host's index was read.
    addons = {entry("one", "1.0"), entry("two", "1.0")};
    manager->refresh(true);
    ASSERT_TRUE(waitUntil([this] { return !manager->refreshing(); }));
    ASSERT_EQ(other.requests().size(), 1);
    EXPECT_FALSE(other.requests().at(0).headers.contains("x-tovel-client"));
    EXPECT_EQ(state("two"), "available");

    // Never from https down to http.
    redirectTo = QStringLiteral("http://127.0.0.1:%1/v1/index").arg(server.serverPort());
    manager->refresh(true);
    ASSERT_TRUE(waitUntil([this] { return !manager->refreshing(); }));
    EXPECT_TRUE(manager->status().startsWith(QStringLiteral("Couldn’t reach the download store: "))) << manager->status().toStdString();
    // Three from before, plus one for each of the last two refreshes, which got only the redirect
    // from this server.
    EXPECT_EQ(server.requests().size(), 5);

    // The capture began before the first request, so warnings about the refused redirect are
    // searched for the token too.
    for (const QString &message : capture.warnings())
        EXPECT_FALSE(message.contains(QString::fromLatin1(token))) << message.toStdString();
}
