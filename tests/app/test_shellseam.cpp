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
#include "support/tempdirtest.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QSignalSpy>
#include <QThreadPool>
#include <QUrl>

#include <memory>

using namespace tovel::test;

namespace {

class ShellSeamTest : public TempDirTest {
protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        editor.setViews(&views);
    }
    void TearDown() override
    {
        editor.setViews(nullptr);
        SegmentImageProvider::clearImages();
        ClipPreviewImageProvider::clearFrame();
    }

    QString picture(const QString &name)
    {
        QImage image(32, 16, QImage::Format_RGB32);
        image.fill(Qt::magenta);
        const QString path = tempPath(name);
        EXPECT_TRUE(image.save(path));
        return path;
    }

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
    ASSERT_EQ(assets.count(), 1);
    EXPECT_EQ(editor.project().assetOrder.size(), 1);
    QSignalSpy libraryResets(&assets, &QAbstractItemModel::modelReset);
    QSignalSpy trackResets(tracks, &QAbstractItemModel::modelReset);
    editor.newProject();
    EXPECT_GE(libraryResets.size(), 1);
    EXPECT_GE(trackResets.size(), 1);
    EXPECT_EQ(assets.count(), 0);
    ASSERT_TRUE(QThreadPool::globalInstance()->waitForDone(30000));
    QCoreApplication::processEvents();
    EXPECT_EQ(assets.count(), 0); // the old project's answer is dropped
    EXPECT_TRUE(editor.project().assetOrder.isEmpty());
}

TEST_F(ShellSeamTest, ImageSlotsReachTheProviders)
{
    QImage frame(20, 10, QImage::Format_RGB32);
    frame.fill(Qt::cyan);
    EditorViews &seam = views;
    seam.setSegmentFrameImage(frame);
    seam.setSegmentMaskImage(frame.convertToFormat(QImage::Format_Grayscale8));
    seam.setClipPreviewFrame(frame);
    EXPECT_EQ(SegmentImageProvider::frameImage(), frame);
    EXPECT_EQ(SegmentImageProvider::maskImage().format(), QImage::Format_Grayscale8);
    EXPECT_EQ(ClipPreviewImageProvider::frame(), frame);
    seam.clearSegmentImages();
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
    tovel::startup::registerQmlTypes();
    tovel::startup::registerQmlObjects(&assets, &editor, &dialogs, &addons, &updates);

    QQmlEngine engine;
    QQmlComponent component(&engine);
    component.setData("import QtQuick\nimport Tovel\nPreviewItem {\n"
                      "    property bool same: AppController === EditorState\n"
                      "    property string written: { AppController.projectName = 'Through one name'; return EditorState.projectName }\n"
                      "    property int media: AssetLibrary.count\n"
                      "    property bool services: FileDialogs !== null && typeof Addons.status === 'string' && !Updates.supported\n"
                      "}\n",
                      QUrl());
    std::unique_ptr<QObject> item(component.create());
    ASSERT_NE(item, nullptr) << component.errorString().toStdString();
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
