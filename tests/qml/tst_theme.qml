import QtQuick
import QtTest
import Tovel

Item {
    id: root
    width: 200
    height: 100

    Text { id: xsText; text: "Aa"; font.family: Theme.fontFamily; font.pixelSize: Theme.fontSizeXs }
    Text { id: smText; text: "Aa"; font.family: Theme.fontFamily; font.pixelSize: Theme.fontSizeSm }
    Text { id: mediumText; text: "Aa"; font.family: Theme.fontFamily; font.pixelSize: Theme.fontSizeSm; font.weight: Font.Medium }
    Text { id: boldText; text: "Aa"; font.family: Theme.fontFamily; font.pixelSize: Theme.fontSizeSm; font.weight: Font.Bold }

    ThemedTestCase {
        name: "Theme"

        readonly property var paletteKeys: [
            "appBackground", "foreground", "border", "accent", "accentForeground", "mutedForeground",
            "popoverHover", "panelBackground", "panelForeground", "panelBorder", "panelAccent",
            "panelAccentForeground", "panelMuted", "panelSecondaryBg", "panelSecondaryBorder",
            "panelSecondaryForeground"
        ]

        function test_palettes_data() {
            return [
                { tag: "dark", scheme: ColorSchemeSource.Dark, values: {
                    appBackground: "#0d0d0d", foreground: "#dedede", border: "#292929", accent: "#242424",
                    accentForeground: "#f2f2f2", mutedForeground: "#808080", popoverHover: "#212121",
                    panelBackground: "#1a1a1a", panelForeground: "#d9d9d9", panelBorder: "#2e2e2e",
                    panelAccent: "#262626", panelAccentForeground: "#ededed", panelMuted: "#383838",
                    panelSecondaryBg: "#26200a", panelSecondaryBorder: "#4a3d00",
                    panelSecondaryForeground: "#ffcf4a", skeletonColor: "#242424",
                    skeletonHighlight: "#333333", panelWaveformColor: "#b3ffffff",
                    beatBarColor: "#8c7ac8ff", beatGridColor: "#477ac8ff", beatOnsetColor: "#8cffffff" } },
                { tag: "light", scheme: ColorSchemeSource.Light, values: {
                    appBackground: "#ffffff", foreground: "#1c1c1c", border: "#e8e8e8", accent: "#f5f5f5",
                    accentForeground: "#050505", mutedForeground: "#7a7a7a", popoverHover: "#f5f5f5",
                    panelBackground: "#f9fafb", panelForeground: "#212121", panelBorder: "#dedede",
                    panelAccent: "#ededed", panelAccentForeground: "#0d0d0d", panelMuted: "#d4d4d4",
                    panelSecondaryBg: "#fff6da", panelSecondaryBorder: "#ffe7a3",
                    panelSecondaryForeground: "#9a6f00", skeletonColor: "#e8e8e8",
                    skeletonHighlight: "#f5f5f5", panelWaveformColor: "#b3212121",
                    beatBarColor: "#4d1f6fb2", beatGridColor: "#301f6fb2", beatOnsetColor: "#8c212121" } }
            ]
        }

        function test_palettes(data) {
            ColorSchemeSource.scheme = data.scheme
            const map = data.tag === "dark" ? Theme._dark : Theme._light
            compare(Object.keys(map).sort(), paletteKeys.slice().sort(), "the palette holds exactly the 16 keys")
            for (const key in data.values)
                compareColor(Theme[key], data.values[key], key)
        }

        // Tokens that do not depend on the mode, read in both modes.
        function test_fixedTokens_data() {
            return [ { tag: "dark", scheme: ColorSchemeSource.Dark }, { tag: "light", scheme: ColorSchemeSource.Light } ]
        }

        function test_fixedTokens(data) {
            ColorSchemeSource.scheme = data.scheme
            const colours = {
                primary: "#F8B81C", primaryForeground: "#221900", destructive: "#e91616",
                constructive: "#23d160", warning: "#f97316", focusRing: "#F8B81C",
                exportGradientTop: "#ffcf4a", exportGradientBottom: "#f59e0b", exportGlow: "#fbbf24",
                scrimColor: "#66000000", scrimStrong: "#b3000000", overlayColor: "#000000",
                guideStrong: "#99ffffff", guideMedium: "#80ffffff", guideWeak: "#66ffffff",
                onMedia: "#ffffff", snapGuide: "#f5c542", clipText: "#5DBAA0", clipSubtitle: "#4A9FD4",
                clipAudio: "#8F5DBA", clipGraphic: "#BA5D7A", clipEffect: "#5d93ba",
                transitionOverlap: "#9B5DE5", waveformColor: "#b3ffffff", clipVideoPlaceholder: "#2b2b2b"
            }
            for (const key in colours)
                compareColor(Theme[key], colours[key], key)
            const numbers = {
                radiusXs: 3, radiusSm: 5.6, radiusMd: 10.4, radiusLg: 13.12, radiusPill: 999,
                spacingXs: 2, spacingSm: 4, spacingMd: 6, spacingLg: 8, spacingXl: 12, spacing2xl: 16,
                spacing3xl: 24, controlHeight: 30, controlHeightSm: 26, iconButtonSize: 28,
                borderWidth: 1, borderWidthFocus: 2, iconSizeSm: 12, iconSizeMd: 14, iconSizeBase: 16,
                iconSizeLg: 18, iconSizeXl: 22, durationFast: 90, durationBase: 140, durationSlow: 220,
                easing: Easing.OutCubic, tooltipDelay: 400, dialogWidthSm: 340, dialogWidthMd: 420,
                dialogWidthLg: 660, dialogMargin: 32, fontSizeXs: 11, fontSizeSm: 12, fontSizeBase: 14,
                fontSizeTiny: 9, fontSizeTick: 10, fontSizeCard: 11, headerHeight: 54.4, panelGap: 3,
                pagePadding: 12, panelHeaderHeight: 44, tabRailWidth: 40, assetCardWidth: 112,
                assetCardGap: 16, previewToolbarPaddingTop: 20, previewToolbarPaddingBottom: 12,
                timelineToolbarHeight: 40, timelineRulerHeight: 28, timelineBookmarkRowHeight: 18,
                trackHeightVideo: 65, trackHeightAudio: 50, trackHeightText: 25, trackHeightSubtitle: 25,
                trackHeightShape: 50, trackGap: 6, newTrackHitSlop: 24, trackLabelsWidth: 130,
                pixelsPerSecondBase: 50, playheadLineWidth: 2, playheadHandleSize: 16,
                playheadSeekGrabWidth: 18, clipSelectionRingWidth: 1.5, clipHeaderBandHeight: 20,
                clipTrimHandleWidth: 12, clipMinInteractiveWidth: 28, clipMinWidth: 56,
                clipMinDurationSeconds: 0.1, timelineZoomMin: 0.05, windowMinimumWidth: 900,
                windowMinimumHeight: 560
            }
            for (const key in numbers)
                compare(Theme[key], numbers[key], key)
            compare(Theme.monoFontFamily, "monospace")
        }

        // The platform's scheme, and the user's toggle that overrides it for the rest of the run.
        function test_mode_data() {
            const U = ColorSchemeSource.Unknown, L = ColorSchemeSource.Light, D = ColorSchemeSource.Dark
            return [
                // steps: a scheme number sets the platform's scheme, "t" toggles; expect: darkMode after each
                { tag: "neither light nor dark is dark", steps: [U], expect: [true] },
                { tag: "follows the platform live", steps: [L, D, L, U], expect: [false, true, false, true] },
                { tag: "toggle from light, then the platform is ignored", steps: [L, "t", D, L], expect: [false, true, true, true] },
                { tag: "two toggles return, still ignoring the platform", steps: [D, "t", "t", L], expect: [true, false, true, true] },
                { tag: "toggle from the unknown scheme", steps: [U, "t", L, D], expect: [true, false, false, false] }
            ]
        }

        function test_mode(data) {
            for (let i = 0; i < data.steps.length; ++i) {
                if (data.steps[i] === "t")
                    Theme.toggleDarkMode()
                else
                    ColorSchemeSource.scheme = data.steps[i]
                compare(Theme.darkMode, data.expect[i], "after step " + i)
                compare(Theme.systemPrefersDark, ColorSchemeSource.scheme !== ColorSchemeSource.Light)
            }
        }

        function test_switchChangesModeColoursTogether() {
            ColorSchemeSource.scheme = ColorSchemeSource.Dark
            compareColor(Theme.appBackground, "#0d0d0d")
            compareColor(Theme.skeletonColor, "#242424")
            Theme.toggleDarkMode()
            compareColor(Theme.appBackground, "#ffffff")
            compareColor(Theme.skeletonColor, "#e8e8e8")
            compareColor(Theme.primary, "#F8B81C")
            compareColor(Theme.clipAudio, "#8F5DBA")
            compareColor(Theme.scrimStrong, "#b3000000")
        }

        function test_keyframeCurveColor_data() {
            return [
                { tag: "x", prop: "x", colour: "#16a9f3" },
                { tag: "y", prop: "y", colour: "#f59e0b" },
                { tag: "width", prop: "width", colour: "#23d160" },
                { tag: "height", prop: "height", colour: "#e879f9" },
                { tag: "rotation", prop: "rotation", colour: "#f43f5e" },
                { tag: "opacity", prop: "opacity", colour: "#a78bfa" },
                { tag: "volume", prop: "volume", colour: "#2dd4bf" },
                { tag: "names are case-sensitive: X hashes to 88", prop: "X", colour: "#38bdf8" },
                { tag: "empty id hashes to 0", prop: "", colour: "#38bdf8" },
                { tag: "a hashes to 97", prop: "a", colour: "#fb923c" },
                { tag: "fx.0.amount, past the 31-bit mask", prop: "fx.0.amount", colour: "#4ade80" },
                { tag: "fx.1.radius, past the 31-bit mask", prop: "fx.1.radius", colour: "#c084fc" },
                { tag: "inherited object members are no entries", prop: "toString", colour: null }
            ]
        }

        function test_keyframeCurveColor(data) {
            const colour = Theme.keyframeCurveColor(data.prop)
            verify(/^#[0-9a-f]{6}$/i.test(colour), colour)
            if (data.colour !== null)
                compare(colour.toLowerCase(), data.colour.toLowerCase())
            else
                verify(Theme.keyframeCurveRamp.indexOf(colour) >= 0, colour)
            compare(Theme.keyframeCurveColor(data.prop), colour, "the same id gives the same colour")
        }

        function test_fontFaces() {
            tryCompare(Theme, "fontFamily", "Inter")
            compare(xsText.fontInfo.family, "Inter")
            compare(xsText.fontInfo.pixelSize, 11)
            compare(smText.fontInfo.pixelSize, 12)
            compare(xsText.fontInfo.styleName, "Regular")
            compare(mediumText.fontInfo.styleName, "Medium")
            compare(boldText.fontInfo.styleName, "Bold")
        }

        // The module's own faces stand in where the program registered none; a face that cannot be
        // loaded leaves the generic family.
        function test_fontFallback() {
            const registered = Theme._interRegistered
            const source = Theme._interLoader.source
            try {
                Theme._interRegistered = false
                Theme._interLoader.source = "qrc:/qt/qml/Tovel/resources/fonts/Inter-Regular.otf"
                tryCompare(Theme, "fontFamily", "Inter")
                ignoreWarning(/Cannot load font/)
                Theme._interLoader.source = "qrc:/qt/qml/Tovel/resources/fonts/Missing.otf"
                compare(Theme.fontFamily, "sans-serif")
            } finally {
                Theme._interLoader.source = source
                Theme._interRegistered = registered
            }
            tryCompare(Theme, "fontFamily", "Inter")
        }
    }
}
