import QtQuick
import Tovel

// What stands in place of an AI tool's download where the build has no store: the folders the
// program searches for the tool's files (or for the AI engine, while that is missing), the variable
// that names one more folder, and the files such a folder holds. The folders come from the
// controller as the engines search them; each can be selected, to copy it.
Column {
    id: root

    // "onnxruntime", or the add-on kind of the tool's model: "denoise-model", "whisper-model",
    // "face-model" or "sam2-model".
    property string kind: ""

    // Read whenever the guide comes into view: an add-on installed or removed meanwhile changes the
    // folders.
    readonly property var search: visible ? EditorState.aiModelFolders(kind) : ({})
    readonly property var folders: search && search.folders ? search.folders : []
    readonly property var files: search && search.files ? search.files : []
    readonly property string variable: search && search.variable ? search.variable : ""

    function toolName(kind) {
        if (kind === "denoise-model")
            return qsTr("noise removal")
        if (kind === "whisper-model")
            return qsTr("speech recognition")
        if (kind === "face-model")
            return qsTr("face detection")
        if (kind === "sam2-model")
            return qsTr("the subject cutout")
        return ""
    }

    spacing: Theme.spacingMd

    Row {
        width: parent.width
        spacing: Theme.spacingMd

        IconGlyph {
            id: glyph
            anchors.verticalCenter: parent.verticalCenter
            glyph: Theme.icons.info
            iconSize: Theme.iconSizeMd
        }
        ThemedLabel {
            objectName: "folderGuideTitle"
            width: parent.width - glyph.width - parent.spacing
            tone: "default"
            size: "sm"
            text: qsTr("Downloads aren’t available in this version")
        }
    }

    ThemedLabel {
        objectName: "folderGuideHint"
        width: parent.width
        text: root.kind === "onnxruntime"
              ? qsTr("The AI tools run on ONNX Runtime. Put an extracted ONNX Runtime release in one of these folders, then start Tovel again:")
              : qsTr("To use %1, put its model files in one of these folders, then start Tovel again:").arg(root.toolName(root.kind))
    }

    Rectangle {
        width: parent.width
        height: pathColumn.height + 2 * Theme.spacingLg
        radius: Theme.radiusSm
        color: Theme.panelSecondaryBg
        border.width: Theme.borderWidth
        border.color: Theme.panelSecondaryBorder

        Column {
            id: pathColumn
            x: Theme.spacingLg
            y: Theme.spacingLg
            width: parent.width - 2 * Theme.spacingLg
            spacing: Theme.spacingMd

            Repeater {
                model: root.folders

                delegate: TextEdit {
                    required property var modelData
                    objectName: "folderGuidePath"
                    width: pathColumn.width
                    readOnly: true
                    selectByMouse: true
                    activeFocusOnPress: true
                    // Paths come from the environment and the file system: never read as markup.
                    textFormat: TextEdit.PlainText
                    wrapMode: TextEdit.WrapAnywhere
                    text: String(modelData)
                    color: Theme.panelForeground
                    selectionColor: Theme.primary
                    selectedTextColor: Theme.primaryForeground
                    font.family: Theme.monoFontFamily
                    font.pixelSize: Theme.fontSizeXs
                }
            }
        }
    }

    ThemedLabel {
        objectName: "folderGuideFiles"
        width: parent.width
        visible: root.files.length > 0
        text: qsTr("The folder holds %1.").arg(root.files.join(", "))
    }

    ThemedLabel {
        objectName: "folderGuideVariable"
        width: parent.width
        visible: root.variable.length > 0
        text: qsTr("Or set %1 to a folder that holds them.").arg(root.variable)
    }
}
