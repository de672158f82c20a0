// Plays a timeline in the editor's own window from a click on its play button and reports, as JSON
// on standard output, every frame the window swapped to the screen with the composite it showed and
// the playhead it drew, against the steady clock from the click:
//   tovel_playback_window_probe --mode fast|quality [--seconds <per clip>] [--clips <n>]
//                               [--size <width>x<height>] [--start <seconds>]
// The clips (1080p, 30 fps, H.264 with sound, from the fixture maker) lie one after another on the
// first track. Before the click the window stands until its still frame is shown and the media's
// background work (thumbnails, filmstrips, waveforms) has had its time, as a user looks before
// pressing Play. The probe quits once the playback has paused itself at the end.
//
// Report: "mode", "fps", "startUs", "durationUs", "clickNs" (0: times count from the click),
// "compositeAtClick" (the number of the composite on the screen then), "swaps" (one
// [ns, composite, compositeUs, playheadUs] per frame swapped: the number and time of the composite
// it showed and the playhead it drew), "composites" (one [ns, composite, compositeUs] per composite
// the engine handed to the preview, on the interface thread), "playheads" (one [ns, us] per
// playhead move) and "endNs" (when the playback paused).
#include "app/startup.h"
#include "playback/playbackengine.h"
#include "playback/processend.h"
#include "support/mediafixtures.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QMutexLocker>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QQmlError>
#include <QQmlExpression>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <QtQml/qqmlextensionplugin.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <vector>

Q_IMPORT_QML_PLUGIN(TovelPlugin)

namespace {

std::int64_t nowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

QVariant evaluate(QObject *scope, const QString &script)
{
    QQmlExpression expression(qmlContext(scope), scope, script);
    const QVariant value = expression.evaluate();
    if (expression.hasError())
        std::fprintf(stderr, "probe: %s\n", qPrintable(expression.error().toString()));
    return value;
}

QQuickItem *findItem(QQuickItem *under, const QString &name)
{
    if (!under)
        return nullptr;
    if (under->objectName() == name && under->isVisible())
        return under;
    for (QQuickItem *child : under->childItems()) {
        if (QQuickItem *found = findItem(child, name))
            return found;
    }
    return nullptr;
}

struct Swap {
    std::int64_t ns;
    int composite;
    qint64 compositeUs;
    qint64 playheadUs;
};

struct Options {
    QString mode = QStringLiteral("fast");
    double clipSeconds = 5.0;
    int clips = 2;
    QSize size{1280, 800};
    double startSeconds = 0.0;
};

// What the window showed: written on the interface thread, taken by the render thread while it
// synchronises (the interface thread waits then), and recorded at each swap.
class Recorder {
public:
    // The composites handed to the preview are numbered from 1; -1 before the first.
    std::atomic<int> shownComposite{-1};
    std::atomic<qint64> shownCompositeUs{-1};
    std::atomic<qint64> playheadUs{0};
    std::atomic<std::int64_t> originNs{0};
    std::atomic<bool> recording{false};

    void synchronised()
    {
        m_syncedComposite = shownComposite.load();
        m_syncedCompositeUs = shownCompositeUs.load();
        m_syncedPlayheadUs = playheadUs.load();
    }
    void swapped()
    {
        if (!recording.load())
            return;
        const std::int64_t ns = nowNs() - originNs.load();
        QMutexLocker lock(&m_mutex);
        m_swaps.push_back({ns, m_syncedComposite, m_syncedCompositeUs, m_syncedPlayheadUs});
    }
    std::vector<Swap> swaps()
    {
        QMutexLocker lock(&m_mutex);
        return m_swaps;
    }

private:
    // Render thread only.
    int m_syncedComposite = -1;
    qint64 m_syncedCompositeUs = -1;
    qint64 m_syncedPlayheadUs = 0;
    QMutex m_mutex;
    std::vector<Swap> m_swaps;
};

QString makeClip(double seconds, const QString &sound)
{
    tovel::test::VideoFixture fixture;
    fixture.audioSignal = sound;
    fixture.width = 1920;
    fixture.height = 1080;
    fixture.frameRate = QStringLiteral("30");
    fixture.seconds = seconds;
    fixture.withAudio = true;
    QString error;
    const QString path = tovel::test::makeVideo(fixture, &error);
    if (path.isEmpty())
        std::fprintf(stderr, "probe: fixture: %s\n", qPrintable(error));
    return path;
}

} // namespace

int main(int argc, char **argv)
{
    Options options;
    for (int i = 1; i + 1 < argc; ++i) {
        const QByteArray arg(argv[i]);
        const QByteArray value(argv[i + 1]);
        if (arg == "--mode")
            options.mode = QString::fromLatin1(value);
        else if (arg == "--seconds")
            options.clipSeconds = value.toDouble();
        else if (arg == "--clips")
            options.clips = std::max(1, value.toInt());
        else if (arg == "--start")
            options.startSeconds = value.toDouble();
        else if (arg == "--size") {
            const QList<QByteArray> parts = value.split('x');
            if (parts.size() == 2)
                options.size = QSize(parts[0].toInt(), parts[1].toInt());
        } else
            continue;
        ++i;
    }
    // The same two files every run, one with a tone and one with clicks; made before the window opens.
    QJsonArray urls;
    for (const QString &sound : {QStringLiteral("sine"), QStringLiteral("clicks")}) {
        const QString clip = makeClip(options.clipSeconds, sound);
        if (clip.isEmpty())
            return 1;
        urls.append(QUrl::fromLocalFile(clip).toString());
    }
    const QString urlList = QString::fromUtf8(QJsonDocument(urls).toJson(QJsonDocument::Compact));

    Recorder recorder;
    QElapsedTimer since;
    int stage = 0;
    QJsonObject report;
    QJsonArray composites;
    QJsonArray playheads;
    tovel::startup::Hooks hooks;
    hooks.engineCreated = [&](QQmlApplicationEngine &engine) {
        QObject::connect(qApp, &QCoreApplication::aboutToQuit, [&] {
            QJsonArray swaps;
            for (const Swap &swap : recorder.swaps())
                swaps.append(QJsonArray{double(swap.ns), swap.composite, double(swap.compositeUs), double(swap.playheadUs)});
            report["swaps"] = swaps;
            report["composites"] = composites;
            report["playheads"] = playheads;
            std::fputs(QJsonDocument(report).toJson(QJsonDocument::Compact).constData(), stdout);
            std::fputs("\n", stdout);
            std::fflush(stdout);
        });
        QObject::connect(&engine, &QQmlApplicationEngine::objectCreated, &engine, [&](QObject *root) {
            auto *window = qobject_cast<QQuickWindow *>(root);
            if (!window)
                return;
            window->resize(options.size);
            auto *player = qvariant_cast<PlaybackEngine *>(evaluate(root, QStringLiteral("EditorState.playback")));
            if (!player) {
                std::fprintf(stderr, "probe: no playback engine\n");
                QCoreApplication::exit(1);
                return;
            }
            evaluate(root, QStringLiteral("EditorState.markProjectLayoutChosen(); AssetLibrary.importUrls(%1)").arg(urlList));

            QObject::connect(window, &QQuickWindow::afterSynchronizing, window, [&] { recorder.synchronised(); },
                             Qt::DirectConnection);
            QObject::connect(window, &QQuickWindow::frameSwapped, window, [&] { recorder.swapped(); },
                             Qt::DirectConnection);
            // Within the frame's own signal: the one composite in flight was the one last sent.
            QObject::connect(player, &PlaybackEngine::currentFrameChanged, window, [&, player] {
                const qint64 us = player->compositorService().sentTimeUs();
                const int number = std::max(0, recorder.shownComposite.load()) + 1;
                recorder.shownCompositeUs = us;
                recorder.shownComposite = number;
                if (recorder.recording.load())
                    composites.append(QJsonArray{double(nowNs() - recorder.originNs.load()), number, double(us)});
            });
            QObject::connect(player, &PlaybackEngine::playheadUsChanged, window, [&](qulonglong us) {
                recorder.playheadUs = qint64(us);
                if (recorder.recording.load())
                    playheads.append(QJsonArray{double(nowNs() - recorder.originNs.load()), double(us)});
            });

            auto *step = new QTimer(window);
            since.start();
            QObject::connect(step, &QTimer::timeout, window, [&, root, window, player] {
                if (since.elapsed() > 120000) {
                    std::fprintf(stderr, "probe: gave up at stage %d\n", stage);
                    QCoreApplication::exit(1);
                    return;
                }
                if (stage == 0) {
                    const bool read = evaluate(root, QStringLiteral("AssetLibrary.count === 2 && !AssetLibrary.assetAt(0).reading"
                                                                    " && !AssetLibrary.assetAt(1).reading && !panelsDeferred"))
                                          .toBool();
                    if (!read)
                        return;
                    // The files in the order made, whatever order the library lists them in.
                    for (int i = 0; i < options.clips; ++i)
                        evaluate(root, QStringLiteral("(function() { const url = %1[%2];"
                                                      " for (let a = 0; a < AssetLibrary.count; ++a)"
                                                      "  if (String(EditorState.fileUrl(AssetLibrary.assetAt(a).path)) === url)"
                                                      "   EditorState.addClipFromAssetAt(a, 0, %3) })()")
                                           .arg(urlList)
                                           .arg(i % 2)
                                           .arg(i * options.clipSeconds));
                    evaluate(root, QStringLiteral("EditorState.playback.playbackMode = '%1'; EditorState.playheadSeconds = %2")
                                       .arg(options.mode)
                                       .arg(options.startSeconds));
                    report["mode"] = player->playbackMode();
                    report["fps"] = evaluate(root, QStringLiteral("EditorState.projectFps()")).toInt();
                    report["startUs"] = double(player->playheadUs());
                    report["durationUs"] = evaluate(root, QStringLiteral("EditorState.durationSeconds")).toDouble() * 1e6;
                    stage = 1;
                    since.restart();
                    return;
                }
                if (stage == 1) {
                    // A user looks at the still frame for a moment before pressing Play.
                    if (!player->hasFrame() || since.elapsed() < 3000)
                        return;
                    QQuickItem *play = findItem(window->contentItem(), QStringLiteral("previewPlayButton"));
                    if (!play) {
                        std::fprintf(stderr, "probe: no play button\n");
                        QCoreApplication::exit(1);
                        return;
                    }
                    const QPoint centre = play->mapToScene(QPointF(play->width() / 2, play->height() / 2)).toPoint();
                    recorder.originNs = nowNs();
                    recorder.recording = true;
                    report["clickNs"] = 0;
                    report["compositeAtClick"] = recorder.shownComposite.load();
                    QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, centre);
                    stage = 2;
                    since.restart();
                    return;
                }
                if (stage == 2 && !player->isPlaying() && since.elapsed() > 200) {
                    report["endNs"] = double(nowNs() - recorder.originNs.load());
                    stage = 3;
                    // The last frames of the end reach the screen too.
                    QTimer::singleShot(300, window, [] { QCoreApplication::quit(); });
                }
            });
            step->start(5);
        });
    };
    tovel::endProcess(tovel::startup::run(argc, argv, hooks));
}
