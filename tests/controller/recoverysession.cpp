// A working session for the recovery tests. Opens the project file it is given ("new" starts from a
// new project instead), changes it without saving, autosaves every 50 ms, says "autosaved" once the
// file is there and works on until it is killed. It shares the test's user folders through the
// environment it inherits.
//   --save-to <file>: once autosaved, saves the project there (for a new project, its first save).
//   --package-to <file>: once autosaved, saves it there with every media file inside.
//   --end-after-save: once such a save is over, the session ends as the program does when it quits.
//   --end-when-told: the same, once a line arrives on its input after it said "waiting"; nothing
//     else runs meanwhile.
//   --die-after-rename: such a save kills the session right after its file was renamed into place,
//     when the folder's new entry goes to the disk, before the save's next step.
//   --die-writing: such a save is killed while it writes its temporary: from then on the session's
//     files may grow to 16 KiB only, and the project carries a description longer than that.
//   --die-in-save <media>: once autosaved, saves the project with that media embedded and kills
//     itself while the media are being copied into the file.
#include "controller/appcontroller.h"
#include "controller/appcontrollertestaccess.h"
#include "controller/autosavepath.h"
#include "files/projectcontainer.h"
#include "files/replacingfile.h"
#include "model/projectdocument.h"
#include "support/syncprobe.h"
#include "support/testenvironment.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTimer>
#include <QUrl>
#include <QUuid>

#include <csignal>
#include <cstdio>
#include <sys/resource.h>

namespace {

constexpr rlim_t kWritingLimit = 16 * 1024;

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

// Text that compresses little, so that the project file outgrows the writing limit.
QString longDescription()
{
    QRandomGenerator generator(17);
    QString text;
    for (int i = 0; i < 64 * 1024; ++i)
        text += QChar(u'a' + char16_t(generator.bounded(26)));
    return text;
}

// The folder's new entry goes to the disk right after the rename: the kill comes there.
void dieAfterRenameInto(const QString &target)
{
    const QString folder = QFileInfo(QFileInfo(ReplacingFile::replacedPath(target)).absolutePath()).canonicalFilePath();
    tovel::test::setSyncObserver([folder](const QString &path, bool isFolder) {
        if (isFolder && path == folder)
            std::raise(SIGKILL);
    });
}

// A write past the limit raises SIGXFSZ, whose default ends the process without a core file.
void dieWhenWritingMore()
{
    const rlimit noCore{0, 0};
    ::setrlimit(RLIMIT_CORE, &noCore);
    const rlimit limit{kWritingLimit, kWritingLimit};
    ::setrlimit(RLIMIT_FSIZE, &limit);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    tovel::test::configureTestApplication();
    if (argc < 2)
        return 2;
    const QString project = QString::fromLocal8Bit(argv[1]);
    QString dieInSaveMedia;
    QString saveTo;
    QString packageTo;
    bool dieAfterRename = false;
    bool endAfterSave = false;
    bool endWhenTold = false;
    bool dieWriting = false;
    for (int i = 2; i < argc; ++i) {
        const QString option = QString::fromLocal8Bit(argv[i]);
        const QString value = i + 1 < argc ? QString::fromLocal8Bit(argv[i + 1]) : QString();
        if (option == QLatin1String("--die-after-rename")) {
            dieAfterRename = true;
        } else if (option == QLatin1String("--end-after-save")) {
            endAfterSave = true;
        } else if (option == QLatin1String("--end-when-told")) {
            endAfterSave = true;
            endWhenTold = true;
        } else if (option == QLatin1String("--die-writing")) {
            dieWriting = true;
        } else if (option == QLatin1String("--die-in-save")) {
            dieInSaveMedia = value;
            ++i;
        } else if (option == QLatin1String("--save-to")) {
            saveTo = value;
            ++i;
        } else if (option == QLatin1String("--package-to")) {
            packageTo = value;
            ++i;
        } else {
            return 2;
        }
    }
    AppController controller(nullptr);
    if (project != QLatin1String("new")) {
        controller.loadProject(QUrl::fromLocalFile(project));
        if (controller.lastMessage() != QLatin1String("Project loaded"))
            return 3;
    }
    if (dieWriting)
        controller.setProjectMetadata(QStringLiteral("Killed mid-session"), QString(), longDescription());
    else
        controller.setProjectName(QStringLiteral("Killed mid-session"));
    controller.editProject(QStringLiteral("Add track"), [](tovel::Project &p) {
        p.tracks.append(tovel::Track());
        return true;
    });
    QTimer *autosave = AppControllerTestAccess::autosaveTimer(controller);
    autosave->setInterval(50);
    QObject::connect(&controller, &AppController::packageFinished, [endAfterSave](bool, const QString &message) {
        say(qPrintable(message));
        if (endAfterSave)
            QCoreApplication::quit();
    });

    const QString target = !saveTo.isEmpty() ? saveTo : packageTo;
    QTimer watch;
    bool told = false;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (told || !QFile::exists(autosaveFilePath()))
            return;
        told = true;
        say("autosaved");
        if (!dieInSaveMedia.isEmpty()) {
            dieInSave(project, dieInSaveMedia);
            return;
        }
        if (target.isEmpty())
            return;
        if (dieAfterRename)
            dieAfterRenameInto(target);
        if (dieWriting) {
            // Nothing else writes from here on.
            autosave->stop();
            dieWhenWritingMore();
        }
        if (!saveTo.isEmpty()) {
            controller.saveProject(QUrl::fromLocalFile(saveTo));
            say(qPrintable(controller.lastMessage()));
            if (endWhenTold) {
                say("waiting");
                char line[16];
                if (!std::fgets(line, sizeof line, stdin))
                    return;
            }
            if (endAfterSave)
                QCoreApplication::quit();
        } else {
            controller.packageProject(QUrl::fromLocalFile(packageTo));
        }
    });
    watch.start(10);
    return app.exec();
}
