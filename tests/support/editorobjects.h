#pragma once

#include "app/addonmanager.h"
#include "app/assetlibrary.h"
#include "app/editorstate.h"
#include "app/filedialogs.h"
#include "app/shellviews.h"
#include "app/updatechecker.h"

#include <QString>

#include <memory>

namespace tovel::test {

// The application's QML-facing objects as the start-up makes them, for the Quick Tests that run
// against the real editor. The store and the update check have no address, so nothing reaches the
// network.
struct EditorObjects {
    AssetLibrary assets;
    ShellViews views;
    EditorState editor{&assets};
    AddonManager addons{AddonManager::Config{}};
    UpdateChecker updates{UpdateChecker::Config{}};
    // Only when the platform's file dialogs are used.
    std::unique_ptr<FileDialogs> dialogs;
};

struct EditorObjectsOptions {
    // A QML singleton that stands for "FileDialogs" (the window tests' scripted dialogs); empty: the
    // program's own file dialogs.
    QString fileDialogsQml;
    // False when the test registers an "Addons" of its own.
    bool registerAddons = true;
};

// Registers the module's QML types and the objects as its singletons.
void registerEditorObjects(EditorObjects &objects, const EditorObjectsOptions &options);

// Makes the objects once the application object exists (from an application set-up), registers
// the module's QML types and the objects as its singletons, and returns them. They are deleted as
// the application object goes, before the static destructors: the controller's threads then end
// while the libraries' per-thread caches (Qt's font engines among them) can still be freed.
EditorObjects &makeEditorObjects(const EditorObjectsOptions &options);

} // namespace tovel::test
