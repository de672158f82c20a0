import QtQuick
import Tovel

// The sounds page: the audio effect browser, filling it.
Item {
    AudioEffectBrowser {
        objectName: "audioEffectBrowser"
        anchors.fill: parent
    }
}
