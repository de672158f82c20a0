// Runs the editor's start-up as the program does, for the tests and the start-up benchmark, and
// reports what it saw as JSON on standard output when the event loop ends:
//   tovel_startup_probe [--root <url>] [--light] [--size <width>x<height>] [--import <file>]...
//                       [--three-tracks] [--screenshot <png>] [--quit-during-export <file>]
//                       [--click-then-space] [--escape-file-dialog [--young-dialog-lock <holder>]]
//                       [--scripted] [--idle <ms>] [--frame <left>,<top>,<right>,<bottom>]
// With the default root it quits once the window has shown its first frame and then the frame with
// its panels, reported as "firstFrameMs" and "panelsFrameMs" (with imported media or a screenshot,
// once the panels are made and the media have their thumbnails, and after writing the screenshot);
// a root that fails ends the loop by itself. --quit-during-export puts the first imported medium on
// the timeline, exports to the file and ends the event loop as soon as the export has begun
// writing, without closing the window.
// --click-then-space puts the first imported medium on the timeline, clicks the theme toggle of the
// header, presses Space and takes the screenshot once the playhead has moved, as a user would.
// --escape-file-dialog selects that clip, clicks the media panel's import button and presses Escape
// in the file dialog that opens; with --young-dialog-lock <lock holder> the holder first makes an
// empty lock of the dialogs' settings and keeps it young (tests/controller/lockholder.cpp) while the
// dialog is open, and "dialogLockHolderLetGoByItself" reports whether it outlasted its hold.
// --three-tracks lays the imported media out on three tracks (the first video twice, meeting with a
// crossfade, on the top track; once on the second; the first sound on the third) with two bookmarks
// before the screenshot.
// The report's "codecLibrariesMapped" and "cryptoLibraryMapped" tell whether FFmpeg's codec library
// and OpenSSL's crypto library had been opened when the event loop ended; "soundServerClient"
// whether the sound server's client ran then (the process then ends without its static destructors).
// --idle waits that long after the first frame (instead of quitting at it) and reports the resident
// memory then, in kB: "idleResidentKb", with its anonymous and file-backed parts.
// --frame gives the window a frame of those widths once it is on the screen, as a window manager
// draws one (this display may have none); the report's "windowGeometry" is the window's content.
// --scripted leaves the ending to the root, which reports what it saw in its property
// `scenarioReport` (a JSON object as text), given under "scenario"; a path the root writes to its
// property `shotRequest` gets a screenshot of the window, and the property is emptied once saved.
#include "residentmemory.h"
#include "bindingloops.h"
#include "childprocess.h"
#include "quicktestsupport.h"

#include "app/startup.h"
#include "graphics/fontcatalog.h"
#include "playback/processend.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMargins>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QQmlError>
#include <QQmlExpression>
#include <QQuickItem>
#include <QQuickWindow>
#include <QProcess>
#include <QScreen>
#include <QSettings>
#include <QSize>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <QtQml/qqmlextensionplugin.h>

#include <atomic>
#include <cstdio>
#include <utility>

Q_IMPORT_QML_PLUGIN(TovelPlugin)

namespace {

// Counts windows that were shown, whatever the root component did.
class ShowCounter : public QObject {
public:
    int shown = 0;
    bool eventFilter(QObject *object, QEvent *event) override
    {
        if (event->type() == QEvent::Show && object->isWindowType())
            ++shown;
        return false;
    }
};

QJsonArray rectArray(const QRectF &rect)
{
    return {rect.x(), rect.y(), rect.width(), rect.height()};
}

QVariant evaluate(QObject *scope, const QString &script)
{
    QQmlExpression expression(qmlContext(scope), scope, script);
    const QVariant value = expression.evaluate();
    if (expression.hasError())
        std::fprintf(stderr, "probe: %s\n", qPrintable(expression.error().toString()));
    return value;
}

// Exports the first medium of the library from the timeline and ends the event loop (as a session
// that ends would, past the window's close) once frames reach the unfinished file.
void quitDuringExport(QObject *root, QQuickWindow *window, const QString &target, QJsonObject *report)
{
    evaluate(root, QStringLiteral("EditorState.markProjectLayoutChosen(); EditorState.addClipFromAssetAt(0, 0, 0);"
                                  " EditorState.exportWithSettings(EditorState.fileUrl(%1), EditorState.exportDefaultSettings())")
                       .arg(QString::fromUtf8(QJsonDocument(QJsonArray{target}).toJson(QJsonDocument::Compact)).mid(1).chopped(1)));
    auto *watch = new QTimer(window);
    QObject::connect(watch, &QTimer::timeout, window, [root, watch, target, report] {
        if (evaluate(root, QStringLiteral("EditorState.exportProgress")).toDouble() <= 0.05)
            return;
        watch->stop();
        (*report)["exportRunningAtQuit"] = evaluate(root, QStringLiteral("EditorState.exportInProgress")).toBool();
        (*report)["partFileAtQuit"] = QFileInfo::exists(target + QStringLiteral(".part"));
        QCoreApplication::quit();
    });
    watch->start(10);
}

// Clicks the theme toggle with the pointer and presses Space, then waits for the playhead to move
// (or gives up after ten seconds) and saves the screenshot.
void clickThenSpace(QObject *root, QQuickWindow *window, const QString &screenshot, QJsonObject *report)
{
    // The synthetic input goes to this window, active or not: no activation is asked for, which
    // would take the focus from the windows of tests running beside this one on the display.
    evaluate(root, QStringLiteral("EditorState.addClipFromAssetAt(0, 0, 0)"));
    auto *step = new QTimer(window);
    auto *elapsed = new QElapsedTimer;
    elapsed->start();
    QObject::connect(step, &QTimer::timeout, window, [=] {
        if (!report->contains(QStringLiteral("clicked"))) {
            auto *toggle = window->findChild<QQuickItem *>(QStringLiteral("themeToggle"));
            if (!toggle)
                return;
            const QPoint centre = toggle->mapToScene(QPointF(toggle->width() / 2, toggle->height() / 2)).toPoint();
            QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, centre);
            // Out of the way, so that no tooltip covers the picture.
            QTest::mouseMove(window, QPoint(window->width() / 2, window->height() - 40));
            (*report)["clicked"] = true;
            (*report)["darkModeAfterClick"] = evaluate(root, QStringLiteral("Theme.darkMode")).toBool();
            QTest::keyClick(window, Qt::Key_Space);
            (*report)["darkModeAfterSpace"] = evaluate(root, QStringLiteral("Theme.darkMode")).toBool();
            elapsed->restart();
            return;
        }
        const double playhead = evaluate(root, QStringLiteral("EditorState.playheadSeconds")).toDouble();
        if (playhead < 0.5 && elapsed->elapsed() < 10000)
            return;
        step->stop();
        delete elapsed;
        (*report)["playingAfterSpace"] = evaluate(root, QStringLiteral("EditorState.playing")).toBool();
        (*report)["playheadSeconds"] = playhead;
        (*report)["screenshotSaved"] = window->grabWindow().save(screenshot);
        evaluate(root, QStringLiteral("EditorState.playing = false"));
        QCoreApplication::quit();
    });
    step->start(20);
}

// Starts the lock holder on an empty lock of the dialogs' settings, kept young; true once it is there.
bool makeYoungDialogLock(QProcess *holder, const QString &program)
{
    const QString settings = QSettings(QSettings::UserScope, QStringLiteral("QtProject")).fileName();
    QDir().mkpath(QFileInfo(settings).path());
    const QString lock = settings + QStringLiteral(".lock");
    holder->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    tovel::test::endWithThisProcess(*holder);
    holder->start(program, {lock, QStringLiteral("young")});
    QByteArray said;
    while (!said.contains("held") && holder->waitForReadyRead(10000))
        said += holder->readAllStandardOutput();
    return said.contains("held");
}

// The import button opens a modal file dialog, whose nested event loop runs this watcher: it
// presses Escape once the dialog has the focus, and closes the dialog itself if the key did not.
void escapeFileDialog(QObject *root, QQuickWindow *window, QJsonObject *report, const QString &lockHolder)
{
    evaluate(root, QStringLiteral("EditorState.addClipFromAssetAt(0, 0, 0); EditorState.selectClip(0, 0)"));
    auto *start = new QTimer(window);
    auto *elapsed = new QElapsedTimer;
    elapsed->start();
    QObject::connect(start, &QTimer::timeout, window, [=] {
        start->stop();
        auto *button = window->findChild<QQuickItem *>(QStringLiteral("importButton"));
        if (!button) {
            QCoreApplication::quit();
            return;
        }
        auto *watch = new QTimer(window);
        auto *sinceEscape = new QElapsedTimer;
        auto *holder = new QProcess(window);
        QObject::connect(watch, &QTimer::timeout, window, [=] {
            QWindow *dialog = QGuiApplication::modalWindow();
            if (!dialog)
                return;
            (*report)["dialogOpened"] = true;
            if (!sinceEscape->isValid()) {
                if (!dialog->isExposed() && elapsed->elapsed() < 10000)
                    return;
                if (!lockHolder.isEmpty())
                    (*report)["dialogLockMade"] = makeYoungDialogLock(holder, lockHolder);
                QTest::keyClick(dialog, Qt::Key_Escape);
                sinceEscape->start();
            } else if (sinceEscape->elapsed() > 3000) {
                dialog->close();
            }
        });
        watch->start(20);
        elapsed->restart();
        const QPoint centre = button->mapToScene(QPointF(button->width() / 2, button->height() / 2)).toPoint();
        // Returns once the dialog has closed.
        QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, centre);
        watch->stop();
        if (holder->state() != QProcess::NotRunning) {
            holder->write("go\n");
            holder->closeWriteChannel();
            tovel::test::finishOrKill(*holder, 60000);
            (*report)["dialogLockHolderLetGoByItself"] = holder->exitCode() != 0;
        } else if (!lockHolder.isEmpty()) {
            (*report)["dialogLockHolderLetGoByItself"] = true;
        }
        (*report)["closedByEscape"] = sinceEscape->isValid() && sinceEscape->elapsed() < 3000;
        (*report)["selectedClipAfter"] = evaluate(root, QStringLiteral("EditorState.selectedClip")).toInt();
        delete sinceEscape;
        delete elapsed;
        QCoreApplication::quit();
    });
    start->start(20);
}

// The three-track project of --three-tracks, built through the controller as the interface would.
void layOutThreeTracks(QObject *root)
{
    evaluate(root, QStringLiteral(
        "(function() {"
        " let video = -1, sound = -1;"
        " for (let i = 0; i < AssetLibrary.count; ++i) {"
        "  const kind = AssetLibrary.assetAt(i).kind;"
        "  if (kind === 'video' && video < 0) video = i;"
        "  if (kind === 'audio' && sound < 0) sound = i; }"
        " EditorState.markProjectLayoutChosen();"
        " while (EditorState.tracks.length > 0) EditorState.removeTrack(0);"
        " EditorState.addTrack('audio'); EditorState.addTrack('video'); EditorState.addTrack('video');"
        " EditorState.addClipFromAssetAt(video, 0, 0);"
        " EditorState.addClipFromAssetAt(video, 0, EditorState.tracks[0].clips[0].duration);"
        " EditorState.addClipFromAssetAt(video, 1, 1);"
        " if (sound >= 0) EditorState.addClipFromAssetAt(sound, 2, 0.5);"
        " EditorState.addTransition(0, 0, 'crossfade', 0.5);"
        " EditorState.addBookmark(1, 'Intro'); EditorState.addBookmark(4.5, 'Outro');"
        " EditorState.playheadSeconds = 2.4;"
        "})()"));
}

} // namespace

int main(int argc, char **argv)
{
    QElapsedTimer sinceStart;
    sinceStart.start();

    tovel::startup::Hooks hooks;
    bool light = false;
    QString screenshot;
    QStringList imports;
    QString exportTarget;
    bool clickSpace = false;
    bool escapeDialog = false;
    QString youngDialogLockHolder;
    QSize size;
    bool threeTracks = false;
    bool scripted = false;
    int idleMs = -1;
    for (int i = 1; i < argc; ++i) {
        const QByteArray arg(argv[i]);
        if (arg == "--root" && i + 1 < argc)
            hooks.rootUrl = QUrl(QString::fromLocal8Bit(argv[++i]));
        else if (arg == "--light")
            light = true;
        else if (arg == "--screenshot" && i + 1 < argc)
            screenshot = QString::fromLocal8Bit(argv[++i]);
        else if (arg == "--import" && i + 1 < argc)
            imports.append(QUrl::fromLocalFile(QString::fromLocal8Bit(argv[++i])).toString());
        else if (arg == "--size" && i + 1 < argc) {
            const QList<QByteArray> parts = QByteArray(argv[++i]).split('x');
            if (parts.size() == 2)
                size = QSize(parts[0].toInt(), parts[1].toInt());
        } else if (arg == "--three-tracks")
            threeTracks = true;
        else if (arg == "--quit-during-export" && i + 1 < argc)
            exportTarget = QString::fromLocal8Bit(argv[++i]);
        else if (arg == "--click-then-space")
            clickSpace = true;
        else if (arg == "--escape-file-dialog")
            escapeDialog = true;
        else if (arg == "--young-dialog-lock" && i + 1 < argc)
            youngDialogLockHolder = QString::fromLocal8Bit(argv[++i]);
        else if (arg == "--scripted")
            scripted = true;
        else if (arg == "--idle" && i + 1 < argc)
            idleMs = QByteArray(argv[++i]).toInt();
        else if (arg == "--frame" && i + 1 < argc) {
            const QList<QByteArray> widths = QByteArray(argv[++i]).split(',');
            if (widths.size() == 4) {
                const QMargins frame(widths[0].toInt(), widths[1].toInt(), widths[2].toInt(), widths[3].toInt());
                hooks.frameMargins = [frame](const QWindow &window) { return window.isExposed() ? frame : QMargins(); };
            }
        }
    }

    ShowCounter counter;
    tovel::test::QuickTestSupport frames{QString()};
    tovel::test::BindingLoops bindingLoops;
    QJsonObject report;
    std::atomic<bool> panelsSynced{false};
    std::atomic<bool> panelsSwapped{false};
    hooks.engineCreated = [&](QQmlApplicationEngine &engine) {
        qApp->installEventFilter(&counter);
        bindingLoops.watch(&engine);
        QObject::connect(qApp, &QCoreApplication::aboutToQuit, [&] {
            report["windowsShown"] = counter.shown;
            report["settingsFile"] = QSettings().fileName();
            report["appData"] = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
            report["cache"] = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
            report["applicationName"] = QCoreApplication::applicationName();
            report["organizationName"] = QCoreApplication::organizationName();
            report["desktopFileName"] = QGuiApplication::desktopFileName();
            report["windowIcon"] = !QGuiApplication::windowIcon().isNull();
            report["fontFamilies"] = int(FontCatalog::families().size());
            QFile mapsFile(QStringLiteral("/proc/self/maps"));
            const QByteArray maps = mapsFile.open(QIODevice::ReadOnly) ? mapsFile.readAll() : QByteArray();
            report["codecLibrariesMapped"] = maps.contains("libavcodec.so");
            report["cryptoLibraryMapped"] = maps.contains("libcrypto.so");
            report["soundServerClient"] = tovel::soundServerClientRuns();
            report["bindingLoops"] = QJsonArray::fromStringList(bindingLoops.seen());
            if (auto *window = engine.rootObjects().isEmpty() ? nullptr
                                   : qobject_cast<QQuickWindow *>(engine.rootObjects().constFirst())) {
                report["windowFrame"] = rectArray(window->frameGeometry());
                report["windowGeometry"] = rectArray(window->geometry());
                if (window->screen())
                    report["screenAvailable"] = rectArray(window->screen()->availableGeometry());
                if (auto *bar = window->findChild<QQuickItem *>(QStringLiteral("timelineHorizontalBar")))
                    report["timelineBar"] = rectArray(bar->mapRectToScene(QRectF(0, 0, bar->width(), bar->height())));
            }
            if (scripted && !engine.rootObjects().isEmpty())
                report["scenario"] = QJsonDocument::fromJson(
                    engine.rootObjects().constFirst()->property("scenarioReport").toString().toUtf8()).object();
            std::fputs(QJsonDocument(report).toJson(QJsonDocument::Compact).constData(), stdout);
            std::fputs("\n", stdout);
            std::fflush(stdout);
        });
        QObject::connect(&engine, &QQmlApplicationEngine::objectCreated, &engine, [&](QObject *root) {
            auto *window = qobject_cast<QQuickWindow *>(root);
            if (!window)
                return;
            report["title"] = window->title();
            if (size.isValid())
                window->resize(size);
            if (light)
                evaluate(root, QStringLiteral("Theme.toggleDarkMode()"));
            // No first-launch prompt over the window that is clicked.
            if (clickSpace || escapeDialog)
                evaluate(root, QStringLiteral("EditorState.markProjectLayoutChosen()"));
            if (!imports.isEmpty())
                evaluate(root,
                         QStringLiteral("AssetLibrary.importUrls(%1)")
                             .arg(QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(imports)).toJson())));
            // Swaps are reported from the render thread; several may be queued before the first is seen.
            QObject::connect(window, &QQuickWindow::frameSwapped, window, [&, window, root] {
                if (report.contains(QStringLiteral("firstFrameMs")))
                    return;
                report["firstFrameMs"] = double(sinceStart.nsecsElapsed()) / 1e6;
                if (scripted) {
                    auto *shots = new QTimer(window);
                    QObject::connect(shots, &QTimer::timeout, window, [window, root] {
                        const QString path = root->property("shotRequest").toString();
                        if (path.isEmpty())
                            return;
                        window->grabWindow().save(path);
                        root->setProperty("shotRequest", QString());
                    });
                    shots->start(20);
                    return;
                }
                if (screenshot.isEmpty() && imports.isEmpty() && idleMs >= 0) {
                    QTimer::singleShot(idleMs, window, [&] {
                        tovel::test::reportResidentMemory(&report);
                        QCoreApplication::quit();
                    });
                    return;
                }
                if (screenshot.isEmpty() && imports.isEmpty()) {
                    // The program's own window makes its panels after its first frame: the frame
                    // that shows them is reported too.
                    if (!root->property("panelsDeferred").toBool()) {
                        QCoreApplication::quit();
                        return;
                    }
                    // A frame synchronised once the panels were made (the GUI thread waits during the
                    // synchronisation), then its swap.
                    QObject::connect(
                        window, &QQuickWindow::beforeSynchronizing, window,
                        [&, root] {
                            if (!root->property("panelsDeferred").toBool())
                                panelsSynced = true;
                        },
                        Qt::DirectConnection);
                    QObject::connect(
                        window, &QQuickWindow::frameSwapped, window,
                        [&] {
                            if (panelsSynced)
                                panelsSwapped = true;
                        },
                        Qt::DirectConnection);
                    QObject::connect(window, &QQuickWindow::frameSwapped, window, [&] {
                        if (report.contains(QStringLiteral("panelsFrameMs")) || !panelsSwapped)
                            return;
                        report["panelsFrameMs"] = double(sinceStart.nsecsElapsed()) / 1e6;
                        QCoreApplication::quit();
                    });
                    return;
                }
                // Wait for the imported media's pictures, then let them draw.
                auto *poll = new QTimer(window);
                QObject::connect(poll, &QTimer::timeout, window, [&, window, root, poll] {
                    const bool ready = evaluate(root,
                                                QStringLiteral("(function() { for (let i = 0; i < AssetLibrary.count; ++i)"
                                                               " if (AssetLibrary.assetAt(i).reading"
                                                               " || AssetLibrary.thumbnailAt(i) === '' && "
                                                               "AssetLibrary.assetAt(i).kind !== 'audio') return false;"
                                                               " return true })()"))
                                           .toBool();
                    const int rows = evaluate(root, QStringLiteral("AssetLibrary.count")).toInt();
                    const bool panels = !root->property("panelsDeferred").toBool();
                    if ((!ready || !panels || rows < imports.size()) && sinceStart.elapsed() < 30000)
                        return;
                    poll->stop();
                    if (!exportTarget.isEmpty()) {
                        quitDuringExport(root, window, exportTarget, &report);
                        return;
                    }
                    if (clickSpace) {
                        clickThenSpace(root, window, screenshot, &report);
                        return;
                    }
                    if (escapeDialog) {
                        escapeFileDialog(root, window, &report, youngDialogLockHolder);
                        return;
                    }
                    if (threeTracks)
                        layOutThreeTracks(root);
                    // Taken once the window has settled: the pictures drawn, the panels eased in.
                    QTimer::singleShot(0, window, [&, window] {
                        frames.waitForStill(window->contentItem(), 10000);
                        if (!screenshot.isEmpty()) {
                            const QImage shot = window->grabWindow();
                            report["screenshotSaved"] = shot.save(screenshot);
                            report["screenshotWidth"] = shot.width();
                            report["screenshotHeight"] = shot.height();
                        }
                        if (threeTracks)
                            report["trackTypes"] = evaluate(root, QStringLiteral("EditorState.tracks.map(t => t.type).join(',')")).toString();
                        QCoreApplication::quit();
                    });
                });
                poll->start(50);
            });
        });
    };
    tovel::endProcess(tovel::startup::run(argc, argv, hooks));
}
