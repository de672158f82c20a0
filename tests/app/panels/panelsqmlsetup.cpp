// The panels' Quick Tests against the real editor: the controller, the media library, the add-on
// manager and the update checker as the start-up makes them, with the scripted file dialogs of the
// window's tests in place of the platform's. The singleton "PanelFixtures" of the module
// "TovelPanelTest" makes media with the fixture maker and sends desktop drops.
#include "app/addonmanager.h"
#include "app/assetlibrary.h"
#include "app/editorstate.h"
#include "app/shellviews.h"
#include "app/startup.h"
#include "app/updatechecker.h"
#include "support/mediafixtures.h"

#include <QCoreApplication>
#include <QDropEvent>
#include <QGuiApplication>
#include <QMimeData>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QUrl>

namespace {

class PanelFixtures : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    // A short generated video (with sound when asked), its path; empty when ffmpeg failed.
    Q_INVOKABLE QString video(double seconds, bool withAudio) const
    {
        tovel::test::VideoFixture spec;
        spec.seconds = seconds;
        spec.withAudio = withAudio;
        return tovel::test::makeVideo(spec);
    }
    Q_INVOKABLE QString image(int width, int height) const { return tovel::test::makeImage(width, height); }

    // The program's image providers ("image://tovel/..." thumbnails) on the engine of that object.
    Q_INVOKABLE void addImageProviders(QObject *inEngine) const
    {
        QQmlEngine *engine = qmlEngine(inEngine);
        if (engine && !engine->imageProvider(QStringLiteral("tovel")))
            tovel::startup::addImageProviders(*engine);
    }

    // Files dragged from the desktop and dropped at (x, y) of the item: enter, move and drop events
    // with the URLs, as the platform sends them. True when the drop was accepted.
    Q_INVOKABLE bool dropUrls(QQuickItem *item, qreal x, qreal y, const QStringList &paths) const
    {
        if (!item || !item->window())
            return false;
        QMimeData data;
        QList<QUrl> urls;
        for (const QString &path : paths)
            urls.append(QUrl::fromLocalFile(path));
        data.setUrls(urls);
        const QPoint point = item->mapToScene(QPointF(x, y)).toPoint();
        QWindow *window = item->window();
        QDragEnterEvent enter(point, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(window, &enter);
        QDragMoveEvent move(point, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(window, &move);
        QDropEvent drop(QPointF(point), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(window, &drop);
        return drop.isAccepted();
    }
};

void registerPanelObjects()
{
    // Live until the process ends, as in the program.
    static AssetLibrary assets;
    static ShellViews views;
    static EditorState editor(&assets);
    static AddonManager addons(AddonManager::Config{});
    static UpdateChecker updates(UpdateChecker::Config{});
    static PanelFixtures fixtures;
    editor.setViews(&views);
    tovel::startup::registerQmlTypes();
    qmlRegisterSingletonInstance("Tovel", 1, 0, "AssetLibrary", &assets);
    qmlRegisterSingletonInstance("Tovel", 1, 0, "EditorState", &editor);
    qmlRegisterSingletonInstance<AppController>("Tovel", 1, 0, "AppController", &editor);
    qmlRegisterSingletonInstance("Tovel", 1, 0, "Addons", &addons);
    qmlRegisterSingletonInstance("Tovel", 1, 0, "Updates", &updates);
    qmlRegisterSingletonInstance("TovelPanelTest", 1, 0, "PanelFixtures", &fixtures);
    // The scripted dialogs stand where the platform's would.
    qmlRegisterSingletonType(QUrl::fromLocalFile(QStringLiteral(TOVEL_WINDOW_FAKES_DIR "/FakeFileDialogs.qml")),
                             "Tovel", 1, 0, "FileDialogs");
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(registerPanelObjects)

#include "panelsqmlsetup.moc"
