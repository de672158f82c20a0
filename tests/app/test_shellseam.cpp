/*
 * Checks the place where the editor's controller meets the application shell: its list models, the
 * asset library, the image providers and the names QML sees. The fixture joins a real library, a
 * real view object and a real editor, and most tests act on one side and read the result on the
 * other. Media are read on worker threads and their results arrive through the event loop, so
 * tests that depend on them wait or process events first. The image providers keep their pictures
 * in static state shared by the whole process, which the fixture clears after each test.
 */
#include "app/addonmanager.h"
#include "app/assetlibrary.h"
#include "app/clippreviewimageprovider.h"
#include "app/cliplistmodel.h"
#include "app/editorstate.h"
#include "app/filedialogs.h"
#include "app/segmentimageprovider.h"
#include "app/shellviews.h"
#include "app/startup.h"
#include "app/timelinemodel.h"
#include "app/updatechecker.h"
#include "support/eventwait.h"
#include "support/mediafixtures.h"
#include "support/tempdirtest.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QSignalSpy>
#include <QThreadPool>
#include <QUrl>

#include <memory>

using namespace tovel::test;

namespace {

// The tests share no editor: each one gets a new library, views and controller, joined in SetUp().
class ShellSeamTest : public TempDirTest {
protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        editor.setViews(&views);
    }
    void TearDown() override
    {
        // The editor lets go of the views before anything is destroyed. The provider images
        // outlive the fixture's objects, so without the two clears below a later test could find
        // this one's pictures.
        editor.setViews(nullptr);
        SegmentImageProvider::clearImages();
        ClipPreviewImageProvider::clearFrame();
    }

    // A failed save is reported with EXPECT, because ASSERT can't be used in a function that
    // returns a value.
    QString picture(const QString &name)
    {
        QImage image(32, 16, QImage::Format_RGB32);
        image.fill(Qt::magenta);
        const QString path = tempPath(name);
        EXPECT_TRUE(image.save(path));
        return path;
    }

    // The order matters: the editor takes the library's address when it is built, so the library
    // comes first. Members are destroyed in reverse, so the editor goes before the views and the
    // library it points to.
    AssetLibrary assets;
    ShellViews views;
    EditorState editor{&assets};
};

} // namespace

TEST_F(ShellSeamTest, OneObjectUnderBothNames)
{
    EXPECT_STREQ(editor.metaObject()->className(), "EditorState");
    EXPECT_STREQ(editor.metaObject()->superClass()->className(), "AppController");
    QObject *object = &editor;
    EXPECT_EQ(qobject_cast<AppController *>(object), &editor);
    EXPECT_EQ(qobject_cast<EditorState *>(object), &editor);
    // Nothing of its own beyond the controller's surface.
    const QMetaObject *own = editor.metaObject();
    // Both counts include inherited members, so equal numbers mean the subclass adds no property,
    // signal, slot or invokable method.
    EXPECT_EQ(own->propertyCount(), own->superClass()->propertyCount());
    EXPECT_EQ(own->methodCount(), own->superClass()->methodCount());
    EXPECT_EQ(editor.assetLibrary(), &assets);
}

TEST_F(ShellSeamTest, TheControllerDrivesTheShellModels)
{
    auto *tracks = qobject_cast<TimelineModel *>(editor.timelineModel());
    auto *clips = qobject_cast<ClipListModel *>(editor.clipListModel());
    ASSERT_NE(tracks, nullptr);
    ASSERT_NE(clips, nullptr);
    EXPECT_EQ(tracks->rowCount(), int(editor.project().tracks.size()));
    EXPECT_EQ(tracks->data(tracks->index(0), TimelineModel::TypeRole).toString(), QStringLiteral("video"));
    EXPECT_EQ(clips->trackIndex(), 0);

    // The library follows the controller's live project, also into a new one.
    assets.importUrls({QUrl::fromLocalFile(picture(QStringLiteral("a.png")))});
    // The card is there as soon as the import returns, before its file has been read.
    ASSERT_EQ(assets.count(), 1);
    EXPECT_EQ(editor.project().assetOrder.size(), 1);
    // The spies are made after the import, so they count only the resets that newProject() causes.
    QSignalSpy libraryResets(&assets, &QAbstractItemModel::modelReset);
    QSignalSpy trackResets(tracks, &QAbstractItemModel::modelReset);
    editor.newProject();
    // At least one reset is required; how many steps the switch takes is left open.
    EXPECT_GE(libraryResets.size(), 1);
    EXPECT_GE(trackResets.size(), 1);
    EXPECT_EQ(assets.count(), 0);
    // The picture's reading may still be running for the old project. Waiting for the pool and
    // then processing events lets its late result arrive, so the checks below see whether it slips
    // into the new project.
    ASSERT_TRUE(QThreadPool::globalInstance()->waitForDone(30000));
    QCoreApplication::processEvents();
    EXPECT_EQ(assets.count(), 0); // the old project's answer is dropped
    EXPECT_TRUE(editor.project().assetOrder.isEmpty());
}

TEST_F(ShellSeamTest, ImportedMediaAreAddedAtTheSizeTheyAreShown)
{
    // A video stored 320x180 and shown turned a quarter, and a picture stored 64x32 whose EXIF
    // orientation turns it upright: both are shown portrait, so on the 1920x1080 canvas their
    // boxes are as high as the canvas.
    VideoFixture turned;
    turned.rotation = 90;
    QString error;
    const QString video = makeVideo(turned, &error);
    ASSERT_FALSE(video.isEmpty()) << error.toStdString();
    QImage upright(64, 32, QImage::Format_RGB32);
    upright.fill(Qt::darkGreen);
    // The picture is encoded in memory first, so that the orientation segment can be spliced into
    // its bytes before the file is written.
    QByteArray jpeg;
    {
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        upright.save(&buffer, "JPEG");
    }
    // APP1 "Exif" with one IFD entry: Orientation (0x0112) = 6, "turn 90 degrees clockwise".
    const QByteArray exif = QByteArray("Exif\0\0II*\0\x08\0\0\0\x01\0\x12\x01\x03\0\x01\0\0\0\x06\0\0\0\0\0\0\0", 32);
    QByteArray app1("\xFF\xE1", 2);
    // A JPEG segment's length is two bytes, high byte first, and counts itself but not the marker.
    // Here that is 32 + 2 = 34, so the high byte is 0.
    app1.append(char(0)).append(char(exif.size() + 2)).append(exif);
    const QString picturePath = tempPath(QStringLiteral("upright.jpg"));
    QFile file(picturePath);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The segment goes right after the two-byte start-of-image marker, ahead of the encoder's own
    // segments.
    file.write(jpeg.left(2) + app1 + jpeg.mid(2));
    file.close();

    assets.importUrls({QUrl::fromLocalFile(video), QUrl::fromLocalFile(picturePath)});
    // Thumbnails and sizes come in separately, so the wait covers both. A clip added too early
    // would not have the final size or thumbnail to compare.
    ASSERT_TRUE(waitUntil([&] {
        return !assets.thumbnailAt(0).isEmpty() && !assets.thumbnailAt(1).isEmpty()
            && assets.assetAt(0).value(QStringLiteral("width")).toInt() > 0;
    }, 60000));
    // The fixture's 90 reads back as 270. Either way it is a quarter turn, so width and height
    // change places.
    ASSERT_EQ(assets.assetAt(0).value(QStringLiteral("rotationDegrees")).toInt(), 270);

    struct Case {
        int row;
        double width;
        tovel::ClipType type;
    };
    // Turned, the video is 180x320, and at the canvas height of 1080 its width is 1080 * 180 / 320
    // = 607.5. The upright picture is 32x64, which gives 1080 * 32 / 64 = 540.
    for (const Case &k : {Case{0, 607.5, tovel::ClipType::Video}, Case{1, 540.0, tovel::ClipType::Image}}) {
        SCOPED_TRACE(k.row);
        editor.addClipFromAsset(k.row);
        // The new clip is found through the selection, so this also relies on adding a clip
        // selecting it and its track. The reference points into the live project and must not be
        // kept past the next edit.
        const tovel::Clip &clip = editor.project().tracks.at(editor.selectedTrack()).clips.at(editor.selectedClip());
        EXPECT_EQ(clip.type, k.type);
        EXPECT_EQ(clip.assetId, assets.assetIdAt(k.row));
        EXPECT_EQ(clip.path, assets.assetAt(k.row).value(QStringLiteral("path")).toString());
        EXPECT_EQ(clip.thumbnailPath, assets.thumbnailAt(k.row));
        EXPECT_EQ(clip.filmstripPath, assets.filmstripAt(k.row));
        EXPECT_DOUBLE_EQ(clip.width.keyframes.value(0).value, k.width);
        EXPECT_DOUBLE_EQ(clip.height.keyframes.value(0).value, 1080.0);
    }
    // The picture went to a shape track made below the video track.
    ASSERT_EQ(editor.project().tracks.size(), 2);
    EXPECT_EQ(editor.project().tracks.at(1).type, tovel::TrackType::Shape);
}

TEST_F(ShellSeamTest, ACardAddedBeforeItsProbeGivesAClipAsLongAsItsMedia)
{
    // A 3 s file is shorter than the length a clip of unknown media would get.
    VideoFixture fixture;
    fixture.seconds = 3.0;
    QString error;
    const QString video = makeVideo(fixture, &error);
    ASSERT_FALSE(video.isEmpty()) << error.toStdString();
    // The name passes for a video, so the import accepts it, and only reading the content shows
    // that it is none.
    const QString text = tempPath(QStringLiteral("notes.mp4"));
    QFile file(text);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not a video");
    file.close();

    // Results come back as queued calls: nothing is probed before the event loop runs.
    assets.importUrls({QUrl::fromLocalFile(video), QUrl::fromLocalFile(text)});
    ASSERT_EQ(assets.count(), 2);
    const QString videoId = assets.assetIdAt(0);
    EXPECT_TRUE(assets.assetAt(0).value(QStringLiteral("reading")).toBool());
    EXPECT_TRUE(assets.data(assets.index(0), AssetLibrary::ReadingRole).toBool());
    // Importing leaves nothing to undo, so a single undo at the end can prove that the delayed
    // clip was one step.
    ASSERT_FALSE(editor.undoAvailable());
    editor.addClipFromAsset(0);
    // This request waits on the file that can't be read, so it must vanish with its card and not
    // leave a clip of guessed length.
    editor.addClipFromAssetAt(1, 0, 10.0);
    EXPECT_TRUE(editor.project().tracks.at(0).clips.isEmpty()) << "laid down only once its length is known";

    // The wait ends with the first clip, when the other file may still be in work. Draining the
    // pool and the event queue next settles both before anything is counted.
    ASSERT_TRUE(waitUntil([&] { return !editor.project().tracks.at(0).clips.isEmpty(); }, 60000));
    ASSERT_TRUE(QThreadPool::globalInstance()->waitForDone(30000));
    QCoreApplication::processEvents();
    EXPECT_FALSE(assets.assetAt(0).value(QStringLiteral("reading")).toBool());
    ASSERT_EQ(assets.count(), 1) << "the unreadable file left the library";
    const QList<tovel::Clip> &clips = editor.project().tracks.at(0).clips;
    ASSERT_EQ(clips.size(), 1) << "the request for the unreadable file was dropped";
    EXPECT_EQ(clips.at(0).assetId, videoId);
    const tovel::Asset *asset = tovel::findAssetConst(editor.project(), videoId);
    ASSERT_NE(asset, nullptr);
    // The lower bound leaves room for rounding by the encoder and container. The clip is then
    // compared exactly with the length that was read, not with 3 s.
    ASSERT_GT(asset->durationUs, 2900000);
    EXPECT_EQ(clips.at(0).timelineDurationUs, asset->durationUs);
    editor.undo();
    EXPECT_TRUE(editor.project().tracks.at(0).clips.isEmpty());
    EXPECT_FALSE(editor.undoAvailable()) << "one step, for the clip laid down";
}

TEST_F(ShellSeamTest, ImageSlotsReachTheProviders)
{
    QImage frame(20, 10, QImage::Format_RGB32);
    frame.fill(Qt::cyan);
    // The calls go through the EditorViews interface, the type the views are used by here, so they
    // also check that ShellViews overrides each of them.
    EditorViews &seam = views;
    seam.setSegmentFrameImage(frame);
    // The mask gets another pixel format than the frame, so the two can't be swapped unnoticed.
    seam.setSegmentMaskImage(frame.convertToFormat(QImage::Format_Grayscale8));
    seam.setClipPreviewFrame(frame);
    EXPECT_EQ(SegmentImageProvider::frameImage(), frame);
    EXPECT_EQ(SegmentImageProvider::maskImage().format(), QImage::Format_Grayscale8);
    EXPECT_EQ(ClipPreviewImageProvider::frame(), frame);
    seam.clearSegmentImages();
    // A null image is how the preview frame is cleared; the segment images have a call of their
    // own that drops both.
    seam.setClipPreviewFrame(QImage());
    EXPECT_TRUE(SegmentImageProvider::frameImage().isNull());
    EXPECT_TRUE(SegmentImageProvider::maskImage().isNull());
    EXPECT_TRUE(ClipPreviewImageProvider::frame().isNull());
}

TEST_F(ShellSeamTest, RegisteredForQml)
{
    FileDialogs dialogs;
    AddonManager addons{AddonManager::Config{}};
    UpdateChecker updates{UpdateChecker::Config{}};
    // Types and objects are registered before the component is compiled, since its import and the
    // names it uses are resolved then.
    tovel::startup::registerQmlTypes();
    tovel::startup::registerQmlObjects(&assets, &editor, &dialogs, &addons, &updates);

    // Declared after the registered objects, the engine is destroyed before them, so no QML is
    // left that could reach a dead object.
    QQmlEngine engine;
    QQmlComponent component(&engine);
    // The properties carry the checks: identity of the two names, a write through one read back
    // through the other, and access to the remaining objects. Their results are read from C++ once
    // the item exists.
    component.setData("import QtQuick\nimport Tovel\nPreviewItem {\n"
                      "    property bool same: AppController === EditorState\n"
                      "    property string written: { AppController.projectName = 'Through one name'; return EditorState.projectName }\n"
                      "    property int media: AssetLibrary.count\n"
                      "    property bool services: FileDialogs !== null && typeof Addons.status === 'string' && !Updates.supported\n"
                      "}\n",
                      QUrl());
    std::unique_ptr<QObject> item(component.create());
    // create() returns null when the source fails to compile or a name is unknown, and the
    // component's error text then says why.
    ASSERT_NE(item, nullptr) << component.errorString().toStdString();
    // Declaring properties in QML gives the item a generated class of its own, so the registered
    // type is found one level up.
    EXPECT_STREQ(item->metaObject()->superClass()->className(), "PreviewItem");
    EXPECT_TRUE(item->property("same").toBool());
    EXPECT_EQ(item->property("written").toString(), QStringLiteral("Through one name"));
    EXPECT_EQ(editor.projectName(), QStringLiteral("Through one name"));
    EXPECT_EQ(item->property("media").toInt(), 0);
    EXPECT_TRUE(item->property("services").toBool());
    item.reset();
    // The objects stay the caller's: the engine going does not take them along.
    EXPECT_EQ(editor.assetLibrary(), &assets);
}
