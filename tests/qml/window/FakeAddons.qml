pragma Singleton
import QtQuick

// The add-on manager, recording what the dialogs ask of it; `kinds` and `runtime` script what is
// installed, and a test announces a change with kindChanged as the manager does.
QtObject {
    property var calls: []
    property var kinds: []
    property bool runtime: false

    signal kindChanged(string kind)

    function reset() {
        calls = []
        kinds = []
        runtime = false
    }
    function refresh(force) { calls = calls.concat([{ name: "refresh", args: [force] }]) }
    function install(id) { calls = calls.concat([{ name: "install", args: [id] }]) }
    function hasKind(kind) { return kinds.indexOf(kind) >= 0 }
    function runtimeAvailable() { return runtime }
}
