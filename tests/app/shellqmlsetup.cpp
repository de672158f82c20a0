// The application's QML-facing objects for the shell's Quick Tests, registered as the start-up
// registers them, once the application object exists. The store and the update check have no
// address here, so nothing reaches the network.
#include "app/addonmanager.h"
#include "app/assetlibrary.h"
#include "app/editorstate.h"
#include "app/filedialogs.h"
#include "app/shellviews.h"
#include "app/startup.h"
#include "app/updatechecker.h"

#include <QCoreApplication>

namespace {

void registerShellObjects()
{
    // Live until the process ends, as in the program.
    static AssetLibrary assets;
    static ShellViews views;
    static EditorState editor(&assets);
    static FileDialogs dialogs;
    static AddonManager addons(AddonManager::Config{});
    static UpdateChecker updates(UpdateChecker::Config{});
    editor.setViews(&views);
    tovel::startup::registerQmlTypes();
    tovel::startup::registerQmlObjects(&assets, &editor, &dialogs, &addons, &updates);
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(registerShellObjects)
