/*
 * Passes the asset library and the parent on to the controller base.
 */
#include "app/editorstate.h"

#include "app/assetlibrary.h"

EditorState::EditorState(AssetLibrary *assets, QObject *parent) : AppController(assets, parent) {}
