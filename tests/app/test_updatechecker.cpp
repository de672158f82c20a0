/*
 * Drives UpdateChecker against a test HTTP server and asserts what it reports, what it stores in
 * QSettings and which pages it opens. The server answers with the fixture's reply member, so a
 * test sets reply first and then starts a check. The updates/ settings outlive a checker, so loops
 * that build one per case clear them first. Most manual checks go through the fixture's checkNow,
 * which waits for the end; the daily test builds a checker and waits for it to send a request by
 * itself.
 */
#include "app/updatechecker.h"

#include "addonstorefixture.h"
#include "support/messagecapture.h"
#include "testhttpserver.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDesktopServices>
#include <QElapsedTimer>
#include <QSettings>
#include <QSignalSpy>

#include <memory>

using namespace tovel::test;

namespace {

// Records what the desktop would have opened.
class UrlRecorder : public QObject {
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    // Has to stay a slot with this name: setUrlHandler finds it at run time by the string "open",
    // so a rename would still compile.
    void open(const QUrl &url) { opened.append(url); }
};

// Builds the JSON body of a release reply. The tag goes in unchanged, so callers decide on the "v"
// prefix; ReplyTable compares the notes and the default page literally.
QByteArray release(const QString &tag, bool draft = false, bool prerelease = false,
                   const QString &page = QStringLiteral("https://releases.example/tovel/0.2.0"))
{
    return QJsonDocument(QJsonObject{{"tag_name", tag},
                                     {"draft", draft},
                                     {"prerelease", prerelease},
                                     {"body", "## Notes\nFaster export."},
                                     {"html_url", page}})
        .toJson();
}

class UpdateCheckerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Drops any last check time, enabled flag or skipped version left by an earlier test.
        QSettings().clear();
        ASSERT_TRUE(server.start());
        // The handler copies reply when a request arrives, so assigning to reply is enough to
        // change the next answer.
        server.setHandler([this](const TestHttpRequest &) { return reply; });
        reply.body = release("v0.2.0");
    }

    UpdateChecker::Config config() const
    {
        // Keeps the build's version and timings and redirects only the address, so checks stay on
        // the test server.
        UpdateChecker::Config c = UpdateChecker::Config::fromBuild();
        c.releaseUrl = server.url("/repos/pelmark/tovel/releases/latest");
        return c;
    }

    // A manual check that has finished.
    void checkNow(UpdateChecker &checker)
    {
        // The server keeps counting through the whole test, so only the difference shows that this
        // check sent exactly one request.
        const int before = server.requests().size();
        checker.checkNow();
        // A failed ASSERT leaves this helper only; the calling test carries on.
        ASSERT_TRUE(waitUntil([&] { return !checker.checking(); }));
        ASSERT_EQ(server.requests().size(), before + 1);
    }

    TestHttpServer server;
    TestHttpReply reply;
};

} // namespace

TEST_F(UpdateCheckerTest, BuildConfiguration)
{
    // Raising the build version means updating this test and the table below, whose cases are
    // chosen around 0.1.1.
    const UpdateChecker::Config build = UpdateChecker::Config::fromBuild();
    EXPECT_EQ(build.currentVersion, "0.1.1");
    EXPECT_EQ(build.timeoutMs, 15000);
    EXPECT_EQ(build.startDelayMs, 5000);

    UpdateChecker::Config none = config();
    none.releaseUrl = QUrl();
    UpdateChecker unsupported(none);
    EXPECT_FALSE(unsupported.supported());
    // Called directly because the fixture's helper insists on a request, and without an address
    // none is sent.
    unsupported.checkNow();
    EXPECT_FALSE(unsupported.checking());
    EXPECT_EQ(unsupported.status(), "");
    EXPECT_TRUE(UpdateChecker(config()).supported());
}

TEST_F(UpdateCheckerTest, ReplyTable)
{
    struct Case {
        const char *name;
        TestHttpReply reply;
        // Empty when no update is to be offered; it also decides the expected updateAvailable()
        // and whether notes and page are compared.
        QString latest;
        QString status; // "" : starts with "Couldn’t check for updates: " and is not the unexpected-response text
        // True for every 200 reply in the table, even one whose content is rejected; false for the
        // 403 and the timeout.
        bool lastCheckWritten;
    };
    TestHttpReply stall;
    stall.delivery = TestHttpReply::Delivery::Silent;
    const QString unexpected = QStringLiteral("Couldn’t check for updates: unexpected response.");
    // The draft and pre-release cases use v9.0.0, far above 0.1.1, so only their flag can explain
    // why nothing is offered.
    const QList<Case> cases = {
        {"newer", {200, {}, release("v0.2.0")}, "0.2.0", "Tovel 0.2.0 is available.", true},
        {"newer without v", {200, {}, release("0.1.2")}, "0.1.2", "Tovel 0.1.2 is available.", true},
        {"same", {200, {}, release("0.1.1")}, "", "Tovel 0.1.1 is the latest version.", true},
        {"older", {200, {}, release("v0.1.0")}, "", "Tovel 0.1.1 is the latest version.", true},
        // An upper-case V stays, and its part counts as 0: 1.0.0 compares like 0.0.0.
        {"upper-case V", {200, {}, release("V1.0.0")}, "", "Tovel 0.1.1 is the latest version.", true},
        {"pre-release", {200, {}, release("v9.0.0", false, true)}, "", unexpected, true},
        {"draft", {200, {}, release("v9.0.0", true, false)}, "", unexpected, true},
        {"empty tag", {200, {}, release("")}, "", unexpected, true},
        {"not JSON", {200, {}, "<html>rate limited</html>"}, "", unexpected, true},
        {"forbidden", {403, {}, R"({"message":"API rate limit exceeded"})"}, "", "", false},
        {"stall", stall, "", "", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Without this, the time stored by the "not JSON" case would still be there when
        // "forbidden" expects none.
        QSettings().clear();
        reply = c.reply;
        // Only the stalled reply waits out the timeout; the others end on their reply, which on a
        // slow machine (the first secure connection of the process) can take longer than it.
        UpdateChecker::Config checkConfig = config();
        if (c.reply.delivery == TestHttpReply::Delivery::Silent)
            checkConfig.timeoutMs = 500;
        UpdateChecker checker(checkConfig);
        QSignalSpy checking(&checker, &UpdateChecker::checkingChanged);
        checkNow(checker);
        // One change when the check starts and one when it ends, on failure as well.
        EXPECT_EQ(checking.count(), 2);
        EXPECT_EQ(checker.latestVersion(), c.latest);
        EXPECT_EQ(checker.updateAvailable(), !c.latest.isEmpty());
        if (c.status.isEmpty()) {
            EXPECT_TRUE(checker.status().startsWith(QStringLiteral("Couldn’t check for updates: "))) << checker.status().toStdString();
            EXPECT_NE(checker.status(), unexpected);
        } else {
            EXPECT_EQ(checker.status(), c.status);
        }
        if (!c.latest.isEmpty()) {
            EXPECT_EQ(checker.releaseNotes(), "## Notes\nFaster export.");
            EXPECT_EQ(checker.releaseUrl(), "https://releases.example/tovel/0.2.0");
        }
        EXPECT_EQ(QSettings().value("updates/lastCheck").toDateTime().isValid(), c.lastCheckWritten);
    }

    // This is the stalled case's request: the server records it although it never answers.
    const TestHttpRequest request = server.requests().last();
    EXPECT_EQ(request.header("User-Agent"), "Tovel/0.1.1");
    EXPECT_EQ(request.header("Accept"), "application/vnd.github+json");
    EXPECT_EQ(request.header("X-GitHub-Api-Version"), "2022-11-28");
}

TEST_F(UpdateCheckerTest, FailedOrUnacceptedRepliesKeepTheLastResult)
{
    UpdateChecker checker(config());
    checkNow(checker);
    ASSERT_EQ(checker.latestVersion(), "0.2.0");
    // First a failed request, then a good reply that is refused as a pre-release. If either
    // replaced the result, 0.2.0 would be gone.
    for (const TestHttpReply &next : {TestHttpReply{500, {}, "oops"}, TestHttpReply{200, {}, release("v3.0.0", false, true)}}) {
        reply = next;
        checkNow(checker);
        EXPECT_EQ(checker.latestVersion(), "0.2.0");
        EXPECT_TRUE(checker.updateAvailable());
    }
}

TEST_F(UpdateCheckerTest, DailyCheckRunsOnlyWhenDue)
{
    struct Case {
        const char *name;
        QVariant lastCheck; // invalid: absent
        bool enabled;
        bool expectRequest;
        // Also sets how long a case waits: "23 hours ago" takes the full 5000 + 2000 ms to show
        // that no request comes.
        int startDelayMs;
    };
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const QList<Case> cases = {
        {"23 hours ago", now.addSecs(-23 * 3600), true, false, 5000},
        {"25 hours ago", now.addSecs(-25 * 3600), true, true, 5000},
        {"never", QVariant(), true, true, 200},
        {"not a date", QStringLiteral("yesterday"), true, true, 200},
        {"switched off", QVariant(), false, false, 200},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QSettings().clear();
        if (c.lastCheck.isValid())
            QSettings().setValue("updates/lastCheck", c.lastCheck);
        // Both settings are written before the checker is built, as they would be at a program
        // start.
        QSettings().setValue("updates/enabled", c.enabled);
        const int before = server.requests().size();
        QElapsedTimer sinceStart;
        // Started before the checker, so the measured time cannot be shorter than the checker's
        // own delay. With 200 ms the lower bound is 180 ms.
        sinceStart.start();
        UpdateChecker::Config delayed = config();
        delayed.startDelayMs = c.startDelayMs;
        UpdateChecker checker(delayed);
        EXPECT_FALSE(checker.checking());
        const bool requested = waitUntil([&] { return server.requests().size() > before; }, c.startDelayMs + 2000);
        EXPECT_EQ(requested, c.expectRequest);
        if (requested) {
            // Only after the start-up delay, and silently.
            EXPECT_GE(sinceStart.elapsed(), c.startDelayMs * 9 / 10); // coarse timers may fire 5 % early
            // The request reaches the server before the checker has handled the reply, so the
            // result is not ready yet.
            ASSERT_TRUE(waitUntil([&] { return !checker.checking(); }));
            EXPECT_EQ(checker.latestVersion(), "0.2.0");
            EXPECT_EQ(checker.status(), "");
            // In the "25 hours ago" case the old value would give about 90000 seconds, so passing
            // means it was replaced.
            EXPECT_TRUE(QSettings().value("updates/lastCheck").toDateTime().secsTo(QDateTime::currentDateTimeUtc()) < 60);
        }
    }
}

TEST_F(UpdateCheckerTest, SkipAndCheckNow)
{
    UpdateChecker checker(config());
    checkNow(checker);
    ASSERT_TRUE(checker.updateAvailable());

    // Created after the first check, so it counts only the signal from skipping.
    QSignalSpy result(&checker, &UpdateChecker::resultChanged);
    checker.skipVersion();
    EXPECT_EQ(result.count(), 1);
    EXPECT_FALSE(checker.updateAvailable());
    // Skipping withdraws the offer but keeps the version that was found.
    EXPECT_EQ(checker.latestVersion(), "0.2.0");
    EXPECT_EQ(QSettings().value("updates/skippedVersion").toString(), "0.2.0");

    // Skipped across a restart: the same release is found but not offered.
    {
        UpdateChecker restarted(config());
        EXPECT_FALSE(restarted.updateAvailable());
    }

    // Checking by hand forgets the skipped version.
    checkNow(checker);
    EXPECT_TRUE(checker.updateAvailable());
    EXPECT_FALSE(QSettings().contains("updates/skippedVersion"));

    // A second request while one runs is absorbed.
    reply.delivery = TestHttpReply::Delivery::Silent;
    const int before = server.requests().size();
    checker.checkNow();
    checker.checkNow();
    EXPECT_TRUE(checker.checking());
    ASSERT_TRUE(waitUntil([&] { return server.requests().size() > before; }));
    // Leaves time for a second request to show up. The build's 15000 ms timeout is far longer, so
    // the first check is still running.
    spinEvents(300);
    EXPECT_EQ(server.requests().size(), before + 1);
}

TEST_F(UpdateCheckerTest, EnabledSettingEmitsOnlyOnChange)
{
    // The enabled setting works without a release address, and no check can run in the background
    // here.
    UpdateChecker::Config none = config();
    none.releaseUrl = QUrl();
    UpdateChecker checker(none);
    QSignalSpy changed(&checker, &UpdateChecker::enabledChanged);
    EXPECT_TRUE(checker.enabled());
    checker.setEnabled(true);
    EXPECT_EQ(changed.count(), 0);
    checker.setEnabled(false);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_FALSE(QSettings().value("updates/enabled").toBool());
    EXPECT_FALSE(checker.enabled());
}

TEST_F(UpdateCheckerTest, OnlyHttpsReleasePagesAreOpened)
{
    MessageCapture capture;
    UrlRecorder recorder;
    // Covers every scheme used below, so a page opened by mistake lands in the recorder instead of
    // the desktop.
    for (const char *scheme : {"https", "http", "file", "javascript", "tovel"})
        QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), &recorder, "open");

    // "https:no-host" has the right scheme but no host, so comparing the scheme alone would let it
    // through.
    const QStringList pages = {"http://releases.example/tovel", "file:///etc/passwd", "javascript:alert(1)",
                               "tovel://update", "https:no-host", "https://releases.example/tovel/0.2.0"};
    UpdateChecker checker(config());
    for (const QString &page : pages) {
        reply.body = release("v0.2.0", false, false, page);
        checkNow(checker);
        // The address is kept as received, even a bad one; the refusal happens in
        // openDownloadPage().
        ASSERT_EQ(checker.releaseUrl(), page);
        checker.openDownloadPage();
    }
    // Six pages: five refused with a warning each, one opened.
    EXPECT_EQ(capture.count("UpdateChecker: not opening a release page that is not an https address"), 5);
    ASSERT_EQ(recorder.opened.size(), 1);
    EXPECT_EQ(recorder.opened.first(), QUrl("https://releases.example/tovel/0.2.0"));

    // Handlers are registered for the whole process, while recorder ends with this test.
    for (const char *scheme : {"https", "http", "file", "javascript", "tovel"})
        QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
}

#include "test_updatechecker.moc"
