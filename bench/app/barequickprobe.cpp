// The reference beside the editor's start-up: a bare Qt Quick window of the editor's size, set up
// for OpenGL as the editor is, reporting as the start-up probe does (one JSON line on standard
// output): the time from main to the first swapped frame, and with --idle <ms> the resident memory
// once the window has stood idle that long after its first frame.
#include "residentmemory.h"

#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QTimer>

#include <cstdio>
#include <utility>

namespace {

} // namespace

int main(int argc, char **argv)
{
    QElapsedTimer sinceStart;
    sinceStart.start();
    int idleMs = -1;
    for (int i = 1; i < argc; ++i) {
        if (QByteArray(argv[i]) == "--idle" && i + 1 < argc)
            idleMs = QByteArray(argv[++i]).toInt();
    }

    QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts, true);
    QGuiApplication app(argc, argv);
    QQmlApplicationEngine engine;
    QJsonObject report;
    QObject::connect(&engine, &QQmlApplicationEngine::objectCreated, &engine, [&](QObject *root) {
        auto *window = qobject_cast<QQuickWindow *>(root);
        if (!window) {
            QCoreApplication::exit(1);
            return;
        }
        QObject::connect(window, &QQuickWindow::frameSwapped, window, [&, window] {
            if (report.contains(QStringLiteral("firstFrameMs")))
                return;
            report["firstFrameMs"] = double(sinceStart.nsecsElapsed()) / 1e6;
            if (idleMs < 0) {
                QCoreApplication::quit();
                return;
            }
            QTimer::singleShot(idleMs, window, [&] {
                tovel::test::reportResidentMemory(&report);
                QCoreApplication::quit();
            });
        });
    });
    engine.loadData("import QtQuick\n"
                    "Window { width: 1280; height: 800; visible: true; color: \"#202020\"\n"
                    "  Text { anchors.centerIn: parent; text: \"Tovel\"; color: \"white\" } }\n");
    const int result = app.exec();
    std::fputs(QJsonDocument(report).toJson(QJsonDocument::Compact).constData(), stdout);
    std::fputs("\n", stdout);
    std::fflush(stdout);
    return result;
}
