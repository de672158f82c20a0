// A working session for the recovery test: opens the project file it is given, changes it without
// saving, autosaves every 50 ms, says "autosaved" once the file is there and works on until it is
// killed. It shares the test's user folders through the environment it inherits.
#include "controller/appcontroller.h"
#include "controller/appcontrollertestaccess.h"
#include "controller/autosavepath.h"
#include "support/testenvironment.h"

#include <QCoreApplication>
#include <QFile>
#include <QTimer>
#include <QUrl>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    tovel::test::configureTestApplication();
    if (argc < 2)
        return 2;
    AppController controller(nullptr);
    controller.loadProject(QUrl::fromLocalFile(QString::fromLocal8Bit(argv[1])));
    if (controller.lastMessage() != QLatin1String("Project loaded"))
        return 3;
    controller.setProjectName(QStringLiteral("Killed mid-session"));
    controller.editProject(QStringLiteral("Add track"), [](tovel::Project &p) {
        p.tracks.append(tovel::Track());
        return true;
    });
    AppControllerTestAccess::autosaveTimer(controller)->setInterval(50);

    QTimer watch;
    bool told = false;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (!told && QFile::exists(autosaveFilePath())) {
            told = true;
            std::fputs("autosaved\n", stdout);
            std::fflush(stdout);
        }
    });
    watch.start(10);
    return app.exec();
}
