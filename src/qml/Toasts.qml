pragma Singleton
import QtQuick

// The application-wide notification queue that ToastHost shows. Row 0 is the oldest entry.
QtObject {
    id: toasts

    readonly property ListModel model: ListModel {}
    property int _nextId: 1
    readonly property int defaultTimeout: 5000
    readonly property int maxVisible: 4

    // Adds an entry, or counts a repeat of the newest one when it has the same message and severity.
    // Returns the id of the new or merged entry, or -1 for an empty message. Errors stay until
    // dismissed unless a timeout is given; a timeout of 0 or less never expires.
    function post(severity, message, timeout) {
        if (!message)
            return -1
        if (model.count > 0) {
            const newest = model.get(model.count - 1)
            if (newest.message === message && newest.severity === severity) {
                model.setProperty(model.count - 1, "repeats", newest.repeats + 1)
                return newest.toastId
            }
        }
        const id = _nextId
        _nextId = id + 1
        let expiry = timeout
        if (expiry === undefined)
            expiry = severity === "error" ? 0 : defaultTimeout
        model.append({
            toastId: id,
            severity: String(severity),
            message: String(message),
            repeats: 1,
            timeout: Number(expiry)
        })
        while (model.count > maxVisible)
            model.remove(0)
        return id
    }

    function info(message, timeout) { return post("info", message, timeout) }
    function success(message, timeout) { return post("success", message, timeout) }
    function warning(message, timeout) { return post("warning", message, timeout) }
    function error(message, timeout) { return post("error", message, timeout) }

    function dismiss(toastId) {
        for (let row = 0; row < model.count; ++row) {
            if (model.get(row).toastId === toastId) {
                model.remove(row)
                return
            }
        }
    }

    function clear() {
        model.clear()
    }
}
