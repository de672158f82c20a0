pragma Singleton
import QtQuick

// An empty media library.
ListModel {
    property var imported: []

    function reset() { imported = [] }
    function importUrls(urls) { imported = imported.concat(urls) }
}
