// Opening project files through the controller: refusals, unpacking on the pool, staleness, the
// document's interface state and what the opening side reports missing.
#include "compositor/glruntime.h"
#include "controller/controllerharness.h"
#include "files/installedaddonregistry.h"
#include "files/projectcontainer.h"
#include "files/zstdcodec.h"
#include "media/denoisecache.h"
#include "model/projectdocument.h"
#include "playback/playbackengine.h"
#include "support/eventwait.h"
#include "support/mediafixtures.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QThreadPool>
#include <QtEndian>

#include <cstring>

using namespace tovel;
using namespace tovel::test;

namespace {

// The tests write project files with a separate controller, open them with the fixture's own and
// compare the messages, the project and the engine. Unpacking media and checking them run on the
// global thread pool, and their results reach the controller through the event loop. A test
// therefore waits with waitUntil, or lets the pool finish and then processes events, before it
// judges a late result. The list of messages keeps each text in turn, as lastMessage() holds just
// the latest. The installed add-ons live outside the controller, so they are emptied before and
// after each test.
class ProjectOpen : public ControllerTest {
protected:
    void SetUp() override
    {
        ControllerTest::SetUp();
        c = makeController(&assets);
        // Connected right after construction, so the messages of later calls are collected in
        // order; tests clear the list before the step they examine.
        QObject::connect(c.get(), &AppController::lastMessageChanged, [this] { messages << c->lastMessage(); });
        QDir(addonsRootDir()).removeRecursively();
        // Deleting the folder alone would leave the registry's loaded entries behind, so it is
        // read again from the now empty place.
        InstalledAddonRegistry::reload();
    }

    void TearDown() override
    {
        // The controller goes first, while the folders it may still use and the base fixture are
        // in place.
        c.reset();
        QDir(addonsRootDir()).removeRecursively();
        InstalledAddonRegistry::reload();
        ControllerTest::TearDown();
    }

    QUrl url(const QString &name) const { return QUrl::fromLocalFile(tempPath(name)); }

    // Saves the project through another controller, as another session would have.
    QString saveElsewhere(const Project &project, const QString &name)
    {
        // The writer is a local, so the controller under test keeps its own project, undo steps
        // and path, and meets the file as something new.
        auto writer = makeController();
        AppControllerTestAccess::loadProject(*writer, project);
        writer->saveProject(url(name));
        EXPECT_EQ(writer->lastMessage(), "Project saved") << writer->lastMessage().toStdString();
        return tempPath(name);
    }

    // A project whose one clip's file travels embedded (it lies in the noise-removal folder).
    QString saveWithEmbeddedMedia(const QString &name, const QString &projectName, qsizetype bytes)
    {
        const QString media = QDir(denoiseCacheDir()).filePath(projectName + ".flac");
        QFile f(media);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        // The bytes are filler, not audio: the size sets how long unpacking takes, and nothing
        // here needs to decode them.
        f.write(QByteArray(bytes, 'a'));
        f.close();
        Project p = ProjectBuilder().track(TrackType::Audio).clip(0, 2, projectName).build();
        p.projectName = projectName;
        p.tracks[0].clips[0].path = media;
        const QString path = saveElsewhere(p, name);
        // With the original gone, the media can only come out of the project file, so opening has
        // to unpack it.
        EXPECT_TRUE(QFile::remove(media));
        return path;
    }

    // Creates the add-on's folder, then records it in the registry. Calling it again with the same
    // id stands for installing another version. It returns void so that ASSERT can be used inside.
    static void installAddon(const QString &id, const QString &version, const QString &name)
    {
        PackageMetadata m;
        m.id = id;
        m.version = version;
        m.name = name;
        PackageProvides provides;
        provides.kind = "stickers";
        provides.root = "stickers";
        m.provides = {provides};
        ASSERT_TRUE(QDir().mkpath(QDir(addonInstallDir(id)).filePath("stickers")));
        QString error;
        ASSERT_TRUE(InstalledAddonRegistry::recordInstalled(m, &error)) << error.toStdString();
    }

    // Declared before the controller that is given a pointer to it: members are destroyed in
    // reverse order, so the library outlives the controller.
    FixtureAssetLibrary assets;
    std::unique_ptr<AppController> c;
    QStringList messages;
};

// The manifest of a container file replaced by the given one (header made to match).
QByteArray withManifest(const QByteArray &file, const std::function<void(QJsonObject &)> &change)
{
    // The header takes 52 bytes: the compressed manifest's size at 12, its plain size at 16, both
    // little-endian, and a 32-byte digest at 20. The compressed manifest follows directly.
    const quint32 storedSize = qFromLittleEndian<quint32>(file.constData() + 12);
    const quint32 size = qFromLittleEndian<quint32>(file.constData() + 16);
    QByteArray json;
    EXPECT_TRUE(zstdDecompress(file.mid(52, storedSize), size, &json, nullptr));
    QJsonObject manifest = QJsonDocument::fromJson(json).object();
    change(manifest);
    json = QJsonDocument(manifest).toJson(QJsonDocument::Compact);
    // The new manifest rarely compresses to the old length, so both sizes in the header have to be
    // written again.
    const QByteArray stored = zstdCompress(json, 3);
    QByteArray header = file.left(52);
    qToLittleEndian<quint32>(quint32(stored.size()), header.data() + 12);
    qToLittleEndian<quint32>(quint32(json.size()), header.data() + 16);
    // The digest is taken over the plain JSON, not the compressed bytes. It must match the changed
    // manifest, or the file would be refused for damage before its contents are looked at.
    const QByteArray digest = QCryptographicHash::hash(json, QCryptographicHash::Sha256);
    std::memcpy(header.data() + 20, digest.constData(), 32);
    // What follows the manifest is carried over unchanged, cut at the old stored size: with 400
    // stored bytes it starts at 452, whatever the new length is.
    return header + stored + file.mid(52 + storedSize);
}

// Returns an empty array for a file that cannot be opened as well as for an empty one, so a caller
// that depends on the contents checks for emptiness.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Replaces the contents of an existing file. A failed ASSERT leaves this helper only; the calling
// test goes on with the failure recorded.
void writeAll(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

TEST_F(ProjectOpen, FilesThatAreNoProjectAreRefusedWithTheReadersWords)
{
    const QString good = saveElsewhere(ProjectBuilder().track(TrackType::Video).clip(0, 2, "a").build(), "good.tovel");
    writeAll(tempPath("document.json"), QJsonDocument(projectToJson(Project())).toJson());
    writeAll(tempPath("empty.tovel"), {});
    // A single byte past the end is enough to make an otherwise good file a refused one.
    writeAll(tempPath("trailing.tovel"), readAll(good) + "x");
    // A copy, so that after each refusal the open project can be shown to be unchanged in full.
    const Project before = c->project();
    struct Case {
        QUrl url;
        QString message;
    };
    // The first two fail on the URL alone, being empty or not a local file; the others get as far
    // as reading the path.
    const Case cases[] = {
        {QUrl(), QString::fromUtf8("That project location isn\u2019t valid")},
        {QUrl("https://example.invalid/a.tovel"), QString::fromUtf8("That project location isn\u2019t valid")},
        {url("missing.tovel"), "cannot open missing.tovel"},
        {url("document.json"), "not a Tovel project (bad magic)"},
        {url("empty.tovel"), "file is too short to be a Tovel project"},
        {url("trailing.tovel"), "project file is truncated or has trailing data"},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.url.toString().toStdString());
        c->loadProject(k.url);
        EXPECT_EQ(c->lastMessage(), k.message);
        EXPECT_EQ(c->project(), before);
        EXPECT_TRUE(c->currentProjectPath().isEmpty());
    }
}

// A document that a newer version wrote opens with what this version knows of it and a warning
// that names its version; a save over its file would leave the rest out, which the interface asks
// about first (newerDocumentVersionAt), while a copy elsewhere is of this version.
TEST_F(ProjectOpen, ADocumentOfANewerVersionOpensWithAWarningThatNamesIt)
{
    const QString current = saveElsewhere(ProjectBuilder().track(TrackType::Video).clip(0, 2, "a").build(), "current.tovel");
    // Rewrites the version and adds a key this version does not know, which stands for the content
    // a save over the file would lose.
    const auto withDocument = [&](const QString &name, int version) {
        writeAll(tempPath(name), withManifest(readAll(current), [version](QJsonObject &manifest) {
            QJsonObject document = manifest.value("document").toObject();
            document.insert("version", version);
            document.insert("colourGrades", QJsonArray{QJsonObject{{"lut", "film.cube"}}});
            manifest.insert("document", document);
        }));
    };
    withDocument("newer.tovel", 4);
    withDocument("older.tovel", 2);
    const QString warning = QString::fromUtf8("\u201cnewer.tovel\u201d was saved by a newer version of Tovel (project "
                                              "version 4): what this version does not know is not shown, and saving "
                                              "over the file leaves it out");
    c->loadProject(url("newer.tovel"));
    // The warning comes second, so it is the one that stays in view, and it is not marked as an
    // error because the project did open.
    EXPECT_EQ(messages, (QStringList{"Project loaded", warning}));
    EXPECT_FALSE(c->lastMessageIsError());
    EXPECT_EQ(c->project().tracks.size(), 1);
    EXPECT_EQ(c->currentProjectPath(), tempPath("newer.tovel"));

    writeAll(tempPath("notes.txt"), "not a project");
    // Zero means there is nothing to warn about. That covers older and current documents and also
    // a missing file, one that is no project and an empty URL, so the caller needs no check of its
    // own.
    const struct {
        QUrl url;
        int version;
    } files[] = {
        {url("newer.tovel"), 4}, {url("older.tovel"), 0},  {url("current.tovel"), 0},
        {url("missing.tovel"), 0}, {url("notes.txt"), 0}, {QUrl(), 0},
    };
    for (const auto &file : files)
        EXPECT_EQ(c->newerDocumentVersionAt(file.url), file.version) << file.url.toString().toStdString();
    messages.clear();
    c->loadProject(url("older.tovel"));
    EXPECT_EQ(messages, QStringList{"Project loaded"});

    // A copy elsewhere is written by this version and leaves the newer file as it is.
    c->loadProject(url("newer.tovel"));
    c->saveProject(url("copy.tovel"));
    EXPECT_EQ(c->newerDocumentVersionAt(url("copy.tovel")), 0);
    // Saving the copy must not touch the file the project came from, which still reports version
    // 4.
    EXPECT_EQ(c->newerDocumentVersionAt(url("newer.tovel")), 4);
    // Saved over (the user agreed): this version's document, without what it did not know.
    c->saveProject(url("newer.tovel"));
    ASSERT_EQ(c->lastMessage(), "Project saved");
    EXPECT_EQ(c->newerDocumentVersionAt(url("newer.tovel")), 0);
    // Read back from the disk, since the controller's project could not show what the file itself
    // now holds.
    const std::optional<ProjectManifestInfo> saved = ProjectContainer::readInfo(tempPath("newer.tovel"), nullptr);
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->document.value("version").toInt(), kProjectDocumentVersion);
    EXPECT_FALSE(saved->document.contains("colourGrades"));
}

// The project id names the folder media are unpacked into: one climbing out of it is refused
// before anything is written.
TEST_F(ProjectOpen, AnIdThatIsNoSafeFolderNameWritesNothing)
{
    // Embedded media are needed here: without them nothing would be unpacked and the missing
    // folders below would prove nothing.
    const QString good = saveWithEmbeddedMedia("good.tovel", "voice", 1000);
    const QString appData = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    const QString escape = "../../escaped";
    writeAll(tempPath("crafted.tovel"), withManifest(readAll(good), [&](QJsonObject &manifest) {
                 QJsonObject project = manifest.value("project").toObject();
                 project.insert("id", escape);
                 manifest.insert("project", project);
             }));
    c->loadProject(url("crafted.tovel"));
    EXPECT_EQ(c->lastMessage(), "project manifest has an invalid project id");
    // Lets any unpacking that was started come to its end first, so that the absence checks are
    // not simply made too early.
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    EXPECT_FALSE(QFileInfo::exists(QDir(appData).filePath("projects/" + escape)));
    // Not even the common parent folder may appear, which shows that the refusal came before the
    // first folder was made.
    EXPECT_FALSE(QFileInfo::exists(QDir(appData).filePath("projects")));
    EXPECT_TRUE(c->currentProjectPath().isEmpty());
}

TEST_F(ProjectOpen, OfTwoQuickOpensOnlyTheSecondApplies)
{
    // 8 MiB against 1000 bytes, so that the first unpacking is likely to be still running when the
    // second is done.
    const QString first = saveWithEmbeddedMedia("first.tovel", "first", 8 << 20);
    const QString second = saveWithEmbeddedMedia("second.tovel", "second", 1000);
    // The id names the unpack folder, which is how the end of the test finds the first project's
    // media.
    const QString firstId = ProjectContainer::readInfo(first, nullptr)->id;
    c->loadProject(url("first.tovel"));
    c->loadProject(url("second.tovel"));
    ASSERT_TRUE(waitUntil([&] { return c->lastMessage() == "Project loaded"; }));
    // The first still unpacks to its own folder; its completion then changes nothing.
    QThreadPool::globalInstance()->waitForDone();
    // The pool being done only means the work is finished; the first open's completion is
    // delivered here, where it has to be ignored.
    QCoreApplication::processEvents();
    EXPECT_TRUE(QFileInfo::exists(QDir(ProjectContainer::unpackDirFor(firstId)).filePath("first.flac")));
    EXPECT_EQ(c->projectName(), "second");
    EXPECT_EQ(c->currentProjectPath(), second);
    // The first open must add no "Project loaded" of its own, neither before nor after the second.
    EXPECT_EQ(messages.count("Project loaded"), 1);
    EXPECT_EQ(c->recentProjects().value(0).toMap().value("path").toString(), second);
}

TEST_F(ProjectOpen, WorkDoneWhileTheMediaUnpackIsNeverThrownAway)
{
    const QString opened = saveWithEmbeddedMedia("opened.tovel", "opened", 1 << 20);
    struct Case {
        const char *name;
        std::function<void(AppController &)> change;
    };
    // Three kinds of change: an edit with an undo step, a rename that makes none, and an undo,
    // which takes a step away. Watching the undo stack for new steps would miss the last two.
    const Case cases[] = {
        {"an edit", [](AppController &a) { a.addTrack("audio"); }},
        {"a new name", [](AppController &a) { a.setProjectName("Renamed meanwhile"); }},
        {"an undo", [](AppController &a) { a.undo(); }},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        AppControllerTestAccess::loadProject(*c, ProjectBuilder().track(TrackType::Video).clip(0, 2, "mine").build());
        // Gives the undo case a step to take back, and is done before the open so that it does not
        // count as a change made meanwhile.
        c->addTrack("text");
        c->loadProject(url("opened.tovel"));
        // Shows that the open has not completed yet. No events are processed before the change
        // below, so the completion cannot slip in ahead of it.
        ASSERT_EQ(c->lastMessage(), QString::fromUtf8("Unpacking project media\u2026"));
        k.change(*c);
        // Taken after the change, so the comparison covers the user's work and not just the
        // project as it was before.
        const Project changed = c->project();
        ASSERT_TRUE(waitUntil([&] { return c->lastMessage().contains(QString::fromUtf8("wasn\u2019t opened")); }));
        EXPECT_EQ(c->lastMessage(), QString::fromUtf8("\u201copened.tovel\u201d wasn\u2019t opened because the current "
                                                      "project changed while it was unpacking \u2014 open it again "
                                                      "to switch"));
        EXPECT_EQ(c->project(), changed);
        EXPECT_TRUE(c->hasUnsavedChanges());
        EXPECT_NE(c->currentProjectPath(), opened);
    }
    // Without a change meanwhile the open goes through.
    c->loadProject(url("opened.tovel"));
    // The project still has unsaved changes from the last case, so what stops an open is a change
    // made during the unpacking, not the dirty flag.
    ASSERT_TRUE(waitUntil([&] { return c->lastMessage() == "Project loaded"; }));
    EXPECT_EQ(c->projectName(), "opened");
    EXPECT_EQ(c->currentProjectPath(), opened);
}

TEST_F(ProjectOpen, OpeningLeavesACleanProjectWithoutUndoStepsOrSelection)
{
    saveElsewhere(ProjectBuilder().track(TrackType::Video).clip(0, 3, "a").clip(3, 2, "b").build(), "p.tovel");
    // Leaves an undo step and an unsaved change, together with the selection and playback below,
    // for the open to clear away.
    ASSERT_TRUE(c->editProject("Add track", [](Project &p) {
        p.tracks.append(Track());
        return true;
    }));
    AppControllerTestAccess::select(*c, 0, 0, {{0, 0}});
    c->setPlaying(true);
    SignalRecorder rec(c.get());
    messages.clear();
    c->loadProject(url("p.tovel"));
    EXPECT_EQ(messages, QStringList{"Project loaded"});
    EXPECT_FALSE(c->hasUnsavedChanges());
    EXPECT_FALSE(c->undoAvailable());
    EXPECT_EQ(c->selectedTrack(), -1);
    EXPECT_FALSE(c->playing());
    EXPECT_FALSE(c->playback()->isPlaying());
    EXPECT_EQ(c->project().tracks.at(0).clips.size(), 2);
    // The asset library must be bound to the opened project, or later imports would go somewhere
    // else.
    EXPECT_EQ(assets.project, &c->project());
    // The playing flag goes first; the announcements close the apply in their order.
    EXPECT_EQ(rec.only({"playingChanged", "snapEnabledChanged", "rippleEnabledChanged", "bookmarksChanged",
                        "projectNameChanged", "backgroundChanged", "currentProjectPathChanged",
                        "recentProjectsChanged", "projectLayoutChosenChanged", "lastMessageChanged"})
                  .mid(0, 1),
              QStringList{"playingChanged"});
    // Signals that may come at other points of the apply are left out of this list, so it fixes
    // the closing order alone.
    const QStringList tail = rec.only({"snapEnabledChanged", "rippleEnabledChanged", "currentProjectPathChanged",
                                       "recentProjectsChanged", "projectLayoutChosenChanged", "lastMessageChanged"});
    EXPECT_EQ(tail, (QStringList{"snapEnabledChanged", "rippleEnabledChanged", "currentProjectPathChanged",
                                 "recentProjectsChanged", "projectLayoutChosenChanged", "lastMessageChanged"}));
}

TEST_F(ProjectOpen, TheDocumentsInterfaceStateIsTakenBack)
{
    // A 3-second project.
    const QJsonObject base = projectToJson(ProjectBuilder().track(TrackType::Video).clip(0, 3, "a").build());
    // The expected values of one document: keys holds just the interface state that is laid over
    // the base project.
    struct Case {
        const char *name;
        QJsonObject keys;
        double playhead;
        bool snap;
        bool ripple;
    };
    // Positions are clamped to the 3-second project and cut to whole microseconds: 5000000 us
    // gives 3.0 s, -20 gives 0 and 0.75 us gives 0. Without their keys snapping is on and ripple
    // off.
    const Case cases[] = {
        {"beyond the end", {{"playheadUs", 5000000.0}, {"snapEnabled", false}, {"rippleEnabled", true}}, 3.0, false, true},
        {"negative", {{"playheadUs", -20.0}}, 0.0, true, false},
        {"seconds only", {{"playheadSeconds", 1.5}}, 1.5, true, false},
        {"micro seconds win", {{"playheadUs", 2000000.0}, {"playheadSeconds", 1.5}}, 2.0, true, false},
        {"below one", {{"playheadUs", 0.75}}, 0.0, true, false},
        {"no keys", {}, 0.0, true, false},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        // Each flag is set to the opposite of what is expected, and the playhead to a place no
        // case asks for, so a value that was merely left standing fails.
        c->setSnapEnabled(!k.snap);
        c->setRippleEnabled(!k.ripple);
        c->setPlayheadSeconds(0.25);
        QJsonObject document = base;
        for (auto it = k.keys.begin(); it != k.keys.end(); ++it)
            document.insert(it.key(), it.value());
        QString error;
        ASSERT_TRUE(c->applyProjectJson(QJsonDocument(document).toJson(), &error));
        EXPECT_EQ(c->playheadSeconds(), k.playhead);
        // The position has to reach the engine as well, or the next picture would be of another
        // time than the editor shows.
        EXPECT_EQ(AppControllerTestAccess::playheadUs(*c), c->playback()->playheadUs());
        EXPECT_EQ(c->snapEnabled(), k.snap);
        EXPECT_EQ(c->rippleEnabled(), k.ripple);
    }
    QString error;
    // Valid JSON whose top level is an array is still no project; the text after it is not JSON at
    // all.
    EXPECT_FALSE(c->applyProjectJson("[1, 2]", &error));
    EXPECT_EQ(error, "Invalid project file");
    EXPECT_FALSE(c->applyProjectJson("not json", &error));
}

TEST_F(ProjectOpen, EffectsAndTransitionsTheCataloguesLackAreNamed)
{
    // Puts the effects on the first clip and the transitions between the two clips. The ids are
    // read from the built project, as each transition must name clips that exist in it.
    auto withEffects = [](const QStringList &effectIds, const QStringList &transitionKinds) {
        Project p = ProjectBuilder().track(TrackType::Video).clip(0, 2, "a").clip(2, 2, "b").build();
        for (const QString &id : effectIds) {
            EffectInstance e;
            e.catalogId = id;
            p.tracks[0].clips[0].effects.append(e);
        }
        for (const QString &kind : transitionKinds) {
            Transition t;
            t.kind = kind;
            t.fromClipId = p.tracks[0].clips[0].id;
            t.toClipId = p.tracks[0].clips[1].id;
            p.tracks[0].transitions.append(t);
        }
        return p;
    };
    struct Case {
        QStringList effects;
        QStringList transitions;
        QString message; // empty: none before "Project loaded"
    };
    // Names are counted once and sorted over both kinds: d, b, a, c, a with x are five different
    // ones, and the message lists a, b, c and then an ellipsis. Two fit in full, and a single one
    // gets its own wording.
    const Case cases[] = {
        {{"d", "b", "a", "c", "a"},
         {"x"},
         QString::fromUtf8("This project uses 5 effects or transitions that aren\u2019t installed (a, b, c, \u2026) "
                           "\u2014 they won\u2019t show. Open Extras to install them.")},
        {{"zoom"},
         {"flip"},
         QString::fromUtf8("This project uses 2 effects or transitions that aren\u2019t installed (flip, zoom) "
                           "\u2014 they won\u2019t show. Open Extras to install them.")},
        {{"a"},
         {},
         QString::fromUtf8("This project uses \"a\", which isn\u2019t installed \u2014 it won\u2019t show. Open "
                           "Extras to install it.")},
        // The built-in crossfade and effects without a catalogue id are never missing.
        {{""}, {"crossfade"}, QString()},
    };
    int n = 0;
    for (const Case &k : cases) {
        SCOPED_TRACE(k.message.toStdString());
        const QString name = QString("p%1.tovel").arg(n++);
        saveElsewhere(withEffects(k.effects, k.transitions), name);
        // Done before the list is cleared, so whatever this empty refusal announces is not counted
        // with the open's messages.
        AppControllerTestAccess::refuse(*c, QString());
        messages.clear();
        c->loadProject(url(name));
        // The notice comes first and "Project loaded" last, unlike the warning about a newer
        // document, which follows it.
        const QStringList want = k.message.isEmpty() ? QStringList{"Project loaded"}
                                                     : QStringList{k.message, "Project loaded"};
        EXPECT_EQ(messages, want);
    }
}

TEST_F(ProjectOpen, AddonsTheProjectWasMadeWithAreReportedWhenMissing)
{
    // The add-ons must be installed while the project is saved, since their names and versions are
    // later reported from the file when the registry no longer has them.
    installAddon("pack-kept", "1.0.0", "Kept pack");
    installAddon("pack-gone", "2.0.0", "Gone pack");
    installAddon("pack-nameless", "0.1.0", "");
    Project p = ProjectBuilder().track(TrackType::Shape).clip(0, 2, ClipType::Image, "s").clip(2, 2, ClipType::Image, "t").clip(4, 2, ClipType::Image, "u").build();
    // A path inside an add-on's folder is what ties a clip to that add-on. The pictures themselves
    // are never created, as only the paths matter here.
    p.tracks[0].clips[0].path = QDir(addonInstallDir("pack-kept")).filePath("stickers/a.png");
    p.tracks[0].clips[1].path = QDir(addonInstallDir("pack-gone")).filePath("stickers/b.png");
    p.tracks[0].clips[2].path = QDir(addonInstallDir("pack-nameless")).filePath("stickers/c.png");
    saveElsewhere(p, "stickers.tovel");
    // Here: the first in another version, the other two not at all.
    installAddon("pack-kept", "3.0.0", "Kept pack");
    QString error;
    ASSERT_TRUE(InstalledAddonRegistry::remove("pack-gone", &error));
    ASSERT_TRUE(InstalledAddonRegistry::remove("pack-nameless", &error));

    QSignalSpy missing(c.get(), &AppController::missingAddons);
    c->loadProject(url("stickers.tovel"));
    ASSERT_EQ(missing.size(), 1);
    const QVariantList rows = missing.at(0).at(0).toList();
    // Two rows, not three: an add-on present in another version, 3.0.0 instead of 1.0.0, does not
    // count as missing.
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows.at(0).toMap(), (QVariantMap{{"id", "pack-gone"},
                                               {"name", "Gone pack"},
                                               {"version", "2.0.0"},
                                               {"kinds", QStringList{"stickers"}}}));
    // An add-on recorded without a name is shown by its id, so the row is never blank.
    EXPECT_EQ(rows.at(1).toMap().value("name"), "pack-nameless");

    // Nothing missing: no signal.
    saveElsewhere(ProjectBuilder().track(TrackType::Video).clip(0, 2, "a").build(), "plain.tovel");
    // Drops the first open's report so that the project without add-ons is judged alone.
    missing.clear();
    c->loadProject(url("plain.tovel"));
    EXPECT_TRUE(missing.isEmpty());
}

// Media that went away or were replaced by a shorter file since the project was saved are named
// in one message after "Project loaded" (the clips of the one preview black, those of the other
// hold its last frame); files that are still as they were are not named. A report that comes after
// another project was opened is dropped.
TEST_F(ProjectOpen, MediaThatWentMissingOrShorterAreNamedInOneMessage)
{
    // The target is removed first because QFile::copy does not overwrite an existing file.
    const auto copied = [this](const QString &fixture, const QString &name) {
        EXPECT_FALSE(fixture.isEmpty());
        QFile::remove(tempPath(name));
        EXPECT_TRUE(QFile::copy(fixture, tempPath(name)));
        return tempPath(name);
    };
    VideoFixture shot;
    shot.seconds = 2.0;
    shot.withAudio = true;
    AudioFixture tone;
    tone.seconds = 2.0;
    AudioFixture shortTone = tone;
    shortTone.seconds = 0.5;
    // A video or audio clip uses as much of its source as it lasts on the timeline, which is what
    // a file's length is measured against. A still picture has no length, so its source end stays
    // 0.
    const auto mediaClip = [](ClipType type, const QString &path, double seconds) {
        Clip clip;
        clip.id = newId();
        clip.type = type;
        clip.path = path;
        clip.timelineDurationUs = TimeUs(seconds * 1e6);
        clip.srcOutUs = type == ClipType::Image ? 0 : clip.timelineDurationUs;
        return clip;
    };
    // Builds the project anew with fresh clip ids. "shortened.wav" is needed for its full 2
    // seconds while "kept.wav" is needed for 1.5, and only the latter is also a library asset.
    const auto projectOf = [&] {
        Project p = ProjectBuilder().track(TrackType::Video).track(TrackType::Audio).track(TrackType::Shape).build();
        p.tracks[0].clips = {mediaClip(ClipType::Video, tempPath("deleted.mp4"), 2.0)};
        p.tracks[1].clips = {mediaClip(ClipType::Audio, tempPath("shortened.wav"), 2.0),
                             mediaClip(ClipType::Audio, tempPath("kept.wav"), 1.5)};
        p.tracks[2].clips = {mediaClip(ClipType::Image, tempPath("photo.png"), 2.0)};
        Asset library;
        library.path = tempPath("kept.wav");
        library.kind = AssetKind::Audio;
        addAsset(p, library);
        return p;
    };
    const auto putBack = [&] {
        copied(makeVideo(shot), "deleted.mp4");
        copied(makeAudio(tone), "shortened.wav");
        copied(makeAudio(tone), "kept.wav");
        copied(makeImage(64, 36), "photo.png");
    };
    // Waits for the media check on the pool, then delivers its report. Both steps are needed
    // before a test may say that no report came.
    const auto settle = [] {
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::processEvents();
    };
    putBack();
    saveElsewhere(projectOf(), "changed.tovel");
    Project intact = ProjectBuilder().track(TrackType::Audio).build();
    intact.tracks[0].clips = {mediaClip(ClipType::Audio, tempPath("kept.wav"), 1.5)};
    saveElsewhere(intact, "intact.tovel");

    ASSERT_TRUE(QFile::remove(tempPath("deleted.mp4")));
    // Half a second of sound is left for a 2-second clip, so the file is there and readable but
    // too short.
    copied(makeAudio(shortTone), "shortened.wav");
    messages.clear();
    c->loadProject(url("changed.tovel"));
    // The report of the media check needs the event loop, which has not run yet, so the open's
    // message stands alone at first.
    EXPECT_EQ(messages, QStringList{"Project loaded"});
    const QString named = QString::fromUtf8("This project\u2019s media changed: \u201cdeleted.mp4\u201d is missing; "
                                            "\u201cshortened.wav\u201d is shorter than its clips");
    ASSERT_TRUE(waitUntil([&] { return messages.size() == 2; }));
    EXPECT_EQ(messages.at(1), named);
    EXPECT_TRUE(c->lastMessageIsError());

    // A report that arrives after the next project opened is dropped.
    messages.clear();
    // No events are processed between the two opens, so the first one's report can only arrive
    // when the second project is already open. That project uses "kept.wav" alone and has nothing
    // of its own to report.
    c->loadProject(url("changed.tovel"));
    c->loadProject(url("intact.tovel"));
    settle();
    EXPECT_EQ(messages, QStringList{"Project loaded"});
    EXPECT_EQ(c->lastMessage(), "Project loaded");

    // With every file as it was, the open's own message stays.
    putBack();
    AppControllerTestAccess::refuse(*c, QString());
    messages.clear();
    c->loadProject(url("changed.tovel"));
    settle();
    EXPECT_EQ(messages, QStringList{"Project loaded"});
}

// Files that are there but cannot be read were counted as of length 0 and named nowhere: a video cut
// to 30 % (no index) and a picture whose header claims 65000 x 65000 (too large for any reader).
// The opening message names each with the reader's reason, beside the missing ones; so do the
// export dialog's warning and, for the clip under the playhead, the preview.
TEST_F(ProjectOpen, MediaThatCannotBeReadAreNamedWithTheReadersReason)
{
    QString error;
    VideoFixture shot;
    shot.seconds = 2.0;
    // The whole video is kept in memory to cut it now and to put it back at the end of the test.
    const QByteArray whole = readAll(makeVideo(shot, &error));
    ASSERT_FALSE(whole.isEmpty()) << error.toStdString();
    writeAll(tempPath("cut.mp4"), whole.left(whole.size() * 3 / 10));
    const QString oversized = makeOversizedJpeg(65000, 65000, &error);
    ASSERT_FALSE(oversized.isEmpty()) << error.toStdString();
    QFile::remove(tempPath("huge.jpg"));
    ASSERT_TRUE(QFile::copy(oversized, tempPath("huge.jpg")));
    const QString photo = makeImage(64, 36, QStringLiteral("jpg"), &error);
    QFile::remove(tempPath("photo.jpg"));
    ASSERT_TRUE(QFile::copy(photo, tempPath("photo.jpg")));

    Project p = ProjectBuilder().track(TrackType::Video).clip(0, 1, "cut").track(TrackType::Shape).build();
    p.tracks[0].clips[0].path = tempPath("cut.mp4");
    p.tracks[0].clips[0].srcOutUs = 1000000;
    // The clip is left with its path alone, so no asset entry of the builder's can speak for the
    // damaged file.
    p.tracks[0].clips[0].assetId.clear();
    p.assets.clear();
    p.assetOrder.clear();
    // Makes a one-second still at the given start. The three stand at 0, 1 and 2 s, and the video
    // covers the first second, so each half-second position below meets a different problem.
    const auto picture = [](const QString &path, double start) {
        Clip clip;
        clip.id = newId();
        clip.type = ClipType::Image;
        clip.path = path;
        clip.timelineStartUs = TimeUs(start * 1e6);
        clip.timelineDurationUs = 1000000;
        return clip;
    };
    p.tracks[1].clips = {picture(tempPath("photo.jpg"), 0), picture(tempPath("huge.jpg"), 1),
                         picture(tempPath("gone.png"), 2)};
    saveElsewhere(p, "unreadable.tovel");

    messages.clear();
    c->loadProject(url("unreadable.tovel"));
    ASSERT_TRUE(waitUntil([&] { return messages.size() == 2; })) << messages.join(" | ").toStdString();
    EXPECT_EQ(messages.at(0), "Project loaded");
    // Missing files come before unreadable ones, and the intact "photo.jpg" is not mentioned.
    EXPECT_EQ(messages.at(1),
              QString::fromUtf8("This project\u2019s media changed: \u201cgone.png\u201d is missing; \u201ccut.mp4\u201d "
                                "cannot be read: Invalid data found when processing input; \u201chuge.jpg\u201d cannot "
                                "be read: too large to read, at 65000\u00d765000 pixels"));
    EXPECT_TRUE(c->lastMessageIsError());

    // The same findings in the export's wording, with the reasons in brackets and the consequence
    // for the exported file at the end.
    EXPECT_EQ(c->missingMediaWarning(),
              QString::fromUtf8("\u201cgone.png\u201d is missing, \u201ccut.mp4\u201d cannot be read (Invalid data found "
                                "when processing input) and \u201chuge.jpg\u201d cannot be read (too large to read, at "
                                "65000\u00d765000 pixels): their clips export as black and silent"));

    // The preview names the uppermost clip under the playhead that cannot show.
    struct At {
        double seconds;
        const char *problem;
    };
    // At 0.5 s the cut video and the intact photo share the time, and the video is named. 3.5 s
    // lies past the 3-second timeline, where no clip is left to complain about.
    const At ats[] = {
        {0.5, "\u201ccut.mp4\u201d cannot be read: Invalid data found when processing input"},
        {1.5, "\u201chuge.jpg\u201d cannot be read: too large to read, at 65000\u00d765000 pixels"},
        {2.5, "\u201cgone.png\u201d is missing"},
        {3.5, ""},
    };
    for (const At &at : ats) {
        c->setPlayheadSeconds(at.seconds);
        EXPECT_EQ(c->mediaProblemAtPlayhead(), QString::fromUtf8(at.problem)) << at.seconds;
    }
    // With the video made whole again, the picture beneath it is named no more than it shows.
    writeAll(tempPath("cut.mp4"), whole);
    // The playhead comes from the end of the timeline, so this is a real move that asks about the
    // file again now that it is whole.
    c->setPlayheadSeconds(0.5);
    EXPECT_EQ(c->mediaProblemAtPlayhead(), QString());
}

// The colour at the middle of a picture: 'r' red, 'b' blue, 'k' black, '?' anything else, '-' none.
char colourAt(const QImage &image)
{
    if (image.isNull())
        return '-';
    const QColor c = image.pixelColor(image.width() / 2, image.height() / 2);
    // The pictures have been through lossy video encoding, so each channel may be off by up to 47:
    // (230, 10, 10) is still red, while (200, 0, 0) misses by 55 and gives '?'.
    const auto near = [&](int r, int g, int b) {
        return std::abs(c.red() - r) < 48 && std::abs(c.green() - g) < 48 && std::abs(c.blue() - b) < 48;
    };
    return near(255, 0, 0) ? 'r' : near(0, 0, 255) ? 'b' : near(0, 0, 0) ? 'k' : '?';
}

// A file deleted, written over or cut short while the editor runs: reopening the project named it
// (or, written over, said nothing), but the preview and the export still showed the old picture, as
// the reader opened earlier kept the old file open and its frames cached. Reopening has the readers
// open their changed files again, so that the preview, the export and the message agree.
TEST_F(ProjectOpen, ReopeningAfterTheMediaChangedShowsAndExportsWhatTheMessageSays)
{
    QString error;
    const QString red = makeSolidVideo(QStringLiteral("red"), &error);
    ASSERT_FALSE(red.isEmpty()) << error.toStdString();
    const QString blue = makeSolidVideo(QStringLiteral("blue"), &error);
    ASSERT_FALSE(blue.isEmpty()) << error.toStdString();
    const QString shot = tempPath("shot.mp4");
    const auto putBack = [&](const QString &fixture) {
        QFile::remove(shot);
        ASSERT_TRUE(QFile::copy(fixture, shot));
    };
    putBack(red);
    // The canvas is 160 x 90, the size the preview is set to and the raw frame of the export is
    // read with below.
    Project p = ProjectBuilder().canvas(160, 90, 25).track(TrackType::Video).clip(0, 1, "shot").build();
    p.tracks[0].clips[0].path = shot;
    p.tracks[0].clips[0].assetId.clear();
    p.assets.clear();
    p.assetOrder.clear();
    saveElsewhere(p, "changing.tovel");

    PlaybackEngine &engine = *c->playback();
    engine.setPreviewRenderSize(160, 90); // as the preview item does once it is laid out
    // The preview's picture once every composite asked for has been shown.
    const auto preview = [&] {
        const CompositorService &service = engine.compositorService();
        // Taken before the refresh, so that a composite made earlier is not mistaken for the new
        // one.
        const int before = service.counts().composited;
        engine.refreshFrame();
        // Besides one more composite the service has to be idle, as a further request could still
        // replace the picture just made.
        EXPECT_TRUE(waitUntil([&] { return service.counts().composited > before && !service.isBusy(); }));
        const GpuFrameTexture frame = engine.currentFrame();
        QImage pixels;
        // The frame is a texture, so its pixels are read inside the GL runtime, by way of a copy
        // in a borrowed framebuffer. It is given back even when the copy fails; pixels then stays
        // null and the result is '-'.
        GlRuntime::instance()->run([&] {
            GlRuntime *glr = GlRuntime::instance();
            FboHandle copy = glr->acquireFbo(frame.size.width(), frame.size.height());
            if (frame.textureId && glr->copyToFbo(glr->extraFunctions(), frame.textureId, copy))
                pixels = glr->readPixels(glr->extraFunctions(), copy);
            glr->releaseFbo(copy);
        });
        return colourAt(pixels);
    };
    // The exported picture half a second in.
    int exports = 0;
    const auto exported = [&] {
        // A new name for each export, so that a failed one cannot be taken for the file of an
        // earlier one.
        const QString path = tempPath(QStringLiteral("export-%1.mp4").arg(++exports));
        // Attached before the export starts, so that a quick finish is not missed.
        QSignalSpy finished(c.get(), &AppController::exportFinished);
        c->exportWithSettings(QUrl::fromLocalFile(path), {{"videoPreset", "ultrafast"}});
        EXPECT_TRUE(waitUntil([&] { return !finished.isEmpty(); }, 120000));
        QProcess ffmpeg;
        // Needs the ffmpeg program on the path. It decodes the one frame at 0.5 s and writes its
        // bare RGB bytes to standard output.
        ffmpeg.start("ffmpeg", {"-v", "error", "-ss", "0.5", "-i", path, "-frames:v", "1", "-f", "rawvideo", "-pix_fmt",
                                "rgb24", "-"});
        EXPECT_TRUE(ffmpeg.waitForFinished(60000));
        const QByteArray rgb = ffmpeg.readAllStandardOutput();
        // One frame is 160 * 90 * 3 = 43200 bytes; any other amount means that no frame came out.
        if (rgb.size() != 160 * 90 * 3)
            return '-';
        // QImage only wraps these bytes without copying them, which works because rgb outlives the
        // call.
        return colourAt(QImage(reinterpret_cast<const uchar *>(rgb.constData()), 160, 90, 160 * 3,
                               QImage::Format_RGB888));
    };
    const auto open = [&] {
        messages.clear();
        c->loadProject(url("changing.tovel"));
        EXPECT_EQ(messages.value(0), "Project loaded");
        QThreadPool::globalInstance()->waitForDone(); // the media check
        QCoreApplication::processEvents();
        // The middle of the one-second clip. It is set after each open, since opening puts the
        // playhead where the document says.
        c->setPlayheadSeconds(0.5);
    };

    // The timeline's first filmstrip tile of the clip, once made ('-' while there is none).
    FilmstripTileCache &tiles = AppControllerTestAccess::filmstripTiles(*c);
    // An image that cannot be loaded from the path is null, which colourAt turns into '-'.
    const auto tile = [&] { return colourAt(QImage(tiles.tilePath(shot, 0, 0))); };
    QSignalSpy tileReady(c.get(), &AppController::filmstripTileReady);

    struct Case {
        const char *change;
        std::function<void()> apply;
        char picture; // in the preview, the export and the filmstrip alike
        const char *message; // after "Project loaded"; empty: none
        const char *warning; // the export dialog's
    };
    // For each case the preview, the export, the open's message and the export warning have to
    // tell the same story; a readable replacement gives no message, only a new picture.
    const Case cases[] = {
        {"deleted", [&] { ASSERT_TRUE(QFile::remove(shot)); }, 'k',
         "This project\u2019s media changed: \u201cshot.mp4\u201d is missing",
         "\u201cshot.mp4\u201d is missing: its clips export as black and silent"},
        {"written over with another picture", [&] { putBack(blue); }, 'b', "", ""},
        {"cut short", [&] { writeAll(shot, readAll(red).left(readAll(red).size() * 3 / 10)); }, 'k',
         "This project\u2019s media changed: \u201cshot.mp4\u201d cannot be read: Invalid data found when processing "
         "input",
         "\u201cshot.mp4\u201d cannot be read (Invalid data found when processing input): its clips export as black "
         "and silent"},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.change);
        // Each case starts from the red file again, so none depends on what the one before left
        // behind.
        putBack(red);
        open();
        // The reader has the file open and its pictures decoded, and its filmstrip tile is made.
        ASSERT_EQ(preview(), 'r');
        ASSERT_EQ(exported(), 'r');
        ASSERT_TRUE(waitUntil([&] { return tile() == 'r'; }));

        k.apply();
        // Cleared after the change and before the reopening, so that the tile signal awaited below
        // belongs to this open.
        tileReady.clear();
        open();
        EXPECT_EQ(messages.mid(1), *k.message ? QStringList{QString::fromUtf8(k.message)} : QStringList());
        EXPECT_EQ(c->missingMediaWarning(), QString::fromUtf8(k.warning));
        EXPECT_EQ(preview(), k.picture);
        EXPECT_EQ(exported(), k.picture);
        // The old tile is gone, announced, and made again of the file as it is.
        ASSERT_TRUE(waitUntil([&] { return !tileReady.isEmpty(); }));
        // No tile can be made of a missing or unreadable file, so there must be none at all; a
        // readable file's new tile is made in the background and has to be waited for.
        if (k.picture == 'k')
            EXPECT_EQ(tile(), '-');
        else
            EXPECT_TRUE(waitUntil([&] { return tile() == k.picture; }));
    }
}

TEST_F(ProjectOpen, ClipsWithoutAFilmstripTakeTheirAssetsOrTheirThumbnail)
{
    // The media and cache paths here name files that are never created, as only the choice of path
    // is tested.
    Project p = ProjectBuilder().track(TrackType::Video).clip(0, 2, "with asset").clip(2, 2, "no strip").build();
    Asset asset;
    asset.path = "/media/a.mp4";
    asset.filmstripPath = "/cache/a-strip.jpg";
    p.tracks[0].clips[0].assetId = addAsset(p, asset);
    // This asset has no filmstrip of its own, so its clip has to fall back on the thumbnail set
    // below.
    Asset bare;
    bare.path = "/media/b.mp4";
    p.tracks[0].clips[1].assetId = addAsset(p, bare);
    p.tracks[0].clips[1].thumbnailPath = "/cache/b-thumb.jpg";
    saveElsewhere(p, "strips.tovel");
    c->loadProject(url("strips.tovel"));
    ASSERT_EQ(c->lastMessage(), "Project loaded");
    EXPECT_EQ(c->project().tracks.at(0).clips.at(0).filmstripPath, "/cache/a-strip.jpg");
    EXPECT_EQ(c->project().tracks.at(0).clips.at(1).filmstripPath, "/cache/b-thumb.jpg");
    // The library is asked once for each of the two assets, by their place in the asset order.
    EXPECT_EQ(assets.ensureMediaCalls, (QList<int>{0, 1}));
}

} // namespace
