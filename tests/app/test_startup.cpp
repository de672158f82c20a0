// The editor's start-up as the program runs it, in processes of their own with private user folders:
// the probe runs the very start-up of `tovel` and reports what it saw.
#include "support/childprocess.h"
#include "support/mediafixtures.h"
#include "support/tempdirtest.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMargins>
#include <QProcess>
#include <QRect>
#include <QUrl>

using namespace tovel::test;

namespace {

class StartupTest : public TempDirTest {
protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        home = tempPath(QStringLiteral("home"));
        ASSERT_TRUE(QDir().mkpath(home));
    }

    QProcessEnvironment environment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        if (!display.isEmpty())
            env.insert(QStringLiteral("DISPLAY"), display);
        env.insert(QStringLiteral("HOME"), home);
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
        env.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/.local/share"));
        env.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/.cache"));
        if (withoutSoundServer)
            env.insert(QStringLiteral("PULSE_SERVER"), QStringLiteral("unix:/nonexistent"));
        return env;
    }

    // Runs the probe to its end; the report it printed, and its exit code. A probe that does not end
    // by itself fails the test and is killed and reaped; one whose test is killed dies with it.
    QJsonObject probe(const QStringList &arguments, int *exitCode)
    {
        QProcess process;
        process.setProcessEnvironment(environment());
        endWithThisProcess(process);
        process.start(QStringLiteral(TOVEL_STARTUP_PROBE), arguments);
        EXPECT_TRUE(process.waitForStarted(60000)) << "the start-up did not start";
        const bool ended = finishOrKill(process, 120000);
        errors = QString::fromLocal8Bit(process.readAllStandardError());
        EXPECT_TRUE(ended) << "the start-up did not end by itself; it wrote:\n" << errors.toStdString();
        *exitCode = ended && process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1000;
        const QList<QByteArray> lines = process.readAllStandardOutput().split('\n');
        for (const QByteArray &line : lines) {
            if (!line.startsWith('{'))
                continue;
            const QJsonObject report = QJsonDocument::fromJson(line).object();
            // Whatever a run checks, the window it showed reported no binding loop.
            const QJsonArray loops = report.value("bindingLoops").toArray();
            EXPECT_TRUE(loops.isEmpty()) << QJsonDocument(loops).toJson().toStdString();
            return report;
        }
        return QJsonObject();
    }

    QString home;
    // The X display the probe runs on; empty: the test's own.
    QString display;
    QString errors;
    // A machine with no sound server to reach.
    bool withoutSoundServer = false;
};

} // namespace

TEST_F(StartupTest, TheWindowOpensWithTheApplicationsNamesAndFolders)
{
    int exitCode = 0;
    const QJsonObject report = probe({}, &exitCode);
    ASSERT_EQ(exitCode, 0) << errors.toStdString();
    EXPECT_EQ(report.value("windowsShown").toInt(), 1);
    EXPECT_GT(report.value("firstFrameMs").toDouble(), 0.0);
    // The window is on screen before its panels are made; they follow in a later frame.
    EXPECT_GT(report.value("panelsFrameMs").toDouble(), report.value("firstFrameMs").toDouble());
    EXPECT_EQ(report.value("title").toString(), QStringLiteral("Pelmark Tovel"));
    EXPECT_EQ(report.value("applicationName").toString(), QStringLiteral("Pelmark Tovel"));
    EXPECT_EQ(report.value("organizationName").toString(), QStringLiteral("Pelmark Tovel"));
    EXPECT_EQ(report.value("desktopFileName").toString(), QStringLiteral("com.pelmark.Tovel"));
    EXPECT_TRUE(report.value("windowIcon").toBool());
    // Keyed by the one name twice: organisation, then application.
    EXPECT_EQ(report.value("settingsFile").toString(), home + QStringLiteral("/.config/Pelmark Tovel/Pelmark Tovel.conf"));
    EXPECT_EQ(report.value("appData").toString(), home + QStringLiteral("/.local/share/Pelmark Tovel/Pelmark Tovel"));
    EXPECT_EQ(report.value("cache").toString(), home + QStringLiteral("/.cache/Pelmark Tovel/Pelmark Tovel"));
    // Start-up opens no media and checks no package, so it opens neither FFmpeg's libraries nor
    // OpenSSL's.
    EXPECT_FALSE(report.value("codecLibrariesMapped").toBool());
    EXPECT_FALSE(report.value("cryptoLibraryMapped").toBool());
    // The font packs beside the program were registered before the window.
    EXPECT_GT(report.value("fontFamilies").toInt(), 0);
    // The add-on manager made its folders under the application data.
    EXPECT_TRUE(QFileInfo::exists(home + QStringLiteral("/.local/share/Pelmark Tovel/Pelmark Tovel/addons/cache")));
    // Nothing was written under another name.
    EXPECT_EQ(QDir(home + QStringLiteral("/.local/share")).entryList(QDir::Dirs | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("Pelmark Tovel")});
}

namespace {

// An X server of this test's own with one screen of a given size and no window manager (so the
// screen's free area is the whole screen), stopped with the object.
class OwnScreen {
public:
    explicit OwnScreen(const QString &size)
    {
        endWithThisProcess(m_server);
        // The server picks a free display number and writes it on its output once it takes clients.
        m_server.start(QStringLiteral("Xvfb"), {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                                                QStringLiteral("0"), size + QStringLiteral("x24"), QStringLiteral("-nolisten"),
                                                QStringLiteral("tcp"), QStringLiteral("-noreset")});
        if (!m_server.waitForStarted(10000))
            return;
        QByteArray out;
        while (!out.contains('\n') && m_server.waitForReadyRead(20000))
            out += m_server.readAllStandardOutput();
        bool ok = false;
        const int number = out.trimmed().toInt(&ok);
        if (ok)
            display = QStringLiteral(":%1").arg(number);
    }
    ~OwnScreen()
    {
        m_server.terminate();
        finishOrKill(m_server, 10000);
    }
    OwnScreen(const OwnScreen &) = delete;
    OwnScreen &operator=(const OwnScreen &) = delete;

    QString display;

private:
    QProcess m_server;
};

QRect rectOf(const QJsonValue &value)
{
    const QJsonArray a = value.toArray();
    return a.size() == 4 ? QRect(a[0].toInt(), a[1].toInt(), a[2].toInt(), a[3].toInt()) : QRect();
}

} // namespace

// The window opens inside the screen it opens on: at its own size and centred where the screen is
// larger, as large as the screen's free area where that is smaller; the timeline's scroll bar, at
// the bottom of the window, is on screen too.
TEST_F(StartupTest, TheWindowOpensInsideTheScreen)
{
    QString error;
    VideoFixture fixture;
    fixture.withAudio = true;
    const QString video = makeVideo(fixture, &error);
    ASSERT_FALSE(video.isEmpty()) << error.toStdString();
    QDir().mkpath(QStringLiteral(TOVEL_TEST_OUTPUT_DIR));
    const struct {
        const char *screen;
        QRect window;
    } cases[] = {
        {"1366x768", QRect(43, 0, 1280, 768)},
        {"1024x600", QRect(0, 0, 1024, 600)},
        {"1920x1080", QRect(320, 140, 1280, 800)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.screen);
        const QString size = QString::fromLatin1(c.screen);
        OwnScreen screen(size);
        ASSERT_FALSE(screen.display.isEmpty()) << "no X server of that size started";
        display = screen.display;
        // A first start on each screen: no autosave of the previous run is offered.
        home = tempPath(QStringLiteral("home-") + size);
        ASSERT_TRUE(QDir().mkpath(home));
        const QString shot = QStringLiteral(TOVEL_TEST_OUTPUT_DIR "/window-on-%1.png").arg(size);
        QFile::remove(shot);
        int exitCode = -5;
        const QJsonObject report =
            probe({QStringLiteral("--import"), video, QStringLiteral("--screenshot"), shot}, &exitCode);
        EXPECT_EQ(exitCode, 0) << errors.toStdString();
        const QList<QByteArray> extent = QByteArray(c.screen).split('x');
        const QRect available = rectOf(report.value("screenAvailable"));
        EXPECT_EQ(available, QRect(0, 0, extent[0].toInt(), extent[1].toInt()));
        const QRect frame = rectOf(report.value("windowFrame"));
        EXPECT_TRUE(available.contains(frame)) << frame.x() << "," << frame.y() << " " << frame.width() << "x" << frame.height();
        EXPECT_EQ(frame, c.window);
        // The bar lies in the window and on the screen, with its whole height.
        const QRect bar = rectOf(report.value("timelineBar"));
        ASSERT_TRUE(bar.isValid()) << "no timeline scroll bar";
        EXPECT_TRUE(QRect(QPoint(0, 0), frame.size()).contains(bar)) << bar.y() << "+" << bar.height();
        EXPECT_TRUE(available.contains(bar.translated(frame.topLeft()))) << bar.y() << "+" << bar.height();
        EXPECT_EQ(QImage(shot).size(), c.window.size());
    }
    display.clear();
}

// A window manager draws its frame once the window is on the screen, after the first fit: where
// that frame runs past the screen's free area, the window is fitted again, frame and all; where it
// lies inside, the window stays as it opened.
TEST_F(StartupTest, TheWindowIsFittedAgainOnceItsFrameIsDrawn)
{
    const struct {
        const char *screen;
        QRect window;
    } cases[] = {
        {"1366x768", QRect(43, 30, 1280, 734)},
        {"1024x600", QRect(4, 30, 1016, 566)},
        {"1920x1080", QRect(320, 140, 1280, 800)},
    };
    const QMargins frame(4, 30, 4, 4);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.screen);
        const QString size = QString::fromLatin1(c.screen);
        OwnScreen screen(size);
        ASSERT_FALSE(screen.display.isEmpty()) << "no X server of that size started";
        display = screen.display;
        home = tempPath(QStringLiteral("framed-home-") + size);
        ASSERT_TRUE(QDir().mkpath(home));
        int exitCode = -5;
        const QJsonObject report = probe({QStringLiteral("--frame"), QStringLiteral("4,30,4,4")}, &exitCode);
        EXPECT_EQ(exitCode, 0) << errors.toStdString();
        const QRect available = rectOf(report.value("screenAvailable"));
        const QRect window = rectOf(report.value("windowGeometry"));
        EXPECT_EQ(window, c.window) << window.x() << "," << window.y() << " " << window.width() << "x" << window.height();
        EXPECT_TRUE(available.contains(window.marginsAdded(frame))) << "the frame lies on the screen";
    }
    display.clear();
}

TEST_F(StartupTest, ABrokenRootComponentExitsWithMinusOneAndNoWindow)
{
    const struct {
        const char *name;
        const char *source;
    } roots[] = {
        {"syntax.qml", "import QtQuick\nItem { width: \n"},
        {"unknown-type.qml", "import QtQuick\nimport Tovel\nNoSuchWindow { visible: true }\n"},
        {"bad-child.qml", "import QtQuick\nimport QtQuick.Window\nWindow { visible: true; Missing {} }\n"},
    };
    for (const auto &root : roots) {
        SCOPED_TRACE(root.name);
        const QString path = tempPath(QString::fromLatin1(root.name));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(root.source);
        file.close();
        int exitCode = 0;
        const QJsonObject report = probe({QStringLiteral("--root"), QUrl::fromLocalFile(path).toString()}, &exitCode);
        EXPECT_EQ(exitCode, 255); // -1 as the process's exit status
        EXPECT_EQ(report.value("windowsShown").toInt(-1), 0);
        EXPECT_FALSE(report.contains("firstFrameMs"));
    }
    // A root that loads ends normally.
    const QString good = tempPath(QStringLiteral("good.qml"));
    QFile file(good);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("import QtQuick\nimport QtQuick.Window\nimport Tovel\nWindow { width: 320; height: 200; visible: true; title: AppController.projectName }\n");
    file.close();
    int exitCode = -5;
    const QJsonObject report = probe({QStringLiteral("--root"), QUrl::fromLocalFile(good).toString()}, &exitCode);
    EXPECT_EQ(exitCode, 0);
    EXPECT_EQ(report.value("title").toString(), QStringLiteral("Untitled Project"));
}

TEST_F(StartupTest, ScreenshotsOfTheStartedWindow)
{
    QString error;
    VideoFixture portrait;
    portrait.width = 180;
    portrait.height = 320;
    const QString tall = makeVideo(portrait, &error);
    ASSERT_FALSE(tall.isEmpty()) << error.toStdString();
    VideoFixture wideFixture;
    wideFixture.withAudio = true;
    wideFixture.seconds = 3.0;
    const QString wide = makeVideo(wideFixture, &error);
    ASSERT_FALSE(wide.isEmpty()) << error.toStdString();
    AudioFixture songFixture;
    songFixture.format = QStringLiteral("mp3");
    const QString song = makeAudio(songFixture, &error);
    ASSERT_FALSE(song.isEmpty()) << error.toStdString();
    const QString picture = tempPath(QStringLiteral("still picture.png"));
    QImage still(400, 300, QImage::Format_RGB32);
    still.fill(QColor(40, 120, 200));
    ASSERT_TRUE(still.save(picture));

    QDir().mkpath(QStringLiteral(TOVEL_TEST_OUTPUT_DIR));
    for (const char *mode : {"dark", "light"}) {
        SCOPED_TRACE(mode);
        const QString shot = QStringLiteral(TOVEL_TEST_OUTPUT_DIR "/window-%1.png").arg(QLatin1String(mode));
        QFile::remove(shot);
        QStringList arguments{QStringLiteral("--screenshot"), shot};
        for (const QString &file : {tall, wide, song, picture})
            arguments << QStringLiteral("--import") << file;
        if (QByteArray(mode) == "light")
            arguments << QStringLiteral("--light");
        int exitCode = 0;
        const QJsonObject report = probe(arguments, &exitCode);
        EXPECT_EQ(exitCode, 0) << errors.toStdString();
        EXPECT_TRUE(report.value("screenshotSaved").toBool());
        const QImage image(shot);
        ASSERT_FALSE(image.isNull());
        EXPECT_EQ(image.size(), QSize(1280, 800));
        // The light window is light and the dark one dark, in the free part of the timeline panel.
        const int lightness = QColor(image.pixel(250, 500)).lightness();
        EXPECT_EQ(lightness > 128, QByteArray(mode) == "light") << lightness;
    }
}

// A clicked button keeps no keyboard focus: Space after a click on the theme toggle plays the
// timeline instead of switching the theme back. The clicked toggle gives the other mode.
TEST_F(StartupTest, SpaceAfterAClickedButtonPlays)
{
    QString error;
    VideoFixture fixture;
    fixture.withAudio = true;
    fixture.seconds = 4.0;
    const QString video = makeVideo(fixture, &error);
    ASSERT_FALSE(video.isEmpty()) << error.toStdString();

    QDir().mkpath(QStringLiteral(TOVEL_TEST_OUTPUT_DIR));
    for (const bool startLight : {false, true}) {
        const QString mode = startLight ? QStringLiteral("dark") : QStringLiteral("light");
        SCOPED_TRACE(mode.toStdString());
        // A home of its own: the first run leaves a recovery file behind, whose prompt would take Space.
        home = tempPath(QStringLiteral("home-") + mode);
        ASSERT_TRUE(QDir().mkpath(home));
        const QString shot = QStringLiteral(TOVEL_TEST_OUTPUT_DIR "/window-click-space-%1.png").arg(mode);
        QFile::remove(shot);
        QStringList arguments{QStringLiteral("--import"), video, QStringLiteral("--click-then-space"),
                              QStringLiteral("--screenshot"), shot};
        if (startLight)
            arguments << QStringLiteral("--light");
        int exitCode = 0;
        const QJsonObject report = probe(arguments, &exitCode);
        EXPECT_EQ(exitCode, 0) << errors.toStdString();
        ASSERT_TRUE(report.value("clicked").toBool());
        EXPECT_EQ(report.value("darkModeAfterClick").toBool(), startLight) << "the click switched the theme";
        EXPECT_EQ(report.value("darkModeAfterSpace").toBool(), startLight) << "Space pressed the toggle again";
        EXPECT_TRUE(report.value("playingAfterSpace").toBool());
        EXPECT_GE(report.value("playheadSeconds").toDouble(), 0.5);
        EXPECT_TRUE(report.value("screenshotSaved").toBool());
        const QImage image(shot);
        ASSERT_FALSE(image.isNull());
        EXPECT_EQ(QColor(image.pixel(640, 6)).lightness() > 128, !startLight) << "the header is in the other mode";
    }
}

// Escape in a file dialog is the dialog's: it closes it, and the selection behind stays.
TEST_F(StartupTest, EscapeClosesTheFileDialog)
{
    QString error;
    const QString video = makeVideo(VideoFixture(), &error);
    ASSERT_FALSE(video.isEmpty()) << error.toStdString();
    int exitCode = 0;
    const QJsonObject report =
        probe({QStringLiteral("--import"), video, QStringLiteral("--escape-file-dialog")}, &exitCode);
    EXPECT_EQ(exitCode, 0) << errors.toStdString();
    ASSERT_TRUE(report.value("dialogOpened").toBool());
    EXPECT_TRUE(report.value("closedByEscape").toBool());
    EXPECT_EQ(report.value("selectedClipAfter").toInt(-1), 0) << "Escape cleared the selection behind the dialog";
}

// An empty lock of the dialogs' own settings made while the window's file dialog is open (as a kill
// between creating a lock and writing it leaves one), kept young so that the lock's own age check
// never takes it for stale: the dialog goes at once on Escape, without waiting for the holder to let
// go by itself.
TEST_F(StartupTest, TheFileDialogGoesWithoutWaitingOnAnEmptyLockMadeMidSession)
{
    QString error;
    const QString video = makeVideo(VideoFixture(), &error);
    ASSERT_FALSE(video.isEmpty()) << error.toStdString();
    int exitCode = 0;
    const QJsonObject report = probe({QStringLiteral("--import"), video, QStringLiteral("--escape-file-dialog"),
                                      QStringLiteral("--young-dialog-lock"), QStringLiteral(TOVEL_LOCK_HOLDER)},
                                     &exitCode);
    EXPECT_EQ(exitCode, 0) << errors.toStdString();
    ASSERT_TRUE(report.value("dialogOpened").toBool());
    ASSERT_TRUE(report.value("dialogLockMade").toBool());
    EXPECT_FALSE(report.value("dialogLockHolderLetGoByItself").toBool(true)) << "the dialog waited for the lock";
}

TEST_F(StartupTest, ScreenshotsOfTheTimelineWithThreeTracks)
{
    QString error;
    VideoFixture videoFixture;
    videoFixture.withAudio = true;
    videoFixture.seconds = 3.0;
    const QString video = makeVideo(videoFixture, &error);
    ASSERT_FALSE(video.isEmpty()) << error.toStdString();
    AudioFixture soundFixture;
    soundFixture.seconds = 4.0;
    const QString sound = makeAudio(soundFixture, &error);
    ASSERT_FALSE(sound.isEmpty()) << error.toStdString();

    QDir().mkpath(QStringLiteral(TOVEL_TEST_OUTPUT_DIR));
    for (const QSize size : {QSize(1280, 800), QSize(1920, 1080)}) {
        for (const char *mode : {"dark", "light"}) {
            const QString name = QStringLiteral("timeline-%1x%2-%3").arg(size.width()).arg(size.height()).arg(QLatin1String(mode));
            SCOPED_TRACE(name.toStdString());
            const QString shot = QStringLiteral(TOVEL_TEST_OUTPUT_DIR "/") + name + QStringLiteral(".png");
            QFile::remove(shot);
            QStringList arguments{QStringLiteral("--screenshot"), shot, QStringLiteral("--three-tracks"),
                                  QStringLiteral("--size"), QStringLiteral("%1x%2").arg(size.width()).arg(size.height()),
                                  QStringLiteral("--import"), video, QStringLiteral("--import"), sound};
            if (QByteArray(mode) == "light")
                arguments << QStringLiteral("--light");
            // A home of its own: the autosave of the run before would otherwise offer a recovery.
            home = tempPath(name);
            ASSERT_TRUE(QDir().mkpath(home));
            int exitCode = 0;
            const QJsonObject report = probe(arguments, &exitCode);
            EXPECT_EQ(exitCode, 0) << errors.toStdString();
            EXPECT_TRUE(report.value("screenshotSaved").toBool());
            EXPECT_EQ(report.value("trackTypes").toString(), QStringLiteral("video,video,audio"));
            const QImage image(shot);
            ASSERT_FALSE(image.isNull());
            EXPECT_EQ(image.size(), size);
        }
    }
}

TEST_F(StartupTest, QuittingDuringAnExportStopsItBeforeTheEngineGoes)
{
    // Long enough that the export is still writing when the event loop ends.
    QString error;
    VideoFixture fixture;
    fixture.width = 1280;
    fixture.height = 720;
    fixture.seconds = 20.0;
    const QString video = makeVideo(fixture, &error);
    ASSERT_FALSE(video.isEmpty()) << error.toStdString();
    const QString target = tempPath(QStringLiteral("quit during export.mp4"));

    int exitCode = -5;
    const QJsonObject report =
        probe({QStringLiteral("--import"), video, QStringLiteral("--quit-during-export"), target}, &exitCode);
    EXPECT_EQ(exitCode, 0) << errors.toStdString();
    ASSERT_TRUE(report.value("exportRunningAtQuit").toBool()) << "the export ended before the quit";
    EXPECT_TRUE(report.value("partFileAtQuit").toBool()) << "nothing was written yet";
    // Cancelled and waited for: neither the target nor its unfinished file is left.
    EXPECT_FALSE(QFileInfo::exists(target));
    EXPECT_FALSE(QFileInfo::exists(target + QStringLiteral(".part")));
}

// Without a sound server the program ends through the static destructors, after its compositor's
// thread drew a title: it ends cleanly all the same.
TEST_F(StartupTest, TheProgramEndsCleanlyWithoutASoundServerAfterATitleWasDrawn)
{
    withoutSoundServer = true;
    int exitCode = -5;
    const QString scenario = QUrl::fromLocalFile(QStringLiteral(TOVEL_SHUTDOWN_SCENARIO)).toString();
    const QJsonObject report = probe({QStringLiteral("--root"), scenario, QStringLiteral("--scripted")}, &exitCode);
    ASSERT_TRUE(report.value("scenario").toObject().value("done").toBool())
        << "no picture came\n" << errors.toStdString();
    ASSERT_FALSE(report.value("soundServerClient").toBool()) << "the static destructors were not run";
    EXPECT_EQ(exitCode, 0) << errors.toStdString();
}

TEST_F(StartupTest, TheProgramItselfStarts)
{
    // The program has no hooks: it runs until it is stopped. It must still be running after its
    // start-up, with its folders made under the application's names.
    QProcess process;
    process.setProcessEnvironment(environment());
    endWithThisProcess(process);
    process.start(QStringLiteral(TOVEL_EDITOR), {});
    ASSERT_TRUE(process.waitForStarted(10000));
    const QString addons = home + QStringLiteral("/.local/share/Pelmark Tovel/Pelmark Tovel/addons/cache");
    for (int i = 0; i < 200 && !QFileInfo::exists(addons); ++i)
        process.waitForFinished(50);
    EXPECT_TRUE(QFileInfo::exists(addons));
    EXPECT_FALSE(process.waitForFinished(1500)) << process.readAllStandardError().toStdString();
    EXPECT_EQ(process.state(), QProcess::Running);
    process.terminate();
    EXPECT_TRUE(finishOrKill(process, 10000)) << "the program did not end when asked to";
}

// The preview in the real window with the real controller and engine (tests/app/previewscenario.qml
// drives it): the composite of a generated clip on the canvas, a new picture after a paused seek and
// after an edit, playback moving the playhead, the toolbar's switches reaching the engine, and
// screenshots of the guides, a turned title with its handles, inline editing, the crop overlay and
// the fullscreen preview, dark at 1280 x 800 and light at 1920 x 1080.
TEST_F(StartupTest, ThePreviewShowsPlaysAndEditsTheRealComposite)
{
    QString error;
    // Red for a second, then blue.
    const QString media = makeWithFfmpeg(fixtureDirectory() + QStringLiteral("/preview-red-blue.mp4"),
                                         {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                                          QStringLiteral("color=c=0xdc1e1e:s=320x180:r=25:d=1"), QStringLiteral("-f"),
                                          QStringLiteral("lavfi"), QStringLiteral("-i"),
                                          QStringLiteral("color=c=0x1e32dc:s=320x180:r=25:d=1"),
                                          QStringLiteral("-filter_complex"), QStringLiteral("[0:v][1:v]concat=n=2:v=1[v]"),
                                          QStringLiteral("-map"), QStringLiteral("[v]"), QStringLiteral("-c:v"),
                                          QStringLiteral("libx264"), QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p")},
                                         &error);
    ASSERT_FALSE(media.isEmpty()) << error.toStdString();
    const QString out = QStringLiteral(TOVEL_TEST_OUTPUT_DIR "/preview");
    ASSERT_TRUE(QDir().mkpath(out));
    const QString scenario = QStringLiteral(TOVEL_PREVIEW_SCENARIO);

    for (const bool light : {false, true}) {
        SCOPED_TRACE(light ? "light" : "dark");
        const QString mode = light ? QStringLiteral("light") : QStringLiteral("dark");
        QStringList arguments{QStringLiteral("--root"), QUrl::fromLocalFile(scenario).toString(), QStringLiteral("--scripted"),
                              QStringLiteral("--media"), media, QStringLiteral("--out"), out, QStringLiteral("--size"),
                              light ? QStringLiteral("1920x1080") : QStringLiteral("1280x800")};
        if (light)
            arguments << QStringLiteral("--light");
        // A session of its own, so that the second run is not offered the first one's autosave.
        home = tempPath(QStringLiteral("home-") + mode);
        ASSERT_TRUE(QDir().mkpath(home));
        int exitCode = -1;
        const QJsonObject report = probe(arguments, &exitCode);
        EXPECT_EQ(exitCode, 0) << errors.toStdString();
        const QJsonObject seen = report.value("scenario").toObject();
        ASSERT_TRUE(seen.value("done").toBool()) << QJsonDocument(seen).toJson().toStdString() << errors.toStdString();
        EXPECT_FALSE(seen.contains("timedOut")) << seen.value("timedOut").toString().toStdString();

        // The canvas rectangle in the window, in logical pixels.
        const QJsonArray canvas = seen.value("canvas").toArray();
        ASSERT_EQ(canvas.size(), 4);
        const auto probeAt = [&](const QString &shot, double fx, double fy) {
            const QImage image(out + QStringLiteral("/%1-%2.png").arg(shot, mode));
            const double scale = image.width() / (light ? 1920.0 : 1280.0);
            return image.pixelColor(int((canvas[0].toDouble() + fx * canvas[2].toDouble()) * scale),
                                    int((canvas[1].toDouble() + fy * canvas[3].toDouble()) * scale));
        };
        const auto isRed = [](const QColor &c) { return c.red() > 170 && c.green() < 70 && c.blue() < 70; };
        const auto isBlue = [](const QColor &c) { return c.blue() > 170 && c.red() < 70 && c.green() < 90; };
        const auto isBlack = [](const QColor &c) { return c.red() < 20 && c.green() < 20 && c.blue() < 20; };
        EXPECT_TRUE(isRed(probeAt("composite-thirds", 0.4, 0.4))) << probeAt("composite-thirds", 0.4, 0.4).name().toStdString();
        // The thirds guide over the picture: a lighter line at a third of the width.
        const QColor onGuide = probeAt("composite-thirds", 1.0 / 3.0 + 0.0005, 0.5);
        EXPECT_GT(onGuide.green(), 70) << onGuide.name().toStdString();
        EXPECT_TRUE(isBlue(probeAt("paused-seek", 0.4, 0.4))) << "a paused seek shows the frame there";
        EXPECT_TRUE(isBlack(probeAt("after-edit", 0.25, 0.5))) << "moved right by half the canvas";
        EXPECT_TRUE(isBlue(probeAt("after-edit", 0.75, 0.5)));

        const QJsonArray committed = seen.value("committed").toArray();
        EXPECT_EQ(seen.value("liveText").toString(), QStringLiteral("Edited in place")) << "every keystroke reaches the clip";
        ASSERT_EQ(committed.size(), 2);
        EXPECT_EQ(committed[0].toString(), QStringLiteral("Edited in place"));
        EXPECT_EQ(committed[1].toString(), QStringLiteral("Edited in place"));
        EXPECT_EQ(seen.value("undone").toString(), QStringLiteral("Rotated title")) << "one step, first change included";
        EXPECT_EQ(seen.value("cropped").toArray(), (QJsonArray{1600, 1080, false})) << "Apply crops and leaves crop mode";
        EXPECT_EQ(seen.value("cropUndone").toInt(), 1920);
        EXPECT_EQ(seen.value("engineOptions").toArray(), (QJsonArray{QStringLiteral("half"), QStringLiteral("quality")}));
        EXPECT_TRUE(seen.value("fullscreen").toBool());
        EXPECT_TRUE(seen.value("wasPlaying").toBool());
        EXPECT_GT(seen.value("playedTo").toDouble(), 0.5);
        for (const char *shot : {"composite-thirds", "rotated-title", "inline-editing", "crop-overlay", "fullscreen-preview"})
            EXPECT_TRUE(QFileInfo::exists(out + QStringLiteral("/%1-%2.png").arg(QLatin1String(shot), mode))) << shot;
    }
}
