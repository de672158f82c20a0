import QtQuick
import Tovel

// A placeholder for content still being made: a rounded fill with a slanted highlight band that
// sweeps across it, so that loading reads differently from empty or failed.
Rectangle {
    id: root

    property bool animated: true
    property real shimmerWidth: 80

    color: Theme.skeletonColor
    radius: Theme.radiusSm
    clip: true

    Rectangle {
        id: shimmer
        objectName: "skeletonShimmer"
        x: -width
        y: (root.height - height) / 2
        width: root.shimmerWidth
        height: root.height * 2
        rotation: 18
        opacity: 0.55
        gradient: Gradient {
            orientation: Gradient.Horizontal
            GradientStop { position: 0.0; color: "transparent" }
            GradientStop { position: 0.5; color: Theme.skeletonHighlight }
            GradientStop { position: 1.0; color: "transparent" }
        }
    }

    // On the render thread: no property write per frame on the GUI thread.
    XAnimator {
        objectName: "skeletonSweep"
        target: shimmer
        from: -shimmer.width
        to: root.width + shimmer.width
        duration: 1200
        easing.type: Easing.InOutQuad
        loops: Animation.Infinite
        running: root.animated && root.visible && root.width > 0
    }
}
