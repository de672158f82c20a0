// The autosave file, the recovery offer at the next start and the start-up sweep of unpacked media.
#include "controller/autosavepath.h"
#include "controller/controllerharness.h"
#include "controller/settingskeys.h"
#include "files/projectcontainer.h"
#include "model/projectdocument.h"
#include "support/childprocess.h"
#include "support/eventwait.h"
#include "support/heldlock.h"
#include "support/mediafixtures.h"
#include "support/projectfixtures.h"
#include "support/readonlyfolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QSysInfo>

#include <csignal>
#include <sys/resource.h>

using namespace tovel;
using namespace tovel::test;

namespace {

QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeAll(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

// A file with that content, last written that many seconds ago.
void writeAged(const QString &path, const QByteArray &bytes, int secondsAgo)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_EQ(f.write(bytes), bytes.size());
    // Written out first, or closing would write it and make it new again.
    ASSERT_TRUE(f.flush());
    ASSERT_TRUE(f.setFileTime(QDateTime::currentDateTime().addSecs(-secondsAgo), QFileDevice::FileModificationTime));
}

QString appData(const QString &relative)
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)).filePath(relative);
}

class Autosave : public ControllerTest {
protected:
    QUrl url(const QString &name) const { return QUrl::fromLocalFile(tempPath(name)); }

    // A saved project file, written by a session of its own.
    QString savedProject(const Project &project, const QString &name)
    {
        auto writer = makeController();
        AppControllerTestAccess::loadProject(*writer, project);
        writer->saveProject(url(name));
        EXPECT_EQ(writer->lastMessage(), "Project saved");
        return tempPath(name);
    }
};

TEST_F(Autosave, WrittenOnlyWhileThereAreUnsavedChanges)
{
    auto c = makeController();
    EXPECT_EQ(AppControllerTestAccess::autosaveTimer(*c)->interval(), 15000);
    AppControllerTestAccess::autosaveTick(*c);
    EXPECT_FALSE(QFile::exists(autosaveFilePath()));

    AppControllerTestAccess::loadProject(*c, ProjectBuilder().track(TrackType::Video).clip(0, 4, "a").build());
    c->setPlayheadSeconds(1.25);
    c->setRippleEnabled(true);
    ASSERT_TRUE(c->editProject("Add track", [](Project &p) {
        p.tracks.append(Track());
        return true;
    }));
    AppControllerTestAccess::autosaveTick(*c);
    const QJsonObject written = QJsonDocument::fromJson(readAll(autosaveFilePath())).object();
    QJsonObject document = projectToJson(c->project());
    document.insert("playheadUs", 1250000.0);
    document.insert("snapEnabled", true);
    document.insert("rippleEnabled", true);
    QJsonObject withoutRecovery = written;
    withoutRecovery.remove("__recovery");
    EXPECT_EQ(withoutRecovery, document);
    const QJsonObject recovery = written.value("__recovery").toObject();
    EXPECT_EQ(recovery.value("originalPath").toString(), "");
    EXPECT_EQ(recovery.value("projectName").toString(), c->projectName());
    EXPECT_TRUE(QRegularExpression("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d$")
                    .match(recovery.value("savedAt").toString())
                    .hasMatch())
        << recovery.value("savedAt").toString().toStdString();
    // Still dirty: rewritten at every tick.
    EXPECT_TRUE(c->hasUnsavedChanges());

    // Saving makes it clean and removes the file; no tick writes it again.
    c->saveProject(url("p.tovel"));
    EXPECT_FALSE(QFile::exists(autosaveFilePath()));
    AppControllerTestAccess::autosaveTick(*c);
    EXPECT_FALSE(QFile::exists(autosaveFilePath()));
    // Declining to save before quitting leaves nothing to recover either.
    c->setProjectName("Thrown away");
    AppControllerTestAccess::autosaveTick(*c);
    ASSERT_TRUE(QFile::exists(autosaveFilePath()));
    c->discardUnsavedChanges();
    EXPECT_FALSE(c->hasUnsavedChanges());
    EXPECT_FALSE(QFile::exists(autosaveFilePath()));
}

// On a full disk the new autosave does not fit: the last good one must survive, not a truncated file.
TEST_F(Autosave, AWriteThatDoesNotFitLeavesThePreviousAutosave)
{
    auto c = makeController();
    c->setProjectName("Small");
    AppControllerTestAccess::autosaveTick(*c);
    const QByteArray previous = readAll(autosaveFilePath());
    ASSERT_FALSE(previous.isEmpty());

    AppControllerTestAccess::loadProject(*c, makeSizedProject(300));
    c->setProjectName("Large");
    const qint64 limit = previous.size() + 8192;
    ASSERT_GT(c->projectJsonWithUiState().size(), limit * 4);

    // Writes past the limit fail with EFBIG instead of stopping the process.
    auto *const oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    rlimit small = saved;
    small.rlim_cur = rlim_t(limit);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    AppControllerTestAccess::autosaveTick(*c);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &saved), 0);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_EQ(readAll(autosaveFilePath()), previous);
    EXPECT_EQ(QDir(QFileInfo(autosaveFilePath()).path()).entryList(QDir::Files | QDir::Hidden),
              QStringList{"autosave.json"});
    // Room again: the next tick writes the whole project.
    AppControllerTestAccess::autosaveTick(*c);
    EXPECT_EQ(QJsonDocument::fromJson(readAll(autosaveFilePath())).object().value("projectName").toString(), "Large");
}

// The recovery folder made read-only while the editor runs: the failure is said once, naming the
// folder and the system's reason, the timer goes on trying, and the autosave says when it works
// again. The last good autosave stays meanwhile, and a crash after that recovers the newest work.
TEST_F(Autosave, AFailingAutosaveSaysSoOnceAndWhenItWorksAgain)
{
    auto c = makeController();
    QStringList said;
    QObject::connect(c.get(), &AppController::lastMessageChanged, [&] {
        if (!c->lastMessage().isEmpty())
            said << QString(c->lastMessageIsError() ? "error: " : "info: ") + c->lastMessage();
    });
    c->setProjectName("First state");
    AppControllerTestAccess::autosaveTick(*c);
    const QByteArray good = readAll(autosaveFilePath());
    ASSERT_FALSE(good.isEmpty());
    const QString folder = QFileInfo(autosaveFilePath()).path();
    ReadOnlyFolder readOnly(folder);
    if (!readOnly.isReadOnly())
        GTEST_SKIP() << readOnly.problem().toStdString();

    for (const char *name : {"Second state", "Third state", "Fourth state"}) {
        ASSERT_TRUE(c->editProject("Add track", [](Project &p) {
            p.tracks.append(Track());
            return true;
        }));
        c->setProjectName(name);
        AppControllerTestAccess::autosaveTick(*c);
    }
    // The writer refuses a read-only target before the system would; either reason says so. The
    // reason comes first and the folder is named once, so that the card shows the reason.
    ASSERT_EQ(said.size(), 1) << said.join('|').toStdString();
    EXPECT_TRUE(said.first().startsWith("error: Could not autosave: ")) << said.first().toStdString();
    EXPECT_TRUE(said.first().endsWith(" (" + folder + ")")) << said.first().toStdString();
    EXPECT_EQ(said.first().count(folder), 1) << said.first().toStdString();
    EXPECT_TRUE(said.first().contains("read-only", Qt::CaseInsensitive)) << said.first().toStdString();
    EXPECT_EQ(readAll(autosaveFilePath()), good);
    EXPECT_TRUE(AppControllerTestAccess::autosaveTimer(*c)->isActive());

    readOnly.release();
    AppControllerTestAccess::autosaveTick(*c);
    AppControllerTestAccess::autosaveTick(*c);
    EXPECT_EQ(said.mid(1), QStringList{"info: Autosave works again"});
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{"autosave.json"});

    c.reset();
    auto next = makeController();
    ASSERT_TRUE(next->recoveryAvailable());
    next->restoreAutosave();
    EXPECT_EQ(next->projectName(), "Fourth state");
    EXPECT_EQ(next->project().tracks.size(), 4);
}

TEST_F(Autosave, TheNextStartOffersTheAutosaveAndRestoresIt)
{
    Project edited = ProjectBuilder().track(TrackType::Video).clip(0, 4, "a").clip(4, 2, "b").build();
    {
        auto first = makeController();
        AppControllerTestAccess::loadProject(*first, edited);
        first->setProjectName("Recovered work");
        first->setPlayheadSeconds(3.0);
        AppControllerTestAccess::autosaveTick(*first);
        edited = first->project();
    }
    auto c = makeController();
    EXPECT_TRUE(c->recoveryAvailable());
    EXPECT_EQ(c->recoveryInfo().value("projectName"), "Recovered work");
    EXPECT_EQ(c->recoveryInfo().value("originalPath"), "");
    EXPECT_EQ(c->recoveryInfo().keys(), (QStringList{"originalPath", "projectName", "savedAt"}));

    SignalRecorder rec(c.get());
    c->restoreAutosave();
    EXPECT_EQ(c->lastMessage(), "Recovered unsaved work");
    EXPECT_EQ(projectToJson(c->project()), projectToJson(edited));
    EXPECT_EQ(c->playheadSeconds(), 3.0);
    // Recovered work is unsaved work without a file: the next save asks for a name.
    EXPECT_TRUE(c->hasUnsavedChanges());
    EXPECT_TRUE(c->currentProjectPath().isEmpty());
    EXPECT_FALSE(c->recoveryAvailable());
    EXPECT_TRUE(c->recoveryInfo().isEmpty());
    EXPECT_TRUE(c->projectLayoutChosen());
    EXPECT_FALSE(c->undoAvailable());
    EXPECT_EQ(rec.only({"dirtyChanged", "recoveryChanged", "projectLayoutChosenChanged", "lastMessageChanged"}),
              (QStringList{"dirtyChanged", "recoveryChanged", "projectLayoutChosenChanged", "lastMessageChanged"}));
    // The file stays until the next tick rewrites it from the recovered project.
    EXPECT_TRUE(QFile::exists(autosaveFilePath()));
}

TEST_F(Autosave, AFileThatIsNoProjectIsOfferedButNotRestored)
{
    writeAll(autosaveFilePath(), "{ this is not json");
    auto c = makeController();
    ASSERT_TRUE(c->recoveryAvailable());
    EXPECT_EQ(c->recoveryInfo(),
              (QVariantMap{{"originalPath", QString()}, {"projectName", QString()}, {"savedAt", QString()}}));
    const Project before = c->project();
    c->restoreAutosave();
    EXPECT_EQ(c->lastMessage(), "Invalid project file");
    EXPECT_TRUE(c->recoveryAvailable());
    EXPECT_EQ(c->project(), before);

    // Gone meanwhile: nothing to restore.
    ASSERT_TRUE(QFile::remove(autosaveFilePath()));
    c->restoreAutosave();
    EXPECT_EQ(c->lastMessage(), "No recovery file found");

    // Discarding starts afresh and withdraws the offer, announcing both steps.
    writeAll(autosaveFilePath(), "{}");
    auto d = makeController();
    ASSERT_TRUE(d->recoveryAvailable());
    QStringList messages;
    QObject::connect(d.get(), &AppController::lastMessageChanged, [&] { messages << d->lastMessage(); });
    QSignalSpy recovery(d.get(), &AppController::recoveryChanged);
    d->discardAutosave();
    EXPECT_EQ(messages, (QStringList{"New project", "Started new session"}));
    EXPECT_EQ(recovery.size(), 1);
    EXPECT_FALSE(d->recoveryAvailable());
    EXPECT_FALSE(QFile::exists(autosaveFilePath()));
}

// A session killed while it had unsaved changes: the next one finds its autosave.
TEST_F(Autosave, ASessionKilledMidWorkIsRecoveredByTheNext)
{
    const QString path = savedProject(ProjectBuilder().track(TrackType::Video).clip(0, 4, "a").build(), "work.tovel");
    QProcess session;
    session.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    endWithThisProcess(session);
    session.start(QStringLiteral(TOVEL_RECOVERY_SESSION), {path});
    ASSERT_TRUE(session.waitForStarted());
    QByteArray said;
    ASSERT_TRUE(waitUntil(
        [&] {
            session.waitForReadyRead(10);
            said += session.readAllStandardOutput();
            return said.contains("autosaved");
        },
        60000))
        << said.toStdString();
    // It goes on rewriting the file until it is killed, with no chance to clean up.
    session.kill();
    ASSERT_TRUE(session.waitForFinished());
    EXPECT_EQ(session.exitStatus(), QProcess::CrashExit);

    auto c = makeController();
    ASSERT_TRUE(c->recoveryAvailable());
    EXPECT_EQ(c->recoveryInfo().value("originalPath").toString(), path);
    EXPECT_EQ(c->recoveryInfo().value("projectName").toString(), "Killed mid-session");
    c->restoreAutosave();
    EXPECT_EQ(c->lastMessage(), "Recovered unsaved work");
    EXPECT_EQ(c->projectName(), "Killed mid-session");
    EXPECT_EQ(c->project().tracks.size(), 2);
    EXPECT_EQ(c->currentProjectPath(), path);
    EXPECT_TRUE(c->hasUnsavedChanges());
}

// A session killed after its save's rename and before it removed the autosave (the folder's new
// entry goes to the disk between the two): the next start finds the work in the file the save
// wrote, whichever file that is, offers nothing to recover and puts that file at the front of the
// recent list, which the killed session never wrote.
TEST_F(Autosave, ASessionKilledRightAfterItsSaveRenamedOffersNothingToRecover)
{
    const QString media = tempPath("clip.mp4");
    writeAll(media, QByteArray(64 * 1024, 'm'));
    const auto opened = [&](const QString &name) {
        Project p = ProjectBuilder().track(TrackType::Video).clip(0, 4, "a").build();
        p.tracks[0].clips[0].path = media;
        return savedProject(p, name);
    };
    struct Case {
        const char *what;
        QStringList arguments;
        QString saved;
    };
    const QList<Case> cases = {
        {"a save over the file it came from",
         {opened("work.tovel"), "--save-to", tempPath("work.tovel"), "--die-after-rename"}, tempPath("work.tovel")},
        // The autosave names no file: only the save's record does.
        {"the first save of a new project", {"new", "--save-to", tempPath("first.tovel"), "--die-after-rename"},
         tempPath("first.tovel")},
        // The autosave names the file the project came from, not the copy.
        {"a save with media to a new file",
         {opened("source.tovel"), "--package-to", tempPath("copy.tovel"), "--die-after-rename"}, tempPath("copy.tovel")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QProcess session;
        session.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        endWithThisProcess(session);
        session.start(QStringLiteral(TOVEL_RECOVERY_SESSION), c.arguments);
        ASSERT_TRUE(session.waitForStarted());
        ASSERT_TRUE(finishOrKill(session, 60000)) << "the save did not kill its session";
        const QByteArray said = session.readAllStandardOutput();
        ASSERT_EQ(session.exitStatus(), QProcess::CrashExit) << said.toStdString();
        ASSERT_TRUE(said.contains("autosaved")) << said.toStdString();
        // Killed between the two: the file holds the work, the autosave is still there.
        const std::optional<ProjectManifestInfo> info = ProjectContainer::readInfo(c.saved, nullptr);
        ASSERT_TRUE(info);
        EXPECT_EQ(info->title, "Killed mid-session");
        ASSERT_TRUE(QFile::exists(autosaveFilePath()));

        const QStringList listedBefore = QSettings().value(settingskeys::recentProjects).toStringList();
        auto next = makeController();
        EXPECT_FALSE(next->recoveryAvailable());
        EXPECT_FALSE(QFile::exists(autosaveFilePath()));
        QStringList listed = listedBefore;
        listed.removeAll(c.saved);
        listed.prepend(c.saved);
        EXPECT_EQ(QSettings().value(settingskeys::recentProjects).toStringList(), listed);
        EXPECT_EQ(next->recentProjects().value(0).toMap().value("path").toString(), c.saved);
        // The record has done its part.
        EXPECT_EQ(QDir(appData("recovery/saving")).entryList(QDir::Files), QStringList());
        next->loadProject(QUrl::fromLocalFile(c.saved));
        ASSERT_TRUE(waitUntil([&] { return next->lastMessage() == "Project loaded"; })) << next->lastMessage().toStdString();
        EXPECT_EQ(next->projectName(), "Killed mid-session");
        EXPECT_EQ(next->project().tracks.size(), 2);
    }
}

// A first save killed while it wrote its temporary: the file is in no recent list, and the save's
// record leads the start-up clean-up to the temporary. Straight after the kill it may still be a
// save running elsewhere and stays; at a later start it goes, and nothing else beside it does.
TEST_F(Autosave, AFirstSaveKilledWhileWritingLeavesNoTemporaryAfterALaterStart)
{
    const QString target = tempPath("first.tovel");
    QProcess session;
    session.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    endWithThisProcess(session);
    session.start(QStringLiteral(TOVEL_RECOVERY_SESSION), {"new", "--save-to", target, "--die-writing"});
    ASSERT_TRUE(session.waitForStarted());
    ASSERT_TRUE(finishOrKill(session, 60000)) << "the save did not kill its session";
    const QByteArray said = session.readAllStandardOutput();
    ASSERT_EQ(session.exitStatus(), QProcess::CrashExit) << said.toStdString();
    ASSERT_TRUE(said.contains("autosaved")) << said.toStdString();
    EXPECT_FALSE(QFile::exists(target));
    const QStringList killed = QDir(tempPath()).entryList({"first.tovel?*"}, QDir::Files | QDir::Hidden);
    ASSERT_EQ(killed.size(), 1) << killed.join(' ').toStdString();
    const QString temporary = tempPath(killed.first());
    EXPECT_GT(QFileInfo(temporary).size(), 0);

    // The user's files beside it and temporaries of other files.
    const QStringList others = {target + ".backup", target + ".tovel-save-AbCdE.tmp",
                                tempPath("other.tovel") + ".tovel-save-AbCdEf.tmp",
                                tempPath("first.tov") + ".tovel-save-AbCdEf.tmp", tempPath("notes.txt")};
    for (const QString &other : others)
        writeAged(other, "mine", 3600);
    const auto age = [](const QString &path) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTime().addSecs(-3600), QFileDevice::FileModificationTime));
    };
    const auto records = [] { return QDir(appData("recovery/saving")).entryList(QDir::Files); };
    {
        auto first = makeController();
        // The work never reached the file.
        EXPECT_TRUE(first->recoveryAvailable());
        EXPECT_TRUE(QFile::exists(temporary));
        EXPECT_EQ(records().size(), 1);
    }
    // An hour later.
    age(temporary);
    for (const QString &record : records())
        age(appData("recovery/saving/" + record));
    auto later = makeController();
    EXPECT_FALSE(QFile::exists(temporary));
    for (const QString &other : others)
        EXPECT_TRUE(QFile::exists(other)) << other.toStdString();
    EXPECT_EQ(records(), QStringList());
    EXPECT_TRUE(later->recoveryAvailable());
}

TEST_F(Autosave, ARestoredSelfContainedProjectSavesWithItsMediaEmbeddedAgain)
{
    VideoFixture fixture;
    fixture.seconds = 1.0;
    const QString video = tempPath("clip.mp4");
    ASSERT_TRUE(QFile::copy(makeVideo(fixture), video));
    Project p = ProjectBuilder().track(TrackType::Video).clip(0, 1, "shot").build();
    Asset asset;
    asset.path = video;
    asset.name = "clip.mp4";
    asset.kind = AssetKind::Video;
    p.tracks[0].clips[0].assetId = addAsset(p, asset);
    p.tracks[0].clips[0].path = video;
    {
        auto writer = makeController();
        AppControllerTestAccess::loadProject(*writer, p);
        QSignalSpy finished(writer.get(), &AppController::packageFinished);
        writer->packageProject(url("share.tovel"));
        ASSERT_TRUE(waitUntil([&] { return !finished.isEmpty(); }));
        ASSERT_TRUE(finished.at(0).at(0).toBool());
    }
    // From here on only the project file holds the media.
    ASSERT_TRUE(QFile::remove(video));
    {
        auto session = makeController();
        session->loadProject(url("share.tovel"));
        ASSERT_TRUE(waitUntil([&] { return session->lastMessage() == "Project loaded"; }));
        session->setClipFade(0, 0, 0.2, 0);
        AppControllerTestAccess::autosaveTick(*session);
        // It ends without saving, as a crash does.
    }
    auto c = makeController();
    ASSERT_TRUE(c->recoveryAvailable());
    c->restoreAutosave();
    ASSERT_EQ(c->currentProjectPath(), tempPath("share.tovel"));
    c->saveProject(QUrl::fromLocalFile(c->currentProjectPath()));
    ASSERT_EQ(c->lastMessage(), "Project saved");

    const std::optional<ProjectManifestInfo> info = ProjectContainer::readInfo(tempPath("share.tovel"), nullptr);
    ASSERT_TRUE(info);
    EXPECT_GT(info->embeddedBytes, 0);
    bool found = false;
    for (const ProjectMediaEntry &entry : info->media) {
        if (entry.role != ProjectMediaRole::Source)
            continue;
        found = true;
        EXPECT_TRUE(entry.embedded) << entry.originalPath.toStdString();
    }
    EXPECT_TRUE(found);
    EXPECT_EQ(projectFromJson(info->document, nullptr).tracks.at(0).clips.at(0).fadeInUs, 200000);
}

TEST_F(Autosave, TheStartUpSweepKeepsTheFoldersThatRecentProjectsAndTheRecoveryNeed)
{
    Project kept = ProjectBuilder().track(TrackType::Video).clip(0, 2, "a").build();
    Project deleted = ProjectBuilder().track(TrackType::Video).clip(0, 2, "b").build();
    Project recovered = ProjectBuilder().track(TrackType::Video).clip(0, 2, "c").build();
    savedProject(kept, "kept.tovel");
    const QString gone = savedProject(deleted, "deleted.tovel");
    ASSERT_TRUE(QFile::remove(gone));
    {
        auto session = makeController();
        AppControllerTestAccess::loadProject(*session, recovered);
        session->setProjectName("Pending recovery");
        AppControllerTestAccess::autosaveTick(*session);
    }
    const QString projects = appData("projects");
    for (const QString &id : {kept.id, deleted.id, recovered.id, QStringLiteral("stray")})
        writeAll(QDir(projects).filePath(id + "/media/clip.mp4"), "media");
    // A link under "projects" to a folder elsewhere: never followed, so what it points to stays.
    writeAll(tempPath("elsewhere/precious.txt"), "keep me");
    ASSERT_TRUE(QFile::link(tempPath("elsewhere"), QDir(projects).filePath("linked")));

    auto c = makeController();
    EXPECT_TRUE(c->recoveryAvailable());
    QStringList left = QDir(projects).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    left.sort();
    QStringList want{kept.id, recovered.id, "linked"};
    want.sort();
    EXPECT_EQ(left, want);
    EXPECT_EQ(readAll(tempPath("elsewhere/precious.txt")), "keep me");
    EXPECT_TRUE(QFile::exists(QDir(projects).filePath(kept.id + "/media/clip.mp4")));
}

TEST_F(Autosave, TheStartUpSweepRemovesWhatAKilledSessionWasWritingAndNothingElse)
{
    // Saved, so in the recent list.
    const QString project = savedProject(ProjectBuilder().track(TrackType::Video).clip(0, 2, "a").build(), "p.tovel");
    const QByteArray saved = readAll(project);
    // A name as long as the file system takes, whose temporaries keep only its start; and a link,
    // whose saves write beside the file it points to.
    const QString longName = QString(249, QLatin1Char('n')) + ".tovel";
    savedProject(ProjectBuilder().track(TrackType::Video).build(), longName);
    ASSERT_TRUE(QDir().mkpath(tempPath("real")));
    ASSERT_TRUE(QFile::link(tempPath("real/linked.tovel"), tempPath("linked.tovel")));
    savedProject(ProjectBuilder().track(TrackType::Video).build(), "linked.tovel");
    ASSERT_TRUE(QFileInfo(tempPath("linked.tovel")).isSymLink());
    QByteArray media(256 * 1024, Qt::Uninitialized);
    for (qsizetype i = 0; i < media.size(); ++i)
        media[i] = char((i * 7919) >> 3);
    writeAll(tempPath("media.mp4"), media);

    // A save of p.tovel killed while it was writing: a real temporary beside it.
    QProcess session;
    session.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    endWithThisProcess(session);
    session.start(QStringLiteral(TOVEL_RECOVERY_SESSION), {project, "--die-in-save", tempPath("media.mp4")});
    ASSERT_TRUE(session.waitForStarted());
    ASSERT_TRUE(finishOrKill(session, 60000)) << "the save did not kill its session";
    ASSERT_EQ(session.exitStatus(), QProcess::CrashExit) << session.readAllStandardOutput().toStdString();
    ASSERT_TRUE(QFile::remove(autosaveFilePath()));
    const QStringList killed =
        QDir(tempPath(".")).entryList({"p.tovel?*"}, QDir::Files | QDir::Hidden);
    ASSERT_EQ(killed.size(), 1) << killed.join(' ').toStdString();
    const QString temporary = tempPath(killed.first());
    EXPECT_EQ(readAll(project), saved);

    const QString settingsFile = QSettings().fileName();
    struct Left {
        QString path;
        bool removed;
    };
    const QList<Left> files = {
        {temporary, true},
        {autosaveFilePath() + ".tovel-save-QwE4Ty.tmp", true},
        // The user's own files beside the project.
        {project + ".backup", false},
        {project + ".review", false},
        {project + ".notes1", false},
        {project + ".AbCdEf", false},
        {project + ".tovel-save-AbCdE.tmp", false},
        {project + ".tovel-save-AbCdEf.tmp.txt", false},
        // Temporaries of the settings are the settings library's, named as it pleases.
        {settingsFile + ".ZxCvBn", false},
        // Beside a file this program never wrote.
        {tempPath("other.tovel") + ".tovel-save-AbCdEf.tmp", false},
        {tempPath(longName.left(233)) + ".tovel-save-QwE4Ty.tmp", true},
        {tempPath(longName.left(232)) + ".tovel-save-QwE4Ty.tmp", false},
        {tempPath("real/linked.tovel") + ".tovel-save-QwE4Ty.tmp", true},
    };
    for (const Left &left : files) {
        if (left.path != temporary)
            writeAged(left.path, "partial", 3600);
    }
    // A save that may still be running elsewhere.
    const QString young = project + ".tovel-save-GhIjKl.tmp";
    writeAged(young, "partial", 0);
    {
        QFile left(temporary);
        ASSERT_TRUE(left.open(QIODevice::ReadWrite));
        ASSERT_TRUE(left.setFileTime(QDateTime::currentDateTime().addSecs(-3600), QFileDevice::FileModificationTime));
    }

    makeController();
    for (const Left &left : files)
        EXPECT_EQ(QFile::exists(left.path), !left.removed) << left.path.toStdString();
    EXPECT_TRUE(QFile::exists(young));
    EXPECT_EQ(readAll(project), saved);
    EXPECT_TRUE(QFile::exists(settingsFile));
}

// The settings files whose locks the start looks at: the program's own and that of Qt's file
// dialogs, which write theirs as they close.
QStringList settingsFiles()
{
    return {QSettings().fileName(), QSettings(QSettings::UserScope, QStringLiteral("QtProject")).fileName()};
}

// The id of a process that has ended and been reaped: it names no process now.
QByteArray goneProcessId()
{
    QProcess ended;
    endWithThisProcess(ended);
    ended.start(QStringLiteral(TOVEL_RECOVERY_SESSION), {});
    if (!ended.waitForStarted())
        return {};
    const QByteArray pid = QByteArray::number(ended.processId());
    finishOrKill(ended, 60000);
    return pid;
}

TEST_F(Autosave, TheStartRemovesASettingsLockThatAKilledSessionLeftHoweverYoung)
{
    const QString project = savedProject(ProjectBuilder().track(TrackType::Video).clip(0, 2, "a").build(), "p.tovel");
    const QByteArray host = QSysInfo::machineHostName().toUtf8();
    const QByteArray gonePid = goneProcessId();
    ASSERT_FALSE(gonePid.isEmpty());
    const QByteArray self = QByteArray::number(QCoreApplication::applicationPid());
    struct Case {
        const char *what;
        QByteArray content;
        int secondsAgo;
        bool removed;
    };
    const QList<Case> cases = {
        {"empty, as a kill right after creating it leaves", "", 60, true},
        {"empty, made just before the start", "", 0, true},
        {"no process id", "not a process\n", 0, true},
        {"an owner that is gone, just before the start", gonePid + "\ntovel\n" + host + "\n", 0, true},
        {"an owner that is gone, long ago", gonePid + "\ntovel\n" + host + "\n", 60, true},
        // The lock's own business.
        {"an owner that runs", self + "\n" + QCoreApplication::applicationName().toUtf8() + "\n" + host + "\n", 0,
         false},
        {"an owner on another host", gonePid + "\ntovel\nsomewhere-else.invalid\n", 0, false},
    };
    for (const QString &settingsFile : settingsFiles()) {
        const QString lock = settingsFile + ".lock";
        for (const Case &c : cases) {
            SCOPED_TRACE(QFileInfo(lock).fileName().toStdString() + ": " + c.what);
            writeAged(lock, c.content, c.secondsAgo);
            auto started = makeController();
            EXPECT_EQ(QFile::exists(lock), !c.removed);
            if (c.removed) {
                // Opening writes the recent list: with the lock gone, nothing waits on it.
                started->loadProject(QUrl::fromLocalFile(project));
                EXPECT_EQ(started->lastMessage(), "Project loaded");
                EXPECT_FALSE(QFile::exists(lock));
            }
            QFile::remove(lock);
        }
    }
}

// A lock that a live process holds is that process's, whatever it says of its owner: the start
// leaves it, a project opens at once, and the recent list is written once the lock is let go.
TEST_F(Autosave, ALockThatALiveProcessHoldsStaysAndNothingWaitsOnIt)
{
    const QString project = savedProject(ProjectBuilder().track(TrackType::Video).clip(0, 2, "a").build(), "p.tovel");
    const QByteArray gonePid = goneProcessId();
    ASSERT_FALSE(gonePid.isEmpty());
    struct Holder {
        const char *what;
        QStringList how;
    };
    const QList<Holder> holders = {
        {"Qt's lock file", {"qt"}},
        {"an empty lock being written", {"empty"}},
        {"an owner line naming a process of another PID namespace", {"owner", QString::fromLatin1(gonePid)}},
    };
    const QString ownSettings = QSettings().fileName();
    for (const QString &settingsFile : settingsFiles()) {
        const QString lock = settingsFile + ".lock";
        for (const Holder &h : holders) {
            SCOPED_TRACE(QFileInfo(lock).fileName().toStdString() + ": " + h.what);
            QSettings().remove(settingskeys::recentProjects);
            QProcess holder;
            holder.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            endWithThisProcess(holder);
            holder.start(QStringLiteral(TOVEL_LOCK_HOLDER), QStringList{lock} + h.how);
            ASSERT_TRUE(holder.waitForStarted());
            QByteArray said;
            ASSERT_TRUE(waitUntil(
                [&] {
                    holder.waitForReadyRead(10);
                    said += holder.readAllStandardOutput();
                    return said.contains("held");
                },
                30000));

            auto c = makeController();
            EXPECT_TRUE(QFile::exists(lock));
            c->loadProject(QUrl::fromLocalFile(project));
            EXPECT_EQ(c->lastMessage(), "Project loaded");
            // Opened while the lock is still held: nothing waited for it to be let go.
            EXPECT_TRUE(QFile::exists(lock));
            EXPECT_FALSE(holder.waitForFinished(0));
            EXPECT_EQ(c->recentProjects().value(0).toMap().value("path").toString(), project);
            if (settingsFile == ownSettings) {
                EXPECT_FALSE(QSettings().contains(settingskeys::recentProjects));
            }

            holder.write("go\n");
            holder.closeWriteChannel();
            ASSERT_TRUE(finishOrKill(holder, 60000));
            EXPECT_EQ(holder.exitCode(), 0) << "the holder let go by itself: something waited for it";
            EXPECT_TRUE(waitUntil(
                [&] { return QSettings().value(settingskeys::recentProjects).toStringList() == QStringList{project}; },
                30000));
            EXPECT_EQ(c->recentProjects().size(), 1);
            EXPECT_FALSE(QFile::exists(lock));
        }
    }
}

} // namespace

// A session that opens one file and saves to another while another process holds the settings
// lock, and then ends (as the program quits, or killed) before it lets go: the list on disk names
// neither. The next start puts both into the list, in the order they came, and once the lock is let
// go the list on disk names them too.
TEST_F(Autosave, RecentEntriesKeptBackAtTheEndAreInTheListAtTheNextStart)
{
    const QString earlier = savedProject(ProjectBuilder().track(TrackType::Video).clip(0, 2, "a").build(), "earlier.tovel");
    const QString opened = savedProject(ProjectBuilder().track(TrackType::Video).clip(0, 3, "b").build(), "opened.tovel");
    const QString saved = tempPath("saved.tovel");
    const QStringList listed = {saved, opened, earlier};
    const auto paths = [](const AppController &c) {
        QStringList out;
        for (const QVariant &row : c.recentProjects())
            out << row.toMap().value("path").toString();
        return out;
    };
    struct Ending {
        const char *what;
        bool killed;
    };
    for (const Ending &ending : {Ending{"quitting", false}, Ending{"killed", true}}) {
        SCOPED_TRACE(ending.what);
        QSettings().setValue(settingskeys::recentProjects, QStringList{earlier});
        QSettings().sync();
        QFile::remove(saved);

        HeldLock holder;
        ASSERT_TRUE(holder.hold(QStringLiteral(TOVEL_LOCK_HOLDER), QSettings().fileName() + ".lock"));
        QProcess session;
        session.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        endWithThisProcess(session);
        QStringList arguments = {opened, "--save-to", saved};
        if (!ending.killed)
            arguments << "--end-after-save";
        session.start(QStringLiteral(TOVEL_RECOVERY_SESSION), arguments);
        ASSERT_TRUE(session.waitForStarted());
        QByteArray said;
        if (ending.killed) {
            // It works on after its save until it is killed.
            ASSERT_TRUE(waitUntil(
                [&] {
                    session.waitForReadyRead(10);
                    said += session.readAllStandardOutput();
                    return said.contains("Project saved") || session.state() == QProcess::NotRunning;
                },
                60000));
            session.kill();
            ASSERT_TRUE(session.waitForFinished());
        } else {
            ASSERT_TRUE(finishOrKill(session, 60000)) << "the session did not end";
            said = session.readAllStandardOutput();
            ASSERT_EQ(session.exitStatus(), QProcess::NormalExit) << said.toStdString();
            EXPECT_EQ(session.exitCode(), 0) << said.toStdString();
        }
        ASSERT_TRUE(said.contains("Project saved")) << said.toStdString();
        ASSERT_TRUE(holder.stillHolds()) << "the session waited for the lock";
        EXPECT_EQ(QSettings().value(settingskeys::recentProjects).toStringList(), QStringList{earlier});

        {
            // Still held at the next start: the list reads whole all the same.
            auto next = makeController();
            EXPECT_EQ(paths(*next), listed);
        }
        EXPECT_TRUE(holder.letGo()) << "the holder let go by itself: something waited for it";
        auto later = makeController();
        EXPECT_EQ(paths(*later), listed);
        EXPECT_TRUE(waitUntil([&] { return QSettings().value(settingskeys::recentProjects).toStringList() == listed; }))
            << QSettings().value(settingskeys::recentProjects).toStringList().join(' ').toStdString();
        EXPECT_TRUE(waitUntil([&] { return QDir(appData("recovery/saving")).entryList(QDir::Files).isEmpty(); }));
    }
}

// The same session ends after the lock was let go, before anything in it tried the list again: its
// last try as it ends writes the list, and no record is left for a next start.
TEST_F(Autosave, AListKeptBackIsWrittenAsTheSessionEndsOnceTheLockIsFree)
{
    const QString opened = savedProject(ProjectBuilder().track(TrackType::Video).clip(0, 3, "b").build(), "opened.tovel");
    const QString saved = tempPath("saved.tovel");
    QSettings().remove(settingskeys::recentProjects);
    QSettings().sync();

    HeldLock holder;
    ASSERT_TRUE(holder.hold(QStringLiteral(TOVEL_LOCK_HOLDER), QSettings().fileName() + ".lock"));
    QProcess session;
    session.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    endWithThisProcess(session);
    session.start(QStringLiteral(TOVEL_RECOVERY_SESSION), {opened, "--save-to", saved, "--end-when-told"});
    ASSERT_TRUE(session.waitForStarted());
    QByteArray said;
    ASSERT_TRUE(waitUntil(
        [&] {
            session.waitForReadyRead(10);
            said += session.readAllStandardOutput();
            return said.contains("waiting") || session.state() == QProcess::NotRunning;
        },
        60000));
    ASSERT_TRUE(said.contains("Project saved\nwaiting")) << said.toStdString();
    EXPECT_FALSE(QSettings().contains(settingskeys::recentProjects));
    EXPECT_FALSE(QDir(appData("recovery/saving")).entryList(QDir::Files).isEmpty());

    ASSERT_TRUE(holder.letGo()) << "the holder let go by itself: something waited for it";
    session.write("end\n");
    session.closeWriteChannel();
    ASSERT_TRUE(finishOrKill(session, 60000)) << "the session did not end";
    ASSERT_EQ(session.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(session.exitCode(), 0);
    EXPECT_EQ(QSettings().value(settingskeys::recentProjects).toStringList(), (QStringList{saved, opened}));
    EXPECT_EQ(QDir(appData("recovery/saving")).entryList(QDir::Files), QStringList());
}
