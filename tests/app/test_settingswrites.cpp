// Every settings write of the program while another process holds the settings lock: the real
// controller, its playback engine, the update checker against a loopback release service and the
// acceleration choice, each called as the interface calls it.
#include "ai/ortruntime.h"
#include "app/updatechecker.h"
#include "controller/controllerharness.h"
#include "files/settingsstore.h"
#include "support/heldlock.h"
#include "testhttpserver.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>
#include <QUrl>

#include <functional>
#include <limits>

using namespace tovel::test;

namespace {

QByteArray newerRelease()
{
    return QJsonDocument(QJsonObject{{"tag_name", "v0.2.0"},
                                     {"body", "Notes"},
                                     {"html_url", "https://releases.example/tovel/0.2.0"}})
        .toJson();
}

class SettingsWrites : public ControllerTest {
protected:
    void SetUp() override
    {
        ControllerTest::SetUp();
        // Where the holder makes the lock.
        ASSERT_TRUE(QDir().mkpath(QFileInfo(QSettings().fileName()).path()));
        ASSERT_TRUE(server.start());
        server.setHandler([](const TestHttpRequest &) { return TestHttpReply{200, {}, newerRelease()}; });
    }

    UpdateChecker::Config updates() const
    {
        UpdateChecker::Config config = UpdateChecker::Config::fromBuild();
        config.releaseUrl = server.url("/repos/pelmark/tovel/releases/latest");
        return config;
    }

    static QString lockFile() { return QSettings().fileName() + QStringLiteral(".lock"); }

    TestHttpServer server;
};

} // namespace

// Each writer returns while the holder still holds the lock (a write that waited for it would keep
// the call until the holder lets go by itself), the program reads the new value back at once
// through its own reader, the file keeps the old one meanwhile, and once the holder lets go the file
// holds the new one.
TEST_F(SettingsWrites, NoWriterWaitsOnAHeldLockAndTheFileHoldsItOnceLetGo)
{
    auto c = makeController();
    // Checked when a row asks, never by itself meanwhile.
    UpdateChecker::Config manualOnly = updates();
    manualOnly.startDelayMs = std::numeric_limits<int>::max();
    UpdateChecker checker(manualOnly);
    const QString project = tempPath("work.tovel");
    const QDateTime beforeRows = QDateTime::currentDateTimeUtc().addSecs(-1);
    const auto isText = [](const QString &text) { return [text](const QVariant &v) { return v.toString() == text; }; };
    struct Writer {
        const char *what;
        QString key;
        std::function<void()> write;
        // Whether a value is the one written.
        std::function<bool(const QVariant &)> isNew;
        // What the program reads back now.
        std::function<QVariant()> readBack;
    };
    const QList<Writer> writers = {
        {"the preview's playback mode", "preview/playbackMode", [&] { c->playback()->setPlaybackMode("quality"); },
         isText("quality"), [&] { return QVariant(makeController()->playback()->playbackMode()); }},
        {"the preview's quality", "preview/quality", [&] { c->playback()->setPreviewQuality("half"); }, isText("half"),
         [&] { return QVariant(makeController()->playback()->previewQuality()); }},
        {"the guides", "preview/guidesEnabled", [&] { c->triggerAction("toggleGuides"); }, isText("true"),
         [&] { return QVariant(makeController()->guidesEnabled()); }},
        {"the guide type", "preview/guideType", [&] { c->setGuideType("safe"); }, isText("safe"),
         [&] { return QVariant(makeController()->guideType()); }},
        {"automatic keyframes", "editor/autoKeyEnabled", [&] { c->setAutoKeyEnabled(true); }, isText("true"),
         [&] { return QVariant(makeController()->autoKeyEnabled()); }},
        {"the project's metadata", "authorName", [&] { c->setProjectMetadata("Held", "Ann Author", "Written late"); },
         isText("Ann Author"), [&] { return makeController()->projectMetadata().value("author"); }},
        {"a shortcut changed in the editor", "shortcuts/split", [&] { c->setShortcut("split", "Ctrl+K"); },
         isText("Ctrl+K"), [&] { return QVariant(makeController()->shortcutFor("split")); }},
        {"the recent list", "recentProjects", [&] { c->saveProject(QUrl::fromLocalFile(project)); },
         [&](const QVariant &v) { return v.toStringList() == QStringList{project}; },
         [&] { return makeController()->recentProjects().value(0).toMap().value("path"); }},
        {"the daily update check", "updates/enabled", [&] { checker.setEnabled(false); }, isText("false"),
         [&] { return QVariant(UpdateChecker(updates()).enabled()); }},
        // Written as the release service's reply comes in.
        {"the update check's date", "updates/lastCheck",
         [&] {
             checker.checkNow();
             ASSERT_TRUE(waitUntil([&] { return !checker.checking(); }));
             ASSERT_EQ(checker.latestVersion(), "0.2.0");
         },
         [&](const QVariant &v) { return v.toDateTime() >= beforeRows; },
         [] { return SettingsStore::value("updates/lastCheck"); }},
        {"a skipped version", "updates/skippedVersion", [&] { checker.skipVersion(); }, isText("0.2.0"),
         [] { return SettingsStore::value("updates/skippedVersion"); }},
        {"the skipped version forgotten", "updates/skippedVersion",
         [&] {
             checker.checkNow();
             ASSERT_TRUE(waitUntil([&] { return !checker.checking(); }));
         },
         [](const QVariant &v) { return !v.isValid(); },
         [] { return SettingsStore::value("updates/skippedVersion"); }},
        {"the acceleration choice", "ort/variant", [] { OrtRuntime::setPreferredVariant("cpu"); }, isText("cpu"),
         [] { return QVariant(OrtRuntime::preferredVariant()); }},
    };
    for (const Writer &w : writers) {
        SCOPED_TRACE(w.what);
        HeldLock holder;
        ASSERT_TRUE(holder.hold(QStringLiteral(TOVEL_LOCK_HOLDER), lockFile()));
        w.write();
        EXPECT_TRUE(holder.stillHolds()) << "the write waited for the lock";
        EXPECT_TRUE(w.isNew(w.readBack())) << w.readBack().toString().toStdString();
        EXPECT_FALSE(w.isNew(QSettings().value(w.key))) << "written under the held lock";
        EXPECT_TRUE(SettingsStore::keepsBack());

        EXPECT_TRUE(holder.letGo()) << "the holder let go by itself: something waited for it";
        EXPECT_TRUE(waitUntil([&] { return w.isNew(QSettings().value(w.key)); }))
            << QSettings().value(w.key).toString().toStdString();
        EXPECT_FALSE(SettingsStore::keepsBack());
        EXPECT_TRUE(w.isNew(w.readBack()));
        EXPECT_FALSE(QFile::exists(lockFile()));
    }
}
