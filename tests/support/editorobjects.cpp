/*
 * Builds one set of the editor's objects for the process and registers them as QML singletons in
 * the module "Tovel" 1.0. The first call of makeEditorObjects creates and registers the set; later
 * calls return it unchanged and ignore their options.
 */
#include "support/editorobjects.h"

#include "app/startup.h"

#include <QCoreApplication>
#include <QQmlEngine>
#include <QUrl>

namespace tovel::test {

namespace {

EditorObjects *g_objects = nullptr;

void deleteEditorObjects()
{
    delete g_objects;
    g_objects = nullptr;
}

} // namespace

void registerEditorObjects(EditorObjects &o, const EditorObjectsOptions &options)
{
    o.editor.setViews(&o.views);
    tovel::startup::registerQmlTypes();
    qmlRegisterSingletonInstance("Tovel", 1, 0, "AssetLibrary", &o.assets);
    qmlRegisterSingletonInstance("Tovel", 1, 0, "EditorState", &o.editor);
    // The editor a second time, under its AppController type: both QML names reach one object.
    qmlRegisterSingletonInstance<AppController>("Tovel", 1, 0, "AppController", &o.editor);
    qmlRegisterSingletonInstance("Tovel", 1, 0, "Updates", &o.updates);
    if (options.registerAddons)
        qmlRegisterSingletonInstance("Tovel", 1, 0, "Addons", &o.addons);
    if (options.fileDialogsQml.isEmpty()) {
        o.dialogs = std::make_unique<FileDialogs>();
        qmlRegisterSingletonInstance("Tovel", 1, 0, "FileDialogs", o.dialogs.get());
    } else {
        qmlRegisterSingletonType(QUrl::fromLocalFile(options.fileDialogsQml), "Tovel", 1, 0, "FileDialogs");
    }
}

EditorObjects &makeEditorObjects(const EditorObjectsOptions &options)
{
    if (!g_objects) {
        g_objects = new EditorObjects;
        // Qt runs post routines from the application object's destructor.
        qAddPostRoutine(deleteEditorObjects);
        registerEditorObjects(*g_objects, options);
    }
    return *g_objects;
}

} // namespace tovel::test
