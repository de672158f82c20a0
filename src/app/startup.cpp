#include "app/startup.h"

#include "ai/ortruntime.h"
#include "app/addonmanager.h"
#include "app/assetlibrary.h"
#include "app/clippreviewimageprovider.h"
#include "app/editorstate.h"
#include "app/emojiglyph.h"
#include "app/filedialogs.h"
#include "app/segmentimageprovider.h"
#include "app/shellviews.h"
#include "app/textstylepreviewimageprovider.h"
#include "app/tovelimageprovider.h"
#include "app/updatechecker.h"
#include "app/windowfit.h"
#include "graphics/emojicatalog.h"
#include "graphics/fontcatalog.h"
#include "media/denoisecache.h"
#include "playback/previewitem.h"

#include <QApplication>
#include <QIcon>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QScreen>
#include <QTimer>

#include <utility>

namespace tovel::startup {

namespace {

const char *const kModule = "Tovel";

// The application's QML-facing objects, made once in this order and destroyed in the reverse order
// (each owner of a thread joins it in its destructor). The views the controller drives are made
// before it and so outlive it.
struct Singletons {
    AssetLibrary assets;
    ShellViews views;
    EditorState editor{&assets};
    FileDialogs dialogs;
    AddonManager addons;
    UpdateChecker updates;
};

Singletons *g_singletons = nullptr;

// A post routine: the objects go as the application object goes, after the engine and before the
// static destructors. A thread that drew text (the compositor's, for titles) frees its font caches
// as it ends, which reaches static objects of Qt; those first made after ours (by the first text
// drawn) would be destroyed before ours among the static destructors.
void destroySingletons()
{
    delete std::exchange(g_singletons, nullptr);
}

// The frame the window system draws around the window, as the start-up's hooks give it.
QMargins frameOf(const QWindow &window, const Hooks &hooks)
{
    return hooks.frameMargins ? hooks.frameMargins(window) : window.frameMargins();
}

// Fits the window into its screen's free area; false when nothing was moved.
bool fitIntoScreen(QQuickWindow *window, const Hooks &hooks)
{
    const QScreen *screen = window->screen();
    if (!screen)
        return false;
    const QRect fitted = fitWindowToArea(window->size(), window->minimumSize(), screen->availableGeometry(),
                                         frameOf(*window, hooks));
    if (!fitted.isValid() || fitted == window->geometry())
        return false;
    window->setGeometry(fitted);
    return true;
}

// Fits the window again where the frame that the window system has drawn since runs past its
// screen's free area; false when nothing was moved.
bool refitIntoScreen(QQuickWindow *window, const Hooks &hooks)
{
    const QScreen *screen = window->screen();
    if (!screen)
        return false;
    const QRect fitted = refitFramedWindow(window->geometry(), window->minimumSize(), screen->availableGeometry(),
                                           frameOf(*window, hooks));
    if (!fitted.isValid())
        return false;
    window->setGeometry(fitted);
    return true;
}

// The first window shown is the main window: it opens at its own size where the screen has room
// for it, and smaller and centred on a smaller screen. The show event comes before the window is
// mapped, so it never appears at a size that runs off the screen.
class FirstWindowFit : public QObject
{
public:
    explicit FirstWindowFit(const Hooks &hooks)
        : m_hooks(hooks)
    {
    }

    bool eventFilter(QObject *object, QEvent *event) override
    {
        if (event->type() == QEvent::Show && object->isWindowType()) {
            if (auto *window = qobject_cast<QQuickWindow *>(object)) {
                QCoreApplication::instance()->removeEventFilter(this);
                fitIntoScreen(window, m_hooks);
            }
        }
        return false;
    }

private:
    const Hooks &m_hooks;
};

} // namespace

void prepareGraphics()
{
    QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
    // The GL thread's textures are drawn by the Qt Quick render thread.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts, true);
    // Qt Quick sizes its texture atlas by the window (2048 x 1024 for the editor's, 8 MB held from the
    // first image on). The icons are drawn through a tint effect, which takes each of them out of the
    // atlas, so the atlas holds little: the smallest size Qt would choose is plenty. A size set in
    // the environment still wins.
    for (const char *name : {"QSG_ATLAS_WIDTH", "QSG_ATLAS_HEIGHT"}) {
        if (!qEnvironmentVariableIsSet(name))
            qputenv(name, "512");
    }
}

void nameApplication()
{
    QCoreApplication::setApplicationName(QStringLiteral("Pelmark Tovel"));
    QCoreApplication::setOrganizationName(QStringLiteral("Pelmark Tovel"));
    QGuiApplication::setDesktopFileName(QStringLiteral("com.pelmark.Tovel"));
    QGuiApplication::setWindowIcon(QIcon(QStringLiteral(":/app/tovel.png")));
}

void runStartupScans()
{
    FontCatalog::reload({});
    EmojiCatalog::reload({});
    purgeDenoiseCache();
}

void registerQmlTypes()
{
    qmlRegisterType<PreviewItem>(kModule, 1, 0, "PreviewItem");
    qmlRegisterType<EmojiGlyph>(kModule, 1, 0, "EmojiGlyph");
}

void registerQmlObjects(AssetLibrary *assets, EditorState *editor, FileDialogs *dialogs, AddonManager *addons,
                        UpdateChecker *updates)
{
    qmlRegisterSingletonInstance(kModule, 1, 0, "AssetLibrary", assets);
    qmlRegisterSingletonInstance(kModule, 1, 0, "EditorState", editor);
    qmlRegisterSingletonInstance<AppController>(kModule, 1, 0, "AppController", editor);
    qmlRegisterSingletonInstance(kModule, 1, 0, "FileDialogs", dialogs);
    qmlRegisterSingletonInstance(kModule, 1, 0, "Addons", addons);
    qmlRegisterSingletonInstance(kModule, 1, 0, "Updates", updates);
}

void addImageProviders(QQmlEngine &engine)
{
    engine.addImageProvider(QStringLiteral("tovel"), new TovelImageProvider);
    engine.addImageProvider(QStringLiteral("segment"), new SegmentImageProvider);
    engine.addImageProvider(QStringLiteral("clippreview"), new ClipPreviewImageProvider);
    engine.addImageProvider(QStringLiteral("textstyle"), new TextStylePreviewImageProvider);
}

namespace {

int runApplication(int argc, char **argv, const Hooks &hooks)
{
    prepareGraphics();
    // A widgets application: the file dialogs are widget dialogs.
    QApplication app(argc, argv);
    nameApplication();
    runStartupScans();
    registerQmlTypes();

    g_singletons = new Singletons;
    qAddPostRoutine(destroySingletons);
    EditorState &editor = g_singletons->editor;
    editor.setViews(&g_singletons->views);
    registerQmlObjects(&g_singletons->assets, &editor, &g_singletons->dialogs, &g_singletons->addons,
                       &g_singletons->updates);

    int result = 0;
    {
        QQmlApplicationEngine engine;
        // The module's own resources, where Qt 6.4 does not look by itself.
        engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
        addImageProviders(engine);
        QObject::connect(
            &engine, &QQmlApplicationEngine::objectCreationFailed, &app, [] { QCoreApplication::exit(-1); },
            Qt::QueuedConnection);
        // The program's own window shows its first frame before it makes its panels, which then
        // follow in the next frames.
        const bool ownRoot = hooks.rootUrl == Hooks().rootUrl;
        FirstWindowFit windowFit(hooks);
        if (ownRoot) {
            app.installEventFilter(&windowFit);
            engine.setInitialProperties({{QStringLiteral("panelsDeferred"), true}});
            QObject::connect(&engine, &QQmlApplicationEngine::objectCreated, &engine, [&app, &windowFit, &hooks](QObject *root) {
                // However the creation went, no later window is taken for the main one.
                app.removeEventFilter(&windowFit);
                auto *window = qobject_cast<QQuickWindow *>(root);
                if (!window)
                    return;
                // A window manager draws its frame once the window is mapped: a window that the
                // frame takes past the screen's free area is fitted again, frame and all.
                QObject::connect(
                    window, &QQuickWindow::frameSwapped, window,
                    [window, &hooks] { QTimer::singleShot(0, window, [window, &hooks] { refitIntoScreen(window, hooks); }); },
                    Qt::ConnectionType(Qt::QueuedConnection | Qt::SingleShotConnection));
                // Swaps are reported from the render thread: the panels are made on this one, once,
                // behind whatever else waited for the first frame.
                QObject::connect(
                    window, &QQuickWindow::frameSwapped, window,
                    [window] { QTimer::singleShot(0, window, [window] { window->setProperty("panelsDeferred", false); }); },
                    Qt::ConnectionType(Qt::QueuedConnection | Qt::SingleShotConnection));
            });
        }
        if (hooks.engineCreated)
            hooks.engineCreated(engine);
        engine.load(hooks.rootUrl);
        result = app.exec();
        // However the event loop ended, an export or a shareable copy still running is stopped
        // while the engine, the controller and the GL thread are all still there.
        editor.stopFileJobsForQuit();
    }
    return result;
}

} // namespace

int run(int argc, char **argv, const Hooks &hooks)
{
    const int result = runApplication(argc, argv, hooks);
    // The application object is gone, and with it every pool job: what the AI engines hold of the
    // runtime is released now rather than among the exit handlers, in whatever order they run.
    OrtRuntime::releaseShared();
    return result;
}

} // namespace tovel::startup
