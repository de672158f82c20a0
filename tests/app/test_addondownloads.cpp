/*
 * Runs whole add-on downloads against a local test store and checks the outcome in the row state,
 * the error text, the cache files, the registry and the requests the server saw. The fixture signs
 * one font pack, serves it under a fixed path and lists it in the index; a test bends the answers
 * through override_, where nullopt leaves a request to the server's ordinary handling. Transfers
 * and installs go on in the event loop, so a test starts the manager, calls install and waits for
 * a state before it checks the result. The partial file in the cache carries over between
 * attempts: its size decides the Range header of the next request.
 */
#include "app/addonmanager.h"
#include "files/installedaddonregistry.h"
#include "graphics/fontcatalog.h"

#include "addonstorefixture.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <cstring>

using namespace tovel::test;

namespace {

// Written into the pack's family.json and looked up by catalogueHasFamily, so both sides have to
// use this one constant.
const QString kFamily = QStringLiteral("Tovel Test Sans");

// A signed font pack: one family with one face, plus an "effects" folder, so that installing it
// touches two catalogues.
QByteArray fontPack(const Ed25519KeyPair &key, const QString &id, const QString &version)
{
    // A real font of the machine that runs the tests, so DejaVu must be installed at this path.
    // The check below is an EXPECT because gtest's ASSERT macros return without a value and can't
    // be used in a function that returns one.
    QFile face(QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"));
    EXPECT_TRUE(face.open(QIODevice::ReadOnly));
    // The id repeats the name of the folder that holds the family in the package, and "file" names
    // the face lying next to this JSON.
    const QByteArray family = QJsonDocument(QJsonObject{
        {"id", "tovel-test-sans"},
        {"family", kFamily},
        {"category", "sans"},
        {"faces", QJsonArray{QJsonObject{{"file", "face.ttf"}, {"weight", 400}}}}}).toJson();
    // The two "provides" entries are what make an install or uninstall announce two kinds. Their
    // order matters too: the tests expect "fonts" first and "effects" second.
    TestPackage package;
    package.metadata = testPackageMetadata(id);
    package.metadata.insert("version", version);
    package.metadata.insert("provides", QJsonArray{QJsonObject{{"kind", "fonts"}, {"root", "fonts"}, {"items", 1}},
                                                   QJsonObject{{"kind", "effects"}, {"root", "effects"}, {"items", 0}}});
    package.files = {{"fonts/tovel-test-sans/family.json", family},
                     {"fonts/tovel-test-sans/face.ttf", face.readAll()},
                     {"effects/README", "none yet"}};
    package.frames = 4;
    return buildTestPackage(package, key);
}

// Asks the font catalogue itself and not the manager's rows, so it shows whether an install or
// uninstall really reached the fonts.
bool catalogueHasFamily()
{
    for (const FontCatalogFamily &family : FontCatalog::families()) {
        if (family.family == kFamily)
            return true;
    }
    return false;
}

} // namespace

// Each test begins with a store that lists fontpack 1.2.0 and with no manager started by this
// set-up, so that it can first change the listing, the served files or the cache.
class AddonDownloadTest : public AddonStoreTest {
protected:
    void SetUp() override
    {
        AddonStoreTest::SetUp();
        package = fontPack(key, "fontpack", "1.2.0");
        files.insert("/pkg/fontpack.tovelpkg", package);
        // Handing over the bytes makes the index state the package's size, which the oversize and
        // resume tests depend on. The call without bytes, used further down, leaves the size out.
        addons = {entry("fontpack", "1.2.0", package)};
    }

    void TearDown() override
    {
        AddonStoreTest::TearDown();
        // The catalogue is shared by the process and outlives the fixture. Reloading it from a
        // folder that doesn't exist keeps this test's family from showing up in a later one.
        FontCatalog::reload({QStringLiteral("/nonexistent")});
    }

    // These are the names the manager itself uses in its cache for this id and version. Tests
    // therefore also plant a file under the partial name to make the next install resume from it.
    QString partialPath() const { return cachePath("fontpack-1.2.0.tovelpkg.part"); }
    QString packagePath() const { return cachePath("fontpack-1.2.0.tovelpkg"); }

    // Waits for the font pack's row to reach the state and gives the state it has then.
    QString settle(const QString &expected)
    {
        // The result of the wait is dropped: after a timeout the caller's ASSERT_EQ prints the
        // state really reached. If the row already has the expected state this returns at once, so
        // waiting for a second "failed" works only because install moves the row to "downloading"
        // before it returns.
        waitUntil([&] { return state("fontpack") == expected; });
        return state("fontpack");
    }

    // The package requests the server saw, as their Range headers ("" for none).
    QList<QByteArray> packageRanges() const
    {
        // Covers the server's whole life, not just the last install, so expected lists grow with
        // each attempt. path() leaves out the query, so requests with a "?ticket=" are counted as
        // well.
        QList<QByteArray> ranges;
        for (const TestHttpRequest &request : server.requests()) {
            if (request.path() == "/pkg/fontpack.tovelpkg")
                ranges << request.header("Range");
        }
        return ranges;
    }

    // The exact signed bytes the server offers. A correct partial file is a prefix of them, which
    // the tests check with left(n).
    QByteArray package;
};

TEST_F(AddonDownloadTest, FontPackResumesAfterAnInterruptionInstallsAndUninstalls)
{
    const qint64 half = package.size() / 2;
    bool interrupted = false;
    // Only the first package request is cut short. Once `interrupted` is set, the next one goes to
    // the ordinary handler, which answers the Range with the missing half.
    override_ = [&](const TestHttpRequest &request) -> std::optional<TestHttpReply> {
        if (request.path() != "/pkg/fontpack.tovelpkg" || interrupted)
            return std::nullopt;
        interrupted = true;
        TestHttpReply reply;
        reply.body = package;
        reply.delivery = TestHttpReply::Delivery::CutShort;
        reply.bodyBytes = half;
        return reply;
    };
    startManager();
    ASSERT_EQ(state("fontpack"), "available");
    QSignalSpy progress(manager.get(), &AddonManager::progressChanged);
    QSignalSpy kinds(manager.get(), &AddonManager::kindChanged);

    manager->install("fontpack");
    // The state changes inside install, before any event is processed. The second call below
    // relies on this to find a transfer already under way.
    EXPECT_EQ(state("fontpack"), "downloading");
    manager->install("fontpack"); // already under way: nothing more
    ASSERT_EQ(settle("failed"), "failed");
    const QString error = row("fontpack").value("error").toString();
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(manager->status(), error);
    EXPECT_EQ(QFileInfo(partialPath()).size(), half);
    // The size alone wouldn't show wrong content; a resume appends to these bytes, so they must be
    // the true start of the package.
    EXPECT_EQ(readTestFile(partialPath()), package.left(half));
    EXPECT_FALSE(catalogueHasFamily());

    // Drops the reports of the interrupted attempt, so that the loop below sees only the resumed
    // one.
    progress.clear();
    manager->install("fontpack");
    ASSERT_EQ(settle("installed"), "installed");
    // Two requests in all. For a package of 10001 bytes, `half` is 5000: the first request has no
    // Range and the second asks for "bytes=5000-", the first byte not yet on disk.
    EXPECT_EQ(packageRanges(), (QList<QByteArray>{"", "bytes=" + QByteArray::number(half) + "-"}));
    EXPECT_EQ(row("fontpack").value("error").toString(), "");
    EXPECT_EQ(row("fontpack").value("installedVersion").toString(), "1.2.0");
    EXPECT_EQ(manager->status(), error); // a later success leaves the last failure's text

    // Progress counts the resumed bytes, ends at 1, then the install starts at 0.
    ASSERT_GE(progress.size(), 2);
    double previous = 0;
    // The last report is left out, since it belongs to the install phase and falls back to 0,
    // which would break the rising order checked here.
    for (qsizetype i = 0; i + 1 < progress.size(); ++i) {
        const QList<QVariant> args = progress.at(i);
        EXPECT_EQ(args.at(0).toString(), "fontpack");
        EXPECT_EQ(args.at(2).toString(), "Downloading");
        const double fraction = args.at(1).toDouble();
        EXPECT_GE(fraction, double(half) / package.size());
        EXPECT_GE(fraction, previous);
        previous = fraction;
    }
    EXPECT_DOUBLE_EQ(previous, 1.0);
    EXPECT_EQ(progress.last(), (QList<QVariant>{"fontpack", 0.0, "Installing"}));

    EXPECT_TRUE(catalogueHasFamily());
    // One signal for each "provides" entry of the package, in the order of its metadata.
    EXPECT_EQ(kinds.size(), 2);
    EXPECT_EQ(kinds.at(0).at(0).toString(), "fonts");
    EXPECT_EQ(kinds.at(1).at(0).toString(), "effects");
    EXPECT_TRUE(manager->hasKind("fonts"));
    EXPECT_FALSE(QFileInfo::exists(partialPath()));
    EXPECT_FALSE(QFileInfo::exists(packagePath()));

    kinds.clear();
    QSignalSpy changed(manager.get(), &AddonManager::catalogChanged);
    // Uninstalling is done when the call returns, so the row, the folder, the registry and the
    // catalogue are checked without waiting.
    manager->uninstall("fontpack");
    EXPECT_EQ(state("fontpack"), "available");
    EXPECT_EQ(changed.count(), 1);
    EXPECT_FALSE(QFileInfo::exists(addonInstallDir("fontpack")));
    EXPECT_FALSE(InstalledAddonRegistry::find("fontpack").has_value());
    EXPECT_FALSE(catalogueHasFamily());
    EXPECT_EQ(kinds.size(), 2);
    EXPECT_FALSE(manager->hasKind("fonts"));

    // Not installed (any more): nothing happens.
    changed.clear();
    manager->uninstall("fontpack");
    EXPECT_EQ(changed.count(), 0);
}

TEST_F(AddonDownloadTest, ForbiddenDownloadIsRetriedOnceWithAFreshIndex)
{
    // Each index hands out a new ticket; the store refuses the first one.
    int tickets = 0;
    // Index number n hands out ticket n. The start fetches ticket 1, which is refused; the refusal
    // fetches a second index with ticket 2, which is served. That makes two index requests and two
    // package requests.
    QSet<QByteArray> refused = {"1"};
    override_ = [&](const TestHttpRequest &request) -> std::optional<TestHttpReply> {
        if (request.path() == "/v1/index") {
            ++tickets;
            QJsonObject object = entry("fontpack", "1.2.0", package);
            object.insert("url", server.url(QStringLiteral("/pkg/fontpack.tovelpkg?ticket=%1").arg(tickets)).toString());
            TestHttpReply reply;
            reply.body = QJsonDocument(QJsonObject{{"schema", 1}, {"addons", QJsonArray{object}}}).toJson();
            return reply;
        }
        // 7 is the length of "ticket=", so a target ending in "?ticket=12" gives "12".
        const QByteArray ticket = request.target.mid(request.target.indexOf("ticket=") + 7);
        if (refused.contains(ticket))
            return TestHttpReply{403, {}, "<html>ticket expired</html>"};
        return std::nullopt;
    };
    startManager();
    manager->install("fontpack");
    ASSERT_EQ(settle("installed"), "installed");
    EXPECT_EQ(server.requestCount("/v1/index"), 2);
    EXPECT_EQ(packageRanges().size(), 2);
    // A refusal that the fresh index made good is not reported to the user.
    EXPECT_EQ(manager->status(), "");

    // Refused again after the fresh index: the second 403 fails.
    manager->uninstall("fontpack");
    // The manager still holds ticket 2 from the last index, so this install is refused straight
    // away. The third index brings ticket 3, which is refused too, and that ends the attempt. 4
    // and 5 would refuse any further tries, so a manager that kept asking would show up in the
    // index count.
    refused = {"2", "3", "4", "5"};
    manager->install("fontpack");
    ASSERT_EQ(settle("failed"), "failed");
    EXPECT_EQ(server.requestCount("/v1/index"), 3);
    const QString error = row("fontpack").value("error").toString();
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(manager->status(), error);
    // The refusal pages were not kept as package bytes.
    EXPECT_EQ(QFileInfo(partialPath()).size(), 0);

    // And any later 403 of that id fails at once, without asking for the index again.
    manager->install("fontpack");
    ASSERT_EQ(settle("failed"), "failed");
    // Still 3: the one fresh index allowed for this id has been used up, so the refusal leads
    // directly to "failed".
    EXPECT_EQ(server.requestCount("/v1/index"), 3);
}

TEST_F(AddonDownloadTest, ServerErrorFailsAndKeepsThePartialFileUntouched)
{
    const qint64 part = 1000;
    ASSERT_TRUE(QDir().mkpath(addonsCacheDir()));
    // Stands for an earlier attempt that stopped after 1000 bytes, so the very first request of
    // this test already carries a Range.
    ASSERT_TRUE(writeTestFile(partialPath(), package.left(part)));
    bool broken = true;
    // `broken` is captured by reference, so clearing it later repairs the store without a new
    // handler.
    override_ = [&](const TestHttpRequest &request) -> std::optional<TestHttpReply> {
        if (broken && request.path() == "/pkg/fontpack.tovelpkg")
            return TestHttpReply{500, {{"Content-Type", "text/html"}}, "<html>Internal error</html>"};
        return std::nullopt;
    };
    startManager();
    QSignalSpy progress(manager.get(), &AddonManager::progressChanged);
    manager->install("fontpack");
    ASSERT_EQ(settle("failed"), "failed");
    const QString error = row("fontpack").value("error").toString();
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(manager->status(), error);
    // If the HTML of the error page were appended, the next attempt would resume behind it and
    // build a damaged package.
    EXPECT_EQ(readTestFile(partialPath()), package.left(part));
    EXPECT_EQ(progress.count(), 0); // an error page is no progress

    // The kept bytes are the start of the package: the next attempt resumes from them.
    broken = false;
    manager->install("fontpack");
    EXPECT_EQ(state("fontpack"), "downloading"); // the error is cleared on a new attempt
    ASSERT_EQ(settle("installed"), "installed");
    // Both attempts ask from byte 1000, which confirms that the failed one didn't move the end of
    // the file.
    EXPECT_EQ(packageRanges(), (QList<QByteArray>{"bytes=1000-", "bytes=1000-"}));
    ASSERT_FALSE(progress.isEmpty());
    EXPECT_GE(progress.first().at(1).toDouble(), 1000.0 / package.size());
}

TEST_F(AddonDownloadTest, StoreRefusingEveryRangeIsAskedOnceMoreFromNothing)
{
    ASSERT_TRUE(QDir().mkpath(addonsCacheDir()));
    ASSERT_TRUE(writeTestFile(partialPath(), package.left(1000)));
    // The refusal doesn't look at the Range header, so the second request, sent without one, gets
    // a 416 too. That is what separates a partial file that doesn't fit from a store that can't
    // serve the package.
    override_ = [&](const TestHttpRequest &request) -> std::optional<TestHttpReply> {
        if (request.path() != "/pkg/fontpack.tovelpkg")
            return std::nullopt;
        TestHttpReply reply{416};
        reply.addHeader("Content-Range", "bytes */" + QByteArray::number(package.size()));
        return reply;
    };
    startManager();
    manager->install("fontpack");
    ASSERT_EQ(settle("failed"), "failed");
    // Gives a third request time to reach the server, if the manager wrongly sent one, before the
    // requests are compared.
    spinEvents(300);
    EXPECT_EQ(packageRanges(), (QList<QByteArray>{"bytes=1000-", ""}));
    const QString error = row("fontpack").value("error").toString();
    EXPECT_TRUE(error.contains("Range Not Satisfiable")) << error.toStdString();
    EXPECT_EQ(manager->status(), error);
    EXPECT_EQ(QFileInfo(partialPath()).size(), 0);

    // A store that answers again serves the next attempt in full.
    override_ = nullptr;
    manager->install("fontpack");
    ASSERT_EQ(settle("installed"), "installed");
}

TEST_F(AddonDownloadTest, WriteFailureSaysSoAndKeepsWhatWasWritten)
{
    // A partial file on a full disk: every write fails with ENOSPC.
    ASSERT_TRUE(QDir().mkpath(addonsCacheDir()));
    // The manager opens its usual partial path and so writes to the Linux device /dev/full, which
    // fails without filling a real disk.
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/full"), partialPath()));
    startManager();
    manager->install("fontpack");
    ASSERT_EQ(settle("failed"), "failed");
    // The part after the colon is the system's own message for ENOSPC, passed on to the user.
    EXPECT_EQ(row("fontpack").value("error").toString(), "Cannot write to the download cache: No space left on device");
    EXPECT_EQ(manager->status(), row("fontpack").value("error").toString());
    EXPECT_TRUE(QFileInfo(partialPath()).isSymLink()) << "not renamed into a package";
    EXPECT_FALSE(QFileInfo::exists(packagePath()));
    // A failed write is not tried again: another request would meet the same full disk.
    EXPECT_EQ(packageRanges().size(), 1);
}

TEST_F(AddonDownloadTest, DownloadLargerThanTheIndexSaysIsStopped)
{
    // Far more than the index's "downloadSize", on a connection that is never ended by the store.
    const QByteArray oversized = package + QByteArray(256 * 1024, 'x');
    override_ = [&](const TestHttpRequest &request) -> std::optional<TestHttpReply> {
        if (request.path() != "/pkg/fontpack.tovelpkg")
            return std::nullopt;
        TestHttpReply reply;
        reply.body = oversized;
        reply.delivery = TestHttpReply::Delivery::Hold;
        // One byte short of the announced body, so the reply never completes by itself. The
        // transfer can only end because the manager stops it.
        reply.bodyBytes = oversized.size() - 1;
        return reply;
    };
    startManager();
    qint64 largestPartial = 0;
    // Samples the partial file at each progress report and keeps the largest size, so that an
    // overshoot is noticed even though the file is deleted afterwards.
    QObject::connect(manager.get(), &AddonManager::progressChanged, manager.get(),
                     [&] { largestPartial = std::max(largestPartial, QFileInfo(partialPath()).size()); });
    manager->install("fontpack");
    ASSERT_EQ(settle("failed"), "failed");
    EXPECT_EQ(row("fontpack").value("error").toString(), "The download store sent more than the size of the package");
    EXPECT_LE(largestPartial, package.size());
    EXPECT_FALSE(QFileInfo::exists(partialPath())) << "the next attempt starts afresh";
    EXPECT_FALSE(InstalledAddonRegistry::find("fontpack").has_value());

    override_ = nullptr;
    manager->install("fontpack");
    ASSERT_EQ(settle("installed"), "installed");
    // With the partial file gone, the new request has no Range. Resuming would have kept bytes of
    // an answer already known to be wrong.
    EXPECT_EQ(packageRanges().last(), "");
}

TEST_F(AddonDownloadTest, InstallWhileQueuedAfterAForbiddenTicketStartsNoSecondTransfer)
{
    // Each index hands out a new ticket; the store refuses the first one.
    int tickets = 0;
    override_ = [&](const TestHttpRequest &request) -> std::optional<TestHttpReply> {
        if (request.path() == "/v1/index") {
            ++tickets;
            QJsonObject object = entry("fontpack", "1.2.0", package);
            object.insert("url", server.url(QStringLiteral("/pkg/fontpack.tovelpkg?ticket=%1").arg(tickets)).toString());
            TestHttpReply reply;
            reply.body = QJsonDocument(QJsonObject{{"schema", 1}, {"addons", QJsonArray{object}}}).toJson();
            return reply;
        }
        // Only the first ticket is refused, so the second index, with ticket 2, leads to a normal
        // download.
        if (request.target.endsWith("ticket=1"))
            return TestHttpReply{403, {}, "<html>ticket expired</html>"};
        return std::nullopt;
    };
    startManager();
    // Install again the moment the refusal has queued the add-on for a fresh index.
    bool again = false;
    // Connected after startManager, so the refresh at start-up isn't seen here. The first signal
    // with refreshing() true is the one caused by the 403, and `again` limits the extra install to
    // that moment.
    QObject::connect(manager.get(), &AddonManager::refreshingChanged, manager.get(), [&] {
        if (manager->refreshing() && !again) {
            again = true;
            // While it waits for the fresh index the add-on has no transfer, so its row reads
            // "available" and the user could well press install again.
            EXPECT_EQ(state("fontpack"), "available");
            manager->install("fontpack");
        }
    });
    manager->install("fontpack");
    ASSERT_EQ(settle("installed"), "installed");
    EXPECT_TRUE(again);
    // A second transfer started by the extra install could still be running after the first has
    // finished; this leaves it time to show in the checks below.
    spinEvents(300);
    EXPECT_EQ(state("fontpack"), "installed");
    EXPECT_EQ(row("fontpack").value("error").toString(), "");
    EXPECT_EQ(packageRanges().size(), 2); // the refused ticket, then the fresh one
    EXPECT_EQ(server.requestCount("/v1/index"), 2);
    EXPECT_EQ(manager->status(), "");
}

TEST_F(AddonDownloadTest, RepliesToARangeAreWrittenOnlyWhereTheyFit)
{
    // One planted partial file and the store's first answer to the resulting Range request, with
    // the outcome expected from them.
    struct Case {
        const char *name;
        QByteArray partial;   // what the cache holds before the install
        int status;           // 0: the server's ordinary ranged answer
        QByteArray contentRange;
        QByteArray body;
        QString firstOutcome;  // row state after the first attempt
        bool partialKept;      // after the first attempt
    };
    const qint64 half = package.size() / 2;
    const QByteArray total = QByteArray::number(package.size());
    // With a package of N bytes, "complete" asks for "bytes=N-", which the server refuses with the
    // total N: the file is as long as the package and gets installed. "too long" holds N + 7
    // bytes, which doesn't match the total, so the file is dropped and the package fetched whole.
    const QList<Case> cases = {
        // The store ignores the range and sends everything: it replaces the partial file.
        {"full body", package.left(half), 200, "", package, "installed", false},
        // A part that does not start where the file ends cannot be appended.
        {"wrong start", package.left(half), 206, "bytes 0-" + QByteArray::number(package.size() - 1) + "/" + total,
         package, "failed", false},
        // The partial file is already complete: the refused range finishes it.
        {"complete", package, 0, "", "", "installed", false},
        // The partial file is longer than the package: started again from nothing.
        {"too long", package + "garbage", 0, "", "", "installed", false},
        // A refused range without a total: the index's size decides.
        {"complete, no total", package, 416, "", "", "installed", false},
    };
    startManager();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the install of the case before; for the first case there is none and the call
        // does nothing. The partial file is planted only after this.
        manager->uninstall("fontpack");
        ASSERT_TRUE(QDir().mkpath(addonsCacheDir()));
        ASSERT_TRUE(writeTestFile(partialPath(), c.partial));
        int answered = 0;
        override_ = [&](const TestHttpRequest &request) -> std::optional<TestHttpReply> {
            // The counter is reached only for package requests of cases with a status of their
            // own. The first gets the prepared answer, and later ones go to the ordinary server.
            // Since `answered` starts at 0 in each round, each case gets its prepared answer once.
            if (request.path() != "/pkg/fontpack.tovelpkg" || c.status == 0 || answered++ > 0)
                return std::nullopt;
            TestHttpReply reply{c.status, {}, c.body};
            if (!c.contentRange.isEmpty())
                reply.addHeader("Content-Range", c.contentRange);
            return reply;
        };
        manager->install("fontpack");
        ASSERT_EQ(settle(c.firstOutcome), c.firstOutcome);
        EXPECT_EQ(QFileInfo::exists(partialPath()), c.partialKept);
        // Only "wrong start" comes here. Its partial file has been dropped and its prepared answer
        // used up, so the second install downloads the whole package from the ordinary server.
        if (c.firstOutcome == "failed") {
            EXPECT_EQ(row("fontpack").value("error").toString(), "The download store sent the wrong part of the package");
            manager->install("fontpack");
            ASSERT_EQ(settle("installed"), "installed");
        }
        EXPECT_EQ(InstalledAddonRegistry::find("fontpack")->version, "1.2.0");
        EXPECT_FALSE(QFileInfo::exists(packagePath()));
    }
}

TEST_F(AddonDownloadTest, CancelDuringTheDownloadKeepsThePartialFile)
{
    bool hold = true;
    override_ = [&](const TestHttpRequest &request) -> std::optional<TestHttpReply> {
        if (!hold || request.path() != "/pkg/fontpack.tovelpkg")
            return std::nullopt;
        TestHttpReply reply;
        reply.body = package;
        reply.delivery = TestHttpReply::Delivery::Hold;
        // The server sends 1000 bytes and then holds the connection, which keeps the row in
        // "downloading" for as long as the test needs to cancel it.
        reply.bodyBytes = 1000;
        return reply;
    };
    startManager();
    manager->install("fontpack");
    // What arrives is on the disk at once.
    ASSERT_TRUE(waitUntil([&] { return QFileInfo(partialPath()).size() == 1000; }));
    EXPECT_EQ(state("fontpack"), "downloading");
    QSignalSpy changed(manager.get(), &AddonManager::catalogChanged);
    manager->cancel("fontpack");
    ASSERT_EQ(settle("available"), "available");
    EXPECT_GE(changed.count(), 1);
    // A cancel is the user's wish and no failure: it leaves no error in the row or in the status,
    // unlike an interrupted connection.
    EXPECT_EQ(row("fontpack").value("error").toString(), "");
    EXPECT_EQ(manager->status(), "");
    // The bytes received before the cancel stay, and the next install asks from byte 1000 onwards.
    EXPECT_EQ(readTestFile(partialPath()), package.left(1000));

    hold = false;
    manager->install("fontpack");
    ASSERT_EQ(settle("installed"), "installed");
    EXPECT_EQ(packageRanges().last(), "bytes=1000-");
}

TEST_F(AddonDownloadTest, CancelDuringTheInstallLeavesNothingInstalled)
{
    startManager();
    // The cancel comes from inside the manager's own progress signal, at the first report of the
    // install phase. The manager must therefore cope with being called back while it is starting
    // the install.
    QObject::connect(manager.get(), &AddonManager::progressChanged, manager.get(),
            [this](const QString &id, double, const QString &phase) {
                if (phase == "Installing") {
                    EXPECT_EQ(state(id), "installing");
                    manager->cancel(id);
                }
            });
    manager->install("fontpack");
    // The row was "available" before the install too. The wait means something only because
    // install has already moved it to "downloading".
    ASSERT_EQ(settle("available"), "available");
    EXPECT_EQ(row("fontpack").value("error").toString(), "");
    EXPECT_EQ(manager->status(), "");
    EXPECT_FALSE(InstalledAddonRegistry::find("fontpack").has_value());
    EXPECT_FALSE(QFileInfo::exists(addonInstallDir("fontpack")));
    EXPECT_FALSE(QFileInfo::exists(packagePath()));
    // Unlike a cancelled download, a cancelled install keeps nothing in the cache, neither the
    // finished package nor a partial one.
    EXPECT_FALSE(QFileInfo::exists(partialPath()));
}

TEST_F(AddonDownloadTest, PackageMustBeTheSignedAddonTheIndexNames)
{
    struct Case {
        const char *name;
        QByteArray package;
        QString expectedError;
    };
    QByteArray tampered = package;
    // XOR with a non-zero value changes the byte whatever it was, and the length stays the same,
    // so only the digest can tell.
    tampered[tampered.size() / 2] = char(tampered.at(tampered.size() / 2) ^ 0x55);
    // A valid key pair, but not the one the tests' store signs with. The package is intact and
    // only its signer is wrong. The "other id" and "other version" packages are the reverse:
    // properly signed, so only the comparison with the index can refuse them.
    const Ed25519KeyPair stranger = Ed25519KeyPair::generate();
    const QList<Case> cases = {
        {"other id", fontPack(key, "otherpack", "1.2.0"), "The package is not the add-on version the store lists"},
        {"other version", fontPack(key, "fontpack", "1.1.0"), "The package is not the add-on version the store lists"},
        {"damaged", tampered, "package contents do not match its digest"},
        {"foreign signature", fontPack(stranger, "fontpack", "1.2.0"),
         "package signature is not valid for this build of Tovel"},
    };
    // These packages differ in size from the listed one: the index states no size, so that only the
    // package check speaks.
    addons = {entry("fontpack", "1.2.0")};
    startManager();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        files.insert("/pkg/fontpack.tovelpkg", c.package);
        manager->install("fontpack");
        ASSERT_EQ(settle("failed"), "failed");
        EXPECT_EQ(row("fontpack").value("error").toString(), c.expectedError);
        EXPECT_EQ(manager->status(), c.expectedError);
        EXPECT_FALSE(InstalledAddonRegistry::find("fontpack").has_value());
        // The package could also have been installed under the id it carries instead of the one
        // asked for, so both ids are checked, here and for the folders.
        EXPECT_FALSE(InstalledAddonRegistry::find("otherpack").has_value());
        EXPECT_FALSE(QFileInfo::exists(addonInstallDir("fontpack")));
        EXPECT_FALSE(QFileInfo::exists(addonInstallDir("otherpack")));
        // The failed package is deleted, so the next attempt starts afresh.
        EXPECT_FALSE(QFileInfo::exists(packagePath()));
        EXPECT_FALSE(QFileInfo::exists(partialPath()));
    }
}

TEST_F(AddonDownloadTest, PackagesAreFetchedOnlyOverHttps)
{
    // A second server for plain http on loopback, apart from the fixture's, so that the requests
    // to each can be counted separately.
    TestHttpServer plain(false);
    ASSERT_TRUE(plain.start());
    plain.setHandler([this](const TestHttpRequest &request) { return TestHttpServer::serveBytes(request, package); });

    // A foreign host over http, another scheme on a loopback host, a local file, inline data and a
    // relative address without a scheme. The ftp entry shows that a loopback host alone is not
    // enough.
    const QStringList refused = {"http://store.invalid/fontpack.tovelpkg", "ftp://127.0.0.1/fontpack.tovelpkg",
                                 "file:///etc/hostname", "data:,TOVELPKG", "fontpack.tovelpkg"};
    for (const QString &url : refused) {
        // `addons` already holds the font pack, so the first entry here becomes p1 and not p0. The
        // install loop below counts on this with its i + 1.
        QJsonObject object = entry(QStringLiteral("p%1").arg(addons.size()), "1.0");
        object.insert("url", url);
        addons.append(object);
    }
    QJsonObject loopback = entry("loopback", "1.2.0");
    loopback.insert("url", plain.url("/fontpack.tovelpkg").toString());
    addons.append(loopback);
    files.insert("/pkg/fontpack.tovelpkg", package);
    startManager();

    for (qsizetype i = 0; i < refused.size(); ++i) {
        const QString id = QStringLiteral("p%1").arg(i + 1);
        manager->install(id);
        // The address is judged inside install, before anything is sent, so there is nothing to
        // wait for. The server's single request is the index fetched at start-up.
        EXPECT_EQ(state(id), "failed") << refused.at(i).toStdString();
        EXPECT_EQ(row(id).value("error").toString(), "The download address of this add-on is not secure");
    }
    EXPECT_EQ(server.requestCount("/v1/index"), 1);
    EXPECT_EQ(server.requests().size(), 1);

    // Builds with tests take plain http from a loopback server. The package there is the font pack,
    // whose signed id differs from this entry's.
    manager->install("loopback");
    ASSERT_TRUE(waitUntil([this] { return state("loopback") == "failed"; }));
    EXPECT_EQ(plain.requests().size(), 1);
    // This message comes from the package check, so the download itself was let through.
    EXPECT_EQ(row("loopback").value("error").toString(), "The package is not the add-on version the store lists");
}

TEST_F(AddonDownloadTest, UnlistedAddonIsQueuedForOneFreshIndex)
{
    addons = {};
    startManager();
    ASSERT_EQ(server.requestCount("/v1/index"), 1);

    // Asked before the store lists it: queued, and the index is fetched once more.
    addons = {entry("fontpack", "1.2.0", package)};
    // The manager still works from the empty index it fetched at start-up, so it has to ask again
    // before it can know an address for this id.
    manager->install("fontpack");
    EXPECT_TRUE(manager->refreshing());
    ASSERT_EQ(settle("installed"), "installed");
    EXPECT_EQ(server.requestCount("/v1/index"), 2);

    // Still not listed after the fresh index: it fails instead of asking again and again.
    manager->install("missing");
    // The wait looks at the manager's status and not at a row, because the store lists no such id.
    // Both conditions are needed: the answer counts only once the refresh is over.
    ASSERT_TRUE(waitUntil([this] { return !manager->refreshing() && manager->status() != ""; }));
    spinEvents(300);
    // One index at the start, one for fontpack and one for "missing".
    EXPECT_EQ(server.requestCount("/v1/index"), 3);
    EXPECT_EQ(manager->status(), "The download store doesn’t offer this add-on");
}

TEST_F(AddonDownloadTest, StartUpPurgesFinishedPackagesOnly)
{
    ASSERT_TRUE(QDir().mkpath(addonsCacheDir()));
    ASSERT_TRUE(writeTestFile(cachePath("old-1.0.tovelpkg"), "left over"));
    ASSERT_TRUE(writeTestFile(cachePath("fontpack-1.2.0.tovelpkg.part"), package.left(10)));
    ASSERT_TRUE(writeTestFile(cachePath("notes.txt"), "kept"));
    // The manager is built directly and no event is processed before the checks, so the purge has
    // to happen in the constructor. A partial file survives it because a later install can resume
    // from it.
    manager = std::make_unique<AddonManager>(storeConfig());
    EXPECT_FALSE(QFileInfo::exists(cachePath("old-1.0.tovelpkg")));
    EXPECT_TRUE(QFileInfo::exists(cachePath("fontpack-1.2.0.tovelpkg.part")));
    EXPECT_TRUE(QFileInfo::exists(cachePath("notes.txt")));
}

TEST_F(AddonDownloadTest, UninstallRemovesOnlyTheAddonsOwnFolder)
{
    startManager();
    manager->install("fontpack");
    ASSERT_EQ(settle("installed"), "installed");

    // Beside the add-ons folder and inside it: neither may be reached through an id.
    const QString appData = QFileInfo(addonsRootDir()).absolutePath();
    ASSERT_TRUE(writeTestFile(QDir(appData).filePath("keep.txt"), "keep"));
    ASSERT_TRUE(writeTestFile(QDir(addonsRootDir()).filePath("keep.txt"), "keep"));
    // Joined to the add-ons folder as a path, "" and "." would name that folder itself, ".." its
    // parent, and "fontpack/.." the folder again by way of an installed add-on. "cache" is a plain
    // name but no add-on. None of these calls may delete anything.
    for (const QString &id : {QString(), QStringLiteral(".."), QStringLiteral("."), QStringLiteral("../addons"),
                              QStringLiteral("fontpack/.."), QStringLiteral("cache")})
        manager->uninstall(id);
    EXPECT_TRUE(QFileInfo::exists(QDir(appData).filePath("keep.txt")));
    EXPECT_TRUE(QFileInfo::exists(QDir(addonsRootDir()).filePath("keep.txt")));
    EXPECT_TRUE(QFileInfo::exists(addonsCacheDir()));
    EXPECT_EQ(state("fontpack"), "installed");

    manager->uninstall("fontpack");
    EXPECT_EQ(state("fontpack"), "available");
    // The real uninstall takes away the add-on's own folder and leaves its neighbours in place.
    EXPECT_TRUE(QFileInfo::exists(QDir(addonsRootDir()).filePath("keep.txt")));
}

// The network layer reports a download's progress up to ten times a second; the rows that show it get
// a few reports a second, the first at once and the complete one at the end. The package comes from a server that
// sends it in small pieces a few milliseconds apart, as a slow connection does.
TEST_F(AddonDownloadTest, DownloadProgressIsReportedAFewTimesASecond)
{
    QByteArray blob(2 * 1024 * 1024, Qt::Uninitialized);
    // Random data hardly compresses, so the package stays about 2 MiB however it is packed. The
    // fixed seed gives the same bytes on each run.
    QRandomGenerator generator(58);
    // Fills the blob in steps of 4 bytes. 2 MiB is a multiple of 4, so no uninitialized byte is
    // left at the end.
    for (qsizetype i = 0; i + 4 <= blob.size(); i += 4) {
        const quint32 value = generator.generate();
        std::memcpy(blob.data() + i, &value, 4);
    }
    TestPackage big;
    big.metadata = testPackageMetadata("bigpack");
    big.files = {{"effects/blob.bin", blob}};
    const QByteArray bytes = buildTestPackage(big, key);

    QTcpServer slow;
    ASSERT_TRUE(slow.listen(QHostAddress::LocalHost));
    // `bytes` is captured by reference further in. It is declared before the server, so it
    // outlives the server and the sockets the server owns.
    QObject::connect(&slow, &QTcpServer::newConnection, &slow, [&] {
        QTcpSocket *socket = slow.nextPendingConnection();
        auto *timer = new QTimer(socket);
        // -1 means that the header hasn't been sent yet; from 0 on it is the number of body bytes
        // written. It is shared because the timer's lambda goes on using it after this handler has
        // returned.
        auto sent = std::make_shared<qint64>(-1);
        QObject::connect(timer, &QTimer::timeout, socket, [socket, timer, sent, &bytes] {
            if (*sent < 0) {
                socket->write("HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(bytes.size())
                              + "\r\nConnection: close\r\n\r\n");
                *sent = 0;
            }
            // The last piece is shortened to what is left. 2 MiB in pieces of 8 KiB makes 256
            // pieces, and at 3 ms each the download takes at least about 0.77 s, long enough to
            // span several quarter seconds.
            const qint64 piece = std::min<qint64>(8 * 1024, bytes.size() - *sent);
            socket->write(bytes.constData() + *sent, piece);
            *sent += piece;
            if (*sent >= bytes.size()) {
                timer->stop();
                // Qt closes the connection only after the data still in its buffer has been
                // written, so the last piece isn't lost.
                socket->disconnectFromHost();
            }
        });
        // Answer once the request is in.
        QObject::connect(socket, &QTcpSocket::readyRead, timer, [timer] {
            // A request may arrive in several reads. Starting a running timer again would reset
            // its interval, so only the first read starts it.
            if (!timer->isActive())
                timer->start(3);
        });
    });
    QJsonObject offered = entry("bigpack", "1.0.0", bytes);
    offered.insert("kind", "effects");
    offered.insert("url", QStringLiteral("http://127.0.0.1:%1/pkg/bigpack.tovelpkg").arg(slow.serverPort()));
    addons = {offered};
    startManager();

    QList<double> downloading;
    QElapsedTimer clock;
    // Stays -1 until the first report of another phase, which marks the end of the download; later
    // reports don't change it.
    qint64 downloadMs = -1;
    QObject::connect(manager.get(), &AddonManager::progressChanged, manager.get(),
                     [&](const QString &, double fraction, const QString &phase) {
                         if (phase == "Downloading")
                             downloading << fraction;
                         else if (downloadMs < 0)
                             downloadMs = clock.elapsed();
                     });
    // Has to run before install, since the handler above reads it as soon as a report ends the
    // download phase.
    clock.start();
    manager->install("bigpack");
    ASSERT_TRUE(waitUntil([this] { return state("bigpack") == "installed"; }, 60000)) << row("bigpack").value("error").toString().toStdString();
    ASSERT_GE(downloadMs, 0);
    ASSERT_GE(downloading.size(), 2);
    EXPECT_DOUBLE_EQ(downloading.last(), 1.0);
    // One report per started quarter second, and the complete one.
    EXPECT_LE(downloading.size(), downloadMs / 250 + 2) << downloading.size() << " reports in " << downloadMs << " ms";
}
