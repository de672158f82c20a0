// A working session for the recovery tests. Opens the project file it is given, changes it without
// saving, autosaves every 50 ms, says "autosaved" once the file is there and works on until it is
// killed. It shares the test's user folders through the environment it inherits.
//   --save-when <file>: saves the project once that file exists, then works on.
//   --die-in-save <media>: once autosaved, saves the project with that media embedded and kills
//     itself while the media are being copied into the file.
#include "controller/appcontroller.h"
#include "controller/appcontrollertestaccess.h"
#include "controller/autosavepath.h"
#include "files/projectcontainer.h"
#include "model/projectdocument.h"
#include "support/testenvironment.h"

#include <QCoreApplication>
#include <QFile>
#include <QTimer>
#include <QUrl>
#include <QUuid>

#include <csignal>
#include <cstdio>

namespace {

void say(const char *line)
{
    std::fputs(line, stdout);
    std::fputs("\n", stdout);
    std::fflush(stdout);
}

void dieInSave(const QString &project, const QString &media)
{
    ProjectSaveRequest request;
    request.document = tovel::projectToJson(tovel::Project());
    request.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    ProjectMediaEntry entry;
    entry.originalPath = media;
    entry.embedded = true;
    request.media.append(entry);
    QString error;
    ProjectContainer::save(
        project, request,
        [](qint64 done, qint64) {
            if (done > 0)
                std::raise(SIGKILL);
            return true;
        },
        &error);
    say("saved without dying");
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    tovel::test::configureTestApplication();
    if (argc < 2)
        return 2;
    const QString project = QString::fromLocal8Bit(argv[1]);
    const QString option = argc >= 4 ? QString::fromLocal8Bit(argv[2]) : QString();
    const QString optionValue = argc >= 4 ? QString::fromLocal8Bit(argv[3]) : QString();
    AppController controller(nullptr);
    controller.loadProject(QUrl::fromLocalFile(project));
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
    bool saved = false;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (!told && QFile::exists(autosaveFilePath())) {
            told = true;
            say("autosaved");
            if (option == QLatin1String("--die-in-save"))
                dieInSave(project, optionValue);
        }
        if (told && !saved && option == QLatin1String("--save-when") && QFile::exists(optionValue)) {
            saved = true;
            controller.saveProject(QUrl::fromLocalFile(project));
            say(qPrintable(controller.lastMessage()));
        }
    });
    watch.start(10);
    return app.exec();
}
