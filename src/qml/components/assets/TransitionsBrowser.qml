import QtQuick
import Tovel

Item {}
