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
        storeAvailable = true
    }
    function refresh(force) { calls = calls.concat([{ name: "refresh", args: [force] }]) }
    function install(id) { calls = calls.concat([{ name: "install", args: [id] }]) }
    function hasKind(kind) { return kinds.indexOf(kind) >= 0 }
    function runtimeAvailable() { return runtime }

    // ---- The store as the add-on dialogs read it: a scripted catalogue, status and transfers.
    property var catalog: []
    property string status: ""
    property bool refreshing: false
    property bool storeAvailable: true
    property var options: [{ value: "auto", label: "Automatic (recommended)", available: true },
                           { value: "cpu", label: "This computer", available: true }]
    property string chosenAcceleration: "auto"
    property bool restartFlag: false

    signal progressChanged(string id, real fraction, string phase)

    function resetStore() {
        calls = []
        catalog = []
        status = ""
        refreshing = false
        storeAvailable = true
        options = [{ value: "auto", label: "Automatic (recommended)", available: true },
                   { value: "cpu", label: "This computer", available: true }]
        chosenAcceleration = "auto"
        restartFlag = false
    }
    function cancel(id) { calls = calls.concat([{ name: "cancel", args: [id] }]) }
    function uninstall(id) { calls = calls.concat([{ name: "uninstall", args: [id] }]) }
    function firstAddonForKind(kind) {
        for (let i = 0; i < catalog.length; ++i) {
            if ((catalog[i].kinds || []).indexOf(kind) >= 0)
                return catalog[i].id
        }
        return ""
    }
    function accelerationOptions() { return options }
    function acceleration() { return chosenAcceleration }
    function setAcceleration(value) {
        calls = calls.concat([{ name: "setAcceleration", args: [value] }])
        if (value === chosenAcceleration)
            return
        chosenAcceleration = value
        kindChanged("onnxruntime")
    }
    function runtimeRestartRequired() { return restartFlag }
}
