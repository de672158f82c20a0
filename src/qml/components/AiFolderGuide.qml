import QtQuick
import Tovel

// What stands in place of an AI tool's download where the build has no store: the folder under the
// user's data where the tool's files (or the AI engine, while that is missing) can go, which the
// guide makes and opens on request or copies the path of; the other folders the program searches;
// the variable that names one more; and the files such a folder holds. The folders come from the
// controller as the engines search them.
Column {
    id: root

    // "onnxruntime", or the add-on kind of the tool's model: "denoise-model", "whisper-model",
    // "face-model" or "sam2-model".
    property string kind: ""

    // Read whenever the guide comes into view, and after it made the folder: an add-on installed or
    // removed meanwhile changes the folders.
    property int _revision: 0
    readonly property var search: visible ? (_revision, EditorState.aiModelFolders(kind)) : ({})
    readonly property var folders: search && search.folders ? search.folders : []
    readonly property var files: search && search.files ? search.files : []
    readonly property string variable: search && search.variable ? search.variable : ""
    readonly property string userFolder: search && search.userFolder ? search.userFolder : ""
    readonly property bool userFolderExists: !!(search && search.userFolderExists)
    // The user's folder first: the one a user can always write. The program's own folder may need
    // rights an installed program's users lack.
    readonly property var otherFolders: folders.filter(f => f !== userFolder)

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

    // Makes the user's folder where it is missing, then opens it in the file manager.
    function openUserFolder() {
        if (!userFolderExists) {
            if (!EditorState.makeAiModelFolder(kind))
                return
            _revision += 1
        }
        if (!Qt.openUrlExternally(search.userFolderUrl))
            Toasts.error(qsTr("Could not open the folder %1").arg(userFolder))
    }

    function copyUserFolder() {
        userPath.selectAll()
        userPath.copy()
        userPath.deselect()
        Toasts.info(qsTr("Folder path copied"))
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
              ? qsTr("The AI tools run on ONNX Runtime. Put an extracted ONNX Runtime release in this folder, then start Tovel again:")
              : qsTr("To use %1, put its model files in this folder, then start Tovel again:").arg(root.toolName(root.kind))
    }

    // Paths come from the environment and the file system: never read as markup, and broken
    // anywhere rather than run past the edge.
    component PathText: TextEdit {
        width: parent ? parent.width : 0
        readOnly: true
        selectByMouse: true
        activeFocusOnPress: true
        textFormat: TextEdit.PlainText
        wrapMode: TextEdit.WrapAnywhere
        color: Theme.panelForeground
        selectionColor: Theme.primary
        selectedTextColor: Theme.primaryForeground
        font.family: Theme.monoFontFamily
        font.pixelSize: Theme.fontSizeXs
    }

    Rectangle {
        objectName: "folderGuideUserBox"
        width: parent.width
        visible: root.userFolder.length > 0
        height: userColumn.height + 2 * Theme.spacingLg
        radius: Theme.radiusSm
        color: Theme.panelSecondaryBg
        border.width: Theme.borderWidth
        border.color: Theme.panelSecondaryBorder

        Column {
            id: userColumn
            x: Theme.spacingLg
            y: Theme.spacingLg
            width: parent.width - 2 * Theme.spacingLg
            spacing: Theme.spacingSm

            PathText {
                id: userPath
                objectName: "folderGuidePath"
                text: root.userFolder
            }
            ThemedLabel {
                objectName: "folderGuideMissing"
                width: parent.width
                visible: !root.userFolderExists
                text: qsTr("This folder doesn’t exist yet.")
            }
        }
    }

    Flow {
        objectName: "folderGuideActions"
        width: parent.width
        visible: root.userFolder.length > 0
        spacing: Theme.spacingSm

        ThemedButton {
            objectName: "folderGuideOpen"
            variant: "secondary"
            glyph: Theme.icons.folder
            text: root.userFolderExists ? qsTr("Open folder") : qsTr("Make folder")
            width: Math.min(implicitWidth, parent.width)
            tooltip: root.userFolderExists ? qsTr("Show the folder in the file manager")
                                           : qsTr("Make the folder, then show it in the file manager")
            onClicked: root.openUserFolder()
        }
        ThemedButton {
            objectName: "folderGuideCopy"
            variant: "ghost"
            glyph: Theme.icons.copy
            text: qsTr("Copy path")
            width: Math.min(implicitWidth, parent.width)
            tooltip: qsTr("Copy the folder’s path")
            onClicked: root.copyUserFolder()
        }
    }

    ThemedLabel {
        objectName: "folderGuideFiles"
        width: parent.width
        visible: root.files.length > 0
        text: root.kind === "onnxruntime" ? qsTr("The release holds:") : qsTr("The model files:")
    }
    Column {
        width: parent.width
        visible: root.files.length > 0
        leftPadding: Theme.spacingLg

        Repeater {
            model: root.files

            delegate: PathText {
                required property var modelData
                objectName: "folderGuideFile"
                width: parent.width - parent.leftPadding
                text: String(modelData)
                color: Theme.mutedForeground
            }
        }
    }

    ThemedLabel {
        objectName: "folderGuideOthers"
        width: parent.width
        visible: root.otherFolders.length > 0
        text: qsTr("Tovel also looks in:")
    }
    Column {
        width: parent.width
        visible: root.otherFolders.length > 0
        leftPadding: Theme.spacingLg
        spacing: Theme.spacingXs

        Repeater {
            model: root.otherFolders

            delegate: PathText {
                required property var modelData
                objectName: "folderGuidePath"
                width: parent.width - parent.leftPadding
                text: String(modelData)
                color: Theme.mutedForeground
            }
        }
    }

    ThemedLabel {
        objectName: "folderGuideVariable"
        width: parent.width
        visible: root.variable.length > 0
        wrapMode: Text.WrapAtWordBoundaryOrAnywhere
        text: qsTr("Or set %1 to a folder that holds them.").arg(root.variable)
    }
}
