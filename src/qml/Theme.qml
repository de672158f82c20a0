pragma Singleton
import QtQuick
import Tovel

// The design tokens of the whole interface. Components take every colour, size, font, duration and
// icon name from here instead of writing literals.
QtObject {
    id: theme

    // ---- Typeface -------------------------------------------------------------------------------

    // The program registers the interface typeface with its font packs before the window. Where it
    // is not registered, the module's four static faces are loaded under one family (a loaded face
    // is copied into memory, about 2 MB for the four); the loader of the regular face names it.
    property bool _interRegistered: Qt.fontFamilies().indexOf("Inter") >= 0
    property FontLoader _interLoader: FontLoader {
        source: theme._interRegistered ? "" : "qrc:/qt/qml/Tovel/resources/fonts/Inter-Regular.otf"
    }
    readonly property list<FontLoader> _interFaces: [
        FontLoader { source: theme._interRegistered ? "" : "qrc:/qt/qml/Tovel/resources/fonts/Inter-Medium.otf" },
        FontLoader { source: theme._interRegistered ? "" : "qrc:/qt/qml/Tovel/resources/fonts/Inter-SemiBold.otf" },
        FontLoader { source: theme._interRegistered ? "" : "qrc:/qt/qml/Tovel/resources/fonts/Inter-Bold.otf" }
    ]

    readonly property string fontFamily: _interRegistered ? "Inter"
                                         : _interLoader.name.length > 0 ? _interLoader.name : "sans-serif"
    readonly property string monoFontFamily: "monospace"

    // ---- Light and dark mode --------------------------------------------------------------------

    property bool _userOverride: false
    property bool _userDarkMode: true

    // A scheme reported as neither light nor dark counts as dark.
    readonly property bool systemPrefersDark: ColorSchemeSource.scheme !== ColorSchemeSource.Light
    readonly property bool darkMode: _userOverride ? _userDarkMode : systemPrefersDark

    // Switches to the other mode; from then on the user's choice holds for the rest of the run.
    function toggleDarkMode() {
        _userDarkMode = !darkMode
        _userOverride = true
    }

    // ---- Palettes -------------------------------------------------------------------------------

    readonly property var _dark: ({
        appBackground: "#0d0d0d",
        foreground: "#dedede",
        border: "#292929",
        accent: "#242424",
        accentForeground: "#f2f2f2",
        mutedForeground: "#808080",
        popoverHover: "#212121",
        panelBackground: "#1a1a1a",
        panelForeground: "#d9d9d9",
        panelBorder: "#2e2e2e",
        panelAccent: "#262626",
        panelAccentForeground: "#ededed",
        panelMuted: "#383838",
        panelSecondaryBg: "#26200a",
        panelSecondaryBorder: "#4a3d00",
        panelSecondaryForeground: "#ffcf4a"
    })
    readonly property var _light: ({
        appBackground: "#ffffff",
        foreground: "#1c1c1c",
        border: "#e8e8e8",
        accent: "#f5f5f5",
        accentForeground: "#050505",
        mutedForeground: "#7a7a7a",
        popoverHover: "#f5f5f5",
        panelBackground: "#f9fafb",
        panelForeground: "#212121",
        panelBorder: "#dedede",
        panelAccent: "#ededed",
        panelAccentForeground: "#0d0d0d",
        panelMuted: "#d4d4d4",
        panelSecondaryBg: "#fff6da",
        panelSecondaryBorder: "#ffe7a3",
        panelSecondaryForeground: "#9a6f00"
    })
    readonly property var _palette: darkMode ? _dark : _light

    readonly property color appBackground: _palette.appBackground
    readonly property color foreground: _palette.foreground
    readonly property color border: _palette.border
    readonly property color accent: _palette.accent
    readonly property color accentForeground: _palette.accentForeground
    readonly property color mutedForeground: _palette.mutedForeground
    readonly property color popoverHover: _palette.popoverHover
    readonly property color panelBackground: _palette.panelBackground
    readonly property color panelForeground: _palette.panelForeground
    readonly property color panelBorder: _palette.panelBorder
    readonly property color panelAccent: _palette.panelAccent
    readonly property color panelAccentForeground: _palette.panelAccentForeground
    readonly property color panelMuted: _palette.panelMuted
    readonly property color panelSecondaryBg: _palette.panelSecondaryBg
    readonly property color panelSecondaryBorder: _palette.panelSecondaryBorder
    readonly property color panelSecondaryForeground: _palette.panelSecondaryForeground

    // ---- Semantic colours, the same in both modes -----------------------------------------------

    readonly property color primary: "#F8B81C"
    readonly property color primaryForeground: "#221900"
    readonly property color destructive: "#e91616"
    readonly property color constructive: "#23d160"
    readonly property color warning: "#f97316"
    readonly property color focusRing: primary

    readonly property color exportGradientTop: "#ffcf4a"
    readonly property color exportGradientBottom: "#f59e0b"
    readonly property color exportGlow: "#fbbf24"

    // Drawn over media, so the same in both modes.
    readonly property color scrimColor: "#66000000"
    readonly property color scrimStrong: "#b3000000"
    readonly property color overlayColor: "#000000"
    readonly property color guideStrong: "#99ffffff"
    readonly property color guideMedium: "#80ffffff"
    readonly property color guideWeak: "#66ffffff"
    readonly property color onMedia: "#ffffff"
    readonly property color snapGuide: "#f5c542"

    // Mode-dependent colours outside the palettes.
    readonly property color skeletonColor: darkMode ? "#242424" : "#e8e8e8"
    readonly property color skeletonHighlight: darkMode ? "#333333" : "#f5f5f5"
    readonly property color panelWaveformColor: darkMode ? "#b3ffffff" : "#b3212121"
    readonly property color beatBarColor: darkMode ? "#8c7ac8ff" : "#4d1f6fb2"
    readonly property color beatGridColor: darkMode ? "#477ac8ff" : "#301f6fb2"
    readonly property color beatOnsetColor: darkMode ? "#8cffffff" : "#8c212121"

    // Timeline clips, the same in both modes.
    readonly property color clipText: "#5DBAA0"
    readonly property color clipSubtitle: "#4A9FD4"
    readonly property color clipAudio: "#8F5DBA"
    readonly property color clipGraphic: "#BA5D7A"
    readonly property color clipEffect: "#5d93ba"
    readonly property color transitionOverlap: "#9B5DE5"
    readonly property color waveformColor: "#b3ffffff"
    readonly property color clipVideoPlaceholder: "#2b2b2b"

    // ---- Keyframe curves ------------------------------------------------------------------------

    readonly property var keyframeCurveColors: ({
        x: "#16a9f3",
        y: "#f59e0b",
        width: "#23d160",
        height: "#e879f9",
        rotation: "#f43f5e",
        opacity: "#a78bfa",
        volume: "#2dd4bf"
    })
    readonly property var keyframeCurveRamp: [
        "#38bdf8", "#fb923c", "#4ade80", "#c084fc", "#fb7185", "#facc15", "#2dd4bf", "#818cf8"
    ]

    // The colour of a property's curve: its own for the named properties, otherwise one of the ramp
    // picked by a hash of the id, so that an effect parameter keeps its colour across runs.
    function keyframeCurveColor(prop) {
        const id = String(prop)
        if (keyframeCurveColors.hasOwnProperty(id))
            return keyframeCurveColors[id]
        let h = 0
        for (let i = 0; i < id.length; ++i)
            h = (Math.imul(h, 31) + id.charCodeAt(i)) & 0x7fffffff
        return keyframeCurveRamp[h % keyframeCurveRamp.length]
    }

    // ---- Radii and spacing ----------------------------------------------------------------------

    readonly property real radiusXs: 3
    readonly property real radiusSm: 5.6
    readonly property real radiusMd: 10.4
    readonly property real radiusLg: 13.12
    readonly property real radiusPill: 999

    readonly property real spacingXs: 2
    readonly property real spacingSm: 4
    readonly property real spacingMd: 6
    readonly property real spacingLg: 8
    readonly property real spacingXl: 12
    readonly property real spacing2xl: 16
    readonly property real spacing3xl: 24

    // ---- Controls and icons ---------------------------------------------------------------------

    readonly property real controlHeight: 30
    readonly property real controlHeightSm: 26
    readonly property real iconButtonSize: 28
    readonly property real borderWidth: 1
    readonly property real borderWidthFocus: 2

    readonly property real iconSizeSm: 12
    readonly property real iconSizeMd: 14
    readonly property real iconSizeBase: 16
    readonly property real iconSizeLg: 18
    readonly property real iconSizeXl: 22

    // ---- Motion ---------------------------------------------------------------------------------

    readonly property int durationFast: 90
    readonly property int durationBase: 140
    readonly property int durationSlow: 220
    readonly property int easing: Easing.OutCubic
    readonly property int tooltipDelay: 400

    // ---- Dialogs --------------------------------------------------------------------------------

    readonly property real dialogWidthSm: 340
    readonly property real dialogWidthMd: 420
    readonly property real dialogWidthLg: 660
    readonly property real dialogMargin: 32

    // ---- Typography -----------------------------------------------------------------------------

    // Whole pixel sizes: text is drawn at whole pixels, and a fractional size bound to
    // font.pixelSize would be rounded rather than cut. These are the sizes the interface draws.
    readonly property int fontSizeXs: 11
    readonly property int fontSizeSm: 12
    readonly property int fontSizeBase: 14
    readonly property int fontSizeTiny: 9
    readonly property int fontSizeTick: 10
    readonly property int fontSizeCard: 11

    // ---- Layout ---------------------------------------------------------------------------------

    readonly property real headerHeight: 54.4
    readonly property real panelGap: 3
    readonly property real pagePadding: 12

    readonly property real panelHeaderHeight: 44
    readonly property real tabRailWidth: 40
    readonly property real assetCardWidth: 112
    readonly property real assetCardGap: 16

    readonly property real previewToolbarPaddingTop: 20
    readonly property real previewToolbarPaddingBottom: 12

    readonly property real timelineToolbarHeight: 40
    readonly property real timelineRulerHeight: 28
    readonly property real timelineBookmarkRowHeight: 18
    readonly property real trackHeightVideo: 65
    readonly property real trackHeightAudio: 50
    readonly property real trackHeightText: 25
    readonly property real trackHeightSubtitle: 25
    readonly property real trackHeightShape: 50
    readonly property real trackGap: 6
    readonly property real newTrackHitSlop: 24
    readonly property real trackLabelsWidth: 130
    readonly property real pixelsPerSecondBase: 50
    readonly property real playheadLineWidth: 2
    readonly property real playheadHandleSize: 16
    readonly property real playheadSeekGrabWidth: 18
    readonly property real clipSelectionRingWidth: 1.5
    readonly property real clipHeaderBandHeight: 20
    readonly property real clipTrimHandleWidth: 12
    readonly property real clipMinInteractiveWidth: 28
    readonly property real clipMinWidth: 2 * clipMinInteractiveWidth
    readonly property real clipMinDurationSeconds: 0.1
    readonly property real timelineZoomMin: 0.05

    readonly property real windowMinimumWidth: 900
    readonly property real windowMinimumHeight: 560

    // ---- Icon map -------------------------------------------------------------------------------

    // Glyph key to icon file name (without ".png") under resources/icons.
    readonly property var icons: ({
        // General
        scissors: "scissors",
        chevronsLeft: "chevrons-left",
        undo: "undo",
        redo: "redo",
        clipboardPaste: "clipboard-paste",
        copyPlus: "copy-plus",
        copy: "copy",
        trash: "trash-2",
        snowflake: "snowflake",
        bookmark: "bookmark",
        layers: "layers",
        magnet: "magnet",
        linkTwo: "link-2",
        unlink: "unlink-2",
        foldHorizontal: "fold-horizontal",
        zoomOut: "zoom-out",
        zoomIn: "zoom-in",
        gauge: "gauge",
        play: "play",
        pause: "pause",
        maximize: "maximize",
        minimize: "minimize",
        folder: "folder",
        headphones: "headphones",
        type: "type",
        smile: "smile",
        wand: "wand-sparkles",
        sliders: "sliders-horizontal",
        settings: "settings",
        upload: "upload",
        plus: "plus",
        volumeHigh: "volume-2",
        volumeOff: "volume-off",
        eye: "eye",
        eyeOff: "eye-off",
        film: "film",
        video: "video",
        music: "music",
        audioLines: "audio-lines",
        image: "image",
        shapes: "shapes",
        chevronDown: "chevron-down",
        chevronsRight: "chevrons-right",
        x: "x",
        messageSquare: "message-square",
        moon: "moon",
        sun: "sun",
        grid: "grid-3x3",
        list: "list",
        sortByName: "arrow-down-a-z",
        sortByKind: "tags",
        gripVertical: "grip-vertical",
        save: "save",
        setStart: "arrow-left-to-line",
        setEnd: "arrow-right-to-line",
        blend: "blend",
        keyboard: "keyboard",
        crop: "crop",
        diamondPlus: "diamond-plus",
        diamondMinus: "diamond-minus",
        mask: "square-dashed",
        puzzle: "puzzle",
        info: "info",
        package: "package",
        fileText: "file-text",
        // Status and feedback
        warning: "triangle-alert",
        success: "circle-check",
        error: "circle-x",
        spinner: "loader-circle",
        refresh: "refresh-cw",
        download: "download",
        // Affordances
        reset: "rotate-ccw",
        search: "search",
        chevronRight: "chevron-right",
        chevronLeft: "chevron-left",
        check: "check",
        pencil: "pencil",
        clock: "clock",
        lock: "lock",
        lockOpen: "lock-open",
        moveHorizontal: "move-horizontal",
        mousePointer: "mouse-pointer",
        // Text alignment
        alignLeft: "text-align-start",
        alignCenter: "text-align-center",
        alignRight: "text-align-end",
        alignTop: "align-start-vertical",
        alignMiddle: "align-center-vertical",
        alignBottom: "align-end-vertical",
        // Media
        captions: "captions",
        listVideo: "list-video",
        smartphone: "smartphone",
        monitor: "monitor",
        square: "square",
        ratio: "ratio",
        // Brand marks of the platforms offered by the layout chooser
        brandYoutube: "brand-youtube",
        brandInstagram: "brand-instagram",
        brandFacebook: "brand-facebook",
        brandTiktok: "brand-tiktok",
        brandSnapchat: "brand-snapchat",
        brandX: "brand-x",
        brandLinkedin: "brand-linkedin"
    })
}
