import QtQuick
import QtQuick.Controls.Basic
import Tovel

// WIP
Popup {
    signal addonManagerRequested()
    width: 320
    height: 380
}
