#pragma once

#include "controller/appcontroller.h"

class AssetLibrary;

// The editor controller under the name the interface knows it by: no data, signals, methods or
// properties of its own, only a meta-object named "EditorState", so that the one object casts as
// both "EditorState" and "AppController".
class EditorState : public AppController {
    Q_OBJECT

public:
    explicit EditorState(AssetLibrary *assets, QObject *parent = nullptr);
};
