// Saving and the shareable copy through the controller, read back with the real container reader.
#include "controller/autosavepath.h"
#include "controller/controllerharness.h"
#include "compositor/effectcatalog.h"
#include "files/installedaddonregistry.h"
#include "files/projectcontainer.h"
#include "graphics/emojicatalog.h"
#include "media/denoisecache.h"
#include "model/projectdocument.h"
#include "support/eventwait.h"
#include "support/mediafixtures.h"
#include "support/packagefixtures.h"
#include "support/projectfixtures.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QStandardPaths>

using namespace tovel;
using namespace tovel::test;

namespace {

// The apostrophe is the typographic U+2019, written as an escape, and the messages are compared
// character by character, so a plain ' here would make the refused-save cases fail.
const QString kInvalidLocation = QString::fromUtf8("That save location isn\u2019t valid");

// Fixture for saving, copying and reopening projects. Each test drives the controller c, then
// judges the result twice: by the controller's own state and signals, and by the manifest that
// ProjectContainer reads from the written file. A second controller, where a test makes one, plays
// the part of a later session or another machine, so what it shows can only have come from the
// file and the disk.
class ProjectSave : public ControllerTest {
protected:
    void SetUp() override
    {
        ControllerTest::SetUp();
        c = makeController();
    }

    QUrl url(const QString &name) const { return QUrl::fromLocalFile(tempPath(name)); }

    // A copy of a fixture file in this test's folder, so that the test may delete it.
    QString ownCopy(const QString &fixture, const QString &name) const
    {
        // QFile::copy never overwrites, so each name may be used once per test. The check is an
        // EXPECT because the ASSERT macros need a function returning void.
        const QString path = tempPath(name);
        EXPECT_TRUE(QFile::copy(fixture, path)) << fixture.toStdString();
        return path;
    }

    // A project of one video clip (with its asset) and one audio clip on the given files.
    static Project mediaProject(const QString &video, const QString &audio)
    {
        // Tests rely on this layout: track 0 holds the video clip and track 1 the audio clip. The
        // video is reachable both through its asset and through the clip's own path, while the
        // audio has a path only, so reopening has both kinds of link to restore. An empty audio
        // path leaves the video as the one file to carry.
        Project p = ProjectBuilder().track(TrackType::Video).clip(0, 1, "shot").track(TrackType::Audio).clip(0, 1, "tone").build();
        Asset asset;
        asset.path = video;
        asset.name = QFileInfo(video).fileName();
        asset.kind = AssetKind::Video;
        p.tracks[0].clips[0].assetId = addAsset(p, asset);
        p.tracks[0].clips[0].path = video;
        p.tracks[1].clips[0].path = audio;
        return p;
    }

    static std::optional<ProjectManifestInfo> manifest(const QString &path)
    {
        // A file that can't be read is recorded as a failure with the reader's reason, but the
        // test goes on with an empty optional. Callers therefore assert the result before they
        // dereference it.
        QString error;
        std::optional<ProjectManifestInfo> info = ProjectContainer::readInfo(path, &error);
        EXPECT_TRUE(info.has_value()) << error.toStdString();
        return info;
    }

    static QHash<QString, bool> embeddedByPath(const ProjectManifestInfo &info)
    {
        // Keyed by original path, so a comparison with an expected hash ignores the order of
        // entries yet still fails on a missing or extra path. Two entries with the same path would
        // fold into one, the later winning.
        QHash<QString, bool> out;
        for (const ProjectMediaEntry &entry : info.media)
            out.insert(entry.originalPath, entry.embedded);
        return out;
    }

    // A dirty project with an autosave on disk.
    void makeDirtyWithAutosave()
    {
        // Renaming is the edit that makes the project dirty, and the tick is called directly so
        // that no timer has to run out. A failed ASSERT here leaves only this helper, not the test
        // that called it.
        c->setProjectName(QStringLiteral("Edited"));
        AppControllerTestAccess::autosaveTick(*c);
        ASSERT_TRUE(QFile::exists(autosaveFilePath()));
    }

    // The spy must exist before packageProject is called, and must be cleared before it is used
    // for a second copy; otherwise the earlier result ends the wait at once.
    bool waitForPackage(QSignalSpy &finished) { return waitUntil([&] { return !finished.isEmpty(); }); }

    std::unique_ptr<AppController> c;
};

TEST_F(ProjectSave, SaveThenOpenGivesTheSameProjectWithItsInterfaceState)
{
    AppControllerTestAccess::loadProject(*c, makeRichProject());
    // These three values are followed through the file: 2.5 seconds must appear in the manifest as
    // 2500000 microseconds and come back as 2.5 in the second controller.
    c->setPlayheadSeconds(2.5);
    c->setSnapEnabled(false);
    c->setRippleEnabled(true);
    makeDirtyWithAutosave();
    // A copy by value, taken after the rename and before the save, so it holds the name "Edited"
    // and the old modification time.
    const Project saved = c->project();

    // Created after the set-up edits, so their signals don't mix with those of the save.
    SignalRecorder rec(c.get());
    c->saveProject(url("rich.tovel"));
    EXPECT_EQ(c->lastMessage(), "Project saved");
    EXPECT_FALSE(c->hasUnsavedChanges());
    EXPECT_EQ(c->currentProjectPath(), tempPath("rich.tovel"));
    EXPECT_EQ(c->recentProjects().value(0).toMap().value("path").toString(), tempPath("rich.tovel"));
    EXPECT_FALSE(QFile::exists(autosaveFilePath()));
    // The comparison is exact: each of these signals must come once and in this order, with the
    // message last, when path, recent list and dirty flag have already been announced.
    EXPECT_EQ(rec.only({"currentProjectPathChanged", "recentProjectsChanged", "dirtyChanged", "projectMetadataChanged",
                        "lastMessageChanged"}),
              (QStringList{"currentProjectPathChanged", "recentProjectsChanged", "dirtyChanged",
                           "projectMetadataChanged", "lastMessageChanged"}));
    // Only the modification time moved.
    Project expected = saved;
    // Taking over this one field allows the whole project to be compared, so a change the save
    // made to anything else would show.
    expected.modifiedAt = c->project().modifiedAt;
    EXPECT_EQ(c->project(), expected);
    // Equal times are accepted, since edit and save can fall within the same clock step.
    EXPECT_GE(c->project().modifiedAt, saved.modifiedAt);

    const std::optional<ProjectManifestInfo> info = manifest(tempPath("rich.tovel"));
    ASSERT_TRUE(info);
    EXPECT_EQ(info->document.value("playheadUs").toDouble(), 2500000.0);
    // The default of true makes a missing key fail; with the usual default of false it would pass
    // as a saved "off".
    EXPECT_FALSE(info->document.value("snapEnabled").toBool(true));
    EXPECT_TRUE(info->document.value("rippleEnabled").toBool());
    EXPECT_EQ(info->id, c->project().id);
    EXPECT_EQ(info->title, saved.projectName);
    // Every media file of the rich project is a path of nobody's machine: all references.
    for (const ProjectMediaEntry &entry : info->media)
        EXPECT_FALSE(entry.embedded && entry.role == ProjectMediaRole::Source) << entry.originalPath.toStdString();

    auto other = makeController();
    // Snapping is set to the opposite of the saved value and the project is given an unsaved name,
    // so the checks below can't pass on what this controller held before loading.
    other->setSnapEnabled(true);
    other->setProjectName("Unsaved elsewhere");
    QStringList messages;
    QObject::connect(other.get(), &AppController::lastMessageChanged, [&] { messages << other->lastMessage(); });
    other->loadProject(url("rich.tovel"));
    // Nothing is waited for here: this load has to end inside the call, unlike the loads further
    // down that unpack media first. On an empty list value(-1) gives an empty string, so a silent
    // load fails the check instead of reading out of range.
    ASSERT_EQ(messages.value(messages.size() - 1), "Project loaded");
    // Emoji pictures are drawn again where the project opens.
    Project reopened = c->project();
    // Only the expected copy is adjusted. A clip with an emoji gets the catalogue's picture for
    // all three of its paths; a clip without one, or whose emoji has no picture, keeps the paths
    // it was saved with.
    for (Track &track : reopened.tracks) {
        for (Clip &clip : track.clips) {
            const QString image = clip.emoji.isEmpty() ? QString() : EmojiCatalog::imagePath(clip.emoji);
            if (!image.isEmpty())
                clip.path = clip.thumbnailPath = clip.filmstripPath = image;
        }
    }
    EXPECT_EQ(projectToJson(other->project()), projectToJson(reopened));
    EXPECT_EQ(other->playheadSeconds(), 2.5);
    EXPECT_FALSE(other->snapEnabled());
    EXPECT_TRUE(other->rippleEnabled());
    EXPECT_FALSE(other->hasUnsavedChanges());
    // Loading starts with an empty history, so undo can't lead back to the project that was open
    // before.
    EXPECT_FALSE(other->undoAvailable());
    EXPECT_TRUE(other->projectLayoutChosen());
    EXPECT_EQ(other->currentProjectPath(), tempPath("rich.tovel"));
}

TEST_F(ProjectSave, RefusedAndFailedSavesChangeNothing)
{
    makeDirtyWithAutosave();
    c->saveProject(url("first.tovel"));
    c->setProjectName(QStringLiteral("Edited again"));
    // The save above removed the autosave, so a new one has to be written before the loop can show
    // that a refused save keeps it.
    AppControllerTestAccess::autosaveTick(*c);
    const QVariantList recent = c->recentProjects();
    struct Case {
        QUrl url;
        QString message;
    };
    // An empty address and a remote one are refused with the same general message; a local path in
    // a folder that doesn't exist names both file and folder. The cases run one after another on
    // the same controller, so the state is checked after each.
    const Case cases[] = {
        {QUrl(), kInvalidLocation},
        {QUrl("https://example.invalid/project.tovel"), kInvalidLocation},
        {QUrl::fromLocalFile(tempPath("missing/folder/p.tovel")),
         "cannot write p.tovel: the folder " + tempPath("missing/folder") + " does not exist"},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.url.toString().toStdString());
        c->saveProject(k.url);
        EXPECT_EQ(c->lastMessage(), k.message);
        EXPECT_TRUE(c->lastMessageIsError());
        EXPECT_EQ(c->currentProjectPath(), tempPath("first.tovel"));
        EXPECT_EQ(c->recentProjects(), recent);
        EXPECT_TRUE(c->hasUnsavedChanges());
        EXPECT_TRUE(QFile::exists(autosaveFilePath()));
    }
    // The failed save must not create the missing folder on its way to the error.
    EXPECT_FALSE(QFile::exists(tempPath("missing")));
}

// Once the file is in place the autosave goes, before the save's other steps (the recent list may
// wait on the settings lock), so that a kill among them leaves nothing to offer. While the file is
// written a record in the data folder names it, for the next start after a kill; every save that
// ends clears its record, whether it succeeded, failed or was cancelled.
TEST_F(ProjectSave, TheAutosaveGoesAsSoonAsTheFileIsInPlaceAndNoRecordOutlivesASave)
{
    const QString records = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + "/recovery/saving";
    // The folder is listed afresh on each call, hidden files included. A folder that doesn't exist
    // lists as empty, so the "no record" checks hold whether or not it was ever created.
    const auto recordsLeft = [&] { return QDir(records).entryList(QDir::Files | QDir::Hidden); };
    QStringList recordedDuring;
    QList<bool> autosaveWhenListed;
    // This samples the disk in the middle of a save, at the moment the recent list changes.
    // Checking after the save had returned could not tell whether the autosave went before or
    // after that step.
    QObject::connect(c.get(), &AppController::recentProjectsChanged,
                     [&] { autosaveWhenListed << QFile::exists(autosaveFilePath()); });

    makeDirtyWithAutosave();
    c->saveProject(url("first.tovel"));
    ASSERT_EQ(c->lastMessage(), "Project saved");
    EXPECT_EQ(recordsLeft(), QStringList());

    // A copy: its record exists while it is written, and names the copy.
    QFile big(tempPath("big.mp4"));
    ASSERT_TRUE(big.open(QIODevice::WriteOnly));
    // 4 << 20 is 4194304 bytes, 4 MiB of filler. It only has to be copied, not decoded, and gives
    // the copy something to report progress on while its record exists.
    ASSERT_EQ(big.write(QByteArray(4 << 20, 'x')), 4 << 20);
    big.close();
    AppControllerTestAccess::loadProject(*c, mediaProject(tempPath("big.mp4"), QString()));
    c->setProjectName("Copied");
    // The first save consumed its autosave; this one is for the copy to remove.
    AppControllerTestAccess::autosaveTick(*c);
    // Each progress report is a chance to read the records while the file is being written. The
    // list may gain the same text several times; only the first entry is examined.
    QObject::connect(c.get(), &AppController::packageProgressChanged, [&] {
        for (const QString &record : recordsLeft()) {
            QFile file(QDir(records).filePath(record));
            if (file.open(QIODevice::ReadOnly))
                recordedDuring << QString::fromUtf8(file.readAll());
        }
    });
    QSignalSpy finished(c.get(), &AppController::packageFinished);
    c->packageProject(url("copy.tovel"));
    ASSERT_TRUE(waitForPackage(finished));
    ASSERT_TRUE(finished.at(0).at(0).toBool());
    // One sample from the ordinary save and one from the copy, both finding the autosave gone. A
    // third entry would mean that one of them had changed the recent list twice.
    EXPECT_EQ(autosaveWhenListed, (QList<bool>{false, false}));
    ASSERT_FALSE(recordedDuring.isEmpty());
    EXPECT_TRUE(recordedDuring.first().contains(tempPath("copy.tovel"))) << recordedDuring.first().toStdString();
    EXPECT_EQ(recordsLeft(), QStringList());

    // A failed save and a cancelled copy leave no record either.
    c->setProjectName("Edited once more");
    c->saveProject(QUrl::fromLocalFile(tempPath("missing/p.tovel")));
    ASSERT_TRUE(c->lastMessageIsError());
    // Without this the wait below would return at once on the successful copy's entry, and the
    // check for false would read the old result.
    finished.clear();
    c->packageProject(url("cancelled.tovel"));
    c->cancelPackage();
    ASSERT_TRUE(waitForPackage(finished));
    ASSERT_FALSE(finished.at(0).at(0).toBool());
    EXPECT_EQ(recordsLeft(), QStringList());
}

TEST_F(ProjectSave, AProjectWithAnotherIdKeepsTheOneItWasFirstSavedUnder)
{
    Project p = ProjectBuilder().track(TrackType::Video).clip(0, 2, "a").build();
    // This hand-written id need not survive. What is required is that the first save settles on a
    // valid id and that the open project takes it over, so that the second file carries the same
    // one.
    p.id = QStringLiteral("my-old-project");
    AppControllerTestAccess::loadProject(*c, p);
    c->saveProject(url("a.tovel"));
    c->saveProject(url("b.tovel"));
    const std::optional<ProjectManifestInfo> a = manifest(tempPath("a.tovel"));
    const std::optional<ProjectManifestInfo> b = manifest(tempPath("b.tovel"));
    ASSERT_TRUE(a && b);
    EXPECT_TRUE(ProjectContainer::isValidProjectId(a->id));
    EXPECT_EQ(a->id, b->id);
    EXPECT_EQ(c->project().id, a->id);
    // The id is stored twice, in the manifest and inside the project document, and the two must
    // agree.
    EXPECT_EQ(a->document.value("id").toString(), a->id);
}

// Add-ons the project uses and noise-removal results travel with an ordinary save; the user's own
// media stay references.
TEST_F(ProjectSave, ASaveRecordsTheAddonsUsedAndCarriesNoiseRemovalResults)
{
    // An installed add-on providing the colour-tint effect.
    QDir(addonsRootDir()).removeRecursively();
    InstalledAddonRegistry::reload();
    PackageMetadata addon;
    addon.id = "tint-pack";
    addon.version = "1.2.0";
    addon.name = "Tint pack";
    PackageProvides provides;
    provides.kind = "effects";
    provides.root = "effects";
    addon.provides = {provides};
    // The effect goes below the add-on's install folder in "effects", the root declared in its
    // metadata above.
    const QString effectDir = QDir(addonInstallDir("tint-pack")).filePath("effects/color_tint");
    ASSERT_TRUE(QDir().mkpath(effectDir));
    for (const QString &name : QDir(packageFixturePath("effects/color_tint")).entryList(QDir::Files))
        ASSERT_TRUE(QFile::copy(packageFixturePath("effects/color_tint/" + name), QDir(effectDir).filePath(name)));
    QString error;
    ASSERT_TRUE(InstalledAddonRegistry::recordInstalled(addon, &error)) << error.toStdString();
    // The catalogue is reloaded only after the add-on has been recorded; before that, the lookup
    // of color_tint would still answer from the earlier state.
    EffectCatalog::reload();
    const auto tint = EffectCatalog::find("color_tint");
    ASSERT_TRUE(tint);

    VideoFixture videoFixture;
    videoFixture.seconds = 1.0;
    const QString video = ownCopy(makeVideo(videoFixture), "beach.mp4");
    AudioFixture audioFixture;
    audioFixture.seconds = 1.0;
    audioFixture.format = "flac";
    // The sound lies in the noise-removal cache, the video in the test's own folder. The save has
    // to treat them differently: the first is embedded, the second stays a reference.
    const QString denoised = QDir(denoiseCacheDir()).filePath("voice-clean.flac");
    ASSERT_TRUE(QFile::copy(makeAudio(audioFixture), denoised));
    Project p = mediaProject(video, denoised);
    EffectInstance effect;
    // This catalogue id is the project's only tie to the add-on; from it the save has to arrive at
    // tint-pack 1.2.0 in the manifest.
    effect.catalogId = "color_tint";
    effect.name = "gpu";
    p.tracks[0].clips[0].effects = {effect};
    AppControllerTestAccess::loadProject(*c, p);

    c->saveProject(url("work.tovel"));
    ASSERT_EQ(c->lastMessage(), "Project saved");
    std::optional<ProjectManifestInfo> info = manifest(tempPath("work.tovel"));
    ASSERT_TRUE(info);
    ASSERT_EQ(info->addons.size(), 1);
    EXPECT_EQ(info->addons[0].id, "tint-pack");
    EXPECT_EQ(info->addons[0].version, "1.2.0");
    EXPECT_EQ(info->addons[0].kinds, QStringList{"effects"});
    QHash<QString, bool> embedded = embeddedByPath(*info);
    // Comparing the whole hash also rules out any media entry beyond these two.
    EXPECT_EQ(embedded, (QHash<QString, bool>{{video, false}, {denoised, true}}));

    // Opened where the noise-removal result does not exist: it comes out of the file.
    const QByteArray sound = [&] {
        QFile f(denoised);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    ASSERT_TRUE(QFile::remove(denoised));
    auto other = makeController();
    other->loadProject(url("work.tovel"));
    // Embedded media is unpacked after loadProject has returned, so the project's paths may be
    // read only once this message has arrived.
    ASSERT_TRUE(waitUntil([&] { return other->lastMessage() == "Project loaded"; })) << other->lastMessage().toStdString();
    const QString unpacked = other->project().tracks.at(1).clips.at(0).path;
    // The unpack folder follows from the project id in the manifest, and the file keeps its own
    // name inside it.
    EXPECT_EQ(unpacked, QDir(ProjectContainer::unpackDirFor(info->id)).filePath("voice-clean.flac"));
    QFile f(unpacked);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), sound);
    EXPECT_EQ(other->project().tracks.at(0).clips.at(0).path, video);

    // Saved again, the unpacked result stays inside the file.
    other->saveProject(url("again.tovel"));
    info = manifest(tempPath("again.tovel"));
    ASSERT_TRUE(info);
    embedded = embeddedByPath(*info);
    // value() gives false for a path that isn't listed, so this check needs the entry to exist as
    // well as to be embedded.
    EXPECT_TRUE(embedded.value(unpacked));
    EXPECT_FALSE(embedded.value(video));

    // Registry and catalogue are shared by the whole process. Both are reloaded after the files
    // are gone, so later tests don't find the tint effect.
    QDir(addonsRootDir()).removeRecursively();
    InstalledAddonRegistry::reload();
    EffectCatalog::reload();
}

TEST_F(ProjectSave, AShareableCopyCarriesEveryMediaFileAndOpensWithoutThem)
{
    VideoFixture videoFixture;
    videoFixture.seconds = 1.0;
    videoFixture.withAudio = true;
    const QString video = ownCopy(makeVideo(videoFixture), "clip.mp4");
    AudioFixture audioFixture;
    audioFixture.seconds = 1.0;
    const QString audio = ownCopy(makeAudio(audioFixture), "tone.wav");
    AppControllerTestAccess::loadProject(*c, mediaProject(video, audio));
    makeDirtyWithAutosave();

    SignalRecorder rec(c.get());
    QSignalSpy finished(c.get(), &AppController::packageFinished);
    QList<double> progress;
    QObject::connect(c.get(), &AppController::packageProgressChanged, [&] { progress << c->packageProgress(); });
    // The call only starts the copy: packaging() is already true when it returns, and the result
    // comes later through packageFinished. Everything up to the wait below therefore happens while
    // the copy is under way.
    c->packageProject(url("share.tovel"));
    EXPECT_TRUE(c->packaging());
    EXPECT_EQ(rec.names().mid(0, 2), (QStringList{"packagingChanged", "packageProgressChanged"}));
    // While it runs: a save is refused, a second copy ignored.
    c->saveProject(url("meanwhile.tovel"));
    EXPECT_EQ(c->lastMessage(), "Already saving");
    // The refused save has just emitted its message; clearing the recorder lets the next check
    // show that the second copy request emits nothing at all.
    rec.clear();
    c->packageProject(url("second.tovel"));
    EXPECT_TRUE(rec.names().isEmpty());

    ASSERT_TRUE(waitForPackage(finished));
    EXPECT_EQ(finished.at(0), (QVariantList{true, QStringLiteral("Shareable copy ready")}));
    EXPECT_FALSE(c->packaging());
    EXPECT_EQ(c->packageProgress(), 1.0);
    // At least 0.0, one step in between and 1.0. The sorted check below allows repeated values but
    // no step backwards.
    ASSERT_GE(progress.size(), 3);
    EXPECT_EQ(progress.first(), 0.0);
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
    EXPECT_EQ(c->lastMessage(), "Shareable copy ready");
    EXPECT_EQ(c->currentProjectPath(), tempPath("share.tovel"));
    EXPECT_FALSE(c->hasUnsavedChanges());
    EXPECT_FALSE(QFile::exists(autosaveFilePath()));
    EXPECT_FALSE(QFile::exists(tempPath("meanwhile.tovel")));
    EXPECT_FALSE(QFile::exists(tempPath("second.tovel")));
    std::optional<ProjectManifestInfo> info = manifest(tempPath("share.tovel"));
    ASSERT_TRUE(info);
    EXPECT_EQ(embeddedByPath(*info), (QHash<QString, bool>{{video, true}, {audio, true}}));

    // Another machine: none of the files exist; the copy, moved to another folder, opens with them.
    const qint64 videoSize = QFileInfo(video).size();
    ASSERT_TRUE(QDir().mkpath(tempPath("elsewhere")));
    ASSERT_TRUE(QFile::rename(tempPath("share.tovel"), tempPath("elsewhere/share.tovel")));
    ASSERT_TRUE(QFile::remove(video));
    ASSERT_TRUE(QFile::remove(audio));
    auto other = makeController();
    QStringList messages;
    QObject::connect(other.get(), &AppController::lastMessageChanged, [&] { messages << other->lastMessage(); });
    other->loadProject(url("elsewhere/share.tovel"));
    // Exactly one message when the call returns: unpacking has been announced, and "Project
    // loaded" must not come before it is done.
    EXPECT_EQ(messages, QStringList{QString::fromUtf8("Unpacking project media\u2026")});
    ASSERT_TRUE(waitUntil([&] { return other->lastMessage() == "Project loaded"; }));
    const QString media = ProjectContainer::unpackDirFor(info->id);
    const Project &opened = other->project();
    // The clip's path and its asset's path are stored separately, so both have to be moved to the
    // unpacked file; the audio clip, which has no asset, is moved by its path alone.
    EXPECT_EQ(opened.tracks.at(0).clips.at(0).path, QDir(media).filePath("clip.mp4"));
    EXPECT_EQ(opened.assets.value(opened.assetOrder.value(0)).path, QDir(media).filePath("clip.mp4"));
    EXPECT_EQ(opened.tracks.at(1).clips.at(0).path, QDir(media).filePath("tone.wav"));
    EXPECT_EQ(QFileInfo(QDir(media).filePath("clip.mp4")).size(), videoSize);

    // The opened copy stays self-contained when it is saved again.
    other->saveProject(url("elsewhere/saved.tovel"));
    info = manifest(tempPath("elsewhere/saved.tovel"));
    ASSERT_TRUE(info);
    for (const ProjectMediaEntry &entry : info->media)
        EXPECT_TRUE(entry.embedded) << entry.originalPath.toStdString();
}

TEST_F(ProjectSave, ACancelledCopyLeavesNoFileAndTheProjectAsItWas)
{
    // Gives the controller a current path, which the cancelled copy must leave in place.
    c->saveProject(url("before.tovel"));
    // Enough media for many progress reports.
    const QString big = tempPath("big.mp4");
    {
        QFile f(big);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // 24 chunks of 1 MiB make 24 MiB. The block around the writing closes the file, so all of
        // it is on disk before the copy starts.
        const QByteArray chunk(1 << 20, 'x');
        for (int i = 0; i < 24; ++i)
            ASSERT_EQ(f.write(chunk), chunk.size());
    }
    AppControllerTestAccess::loadProject(*c, mediaProject(big, QString()));
    c->setProjectName("Dirty");
    QSignalSpy finished(c.get(), &AppController::packageFinished);
    c->packageProject(url("cancelled.tovel"));
    // Cancelling only asks the copy to stop; the outcome still arrives through packageFinished, as
    // a failure whose message isn't flagged as an error.
    c->cancelPackage();
    ASSERT_TRUE(waitForPackage(finished));
    EXPECT_EQ(finished.at(0), (QVariantList{false, QStringLiteral("Cancelled")}));
    EXPECT_EQ(c->lastMessage(), "Cancelled");
    EXPECT_FALSE(c->lastMessageIsError());
    EXPECT_FALSE(c->packaging());
    EXPECT_LT(c->packageProgress(), 1.0);
    EXPECT_FALSE(QFile::exists(tempPath("cancelled.tovel")));
    // The pattern with hidden files included also finds a partly written file next to the target
    // whose name starts the same way, which the check on the exact name would miss.
    EXPECT_EQ(QDir(tempPath()).entryList({"cancelled*"}, QDir::Files | QDir::Hidden), QStringList());
    EXPECT_TRUE(c->hasUnsavedChanges());
    EXPECT_EQ(c->currentProjectPath(), tempPath("before.tovel"));

    // A copy without media reports no progress between the start and the end.
    AppControllerTestAccess::loadProject(*c, ProjectBuilder().track(TrackType::Text).clip(0, 2, "title").build());
    QList<double> progress;
    QObject::connect(c.get(), &AppController::packageProgressChanged, [&] { progress << c->packageProgress(); });
    // The cancelled run's entry has to go first, or the wait would end on it.
    finished.clear();
    c->packageProject(url("plain.tovel"));
    ASSERT_TRUE(waitForPackage(finished));
    EXPECT_TRUE(finished.at(0).at(0).toBool());
    EXPECT_EQ(progress, (QList<double>{0.0, 1.0}));
}

// A project made or opened while the copy is written is not the one copied: the copy leaves it alone.
TEST_F(ProjectSave, ACopyFinishingAfterAnotherProjectTookOverOnlyReportsItself)
{
    struct Case {
        const char *name;
        std::function<void(AppController &)> replace;
    };
    const Case cases[] = {
        {"new project", [](AppController &a) { a.newProject(); }},
        {"opened project", [&](AppController &a) { a.loadProject(url("other.tovel")); }},
    };
    {
        // This file has to exist before the second case opens it. A separate controller writes it,
        // so c's path and recent list are untouched.
        auto other = makeController();
        other->saveProject(url("other.tovel"));
        ASSERT_TRUE(QFile::exists(tempPath("other.tovel")));
    }
    int n = 0;
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        c->saveProject(url("first.tovel"));
        c->setProjectName("Copied");
        // Numbered per pass, copy0.tovel and then copy1.tovel, so the file left by the first pass
        // can't satisfy the existence check of the second.
        const QString copy = QStringLiteral("copy%1.tovel").arg(n++);
        QSignalSpy finished(c.get(), &AppController::packageFinished);
        c->packageProject(url(copy));
        // The project is swapped after the copy has started and before its end has been handled.
        // The rename that follows makes the new project dirty, so a copy that wrongly marked it as
        // saved would be noticed.
        k.replace(*c);
        c->setProjectName("Another");
        const QString id = c->project().id;
        const QString path = c->currentProjectPath();
        ASSERT_TRUE(waitForPackage(finished));
        EXPECT_TRUE(finished.at(0).at(0).toBool());
        EXPECT_EQ(c->lastMessage(), "Shareable copy ready");
        EXPECT_TRUE(QFile::exists(tempPath(copy)));
        // The project now open is neither given the copy's path nor marked saved.
        EXPECT_EQ(c->currentProjectPath(), path);
        // The line above only shows that the path didn't change after it was noted; this one shows
        // that it wasn't the copy's path to begin with.
        EXPECT_NE(path, tempPath(copy));
        EXPECT_TRUE(c->hasUnsavedChanges());
        EXPECT_EQ(c->project().id, id);
        EXPECT_EQ(c->projectName(), "Another");
        for (const QVariant &row : c->recentProjects())
            EXPECT_NE(row.toMap().value("path").toString(), tempPath(copy));
    }
}

// A copy into a folder that is not there fails once, saying why.
TEST_F(ProjectSave, ACopyIntoAMissingFolderSaysWhy)
{
    c->setProjectName("Dirty");
    QSignalSpy finished(c.get(), &AppController::packageFinished);
    // Counts the messages from start to end, so an error reported both when the copy is started
    // and when it finishes would give 2 and fail.
    QSignalSpy messages(c.get(), &AppController::lastMessageChanged);
    c->packageProject(QUrl::fromLocalFile(tempPath("gone/x.tovel")));
    ASSERT_TRUE(waitForPackage(finished));
    const QString why = "cannot write x.tovel: the folder " + tempPath("gone") + " does not exist";
    EXPECT_EQ(finished.at(0), (QVariantList{false, why}));
    EXPECT_EQ(c->lastMessage(), why);
    EXPECT_TRUE(c->lastMessageIsError());
    EXPECT_EQ(messages.count(), 1);
    EXPECT_TRUE(c->hasUnsavedChanges());
}

// An edit made while the copy is written is not in the file: it must stay unsaved, with its autosave.
TEST_F(ProjectSave, AnEditDuringAShareableCopyStaysUnsaved)
{
    makeDirtyWithAutosave();
    QSignalSpy finished(c.get(), &AppController::packageFinished);
    c->packageProject(url("copy.tovel"));
    // The edit comes after packageProject has returned and before the wait, so the copy has to
    // work from the project as it was at the start, not as it is when the writing ends.
    ASSERT_TRUE(c->editProject("Add track", [](Project &p) {
        p.tracks.append(Track());
        return true;
    }));
    ASSERT_TRUE(waitForPackage(finished));
    ASSERT_TRUE(finished.at(0).at(0).toBool());
    // The copy still becomes the current file, as after any successful copy; only the dirty flag
    // and the autosave stay, because they belong to the newer edit.
    EXPECT_EQ(c->currentProjectPath(), tempPath("copy.tovel"));
    EXPECT_TRUE(c->hasUnsavedChanges());
    EXPECT_TRUE(QFile::exists(autosaveFilePath()));
    const std::optional<ProjectManifestInfo> info = manifest(tempPath("copy.tovel"));
    ASSERT_TRUE(info);
    // One track was appended after the start, so if the open project now has 2 tracks the file
    // must hold 1.
    EXPECT_EQ(projectFromJson(info->document, nullptr).tracks.size(), c->project().tracks.size() - 1);
}

} // namespace
