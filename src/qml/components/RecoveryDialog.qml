import QtQuick
import QtQuick.Controls.Basic
import Tovel

// Unsaved work of the last run, offered at start-up: restore it or start a new empty session. Only
// one of the two closes it. The autosave's texts come from a file and show as stored, as plain text.
ThemedDialog {
    id: root

    readonly property var info: EditorState.recoveryInfo ? EditorState.recoveryInfo : ({})

    function _text(key) {
        const value = info[key]
        return typeof value === "string" ? value : ""
    }

    title: qsTr("Unsaved work from last session")
    acceptText: qsTr("Restore")
    rejectText: qsTr("New session")
    rejectVariant: "secondary"
    preferredWidth: 440
    closePolicy: Popup.NoAutoClose

    onAccepted: EditorState.restoreAutosave()
    onRejected: EditorState.discardAutosave()

    contentItem: Column {
        width: parent ? parent.width : 400
        spacing: Theme.spacingXl

        ThemedLabel {
            width: parent.width
            size: "sm"
            wrapMode: Text.WordWrap
            text: qsTr("Your last session had unsaved changes. You can restore them or start a new empty session.")
        }

        Rectangle {
            width: parent.width
            height: infoColumn.implicitHeight + 20
            radius: Theme.radiusSm
            color: Theme.appBackground
            border.width: 1
            border.color: Theme.panelBorder

            Column {
                id: infoColumn
                x: 12
                y: 10
                width: parent.width - 24
                spacing: Theme.spacingSm

                ThemedLabel {
                    objectName: "recoveryProjectName"
                    width: parent.width
                    size: "base"
                    tone: "default"
                    elide: Text.ElideRight
                    text: root._text("projectName").length > 0 ? root._text("projectName") : qsTr("Untitled project")
                }
                ThemedLabel {
                    objectName: "recoverySavedAt"
                    width: parent.width
                    size: "sm"
                    visible: root._text("savedAt").length > 0
                    text: qsTr("Auto-saved: %1").arg(root._text("savedAt"))
                }
                ThemedLabel {
                    id: pathLabel
                    objectName: "recoveryPath"

                    readonly property string fullText: root._text("originalPath")
                    readonly property bool cut: text !== fullText

                    // Wrapped text elides only at its end: a path too long for two lines loses
                    // its middle here instead, so that its start and its file name stay readable.
                    function fitText() {
                        pathMeasure.text = fullText
                        if (pathMeasure.lineCount <= 2 || width <= 0)
                            return fullText
                        let low = 0
                        let high = fullText.length
                        while (low < high) {
                            const keep = Math.ceil((low + high) / 2)
                            pathMeasure.text = _middleCut(keep)
                            if (pathMeasure.lineCount <= 2)
                                low = keep
                            else
                                high = keep - 1
                        }
                        return _middleCut(low)
                    }
                    function _middleCut(keep) {
                        const head = Math.ceil(keep / 2)
                        return fullText.slice(0, head) + "…" + fullText.slice(fullText.length - (keep - head))
                    }

                    width: parent.width
                    size: "sm"
                    wrapMode: Text.WrapAnywhere
                    maximumLineCount: 2
                    visible: fullText.length > 0
                    // Set, not bound: fitting measures through the hidden label below.
                    onFullTextChanged: text = fitText()
                    onWidthChanged: text = fitText()
                    Component.onCompleted: text = fitText()

                    ThemedLabel {
                        id: pathMeasure
                        visible: false
                        width: pathLabel.width
                        size: pathLabel.size
                        wrapMode: Text.WrapAnywhere
                    }

                    HoverHandler { id: pathHover }
                    ThemedToolTip {
                        objectName: "recoveryPathToolTip"
                        visible: pathHover.hovered && pathLabel.cut
                        text: pathLabel.fullText
                    }
                }
            }
        }
    }
}
