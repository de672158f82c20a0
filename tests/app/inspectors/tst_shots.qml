import QtQuick
import QtTest
import Tovel
import TovelTest
import TovelInspectorTest

// Each inspector page on a clip it serves, in dark and light mode, at the properties panel's width:
// screenshots written to the build's test output to be looked at.
InspectorTestCase {
    name: "InspectorShots"
    pageComponent: Component { Item {} }
    layout: [
        { type: "video", clips: [{ start: 0, duration: 6, name: "V" }, { start: 6, duration: 4, name: "W" }] },
        { type: "audio", clips: [{ start: 0, duration: 8, name: "A" }] },
        { type: "shape", clips: [{ start: 0, duration: 5, name: "Sh" }] }
    ]

    Component { id: transformPage; TransformInspector {} }
    Component { id: audioPage; AudioInspector {} }
    Component { id: speedPage; SpeedFadeInspector {} }
    Component { id: transitionPage; TransitionInspector {} }
    Component { id: blendingPage; BlendingInspector {} }
    Component { id: shapePage; ShapeInspector {} }
    Component { id: masksPage; MasksInspector {} }
    Component { id: effectsPage; EffectsInspector {} }

    function cleanupTestCase() {
        Theme._userOverride = false
        host.destroy()
    }

    function prepare(name) {
        if (name === "transform") {
            EditorState.setClipKeyframe(0, 0, "opacity", 0, 0.8)
            EditorState.setClipKeyframe(0, 0, "x", 0, 120)
            EditorState.setClipKeyframe(0, 0, "x", 3, 480)
            EditorState.setClipFlip(0, 0, true, false)
            EditorState.selectClip(0, 0)
        } else if (name === "audio") {
            EditorState.addAudioEffect(1, 0, "test_echo")
            EditorState.selectClip(1, 0)
        } else if (name === "audio-without-store") {
            // No store and no AI engine: both tools say where the engine goes.
            InspectorFixtures.setStoreAvailable(false)
            EditorState.selectClip(1, 0)
        } else if (name === "speed") {
            EditorState.setClipSpeed(0, 0, 2)
            EditorState.setClipFade(0, 0, 0.5, 1)
            EditorState.selectClip(0, 0)
        } else if (name === "transition") {
            EditorState.addTransition(0, 0, "wipe", 0.5)
        } else if (name === "crossfade") {
            EditorState.addTransition(0, 0, "crossfade", 0.5)
        } else if (name === "blending") {
            EditorState.setClipBlendMode(0, 0, "screen")
            EditorState.selectClip(0, 0)
        } else if (name === "shape") {
            EditorState.setShapeStyle(2, 0, { kind: "speech-bubble-rect", fillKind: "linear" })
            EditorState.selectClip(2, 0)
        } else if (name === "masks") {
            InspectorFixtures.setRuntimeInstalled(true)
            EditorState.selectClip(0, 0)
            EditorState.setClipMask(0, 0, { shape: "ellipse", feather: 8 })
        } else if (name === "effects") {
            EditorState.addEffect(0, 0, "color_tint")
            EditorState.addEffect(0, 0, "two_pass_blur")
            EditorState.selectClip(0, 0)
        }
    }

    function test_shots_data() {
        const pages = [["transform", transformPage], ["audio", audioPage], ["audio-without-store", audioPage], ["speed", speedPage],
                       ["transition", transitionPage], ["crossfade", transitionPage], ["blending", blendingPage], ["shape", shapePage],
                       ["masks", masksPage], ["effects", effectsPage]]
        const rows = []
        for (const [name, component] of pages) {
            rows.push({ tag: name + " dark", name: name, component: component, dark: true })
            rows.push({ tag: name + " light", name: name, component: component, dark: false })
        }
        return rows
    }

    function test_shots(data) {
        Theme._userOverride = true
        Theme._userDarkMode = data.dark
        prepare(data.name)
        const shown = createTemporaryObject(data.component, host.holder, { width: host.holder.width })
        verify(shown !== null)
        settle()
        host.height = Math.min(1600, shown.height + 2 * Theme.spacingXl)
        settle()
        grabImage(host.contentItem).save(TestSupport.outputDir + "/inspector-" + data.name + "-"
                                         + (data.dark ? "dark" : "light") + ".png")
    }
}
