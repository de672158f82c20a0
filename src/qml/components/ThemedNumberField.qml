import QtQuick
import Tovel

// A bounded number entry. Typed text is committed on Enter and when the field loses focus; the arrow
// keys step the committed value (Shift: ten steps). A clamped or unreadable entry is never corrected
// silently: a message flashes in the field's error chrome for 2200 ms. The field never assigns
// `value`: it reports the entry through `edited`, shows it until the owner answers, and then shows
// `value` again, so that the owner's binding stays in force.
ThemedTextField {
    id: control

    property real value: 0
    property real from: -1e9
    property real to: 1e9
    property real step: 1
    property int decimals: 0
    property string unit: ""
    readonly property string rangeHint: _bounded
        ? qsTr("Allowed range: %1 – %2%3").arg(format(from)).arg(format(to)).arg(unit.length > 0 ? " " + unit : "")
        : ""

    // A bound equal to its default counts as absent.
    readonly property bool _bounded: from > -1e9 || to < 1e9
    property string _flashMessage: ""
    // The entry reported last, shown until the owner answers; NaN while none is waiting.
    property real _pending: NaN
    // Typed since the last commit: an answer of the owner leaves such text alone.
    property bool _typed: false
    readonly property real shownValue: isNaN(_pending) ? value : _pending

    // A commit or an arrow key asks for this value; setting `value` from outside never emits it.
    signal edited(real value)

    inputMethodHints: Qt.ImhFormattedNumbersOnly
    errorText: _flashMessage

    function clamp(v) {
        return Math.min(to, Math.max(from, v))
    }

    function format(v) {
        if (decimals > 0)
            return Number(v).toFixed(decimals)
        return String(Math.round(v))
    }

    function applyValue(v) {
        const clamped = clamp(v)
        if (Math.abs(clamped - v) > 1e-9)
            _flash(rangeHint.length > 0 ? rangeHint : qsTr("Value clamped to %1").arg(format(clamped)))
        const current = shownValue
        const changed = decimals === 0 ? Math.round(clamped) !== Math.round(current)
                                       : Math.abs(clamped - current) > 1e-9
        _typed = false
        if (!changed) {
            text = format(current)
            return
        }
        _pending = clamped
        text = format(clamped)
        edited(clamped)
        answer.wait()
    }

    // Drops typed text that was not committed: the field shows `value` again.
    function revert() {
        _typed = false
        _showBound()
    }

    function _showBound() {
        _pending = NaN
        if (!_typed)
            text = format(value)
    }

    function parseAndCommit() {
        // Untouched text commits nothing: a stored value outside the range, or with more decimals
        // than shown, stays as it is.
        if (text === format(shownValue)) {
            _typed = false
            return
        }
        // The longest leading number: "12abc" reads 12, "1,5" reads 1.
        const parsed = parseFloat(text)
        if (isNaN(parsed)) {
            _flash(qsTr("Enter a number"))
            _typed = false
            text = format(shownValue)
            return
        }
        applyValue(parsed)
    }

    function _flash(message) {
        _flashMessage = message
        flashTimer.restart()
    }

    Component.onCompleted: text = format(value)
    // The owner's answer, or a change of its own: shown unless the user is typing.
    onValueChanged: {
        if (answer.waiting)
            answer.stop()
        _showBound()
    }
    onTextEdited: _typed = true

    // Losing focus ends editing too: that commit is the focus handler's alone, so that one focus
    // loss writes the value once.
    onEditingFinished: if (activeFocus) parseAndCommit()
    onActiveFocusChanged: if (!activeFocus) parseAndCommit()

    Keys.onPressed: (event) => {
        if (event.key !== Qt.Key_Up && event.key !== Qt.Key_Down) {
            event.accepted = false
            return
        }
        const steps = (event.modifiers & Qt.ShiftModifier) ? 10 : 1
        applyValue(shownValue + (event.key === Qt.Key_Up ? steps : -steps) * step)
        event.accepted = true
    }

    OwnerAnswer {
        id: answer
        onSettled: control._showBound()
    }

    Timer {
        id: flashTimer
        interval: 2200
        onTriggered: control._flashMessage = ""
    }

    ThemedToolTip {
        objectName: "rangeHintTip"
        text: control.rangeHint
        visible: control.rangeHint.length > 0 && control._flashMessage.length === 0
                 && (control.hovered || control.activeFocus)
    }
}
