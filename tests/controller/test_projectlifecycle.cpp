// New projects, the recent-projects list and the project's descriptive data.
#include "controller/autosavepath.h"
#include "controller/controllerharness.h"
#include "controller/settingskeys.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QSignalSpy>

using namespace tovel;
using namespace tovel::test;

namespace {

// The tests build AppControllers with makeController, act on them and compare getters with signal
// counts, and in places with what QSettings or the disk holds. Settings outlive a controller, so
// an author or recent list written through one can be read by the next. A spy or recorder counts
// from the moment it is attached, which is why it is often created only after the preparation.
// Where an asset library takes part, it works on the controller's live project through a pointer,
// so its edits show up in c->project() at once.
class ProjectLifecycle : public ControllerTest {
protected:
    // Creates an empty file in the test's temporary folder and returns its path. The handle closes
    // when f goes out of scope. EXPECT is used because ASSERT needs a function that returns void.
    QString touch(const QString &name)
    {
        QFile f(tempPath(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        return f.fileName();
    }
};

// Every piece of state the new project must reset is first moved away from its default; otherwise
// the checks after newProject() would hold on an untouched controller as well.
TEST_F(ProjectLifecycle, NewProjectDuringPlaybackEndsStoppedCleanAndEmpty)
{
    // The author is stored before the controller exists; the new project must pick it up from the
    // settings, since the loaded project does not set it.
    QSettings().setValue(settingskeys::authorName, "Grace");
    FixtureAssetLibrary assets;
    RecordingViews views;
    auto c = makeController(&assets, &views);
    // Portrait 1080 x 1920 at 25 fps differs from the 1920 wide, 30 fps default, so a canvas left
    // over from the old project would be noticed.
    Project loaded = ProjectBuilder().canvas(1080, 1920, 25).track(TrackType::Video).clip(0, 4)
                         .track(TrackType::Audio).clip(0, 4).build();
    loaded.projectName = "Holiday";
    loaded.bookmarks.append(Bookmark{1000000, "here"});
    AppControllerTestAccess::loadProject(*c, loaded);
    // Without an edit beforehand the later checks for no undo, no redo and no unsaved changes
    // would prove nothing.
    c->editProject("Describe", [](Project &p) {
        p.description = "draft";
        return true;
    });
    c->selectClip(0, 0);
    c->markProjectLayoutChosen();
    // Two seconds lies inside the 4-second clips, so the seek is not clamped and playback starts
    // away from zero.
    c->setPlayheadSeconds(2.0);
    c->setPlaying(true);
    // QFile::open creates a file but not its folders, so the folder has to be there first.
    QDir().mkpath(QFileInfo(autosaveFilePath()).path());
    QFile autosave(autosaveFilePath());
    ASSERT_TRUE(autosave.open(QIODevice::WriteOnly));
    autosave.close();
    const QString oldId = c->project().id;
    // Taken after the load has bound the library, so that the difference checked below comes from
    // newProject() alone.
    const int assetBinds = assets.setProjectCalls;

    SignalRecorder rec(c.get());
    c->newProject();

    // The controller's flag and the engine's state are separate, so both are checked; the same
    // goes for the two playheads below.
    EXPECT_FALSE(c->playing());
    EXPECT_FALSE(c->playback()->isPlaying());
    EXPECT_EQ(c->playheadSeconds(), 0.0);
    EXPECT_EQ(c->playback()->playheadUs(), 0);
    EXPECT_FALSE(c->undoAvailable());
    EXPECT_FALSE(c->redoAvailable());
    EXPECT_EQ(c->selectedTrack(), -1);
    EXPECT_TRUE(c->selection().isEmpty());
    EXPECT_FALSE(c->hasUnsavedChanges());
    EXPECT_TRUE(c->currentProjectPath().isEmpty());
    EXPECT_FALSE(QFile::exists(autosaveFilePath()));
    EXPECT_FALSE(c->projectLayoutChosen());
    EXPECT_EQ(c->lastMessage(), "New project");

    const Project &p = c->project();
    // An ASSERT, because at(0) on an empty list would abort the whole test program.
    ASSERT_EQ(p.tracks.size(), 1);
    EXPECT_EQ(p.tracks.at(0), Track());
    EXPECT_NE(p.id, oldId);
    EXPECT_EQ(p.author, "Grace");
    EXPECT_EQ(p.projectName, "Untitled Project");
    EXPECT_TRUE(p.description.isEmpty());
    EXPECT_TRUE(p.bookmarks.isEmpty());
    EXPECT_EQ(p.width, 1920);
    EXPECT_EQ(p.fps, 30);
    EXPECT_EQ(assets.setProjectCalls, assetBinds + 1);
    // The engine must have a project before it is dereferenced; the next check then compares
    // contents, not addresses.
    ASSERT_NE(c->playback()->project(), nullptr);
    EXPECT_EQ(*c->playback()->project(), c->project());

    // Stopping comes first; the announcements close the step in their order.
    const QStringList order = rec.only({"playingChanged", "projectLayoutChosenChanged", "snapEnabledChanged",
                                        "rippleEnabledChanged", "projectMetadataChanged", "lastMessageChanged"});
    EXPECT_EQ(order, (QStringList{"playingChanged", "projectLayoutChosenChanged", "snapEnabledChanged",
                                  "rippleEnabledChanged", "projectMetadataChanged", "lastMessageChanged"}));
    // The project went from dirty to clean once; a passing flip back to dirty during the reset
    // would raise this count.
    EXPECT_EQ(rec.count("dirtyChanged"), 1);
}

TEST_F(ProjectLifecycle, NewProjectOnAFreshControllerStillAnnouncesTheLayoutChoice)
{
    auto c = makeController();
    QSignalSpy layout(c.get(), &AppController::projectLayoutChosenChanged);
    QSignalSpy dirty(c.get(), &AppController::dirtyChanged);
    QSignalSpy playhead(c.get(), &AppController::playheadSecondsChanged);
    c->newProject();
    // The layout signal comes although no layout had been chosen, while the dirty flag and the
    // playhead, already clean and at zero, stay silent.
    EXPECT_EQ(layout.count(), 1);
    EXPECT_EQ(dirty.count(), 0);
    EXPECT_EQ(playhead.count(), 0);
    ASSERT_EQ(c->project().tracks.size(), 1);
}

TEST_F(ProjectLifecycle, RecentListKeepsTheTenNewestOnceEach)
{
    auto c = makeController();
    QSignalSpy changed(c.get(), &AppController::recentProjectsChanged);
    QStringList paths;
    // Eleven files, p0 to p10, are one more than the list keeps.
    for (int i = 0; i < 11; ++i)
        paths.append(touch(QStringLiteral("p%1.tovel").arg(i)));
    for (const QString &path : paths)
        AppControllerTestAccess::addRecentProject(*c, path);
    EXPECT_EQ(changed.count(), 11);

    QVariantList rows = c->recentProjects();
    ASSERT_EQ(rows.size(), 10);
    // Newest first: index 10 leads and index 1 closes the ten rows, so p0 was the one dropped.
    EXPECT_EQ(rows.first().toMap().value("path").toString(), paths.at(10));
    EXPECT_EQ(rows.last().toMap().value("path").toString(), paths.at(1));

    // Again: moved to the front, not repeated.
    AppControllerTestAccess::addRecentProject(*c, paths.at(5));
    rows = c->recentProjects();
    ASSERT_EQ(rows.size(), 10);
    EXPECT_EQ(rows.first().toMap().value("path").toString(), paths.at(5));
    // The stored list is checked too, since a repeat could be hidden when the rows are built.
    EXPECT_EQ(QSettings().value(settingskeys::recentProjects).toStringList().count(paths.at(5)), 1);

    // An empty path is not a project.
    AppControllerTestAccess::addRecentProject(*c, QString());
    // Eleven first additions and the one move to the front make 12; the empty path adds nothing.
    EXPECT_EQ(changed.count(), 12);
}

TEST_F(ProjectLifecycle, TheRecentListIsOnDiskBeforeItsChangeIsAnnounced)
{
    // A binding that reads the list on the announcement must find nothing left to write: a write
    // still pending would be carried out by that read, waiting on the settings lock.
    auto c = makeController();
    const QString settingsFile = QSettings().fileName();
    const QString path = touch("announced.tovel");
    QStringList onDisk;
    // Connected without a receiver object, the lambda runs directly inside the emit, so it
    // captures the file as it stands at that moment. It reads through QFile because QSettings
    // would answer from memory and hide a write still pending.
    QObject::connect(c.get(), &AppController::recentProjectsChanged, [&] {
        QFile file(settingsFile);
        // A file that cannot be opened still appends an entry, so the size check passes and the
        // content check reports the failure.
        onDisk.append(file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString());
    });
    AppControllerTestAccess::addRecentProject(*c, path);
    ASSERT_EQ(onDisk.size(), 1);
    // Only the file name is searched for, which keeps the check independent of how the settings
    // file writes the folders.
    EXPECT_TRUE(onDisk.first().contains(QFileInfo(path).fileName())) << onDisk.first().toStdString();
}

TEST_F(ProjectLifecycle, RecentEntriesDescribeTheFileAsItIsNow)
{
    auto c = makeController();
    const QString kept = touch("Trip.tovel");
    const QString gone = touch("Gone.tovel");
    // Added first, so it ends up last in the rows, which run from newest to oldest.
    AppControllerTestAccess::addRecentProject(*c, gone);
    AppControllerTestAccess::addRecentProject(*c, kept);
    // One file under two spellings is two entries.
    const QString otherCase = QFileInfo(kept).path() + "/TRIP.tovel";
    AppControllerTestAccess::addRecentProject(*c, otherCase);
    // Removed after it was listed: the entry must stay, with its existence looked up when the rows
    // are read.
    QFile::remove(gone);

    const QVariantList rows = c->recentProjects();
    ASSERT_EQ(rows.size(), 3);
    struct Row {
        QString path;
        const char *name;
        bool exists;
    };
    // The differently spelled path counts as not existing, which presumes a file system that tells
    // upper from lower case.
    const Row want[] = {{otherCase, "TRIP.tovel", false}, {kept, "Trip.tovel", true}, {gone, "Gone.tovel", false}};
    for (int i = 0; i < 3; ++i) {
        const QVariantMap row = rows.at(i).toMap();
        // QVariantMap returns its keys sorted, so this fixes the exact set of keys a row has.
        EXPECT_EQ(row.keys(), (QStringList{"exists", "name", "path"}));
        EXPECT_EQ(row.value("path").toString(), want[i].path);
        EXPECT_EQ(row.value("name").toString(), want[i].name);
        EXPECT_EQ(row.value("exists").toBool(), want[i].exists);
    }

    QSignalSpy changed(c.get(), &AppController::recentProjectsChanged);
    c->clearRecentProjects();
    EXPECT_EQ(changed.count(), 1);
    EXPECT_TRUE(c->recentProjects().isEmpty());
    // Clearing removes the key itself; an empty list left in the settings would fail here.
    EXPECT_FALSE(QSettings().contains(settingskeys::recentProjects));
}

TEST_F(ProjectLifecycle, MetadataChangesMarkDirtyWithoutAnUndoStep)
{
    struct Case {
        const char *name;
        const char *title, *author, *description;
        bool dirty;
        // The expected counts differ because the name signal is for the title alone: a description
        // on its own gives 0 and 1, a new title 1 and 1.
        int nameSignals, metadataSignals;
    };
    const Case cases[] = {
        {"same values", "Untitled Project", "", "", false, 0, 0},
        {"only a description", "Untitled Project", "", "Summer cut", true, 0, 1},
        {"a new title", "Trailer", "", "", true, 1, 1},
        {"only an author", "Untitled Project", "Lin", "", true, 0, 1},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        // Each case starts from empty settings, or an author key stored by the case before would
        // still be there for the last check.
        QSettings().clear();
        auto c = makeController();
        QSignalSpy name(c.get(), &AppController::projectNameChanged);
        QSignalSpy metadata(c.get(), &AppController::projectMetadataChanged);
        const QDateTime modified = c->project().modifiedAt;
        c->setProjectMetadata(k.title, k.author, k.description);
        EXPECT_EQ(c->hasUnsavedChanges(), k.dirty);
        EXPECT_EQ(name.count(), k.nameSignals);
        EXPECT_EQ(metadata.count(), k.metadataSignals);
        EXPECT_FALSE(c->undoAvailable());
        // Editing the metadata must leave the modification time alone, even when it marks the
        // project dirty.
        EXPECT_EQ(c->project().modifiedAt, modified);
        const QVariantMap m = c->projectMetadata();
        EXPECT_EQ(m.value("title").toString(), k.title);
        EXPECT_EQ(m.value("author").toString(), k.author);
        EXPECT_EQ(m.value("description").toString(), k.description);
        // The author key is written with any real change, even when the author is blank: "only a
        // description" stores it, "same values" does not.
        EXPECT_EQ(QSettings().contains(settingskeys::authorName), k.dirty);
    }
}

TEST_F(ProjectLifecycle, TheAuthorCarriesToTheNextNewProjectAndTheNameIsNotUndoable)
{
    auto c = makeController();
    c->setProjectMetadata("Film", "Noor", "notes");
    const QVariantMap m = c->projectMetadata();
    EXPECT_EQ(m.value("createdAt").toDateTime(), c->project().createdAt.toLocalTime());
    // QDateTime compares moments in time, so a UTC value would pass the equality above; the time
    // spec needs its own check.
    EXPECT_EQ(m.value("createdAt").toDateTime().timeSpec(), Qt::LocalTime);
    c->newProject();
    EXPECT_EQ(c->project().author, "Noor");

    QSignalSpy name(c.get(), &AppController::projectNameChanged);
    // Both spies start after newProject(), on a clean project, so the rename is the one change
    // that can turn it dirty.
    QSignalSpy dirty(c.get(), &AppController::dirtyChanged);
    c->setProperty("projectName", "Cut 2");
    EXPECT_EQ(c->projectName(), "Cut 2");
    EXPECT_EQ(name.count(), 1);
    EXPECT_EQ(dirty.count(), 1);
    c->setProjectName("Cut 2");
    EXPECT_EQ(name.count(), 1);
    EXPECT_FALSE(c->undoAvailable());
    // Metadata edits and the rename left nothing on the undo stack, so this undo has nothing to
    // take back and the name stays.
    c->undo();
    EXPECT_EQ(c->projectName(), "Cut 2");
}

TEST_F(ProjectLifecycle, ImportsMarkTheProjectDirtyWithoutAnUndoStepAndFactsDoNot)
{
    FixtureAssetLibrary assets;
    auto c = makeController(&assets);
    // The library points at the controller's own project, not at a copy, which is why rows added
    // through assets.project below appear in c->project().
    ASSERT_EQ(assets.project, &c->project());
    QSignalSpy dirty(c.get(), &AppController::dirtyChanged);

    // An import as the shell's library makes it: the row goes into the live asset table, then the
    // library says the saved project changed.
    const auto import = [&](const QString &name) {
        Asset asset;
        asset.path = tempPath(name);
        asset.name = name;
        asset.kind = AssetKind::Video;
        const QString id = addAsset(*assets.project, asset);
        emit assets.projectAssetsEdited();
        return id;
    };
    const QString first = import("first.mp4");
    EXPECT_TRUE(c->hasUnsavedChanges());
    EXPECT_EQ(dirty.count(), 1);
    EXPECT_FALSE(c->undoAvailable());
    // An undo must not pull an imported asset out again, as clips may come to refer to it.
    c->undo();
    EXPECT_TRUE(c->project().assetOrder.contains(first));
    EXPECT_TRUE(c->hasUnsavedChanges());
    import("second.mp4");
    // The project was dirty already, so the second import is no change of the flag and sends no
    // signal.
    EXPECT_EQ(dirty.count(), 1);

    // On the next project: a thumbnail or probe filling in facts of its media leaves it clean (they
    // are made again on open); an import still marks it.
    c->newProject();
    ASSERT_FALSE(c->hasUnsavedChanges());
    ASSERT_EQ(assets.project, &c->project());
    // newProject() took the project from dirty to clean; that signal must not count in the checks
    // that follow.
    dirty.clear();
    Asset known;
    known.path = tempPath("known.mp4");
    // Here the row is added without the projectAssetsEdited signal, so the project stays clean and
    // the metadata report can be judged by itself.
    const QString knownId = addAsset(*assets.project, known);
    findAsset(*assets.project, knownId)->thumbnailPath = tempPath("known.jpg");
    emit assets.assetMetadataChanged(knownId);
    EXPECT_FALSE(c->hasUnsavedChanges());
    EXPECT_EQ(dirty.count(), 0);
    import("third.mp4");
    EXPECT_TRUE(c->hasUnsavedChanges());
    EXPECT_EQ(dirty.count(), 1);
    EXPECT_FALSE(c->undoAvailable());
}

TEST_F(ProjectLifecycle, OpeningARecentEntryWithAnEmptyPathDoesNothing)
{
    auto c = makeController();
    SignalRecorder rec(c.get());
    c->openRecentProject(QString());
    // The recorder sees the controller's signals, so an empty list also means that no message was
    // shown.
    EXPECT_TRUE(rec.names().isEmpty());
}

} // namespace
