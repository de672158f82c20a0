pragma Singleton
import QtQuick

// Scripted file dialogs: each call records its title, filters and suffix and answers with the next
// queued URL ("" is a cancelled dialog; an empty queue cancels too). `whileOpen`, when set, runs as
// the dialog "shows", so that a test can look at the window behind it.
QtObject {
    property var calls: []
    property var answers: []
    property var whileOpen: null

    function reset() {
        calls = []
        answers = []
        whileOpen = null
    }

    function _answer(kind, args) {
        calls = calls.concat([{ name: kind, args: Array.prototype.slice.call(args) }])
        if (whileOpen)
            whileOpen(kind)
        if (answers.length === 0)
            return ""
        const next = answers[0]
        answers = answers.slice(1)
        return next
    }

    function openFile(title, nameFilters) { return _answer("openFile", arguments) }
    function openFiles(title, nameFilters) {
        const url = _answer("openFiles", arguments)
        return url.length > 0 ? [url] : []
    }
    function saveFile(title, nameFilters, defaultSuffix) { return _answer("saveFile", arguments) }
}
