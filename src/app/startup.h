#pragma once

#include <QMargins>
#include <QUrl>

#include <functional>

class AddonManager;
class AssetLibrary;
class EditorState;
class FileDialogs;
class QQmlApplicationEngine;
class QQmlEngine;
class QWindow;
class UpdateChecker;

// The editor as a program: what `main` runs, and the pieces of it that tests use on their own.
namespace tovel::startup {

// What a test may change of the start-up; the program itself uses the defaults and takes no options.
struct Hooks {
    // The root component.
    QUrl rootUrl = QUrl(QStringLiteral("qrc:/qt/qml/Tovel/Main.qml"));
    // Called once the engine exists, before the root component loads.
    std::function<void(QQmlApplicationEngine &)> engineCreated;
    // The frame that the window system draws around a window, where one is known; empty: the
    // window's own frameMargins(). For displays without a window manager to draw one.
    std::function<QMargins(const QWindow &)> frameMargins;
};

// The whole life of the program: graphics set-up, the application object, the start-up scans, the
// QML registrations, the engine with its image providers, the root component and the event loop.
// Returns the event loop's value, -1 when the root component cannot be created.
int run(int argc, char **argv, const Hooks &hooks = Hooks());

// OpenGL for Qt Quick, shared contexts and the size of its texture atlas; before the application
// object exists.
void prepareGraphics();
// Names, desktop file name and window icon; the names key the settings and the data folders.
void nameApplication();
// The font packs and the emoji font registered before the first window; stale noise-removal files
// deleted.
void runStartupScans();
// "PreviewItem", the creatable type of the module Tovel 1.0.
void registerQmlTypes();
// The QML-facing objects as singletons of the module Tovel 1.0 ("AssetLibrary", "EditorState" and
// "AppController" for the one controller, "FileDialogs", "Addons", "Updates"). The objects stay
// owned by the caller.
void registerQmlObjects(AssetLibrary *assets, EditorState *editor, FileDialogs *dialogs, AddonManager *addons,
                        UpdateChecker *updates);
// "tovel", "segment", "clippreview" and "textstyle", owned by the engine.
void addImageProviders(QQmlEngine &engine);

} // namespace tovel::startup
