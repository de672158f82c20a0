/*
 * Tests how a project's add-ons and media files are gathered and how those lists then travel in a
 * saved project file. The fixture fills the shared add-on registry with fake packages and supplies
 * lookups that turn an effect, transition or font name into a folder. The smaller tests build a
 * project by hand and compare the gathered lists, order included. The last two hand the lists to
 * ProjectContainer, which saves them, reads the manifest back and unpacks the embedded files.
 * Gathering has to come before saving, because the save request carries the finished lists.
 */
#include "files/installedaddonregistry.h"
#include "files/projectcontainer.h"
#include "files/projectresources.h"

#include "model/project.h"
#include "model/projectdocument.h"

#include "support/mediafixtures.h"
#include "support/projectfixtures.h"
#include "testpackagebuilder.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QUuid>
#include <QStandardPaths>

namespace {

// The root is relative to the add-on's install folder; install() joins the two and creates the
// result.
PackageProvides provides(const QString &kind, const QString &root)
{
    PackageProvides p;
    p.kind = kind;
    p.root = root;
    return p;
}

// Sets the type and path alone, so the tests add just the fields that matter to them. Without a
// path the clip names no media file, as the text clips here do.
tovel::Clip clip(tovel::ClipType type, const QString &path = QString())
{
    tovel::Clip c;
    c.type = type;
    c.path = path;
    return c;
}

// Serves picture and audio effects alike. The catalog id is the key that the fixture's lookups are
// written to recognise.
tovel::EffectInstance effect(const QString &catalogId)
{
    tovel::EffectInstance e;
    e.catalogId = catalogId;
    return e;
}

// Gives each test the same seven installed packages and a matching set of lookups. The registry is
// reached through static calls and outlives a single test, so it is emptied both before and after
// one runs.
class ProjectResourcesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The folder goes first and the reload second, so that the registry looks at a folder that
        // is already gone and keeps no record from an earlier test.
        QDir(addonsRootDir()).removeRecursively();
        InstalledAddonRegistry::reload();
        // One package with two kinds, so a test can meet it through an effect and again through a
        // transition and still expect a single reference.
        install("fx-pack", "2.1.0", "Effects pack",
                {provides("effects", "effects"), provides("transitions", "transitions")});
        install("fonts-latin", "1.0.0", "Latin fonts", {provides("fonts", "fonts")});
        // This id begins with the whole of "fonts-latin". A plain text prefix match on install
        // paths would credit its files to the other font package.
        install("fonts-latin-extra", "1.1.0", "More Latin fonts", {provides("fonts", "fonts")});
        // Provides "stickers" twice under different roots, which gives the tests a repeated kind
        // that has to collapse into one.
        install("stickers-fun", "0.3.0", "Fun stickers",
                {provides("stickers", "stickers"), provides("sounds", "sounds"), provides("stickers", "more")});
        install("voice-fx", "1.0.0", "Voice effects", {provides("audio-effects", "audio")});
        // Two packages provide the same kind, so a test can tell "every provider" from "the first
        // provider".
        install("emoji-a", "1.0.0", "Emoji A", {provides("emoji-font", "font")});
        install("emoji-b", "2.0.0", "Emoji B", {provides("emoji-font", "font")});

        // The lookups answer with a folder, or with an empty string when nothing installed
        // matches. Only the provided roots are created on disk, so a folder such as effects/glow
        // is just a path here.
        m_lookups.effectPackageDir = [](const QString &id) {
            if (id == "glow" || id == "blur")
                return dir("fx-pack", "effects/" + id);
            // A package that resolves to a folder outside the add-ons root: found, yet belonging
            // to no add-on.
            if (id == "builtin.tint")
                return QStringLiteral("/usr/share/tovel/effects/tint");
            return QString();
        };
        m_lookups.transitionPackageDir = [](const QString &kind) {
            return kind == "wipe" ? dir("fx-pack", "transitions/wipe") : QString();
        };
        m_lookups.fontFamilyDir = [](const QString &family) {
            if (family == "Latin Serif")
                return dir("fonts-latin", "fonts/serif");
            if (family == "Extra Sans")
                return dir("fonts-latin-extra", "fonts/extra");
            return QString();
        };
        m_lookups.audioEffectPackageDir = [](const QString &id) {
            return id == "robot" ? dir("voice-fx", "audio/robot") : QString();
        };
        // A source file below this folder counts as generated, so it is embedded even in an
        // ordinary save.
        m_lookups.denoiseCacheDir = appData("denoised");
    }

    void TearDown() override
    {
        QDir(addonsRootDir()).removeRecursively();
        InstalledAddonRegistry::reload();
    }

    // Builds the path only. Nothing is created, and a test that needs the file's bytes writes them
    // itself.
    static QString dir(const QString &id, const QString &relative)
    {
        return QDir(addonInstallDir(id)).filePath(relative);
    }

    static QString appData(const QString &relative)
    {
        return QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)).filePath(relative);
    }

    // Records a package as installed without a real package file. A failed ASSERT returns from
    // this helper only: the test is marked as failed, but SetUp goes on with the next package.
    static void install(const QString &id, const QString &version, const QString &name,
                        const QList<PackageProvides> &provided)
    {
        PackageMetadata m;
        m.id = id;
        m.version = version;
        m.name = name;
        m.provides = provided;
        // The roots exist before the package is recorded, so the registry never gets a record
        // whose folders are still to be made.
        for (const PackageProvides &p : provided)
            ASSERT_TRUE(QDir().mkpath(QDir(addonInstallDir(id)).filePath(p.root)));
        QString error;
        ASSERT_TRUE(InstalledAddonRegistry::recordInstalled(m, &error)) << error.toStdString();
    }

    // Drops whatever tracks a new Project starts with, so the lists depend only on the tracks a
    // test adds.
    static tovel::Project emptyProject()
    {
        tovel::Project p;
        p.tracks.clear();
        return p;
    }

    ProjectResourceLookups m_lookups;
};

// Keeps the order of the references, so comparing the result checks their sequence as well as
// their presence.
QStringList ids(const QList<ProjectAddonRef> &refs)
{
    QStringList list;
    for (const ProjectAddonRef &ref : refs)
        list.append(ref.id);
    return list;
}

} // namespace

// Walks a project that meets four add-ons by four routes: an effect, an audio effect, a media path
// and a font. The expected order follows the clips and tracks: glow gives fx-pack, robot gives
// voice-fx, the cat picture gives stickers-fun, and the title on the second track gives
// fonts-latin-extra.
TEST_F(ProjectResourcesTest, AddonsInOrderOfFirstUseWithTheirKinds)
{
    tovel::Project project = emptyProject();
    tovel::Track video;
    tovel::Clip first = clip(tovel::ClipType::Video, "/home/ana/beach.mp4");
    // Only "glow" may yield a reference. The unknown and empty ids resolve to no folder, and the
    // built-in one resolves to a folder outside the add-ons.
    first.effects = {effect("glow"), effect("unknown"), effect(""), effect("builtin.tint")};
    first.audioEffects = {effect("robot")};
    tovel::Clip sticker = clip(tovel::ClipType::Image, dir("stickers-fun", "stickers/cat.png"));
    // A clip whose media lie in an add-on met through an effect before: the reference keeps its kind.
    tovel::Clip fromPack = clip(tovel::ClipType::Image, dir("fx-pack", "effects/glow/preview.png"));
    video.clips = {first, sticker, fromPack};
    tovel::Transition wipe;
    wipe.kind = "wipe";
    tovel::Transition crossfade; // built in
    // The wipe comes from fx-pack, which is already listed, so it adds the kind "transitions" to
    // that reference and no second entry. The crossfade keeps its default kind and adds nothing.
    video.transitions = {wipe, crossfade};

    tovel::Track text;
    text.type = tovel::TrackType::Text;
    tovel::Clip title = clip(tovel::ClipType::Text);
    title.textStyle.fontFamily = "Extra Sans";
    tovel::Clip missingFont = clip(tovel::ClipType::Text);
    missingFont.textStyle.fontFamily = "Not Installed";
    // Only text and subtitle clips use their font.
    tovel::Clip videoWithFont = clip(tovel::ClipType::Video);
    videoWithFont.textStyle.fontFamily = "Latin Serif";
    // Of the three fonts named, one counts. The second is not installed, and the third sits on a
    // video clip, so fonts-latin must be missing from the result.
    text.clips = {title, missingFont, videoWithFont};
    project.tracks = {video, text};

    const QList<ProjectAddonRef> refs = collectProjectAddons(project, m_lookups);
    // An ASSERT, because the lines below index into refs and need all four entries to be there.
    ASSERT_EQ(ids(refs), QStringList({"fx-pack", "voice-fx", "stickers-fun", "fonts-latin-extra"}));
    EXPECT_EQ(refs[0].kinds, QStringList({"effects", "transitions"}));
    EXPECT_EQ(refs[0].version, "2.1.0");
    EXPECT_EQ(refs[0].name, "Effects pack");
    EXPECT_EQ(refs[1].kinds, QStringList({"audio-effects"}));
    // Met through its media: every kind it provides, each once.
    EXPECT_EQ(refs[2].kinds, QStringList({"stickers", "sounds"}));
    EXPECT_EQ(refs[3].kinds, QStringList({"fonts"}));
}

// An emoji clip does not say which font drew it, so both emoji-font packages are expected although
// the project has a single emoji.
TEST_F(ProjectResourcesTest, EmojiListsEveryEmojiFontProvider)
{
    tovel::Project project = emptyProject();
    tovel::Track shapes;
    shapes.type = tovel::TrackType::Shape;
    // The picture lies in the app's data folder, outside the add-ons. The references therefore
    // come from the clip's emoji field and not from its path.
    tovel::Clip emoji = clip(tovel::ClipType::Image, appData("emoji/1f600.png"));
    emoji.emoji = QString::fromUtf8("\xF0\x9F\x98\x80");
    shapes.clips = {emoji};
    project.tracks = {shapes};
    const QList<ProjectAddonRef> refs = collectProjectAddons(project, m_lookups);
    ASSERT_EQ(ids(refs), QStringList({"emoji-a", "emoji-b"}));
    EXPECT_EQ(refs[1].kinds, QStringList({"emoji-font"}));

    // No emoji, no add-ons: a project of the user's own media.
    tovel::Project plain = emptyProject();
    tovel::Track video;
    video.clips = {clip(tovel::ClipType::Video, "/home/ana/a.mp4")};
    plain.tracks = {video};
    EXPECT_TRUE(collectProjectAddons(plain, m_lookups).isEmpty());
    // Default lookups still give both packages: the emoji providers come from the registry, and
    // lookups that were not set must be tolerated.
    EXPECT_TRUE(collectProjectAddons(project, ProjectResourceLookups()).size() == 2);
}

// Builds one project with every sort of path the list must take, merge or leave out, then gathers
// it for an ordinary save and for a shareable copy. Both must give the same five files in the same
// order; only the embedded flags differ.
TEST_F(ProjectResourcesTest, MediaListAndWhatTravelsInEachKindOfSave)
{
    const QString userVideo = "/home/ana/videos/beach.mp4";
    const QString denoised = appData("denoised/voice-1.flac");
    const QString matte = appData("mattes/m1.mp4");
    const QString face = appData("facetracks/face-1-2.json");
    const QString music = "/home/ana/music/song.mp3";

    // Assets are listed before clips, in the order they were added. That is why the music comes
    // first although no clip uses it.
    tovel::Project project = emptyProject();
    tovel::Asset asset;
    asset.id = "a1";
    asset.path = music;
    tovel::addAsset(project, asset);
    asset.id = "a2";
    asset.path = userVideo;
    tovel::addAsset(project, asset);
    // Emoji pictures are left out of the list, and so is an asset with an empty path.
    asset.id = "emoji-asset";
    asset.path = appData("emoji/1f600.png");
    tovel::addAsset(project, asset);
    asset.id = "empty";
    asset.path.clear();
    tovel::addAsset(project, asset);
    // An id in the order list that has no asset behind it must be passed over.
    project.assetOrder.append("no-such-asset");

    tovel::Track video;
    tovel::Clip beach = clip(tovel::ClipType::Video, userVideo);
    beach.mask.mattePath = matte;
    beach.faceTrackPath = face;
    // Two ways to be an emoji picture: this clip has its emoji field set while its path lies
    // elsewhere, and the next one has no such field but lies in the emoji folder. Neither is
    // listed.
    tovel::Clip emoji = clip(tovel::ClipType::Image, "/somewhere/emoji.png");
    emoji.emoji = "x";
    tovel::Clip emojiImage = clip(tovel::ClipType::Image, appData("emoji/2764.png"));
    // Repeats a video and a matte that are already listed, so it must add no entry.
    tovel::Clip again = clip(tovel::ClipType::Video, userVideo);
    again.mask.mattePath = matte;
    video.clips = {beach, emoji, emojiImage, again};
    tovel::Track audio;
    audio.type = tovel::TrackType::Audio;
    audio.clips = {clip(tovel::ClipType::Audio, denoised), clip(tovel::ClipType::Text)};
    project.tracks = {video, audio};

    // The order is part of the check. The denoised sound stands before the matte, though the
    // matte's clip is on an earlier track: the sources of all tracks come first, then mattes and
    // face tracks.
    struct Expected {
        QString path;
        ProjectMediaRole role;
        bool embeddedInSave;
    } expected[] = {
        {music, ProjectMediaRole::Source, false},
        {userVideo, ProjectMediaRole::Source, false},
        {denoised, ProjectMediaRole::Source, true},
        {matte, ProjectMediaRole::Matte, true},
        {face, ProjectMediaRole::FaceTrack, true},
    };
    for (const bool shareable : {false, true}) {
        const QList<ProjectMediaEntry> entries = collectProjectResourceFiles(project, shareable, m_lookups);
        ASSERT_EQ(entries.size(), qsizetype(std::size(expected))) << shareable;
        for (qsizetype i = 0; i < entries.size(); ++i) {
            EXPECT_EQ(entries[i].originalPath, expected[i].path) << i;
            EXPECT_EQ(entries[i].role, expected[i].role) << i;
            // A shareable copy embeds every entry. An ordinary save embeds the last three: the
            // user's own music and video stay outside, as references.
            EXPECT_EQ(entries[i].embedded, shareable || expected[i].embeddedInSave) << i << " " << shareable;
            // Gathering only lists the files. The name and blob number inside a container are
            // still unset at this point.
            EXPECT_TRUE(entries[i].fileName.isEmpty());
            EXPECT_EQ(entries[i].blob, -1);
        }
    }
}

// The same file is the matte of the first clip and the media of the second. Sources are gathered
// before mattes, so it is listed as a Source, although the clip that uses it as a matte comes
// earlier.
TEST_F(ProjectResourcesTest, APathIsListedOnceWithItsFirstRole)
{
    const QString file = "/home/ana/shared.mp4";
    tovel::Project project = emptyProject();
    tovel::Track video;
    tovel::Clip a = clip(tovel::ClipType::Video, "/home/ana/a.mp4");
    a.mask.mattePath = file;
    tovel::Clip b = clip(tovel::ClipType::Video, file);
    video.clips = {a, b};
    project.tracks = {video};
    const QList<ProjectMediaEntry> entries = collectProjectResourceFiles(project, false, m_lookups);
    ASSERT_EQ(entries.size(), 2);
    EXPECT_EQ(entries[1].originalPath, file);
    EXPECT_EQ(entries[1].role, ProjectMediaRole::Source);
    // The role decides this: as a Matte the file would have been embedded in an ordinary save too.
    EXPECT_FALSE(entries[1].embedded);
}

// The comparison is strict and goes by whole folder names: a root is not under itself, and "/a/bc"
// is not under "/a/b". Dots are resolved first, so "/a/b/../c" counts as "/a/c". Case matters, a
// trailing slash on the root does not, and an empty path or root never matches.
TEST(ProjectResourcePaths, IsPathUnder)
{
    struct Case {
        QString path;
        QString root;
        bool under;
    } cases[] = {
        {"/a/b/c", "/a/b", true},
        {"/a/b", "/a/b", false},
        {"/a/bc", "/a/b", false},
        {"/a/b/../c", "/a/b", false},
        {"/a/./b/c", "/a/b/", true},
        {"/A/b/c", "/a/b", false},
        {"", "/a", false},
        {"/a/b", "", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(isPathUnder(c.path, c.root), c.under) << c.path.toStdString() << " in " << c.root.toStdString();
}

// The whole road of a shareable copy: the listed files, and only they, travel in the file and
// unpack byte for byte; an ordinary save carries only the generated ones.
TEST_F(ProjectResourcesTest, ShareableCopyCarriesExactlyTheListedFiles)
{
    QString error;
    tovel::test::VideoFixture fixture;
    fixture.withAudio = true;
    const QString video = tovel::test::makeVideo(fixture, &error);
    ASSERT_FALSE(video.isEmpty()) << error.toStdString();
    tovel::test::AudioFixture audioFixture;
    const QString wav = tovel::test::makeAudio(audioFixture, &error);
    ASSERT_FALSE(wav.isEmpty()) << error.toStdString();
    const QString denoised = appData("denoised/voice-1.wav");
    const QString matte = appData("mattes/m1.mp4");
    const QString face = appData("facetracks/face-1-2.json");
    const QString sticker = dir("stickers-fun", "stickers/cat.png");
    const QString emojiImage = appData("emoji/1f600.png");
    // The files need real bytes here, since saving reads them. The denoised file gets the same
    // content as the plain recording, so the two can only be told apart by their paths.
    ASSERT_TRUE(tovel::test::writeTestFile(denoised, tovel::test::readTestFile(wav)));
    ASSERT_TRUE(tovel::test::writeTestFile(matte, QByteArray(50000, 'm')));
    ASSERT_TRUE(tovel::test::writeTestFile(face, "{\"fps\":25}"));
    ASSERT_TRUE(tovel::test::writeTestFile(sticker, "png bytes"));
    ASSERT_TRUE(tovel::test::writeTestFile(emojiImage, "emoji png"));

    tovel::Project project = emptyProject();
    tovel::Asset asset;
    asset.path = video;
    // The asset is given no id, so the one that addAsset returns is used to tie the clip to it.
    const QString videoAsset = tovel::addAsset(project, asset);
    tovel::Track videoTrack;
    tovel::Clip beach = clip(tovel::ClipType::Video, video);
    beach.assetId = videoAsset;
    beach.mask.mattePath = matte;
    beach.faceTrackPath = face;
    tovel::Clip cat = clip(tovel::ClipType::Image, sticker);
    tovel::Clip smile = clip(tovel::ClipType::Image, emojiImage);
    smile.emoji = QString::fromUtf8("\xF0\x9F\x98\x80");
    videoTrack.clips = {beach, cat, smile};
    tovel::Track audioTrack;
    audioTrack.type = tovel::TrackType::Audio;
    audioTrack.clips = {clip(tovel::ClipType::Audio, wav), clip(tovel::ClipType::Audio, denoised)};
    project.tracks = {videoTrack, audioTrack};

    // Each round gathers, saves, reads the manifest and unpacks in a temporary folder of its own,
    // so files from the first round cannot be counted in the second.
    for (const bool shareable : {true, false}) {
        ProjectSaveRequest request;
        request.id = project.id;
        request.title = project.projectName;
        request.document = QJsonObject{{"name", project.projectName}};
        request.addons = collectProjectAddons(project, m_lookups);
        request.media = collectProjectResourceFiles(project, shareable, m_lookups);
        // The expected order: the asset's video, the other clip sources, then the matte and the
        // face track. The emoji picture is absent although it exists on disk.
        const QStringList listed{video, sticker, wav, denoised, matte, face};
        ASSERT_EQ(request.media.size(), listed.size());

        QTemporaryDir temp;
        const QString path = QDir(temp.path()).filePath("copy.tovel");
        ASSERT_TRUE(ProjectContainer::save(path, request, {}, &error)) << error.toStdString();
        const std::optional<ProjectManifestInfo> info = ProjectContainer::readInfo(path, &error);
        ASSERT_TRUE(info.has_value()) << error.toStdString();
        EXPECT_EQ(ids(info->addons), QStringList({"stickers-fun", "emoji-a", "emoji-b"}));
        // Adds up the original sizes of the embedded files. In an ordinary save that is the
        // denoised sound, 50000 bytes of matte and 10 bytes of face track.
        qint64 expectedBytes = 0;
        QStringList embedded;
        for (qsizetype i = 0; i < info->media.size(); ++i) {
            EXPECT_EQ(info->media[i].originalPath, listed[i]);
            EXPECT_EQ(info->media[i].role, request.media[i].role);
            EXPECT_EQ(info->media[i].embedded, request.media[i].embedded);
            if (info->media[i].embedded) {
                embedded.append(listed[i]);
                expectedBytes += QFileInfo(listed[i]).size();
            }
        }
        EXPECT_EQ(embedded, shareable ? listed : QStringList({denoised, matte, face}));
        EXPECT_EQ(info->embeddedBytes, expectedBytes);

        const QString dest = QDir(temp.path()).filePath("media");
        QHash<QString, QString> unpacked;
        ASSERT_TRUE(ProjectContainer::load(path, dest, {}, &unpacked, &error)) << error.toStdString();
        // The map leads from original path to unpacked path. Its keys must be exactly the embedded
        // files, and the folder must hold as many files as that, so nothing extra was written.
        EXPECT_EQ(QSet<QString>(unpacked.keyBegin(), unpacked.keyEnd()), QSet<QString>(embedded.begin(), embedded.end()));
        EXPECT_EQ(QDir(dest).entryList(QDir::Files).size(), embedded.size());
        for (const QString &source : embedded)
            EXPECT_EQ(tovel::test::readTestFile(unpacked[source]), tovel::test::readTestFile(source)) << source.toStdString();
    }
}

// A project using every kind of record travels whole in a shareable copy: the document reads back
// equal, and every file it names unpacks byte for byte.
TEST_F(ProjectResourcesTest, RichProjectTravelsWhole)
{
    QTemporaryDir temp;
    tovel::Project project = tovel::test::makeRichProject();
    // Real files behind every path the project names.
    QHash<QString, QString> realPath;
    int counter = 0;
    // Replaces a path in place with a real file and remembers the pair, so a path used twice still
    // leads to one file. The counter keeps equal file names apart: the first "a.mp4" becomes
    // "in/0-a.mp4", a later one from another folder "in/1-a.mp4".
    auto real = [&](QString &path) {
        if (path.isEmpty())
            return;
        if (!realPath.contains(path)) {
            const QString file = QDir(temp.path()).filePath(QStringLiteral("in/%1-%2").arg(counter++).arg(QFileInfo(path).fileName()));
            // The content names the original path, so each file differs and a mix-up between two
            // of them would show when the bytes are compared.
            ASSERT_TRUE(tovel::test::writeTestFile(file, "bytes of " + path.toUtf8()));
            realPath.insert(path, file);
        }
        path = realPath.value(path);
    };
    // The paths must be swapped before the document and the media list are made, so that both name
    // the same real files.
    for (tovel::Asset &asset : project.assets)
        real(asset.path);
    for (tovel::Track &track : project.tracks) {
        for (tovel::Clip &clip : track.clips) {
            real(clip.path);
            real(clip.mask.mattePath);
            real(clip.faceTrackPath);
        }
    }

    ProjectSaveRequest request;
    request.document = tovel::projectToJson(project);
    // A key added beside the project's own data. It has to come back in the document, and reading
    // the project from that document must still give an equal project.
    request.document.insert("playheadUs", 2500000.0);
    request.id = project.id;
    request.title = project.projectName;
    request.createdAt = project.createdAt;
    request.modifiedAt = project.modifiedAt;
    request.addons = collectProjectAddons(project, m_lookups);
    request.media = collectProjectResourceFiles(project, true, m_lookups);
    ASSERT_FALSE(request.media.isEmpty());

    QString error;
    const QString path = QDir(temp.path()).filePath("rich.tovel");
    ASSERT_TRUE(ProjectContainer::save(path, request, {}, &error)) << error.toStdString();
    const std::optional<ProjectManifestInfo> info = ProjectContainer::readInfo(path, &error);
    ASSERT_TRUE(info.has_value()) << error.toStdString();
    EXPECT_EQ(info->document, request.document);
    EXPECT_EQ(tovel::projectFromJson(info->document, nullptr), project);

    QHash<QString, QString> unpacked;
    ASSERT_TRUE(ProjectContainer::load(path, QDir(temp.path()).filePath("out"), {}, &unpacked, &error))
        << error.toStdString();
    EXPECT_EQ(unpacked.size(), request.media.size());
    // as_const keeps the loop from detaching the shared list.
    for (const ProjectMediaEntry &entry : std::as_const(request.media)) {
        ASSERT_TRUE(entry.embedded);
        EXPECT_EQ(tovel::test::readTestFile(unpacked.value(entry.originalPath)),
                  tovel::test::readTestFile(entry.originalPath))
            << entry.originalPath.toStdString();
    }
}
