pragma Singleton
import QtQuick

// The add-on manager, recording what the dialogs ask of it.
QtObject {
    property var calls: []

    function reset() { calls = [] }
    function refresh(force) { calls = calls.concat([{ name: "refresh", args: [force] }]) }
    function install(id) { calls = calls.concat([{ name: "install", args: [id] }]) }
}
