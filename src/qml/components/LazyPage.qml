import QtQuick

// A page made the first time it shows and kept from then on: opening a panel makes only the page
// in view, and going back to a page seen before costs nothing.
Loader {
    active: visible || item !== null
}
